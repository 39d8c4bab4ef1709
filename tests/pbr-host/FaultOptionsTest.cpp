// pbr-host's testing options --fail-call and --count-calls on the command
// line: what a refusal makes of each command's status, what stderr names,
// and the usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostCommand.h"

namespace {

std::string source(const char* path) { return std::string(PBR_SOURCE_DIR) + "/" + path; }

std::string lastLine(const std::string& text) {
  const size_t end = text.size() && text.back() == '\n' ? text.size() - 1 : text.size();
  const size_t start = text.rfind('\n', end ? end - 1 : 0);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

TEST(FaultOptions, NameTheRefusedCallAndCountTheCalls) {
  const std::string folder = source("examples/textures/brick_wall");
  const std::string scene = source("examples/scenes/sample.qmx");
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string status;  // in the output; "" when none is printed
    std::string said;    // stderr holds "pbr-host: " and this
    std::string last;    // the last stderr line ends in this
  };
  const std::vector<Case> cases = {
      // The folder import's perform answered failure: its status.
      {{"--fail-call", "1:master", "import-folder", folder}, 1, "0x80014005",
       "import-folder: --fail-call 1:master: the host refused call 1, createMasterShader (master)", ""},
      {{"--count-calls", "--fail-call", "1+:node", "import-scene", scene}, 1, "0x80014005",
       "import-scene: --fail-call 1+:node: the host refused ", " fallible host calls"},
      // A dialog the module could not fill: its failure, not the user's --set.
      {{"--fail-call", "12:ui", "import-folder", source("examples/textures/painted_steel"), "--set",
        "gloss=painted_steel_roughness.png"},
       1, "0x80014005", "import-folder: --fail-call 12:ui: the host refused call 12, appendItem (ui)", ""},
      {{"--fail-call", "99999", "--count-calls", "import-folder", folder}, 0, "0x00000000",
       "import-folder: --fail-call 99999: no host call was refused (the run made ", " fallible host calls"},
      // A usage error is still followed by the count.
      {{"--count-calls", "import-folder", source("no-such-folder")}, 2, "", "", ": 0 fallible host calls"},
      {{"--fail-call", "0", "import-folder", folder}, 2, "", "", ""},
      {{"--fail-call", "3:nodes", "import-folder", folder}, 2, "", "", ""},
      {{"--fail-call"}, 2, "", "--fail-call: N[+][:KIND] is missing after it", ""},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.arguments) what += a + " ";
    SCOPED_TRACE(what);
    const testing_support::HostRun run = testing_support::runPbrHost(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (!c.status.empty()) {
      EXPECT_NE(run.out.find("status " + c.status), std::string::npos) << run.out;
    }
    if (!c.said.empty()) {
      EXPECT_NE(run.err.find("pbr-host: " + c.said), std::string::npos) << run.err;
    }
    const std::string last = lastLine(run.err);
    if (!c.last.empty()) {
      EXPECT_TRUE(last.size() >= c.last.size() && last.compare(last.size() - c.last.size(), c.last.size(), c.last) == 0)
          << run.err;
    }
  }
}

}  // namespace
