// Any bytes as a report handed to `pbr-host check --merge`: the reader
// either refuses the text or reads a report that prints back as a document
// it reads again to the same report, listing each file once with an outcome
// the summary counts. A crash, a sanitizer finding or any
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
  // What --merge relies on: each file once, each with an outcome it counts.
  for (size_t i = 0; i < report.files.size(); ++i) {
    if (!ck::knownOutcome(report.files[i].outcome)) __builtin_trap();
    for (size_t j = 0; j < i; ++j)
      if (report.files[j].path == report.files[i].path) __builtin_trap();
  }
  const std::string printed = ck::reportJson(report).pretty();
  ck::Report again;
  if (!ck::readReport(printed, again, problem)) __builtin_trap();
  if (ck::reportJson(again).pretty() != printed) __builtin_trap();
  return 0;
}
