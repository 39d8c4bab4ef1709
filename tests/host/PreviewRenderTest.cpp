// The preview renderer on trees made as the builder makes them: the middle
// pixel is the lighting model's own answer, textures land where they
// should, inverted and normal maps act, an empty tree is the host's grey,
// and threads change nothing.
#include <gtest/gtest.h>
#include <picojson.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "PBRContract.h"
#include "HostCommand.h"
#include "LinkedModule.h"
#include "BallMiddle.h"
#include "PreviewTestSupport.h"
#include "SessionTest.h"
#include "preview/Preview.h"
#include "preview/Studio.h"
#include "preview/ToneMap.h"
#include "scene/TextureDecoder.h"

namespace {

using host::preview::LinearImage;
using host::preview::Vec3;
using preview_test::TreeMaker;

class PreviewRender : public preview_test::PreviewSessionTest {};

// Pixel (x, y) of an image of `size`, as a fraction of the ball's radius
// from its middle (x to the right, y upwards).
Vec3 onBall(const LinearImage& image, float fx, float fy) {
  const float radius = 0.42f * static_cast<float>(image.size);
  const float middle = 0.5f * static_cast<float>(image.size);
  return image.at(static_cast<int>(middle + fx * radius), static_cast<int>(middle - fy * radius));
}

std::string number(float x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(x));
  return text;
}
std::string triple(float a, float b, float c) { return "[" + number(a) + ", " + number(b) + ", " + number(c) + "]"; }

// ------------------------------------------------------------ the lighting model's own answer

// A ball of constant inputs, with and without a normal map that tilts every
// normal by the same amount: one sample in the middle of the ball (normal
// and view along +z) and one off it where lights fade at the horizon. What
// the studio forms from its lights, before tone mapping, equals
// ambient + diffuse + specular of `pbr-host shade` on that surface sample
// with the lights the studio's list hands out and its ambient light.
TEST_F(PreviewRender, SampleIsTheLightingOfItsSurfaceSample) {
  namespace pv = host::preview;
  struct Case {
    const char* name;
    uint8 normalTexel[3];  // 0: no normal map
    float px, py;          // where the ray passes, in pixels of a 33 px image
    int k;                 // which sample of its pixel
  };
  const Case cases[] = {{"flat, middle", {0, 0, 0}, 16.5f, 16.5f, 0},
                        {"tilted, middle", {200, 150, 220}, 16.5f, 16.5f, 5},
                        {"flat, near the outline", {0, 0, 0}, 29.0f, 11.0f, 3},
                        {"tilted, near the outline", {200, 150, 220}, 5.0f, 24.0f, 7}};
  const pv::Studio& studio = pv::Studio::standard();
  const pv::BallCamera camera(33);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IHostShaderNode* normal = nullptr;
    if (c.normalTexel[0]) {
      const auto [r, g, b] = c.normalTexel;
      normal = tree.normalMap(preview_test::writeImage("tilt.png", 4, preview_test::filled(4, r, g, b)));
    }
    TreeMaker::Surface s;
    s.color = tree.color(0.8f, 0.35f, 0.2f);
    s.reflectivity = tree.value(0.4f);
    s.glossiness = tree.value(0.6f);
    s.normal = normal;
    IHostShaderNode* root = tree.lit(tree.surface(s), {{2, tree.value(0.9f)}});
    const pv::Ray ray = camera.rayAt(c.px, c.py);
    bool nonFinite = false;
    const Vec3 lit = pv::shadeBallSample(pv::ballShaderFor(root, tree.fallbackLighting()), studio, ray, c.k,
                                         camera.pixelSpan(), nonFinite);
    ASSERT_FALSE(nonFinite);

    // The surface sample: the normal map's texel on the point's frame, as
    // the host's surface shader bends it.
    pv::BallHit hit;
    ASSERT_TRUE(pv::hitBall(ray, hit));
    Vec3 shadingNormal = hit.normal;
    if (c.normalTexel[0]) {
      const float t[3] = {2.0f * c.normalTexel[0] / 255.0f - 1.0f, 2.0f * c.normalTexel[1] / 255.0f - 1.0f,
                          2.0f * c.normalTexel[2] / 255.0f - 1.0f};
      shadingNormal = pv::normalized(hit.tangent * t[0] + hit.bitangent * t[1] + hit.normal * t[2]);
    }
    pv::SampleLights sampleLights;
    studio.lightsFor(c.k, hit.normal, shadingNormal, -ray.direction, 1.0f - 0.6f, sampleLights);
    std::string lights;
    int accepted = 0, faded = 0;
    for (const host::HostLight& l : pv::StudioLightList(sampleLights).asHanded()) {
      accepted += l.accepted ? 1 : 0;
      faded += l.accepted && pv::dot(pv::toVec(l.direction), shadingNormal) < 0.2f ? 1 : 0;
      lights += std::string(lights.empty() ? "" : ", ") + "{\"color\": " + triple(l.color.r, l.color.g, l.color.b) +
                ", \"direction\": " + triple(l.direction.x, l.direction.y, l.direction.z) +
                ", \"accepted\": " + (l.accepted ? "true" : "false") + "}";
    }
    EXPECT_GT(accepted, 4);
    const TColor3 ambient = studio.ambient();
    const std::string shadeCase =
        "{\"shader\": \"Crvl\", \"inputs\": {\"2\": {\"value\": 0.9}}, \"surface\": {\"color\": [0.8, 0.35, 0.2, 1], "
        "\"specularColor\": [0.4, 0.4, 0.4], \"glossiness\": 0.6, \"ambientFactor\": 1, \"diffuseFactor\": 1, "
        "\"normal\": " + triple(shadingNormal.x, shadingNormal.y, shadingNormal.z) + "}, \"ambient\": " +
        triple(ambient.r, ambient.g, ambient.b) + ", \"ray\": " + triple(ray.direction.x, ray.direction.y, ray.direction.z) +
        ", \"lights\": [" + lights + "]}";
    const std::string casePath = (std::filesystem::temp_directory_path() / "sample.json").string();
    std::ofstream(casePath) << shadeCase;
    const testing_support::HostRun run = testing_support::runPbrHost({"shade", casePath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    picojson::value result;
    ASSERT_EQ(picojson::parse(result, run.out), "");
    const auto channel = [&](const char* key, size_t k) {
      return static_cast<float>(result.get(key).get<picojson::array>()[k].get<double>());
    };
    const float expected[3] = {channel("ambient", 0) + channel("diffuse", 0) + channel("specular", 0),
                               channel("ambient", 1) + channel("diffuse", 1) + channel("specular", 1),
                               channel("ambient", 2) + channel("diffuse", 2) + channel("specular", 2)};
    EXPECT_NEAR(lit.x, expected[0], 1e-5f * expected[0]);
    EXPECT_NEAR(lit.y, expected[1], 1e-5f * expected[1]);
    EXPECT_NEAR(lit.z, expected[2], 1e-5f * expected[2]);
    EXPECT_GT(expected[0], 0.1f);  // lit, not only ambient
  }
}

// ------------------------------------------------------------ the studio

// A 0.18 grey ball without specular shows mid grey where it faces the
// camera, and a saturated red one stays red: the tone curve keeps hue.
TEST_F(PreviewRender, DefaultStudioShowsMidGreyAsMidGreyAndRedAsRed) {
  namespace pv = host::preview;
  struct Case {
    const char* name;
    float r, g, b;
  };
  const Case cases[] = {{"grey", 0.18f, 0.18f, 0.18f}, {"red", 0.8f, 0.03f, 0.03f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreeMaker::Surface s;
    s.color = tree.color(c.r, c.g, c.b);
    s.reflectivity = tree.value(0.0f);
    const LinearImage image = tree.render(tree.lit(tree.surface(s)), 33);
    uint8 shown[3];
    pv::displayPixel(image.at(16, 16), shown);
    const pv::Vec3 mapped = pv::toneMapped(image.at(16, 16));
    if (c.r == c.g) {
      for (const uint8 code : shown) {
        EXPECT_GE(code, 105);
        EXPECT_LE(code, 130);
      }
    } else {
      // The same ratios of red to green and to blue as the light itself.
      const Vec3 linear = image.at(16, 16);
      EXPECT_NEAR(mapped.y / mapped.x, linear.y / linear.x, 0.01f * linear.y / linear.x);
      EXPECT_NEAR(mapped.z / mapped.x, linear.z / linear.x, 0.01f * linear.z / linear.x);
      EXPECT_GT(shown[0], 4 * shown[1]);
    }
  }
}

// A chrome ball shows the default studio's horizon as a line across its
// middle (where it reflects the view straight back, the horizon lies): the
// pixels just above it see the dome and those just below the darker floor,
// a step of 14 codes within a few pixels (a smooth fade to the floor gave
// 1 code here), and the key box shows as a highlight up on the left.
TEST_F(PreviewRender, ChromeShowsTheStudiosHorizonAndBoxes) {
  namespace pv = host::preview;
  TreeMaker::Surface s;
  s.color = tree.color(0.9f, 0.9f, 0.9f);
  s.reflectivity = tree.value(1.0f);
  s.glossiness = tree.value(1.0f);
  const LinearImage image = tree.render(tree.lit(tree.surface(s), {{1, tree.value(1.0f)}}), 256);
  const auto code = [&](float fx, float fy) {
    uint8 shown[3];
    pv::displayPixel(onBall(image, fx, fy), shown);
    return int(shown[1]);
  };
  EXPECT_GE(code(0.0f, 0.03f) - code(0.0f, -0.03f), 10) << code(0.0f, 0.03f) << " over " << code(0.0f, -0.03f);
  EXPECT_LE(std::abs(code(0.0f, -0.03f) - code(0.0f, -0.12f)), 8);
  int brightest = 0;
  for (float fy = 0.1f; fy < 0.9f; fy += 0.02f)
    for (float fx = -0.9f; fx < 0.0f; fx += 0.02f)
      if (fx * fx + fy * fy < 0.8f) brightest = std::max(brightest, code(fx, fy));
  EXPECT_GE(brightest, 240);
}

// The tone curve leaves headroom and rolls bright colour off towards white
// without turning its hue: a white diffuse ball stays below white at its
// brightest (229 now), bright orange emission keeps red above green above
// blue (255, 229, 206), and a red ball at +1 EV keeps its green and blue
// well below its red (255, 186, 186).
TEST_F(PreviewRender, ToneCurveKeepsHeadroomAndHue) {
  namespace pv = host::preview;
  constexpr int kSize = 48;
  const auto brightest = [](const LinearImage& image) {  // the codes of the brightest pixel
    const std::vector<uint8> shown = pv::displayBytes(image);
    size_t best = 0;
    for (size_t i = 0; i < shown.size(); i += 3)
      if (shown[i] + shown[i + 1] + shown[i + 2] > shown[best] + shown[best + 1] + shown[best + 2]) best = i;
    return std::array<int, 3>{shown[best], shown[best + 1], shown[best + 2]};
  };
  {
    TreeMaker::Surface s;
    s.color = tree.color(1.0f, 1.0f, 1.0f);
    s.reflectivity = tree.value(0.0f);
    const std::array<int, 3> white = brightest(tree.render(tree.lit(tree.surface(s)), kSize));
    EXPECT_LE(white[1], 235);
    EXPECT_GE(white[1], 200);
  }
  {
    TreeMaker::Surface s;
    s.color = tree.color(0.0f, 0.0f, 0.0f);
    s.reflectivity = tree.value(0.0f);
    s.emission = tree.color(4.0f, 2.0f, 0.4f);
    uint8 shown[3];
    pv::displayPixel(tree.render(tree.lit(tree.surface(s)), kSize).at(kSize / 2, kSize / 2), shown);
    EXPECT_GT(shown[1], shown[2]);
    EXPECT_GE(shown[0], shown[1] + 20);
  }
  {
    TreeMaker::Surface s;
    s.color = tree.color(1.0f, 0.0f, 0.0f);
    s.reflectivity = tree.value(0.0f);
    const pv::Studio brighter(pv::Environment::studio(1.0f), pv::kDefaultSamples);
    const std::array<int, 3> red = brightest(tree.render(tree.lit(tree.surface(s)), kSize, 1, brighter));
    EXPECT_GE(red[0], 250);
    EXPECT_GE(red[0], red[1] + 60);
    EXPECT_GE(red[0], red[2] + 60);
  }
}

// At 256 px a matte ball and a fully rough one of the default reflectivity
// change smoothly from pixel to pixel inside the ball, and so does a half
// glossy one away from its rim (where the rim strip glints), whose
// highlights are the studio's boxes blurred, not their outlines (the
// lobe's own lights see a blurred probe and must weigh it by a density
// blurred alike); nearly every pixel on its outline is a blend of ball and
// backdrop.
TEST_F(PreviewRender, BallsAreSmoothAndTheirOutlineIsBlended) {
  namespace pv = host::preview;
  constexpr int kSize = 256;
  struct Case {
    const char* name;
    float reflectivity, glossiness;
    float within;  // of the ball's radius, from its middle
    int steepest;  // sRGB codes between neighbours
  };
  const Case cases[] = {
      {"matte", 0.0f, 0.0f, 1.0f, 6}, {"fully rough", 0.2f, 0.0f, 1.0f, 6}, {"half glossy", 0.2f, 0.5f, 0.8f, 6}};
  const pv::BallCamera camera(kSize);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreeMaker::Surface s;
    s.color = tree.color(0.6f, 0.45f, 0.3f);
    s.reflectivity = tree.value(c.reflectivity);
    s.glossiness = tree.value(c.glossiness);
    const LinearImage image = tree.render(tree.lit(tree.surface(s)), kSize, 8);
    const std::vector<uint8> shown = pv::displayBytes(image);
    // Inside: every sample of both pixels meets the ball.
    const float middle = 0.5f * kSize, inner = c.within * (0.42f * kSize - 3.5f);
    const auto inside = [&](int x, int y) {
      const float dx = static_cast<float>(x) + 0.5f - middle, dy = static_cast<float>(y) + 0.5f - middle;
      return dx * dx + dy * dy < inner * inner;
    };
    int worst = 0;
    for (int y = 0; y + 1 < kSize; ++y)
      for (int x = 0; x + 1 < kSize; ++x) {
        if (!inside(x, y)) continue;
        const size_t here = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 3;
        for (const size_t there : {here + 3, here + kSize * 3}) {
          if (!inside(x + (there == here + 3 ? 1 : 0), y + (there == here + 3 ? 0 : 1))) continue;
          for (size_t k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(shown[here + k]) - int(shown[there + k])));
        }
      }
    EXPECT_LE(worst, c.steepest);
  }
  // The outline: pixels that the ball covers in part (judged on a fine grid
  // of 32 x 32 points) and whose samples meet both ball and backdrop.
  int outline = 0, blended = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - 0.5f * kSize, dy = static_cast<float>(y) + 0.5f - 0.5f * kSize;
      if (std::fabs(std::sqrt(dx * dx + dy * dy) - 0.42f * kSize) > 2.0f) continue;  // far from the outline
      int covered = 0;
      pv::BallHit hit;
      for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i)
          covered += pv::hitBall(camera.rayAt(x + (i + 0.5f) / 32, y + (j + 0.5f) / 32), hit) ? 1 : 0;
      if (covered == 0 || covered == 32 * 32) continue;
      ++outline;
      const int count = camera.onOutline(x, y) ? pv::outlineSamples(pv::kDefaultSamples) : pv::kDefaultSamples;
      int hits = 0;
      for (int k = 0; k < count; ++k) {
        float sx = 0, sy = 0;
        pv::samplePosition(k, count, sx, sy);
        hits += pv::hitBall(camera.rayAt(x + sx, y + sy), hit) ? 1 : 0;
      }
      blended += hits > 0 && hits < count ? 1 : 0;
    }
  EXPECT_GT(outline, 600);
  EXPECT_GE(blended, outline * 9 / 10) << blended << " of " << outline;
}

// ------------------------------------------------------------ textures

// Four coloured quarters: each lands in its quarter of the ball as seen.
TEST_F(PreviewRender, TextureQuartersShowInTheirQuartersOfTheBall) {
  const uint8 colors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  TreeMaker::Surface s;
  s.color = tree.texture(preview_test::writeImage("quarters.png", 16, preview_test::quarters(16, colors)));
  const LinearImage image = tree.render(tree.lit(tree.surface(s)), 64);
  struct Spot {
    float fx, fy;
    int quarter;
  };
  const Spot spots[] = {{-0.35f, 0.35f, 0}, {0.35f, 0.35f, 1}, {-0.35f, -0.35f, 2}, {0.35f, -0.35f, 3}};
  for (const Spot& spot : spots) {
    SCOPED_TRACE(spot.quarter);
    const Vec3 c = onBall(image, spot.fx, spot.fy);
    const uint8* want = colors[spot.quarter];
    // Each channel the texture has is well above each it lacks.
    const float got[3] = {c.x, c.y, c.z};
    float lowestOn = 1e9f, highestOff = 0.0f;
    for (int k = 0; k < 3; ++k) {
      if (want[k]) lowestOn = std::fmin(lowestOn, got[k]);
      else highestOff = std::fmax(highestOff, got[k]);
    }
    EXPECT_GT(lowestOn, 4.0f * highestOff + 0.02f) << c.x << " " << c.y << " " << c.z;
  }
}

// An inverted glossiness map renders as the map of the inverted image does,
// and unlike the map itself.
TEST_F(PreviewRender, InvertedMapActsAsTheInvertedImage) {
  const uint8 dark[4][3] = {{40, 40, 40}, {200, 200, 200}, {90, 90, 90}, {250, 250, 250}};
  const uint8 light[4][3] = {{215, 215, 215}, {55, 55, 55}, {165, 165, 165}, {5, 5, 5}};
  const std::string darkPath = preview_test::writeImage("gloss.png", 8, preview_test::quarters(8, dark));
  const std::string lightPath = preview_test::writeImage("gloss-inverse.png", 8, preview_test::quarters(8, light));
  const auto withGloss = [&](IHostShaderNode* gloss) {
    TreeMaker::Surface s;
    s.color = tree.color(0.5f, 0.5f, 0.5f);
    s.reflectivity = tree.value(0.5f);
    s.glossiness = gloss;
    return tree.render(tree.lit(tree.surface(s)), 48);
  };
  const LinearImage inverted = withGloss(tree.texture(darkPath, true));
  const LinearImage inverse = withGloss(tree.texture(lightPath));
  const LinearImage plain = withGloss(tree.texture(darkPath));
  float worst = 0.0f, changed = 0.0f;
  for (size_t i = 0; i < inverted.pixels.size(); ++i) {
    worst = std::fmax(worst, std::fabs(inverted.pixels[i].x - inverse.pixels[i].x));
    changed = std::fmax(changed, std::fabs(inverted.pixels[i].x - plain.pixels[i].x));
  }
  EXPECT_LT(worst, 1e-4f);
  EXPECT_GT(changed, 0.05f);
}

// Normal maps lean the shading normal on the ball's frame, whose tangent
// runs along +u (to the right) and bitangent along +v (upwards): normals
// leaning up turn both sides of the equator towards the key light above,
// normals leaning right turn the top away from it (it is on the left).
TEST_F(PreviewRender, NormalMapsLeanAlongTheBallsFrame) {
  const auto render = [&](IHostShaderNode* normal) {
    TreeMaker::Surface s;
    s.color = tree.color(0.6f, 0.6f, 0.6f);
    s.normal = normal;
    return tree.render(tree.lit(tree.surface(s)), 48);
  };
  const LinearImage flat = render(nullptr);
  const LinearImage up = render(tree.normalMap(preview_test::writeImage("up.png", 4, preview_test::filled(4, 128, 218, 218))));
  const LinearImage right =
      render(tree.normalMap(preview_test::writeImage("right.png", 4, preview_test::filled(4, 218, 128, 218))));
  struct Case {
    const LinearImage* leaning;
    float fx, fy;
    bool brighter;
  };
  const Case cases[] = {{&up, -0.6f, 0.0f, true}, {&up, 0.6f, 0.0f, true}, {&right, 0.0f, 0.6f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fx << ", " << c.fy);
    const float before = onBall(flat, c.fx, c.fy).y;
    const float after = onBall(*c.leaning, c.fx, c.fy).y;
    if (c.brighter) EXPECT_GT(after, 1.15f * before);
    else EXPECT_LT(after, 0.85f * before);
  }
}

// A bump input is a height: a ramp rising to the right (along u) tilts the
// normal to the left, one rising upwards (along v) tilts it down, and a
// level one leaves it; a steeper ramp tilts it further.
TEST_F(PreviewRender, BumpTiltsTheNormalAgainstTheSlopeOfItsHeight) {
  const auto ramp = [&](const char* name, bool alongU, int steps) {
    std::vector<uint8> rgb;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) rgb.insert(rgb.end(), 3, static_cast<uint8>(((alongU ? x : 63 - y) * steps) % 256));
    return tree.texture(preview_test::writeImage(name, 64, rgb));
  };
  struct Case {
    const char* name;
    IHostShaderNode* bump;
    float x, y;  // the shaded normal's lean at the ball's middle: sign, and at least how far
  };
  const Case cases[] = {
      {"level", tree.value(0.5f), 0.0f, 0.0f},
      {"rising along u", ramp("ramp-u.png", true, 2), -0.005f, 0.0f},
      {"steeper along u", ramp("ramp-u4.png", true, 4), -0.011f, 0.0f},
      {"rising along v", ramp("ramp-v.png", false, 2), 0.0f, -0.005f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreeMaker::Surface s;
    s.normal = c.bump;
    IHostShaderNode* surface = tree.surface(s);
    host::SurfaceFrame frame;
    ShadingInput input = preview_test::middleOfBall(frame);
    frame.lengthOfU = frame.lengthOfV = 3.14159265f;
    frame.footprintU = frame.footprintV = 1.0f / 256.0f;
    ShadingResult shading = host::defaultShading(input.normal);
    surface->doShade(shading, input, nullptr);
    const TVector3 n = shading.surface.normal;
    for (const auto& [lean, want] : {std::pair{n.x, c.x}, std::pair{n.y, c.y}}) {
      if (want == 0.0f) EXPECT_NEAR(lean, 0.0f, 1e-6f);
      else EXPECT_LT(lean, want);
    }
  }
}

// A checker of 16 px squares in a texture of 1024 on a ball of 32 px (some
// six squares to a pixel): filtered by each sample's extent it shows as the
// grey of its mean, not as sparkle.
TEST_F(PreviewRender, FineTextureDoesNotSparkleAtSmallSizes) {
  std::vector<uint8> checker, flat;
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) {
      checker.insert(checker.end(), 3, (x / 16 + y / 16) % 2 ? 255 : 0);
      flat.insert(flat.end(), 3, 128);
    }
  const auto render = [&](const std::string& path) {
    TreeMaker::Surface s;
    s.color = tree.texture(path);
    return host::preview::displayBytes(tree.render(tree.lit(tree.surface(s)), 32));
  };
  const std::vector<uint8> fine = render(preview_test::writeImage("checker16.png", 1024, checker));
  const std::vector<uint8> grey = render(preview_test::writeImage("grey16.png", 1024, flat));
  int worst = 0;
  for (int y = 8; y < 24; ++y)
    for (int x = 8; x < 24; ++x)
      for (size_t k = 0; k < 3; ++k) {
        const size_t i = (static_cast<size_t>(y) * 32 + static_cast<size_t>(x)) * 3 + k;
        worst = std::max(worst, std::abs(int(fine[i]) - int(grey[i])));
      }
  EXPECT_LE(worst, 12);
}

// ------------------------------------------------------------ empty trees

// A surface shader with no inputs, and a tree without the lighting model,
// both render as the host's grey surface: the same image as a surface of a
// constant 0.5 grey, black specular colour and glossiness 0.
TEST_F(PreviewRender, TreeThatHoldsNothingIsTheHostsGrey) {
  TreeMaker::Surface grey;
  grey.color = tree.value(0.5f);
  grey.reflectivity = tree.value(0.0f);
  grey.glossiness = tree.value(0.0f);
  const LinearImage reference = tree.render(tree.lit(tree.surface(grey)), 24);
  struct Case {
    const char* name;
    IHostShaderNode* root;
  };
  const Case cases[] = {
      {"empty surface", tree.lit(tree.surface({}))},
      {"wrapper around nothing", tree.component(pbrcontract::codes::kUVWrapper, {{pbrcontract::params::kWrapped, nullptr}})},
      {"no tree", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LinearImage image = tree.render(c.root, 24);
    EXPECT_EQ(std::memcmp(image.pixels.data(), reference.pixels.data(), image.pixels.size() * sizeof(Vec3)), 0);
  }
  const Vec3 middle = reference.at(12, 12);
  EXPECT_GT(middle.y, 0.2f);
}


// ------------------------------------------------------------ threads


}  // namespace
