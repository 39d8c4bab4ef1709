// The lighting of eight lights at once, built for AVX2 (this file alone; see
// plugin/CMakeLists.txt). Nothing here is called unless the processor and
// the system support AVX2, and nothing here is instantiated over float or
// f32x4, whose baseline copies the rest of the module uses.
// The lane type first: the terms call its operations by qualified name, which
// finds only what was declared before them.
#include "shaders/F32x8.h"

#define CORVANE_GROUP_INLINE inline __attribute__((always_inline))
#include "shaders/CorvaneLights.h"

namespace corvane {

int evaluateEightAtATime(const float* x, const float* y, const float* z, int count, const LightingConstants& k,
                         LightResponses& out) {
  using pbr::f32x8;
  constexpr int kGroup = f32x8::kLanes;
  int i = 0;
  for (; i + kGroup <= count; i += kGroup)
    evaluateLights<f32x8>({f32x8::load(x + i), f32x8::load(y + i), f32x8::load(z + i)}, k, out, i);
  const int left = count - i;
  if (left <= kGroup / 2) return i;
  float px[kGroup], py[kGroup], pz[kGroup];
  for (int lane = 0; lane < kGroup; ++lane) {
    const int from = i + (lane < left ? lane : 0);
    px[lane] = x[from];
    py[lane] = y[from];
    pz[lane] = z[from];
  }
  evaluateLights<f32x8>({f32x8::load(px), f32x8::load(py), f32x8::load(pz)}, k, out, i);
  return count;
}

}  // namespace corvane
