/*
 * Starts a child process with its standard streams on files, through CreateProcessW on Windows and
 * posix_spawn elsewhere. Windows takes one command line, so commandLineArgument quotes each
 * argument and the results are joined with blanks; POSIX takes separate strings. Neither version
 * waits for the child: the process handle or pid goes to the caller.
 */
#include "core/ChildProcess.h"

#include "core/Utf8Paths.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>

extern char** environ;
#endif

namespace host {

std::string commandLineArgument(const std::string& a) {
  // An empty argument gets quotes too, or it would vanish from the command line.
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
    // Before a quote, n backslashes become 2n + 1, the odd one escaping the quote itself.
    out.append(a[i] == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    out += a[i];
  }
  return out + "\"";
}

#if defined(_WIN32)

namespace {

HANDLE openInherited(const std::string& path, bool write) {
  // TRUE makes the handle inheritable, which the handle list in startProcess requires.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(wideText(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool startProcess(const std::string& executable, const std::vector<std::string>& arguments,
                  const std::string& stdinPath, const std::string& stdoutPath, const std::string& stderrPath,
                  ProcessHandle& process, std::string& why) {
  // UTF-8 arguments, handed over as the wide command line the child reads.
  std::string text = commandLineArgument(executable);
  for (const std::string& a : arguments) text += " " + commandLineArgument(a);
  std::wstring line = wideText(text);
  HANDLE handles[3] = {openInherited(stdinPath.empty() ? "NUL" : stdinPath, false), openInherited(stdoutPath, true),
                       openInherited(stderrPath, true)};
  bool started = false;
  DWORD error = 0;
  if (handles[0] == INVALID_HANDLE_VALUE || handles[1] == INVALID_HANDLE_VALUE || handles[2] == INVALID_HANDLE_VALUE) {
    error = GetLastError();
  } else {
    // Only the three streams are inherited, so that children started at
    // the same time do not hold each other's files open.
    SIZE_T size = 0;
    // This call only reports the size needed; the list itself is made in storage below.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles[0];
    startup.StartupInfo.hStdOutput = handles[1];
    startup.StartupInfo.hStdError = handles[2];
    // The list keeps a pointer to handles, so that array must outlive it.
    if (InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof handles, nullptr,
                                  nullptr)) {
      startup.lpAttributeList = attributes;
      PROCESS_INFORMATION info{};
      // A loaded machine (wine in particular) now and then fails to start a
      // process at the first attempt.
      for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        // Waits 100, 200, 300 and 400 ms before attempts two to five, about one second in all when
        // none succeeds.
        if (attempt) Sleep(100 * attempt);
        // CreateProcessW may write into the command line, hence the writable buffer.
        started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                 nullptr, &startup.StartupInfo, &info);
        if (!started) error = GetLastError();
      }
      if (started) {
        CloseHandle(info.hThread);
        process = info.hProcess;
      }
      DeleteProcThreadAttributeList(attributes);
    } else {
      error = GetLastError();
    }
  }
  if (!started) why = "cannot start " + executable + " (error " + std::to_string(error) + ")";
  // A started child has its own inherited copies, so these are closed on success and failure
  // alike.
  for (HANDLE h : handles)
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return started;
}

#else

bool startProcess(const std::string& executable, const std::vector<std::string>& arguments,
                  const std::string& stdinPath, const std::string& stdoutPath, const std::string& stderrPath,
                  ProcessHandle& process, std::string& why) {
  std::vector<std::string> texts{executable};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  // The pointers lead into texts, which must therefore be complete before this and stay unchanged
  // until the spawn. The list has to end with a null pointer.
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY,
                                   0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // The path is used as given, without a search of PATH. Errors come back as the return value, not
  // in errno, hence strerror(r) below.
  const int r = posix_spawn(&pid, executable.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (r != 0) {
    why = "cannot start " + executable + ": " + std::strerror(r);
    return false;
  }
  process = pid;
  return true;
}

#endif

}  // namespace host
