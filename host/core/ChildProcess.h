// Starting a child process with an argument list (no shell ever takes the
// arguments apart) and its standard streams on files.
#pragma once

#include <string>
#include <vector>

namespace host {

#if defined(_WIN32)
using ProcessHandle = void*;  // the process HANDLE, to be closed by the caller
#else
using ProcessHandle = int;  // the pid_t, to be waited for by the caller
#endif

// Starts `executable` with `arguments` (paths and arguments are UTF-8 text), stdin read from `stdinPath` (empty:
// the null device), stdout and stderr written to the other two files (made
// or emptied). On Windows the child inherits those three streams and no
// other handle; on POSIX, as usual, every descriptor not marked
// close-on-exec. False, with why, when it cannot be started.
bool startProcess(const std::string& executable, const std::vector<std::string>& arguments,
                  const std::string& stdinPath, const std::string& stdoutPath, const std::string& stderrPath,
                  ProcessHandle& process, std::string& why);

// Windows: `argument` written so that the C runtime of the child reads it
// back as that one argument: unchanged when it holds no blank or quote,
// otherwise quoted, with backslashes doubled where a quote follows them.
std::string commandLineArgument(const std::string& argument);

}  // namespace host
