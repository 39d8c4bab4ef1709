/*
 * Lights one surface sample: ambient and glow are written first, then each light is sampled and
 * evaluated for one or two specular lobes. The loop gathers untinted diffuse, subsurface and
 * specular sums; surface colours, metalness and the subsurface mix are applied after it. With the
 * alternate light option on, the main sums use each light's alternate colour, and a parallel set
 * with its ordinary colour feeds the light ratio written at the end.
 */
#include "PlainLighting.h"

#include <algorithm>
#include <cmath>

namespace {
struct V3 {
  float x, y, z;
};
V3 add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 mul(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
V3 scale(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A vector no longer than `above` comes back unchanged, so a zero vector stays zero instead of
// being divided by zero.
V3 normalized(V3 a, float above) {
  const float n = std::sqrt(dot(a, a));
  return n > above ? V3{a.x / n, a.y / n, a.z / n} : a;
}
V3 mix(V3 a, V3 b, float t) { return add(a, scale(sub(b, a), t)); }
float sq(float x) { return x * x; }
float schlick(float c) {
  const float m = std::clamp(1.0f - c, 0.0f, 1.0f);
  return m * m * m * m * m;
}
V3 v3(const TVector3& v) { return {v.x, v.y, v.z}; }
V3 v3(const TColor3& c) { return {c.r, c.g, c.b}; }
V3 rgb(const TColorRGBA& c) { return {c.r, c.g, c.b}; }
TColor3 color3(V3 v) { return {v.x, v.y, v.z}; }

constexpr float kPi = 3.14159265358979323846f;
}  // namespace

// The caller must set R.surface. R.lightFlags is only OR-ed into, so bits set beforehand survive
// and also count in the no-light test below.
void PlainCorvane::computeLighting(LightingResult& R, const LightingContext& X) noexcept {
  using namespace corvane;
  if ((X.requestFlags & 1u) == 0) return;
  const SurfaceSample& S = *R.surface;
  void* const nc = X.nodeContext;
  const V3 C = rgb(S.color);
  const V3 N = v3(S.normal);
  const bool alt = X.options->useAltLight != 0;

  const float h = (N.x + N.z) * 0.5f;
  // A unit normal along z gives h = 0.5 and leaves ambientFactor as it is; one along y gives h = 0
  // and lowers it by 0.25.
  float w = std::clamp((std::fabs(h) - 0.5f) * 0.5f + S.ambientFactor, 0.0f, 1.0f);
  w *= inputValue(kOcclusion, kDefaultOcclusion, nc);
  R.ambient = color3(add(scale(mul(v3(X.ambientSource->color), C), w), v3(S.glow)));
  R.glow = S.glow;
  V3 D{0, 0, 0}, Sp{0, 0, 0}, P{0, 0, 0}, D1{0, 0, 0}, P1{0, 0, 0}, S1{0, 0, 0};

  const int32 n = X.lights->count();
  const V3 V = normalized(scale(v3(X.ray->direction), -1.0f), 0.0f);
  // The helper axis switches to y when N lies almost along x, where the cross product would shrink
  // towards zero and give no tangent.
  const V3 a = std::fabs(N.x) < 0.999f ? V3{1, 0, 0} : V3{0, 1, 0};
  const V3 T = normalized(cross(N, a), 0.0f);
  const V3 B = normalized(cross(N, T), 0.0f);

  const float r1 = 1.0f - S.glossiness;
  const float g2 = inputValue(kSecondLobeGloss, kLobeOff, nc);
  float q = inputValue(kFirstLobeWeight, kLobeOff, nc);
  const bool two = g2 > kLobeOff && q > kLobeOff;
  // A single lobe takes the full weight; otherwise the lobes share q and 1 - q, such as 0.25 and
  // 0.75.
  if (!two) q = 1.0f;
  const float cg = inputValue(kTopCoatGloss, kDefaultTopCoatGloss, nc);
  const float cw = inputValue(kTopCoatWeight, kDefaultTopCoatWeight, nc);
  const float an = 2.0f * inputValue(kAnisotropy, kDefaultAnisotropy, nc) - 1.0f;
  const float m = inputValue(kMetalness, kDefaultMetalness, nc);
  const float u = inputValue(kSubsurfaceAmount, kDefaultSubsurfaceAmount, nc);
  const V3 Cu = rgb(inputColor(kSubsurfaceColor, S.color, nc));

  LightSample L{};
  L.flag = 1;
  for (int32 i = 0; i < n; ++i) {
    if (!X.lights->sample(L, i, X, X.options->lightQueryFlag, false)) {
      // A light that yields no sample still contributes its flag bits.
      R.lightFlags = static_cast<uint8>(R.lightFlags | L.flag);
      continue;
    }
    for (int j = 0; j < (two ? 2 : 1); ++j) {
      const V3 d = v3(L.direction);
      const V3 l = normalized(d, 1.1920929e-7f);
      R.lightFlags = static_cast<uint8>(R.lightFlags | L.flag);
      const float r = j == 0 ? r1 : 1.0f - g2;

      const V3 H = normalized(add(l, V), 0.0f);
      const float NL = dot(N, l), NV = dot(N, V), NH = dot(N, H), LH = dot(l, H);
      const float FL = schlick(NL), FV = schlick(NV), FH = schlick(LH);
      const float F90 = 0.5f + 2.0f * LH * LH * r;
      const float Fd = (1.0f + (F90 - 1.0f) * FL) * (1.0f + (F90 - 1.0f) * FV);
      const float G90 = LH * LH * r;
      const float Fss = (1.0f + (G90 - 1.0f) * FL) * (1.0f + (G90 - 1.0f) * FV);
      const float ss = std::clamp(1.25f * (Fss * (1.0f / (NL + NV) - 0.5f) + 0.5f), 0.0f, 1.0f);
      const float aspect = std::sqrt(1.0f - 0.9f * an);
      // The floor keeps the divisions by ax and ay finite at glossiness 1, where r is 0. With
      // anisotropy input 0.5, aspect is 1 and both widths equal r * r.
      const float ax = std::max(0.001f, r * r / aspect);
      const float ay = std::max(0.001f, r * r * aspect);
      const float Ds = 1.0f / (kPi * ax * ay * sq(sq(dot(H, T) / ax) + sq(dot(H, B) / ay) + NH * NH));
      const float Gs = 1.0f / (NL + std::sqrt(sq(dot(l, T) * ax) + sq(dot(l, B) * ay) + NL * NL)) * 1.0f /
                       (NV + std::sqrt(sq(dot(V, T) * ax) + sq(dot(V, B) * ay) + NV * NV));
      const float ca = 0.1f - 0.099f * cg;
      // At ca = 1 the logarithm is zero and the formula becomes 0/0, so its limit 1/pi stands in.
      // Gloss from 0 to 1 gives ca from 0.1 to 0.001 and never gets here.
      const float Dr = ca >= 1.0f ? 0.31830987f
                                  : (ca * ca - 1.0f) / (kPi * std::log(ca * ca) * (1.0f + (ca * ca - 1.0f) * NH * NH));
      const float Gr = 1.0f / (NL + std::sqrt(NL * NL + 0.0625f - 0.0625f * NL * NL)) * 1.0f /
                       (NV + std::sqrt(NV * NV + 0.0625f - 0.0625f * NV * NV));

      const float lw = j == 0 ? q : 1.0f - q;
      // Uses d, not the normalized l, so the length of the light's direction scales the diffuse
      // term.
      const float kd = dot(d, N) * S.diffuseFactor * Fd * (1.0f - m) * lw;
      const float ks = ss * (1.0f - m) * lw;
      // The coat term doesn't depend on the lobe's roughness, so the two lobe weights add it once
      // in total.
      const float kr = ((1.0f + FH) * Gs * Ds + 0.25f * cw * Gr * Dr) * lw;

      const V3 c = alt ? v3(L.altColor) : v3(L.color);
      D = add(D, scale(c, kd));
      P = add(P, scale(c, ks));
      Sp = add(Sp, scale(c, kr));
      if (alt) {
        const V3 c1 = v3(L.color);
        D1 = add(D1, scale(c1, kd));
        P1 = add(P1, scale(c1, ks));
        S1 = add(S1, scale(c1, kr));
      }
    }
  }

  V3 t{0, 0, 0};
  if (alt) {
    const float noLight = R.lightFlags == 0 ? 1.0f : 0.0f;
    // Fallback ratio per channel, taken before D is tinted and mixed below.
    t = {D.x > 0 ? D1.x / D.x : noLight, D.y > 0 ? D1.y / D.y : noLight, D.z > 0 ? D1.z / D.z : noLight};
  }
  D = mix(mul(D, C), mul(P, Cu), u);
  const V3 K = mix(v3(S.specularColor), C, m);
  Sp = mul(Sp, K);
  R.diffuse = color3(D);
  R.specular = color3(Sp);
  if (!alt) {
    R.lightRatio = {1.0f, 1.0f, 1.0f};
    return;
  }
  const V3 num = add(mul(S1, v3(S.specularColor)), mix(mul(D1, C), mul(P1, Cu), u));
  const V3 den = add(add(Sp, D), scale(sub(P, D), u));
  // Channels whose denominator is 0.001 or less take the fallback, which avoids dividing by almost
  // nothing.
  R.lightRatio = {den.x > 0.001f ? num.x / den.x : t.x, den.y > 0.001f ? num.y / den.y : t.y,
                  den.z > 0.001f ? num.z / den.z : t.z};
}
