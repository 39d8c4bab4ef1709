// Any bytes as a report handed to `pbr-host check --merge`: the reader
// either refuses the text or reads a report that prints back as a document
// it reads again to the same report. A crash, a sanitizer finding or any
// exception is a failure.
#include <cstddef>
#include <cstdint>
#include <string>

#include "report/CheckReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace ck = pbrhost::check;
  ck::Report report;
  std::string problem;
  if (!ck::readReport(std::string(reinterpret_cast<const char*>(data), size), report, problem)) return 0;
  const std::string printed = ck::reportJson(report).pretty();
  ck::Report again;
  if (!ck::readReport(printed, again, problem)) __builtin_trap();
  if (ck::reportJson(again).pretty() != printed) __builtin_trap();
  return 0;
}
