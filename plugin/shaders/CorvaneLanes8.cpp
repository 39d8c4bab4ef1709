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
// by the caller), their products written from index `first` on.
template <class F>
CORVANE_GROUP_INLINE void evaluateProducts(const BatchLights& b, int first, const LightingConstants& k,
                                           LightProducts& out) {
  const brdf::LightTerms<F> terms = lightTerms<F>({F::load(b.x + first), F::load(b.y + first), F::load(b.z + first)}, k);
  const F sumColor[3] = {F::load(b.sumColor[0] + first), F::load(b.sumColor[1] + first),
                         F::load(b.sumColor[2] + first)};
  for (int j = 0; j < k.lobeCount; ++j) {
    const brdf::LobeResponse<F> r = brdf::lobeResponse(terms, k.lobes[j], k.nonMetal);
    const F weights[3] = {r.diffuse, r.subsurface, r.specular};
    for (int w = 0; w < 3; ++w)
      for (int c = 0; c < 3; ++c) (sumColor[c] * weights[w]).store(&out.sum[j][w][c][first]);
    if (k.altLight) {
      for (int c = 0; c < 3; ++c) {
        const F ownColor = F::load(b.ownColor[c] + first);
        for (int w = 0; w < 3; ++w) (ownColor * weights[w]).store(&out.own[j][w][c][first]);
      }
    }
  }
}

// Lights `first` to `first` + lanes - 1 of `b`, those from `count` on
// standing for light `first` (their products are not read).
template <class F>
__attribute__((flatten)) void evaluatePadded(const BatchLights& b, int first, const LightingConstants& k, LightProducts& out) {
  constexpr int kLanes = F::kLanes;
  float x[kBatchCapacity], y[kBatchCapacity], z[kBatchCapacity];
  float sumColor[3][kBatchCapacity], ownColor[3][kBatchCapacity];
  for (int lane = 0; lane < kLanes; ++lane) {
    const int from = first + lane < b.count ? first + lane : first;
    x[first + lane] = b.x[from];
    y[first + lane] = b.y[from];
    z[first + lane] = b.z[from];
    for (int c = 0; c < 3; ++c) {
      sumColor[c][first + lane] = b.sumColor[c][from];
      ownColor[c][first + lane] = k.altLight ? b.ownColor[c][from] : 0.0f;
    }
  }
  const BatchLights padded{x, y, z, {sumColor[0], sumColor[1], sumColor[2]}, {ownColor[0], ownColor[1], ownColor[2]},
                           first + kLanes};
  evaluateProducts<F>(padded, first, k, out);
}

}  // namespace

// Flattened: every term of a group is inlined, so that the two halves of
// sixteen lanes are scheduled together.
__attribute__((flatten)) void evaluateEightAtATime(const BatchLights& lights, const LightingConstants& k,
                                                   LightProducts& out) {
  using pbr::f32x8;
  using pbr::f32x8x2;
  int i = 0;
  if constexpr (kBatchCapacity >= f32x8x2::kLanes) {
    for (; i + f32x8x2::kLanes <= lights.count; i += f32x8x2::kLanes) evaluateProducts<f32x8x2>(lights, i, k, out);
    if (lights.count - i > f32x8::kLanes) {
      evaluatePadded<f32x8x2>(lights, i, k, out);
      return;
    }
  }
  for (; i + f32x8::kLanes <= lights.count; i += f32x8::kLanes) evaluateProducts<f32x8>(lights, i, k, out);
  if (i < lights.count) evaluatePadded<f32x8>(lights, i, k, out);
}

}  // namespace corvane
