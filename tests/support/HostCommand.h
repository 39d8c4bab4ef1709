// Runs the built pbr-host as other programs do and collects what it printed.
#pragma once

#include <string>

namespace testing_support {

struct HostRun {
  int exitCode;
  std::string out;
  std::string err;
};

// `arguments` follow the executable on a shell command line (quote paths).
HostRun runPbrHost(const std::string& arguments);
// Whether this platform starts pbr-host through a shell (the Windows build
// runs its tests under an emulator, where it does not).
bool canRunPbrHost();

}  // namespace testing_support

#define PBR_SKIP_WITHOUT_HOST_PROCESS() \
  if (!testing_support::canRunPbrHost()) GTEST_SKIP() << "pbr-host is run natively only"
