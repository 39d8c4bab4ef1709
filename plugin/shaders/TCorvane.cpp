#include "shaders/TCorvane.h"

#include "shaders/CorvaneLights.h"

using corvane::LightingConstants;
using corvane::LightResponses;
using pbr::f32x4;
using pbr::float3;
using pbr::LanePath;
using pbr::vec3;
// One copy of a function for every caller: GCC would otherwise clone it per
// constant argument (clang does not know the attribute).
#if defined(__GNUC__) && !defined(__clang__)
#define PBR_ONE_COPY __attribute__((noclone))
#else
#define PBR_ONE_COPY
#endif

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
// evaluation. The caller keeps the count, so that it stays in a register
// across the light list's calls.
class LightBatch {
 public:
  static constexpr int kGroup = 4;
  static constexpr int kCapacity = corvane::kBatchCapacity;

  // Puts `light` at index `at`. Each field is read on its own: the light
  // list has just written them, and one wider read spanning several of its
  // writes cannot be served from the pending writes; it stalls until they
  // are done. A colour is written as one row, so that the sums may read it
  // whole or lane by lane without that stall. The alternate colours are
  // kept only in alternate-light mode.
  void add(const LightSample& light, int at, bool altLight) {
    fX[at] = light.direction.x;
    fY[at] = light.direction.y;
    fZ[at] = light.direction.z;
    putColor(fColor[at], light.color);
    if (altLight) putColor(fAltColor[at], light.altColor);
  }

  // Evaluates the first `count` lights on `path` and adds them into the
  // sums in order. Eight at a time, a batch of more than four lights goes to
  // the eight-lane code whole, which also adds them up (see
  // evaluateEightAtATime); four or fewer go on as four at a time. Four at a
  // time, a last single light goes alone, and the spare lanes of a last
  // group of two or three repeat its first light (their results are
  // dropped). One copy for every call site: the one-light evaluation is
  // then inlined into it.
  PBR_ONE_COPY void flush(LightSums& sums, const LightingConstants& k, LanePath path, int count) const {
#if PBR_LANES8
    if (path == LanePath::avx2 && count > kGroup) {
      flushEightAtATime(sums, k, count);
      return;
    }
#endif
    LightResponses responses;
    int i = 0;
    if (path != LanePath::one) {
      for (; i + kGroup <= count; i += kGroup) evaluateGroup(i, kGroup, k, responses);
      if (count - i > 1) {
        evaluateGroup(i, count - i, k, responses);
        i = count;
      }
    }
    for (; i < count; ++i) corvane::evaluateLights<float>({fX[i], fY[i], fZ[i]}, k, responses, i);

    if (k.altLight)
      addUp<true>(sums, k, responses, count);
    else
      addUp<false>(sums, k, responses, count);
  }

 private:
#if PBR_LANES8
  void flushEightAtATime(LightSums& sums, const LightingConstants& k, int count) const {
    corvane::LaneSums lanes;
    const float3* const from[2][3] = {{&sums.diffuse, &sums.subsurface, &sums.specular},
                                      {&sums.primaryDiffuse, &sums.primarySubsurface, &sums.primarySpecular}};
    for (int w = 0; w < 3; ++w) {
      const float3 s = *from[0][w], o = *from[1][w];
      lanes.sum[w][0] = s.x, lanes.sum[w][1] = s.y, lanes.sum[w][2] = s.z, lanes.sum[w][3] = 0.0f;
      lanes.own[w][0] = o.x, lanes.own[w][1] = o.y, lanes.own[w][2] = o.z, lanes.own[w][3] = 0.0f;
    }
    const corvane::BatchLights lights{fX, fY, fZ, k.altLight ? fAltColor : fColor, fColor, count};
    corvane::evaluateEightAtATime(lights, k, lanes);
    float3* const to[2][3] = {{&sums.diffuse, &sums.subsurface, &sums.specular},
                              {&sums.primaryDiffuse, &sums.primarySubsurface, &sums.primarySpecular}};
    for (int w = 0; w < 3; ++w) {
      *to[0][w] = {lanes.sum[w][0], lanes.sum[w][1], lanes.sum[w][2]};
      *to[1][w] = {lanes.own[w][0], lanes.own[w][1], lanes.own[w][2]};
    }
  }
#endif

  // Adds the responses into the sums, light by light and lobe by lobe. The
  // sums are carried in registers through the batch, not in memory.
  template <bool kAltLight>
  void addUp(LightSums& sums, const LightingConstants& k, const LightResponses& r, int count) const {
    LightSums s = sums;
    for (int i = 0; i < count; ++i) {
      const float3 lightColor{fColor[i][0], fColor[i][1], fColor[i][2]};
      const float3 sumColor = kAltLight ? float3{fAltColor[i][0], fAltColor[i][1], fAltColor[i][2]} : lightColor;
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

  static void putColor(float (&row)[4], const TColor3& c) {
#if PBR_F32X4_SSE2
    _mm_store_ps(row, _mm_setr_ps(c.r, c.g, c.b, 0.0f));
#else
    row[0] = c.r, row[1] = c.g, row[2] = c.b, row[3] = 0.0f;
#endif
  }

  alignas(16) float fX[kCapacity];
  alignas(16) float fY[kCapacity];
  alignas(16) float fZ[kCapacity];
  // The colours as delivered, light i in row i: red, green, blue, and zero.
  alignas(16) float fColor[kCapacity][4];
  alignas(16) float fAltColor[kCapacity][4];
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
    LightBatch batch;
    int count = 0;
    batch.add(light, count++, k.altLight);
    for (++i; i < lightCount; ++i) {
      if (!sampleLight(i)) continue;
      batch.add(light, count++, k.altLight);
      if (count == LightBatch::kCapacity) {
        batch.flush(sums, k, path, count);
        count = 0;
      }
    }
    batch.flush(sums, k, path, count);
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
