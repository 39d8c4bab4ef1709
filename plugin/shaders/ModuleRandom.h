// The module's pseudo-random integers: a linear congruential generator kept
// per thread, seeded with 1 on every thread and never reseeded.
#pragma once

#include "MCCore.h"

namespace pbr {
constexpr int32 kRandomMax = 32767;

// The next value of the calling thread's sequence, 0..32767.
int32 nextRandom();
}  // namespace pbr
