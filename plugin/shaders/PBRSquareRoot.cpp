/*
 * Samples input 0 and returns its square root; a negative input gives NaN.
 */
#include "shaders/PBRSquareRoot.h"

#include <cmath>

MCErr PBRSquareRoot::sampleValue(real32& value, bool&, void* nodeContext) noexcept {
  return mcsdk::guarded([&] {
    value = std::sqrt(inputValue(0, pbrsqrt::kDefaultValue, nodeContext));  // not clamped
    return mcerr::kNoErr;
  });
}
