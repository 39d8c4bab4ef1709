// Paths are UTF-8 text for every layer of pbr-host: its arguments, the file
// layer, the module's scene reading, the preview and the diagnostics agree
// on a folder whose name holds "é" and "雪" (on Windows too, where they go
// through the wide-character calls).
#include <gtest/gtest.h>
#include <picojson.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostCommand.h"
#include "JsonTestSupport.h"
#include "core/Utf8Paths.h"
#include "scene/ImageFiles.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HostRun;
using testing_support::runPbrHost;
using testing_support::strings;

const std::string kFolder = "caf\xC3\xA9 \xE9\x9B\xAA";  // "café 雪"

std::string tempText(const std::string& below) { return host::utf8Text(fs::temp_directory_path()) + "/" + below; }

void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(host::fileSystemPath(path).parent_path());
  std::ofstream(host::fileSystemPath(path), std::ios::binary) << text;
}

// A red image of 8 x 8 pixels.
void writeRedImage(const std::string& path) {
  fs::create_directories(host::fileSystemPath(path).parent_path());
  const std::vector<uint8> rgb(8 * 8 * 3, 0);
  std::vector<uint8> red = rgb;
  for (size_t i = 0; i < red.size(); i += 3) red[i] = 255;
  std::string problem;
  ASSERT_TRUE(host::writePngFile(path, 8, 8, red.data(), problem)) << problem;
}

// Every "texture" of a node tree, depth first.
void texturesOf(const picojson::value& v, std::vector<std::string>& out) {
  if (v.is<picojson::array>())
    for (const picojson::value& e : v.get<picojson::array>()) texturesOf(e, out);
  if (!v.is<picojson::object>()) return;
  for (const auto& [key, member] : v.get<picojson::object>()) {
    if (key == "texture" && member.is<std::string>()) out.push_back(member.get<std::string>());
    texturesOf(member, out);
  }
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(host::fileSystemPath(path), ec);
}

TEST(Utf8Paths, ASceneAndItsTextureInFoldersOfAnyNameImportAndPreview) {
  const std::string library = tempText(kFolder + "/library");
  writeRedImage(library + "/Runtime/Textures/" + kFolder + ".png");
  const std::string scene = tempText(kFolder + "/scenes/" + kFolder + ".qmx");
  writeText(scene, R"({"scene": {"materials": [{"id": "Crate", "extra": [{"type": "studio/material/uber_iray", )"
                   R"("channels": [{"channel": {"id": "diffuse", "current_value": [1, 1, 1], "image": "/Runtime/Textures/)" +
                       kFolder + R"(.png"}}]}]}]}})");
  const std::string preview = tempText(kFolder + "/preview " + kFolder);

  const HostRun run = runPbrHost({"import-scene", scene, "--content", library, "--json", "--preview", preview});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const picojson::value doc = testing_support::parseJson(run.out);
  EXPECT_EQ(strings(doc.get("missingTextures")), std::vector<std::string>{});
  // The texture was found in the library, under its own name.
  std::vector<std::string> textures;
  texturesOf(doc.get("masterShaders"), textures);
  ASSERT_EQ(textures.size(), 1u);
  const std::string& texture = textures[0];
  EXPECT_NE(texture.find("/Runtime/Textures/" + kFolder + ".png"), std::string::npos) << texture;
  EXPECT_TRUE(exists(texture)) << texture;
  // The preview decoded it and wrote its files into the folder asked for.
  const std::vector<std::string> images = strings(doc.get("preview").get("images"));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_NE(images[0].find("/preview " + kFolder + "/"), std::string::npos) << images[0];
  EXPECT_TRUE(exists(images[0])) << images[0];
  EXPECT_TRUE(exists(doc.get("preview").get("page").to_str()));
}

TEST(Utf8Paths, AFolderOfAnyNameImportsItsImagesAndTheDiagnosticsNameItAsGiven) {
  const std::string folder = tempText(kFolder + "/textures " + kFolder);
  writeRedImage(folder + "/" + kFolder + "_albedo.png");
  // The preview beside the set: inside it, it would be taken for part of it.
  const HostRun inside = runPbrHost({"import-folder", folder, "--preview", folder + "/preview", "--size", "16"});
  EXPECT_EQ(inside.exitCode, 2);
  EXPECT_NE(inside.err.find("lies in " + folder), std::string::npos) << inside.err;
  const HostRun run =
      runPbrHost({"import-folder", folder, "--json", "--preview", folder + " preview", "--size", "16"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const picojson::value doc = testing_support::parseJson(run.out);
  EXPECT_EQ(doc.get("dialog").get("albedoFile").to_str(), kFolder + "_albedo.png");
  EXPECT_EQ(strings(doc.get("missingTextures")), std::vector<std::string>{});
  ASSERT_EQ(strings(doc.get("preview").get("images")).size(), 1u);
  EXPECT_TRUE(exists(strings(doc.get("preview").get("images"))[0]));

  const std::string missing = tempText(kFolder + "/nothing " + kFolder + ".qmx");
  const HostRun absent = runPbrHost({"import-scene", missing});
  EXPECT_NE(absent.exitCode, 0);
  EXPECT_NE(absent.err.find("nothing " + kFolder + ".qmx"), std::string::npos) << absent.err;
}

}  // namespace
