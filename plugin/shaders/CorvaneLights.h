// The per-light part of the lighting model, written once over a lane type F
// (float for one light, f32x4, f32x8 for four or eight lights side by side)
// and shared by TCorvane.cpp and the files built for wider instruction sets.
// Every lane runs the same operations in the same order, so every lane gets
// the bits of the one-light result.
//
// The functions are local to each file that includes them: each file gets
// copies built with its own instruction set, which the optimiser is free to
// fold into their callers, and no copy built for a wider set can stand in for
// a baseline one at link time.
#pragma once

#include <type_traits>

#include "shaders/BrdfTerms.h"

// A file may have the evaluation of a group of lights inlined into its
// loop (the eight-lane file does, so that the lights' vectors stay in
// registers); the others leave it to the optimiser.
#ifndef CORVANE_GROUP_INLINE
#define CORVANE_GROUP_INLINE
#endif

namespace corvane {

using pbr::float3;
using pbr::vec3;
namespace brdf = pbr::brdf;

constexpr float kMinLightLength = 1.1920929e-7f;

// What every light of one call shares.
struct LightingConstants {
  float3 normal, tangent, bitangent, view;
  float diffuseFactor;
  float topCoatScale;          // 0.25 x top-coat weight
  float topCoatViewShadowing;  // the view's factor of Gr
  brdf::Gtr1Shape topCoatShape;
  float nonMetal;  // 1 - metalness
  brdf::LobeConstants lobes[2];
  int lobeCount;
  bool altLight;
};

// The most lights evaluated together; a multiple of every lane count.
constexpr int kBatchCapacity = 16;

// The weights of a batch of lights per lobe, before their colours: light i
// of the batch at index i. Lane groups store whole registers, so the slots
// after the last light may hold the results of spare lanes.
struct LightResponses {
  alignas(16) float kd[2][kBatchCapacity];
  alignas(16) float ks[2][kBatchCapacity];
  alignas(16) float kr[2][kBatchCapacity];
};

namespace {

template <class F>
constexpr int laneCount() {
  if constexpr (std::is_same_v<F, float>)
    return 1;
  else
    return F::kLanes;
}

// v in every lane.
template <class F>
vec3<F> splat(float3 v) {
  return {F(v.x), F(v.y), F(v.z)};
}

// The terms of the light towards `toLight` (as delivered) that every lobe shares.
template <class F>
CORVANE_GROUP_INLINE brdf::LightTerms<F> lightTerms(vec3<F> toLight, const LightingConstants& k) {
  const vec3<F> normal = splat<F>(k.normal);
  const vec3<F> tangent = splat<F>(k.tangent);
  const vec3<F> bitangent = splat<F>(k.bitangent);
  const vec3<F> l = pbr::normalizedAbove(toLight, kMinLightLength);
  const vec3<F> half = pbr::normalizedAbove(l + splat<F>(k.view));
  brdf::LightTerms<F> t;
  t.nDotL = pbr::dot(normal, l);
  t.nDotH = pbr::dot(normal, half);
  t.lDotH = pbr::dot(l, half);
  t.hDotT = pbr::dot(half, tangent);
  t.hDotB = pbr::dot(half, bitangent);
  t.lDotT = pbr::dot(l, tangent);
  t.lDotB = pbr::dot(l, bitangent);
  t.fresnelLight = brdf::schlickWeight(t.nDotL);
  t.fresnelHalf = brdf::schlickWeight(t.lDotH);
  t.diffuseCosine = pbr::dot(toLight, normal) * k.diffuseFactor;
  t.topCoat = k.topCoatScale * brdf::topCoatShadowingFactor(t.nDotL) * k.topCoatViewShadowing *
              brdf::gtr1(t.nDotH, k.topCoatShape);
  return t;
}

// Evaluates the lights in the lanes of F, towards `toLight`, and writes their
// responses to `out` from index `first` on (a multiple of the lane count).
template <class F>
CORVANE_GROUP_INLINE void evaluateLights(vec3<F> toLight, const LightingConstants& k, LightResponses& out, int first) {
  const brdf::LightTerms<F> terms = lightTerms(toLight, k);
  for (int j = 0; j < k.lobeCount; ++j) {
    const brdf::LobeResponse<F> r = brdf::lobeResponse(terms, k.lobes[j], k.nonMetal);
    if constexpr (laneCount<F>() == 1) {
      out.kd[j][first] = r.diffuse;
      out.ks[j][first] = r.subsurface;
      out.kr[j][first] = r.specular;
    } else {
      r.diffuse.store(&out.kd[j][first]);
      r.subsurface.store(&out.ks[j][first]);
      r.specular.store(&out.kr[j][first]);
    }
  }
}

}  // namespace

// A batch of lights as gathered: directions with x, y and z apart, light i
// at index i, and colours as red, green, blue and a spare lane of zero,
// light i in row i.
struct BatchLights {
  const float* x;
  const float* y;
  const float* z;
  const float (*sumColor)[4];  // the colours the sums add (the alternate ones in alternate-light mode)
  const float (*ownColor)[4];  // the lights' own colours, read in alternate-light mode only
  int count;                   // 1 to kBatchCapacity
};

// The colour sums of the light loop, each as red, green, blue and a spare
// lane: [diffuse, subsurface, specular].
struct LaneSums {
  alignas(16) float sum[3][4];
  alignas(16) float own[3][4];  // of the lights' own colours, alternate-light mode only
};

// All lights of `lights` with AVX2, sixteen at a time as two groups of
// eight side by side, a last group of eight or fewer alone, a group that is
// not full padded with its first light; then adds each light's responses
// times its colour into `sums`, light by light and lobe by lobe, the same
// products and additions in the same order as one light at a time.
// Call it only where LanePath::avx2 is supported.
void evaluateEightAtATime(const BatchLights& lights, const LightingConstants& k, LaneSums& sums);

}  // namespace corvane
