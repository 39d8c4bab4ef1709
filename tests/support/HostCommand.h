// Runs the built pbr-host as other programs do and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct HostRun {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs pbr-host with `arguments`, each passed as one argument (no shell
// takes them apart), and `input` on its stdin. Output is read as text: the
// "\r\n" line ends of the Windows build (run under wine) become "\n".
HostRun runPbrHost(const std::vector<std::string>& arguments, const std::string& input = std::string());
// The same with the file or device `stdinPath` as its stdin.
HostRun runPbrHostWithStdin(const std::vector<std::string>& arguments, const std::string& stdinPath);

}  // namespace testing_support
