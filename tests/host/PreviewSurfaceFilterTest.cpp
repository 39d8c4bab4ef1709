// Bump and normal maps filtered by the shaded sample's extent: a magnified
// 16 x 16 bump shades without seams at its pixels' edges, and a normal map
// finer than a pixel shades as a rougher surface, without glints, in the
// preview and in the reference alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PreviewTestSupport.h"
#include "StressMaterials.h"
#include "preview/MaterialBall.h"
#include "preview/Reference.h"
#include "preview/Studio.h"

namespace {

namespace pv = host::preview;
using preview_test::TreeMaker;

class PreviewSurfaceFilter : public preview_test::StressSessionTest {};

// The displayed codes of an image, and whether a pixel lies well inside the
// ball (its outline and the last pixels before it left out).
struct Shown {
  explicit Shown(const pv::LinearImage& image) : size(image.size), rgb(pv::displayBytes(image)), camera(image.size) {}
  int at(int x, int y, int channel) const {
    return rgb[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 3 +
               static_cast<size_t>(channel)];
  }
  bool inside(int x, int y) const {
    pv::BallHit hit;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || py < 0 || px >= size || py >= size || camera.onOutline(px, py) || !pv::hitBall(camera.ray(px, py), hit))
          return false;
      }
    return true;
  }
  // The largest step of a channel between a pixel and its right or lower
  // neighbour, inside the ball.
  int largestStep() const {
    int worst = 0;
    for (int y = 0; y + 1 < size; ++y)
      for (int x = 0; x + 1 < size; ++x)
        if (inside(x, y) && inside(x + 1, y + 1))
          for (int c = 0; c < 3; ++c)
            worst = std::max({worst, std::abs(at(x + 1, y, c) - at(x, y, c)), std::abs(at(x, y + 1, c) - at(x, y, c))});
    return worst;
  }
  // The pixels inside the ball with a channel more than `above` codes over
  // the median of the 5 x 5 about it.
  int glints(int above) const {
    int count = 0;
    for (int y = 2; y + 2 < size; ++y)
      for (int x = 2; x + 2 < size; ++x) {
        if (!inside(x, y)) continue;
        bool glint = false;
        for (int c = 0; c < 3 && !glint; ++c) {
          int around[25], n = 0;
          for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) around[n++] = at(x + dx, y + dy, c);
          std::nth_element(around, around + 12, around + 25);
          glint = at(x, y, c) > around[12] + above;
        }
        count += glint ? 1 : 0;
      }
    return count;
  }
  int size;
  std::vector<uint8> rgb;
  pv::BallCamera camera;
};

// The 16 x 16 bump of random steps, magnified some six times: read bilinearly
// its slope was flat over each of its pixels and stepped at their edges (up
// to 22 codes between neighbours here, against 7 without the bump); read by the smooth filter the shading
// runs on, about as smoothly as on the ball without the bump.
TEST_F(PreviewSurfaceFilter, MagnifiedBumpShadesWithoutSeams) {
  constexpr int kSize = 96;
  TreeMaker::Surface plain;
  plain.color = tree.color(0.5f, 0.5f, 0.5f);
  plain.reflectivity = tree.value(0.1f);
  plain.glossiness = tree.value(0.4f);
  const int smooth = Shown(tree.render(tree.lit(tree.surface(plain)), kSize, 0)).largestStep();
  const int bumped = Shown(tree.render(stress("bump 16x16"), kSize, 0)).largestStep();
  EXPECT_LE(bumped, smooth + 3);
}

// A normal map of random leans, each of its 256 x 256 pixels its own, on a
// glossy ball of 128 px (some two of its pixels to one of the image): read at
// one point a pixel, its normals caught a light where their neighbours did
// not (37 glints here, 116 the reference did not have, one pixel 123 codes
// off); read over the pixel's quarters, the spread of its normals widens the
// lobe and the ball shows none. The reference reads the map the same way
// over each of its samples. The brick's map, with its mortar's edges, shows
// no more glints than its reference has.
TEST_F(PreviewSurfaceFilter, NormalMapsFinerThanAPixelDoNotGlint) {
  std::vector<uint8> leans;
  uint32_t state = 11;
  for (int i = 0; i < 256 * 256; ++i) {
    uint8 c[3];
    for (int k = 0; k < 2; ++k) {
      state = state * 1664525u + 1013904223u;
      c[k] = static_cast<uint8>(86 + static_cast<int>(state >> 24) / 3);
    }
    const float x = (c[0] - 127.5f) / 127.5f, y = (c[1] - 127.5f) / 127.5f;
    c[2] = static_cast<uint8>(std::lround((std::sqrt(std::max(0.0f, 1.0f - x * x - y * y)) + 1.0f) * 127.5f));
    leans.insert(leans.end(), c, c + 3);
  }
  TreeMaker::Surface s;
  s.color = tree.color(0.3f, 0.3f, 0.3f);
  s.reflectivity = tree.value(0.5f);
  s.glossiness = tree.value(0.85f);
  s.normal = tree.normalMap(preview_test::writeImage("leans256.png", 256, leans));
  struct Case {
    const char* name;
    IHostShaderNode* root;
    bool albedoEdges;  // a texture whose own edges stand out as glints
  };
  const Case cases[] = {{"random leans", tree.lit(tree.surface(s)), false},
                        {"normal-mapped brick", stress("normal-mapped brick"), true}};
  constexpr int kSize = 128;
  pv::ReferenceQuality quick;
  quick.coarseWidth = 32;
  quick.fineWidth = 128;
  quick.samples = 8;
  const pv::Studio& studio = pv::Studio::standard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pv::LinearImage preview = tree.render(c.root, kSize, 0);
    std::vector<pv::LinearImage> reference;
    std::string problem;
    ASSERT_TRUE(pv::renderReference({pv::ballShaderFor(c.root, tree.fallbackLighting())}, studio, kSize, 0, quick,
                                    reference, problem))
        << problem;
    const int shown = Shown(preview).glints(40), truth = Shown(reference.front()).glints(40);
    if (c.albedoEdges) {
      EXPECT_LE(shown, truth);
      continue;
    }
    const pv::PreviewError e = pv::previewError(preview, reference.front());
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(e.fireflies, 0);
    EXPECT_LE(e.worst, 80.0);
  }
}

}  // namespace
