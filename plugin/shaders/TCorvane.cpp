#include "shaders/TCorvane.h"

#include "shaders/BrdfTerms.h"

using pbr::f32x4;
using pbr::float3;
using pbr::vec3;
namespace brdf = pbr::brdf;

namespace {
constexpr float kMinLightLength = 1.1920929e-7f;

float3 toFloat3(const TVector3& v) { return {v.x, v.y, v.z}; }
float3 toFloat3(const TColor3& c) { return {c.r, c.g, c.b}; }
float3 rgbOf(const TColorRGBA& c) { return {c.r, c.g, c.b}; }
TColor3 toColor(float3 v) { return {v.x, v.y, v.z}; }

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

// The inputs the lights need, as sampled.
struct LightingInputs {
  float secondGloss;
  float firstWeight;
  bool twoLobes;
  float topCoatGloss;
  float topCoatWeight;
  float anisotropy;  // in [-1, 1]
  float metalness;
  bool altLight;
};

// The view, the tangent frame from the shading normal and the light-independent
// parts of the terms. Worked out when the first light is accepted, so that a
// sample without light does not pay for them.
LightingConstants lightingConstants(const SurfaceSample& surface, const TVector3& rayDirection,
                                    const LightingInputs& in) {
  LightingConstants k;
  k.normal = toFloat3(surface.normal);
  k.view = pbr::normalizedAbove(-toFloat3(rayDirection));
  const float3 axis = std::fabs(k.normal.x) < 0.999f ? float3{1.0f, 0.0f, 0.0f} : float3{0.0f, 1.0f, 0.0f};
  k.tangent = pbr::normalizedAbove(pbr::cross(k.normal, axis));
  k.bitangent = pbr::normalizedAbove(pbr::cross(k.normal, k.tangent));

  const float nDotV = pbr::dot(k.normal, k.view);
  const float vDotT = pbr::dot(k.view, k.tangent);
  const float vDotB = pbr::dot(k.view, k.bitangent);
  const float fresnelView = brdf::schlickWeight(nDotV);
  k.diffuseFactor = surface.diffuseFactor;
  k.topCoatScale = 0.25f * in.topCoatWeight;
  k.topCoatViewShadowing = brdf::topCoatShadowingFactor(nDotV);
  k.topCoatShape = brdf::gtr1Shape(brdf::topCoatAlpha(in.topCoatGloss));
  k.nonMetal = 1.0f - in.metalness;
  k.lobeCount = in.twoLobes ? 2 : 1;
  for (int j = 0; j < k.lobeCount; ++j) {
    brdf::LobeConstants& lobe = k.lobes[j];
    lobe.roughness = j == 0 ? 1.0f - surface.glossiness : 1.0f - in.secondGloss;
    lobe.weight = j == 0 ? in.firstWeight : 1.0f - in.firstWeight;
    lobe.alpha = brdf::anisotropicRoughness(lobe.roughness, in.anisotropy);
    lobe.nDotV = nDotV;
    lobe.fresnelView = fresnelView;
    lobe.viewShadowing = brdf::smithGgxAnisotropicFactor(nDotV, vDotT, vDotB, lobe.alpha);
  }
  k.altLight = in.altLight;
  return k;
}

// v in every lane.
template <class F>
vec3<F> splat(float3 v) {
  return {F(v.x), F(v.y), F(v.z)};
}

// The terms of the light towards `toLight` (as delivered) that every lobe shares.
template <class F>
brdf::LightTerms<F> lightTerms(vec3<F> toLight, const LightingConstants& k) {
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

// The colours of one accepted light, as delivered (left uninitialised in a
// batch until a light fills them).
struct LightColors {
  TColor3 color;
  TColor3 altColor;
};

// The colour sums of the light loop.
struct LightSums {
  float3 diffuse, subsurface, specular;
  float3 primaryDiffuse, primarySubsurface, primarySpecular;  // alternate-light mode only
};

template <class F>
constexpr int kLaneCount = 1;
template <>
constexpr int kLaneCount<f32x4> = 4;
void storeLanes(float v, float* out) { *out = v; }
void storeLanes(f32x4 v, float* out) { v.store(out); }

// One light's weights per lobe, before its colour.
struct LightResponse {
  float kd[2], ks[2], kr[2];
};

// Evaluates the lights in the lanes of F, towards `toLight`, and writes the
// responses of the first `count` of them to `out`.
template <class F>
void evaluateLights(vec3<F> toLight, const LightingConstants& k, LightResponse* out, int count) {
  const brdf::LightTerms<F> terms = lightTerms(toLight, k);
  for (int j = 0; j < k.lobeCount; ++j) {
    const brdf::LobeResponse<F> r = brdf::lobeResponse(terms, k.lobes[j], k.nonMetal);
    alignas(16) float kd[kLaneCount<F>];
    alignas(16) float ks[kLaneCount<F>];
    alignas(16) float kr[kLaneCount<F>];
    storeLanes(r.diffuse, kd);
    storeLanes(r.subsurface, ks);
    storeLanes(r.specular, kr);
    for (int i = 0; i < count; ++i) {
      out[i].kd[j] = kd[i];
      out[i].ks[j] = ks[i];
      out[i].kr[j] = kr[i];
    }
  }
}

// Accepted lights waiting to be evaluated and added into the sums, in the
// order they came. Holding several groups of four lets the processor overlap
// their evaluation.
class LightBatch {
 public:
  static constexpr int kGroup = 4;
  static constexpr int kCapacity = 4 * kGroup;

  void add(const LightSample& light) {
    fX[fCount] = light.direction.x;
    fY[fCount] = light.direction.y;
    fZ[fCount] = light.direction.z;
    fColors[fCount] = {light.color, light.altColor};
    ++fCount;
  }
  bool full() const { return fCount == kCapacity; }

  // Evaluates the waiting lights, four at a time or one by one, adds them
  // into the sums in order and empties the batch. Four at a time, a last
  // single light goes alone, and the spare lanes of a last group of two or
  // three repeat its first light (their results are dropped).
  void flush(LightSums& sums, const LightingConstants& k, bool fourAtATime) {
    LightResponse responses[kCapacity];
    int i = 0;
    if (fourAtATime) {
      for (; i + kGroup <= fCount; i += kGroup) evaluateGroup(i, kGroup, k, responses);
      if (fCount - i > 1) {
        evaluateGroup(i, fCount - i, k, responses);
        i = fCount;
      }
    }
    for (; i < fCount; ++i) evaluateLights<float>({fX[i], fY[i], fZ[i]}, k, &responses[i], 1);

    for (i = 0; i < fCount; ++i) {
      const LightResponse& r = responses[i];
      const float3 lightColor = toFloat3(fColors[i].color);
      const float3 sumColor = k.altLight ? toFloat3(fColors[i].altColor) : lightColor;
      for (int j = 0; j < k.lobeCount; ++j) {
        sums.diffuse += sumColor * r.kd[j];
        sums.subsurface += sumColor * r.ks[j];
        sums.specular += sumColor * r.kr[j];
        if (k.altLight) {
          sums.primaryDiffuse += lightColor * r.kd[j];
          sums.primarySubsurface += lightColor * r.ks[j];
          sums.primarySpecular += lightColor * r.kr[j];
        }
      }
    }
    fCount = 0;
  }

 private:
  // Lights first to first + count - 1, count at most four.
  void evaluateGroup(int first, int count, const LightingConstants& k, LightResponse* out) const {
    if (count == kGroup) {
      evaluateLights<f32x4>({f32x4::load(fX + first), f32x4::load(fY + first), f32x4::load(fZ + first)}, k, out + first,
                     kGroup);
      return;
    }
    alignas(16) float x[kGroup], y[kGroup], z[kGroup];
    for (int lane = 0; lane < kGroup; ++lane) {
      const int from = first + (lane < count ? lane : 0);
      x[lane] = fX[from];
      y[lane] = fY[from];
      z[lane] = fZ[from];
    }
    evaluateLights<f32x4>({f32x4::load(x), f32x4::load(y), f32x4::load(z)}, k, out + first, count);
  }

  alignas(16) float fX[kCapacity];
  alignas(16) float fY[kCapacity];
  alignas(16) float fZ[kCapacity];
  LightColors fColors[kCapacity];
  int fCount = 0;
};
}  // namespace

MCErr TCorvane::doShade(ShadingResult& result, ShadingInput& input, void* extra) noexcept {
  return mcsdk::guarded([&] {
    if (IHostShaderNode* surface = subShaderNode(corvane::kSurface)) {
      input.lightingMark = 1;
      surface->doShade(result, input, extra);
    }
    return mcerr::kNoErr;
  });
}

void TCorvane::computeLighting(LightingResult& result, const LightingContext& context) noexcept {
  mcsdk::guardedVoid([&] { computeLightingWith(result, context, true); }, [&] { unlit(result); });
}

void TCorvane::unlit(LightingResult& result) noexcept {
  result.ambient = result.diffuse = result.specular = result.lightRatio = result.glow = TColor3{};
}

void TCorvane::computeLightingOneByOne(LightingResult& result, const LightingContext& context) const {
  computeLightingWith(result, context, false);
}

void TCorvane::computeLightingWith(LightingResult& result, const LightingContext& context, bool fourAtATime) const {
  using namespace corvane;
  if ((context.requestFlags & 1u) == 0) return;

  const SurfaceSample& surface = *result.surface;
  void* const nodeContext = context.nodeContext;
  const float3 color = rgbOf(surface.color);
  const float3 normal = toFloat3(surface.normal);
  LightingInputs in;
  in.altLight = context.options->useAltLight != 0;

  // Ambient, weighted by how far the normal leans and by occlusion.
  const float lean = (normal.x + normal.z) * 0.5f;
  float ambientWeight = std::clamp((std::fabs(lean) - 0.5f) * 0.5f + surface.ambientFactor, 0.0f, 1.0f);
  ambientWeight *= inputValue(kOcclusion, kDefaultOcclusion, nodeContext);
  const float3 glow = toFloat3(surface.glow);
  result.ambient = toColor(toFloat3(context.ambientSource->color) * color * ambientWeight + glow);
  result.glow = surface.glow;

  const int32 lightCount = context.lights->count();

  // Inputs, each sampled once.
  in.secondGloss = inputValue(kSecondLobeGloss, kLobeOff, nodeContext);
  in.firstWeight = inputValue(kFirstLobeWeight, kLobeOff, nodeContext);
  in.twoLobes = in.secondGloss > kLobeOff && in.firstWeight > kLobeOff;
  if (!in.twoLobes) in.firstWeight = 1.0f;
  in.topCoatGloss = inputValue(kTopCoatGloss, kDefaultTopCoatGloss, nodeContext);
  in.topCoatWeight = inputValue(kTopCoatWeight, kDefaultTopCoatWeight, nodeContext);
  in.anisotropy = 2.0f * inputValue(kAnisotropy, kDefaultAnisotropy, nodeContext) - 1.0f;
  in.metalness = inputValue(kMetalness, kDefaultMetalness, nodeContext);
  const float subsurfaceAmount = inputValue(kSubsurfaceAmount, kDefaultSubsurfaceAmount, nodeContext);
  const float3 subsurfaceColor = rgbOf(inputColor(kSubsurfaceColor, surface.color, nodeContext));

  // The lights in the list's order. A declined light only adds its flag; the
  // accepted ones are gathered, evaluated and added into the sums in the
  // same order.
  LightSums sums{};
  LightingConstants k;
  bool prepared = false;
  LightBatch batch;
  LightSample light{};
  light.flag = 1;
  const uint8 queryFlag = context.options->lightQueryFlag;
  for (int32 i = 0; i < lightCount; ++i) {
    const bool accepted = context.lights->sample(light, i, context, queryFlag, false);
    result.lightFlags = static_cast<uint8>(result.lightFlags | light.flag);
    if (!accepted) continue;
    if (!prepared) {
      k = lightingConstants(surface, context.ray->direction, in);
      prepared = true;
    }
    batch.add(light);
    if (batch.full()) batch.flush(sums, k, fourAtATime);
  }
  if (prepared) batch.flush(sums, k, fourAtATime);

  float3 diffuse = sums.diffuse;
  float3 specular = sums.specular;
  // Share of the primary light in the diffuse sum, for lights without one.
  float3 primaryShare{};
  if (in.altLight) {
    const float noLight = result.lightFlags == 0 ? 1.0f : 0.0f;
    primaryShare = {diffuse.x > 0.0f ? sums.primaryDiffuse.x / diffuse.x : noLight,
                    diffuse.y > 0.0f ? sums.primaryDiffuse.y / diffuse.y : noLight,
                    diffuse.z > 0.0f ? sums.primaryDiffuse.z / diffuse.z : noLight};
  }

  // Surface colour, subsurface blend and specular colour.
  diffuse = pbr::mix(diffuse * color, sums.subsurface * subsurfaceColor, subsurfaceAmount);
  const float3 specularColor = toFloat3(surface.specularColor);
  specular = specular * pbr::mix(specularColor, color, in.metalness);
  result.diffuse = toColor(diffuse);
  result.specular = toColor(specular);

  if (!in.altLight) {
    result.lightRatio = {1.0f, 1.0f, 1.0f};
    return;
  }
  const float3 num = sums.primarySpecular * specularColor +
                     pbr::mix(sums.primaryDiffuse * color, sums.primarySubsurface * subsurfaceColor, subsurfaceAmount);
  const float3 den = specular + diffuse + (sums.subsurface - diffuse) * subsurfaceAmount;
  result.lightRatio = {den.x > 0.001f ? num.x / den.x : primaryShare.x, den.y > 0.001f ? num.y / den.y : primaryShare.y,
                       den.z > 0.001f ? num.z / den.z : primaryShare.z};
}
