/*
 * Steps a per-thread state modulo 2^32 and returns its bits 16 to 30, so each thread starts with
 * 41.
 */
#include "shaders/ModuleRandom.h"

namespace pbr {
namespace {
thread_local uint32 tState = 1;
}

int32 nextRandom() {
  tState = tState * 214013u + 2531011u;
  return static_cast<int32>((tState >> 16) & 0x7FFFu);
}
}  // namespace pbr
