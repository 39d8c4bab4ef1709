// The brute-force reference and the preview measured against it: the
// reference stays put when it is made finer, the figures of the error say
// what they should, and the preview stays near the reference on the
// materials it already renders well (bench/preview's preview_error gives
// the figures of every stress material at 256 px).
#include <gtest/gtest.h>

#include <cstdlib>

#include "PreviewTestSupport.h"
#include "StressMaterials.h"
#include "preview/Reference.h"
#include "preview/Studio.h"

namespace {

namespace pv = host::preview;
using preview_test::StressMaterial;

class PreviewReference : public preview_test::PreviewSessionTest {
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
  IHostShaderNode* stress(const std::string& name) {
    if (materials.empty()) materials = preview_test::stressMaterials(tree);
    for (const StressMaterial& m : materials)
      if (m.name == name) return m.root;
    ADD_FAILURE() << "no stress material " << name;
    return nullptr;
  }
  std::vector<StressMaterial> materials;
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
