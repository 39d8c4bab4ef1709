// The terms of the principled BRDF (Burley 2012) that the lighting model
// evaluates per light and lobe, over a tiny three-component vector. All
// single precision; nothing here is clamped unless the term itself clamps.
#pragma once

#include <algorithm>
#include <cmath>

namespace pbr {

struct float3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

constexpr float3 operator+(float3 a, float3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr float3 operator-(float3 a, float3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr float3 operator-(float3 a) { return {-a.x, -a.y, -a.z}; }
constexpr float3 operator*(float3 a, float3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
constexpr float3 operator*(float3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr float3 operator/(float3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
constexpr float3& operator+=(float3& a, float3 b) { return a = a + b; }

constexpr float dot(float3 a, float3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr float3 cross(float3 a, float3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(float3 a) { return std::sqrt(dot(a, a)); }
// a / |a|, or a itself when its length is not above `minLength`.
inline float3 normalizedAbove(float3 a, float minLength = 0.0f) {
  const float len = length(a);
  return len > minLength ? a / len : a;
}
// a + (b - a) t
constexpr float3 mix(float3 a, float3 b, float t) { return a + (b - a) * t; }

namespace brdf {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kInvPi = 0.31830987f;

// Schlick's Fresnel weight (1 - cosTheta)^5, cosTheta clamped to [0, 1] (Burley 2012).
inline float schlickWeight(float cosTheta) {
  const float m = std::clamp(1.0f - cosTheta, 0.0f, 1.0f);
  const float m2 = m * m;
  return m2 * m2 * m;
}

// Burley diffuse with retro-reflection, Fd from the light and view Schlick weights (Burley 2012).
inline float burleyDiffuse(float fl, float fv, float lDotH, float roughness) {
  const float f90 = 0.5f + 2.0f * lDotH * lDotH * roughness;
  return (1.0f + (f90 - 1.0f) * fl) * (1.0f + (f90 - 1.0f) * fv);
}

// Hanrahan-Krueger-like subsurface approximation ss, clamped to [0, 1] (Burley 2012).
inline float subsurface(float fl, float fv, float lDotH, float nDotL, float nDotV, float roughness) {
  const float g90 = lDotH * lDotH * roughness;
  const float fss = (1.0f + (g90 - 1.0f) * fl) * (1.0f + (g90 - 1.0f) * fv);
  return std::clamp(1.25f * (fss * (1.0f / (nDotL + nDotV) - 0.5f) + 0.5f), 0.0f, 1.0f);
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
inline float anisotropicGgx(float hDotT, float hDotB, float nDotH, AnisotropicRoughness a) {
  const float sx = hDotT / a.ax;
  const float sy = hDotB / a.ay;
  const float s = sx * sx + sy * sy + nDotH * nDotH;
  return 1.0f / (kPi * a.ax * a.ay * s * s);
}

// One direction's factor of the anisotropic Smith GGX shadowing (Burley 2012).
inline float smithGgxAnisotropicFactor(float nDotW, float wDotT, float wDotB, AnisotropicRoughness a) {
  const float tx = wDotT * a.ax;
  const float ty = wDotB * a.ay;
  return 1.0f / (nDotW + std::sqrt(tx * tx + ty * ty + nDotW * nDotW));
}

// Anisotropic Smith GGX shadowing Gs for light and view (Burley 2012).
inline float smithGgxAnisotropic(float nDotL, float lDotT, float lDotB, float nDotV, float vDotT, float vDotB,
                                 AnisotropicRoughness a) {
  return smithGgxAnisotropicFactor(nDotL, lDotT, lDotB, a) * smithGgxAnisotropicFactor(nDotV, vDotT, vDotB, a);
}

// GTR1 parameter a of the top coat from its glossiness (Burley 2012).
constexpr float topCoatAlpha(float topCoatGloss) { return 0.1f - 0.099f * topCoatGloss; }

// GTR1 (Berry) top-coat distribution Dr; 1/pi when a >= 1 (Burley 2012).
inline float gtr1(float nDotH, float a) {
  if (a >= 1.0f) return kInvPi;
  const float a2 = a * a;
  return (a2 - 1.0f) / (kPi * std::log(a2) * (1.0f + (a2 - 1.0f) * nDotH * nDotH));
}

// One direction's factor of the top coat's GGX shadowing, alpha 0.25 (Burley 2012).
inline float topCoatShadowingFactor(float nDotW) {
  const float n2 = nDotW * nDotW;
  return 1.0f / (nDotW + std::sqrt(n2 + 0.0625f - 0.0625f * n2));
}

// Top-coat shadowing Gr for light and view (Burley 2012).
inline float topCoatShadowing(float nDotL, float nDotV) {
  return topCoatShadowingFactor(nDotL) * topCoatShadowingFactor(nDotV);
}

}  // namespace brdf
}  // namespace pbr
