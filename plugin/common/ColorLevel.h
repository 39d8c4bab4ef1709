// The level of a colour, one rule for every place that turns a colour into a
// value: 0.1 red + 0.6 green + 0.3 blue, summed in that order in 32-bit
// floats (red weighs 0.1 and blue 0.3, not the reverse).
#pragma once

#include "MCCore.h"

namespace pbr {
// Each product is a statement of its own: a compiler that fuses a multiply
// and an add within one expression (clang's default) then cannot round the
// sum once instead of twice, wherever this header is compiled.
constexpr real32 colorLevel(real32 red, real32 green, real32 blue) {
  const real32 r = 0.1f * red;
  const real32 g = 0.6f * green;
  const real32 b = 0.3f * blue;
  const real32 rg = r + g;
  return rg + b;
}
}  // namespace pbr
