// Each BRDF term against values computed by hand in double precision
// (corvane_reference.py). Tolerance: 2e-6 relative, enough for single
// precision over a handful of operations.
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

TEST(BrdfTerms, NormalizingLeavesShortVectorsAlone) {
  const pbr::float3 zero{};
  const pbr::float3 tiny{1e-8f, 0.0f, 0.0f};
  EXPECT_EQ(pbr::normalizedAbove(zero).x, 0.0f);
  EXPECT_EQ(pbr::normalizedAbove(tiny, 1.1920929e-7f).x, 1e-8f);
  EXPECT_FLOAT_EQ(pbr::normalizedAbove(pbr::float3{0.0f, 3.0f, 4.0f}).z, 0.8f);
}
}  // namespace
