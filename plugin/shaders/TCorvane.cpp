#include "TCorvane.h"

#include "BrdfTerms.h"

using pbr::float3;
namespace brdf = pbr::brdf;

namespace {
constexpr float kMinLightLength = 1.1920929e-7f;

float3 toFloat3(const TVector3& v) { return {v.x, v.y, v.z}; }
float3 toFloat3(const TColor3& c) { return {c.r, c.g, c.b}; }
float3 rgbOf(const TColorRGBA& c) { return {c.r, c.g, c.b}; }
TColor3 toColor(float3 v) { return {v.x, v.y, v.z}; }

// What one specular lobe needs that does not depend on the light.
struct Lobe {
  float roughness;
  float weight;
  brdf::AnisotropicRoughness alpha;
  float viewShadowing;  // the view's factor of Gs
};
}  // namespace

MCErr TCorvane::doShade(ShadingResult& result, ShadingInput& input, void* extra) {
  if (IHostShaderNode* surface = subShaderNode(corvane::kSurface)) {
    input.lightingMark = 1;
    surface->doShade(result, input, extra);
  }
  return mcerr::kNoErr;
}

void TCorvane::computeLighting(LightingResult& result, const LightingContext& context) {
  using namespace corvane;
  if ((context.requestFlags & 1u) == 0) return;

  const SurfaceSample& surface = *result.surface;
  void* const nodeContext = context.nodeContext;
  const float3 color = rgbOf(surface.color);
  const float3 normal = toFloat3(surface.normal);
  const bool altLight = context.options->useAltLight != 0;

  // Ambient, weighted by how far the normal leans and by occlusion.
  const float lean = (normal.x + normal.z) * 0.5f;
  float ambientWeight = std::clamp((std::fabs(lean) - 0.5f) * 0.5f + surface.ambientFactor, 0.0f, 1.0f);
  ambientWeight *= inputValue(kOcclusion, kDefaultOcclusion, nodeContext);
  const float3 glow = toFloat3(surface.glow);
  result.ambient = toColor(toFloat3(context.ambientSource->color) * color * ambientWeight + glow);
  result.glow = surface.glow;
  float3 diffuse{};
  float3 specular{};

  const int32 lightCount = context.lights->count();

  // View vector and tangent frame from the shading normal.
  const float3 view = pbr::normalizedAbove(-toFloat3(context.ray->direction));
  const float3 axis = std::fabs(normal.x) < 0.999f ? float3{1.0f, 0.0f, 0.0f} : float3{0.0f, 1.0f, 0.0f};
  const float3 tangent = pbr::normalizedAbove(pbr::cross(normal, axis));
  const float3 bitangent = pbr::normalizedAbove(pbr::cross(normal, tangent));

  // Inputs, each sampled once.
  const float secondGloss = inputValue(kSecondLobeGloss, kLobeOff, nodeContext);
  float firstWeight = inputValue(kFirstLobeWeight, kLobeOff, nodeContext);
  const bool twoLobes = secondGloss > kLobeOff && firstWeight > kLobeOff;
  if (!twoLobes) firstWeight = 1.0f;
  const float topCoatGloss = inputValue(kTopCoatGloss, kDefaultTopCoatGloss, nodeContext);
  const float topCoatWeight = inputValue(kTopCoatWeight, kDefaultTopCoatWeight, nodeContext);
  const float anisotropy = 2.0f * inputValue(kAnisotropy, kDefaultAnisotropy, nodeContext) - 1.0f;
  const float metalness = inputValue(kMetalness, kDefaultMetalness, nodeContext);
  const float subsurfaceAmount = inputValue(kSubsurfaceAmount, kDefaultSubsurfaceAmount, nodeContext);
  const float3 subsurfaceColor = rgbOf(inputColor(kSubsurfaceColor, surface.color, nodeContext));

  // Light-independent parts of the terms.
  const float nDotV = pbr::dot(normal, view);
  const float vDotT = pbr::dot(view, tangent);
  const float vDotB = pbr::dot(view, bitangent);
  const float fresnelView = brdf::schlickWeight(nDotV);
  const float topCoatAlpha = brdf::topCoatAlpha(topCoatGloss);
  const float topCoatViewShadowing = brdf::topCoatShadowingFactor(nDotV);
  const float nonMetal = 1.0f - metalness;
  const float diffuseFactor = surface.diffuseFactor;
  Lobe lobes[2];
  const int lobeCount = twoLobes ? 2 : 1;
  for (int j = 0; j < lobeCount; ++j) {
    Lobe& lobe = lobes[j];
    lobe.roughness = j == 0 ? 1.0f - surface.glossiness : 1.0f - secondGloss;
    lobe.weight = j == 0 ? firstWeight : 1.0f - firstWeight;
    lobe.alpha = brdf::anisotropicRoughness(lobe.roughness, anisotropy);
    lobe.viewShadowing = brdf::smithGgxAnisotropicFactor(nDotV, vDotT, vDotB, lobe.alpha);
  }

  float3 subsurfaceSum{};
  float3 primaryDiffuse{};
  float3 primarySubsurface{};
  float3 primarySpecular{};

  LightSample light{};
  light.flag = 1;
  const uint8 queryFlag = context.options->lightQueryFlag;
  for (int32 i = 0; i < lightCount; ++i) {
    if (!context.lights->sample(light, i, context, queryFlag, false)) {
      result.lightFlags = static_cast<uint8>(result.lightFlags | light.flag);
      continue;
    }
    const float3 toLight = toFloat3(light.direction);
    const float3 l = pbr::normalizedAbove(toLight, kMinLightLength);
    const float3 half = pbr::normalizedAbove(l + view);
    const float nDotL = pbr::dot(normal, l);
    const float nDotH = pbr::dot(normal, half);
    const float lDotH = pbr::dot(l, half);
    const float hDotT = pbr::dot(half, tangent);
    const float hDotB = pbr::dot(half, bitangent);
    const float lDotT = pbr::dot(l, tangent);
    const float lDotB = pbr::dot(l, bitangent);
    const float fresnelLight = brdf::schlickWeight(nDotL);
    const float fresnelHalf = brdf::schlickWeight(lDotH);
    const float cosine = pbr::dot(toLight, normal);  // the direction as delivered
    const float topCoat = 0.25f * topCoatWeight * brdf::topCoatShadowingFactor(nDotL) * topCoatViewShadowing *
                          brdf::gtr1(nDotH, topCoatAlpha);
    const float3 lightColor = toFloat3(light.color);
    const float3 sumColor = altLight ? toFloat3(light.altColor) : lightColor;

    for (int j = 0; j < lobeCount; ++j) {
      const Lobe& lobe = lobes[j];
      result.lightFlags = static_cast<uint8>(result.lightFlags | light.flag);
      const float fd = brdf::burleyDiffuse(fresnelLight, fresnelView, lDotH, lobe.roughness);
      const float ss = brdf::subsurface(fresnelLight, fresnelView, lDotH, nDotL, nDotV, lobe.roughness);
      const float ds = brdf::anisotropicGgx(hDotT, hDotB, nDotH, lobe.alpha);
      const float gs = brdf::smithGgxAnisotropicFactor(nDotL, lDotT, lDotB, lobe.alpha) * lobe.viewShadowing;

      const float kd = cosine * diffuseFactor * fd * nonMetal * lobe.weight;
      const float ks = ss * nonMetal * lobe.weight;
      const float kr = ((1.0f + fresnelHalf) * gs * ds + topCoat) * lobe.weight;

      diffuse += sumColor * kd;
      subsurfaceSum += sumColor * ks;
      specular += sumColor * kr;
      if (altLight) {
        primaryDiffuse += lightColor * kd;
        primarySubsurface += lightColor * ks;
        primarySpecular += lightColor * kr;
      }
    }
  }

  // Share of the primary light in the diffuse sum, for lights without one.
  float3 primaryShare{};
  if (altLight) {
    const float noLight = result.lightFlags == 0 ? 1.0f : 0.0f;
    primaryShare = {diffuse.x > 0.0f ? primaryDiffuse.x / diffuse.x : noLight,
                    diffuse.y > 0.0f ? primaryDiffuse.y / diffuse.y : noLight,
                    diffuse.z > 0.0f ? primaryDiffuse.z / diffuse.z : noLight};
  }

  // Surface colour, subsurface blend and specular colour.
  diffuse = pbr::mix(diffuse * color, subsurfaceSum * subsurfaceColor, subsurfaceAmount);
  const float3 specularColor = toFloat3(surface.specularColor);
  specular = specular * pbr::mix(specularColor, color, metalness);
  result.diffuse = toColor(diffuse);
  result.specular = toColor(specular);

  if (!altLight) {
    result.lightRatio = {1.0f, 1.0f, 1.0f};
    return;
  }
  const float3 num = primarySpecular * specularColor +
                     pbr::mix(primaryDiffuse * color, primarySubsurface * subsurfaceColor, subsurfaceAmount);
  const float3 den = specular + diffuse + (subsurfaceSum - diffuse) * subsurfaceAmount;
  result.lightRatio = {den.x > 0.001f ? num.x / den.x : primaryShare.x, den.y > 0.001f ? num.y / den.y : primaryShare.y,
                       den.z > 0.001f ? num.z / den.z : primaryShare.z};
}
