/*
 * Runs pbr-host as a child process with its standard streams tied to files, waits for it to end,
 * then reads both output files back and removes them. Text input is first written to a file, so
 * both public functions share one path. A failed start gives exit code -1.
 */
#include "HostCommand.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ChildProcess.h"
#include "core/Utf8Paths.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace testing_support {

namespace {
namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text. A '\r' goes only when '\n' follows: "a\r\nb"
// becomes "a\nb", a lone '\r' stays.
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

int spawn(const std::vector<std::string>& arguments, const fs::path& in, const fs::path& out, const fs::path& err) {
  host::ProcessHandle process{};
  std::string why;
  if (!host::startProcess(PBR_HOST_PATH, arguments, host::utf8Text(in), host::utf8Text(out), host::utf8Text(err),
                          process, why)) {
    std::fprintf(stderr, "HostCommand: %s\n", why.c_str());
    return -1;
  }
#if defined(_WIN32)
  WaitForSingleObject(process, INFINITE);
  DWORD exitCode = 0;
  const int code = GetExitCodeProcess(process, &exitCode) ? static_cast<int>(exitCode) : -1;
  CloseHandle(process);
  return code;
#else
  int status = 0;
  if (waitpid(process, &status, 0) != process) return -1;
  // A child ended by a signal has no exit code and also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}
}  // namespace

HostRun runPbrHostWithStdin(const std::vector<std::string>& arguments, const std::string& stdinPath) {
  const fs::path stem = uniqueStem();
  const fs::path out = stem.string() + ".out";
  const fs::path err = stem.string() + ".err";
  // Braced initialisers are evaluated left to right, so the child has ended before its files are
  // read.
  HostRun run{spawn(arguments, stdinPath, out, err), readText(out), readText(err)};
  std::error_code ignored;
  for (const fs::path& p : {out, err}) fs::remove(p, ignored);
  return run;
}

HostRun runPbrHost(const std::vector<std::string>& arguments, const std::string& input) {
  const fs::path in = uniqueStem().string() + ".in";
  // The unnamed stream closes at the end of this statement, so the input is written out before the
  // child opens it.
  std::ofstream(in, std::ios::binary) << input;
  HostRun run = runPbrHostWithStdin(arguments, in.string());
  std::error_code ignored;
  fs::remove(in, ignored);
  return run;
}

}  // namespace testing_support
