// Any bytes as the cases of `pbr-host shade`, a file a user hands over: the
// reader either answers checked cases or refuses the text with its usage
// error. A crash, a sanitizer finding or any other exception is a failure.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ShadeCases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const pbrhost::ShadeCases read = pbrhost::readShadeCases(std::string(reinterpret_cast<const char*>(data), size));
    // What the command relies on for every case it runs.
    for (const pbrhost::ShadeCase& c : read.cases)
      for (size_t k = 0; k < c.inputs.size(); ++k)
        if (c.inputs[k] && k >= pbrhost::inputKeys(c).size()) __builtin_trap();
  } catch (const pbrhost::UsageError&) {
  }
  return 0;
}
