// From the linear light of a preview pixel to the 8-bit sRGB value shown.
#pragma once

#include <algorithm>

#include "MCCore.h"
#include "scene/TextureImage.h"

namespace host::preview {

// A simple filmic curve (a fit of the ACES reference tone curve by
// Narkowicz 2015): a soft shoulder instead of clipping, 0 stays 0.
inline float filmic(float x) {
  if (!(x > 0.0f)) return 0.0f;  // negative and NaN
  const float y = x * (2.51f * x + 0.03f) / (x * (2.43f * x + 0.59f) + 0.14f);
  return std::min(1.0f, y);
}

// The 8-bit sRGB code of the tone-mapped value, from a table with 16384
// steps over the curve's 0..1 (within a quarter of a code of the exact
// encoding).
uint8 displayByte(float linear);

}  // namespace host::preview
