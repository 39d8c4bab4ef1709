#include "shaders/TCorvane.h"

#include "shaders/CorvaneLights.h"

using corvane::LightingConstants;
using corvane::LightResponses;
using pbr::f32x4;
using pbr::float3;
using pbr::LanePath;
using pbr::vec3;
namespace brdf = pbr::brdf;

namespace {
float3 toFloat3(const TVector3& v) { return {v.x, v.y, v.z}; }
float3 toFloat3(const TColor3& c) { return {c.r, c.g, c.b}; }
float3 rgbOf(const TColorRGBA& c) { return {c.r, c.g, c.b}; }
TColor3 toColor(float3 v) { return {v.x, v.y, v.z}; }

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

// The view and the tangent frame from the shading normal.
struct ViewFrame {
  float3 normal, view, tangent, bitangent;
};
ViewFrame viewFrame(const SurfaceSample& surface, const TVector3& rayDirection) {
  ViewFrame f;
  f.normal = toFloat3(surface.normal);
  f.view = pbr::normalizedAbove(-toFloat3(rayDirection));
  const float3 axis = std::fabs(f.normal.x) < 0.999f ? float3{1.0f, 0.0f, 0.0f} : float3{0.0f, 1.0f, 0.0f};
  f.tangent = pbr::normalizedAbove(pbr::cross(f.normal, axis));
  f.bitangent = pbr::normalizedAbove(pbr::cross(f.normal, f.tangent));
  return f;
}

// The light-independent parts of the terms.
LightingConstants lightingConstants(const ViewFrame& frame, const SurfaceSample& surface, const LightingInputs& in) {
  LightingConstants k;
  k.normal = frame.normal;
  k.view = frame.view;
  k.tangent = frame.tangent;
  k.bitangent = frame.bitangent;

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

// The colour sums of the light loop.
struct LightSums {
  float3 diffuse, subsurface, specular;
  float3 primaryDiffuse, primarySubsurface, primarySpecular;  // alternate-light mode only
};

// Accepted lights waiting to be evaluated and added into the sums, in the
// order they came. Holding several groups lets the processor overlap their
// evaluation.
class LightBatch {
 public:
  static constexpr int kGroup = 4;
  static constexpr int kCapacity = corvane::kBatchCapacity;

  // The alternate colours are kept only in alternate-light mode.
  explicit LightBatch(bool altLight) : fAltLight(altLight) {}

  // Each field is read on its own: the light list has just written them,
  // and one wider read spanning several of its writes cannot be served from
  // the pending writes; it stalls until they are done.
  void add(const LightSample& light) {
    fX[fCount] = light.direction.x;
    fY[fCount] = light.direction.y;
    fZ[fCount] = light.direction.z;
    fColor[0][fCount] = light.color.r;
    fColor[1][fCount] = light.color.g;
    fColor[2][fCount] = light.color.b;
    if (fAltLight) {
      fAltColor[0][fCount] = light.altColor.r;
      fAltColor[1][fCount] = light.altColor.g;
      fAltColor[2][fCount] = light.altColor.b;
    }
    ++fCount;
  }
  bool full() const { return fCount == kCapacity; }

  // Evaluates the waiting lights on `path`, adds them into the sums in order
  // and empties the batch. Eight at a time, a batch of more than four lights
  // goes to the eight-lane code whole, which also forms the products of the
  // colours (see evaluateEightAtATime); four or fewer go on as four at a time.
  // Four at a time, a last single light goes alone, and the spare lanes of a
  // last group of two or three repeat its first light (their results are
  // dropped).
  void flush(LightSums& sums, const LightingConstants& k, LanePath path) {
#if PBR_LANES8
    if (path == LanePath::avx2 && fCount > kGroup) {
      flushEightAtATime(sums, k);
      return;
    }
#endif
    LightResponses responses;
    int i = 0;
    if (path != LanePath::one) {
      for (; i + kGroup <= fCount; i += kGroup) evaluateGroup(i, kGroup, k, responses);
      if (fCount - i > 1) {
        evaluateGroup(i, fCount - i, k, responses);
        i = fCount;
      }
    }
    for (; i < fCount; ++i) corvane::evaluateLights<float>({fX[i], fY[i], fZ[i]}, k, responses, i);

    if (k.altLight)
      addUp<true>(sums, k, responses);
    else
      addUp<false>(sums, k, responses);
    fCount = 0;
  }

 private:
#if PBR_LANES8
  void flushEightAtATime(LightSums& sums, const LightingConstants& k) {
    corvane::LightProducts products;
    const corvane::BatchLights lights{fX,
                                      fY,
                                      fZ,
                                      {k.altLight ? fAltColor[0] : fColor[0], k.altLight ? fAltColor[1] : fColor[1],
                                       k.altLight ? fAltColor[2] : fColor[2]},
                                      {fColor[0], fColor[1], fColor[2]},
                                      fCount};
    corvane::evaluateEightAtATime(lights, k, products);
    if (k.altLight)
      addProducts<true>(sums, k, products);
    else
      addProducts<false>(sums, k, products);
    fCount = 0;
  }

  // Adds the products into the sums, light by light and lobe by lobe: the
  // same additions in the same order as addUp's.
  template <bool kAltLight>
  void addProducts(LightSums& sums, const LightingConstants& k, const corvane::LightProducts& p) const {
    LightSums s = sums;
    for (int i = 0; i < fCount; ++i) {
      for (int j = 0; j < k.lobeCount; ++j) {
        s.diffuse += float3{p.sum[j][0][0][i], p.sum[j][0][1][i], p.sum[j][0][2][i]};
        s.subsurface += float3{p.sum[j][1][0][i], p.sum[j][1][1][i], p.sum[j][1][2][i]};
        s.specular += float3{p.sum[j][2][0][i], p.sum[j][2][1][i], p.sum[j][2][2][i]};
        if constexpr (kAltLight) {
          s.primaryDiffuse += float3{p.own[j][0][0][i], p.own[j][0][1][i], p.own[j][0][2][i]};
          s.primarySubsurface += float3{p.own[j][1][0][i], p.own[j][1][1][i], p.own[j][1][2][i]};
          s.primarySpecular += float3{p.own[j][2][0][i], p.own[j][2][1][i], p.own[j][2][2][i]};
        }
      }
    }
    sums = s;
  }
#endif

  // Adds the responses into the sums, light by light and lobe by lobe. The
  // sums are carried in registers through the batch, not in memory.
  template <bool kAltLight>
  void addUp(LightSums& sums, const LightingConstants& k, const LightResponses& r) const {
    LightSums s = sums;
    for (int i = 0; i < fCount; ++i) {
      const float3 lightColor{fColor[0][i], fColor[1][i], fColor[2][i]};
      const float3 sumColor = kAltLight ? float3{fAltColor[0][i], fAltColor[1][i], fAltColor[2][i]} : lightColor;
      for (int j = 0; j < k.lobeCount; ++j) {
        s.diffuse += sumColor * r.kd[j][i];
        s.subsurface += sumColor * r.ks[j][i];
        s.specular += sumColor * r.kr[j][i];
        if constexpr (kAltLight) {
          s.primaryDiffuse += lightColor * r.kd[j][i];
          s.primarySubsurface += lightColor * r.ks[j][i];
          s.primarySpecular += lightColor * r.kr[j][i];
        }
      }
    }
    sums = s;
  }

  // Lights first to first + count - 1, count at most four.
  void evaluateGroup(int first, int count, const LightingConstants& k, LightResponses& out) const {
    if (count == kGroup) {
      corvane::evaluateLights<f32x4>({f32x4::load(fX + first), f32x4::load(fY + first), f32x4::load(fZ + first)}, k,
                                     out, first);
      return;
    }
    alignas(16) float x[kGroup], y[kGroup], z[kGroup];
    for (int lane = 0; lane < kGroup; ++lane) {
      const int from = first + (lane < count ? lane : 0);
      x[lane] = fX[from];
      y[lane] = fY[from];
      z[lane] = fZ[from];
    }
    corvane::evaluateLights<f32x4>({f32x4::load(x), f32x4::load(y), f32x4::load(z)}, k, out, first);
  }

  alignas(16) float fX[kCapacity];
  alignas(16) float fY[kCapacity];
  alignas(16) float fZ[kCapacity];
  // The colours as delivered, red, green and blue apart.
  float fColor[3][kCapacity];
  float fAltColor[3][kCapacity];
  int fCount = 0;
  bool fAltLight;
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
  mcsdk::guardedVoid([&] { computeLightingWith(result, context, pbr::chosenLanePath()); }, [&] { unlit(result); });
}

void TCorvane::unlit(LightingResult& result) noexcept {
  result.ambient = result.diffuse = result.specular = result.lightRatio = result.glow = TColor3{};
}

void TCorvane::computeLightingOn(LanePath path, LightingResult& result, const LightingContext& context) const {
  computeLightingWith(result, context, pbr::laneSupported(path) ? path : pbr::chooseLanePath(nullptr));
}

void TCorvane::computeLightingWith(LightingResult& result, const LightingContext& context, LanePath path) const {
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
  // With lights to come, the frame is worked out now: it needs no input, so
  // the processor works on it while the inputs are sampled. A call without
  // lights does not pay for it.
  ViewFrame frame{};
  if (lightCount > 0) frame = viewFrame(surface, context.ray->direction);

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
  LightSample light{};
  light.flag = 1;
  const uint8 queryFlag = context.options->lightQueryFlag;
  auto sampleLight = [&](int32 i) {
    const bool accepted = context.lights->sample(light, i, context, queryFlag, false);
    result.lightFlags = static_cast<uint8>(result.lightFlags | light.flag);
    return accepted;
  };
  int32 i = 0;
  while (i < lightCount && !sampleLight(i)) ++i;
  if (i < lightCount) {
    // The first accepted light: what the lights share is worked out now, once.
    const LightingConstants k = lightingConstants(frame, surface, in);
    LightBatch batch(k.altLight);
    batch.add(light);
    for (++i; i < lightCount; ++i) {
      if (!sampleLight(i)) continue;
      batch.add(light);
      if (batch.full()) batch.flush(sums, k, path);
    }
    batch.flush(sums, k, path);
  }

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
