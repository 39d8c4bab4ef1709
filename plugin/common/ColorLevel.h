// The level of a colour, one rule for every place that turns a colour into a
// value: 0.1 red + 0.6 green + 0.3 blue, summed in that order in 32-bit
// floats (red weighs 0.1 and blue 0.3, not the reverse).
#pragma once

#include "MCCore.h"

namespace pbr {
constexpr real32 colorLevel(real32 red, real32 green, real32 blue) { return 0.1f * red + 0.6f * green + 0.3f * blue; }
}  // namespace pbr
