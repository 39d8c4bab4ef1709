#include "HostCommand.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Utf8Paths.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace testing_support {

namespace {
namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  std::string folded;
  folded.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) folded += s[i];
  return folded;
}

// A name no other test process or run uses at the same time (every test
// process has a temporary folder of its own).
fs::path uniqueStem() {
  static std::atomic<int> counter{0};
  return fs::temp_directory_path() / ("pbr_host_run_" + std::to_string(counter++));
}

#if defined(_WIN32)
// One argument of a command line as the C runtime of the child splits it.
std::string quoteArgument(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) return a;
  std::string out = "\"";
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < a.size() && a[i] == '\\') {
      ++i;
      ++backslashes;
    }
    if (i == a.size()) {
      out.append(backslashes * 2, '\\');
      break;
    }
    if (a[i] == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    out += a[i];
  }
  return out + "\"";
}

HANDLE openInherited(const fs::path& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int spawn(const std::vector<std::string>& arguments, const fs::path& in, const fs::path& out, const fs::path& err) {
  // UTF-8 arguments, handed over as the wide command line pbr-host reads.
  std::string text = quoteArgument(PBR_HOST_PATH);
  for (const std::string& a : arguments) text += " " + quoteArgument(a);
  std::wstring line = host::wideText(text);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = openInherited(in, false);
  startup.hStdOutput = openInherited(out, true);
  startup.hStdError = openInherited(err, true);
  PROCESS_INFORMATION process{};
  int code = -1;
  // A loaded machine under wine now and then fails to start a process at
  // the first attempt; a test wants pbr-host's answer, not that.
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt) Sleep(200 * attempt);
    started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  }
  if (!started) {
    std::fprintf(stderr, "HostCommand: cannot start %s (error %lu)\n", PBR_HOST_PATH,
                 static_cast<unsigned long>(GetLastError()));
  } else {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.hProcess, &exitCode)) code = static_cast<int>(exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return code;
}
#else
int spawn(const std::vector<std::string>& arguments, const fs::path& in, const fs::path& out, const fs::path& err) {
  std::vector<std::string> texts{PBR_HOST_PATH};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, PBR_HOST_PATH, &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (started != 0) {
    std::fprintf(stderr, "HostCommand: cannot start %s (error %d)\n", PBR_HOST_PATH, started);
    return -1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif
}  // namespace

HostRun runPbrHostWithStdin(const std::vector<std::string>& arguments, const std::string& stdinPath) {
  fs::path out = uniqueStem();
  fs::path err = out;
  out += ".out";
  err += ".err";
  HostRun run{spawn(arguments, host::fileSystemPath(stdinPath), out, err), readText(out), readText(err)};
  std::error_code ignored;
  for (const fs::path& p : {out, err}) fs::remove(p, ignored);
  return run;
}

HostRun runPbrHost(const std::vector<std::string>& arguments, const std::string& input) {
  fs::path in = uniqueStem();
  in += ".in";
  std::ofstream(in, std::ios::binary) << input;
  HostRun run = runPbrHostWithStdin(arguments, host::utf8Text(in));
  std::error_code ignored;
  fs::remove(in, ignored);
  return run;
}

}  // namespace testing_support
