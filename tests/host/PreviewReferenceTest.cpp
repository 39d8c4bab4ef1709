// The brute-force reference and the preview measured against it: the
// reference stays put when it is made finer, the figures of the error say
// what they should, and the preview stays near the reference on the
// materials it already renders well (bench/preview's preview_error gives
// the figures of every stress material at 256 px).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "PreviewTestSupport.h"
#include "StressMaterials.h"
#include "preview/Environment.h"
#include "preview/Reference.h"
#include "preview/Studio.h"

namespace {

namespace pv = host::preview;

class PreviewReference : public preview_test::StressSessionTest {
 protected:
  // Coarser than the default, for the tests' time.
  static pv::ReferenceQuality quick() {
    pv::ReferenceQuality q;
    q.coarseWidth = 32;
    q.fineWidth = 128;
    q.samples = 8;
    return q;
  }
  pv::LinearImage reference(IHostShaderNode* root, const pv::Studio& studio, int size,
                            const pv::ReferenceQuality& quality = quick()) {
    std::vector<pv::LinearImage> images;
    std::string problem;
    EXPECT_TRUE(pv::renderReference({pv::ballShaderFor(root, tree.fallbackLighting())}, studio, size, 0, quality,
                                    images, problem))
        << problem;
    return images.empty() ? pv::LinearImage{} : images.front();
  }
};

int largestChange(const pv::LinearImage& a, const pv::LinearImage& b) {
  const std::vector<uint8> x = pv::displayBytes(a), y = pv::displayBytes(b);
  int worst = 0;
  for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::abs(int(x[i]) - int(y[i])));
  return worst;
}

// Figures of an image against itself, against one brighter by a constant,
// and with one pixel far above its neighbours.
TEST(PreviewError, FiguresOfTheDifferenceOverTheBall) {
  pv::LinearImage flat;
  flat.size = 32;
  flat.pixels.assign(32 * 32, pv::Vec3{0.2f, 0.2f, 0.2f});
  const pv::PreviewError same = pv::previewError(flat, flat);
  EXPECT_GT(same.pixels, 300);
  EXPECT_EQ(same.meanAbsolute, 0.0);
  EXPECT_EQ(same.fireflies, 0);

  pv::LinearImage brighter = flat;
  for (pv::Vec3& p : brighter.pixels) p = p * 1.1f;
  const pv::PreviewError shifted = pv::previewError(brighter, flat);
  EXPECT_GT(shifted.meanAbsolute, 4.0);
  EXPECT_EQ(shifted.meanAbsolute, shifted.percentile995);
  EXPECT_EQ(shifted.meanAbsolute, shifted.meanShift);
  EXPECT_EQ(shifted.fireflies, 0);

  pv::LinearImage spot = flat;
  spot.pixels[16 * 32 + 16] = pv::Vec3{1.0f, 1.0f, 1.0f};
  const pv::PreviewError one = pv::previewError(spot, flat);
  EXPECT_EQ(one.fireflies, 1);
  EXPECT_GT(one.worst, 60.0);
  EXPECT_EQ(one.percentile995, 0.0);  // one pixel of more than 300
  // A firefly the reference has too is not counted.
  EXPECT_EQ(pv::previewError(spot, spot).fireflies, 0);
}

// Twice the probe's resolution or twice the samples change the reference
// of a matte and of a glossy ball by at most 2 codes, even at a quality
// coarser than the default (the bench checks the stress materials at the
// default).
TEST_F(PreviewReference, ReferenceStaysPutWhenMadeFiner) {
  const pv::Studio& studio = pv::Studio::standard();
  for (const char* name : {"grey matte", "half glossy"}) {
    SCOPED_TRACE(name);
    IHostShaderNode* root = stress(name);
    pv::ReferenceQuality finer = quick(), more = quick();
    finer.coarseWidth *= 2;
    finer.fineWidth *= 2;
    more.samples *= 2;
    const pv::LinearImage base = reference(root, studio, 16);
    EXPECT_LE(largestChange(base, reference(root, studio, 16, finer)), 2);
    EXPECT_LE(largestChange(base, reference(root, studio, 16, more)), 2);
  }
}

// A probe's sun is found and drawn as such: every set of lights holds its
// share of it (spread over its disc), the rest of each set lights the sky,
// and together they still stand for the whole probe (their irradiance,
// with the densities they carry, is the probe's), as does each of the
// default's sets alone, more loosely. The studio's boxes are no sun.
TEST(PreviewSun, SetsHoldTheSunsShareAndStillStandForTheWholeProbe) {
  EXPECT_FALSE(pv::Environment::studio()->hasSun());
  const std::shared_ptr<const pv::Environment> probe = preview_test::sunProbe();
  ASSERT_TRUE(probe->hasSun());
  const float elevation = 0.61f, azimuth = 0.8f;  // as sunProbe places it
  const pv::Vec3 sun{-std::sin(azimuth) * std::cos(elevation), std::sin(elevation), std::cos(azimuth) * std::cos(elevation)};
  // The truth: the probe's texels as lights of their solid angle.
  const pv::Environment::Grid grid = probe->grid(512);
  const auto irradiance = [&](pv::Vec3 n) {
    double sum = 0.0;
    for (int y = 0; y < grid.height; ++y) {
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(grid.height);
      const double solid = (2.0 * pv::kPi / grid.width) * (pv::kPi / grid.height) * std::sin(pv::kPi * v);
      for (int x = 0; x < grid.width; ++x) {
        const pv::Vec3 d = pv::probeDirection((static_cast<float>(x) + 0.5f) / static_cast<float>(grid.width), v);
        sum += grid.radiance[static_cast<size_t>(y) * static_cast<size_t>(grid.width) + static_cast<size_t>(x)].y *
               std::max(0.0f, pv::dot(n, d)) * solid;
      }
    }
    return sum;
  };
  // What makes a texel of the level the lights are drawn from part of the sun.
  const auto luminance = [](pv::Vec3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; };
  const pv::Environment::Grid drawn = probe->grid(256);
  double lit = 0.0, sphere = 0.0;
  for (int y = 0; y < drawn.height; ++y) {
    const double solid = std::sin(pv::kPi * (static_cast<float>(y) + 0.5f) / static_cast<float>(drawn.height));
    for (int x = 0; x < drawn.width; ++x)
      lit += luminance(drawn.radiance[static_cast<size_t>(y) * static_cast<size_t>(drawn.width) + static_cast<size_t>(x)]) * solid;
    sphere += solid * drawn.width;
  }
  const double sunLuminance = pv::Environment::kSunFactor * lit / sphere;
  const pv::Vec3 normals[] = {sun, {0, 1, 0}, {0, 0, 1}, {0.6f, -0.8f, 0}};
  std::vector<double> truths;
  for (const pv::Vec3& n : normals) truths.push_back(irradiance(n));
  // Many sets together; and the default's four, each alone (each used to
  // see one quarter of the probe, at the normal facing the sun 2.2 to 4.5
  // against 3.2).
  struct Case {
    int sets, perSet;
    bool alone;
  };
  for (const Case c : {Case{64, 12, false}, Case{64, 8, false}, Case{4, 12, true}, Case{4, 8, true}}) {
    SCOPED_TRACE(c.sets * 100 + c.perSet);
    const auto sets = probe->sampleSets(c.sets, c.perSet);
    ASSERT_EQ(sets.size(), static_cast<size_t>(c.sets));
    std::vector<double> estimate(std::size(normals), 0.0);
    for (const auto& set : sets) {
      ASSERT_EQ(set.size(), static_cast<size_t>(c.perSet));
      int inSun = 0;
      std::vector<double> own(std::size(normals), 0.0);
      for (const pv::Environment::Sample& s : set) {
        if (luminance(s.radiance) > sunLuminance) {
          ++inSun;
          EXPECT_GT(pv::dot(s.direction, sun), std::cos(0.06f));
        }
        ASSERT_GT(s.density, 0.0f);
        for (size_t i = 0; i < std::size(normals); ++i)
          own[i] += s.radiance.y * std::max(0.0f, pv::dot(normals[i], s.direction)) / (c.perSet * s.density);
      }
      EXPECT_EQ(inSun, static_cast<int>(pv::Environment::kSunShare * c.perSet));
      for (size_t i = 0; i < std::size(normals); ++i) estimate[i] += own[i] / c.sets;
      for (size_t i = 0; c.alone && i < std::size(normals); ++i)
        EXPECT_NEAR(own[i], truths[i], 0.1 * truths[i] + 0.15 * truths[0]) << i;
    }
    for (size_t i = 0; !c.alone && i < std::size(normals); ++i)
      EXPECT_NEAR(estimate[i], truths[i], 0.05 * truths[i] + 0.01) << i;
  }
}

// On a matte ball, a fully rough metal, a half glossy ball and a sharp top
// coat, the preview is close to the reference, in the studio and under the sun, and one sample a pixel keeps
// the ball's mean (it used to darken a glossy ball by 18 codes and a matte
// one under the sun by 10).
TEST_F(PreviewReference, PreviewIsNearTheReferenceAndOneSampleKeepsTheMean) {
  struct Case {
    const char* name;
    double mean;     // the largest mean difference at the default samples
    double worst;    // the largest difference of a pixel
    double shift;    // the largest difference of the ball's mean
    bool fireflies;  // whether it may show some (the half glossy rim still glints)
  };
  const Case cases[] = {{"grey matte", 2.5, 10, 2.5, false},
                        {"metal 1.0", 2.5, 16, 2.5, false},
                        {"half glossy", 5.0, 40, 3.0, true},
                        // Sparkled before lights were aimed at the coat (72 codes off here,
                        // 152 at 96 px).
                        {"top coat 0.97", 6.0, 60, 6.0, true}};
  const std::shared_ptr<const pv::Environment> lights[] = {pv::Environment::studio(), preview_test::sunProbe()};
  constexpr int kSize = 24;
  for (const auto& environment : lights) {
    const pv::Studio standard(environment, pv::kDefaultSamples), one(environment, 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      IHostShaderNode* root = stress(c.name);
      const pv::LinearImage truth = reference(root, standard, kSize);
      const pv::PreviewError e = pv::previewError(tree.render(root, kSize, 0, standard), truth);
      EXPECT_LE(e.meanAbsolute, c.mean);
      EXPECT_LE(e.worst, c.worst);
      EXPECT_LE(e.meanShift, c.shift);
      if (!c.fireflies) {
        EXPECT_EQ(e.fireflies, 0) << e.worst;
      }
      EXPECT_LE(pv::previewError(tree.render(root, kSize, 0, one), truth).meanShift, 5.0);
    }
  }
}

}  // namespace
