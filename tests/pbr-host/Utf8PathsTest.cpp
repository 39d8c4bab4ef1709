// Paths are UTF-8 text for every layer of pbr-host: its arguments, the file
// layer, the module's scene reading, the preview and the diagnostics agree
// on a folder whose name holds "é" and "雪" (on Windows too, where they go
// through the wide-character calls).
#include <gtest/gtest.h>
#include <picojson.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostCommand.h"
#include "JsonTestSupport.h"
#include "core/DiskPaths.h"
#include "core/Utf8Paths.h"
#include "files/PathText.h"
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

// A library, its content and a texture set in folders whose paths are
// longer than the system takes in one call (4,096 bytes on Linux, 260
// characters on Windows): check finds and imports every scene, import-scene
// finds its texture in the content library, import-folder offers the set's
// images, and the previews are written there too.
TEST(Utf8Paths, PathsLongerThanTheSystemTakesInOneCallWork) {
#if defined(_WIN32)
  const size_t longer = 300;
#else
  const size_t longer = 4300;
#endif
  const std::string top = tempText("long paths");
  const auto deep = [&](const std::string& tail) {
    std::string path = top;
    for (int i = 0; path.size() + tail.size() <= longer; ++i)
      path += "/" + std::string(i % 2 ? 120 : 200, static_cast<char>('a' + i % 26));
    return path + tail;
  };
  std::error_code error;
  const auto writeDeep = [&](const std::string& path, const std::string& text) {
    ASSERT_TRUE(host::disk::makeFolders(path.substr(0, path.find_last_of('/')), error)) << error.message();
    std::FILE* f = host::disk::openFile(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  };
  const auto writeRed = [&](const std::string& path) {
    writeDeep(path, "");
    std::vector<uint8> red(8 * 8 * 3, 0);
    for (size_t i = 0; i < red.size(); i += 3) red[i] = 255;
    std::string problem;
    ASSERT_TRUE(host::writePngFile(path, 8, 8, red.data(), problem)) << problem;
  };
  const std::string library = deep("/library");
  writeRed(library + "/Runtime/Textures/red.png");
  const std::string sceneText =
      R"({"scene": {"materials": [{"id": "Crate", "extra": [{"type": "studio/material/uber_iray", )"
      R"("channels": [{"channel": {"id": "diffuse", "current_value": [1, 1, 1], )"
      R"("image": "/Runtime/Textures/red.png"}}]}]}]}})";
  const std::string scenes = deep("/scenes");
  writeDeep(scenes + "/one.qmx", sceneText);
  writeDeep(scenes + "/below/two.qmx", sceneText);
  const std::string set = deep("/set");
  writeRed(set + "/crate_albedo.png");
  ASSERT_GT(scenes.size(), longer - 20);

  const HostRun checked = runPbrHost({"check", scenes, "--content", library, "--json", "--jobs", "2", "--preview",
                                      deep("/check preview"), "--size", "16"});
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  const picojson::value report = testing_support::parseJson(checked.out);
  const picojson::array& files = report.get("files").get<picojson::array>();
  ASSERT_EQ(files.size(), 2u) << checked.out;
  // (on Windows joined with "\\" where the PATH is written with it)
  EXPECT_EQ(host::normalPath(files[0].get("path").to_str()), host::normalPath(scenes + "/below/two.qmx"));
  for (const picojson::value& f : files) {
    EXPECT_EQ(f.get("outcome").to_str(), "ok");
    EXPECT_EQ(strings(f.get("missingTextures")), std::vector<std::string>{});
  }
  EXPECT_TRUE(host::disk::isFile(deep("/check preview") + "/files/0001/000-Crate PBR.png"));

  const HostRun scene =
      runPbrHost({"import-scene", scenes + "/one.qmx", "--content", library, "--json", "--preview", deep("/p1")});
  ASSERT_EQ(scene.exitCode, 0) << scene.err;
  const picojson::value doc = testing_support::parseJson(scene.out);
  EXPECT_EQ(strings(doc.get("missingTextures")), std::vector<std::string>{});
  EXPECT_TRUE(host::disk::isFile(deep("/p1") + "/000-Crate PBR.png"));

  const HostRun folder = runPbrHost({"import-folder", set, "--json", "--preview", deep("/p2"), "--size", "16"});
  ASSERT_EQ(folder.exitCode, 0) << folder.err;
  const picojson::value offered = testing_support::parseJson(folder.out);
  EXPECT_EQ(strings(offered.get("files")), (std::vector<std::string>{"<None>", "crate_albedo.png"}));
  EXPECT_EQ(offered.get("dialog").get("albedoFile").to_str(), "crate_albedo.png");
  ASSERT_EQ(strings(offered.get("preview").get("images")).size(), 1u);
  EXPECT_TRUE(host::disk::isFile(strings(offered.get("preview").get("images"))[0]));
}

}  // namespace
