// Calls from the host into the module: an exception that comes out of one
// is the module's fault, reported with what was thrown, and by default it
// ends the host.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "MCCore.h"
#include "core/ModuleBoundary.h"

namespace {

std::vector<std::string> gReports;
void record(const std::string& line) { gReports.push_back(line); }

TEST(ModuleBoundary, AnExceptionFromTheModuleIsReportedAndTheCallAnswersADefault) {
  const host::ModuleFaultHandler previous = host::setModuleFaultHandler(&record);
  gReports.clear();
  EXPECT_EQ(host::intoModule("prepare", []() -> MCErr { throw TMCException(mcerr::kOutOfMemory, "Prepare.cpp", 12); }),
            mcerr::kNoErr);
  EXPECT_EQ(host::intoModule("getValue", []() -> bool { throw std::runtime_error("bad value"); }), false);
  host::intoModule("attach", [] { throw 7; });
  EXPECT_EQ(host::intoModule("perform", [] { return true; }), true);
  host::setModuleFaultHandler(previous);
  const std::vector<std::string> expected = {
      "an exception left the module in prepare: TMCException 0x80010002 (Prepare.cpp, line 12)",
      "an exception left the module in getValue: bad value",
      "an exception left the module in attach: an unknown exception",
  };
  EXPECT_EQ(gReports, expected);
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
TEST(ModuleBoundaryDeathTest, ByDefaultTheHostEnds) {
  EXPECT_DEATH(host::intoModule("prepare", []() -> MCErr { throw TMCException(mcerr::kOutOfMemory, "P.cpp", 3); }),
               "pbr-host: an exception left the module in prepare: TMCException 0x80010002 \\(P.cpp, line 3\\); "
               "the host ends");
}
#endif

}  // namespace
