// The terms of the principled BRDF (Burley 2012) that the lighting model
// evaluates per light and lobe, over a tiny three-component vector. All
// single precision; nothing here is clamped unless the term itself clamps.
//
// The terms that depend on the light are written once over a lane type F:
// float for one light, f32x4 for four lights side by side. Both run the same
// operations in the same order, so every lane of the four-light result has
// the bits of the one-light result (see F32x4.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "shaders/F32x4.h"

namespace pbr {

template <class F>
struct vec3 {
  F x{}, y{}, z{};
};
using float3 = vec3<float>;

// A float for lane code over F: the scalar side of a mixed operation.
template <class F>
using Scalar = std::type_identity_t<F>;

template <class F>
constexpr vec3<F> operator+(vec3<F> a, vec3<F> b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
template <class F>
constexpr vec3<F> operator-(vec3<F> a, vec3<F> b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template <class F>
constexpr vec3<F> operator-(vec3<F> a) {
  return {-a.x, -a.y, -a.z};
}
template <class F>
constexpr vec3<F> operator*(vec3<F> a, vec3<F> b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
template <class F>
constexpr vec3<F> operator*(vec3<F> a, Scalar<F> s) {
  return {a.x * s, a.y * s, a.z * s};
}
template <class F>
constexpr vec3<F> operator/(vec3<F> a, Scalar<F> s) {
  return {a.x / s, a.y / s, a.z / s};
}
template <class F>
constexpr vec3<F>& operator+=(vec3<F>& a, vec3<F> b) {
  return a = a + b;
}

template <class F>
constexpr F dot(vec3<F> a, vec3<F> b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
template <class F>
constexpr vec3<F> cross(vec3<F> a, vec3<F> b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
template <class F>
F length(vec3<F> a) {
  return pbr::sqrt(dot(a, a));
}
// Lane by lane pick ? a : b.
template <class M, class F>
vec3<F> select(M pick, vec3<F> a, vec3<F> b) {
  return {pbr::select(pick, a.x, b.x), pbr::select(pick, a.y, b.y), pbr::select(pick, a.z, b.z)};
}
// a / |a|, or a itself when its length is not above `minLength`.
template <class F>
vec3<F> normalizedAbove(vec3<F> a, float minLength = 0.0f) {
  const F len = length(a);
  return pbr::select(len > minLength, a / len, a);
}
// a + (b - a) t
template <class F>
constexpr vec3<F> mix(vec3<F> a, vec3<F> b, Scalar<F> t) {
  return a + (b - a) * t;
}

namespace brdf {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kInvPi = 0.31830987f;

// Schlick's Fresnel weight (1 - cosTheta)^5, cosTheta clamped to [0, 1] (Burley 2012).
template <class F>
F schlickWeight(F cosTheta) {
  const F m = pbr::clamp(1.0f - cosTheta, 0.0f, 1.0f);
  const F m2 = m * m;
  return m2 * m2 * m;
}

// Burley diffuse with retro-reflection, Fd from the light and view Schlick weights (Burley 2012).
template <class F>
F burleyDiffuse(F fl, Scalar<F> fv, F lDotH, Scalar<F> roughness) {
  const F f90 = 0.5f + 2.0f * lDotH * lDotH * roughness;
  return (1.0f + (f90 - 1.0f) * fl) * (1.0f + (f90 - 1.0f) * fv);
}

// Hanrahan-Krueger-like subsurface approximation ss, clamped to [0, 1] (Burley 2012).
template <class F>
F subsurface(F fl, Scalar<F> fv, F lDotH, F nDotL, Scalar<F> nDotV, Scalar<F> roughness) {
  const F g90 = lDotH * lDotH * roughness;
  const F fss = (1.0f + (g90 - 1.0f) * fl) * (1.0f + (g90 - 1.0f) * fv);
  return pbr::clamp(1.25f * (fss * (1.0f / (nDotL + nDotV) - 0.5f) + 0.5f), 0.0f, 1.0f);
}

struct AnisotropicRoughness {
  float ax;
  float ay;
};

// Anisotropic roughness ax, ay from roughness and anisotropy in [-1, 1] (Burley 2012).
inline AnisotropicRoughness anisotropicRoughness(float roughness, float anisotropy) {
  const float aspect = std::sqrt(1.0f - 0.9f * anisotropy);
  return {std::max(0.001f, roughness * roughness / aspect), std::max(0.001f, roughness * roughness * aspect)};
}

// Anisotropic GGX (GTR2) distribution Ds of the half vector (Burley 2012).
template <class F>
F anisotropicGgx(F hDotT, F hDotB, F nDotH, AnisotropicRoughness a) {
  const F sx = hDotT / a.ax;
  const F sy = hDotB / a.ay;
  const F s = sx * sx + sy * sy + nDotH * nDotH;
  return 1.0f / (kPi * a.ax * a.ay * s * s);
}

// One direction's factor of the anisotropic Smith GGX shadowing (Burley 2012).
template <class F>
F smithGgxAnisotropicFactor(F nDotW, F wDotT, F wDotB, AnisotropicRoughness a) {
  const F tx = wDotT * a.ax;
  const F ty = wDotB * a.ay;
  return 1.0f / (nDotW + pbr::sqrt(tx * tx + ty * ty + nDotW * nDotW));
}

// Anisotropic Smith GGX shadowing Gs for light and view (Burley 2012).
inline float smithGgxAnisotropic(float nDotL, float lDotT, float lDotB, float nDotV, float vDotT, float vDotB,
                                 AnisotropicRoughness a) {
  return smithGgxAnisotropicFactor(nDotL, lDotT, lDotB, a) * smithGgxAnisotropicFactor(nDotV, vDotT, vDotB, a);
}

// GTR1 parameter a of the top coat from its glossiness (Burley 2012).
constexpr float topCoatAlpha(float topCoatGloss) { return 0.1f - 0.099f * topCoatGloss; }

// What GTR1 needs of its parameter a, worked out once: a^2 - 1 and pi ln(a^2),
// or `flat` when a >= 1 and the distribution is the constant 1/pi.
struct Gtr1Shape {
  bool flat;
  float a2MinusOne;
  float piLogA2;
};
inline Gtr1Shape gtr1Shape(float a) {
  if (a >= 1.0f) return {true, 0.0f, 0.0f};
  const float a2 = a * a;
  return {false, a2 - 1.0f, kPi * std::log(a2)};
}

// GTR1 (Berry) top-coat distribution Dr (Burley 2012).
template <class F>
F gtr1(F nDotH, const Gtr1Shape& shape) {
  if (shape.flat) return F(kInvPi);
  return shape.a2MinusOne / (shape.piLogA2 * (1.0f + shape.a2MinusOne * nDotH * nDotH));
}
// Dr for parameter a; 1/pi when a >= 1.
inline float gtr1(float nDotH, float a) { return gtr1(nDotH, gtr1Shape(a)); }

// One direction's factor of the top coat's GGX shadowing, alpha 0.25 (Burley 2012).
template <class F>
F topCoatShadowingFactor(F nDotW) {
  const F n2 = nDotW * nDotW;
  return 1.0f / (nDotW + pbr::sqrt(n2 + 0.0625f - 0.0625f * n2));
}

// Top-coat shadowing Gr for light and view (Burley 2012).
inline float topCoatShadowing(float nDotL, float nDotV) {
  return topCoatShadowingFactor(nDotL) * topCoatShadowingFactor(nDotV);
}

// ---------------------------------------------------------------- one lobe

// What one light gives every lobe alike: the dot products of its unit
// direction l and half vector H with the shading frame, their Schlick
// weights, the diffuse cosine and the top coat.
template <class F>
struct LightTerms {
  F nDotL, nDotH, lDotH, hDotT, hDotB, lDotT, lDotB;
  F fresnelLight;   // schlickWeight(nDotL)
  F fresnelHalf;    // schlickWeight(lDotH)
  F diffuseCosine;  // dot(d, N) x the surface's diffuse factor, d as delivered
  F topCoat;        // 0.25 x top-coat weight x Gr x Dr
};

// What one specular lobe needs that does not depend on the light.
struct LobeConstants {
  float roughness;
  float weight;  // the lobe's share: q for the first lobe, 1 - q for the second
  AnisotropicRoughness alpha;
  float nDotV;
  float fresnelView;    // schlickWeight(nDotV)
  float viewShadowing;  // the view's factor of Gs
};

// One light's diffuse, subsurface and specular weights in one lobe, before
// the light's colour.
template <class F>
struct LobeResponse {
  F diffuse;     // kd
  F subsurface;  // ks
  F specular;    // kr
};

// kd = cosine x diffuse factor x Fd x (1 - m), ks = ss x (1 - m) and
// kr = (1 + FH) Gs Ds + top coat, each times the lobe's weight (Burley 2012,
// with metalness m and a second lobe).
template <class F>
LobeResponse<F> lobeResponse(const LightTerms<F>& light, const LobeConstants& lobe, float nonMetal) {
  const F fd = burleyDiffuse(light.fresnelLight, lobe.fresnelView, light.lDotH, lobe.roughness);
  const F ss = subsurface(light.fresnelLight, lobe.fresnelView, light.lDotH, light.nDotL, lobe.nDotV, lobe.roughness);
  const F ds = anisotropicGgx(light.hDotT, light.hDotB, light.nDotH, lobe.alpha);
  const F gs = smithGgxAnisotropicFactor(light.nDotL, light.lDotT, light.lDotB, lobe.alpha) * lobe.viewShadowing;
  return {light.diffuseCosine * fd * nonMetal * lobe.weight, ss * nonMetal * lobe.weight,
          ((1.0f + light.fresnelHalf) * gs * ds + light.topCoat) * lobe.weight};
}

}  // namespace brdf
}  // namespace pbr
