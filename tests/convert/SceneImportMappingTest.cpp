// Scene files through the whole import: extraction, the mapping chosen by
// the material's shader, node building with content-folder textures, and a
// master shader per material.
#include "MappingTestSupport.h"

namespace mapping_test {
namespace {

class SceneImportMapping : public ::testing::Test, protected CreatorTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(std::filesystem::path(library.path()) / "Runtime" / "Textures");
    library.write("Runtime/Textures/skin.png", "");
    library.write("Runtime/Textures/skin_metal.png", "");
    startSession();
    session.sceneUtilities().folders = {library.path() + "/"};
  }
  void TearDown() override { endSession(); }

  MCErr import(const std::string& sceneText) {
    const std::string path = scenes.write("scene.qmx", sceneText);
    return creator->importSceneFile(TMCString(path));
  }
  picojson::value shaders() const { return parseJson(session.masterShadersJson().compact()); }
  std::string texturePath(const char* name) const { return library.path() + "/Runtime/Textures/" + name; }

  TempFolder library{"content"};
  TempFolder scenes{"scenes"};
};

constexpr const char* kTwoMaterials = R"({
  "scene": {"materials": [
    {"id": "Skin", "extra": [{"type": "studio/material/uber_iray", "channels": [
      {"channel": {"id": "diffuse", "current_value": [1, 0.5, 0.5], "image": "/runtime/Textures/skin.png"}},
      {"channel": {"id": "Glossy Layered Weight", "current_value": 1}},
      {"channel": {"id": "Base Mixing", "current_value": 0}},
      {"channel": {"id": "Glossy Roughness", "current_value": 0.4}},
      {"channel": {"id": "Metallic Weight", "current_value": 1, "image": "/Runtime/Textures/skin_metal.png"}}]}]},
    {"id": "Old",
     "diffuse": {"channel": {"id": "diffuse", "current_value": [0.2, 0.3, 0.4]}},
     "roughness": {"channel": {"id": "Roughness", "current_value": 0.4}},
     "glossiness": {"channel": {"id": "Glossiness", "current_value": 0.9}},
     "lm": {"channel": {"id": "Lighting Model", "current_value": 2}}}
  ]}})";

TEST_F(SceneImportMapping, EachMaterialTakesItsMappingAndFindsItsTextures) {
  EXPECT_EQ(import(kTwoMaterials), mcerr::kNoErr);
  const picojson::value made = shaders();
  ASSERT_TRUE(made.is<picojson::array>());
  ASSERT_EQ(made.get<picojson::array>().size(), 2u) << made.serialize();

  // The uber material: textures found under the content folder's Runtime
  // folder, metallic-roughness form with the texture as the metalness.
  const picojson::value& skin = made.get(0);
  EXPECT_EQ(skin.get("name").to_str(), "Skin PBR");
  const picojson::value& skinRoot = skin.get("root");
  const picojson::value& surface = skinRoot.get("params").get("Sh00").get("surface");
  const picojson::value texture = parseJson(R"({"texture": ")" + texturePath("skin.png") + R"(", "invert": false})");
  const picojson::value metal = parseJson(R"({"texture": ")" + texturePath("skin_metal.png") + R"(", "invert": false})");
  EXPECT_TRUE(asFloats(surface.get("color")) ==
              asFloats(parseJson(R"({"op": "smul", "args": [)" + texture.serialize() + R"(, {"color": [1, 0.5, 0.5]}]})")))
      << surface.get("color").serialize();
  EXPECT_TRUE(skinRoot.get("params").get("Sh01") == metal) << skinRoot.serialize();

  // The legacy material: the scene's roughness (not 0) becomes the
  // glossiness, halved by the lighting model, squared and inverted; the
  // subsurface preset is on.
  const picojson::value& old = made.get(1);
  EXPECT_EQ(old.get("name").to_str(), "Old PBR");
  const picojson::value& oldParams = old.get("root").get("params");
  const picojson::value expectedGloss = parseJson(R"({"op": "smin", "args": [{"value": 1},
      {"op": "smul", "args": [{"duplicate": {"value": 0.2}}, {"value": 0.2}]}]})");
  EXPECT_TRUE(asFloats(oldParams.get("Sh00").get("surface").get("glossiness")) == asFloats(expectedGloss))
      << oldParams.serialize();
  EXPECT_TRUE(asFloats(oldParams.get("Sh06")) == asFloats(parseJson(R"({"value": 0.1})"))) << oldParams.serialize();
  EXPECT_TRUE(asFloats(oldParams.get("Sh07")) == asFloats(parseJson(R"({"color": [0.8, 0.149019608, 0.0588235294]})")))
      << oldParams.serialize();
}

// A type error in a legacy material ends the import: the materials before it
// keep their master shaders, the rest get none.
TEST_F(SceneImportMapping, NonNumericBumpWithTheBumpOnEndsTheImport) {
  const MCErr status = import(R"({"scene": {"materials": [
    {"id": "First", "diffuse": {"channel": {"id": "diffuse", "current_value": [1, 1, 1]}}},
    {"id": "Broken", "b": {"channel": {"id": "Bump Active", "current_value": true}},
                     "s": {"channel": {"id": "Bump Strength", "current_value": "strong"}}},
    {"id": "Last"}]}})");
  EXPECT_NE(status, mcerr::kNoErr);
  const picojson::value made = shaders();
  ASSERT_EQ(made.get<picojson::array>().size(), 1u) << made.serialize();
  EXPECT_EQ(made.get(0).get("name").to_str(), "First PBR");
}

}  // namespace
}  // namespace mapping_test
