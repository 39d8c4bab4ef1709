// The export of master shaders: each input read as the host samples it,
// the rules that map it (reflectivity, roughness, top coat, two lobes,
// subsurface), MaterialX nodes for what the tree builds from several nodes,
// glTF factors and baked images, what is lost, and the export folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "export/Export.h"
#include "export/ExportFolder.h"
#include "export/ExportMaterial.h"
#include "export/GltfWriter.h"
#include "export/MaterialXWriter.h"
#include "scene/ImageFiles.h"
#include "scene/NodeRecord.h"

namespace {

namespace fs = std::filesystem;
namespace ex = host::exporting;
using host::NodeRecord;
using F = NodeRecord::Form;

NodeRecord keyed(NodeRecord r, const std::string& key) {
  r.key = key;
  return r;
}
NodeRecord value(float v) {
  NodeRecord r;
  r.form = F::Constant;
  r.value = v;
  return r;
}
NodeRecord color(float a, float b, float c) {
  NodeRecord r;
  r.form = F::Constant;
  r.color = TColor3{a, b, c};
  return r;
}
NodeRecord texture(const std::string& path, bool invert = false) {
  NodeRecord r;
  r.form = F::Texture;
  r.path = path;
  r.invert = invert;
  return r;
}
NodeRecord op(const char* code, NodeRecord a, NodeRecord b) {
  NodeRecord r;
  r.form = F::Operator;
  r.code = code;
  r.children = {std::move(a), std::move(b)};
  return r;
}
NodeRecord component(const char* code, std::vector<NodeRecord> params) {
  NodeRecord r;
  r.form = F::Component;
  r.code = code;
  r.children = std::move(params);
  return r;
}
// The lighting model over a surface with `inputs` (by name) and the
// model's own `params` (by key).
NodeRecord material(std::vector<NodeRecord> inputs, std::vector<NodeRecord> params = {}) {
  NodeRecord surface;
  surface.form = F::Surface;
  surface.children = std::move(inputs);
  surface.children.push_back(host::numberRecord(1.0, "normalStrength"));
  params.insert(params.begin(), keyed(surface, "Sh00"));
  return component("Crvl", std::move(params));
}

// A folder of its own for each test, with small images.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fRoot = fs::path(::testing::TempDir()) / (std::string("pbr_export_") + info->name());
    fs::remove_all(fRoot);
    fs::create_directories(fRoot / "images");
  }
  void TearDown() override { fs::remove_all(fRoot); }

  // A grey image `width` x `height` whose rows go from `top` to `bottom`.
  std::string image(const std::string& name, int width, int height, uint8 top, uint8 bottom) {
    std::vector<uint8> rgb(static_cast<size_t>(width * height * 3));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
          rgb[static_cast<size_t>((y * width + x) * 3 + c)] =
              static_cast<uint8>(top + (bottom - top) * y / std::max(1, height - 1));
    const std::string path = (fRoot / "images" / name).generic_string();
    std::string problem;
    EXPECT_TRUE(host::writePngFile(path, width, height, rgb.data(), problem)) << problem;
    return path;
  }
  std::string folder(const std::string& name) const { return (fRoot / name).generic_string(); }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path fRoot;
  ex::ImageCache fCache;
};

TEST_F(ExportTest, InputsAreReadAsTheHostSamplesThemAndMappedByTheRules) {
  struct Case {
    const char* what;
    NodeRecord tree;
    float roughness, tint, metal;
  };
  const std::vector<Case> cases = {
      // An empty tree: the host's defaults (grey, glossiness 0, K black).
      {"defaults", material({}), 1.0f, 0.0f, 0.0f},
      // K = 0.2 is the plain dielectric; K = 0.1 half of it; K = 0.9 an F0 of
      // 0.18, 4.5 times the dielectric's.
      {"K 0.2", material({keyed(value(0.2f), "reflectivity"), keyed(value(0.8f), "glossiness")}), 0.2f, 1.0f, 0.0f},
      {"K 0.1", material({keyed(value(0.1f), "reflectivity")}), 1.0f, 0.5f, 0.0f},
      {"K 0.9", material({keyed(value(0.9f), "reflectivity")}), 1.0f, 4.5f, 0.0f},
      // A colour read as a value is its colour level; an operator's empty
      // operand is its unit; smin is a difference.
      {"level", material({keyed(op("smin", value(1), color(0.5f, 1.0f, 0.0f)), "glossiness")}), 0.65f, 0.0f, 0.0f},
      {"unit", material({keyed(op("smul", NodeRecord{}, value(0.3f)), "glossiness")}), 0.7f, 0.0f, 0.0f},
      {"metal", material({}, {keyed(value(0.75f), "Sh01")}), 1.0f, 0.0f, 0.75f},
      // Two lobes: the roughness mix(r2, r1, q).
      {"two lobes", material({keyed(value(0.8f), "glossiness")}, {keyed(value(0.4f), "Sh08"), keyed(value(0.25f), "Sh09")}),
       0.25f * 0.2f + 0.75f * 0.6f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ex::ExportMaterial m = ex::readMaterial(c.tree, "m", {}, fCache);
    const ex::Expr r = m.roughness();
    ASSERT_TRUE(r.isConstant());
    EXPECT_NEAR(r.scalar(), c.roughness, 1e-6);
    EXPECT_NEAR(m.specularF0Tint().value[0], c.tint, 1e-6);
    EXPECT_NEAR(m.metalness.scalar(), c.metal, 1e-6);
  }
  // The top coat: GTR1's alpha 0.1 - 0.099 cg as a GGX alpha.
  const ex::ExportMaterial coat =
      ex::readMaterial(material({}, {keyed(value(0.5f), "Sh04"), keyed(value(1.0f), "Sh05")}), "c", {}, fCache);
  EXPECT_TRUE(coat.hasCoat());
  EXPECT_NEAR(coat.coatRoughness().scalar(), std::sqrt(0.001f), 1e-6);
  // A refraction index sets the dielectric's F0: the tint keeps F0 = 0.2 K.
  const ex::ExportMaterial glass = ex::readMaterial(
      material({keyed(value(0.1f), "reflectivity"),
                keyed(component("tran", {keyed(value(0.9f), "Sh00"), keyed(color(1, 0.5f, 0.5f), "Sh01")}), "refraction"),
                keyed(component("IORS", {host::numberRecord(2.0, "IORV")}), "refractionIndex")}),
      "g", {}, fCache);
  EXPECT_FLOAT_EQ(glass.dielectricIndex(), 2.0f);
  EXPECT_NEAR(glass.specularF0Tint().value[0], 0.02f / (1.0f / 9.0f), 1e-5);
  EXPECT_NEAR(glass.transmission.scalar(), 0.9f, 1e-6);
  EXPECT_NEAR(glass.transmissionTint.value[1], 0.5f, 1e-6);
}

TEST_F(ExportTest, MaterialXComputesProductsInversionsAndLevelsWithItsOwnNodes) {
  const std::string rough = image("rough.png", 4, 4, 200, 200);
  const std::string albedo = image("albedo.png", 4, 4, 128, 128);
  // The module's squared roughness map inverted into a glossiness:
  // smin(1, t x t); a colour image times a tint.
  const NodeRecord tree = material({keyed(op("smul", texture(albedo), color(0.9f, 0.8f, 0.7f)), "color"),
                                    keyed(op("smin", value(1), op("smul", texture(rough), texture(rough))), "glossiness")});
  const ex::ExportMaterial m = ex::readMaterial(tree, "Wood", {}, fCache);
  ex::ExportImages images(folder("out"), ex::ImageMode::Copy);
  fs::create_directories(fRoot / "out");
  std::string text, problem;
  ASSERT_TRUE(ex::materialXDocument(m, images, text, problem)) << problem;
  // The colour image is decoded as sRGB, the data image read raw, as a
  // value through the colour level.
  EXPECT_NE(text.find("value=\"textures/albedo.png\" colorspace=\"srgb_texture\""), std::string::npos) << text;
  EXPECT_NE(text.find("value=\"textures/rough.png\" />"), std::string::npos) << text;
  EXPECT_NE(text.find("<input name=\"in2\" type=\"vector3\" value=\"0.1, 0.6, 0.3\" />"), std::string::npos);
  EXPECT_NE(text.find("<multiply name="), std::string::npos);
  EXPECT_NE(text.find("<subtract name="), std::string::npos);
  EXPECT_NE(text.find("<open_pbr_surface name=\"SR_Wood_openpbr\""), std::string::npos);
  EXPECT_NE(text.find("doc=\"nothing lost\""), std::string::npos);
  // Each expression is one node, shared by both surfaces.
  size_t images_ = 0;
  for (size_t at = 0; (at = text.find("<image ", at)) != std::string::npos; ++at) ++images_;
  EXPECT_EQ(images_, 2u);
  EXPECT_TRUE(fs::exists(fRoot / "out" / "textures" / "albedo.png"));
}

TEST_F(ExportTest, GltfTakesAnImageAndAFactorAsTheyAreAndBakesTheRestWithVFlipped) {
  // Roughness from an image that is white at the top (v = 1) and black at
  // the bottom: baked as 1 - g into G, the top row first, as glTF reads.
  const std::string gloss = image("gloss.png", 1, 2, 255, 0);
  const std::string albedo = image("albedo.png", 2, 2, 100, 100);
  const NodeRecord tree = material({keyed(op("smul", texture(albedo), color(0.5f, 0.5f, 0.5f)), "color"),
                                    keyed(texture(gloss), "glossiness"), keyed(value(0.5f), "opacity")});
  std::vector<ex::ExportMaterial> ms{ex::readMaterial(tree, "Ball", {}, fCache)};
  fs::create_directories(fRoot / "out");
  ex::ExportImages images(folder("out"), ex::ImageMode::Copy);
  std::vector<std::vector<std::string>> lost;
  std::vector<std::string> written;
  std::string problem;
  ASSERT_TRUE(ex::writeGltf(folder("out"), "m.gltf", ms, images, lost, written, problem)) << problem;
  const std::string gltf = read(folder("out/m.gltf"));
  EXPECT_NE(gltf.find("\"uri\": \"textures/albedo.png\""), std::string::npos) << gltf;
  EXPECT_NE(gltf.find("\"alphaMode\": \"BLEND\""), std::string::npos);
  EXPECT_NE(gltf.find("0.5,\n"), std::string::npos);  // the factor beside the image
  const host::DecodedImage baked = host::decodeImageFile(folder("out/textures/0-Ball-metal-rough.png"));
  ASSERT_TRUE(baked.image) << baked.problem;
  ASSERT_EQ(baked.image->height(), 2);
  // Top row: glossiness 1, roughness 0; bottom row: roughness 1.
  const TColorRGBA top = host::sampleTexture(*baked.image, 0.5f, 0.75f, false, false);
  const TColorRGBA bottom = host::sampleTexture(*baked.image, 0.5f, 0.25f, false, false);
  EXPECT_NEAR(top.g, 0.0f, 0.01f);
  EXPECT_NEAR(bottom.g, 1.0f, 0.01f);
  EXPECT_NEAR(top.b, 0.0f, 0.01f);  // no metal
}

TEST_F(ExportTest, WhatCannotSurviveIsSaidPerMaterialAndFormat) {
  const std::string missing = (fRoot / "images" / "gone.png").generic_string();
  const NodeRecord tree = material(
      {keyed(value(0.8f), "glossiness"), keyed(component("PBRm", {}), "reflection")},
      {keyed(value(1.0f), "Sh01"), keyed(value(0.5f), "Sh04"), keyed(value(0.3f), "Sh06"), keyed(value(0.2f), "Sh08"),
       keyed(value(0.5f), "Sh09"), keyed(texture(missing), "Sh02")});
  const ex::ExportMaterial m = ex::readMaterial(tree, "All", {missing}, fCache);
  std::vector<std::string> all = m.lost;
  for (const std::string& l : ex::materialXLosses(m)) all.push_back(l);
  const auto has = [&](const std::string& part) {
    for (const std::string& l : all)
      if (l.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("gone.png is missing: the module's fallback is exported"));
  EXPECT_TRUE(has("gone.png cannot be read"));
  EXPECT_TRUE(has("reflection layer: folded into metalness"));
  EXPECT_TRUE(has("second specular lobe"));
  EXPECT_TRUE(has("top coat"));
  EXPECT_TRUE(has("MaterialX: subsurface"));
  // A tree that is exactly representable loses nothing.
  EXPECT_TRUE(ex::readMaterial(material({keyed(value(0.5f), "glossiness")}), "plain", {}, fCache).lost.empty());
}

TEST_F(ExportTest, AFolderWithFilesNoExportWroteIsRefusedAnEarlierExportsAreReplaced) {
  std::string problem;
  const std::string out = folder("out");
  ASSERT_TRUE(ex::prepareExportFolder(out, problem)) << problem;  // made
  ASSERT_TRUE(ex::writeExportManifest(out, {"a.mtlx", "textures/b.png"}, problem));
  fs::create_directories(fRoot / "out" / "textures");
  std::ofstream(fRoot / "out" / "a.mtlx") << "x";
  std::ofstream(fRoot / "out" / "textures" / "b.png") << "x";
  EXPECT_TRUE(ex::prepareExportFolder(out, problem)) << problem;
  EXPECT_FALSE(fs::exists(fRoot / "out" / "a.mtlx"));
  EXPECT_FALSE(fs::exists(fRoot / "out" / "textures"));
  std::ofstream(fRoot / "out" / "notes.txt") << "mine";
  EXPECT_FALSE(ex::prepareExportFolder(out, problem));
  EXPECT_NE(problem.find("notes.txt"), std::string::npos) << problem;
  EXPECT_TRUE(fs::exists(fRoot / "out" / "notes.txt"));
  std::ofstream(fRoot / "file") << "x";
  EXPECT_FALSE(ex::prepareExportFolder(folder("file"), problem));
}

TEST(ExportPaths, UrisArePercentEncodedWithSlashesAndStemsAreSafe) {
  EXPECT_EQ(ex::percentEncoded("textures/Cloth Bump.png"), "textures/Cloth%20Bump.png");
  EXPECT_EQ(ex::percentEncoded("../a b/\xC3\xA9.png"), "../a%20b/%C3%A9.png");
  EXPECT_EQ(ex::texturePath("C:\\lib\\Runtime\\Textures\\a.png").find('\\'), std::string::npos);
  EXPECT_EQ(ex::safeStem("Wood: lacquer/old"), "Wood__lacquer_old");
  EXPECT_EQ(ex::safeStem(""), "unnamed");
}

}  // namespace
