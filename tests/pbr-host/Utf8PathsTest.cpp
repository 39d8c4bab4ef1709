// Paths are UTF-8 text for every layer of pbr-host: its arguments, the file
// layer, the module's scene reading, the preview and the diagnostics agree
// on a folder whose name holds "é" and "雪" (on Windows too, where they go
// through the wide-character calls).
#include <gtest/gtest.h>
#include <picojson.h>

#include <algorithm>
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

// Each byte is written as an escape, so the text is UTF-8 whatever encoding the compiler assumes
// for the source. A hex escape takes in every hex digit that follows it, and here a space, a
// backslash or the closing quote ends each run.
const std::string kFolder = "caf\xC3\xA9 \xE9\x9B\xAA";  // "café 雪"

std::string tempText(const std::string& below) { return host::utf8Text(fs::temp_directory_path()) + "/" + below; }

// Creating folders that already exist is no error, so several files can be written below one
// folder.
void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(host::fileSystemPath(path).parent_path());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a host run opens it. Binary mode keeps the bytes as given on Windows too.
  std::ofstream(host::fileSystemPath(path), std::ios::binary) << text;
}

// A red image of 8 x 8 pixels.
void writeRedImage(const std::string& path) {
  fs::create_directories(host::fileSystemPath(path).parent_path());
  // Three bytes per pixel make 192 bytes. The loop below sets bytes 0, 3, 6 up to 189, the first
  // of each pixel, which gives 64 times (255, 0, 0).
  const std::vector<uint8> rgb(8 * 8 * 3, 0);
  std::vector<uint8> red = rgb;
  for (size_t i = 0; i < red.size(); i += 3) red[i] = 255;
  std::string problem;
  // ASSERT_TRUE leaves only this helper, which must return void for it. The failure is recorded,
  // but the calling test goes on.
  ASSERT_TRUE(host::writePngFile(path, 8, 8, red.data(), problem)) << problem;
}

// Every "texture" of a node tree, depth first.
void texturesOf(const picojson::value& v, std::vector<std::string>& out) {
  // An array adds nothing itself. Once its elements are visited, the object check below ends the
  // call, as it does for strings, numbers and null.
  if (v.is<picojson::array>())
    for (const picojson::value& e : v.get<picojson::array>()) texturesOf(e, out);
  if (!v.is<picojson::object>()) return;
  for (const auto& [key, member] : v.get<picojson::object>()) {
    // Only a string counts as a texture. The member is walked either way, so an object filed under
    // "texture" is not collected itself but is still searched.
    if (key == "texture" && member.is<std::string>()) out.push_back(member.get<std::string>());
    texturesOf(member, out);
  }
}

// With the error code overload a missing path or a failed lookup gives false instead of an
// exception, so it shows up as a failed expectation.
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
  // A run that succeeds but prints a warning fails here.
  EXPECT_EQ(run.err, "");
  const picojson::value doc = testing_support::parseJson(run.out);
  EXPECT_EQ(strings(doc.get("missingTextures")), std::vector<std::string>{});
  // The texture was found in the library, under its own name.
  std::vector<std::string> textures;
  texturesOf(doc.get("masterShaders"), textures);
  // The size is asserted, not just expected, because the first element is read next.
  ASSERT_EQ(textures.size(), 1u);
  const std::string& texture = textures[0];
  // Only the tail from "/Runtime/" on is compared, so the test does not fix how the host writes
  // the temporary folder in front of it.
  EXPECT_NE(texture.find("/Runtime/Textures/" + kFolder + ".png"), std::string::npos) << texture;
  EXPECT_TRUE(exists(texture)) << texture;
  // The preview decoded it and wrote its files into the folder asked for.
  const std::vector<std::string> images = strings(doc.get("preview").get("images"));
  ASSERT_EQ(images.size(), 1u);
  // The closing slash shows that the image lies inside the folder, not beside it under a name that
  // starts alike.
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

// Paths longer than the system takes in one call: 4,096 bytes on Linux,
// 260 characters on Windows.
#if defined(_WIN32)
const size_t kLonger = 300;
#else
const size_t kLonger = 4300;
#endif

// `tail` below `top`, in folders of 120 and 200 letters, the whole longer than kLonger.
std::string deepPath(const std::string& top, const std::string& tail) {
  std::string path = top;
  for (int i = 0; path.size() + tail.size() <= kLonger; ++i)
    path += "/" + std::string(i % 2 ? 120 : 200, static_cast<char>('a' + i % 26));
  return path + tail;
}

void writeDeep(const std::string& path, const std::string& text) {
  std::error_code error;
  ASSERT_TRUE(host::disk::makeFolders(path.substr(0, path.find_last_of('/')), error)) << error.message();
  std::FILE* f = host::disk::openFile(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void writeDeepRed(const std::string& path) {
  writeDeep(path, "");
  std::vector<uint8> red(8 * 8 * 3, 0);
  for (size_t i = 0; i < red.size(); i += 3) red[i] = 255;
  std::string problem;
  ASSERT_TRUE(host::writePngFile(path, 8, 8, red.data(), problem)) << problem;
}

// The whole file; "" when it cannot be opened.
std::string readDeep(const std::string& path) {
  std::FILE* f = host::disk::openFile(path, "rb");
  if (!f) return "";
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

const std::string kRedScene =
    R"({"scene": {"materials": [{"id": "Crate", "extra": [{"type": "studio/material/uber_iray", )"
    R"("channels": [{"channel": {"id": "diffuse", "current_value": [1, 1, 1], )"
    R"("image": "/Runtime/Textures/red.png"}}]}]}]}})";

// A library, its content and a texture set in folders whose paths are
// longer than the system takes in one call: check finds and imports every
// scene, import-scene finds its texture in the content library,
// import-folder offers the set's images, and the previews are written
// there too.
TEST(Utf8Paths, PathsLongerThanTheSystemTakesInOneCallWork) {
  const std::string top = tempText("long paths");
  const auto deep = [&](const std::string& tail) { return deepPath(top, tail); };
  const std::string library = deep("/library");
  writeDeepRed(library + "/Runtime/Textures/red.png");
  const std::string scenes = deep("/scenes");
  writeDeep(scenes + "/one.qmx", kRedScene);
  writeDeep(scenes + "/below/two.qmx", kRedScene);
  const std::string set = deep("/set");
  writeDeepRed(set + "/crate_albedo.png");
  ASSERT_GT(scenes.size(), kLonger - 20);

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

// The lines of `text`.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
  }
  return out;
}

bool lists(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// --export into a folder past that length: every file of the export is
// written whole and reads back (documents, buffer, copied and baked
// images, manifest), linked images are referenced where they are, a second
// export replaces the first, and check writes one export per scene file.
TEST(Utf8Paths, AnExportIntoALongPathIsWrittenInFullAndReadsBack) {
  const std::string base = deepPath(tempText("long exports"), "");
  const std::string set = base + "/set";
  for (const char* role : {"albedo", "roughness", "metallic"}) writeDeepRed(set + "/crate_" + std::string(role) + ".png");
  const std::string out = base + "/export";

  const HostRun run = runPbrHost({"import-folder", set, "--json", "--export", out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const picojson::value exported = testing_support::parseJson(run.out).get("export");
  EXPECT_EQ(host::normalPath(exported.get("folder").to_str()), host::normalPath(out));
  const std::vector<std::string> manifest = linesOf(readDeep(out + "/export-manifest.txt"));
  EXPECT_TRUE(lists(manifest, "materials.gltf") && lists(manifest, "materials.bin") &&
              lists(manifest, "textures/crate_albedo.png"))
      << readDeep(out + "/export-manifest.txt");
  for (const std::string& name : manifest) EXPECT_NE(readDeep(out + "/" + name), "") << name;
  EXPECT_EQ(readDeep(out + "/textures/crate_albedo.png"), readDeep(set + "/crate_albedo.png"));
  // The glTF's buffer is whole, and its images (copied and baked) are files it wrote.
  const picojson::value gltf = testing_support::parseJson(readDeep(out + "/materials.gltf"));
  EXPECT_EQ(static_cast<double>(readDeep(out + "/materials.bin").size()),
            gltf.get("buffers").get(0).get("byteLength").get<double>());
  const picojson::array& images = gltf.get("images").get<picojson::array>();
  EXPECT_GE(images.size(), 2u);
  for (const picojson::value& image : images) EXPECT_TRUE(lists(manifest, image.get("uri").to_str())) << image.serialize();
  const std::vector<std::string> documents = strings(exported.get("materialx"));
  ASSERT_EQ(documents.size(), 1u);
  const std::string mtlx = readDeep(documents[0]);
  EXPECT_NE(mtlx.find("value=\"textures/crate_albedo.png\""), std::string::npos) << mtlx;
  EXPECT_NE(mtlx.find("</materialx>"), std::string::npos);

  // Linked: the earlier export's files go, the document names the set's image.
  const HostRun linked = runPbrHost(
      {"import-folder", set, "--json", "--export", out, "--export-images", "link", "--export-format", "mtlx"});
  ASSERT_EQ(linked.exitCode, 0) << linked.err;
  EXPECT_FALSE(host::disk::exists(out + "/materials.gltf"));
  EXPECT_FALSE(host::disk::exists(out + "/textures/crate_albedo.png"));
  const std::string linkedDoc = readDeep(strings(testing_support::parseJson(linked.out).get("export").get("materialx"))[0]);
  EXPECT_NE(linkedDoc.find("value=\"../set/crate_albedo.png\""), std::string::npos) << linkedDoc;

  const std::string library = base + "/library";
  writeDeepRed(library + "/Runtime/Textures/red.png");
  writeDeep(base + "/scenes/one.qmx", kRedScene);
  writeDeep(base + "/scenes/two.qmx", kRedScene);
  const std::string checkOut = base + "/check export";
  const HostRun checked =
      runPbrHost({"check", base + "/scenes", "--content", library, "--jobs", "2", "--export", checkOut});
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  for (const char* file : {"/files/0000", "/files/0001"}) {
    EXPECT_NE(readDeep(checkOut + file + "/materials.gltf"), "") << file;
    EXPECT_EQ(readDeep(checkOut + file + "/textures/red.png"), readDeep(library + "/Runtime/Textures/red.png")) << file;
  }
}

}  // namespace
