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

namespace {

// The lights from index `first` on in the lanes of F (all there, or padded
// by the caller), their responses written from index `first` on.
template <class F>
CORVANE_GROUP_INLINE void evaluateGroup(const float* x, const float* y, const float* z, int first,
                                        const LightingConstants& k, LightResponses& out) {
  evaluateLights<F>({F::load(x + first), F::load(y + first), F::load(z + first)}, k, out, first);
}

// Lights `first` to `first` + lanes - 1 of `b`, those from `count` on
// standing for light `first` (their responses are not read).
template <class F>
__attribute__((flatten)) void evaluatePadded(const BatchLights& b, int first, const LightingConstants& k,
                                             LightResponses& out) {
  constexpr int kLanes = F::kLanes;
  float x[kBatchCapacity], y[kBatchCapacity], z[kBatchCapacity];
  for (int lane = 0; lane < kLanes; ++lane) {
    const int from = first + lane < b.count ? first + lane : first;
    x[first + lane] = b.x[from];
    y[first + lane] = b.y[from];
    z[first + lane] = b.z[from];
  }
  evaluateGroup<F>(x, y, z, first, k, out);
}

// Adds the responses times the colours into the sums, light by light and
// lobe by lobe, red, green and blue side by side in one register: each lane
// forms the product and the addition that one light at a time forms for its
// colour. Raw SSE operations in VEX form, not f32x4's: this file defines no
// copy of a function that baseline code could link to.
template <int kLobes, bool kAltLight>
CORVANE_GROUP_INLINE void addUp(const BatchLights& b, const LightResponses& r, LaneSums& sums) {
  __m128 sum[3] = {_mm_load_ps(sums.sum[0]), _mm_load_ps(sums.sum[1]), _mm_load_ps(sums.sum[2])};
  __m128 own[3] = {_mm_load_ps(sums.own[0]), _mm_load_ps(sums.own[1]), _mm_load_ps(sums.own[2])};
  for (int i = 0; i < b.count; ++i) {
    const __m128 sumColor = _mm_load_ps(b.sumColor[i]);
    const __m128 ownColor = kAltLight ? _mm_load_ps(b.ownColor[i]) : _mm_setzero_ps();
    for (int j = 0; j < kLobes; ++j) {
      const __m128 weights[3] = {_mm_broadcast_ss(&r.kd[j][i]), _mm_broadcast_ss(&r.ks[j][i]),
                                 _mm_broadcast_ss(&r.kr[j][i])};
      for (int w = 0; w < 3; ++w) {
        sum[w] = _mm_add_ps(sum[w], _mm_mul_ps(sumColor, weights[w]));
        if constexpr (kAltLight) own[w] = _mm_add_ps(own[w], _mm_mul_ps(ownColor, weights[w]));
      }
    }
  }
  for (int w = 0; w < 3; ++w) {
    _mm_store_ps(sums.sum[w], sum[w]);
    if constexpr (kAltLight) _mm_store_ps(sums.own[w], own[w]);
  }
}

}  // namespace

// Flattened: every term of a group is inlined, so that the two halves of
// sixteen lanes are scheduled together.
__attribute__((flatten)) void evaluateEightAtATime(const BatchLights& lights, const LightingConstants& k,
                                                   LaneSums& sums) {
  using pbr::f32x8;
  using pbr::f32x8x2;
  LightResponses responses;
  int i = 0;
  bool padded = false;
  if constexpr (kBatchCapacity >= f32x8x2::kLanes) {
    for (; i + f32x8x2::kLanes <= lights.count; i += f32x8x2::kLanes)
      evaluateGroup<f32x8x2>(lights.x, lights.y, lights.z, i, k, responses);
    if (lights.count - i > f32x8::kLanes) {
      evaluatePadded<f32x8x2>(lights, i, k, responses);
      padded = true;
    }
  }
  if (!padded) {
    for (; i + f32x8::kLanes <= lights.count; i += f32x8::kLanes)
      evaluateGroup<f32x8>(lights.x, lights.y, lights.z, i, k, responses);
    if (i < lights.count) evaluatePadded<f32x8>(lights, i, k, responses);
  }
  if (k.lobeCount == 2) {
    if (k.altLight)
      addUp<2, true>(lights, responses, sums);
    else
      addUp<2, false>(lights, responses, sums);
  } else {
    if (k.altLight)
      addUp<1, true>(lights, responses, sums);
    else
      addUp<1, false>(lights, responses, sums);
  }
}

}  // namespace corvane
