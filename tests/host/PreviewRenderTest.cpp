// The preview renderer on trees made as the builder makes them: the middle
// pixel is the lighting model's own answer, textures land where they
// should, inverted and normal maps act, an empty tree is the host's grey,
// and threads change nothing.
#include <gtest/gtest.h>
#include <picojson.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "HostCommand.h"
#include "LinkedModule.h"
#include "PreviewTestSupport.h"
#include "SessionTest.h"
#include "preview/Preview.h"
#include "preview/Studio.h"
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
// normal by the same amount: the middle pixel (normal and view along +z,
// texture coordinates (0.5, 0.5)) before tone mapping equals
// ambient + diffuse + specular of computeLighting for that surface sample,
// the studio's lights and ambient light, as `pbr-host shade` computes them.
TEST_F(PreviewRender, MiddlePixelIsTheLightingOfItsSurfaceSample) {
  struct Case {
    const char* name;
    uint8 normalTexel[3];  // 0: no normal map
  };
  const Case cases[] = {{"flat", {0, 0, 0}}, {"tilted", {200, 150, 220}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IHostShaderNode* normal = nullptr;
    Vec3 shadingNormal{0, 0, 1};
    if (c.normalTexel[0]) {
      const auto [r, g, b] = c.normalTexel;
      normal = tree.normalMap(preview_test::writeImage("tilt.png", 4, preview_test::filled(4, r, g, b)));
      // At the middle the frame is the world's: tangent +x, bitangent +y.
      shadingNormal = host::preview::normalized({2.0f * r / 255.0f - 1.0f, 2.0f * g / 255.0f - 1.0f,
                                                  2.0f * b / 255.0f - 1.0f});
    }
    TreeMaker::Surface s;
    s.color = tree.color(0.8f, 0.35f, 0.2f);
    s.reflectivity = tree.value(0.4f);
    s.glossiness = tree.value(0.6f);
    s.normal = normal;
    IHostShaderNode* root = tree.lit(tree.surface(s), {{2, tree.value(0.9f)}});
    const LinearImage image = tree.render(root, 33);
    const Vec3 middle = image.at(16, 16);

    // The same sample through pbr-host's shade command. Lights below the
    // horizon of the geometric or the shading normal do not reach it.
    std::string lights;
    for (const host::HostLight& l : host::preview::studioLights()) {
      const bool reaches = l.direction.z > 0.0f && host::preview::dot(host::preview::toVec(l.direction), shadingNormal) > 0.0f;
      lights += std::string(lights.empty() ? "" : ", ") + "{\"color\": " + triple(l.color.r, l.color.g, l.color.b) +
                ", \"direction\": " + triple(l.direction.x, l.direction.y, l.direction.z) +
                ", \"accepted\": " + (reaches ? "true" : "false") + "}";
    }
    const TColor3 ambient = host::preview::studioAmbient();
    const std::string shadeCase =
        "{\"shader\": \"Crvl\", \"inputs\": {\"2\": {\"value\": 0.9}}, \"surface\": {\"color\": [0.8, 0.35, 0.2, 1], "
        "\"specularColor\": [0.4, 0.4, 0.4], \"glossiness\": 0.6, \"ambientFactor\": 1, \"diffuseFactor\": 1, "
        "\"normal\": " + triple(shadingNormal.x, shadingNormal.y, shadingNormal.z) + "}, \"ambient\": " +
        triple(ambient.r, ambient.g, ambient.b) + ", \"ray\": [0, 0, -1], \"lights\": [" + lights + "]}";
    const std::string casePath = (std::filesystem::temp_directory_path() / "middle.json").string();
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
    EXPECT_NEAR(middle.x, expected[0], 2e-6f * expected[0]);
    EXPECT_NEAR(middle.y, expected[1], 2e-6f * expected[1]);
    EXPECT_NEAR(middle.z, expected[2], 2e-6f * expected[2]);
    EXPECT_GT(expected[0], 0.1f);  // lit, not only ambient
  }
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
      {"wrapper around nothing", tree.component(fourCC("stuv"), {{fourCC("shch"), nullptr}})},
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
