#include "shaders/PBRSquareRoot.h"

#include <cmath>

MCErr PBRSquareRoot::sampleValue(real32& value, bool&, void* nodeContext) {
  value = std::sqrt(inputValue(0, pbrsqrt::kDefaultValue, nodeContext));  // not clamped
  return mcerr::kNoErr;
}
