// Each BRDF term against values computed by hand in double precision
// (corvane_reference.py). Tolerance: 2e-6 relative, enough for single
// precision over a handful of operations (1e-5 for a whole lobe).
#include <gtest/gtest.h>

#include <cmath>

#include "shaders/BrdfTerms.h"

namespace brdf = pbr::brdf;

namespace {
void expectClose(float actual, float expected) {
  EXPECT_NEAR(actual, expected, 2e-6f * std::fabs(expected) + 1e-7f);
}

TEST(BrdfTerms, SchlickWeightClampsItsCosine) {
  expectClose(brdf::schlickWeight(0.3f), 0.16807f);
  EXPECT_EQ(brdf::schlickWeight(-0.2f), 1.0f);
  EXPECT_EQ(brdf::schlickWeight(1.5f), 0.0f);
  EXPECT_EQ(brdf::schlickWeight(1.0f), 0.0f);
}

TEST(BrdfTerms, BurleyDiffuse) {
  expectClose(brdf::burleyDiffuse(0.1f, 0.2f, 0.7f, 0.4f), 0.96783328f);
  // Normal incidence: no Fresnel weight, Fd is 1 whatever the roughness.
  EXPECT_EQ(brdf::burleyDiffuse(0.0f, 0.0f, 0.3f, 0.9f), 1.0f);
}

TEST(BrdfTerms, SubsurfaceIsClampedToUnitRange) {
  expectClose(brdf::subsurface(0.1f, 0.2f, 0.7f, 0.6f, 0.8f, 0.4f), 0.831712943f);
  EXPECT_EQ(brdf::subsurface(0.0f, 0.0f, 0.5f, 0.2f, 0.3f, 0.5f), 1.0f);
  EXPECT_EQ(brdf::subsurface(0.0f, 0.0f, 0.5f, -0.5f, -0.5f, 0.5f), 0.0f);
}

TEST(BrdfTerms, AnisotropicRoughnessHasAFloor) {
  const brdf::AnisotropicRoughness a = brdf::anisotropicRoughness(0.5f, 0.6f);
  expectClose(a.ax, 0.36860489f);
  expectClose(a.ay, 0.16955825f);
  const brdf::AnisotropicRoughness smooth = brdf::anisotropicRoughness(0.01f, 0.0f);
  EXPECT_EQ(smooth.ax, 0.001f);
  EXPECT_EQ(smooth.ay, 0.001f);
  // No anisotropy: aspect 1, ax = ay = r^2.
  const brdf::AnisotropicRoughness iso = brdf::anisotropicRoughness(0.5f, 0.0f);
  EXPECT_EQ(iso.ax, 0.25f);
  EXPECT_EQ(iso.ay, 0.25f);
}

TEST(BrdfTerms, AnisotropicGgx) {
  expectClose(brdf::anisotropicGgx(0.2f, -0.3f, 0.9f, brdf::anisotropicRoughness(0.5f, 0.6f)), 0.283986155f);
  // Half vector on the normal, isotropic: 1 / (pi a^2).
  expectClose(brdf::anisotropicGgx(0.0f, 0.0f, 1.0f, {0.25f, 0.25f}), 1.0f / (3.14159265f * 0.0625f));
}

TEST(BrdfTerms, SmithGgxAnisotropic) {
  expectClose(brdf::smithGgxAnisotropic(0.6f, 0.3f, -0.2f, 0.8f, -0.1f, 0.4f, brdf::anisotropicRoughness(0.5f, 0.6f)),
              0.514886745f);
}

TEST(BrdfTerms, Gtr1AndItsConstantBranch) {
  EXPECT_FLOAT_EQ(brdf::topCoatAlpha(0.5f), 0.0505f);
  expectClose(brdf::gtr1(0.9f, brdf::topCoatAlpha(0.5f)), 0.276823689f);
  // a >= 1 (glossiness at or below -9.09): 1/pi for any half vector.
  EXPECT_GE(brdf::topCoatAlpha(-9.1f), 1.0f);
  EXPECT_EQ(brdf::gtr1(0.3f, brdf::topCoatAlpha(-9.1f)), 0.31830987f);
  EXPECT_EQ(brdf::gtr1(0.9f, 1.0f), 0.31830987f);
}

TEST(BrdfTerms, TopCoatShadowing) {
  expectClose(brdf::topCoatShadowing(0.6f, 0.8f), 0.502737266f);
  // Head-on light and view: each factor is 1/2.
  expectClose(brdf::topCoatShadowing(1.0f, 1.0f), 0.25f);
}

// One lobe of one light against lobe() of corvane_reference.py: the light's
// terms, the lobe's roughness, anisotropy, weight and view terms, and 1 - m.
// Tolerance 1e-5 relative: a dozen single-precision steps, one of them a
// cancellation (the light behind the surface).
struct LobeCase {
  float nDotL, nDotH, lDotH, hDotT, hDotB, lDotT, lDotB, diffuseCosine, topCoat;
  float roughness, anisotropy, weight, nDotV, vDotT, vDotB;
  float nonMetal;
  float kd, ks, kr;
};
const LobeCase kLobeCases[] = {
    {0.6f, 0.9f, 0.7f, 0.2f, -0.3f, 0.3f, -0.2f, 1.7f, 0.05f, 0.5f, 0.6f, 0.25f, 0.8f, -0.1f, 0.4f, 0.7f,
     0.297468584f, 0.155876363f, 0.0491440057f},
    {0.6f, 0.9f, 0.7f, 0.2f, -0.3f, 0.3f, -0.2f, 1.7f, 0.0f, 0.8f, 0.6f, 0.75f, 0.8f, -0.1f, 0.4f, 1.0f,
     1.27882411f, 0.668353272f, 0.159633612f},
    // light behind the surface, anisotropy -1, full metal
    {-0.2f, 0.35f, 0.55f, 0.6f, 0.1f, 0.5f, 0.4f, -0.3f, 0.01f, 0.3f, -1.0f, 1.0f, 0.9f, 0.2f, -0.3f, 0.0f,
     -0.0f, 0.0f, 0.364452675f},
};

TEST(BrdfTerms, LobeResponse) {
  for (const LobeCase& c : kLobeCases) {
    const brdf::LightTerms<float> light{c.nDotL, c.nDotH, c.lDotH, c.hDotT, c.hDotB, c.lDotT, c.lDotB,
                                        brdf::schlickWeight(c.nDotL), brdf::schlickWeight(c.lDotH),
                                        c.diffuseCosine, c.topCoat};
    brdf::LobeConstants lobe{};
    lobe.roughness = c.roughness;
    lobe.weight = c.weight;
    lobe.alpha = brdf::anisotropicRoughness(c.roughness, c.anisotropy);
    lobe.nDotV = c.nDotV;
    lobe.fresnelView = brdf::schlickWeight(c.nDotV);
    lobe.viewShadowing = brdf::smithGgxAnisotropicFactor(c.nDotV, c.vDotT, c.vDotB, lobe.alpha);
    const brdf::LobeResponse<float> r = brdf::lobeResponse(light, lobe, c.nonMetal);
    SCOPED_TRACE(testing::Message() << "roughness " << c.roughness << ", nDotL " << c.nDotL);
    EXPECT_NEAR(r.diffuse, c.kd, 1e-5f * std::fabs(c.kd) + 1e-7f);
    EXPECT_NEAR(r.subsurface, c.ks, 1e-5f * std::fabs(c.ks) + 1e-7f);
    EXPECT_NEAR(r.specular, c.kr, 1e-5f * std::fabs(c.kr) + 1e-7f);
  }
}

TEST(BrdfTerms, NormalizingLeavesShortVectorsAlone) {
  const pbr::float3 zero{};
  const pbr::float3 tiny{1e-8f, 0.0f, 0.0f};
  EXPECT_EQ(pbr::normalizedAbove(zero).x, 0.0f);
  EXPECT_EQ(pbr::normalizedAbove(tiny, 1.1920929e-7f).x, 1e-8f);
  EXPECT_FLOAT_EQ(pbr::normalizedAbove(pbr::float3{0.0f, 3.0f, 4.0f}).z, 0.8f);
}
}  // namespace
