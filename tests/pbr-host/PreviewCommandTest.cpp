// --preview DIR [--size PX] of pbr-host's imports as other programs see it:
// the files, the "preview" key, undecodable images among the missing
// textures, and bad options refused before anything is imported.
#include <gtest/gtest.h>

#include <cmath>
#include <picojson.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostCommand.h"
#include "JsonTestSupport.h"
#include "scene/ImageFiles.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HostRun;
using testing_support::runPbrHost;

// Runs the imports with --preview and then opens the files they leave behind. The JSON output
// names the images and the page, and the tests decode those images with the host's own reader to
// check size and brightness. Failures fall on two sides of the import: bad options stop the run
// with exit code 2 and no output, while an image that cannot be written gives exit code 5 after
// the output is printed.
const std::string kExamples = std::string(PBR_SOURCE_DIR) + "/examples";

using testing_support::strings;
picojson::value parse(const std::string& text) { return testing_support::parseJson(text); }

// A file that cannot be opened reads as empty text, so the searches made in it fail instead of
// throwing.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns the path with forward slashes on every platform, so it needs no escaping when placed in
// JSON.
std::string writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  return path.generic_string();
}

// The sample scene: one image per master shader, in their order, at the
// default size; the page shows each; the output is the output without
// --preview and "preview" last.
TEST(PreviewCommand, RendersEveryMasterShaderOfTheSampleScene) {
  // The test creates none of these folders; the command has to make the whole chain.
  const std::string folder = (fs::temp_directory_path() / "not" / "yet" / "there").generic_string();
  const std::vector<std::string> import = {"import-scene", kExamples + "/scenes/sample.qmx", "--content",
                                           kExamples + "/content", "--json"};
  std::vector<std::string> withPreview = import;
  withPreview.insert(withPreview.end(), {"--preview", folder});
  // The same import without --preview gives the reference for the comparison at the end.
  const HostRun plain = runPbrHost(import);
  const HostRun run = runPbrHost(withPreview);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  picojson::value doc = parse(run.out);
  EXPECT_GT(run.out.find("\n  \"preview\":"), run.out.find("\n  \"missingTextures\":"));

  const picojson::value& preview = doc.get("preview");
  const std::vector<std::string> images = strings(preview.get("images"));
  const picojson::array& masters = doc.get("masterShaders").get<picojson::array>();
  ASSERT_EQ(images.size(), masters.size());
  // The number of master shaders in the bundled sample scene; it changes with that file, as do the
  // names below.
  ASSERT_EQ(images.size(), 8u);
  // An image is named by its three-digit index from zero, a hyphen and the name of the master
  // shader.
  EXPECT_EQ(fs::path(images[0]).filename().string(), "000-Brick_Wall PBR.png");
  EXPECT_EQ(fs::path(images[7]).filename().string(), "007-Plastic_Toy PBR.png");
  const std::string page = readFile(preview.get("page").get<std::string>());
  // The page and the images share a folder, which lets the page refer to them by bare file name.
  EXPECT_EQ(fs::path(preview.get("page").get<std::string>()).parent_path(), fs::path(images[0]).parent_path());
  for (const std::string& image : images) {
    SCOPED_TRACE(image);
    const host::DecodedImage d = host::decodeImageFile(image);
    ASSERT_TRUE(d.image) << d.problem;
    // No --size was given, so this is the default.
    EXPECT_EQ(d.image->width(), 256);
    EXPECT_EQ(d.image->height(), 256);
  }
  // The space is percent-encoded in the link, while the visible caption keeps it.
  EXPECT_NE(page.find("src=\"000-Brick_Wall%20PBR.png\""), std::string::npos);
  EXPECT_NE(page.find("Plastic_Toy PBR"), std::string::npos);

  // This ends the life of what the reference preview points to, so it must follow the last use of
  // it; images and page are copies. Serializing sorts the keys, so the comparison covers content
  // only, and the order was checked above.
  doc.get<picojson::object>().erase("preview");
  EXPECT_EQ(doc.serialize(), parse(plain.out).serialize());
}

// A material whose refraction takes more out of its base colour than
// there is (diffuse (0.8, 0.5, 0.2), metallic 0.7, refraction 0.5) is lit
// to numbers everywhere: the metal reflection holds its levels to 0..1.
TEST(PreviewCommand, RefractionBelowTheBaseColourLightsNoSampleToNaN) {
  const std::string folder = (fs::temp_directory_path() / "refraction-preview").generic_string();
  fs::remove_all(folder);
  const HostRun run = runPbrHost({"import-scene", std::string(PBR_SOURCE_DIR) + "/tests/fixtures/refraction.qmx",
                                  "--content", kExamples + "/content", "--preview", folder, "--size", "32"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("not a number"), std::string::npos) << run.err;
}

// --max-memory bounds what a texture may take decoded (a quarter of it): a
// texture past that is not decoded but listed, as one that cannot be.
TEST(PreviewCommand, MaxMemoryBoundsTheTexturesDecoded) {
  const fs::path set = fs::temp_directory_path() / "max-memory-set";
  fs::remove_all(set);
  fs::create_directories(set);
  const std::vector<uint8> rgb(600 * 600 * 3, 128);  // 1.4 MB decoded
  std::string problem;
  ASSERT_TRUE(host::writePngFile((set / "big_albedo.png").generic_string(), 600, 600, rgb.data(), problem));
  const std::string folder = (fs::temp_directory_path() / "max-memory-preview").generic_string();
  fs::remove_all(folder);
  for (const char* limit : {"1", "100"}) {
    SCOPED_TRACE(limit);
    const HostRun run = runPbrHost({"import-folder", set.generic_string(), "--json", "--preview", folder, "--size",
                                    "16", "--max-memory", limit});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const bool refused = std::string(limit) == "1";
    EXPECT_EQ(run.err.find("above the budget") != std::string::npos, refused) << run.err;
    EXPECT_EQ(strings(parse(run.out).get("missingTextures")).size(), refused ? 1u : 0u) << run.out;
  }
}

TEST(PreviewCommand, RendersTheFolderImportAtTheSizeAsked) {
  const std::string folder = (fs::temp_directory_path() / "folder-preview").generic_string();
  const HostRun run = runPbrHost(
      {"import-folder", kExamples + "/textures/brick_wall", "--preview", folder, "--size", "32", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> images = strings(parse(run.out).get("preview").get("images"));
  // A folder import builds a single material, so it gives one image, with index 000.
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(fs::path(images[0]).filename().string(), "000-brick_wall.png");
  const host::DecodedImage d = host::decodeImageFile(images[0]);
  ASSERT_TRUE(d.image) << d.problem;
  EXPECT_EQ(d.image->width(), 32);
  EXPECT_TRUE(fs::exists(folder + "/index.html"));
  // The contact sheet is written even when there is only one image.
  EXPECT_TRUE(fs::exists(folder + "/contact-sheet.png"));
}

// --reference renders the same ball by brute force: a flat matte albedo
// differs from the preview by little, and not by nothing.
TEST(PreviewCommand, ReferenceRendersTheSameBallByBruteForce) {
  const fs::path textures = fs::temp_directory_path() / "reference-flat";
  fs::create_directories(textures);
  const std::vector<uint8> rgb(4 * 4 * 3, 150);
  std::string problem;
  ASSERT_TRUE(host::writePngFile((textures / "flat_albedo.png").generic_string(), 4, 4, rgb.data(), problem)) << problem;
  const std::vector<uint8> matte(4 * 4 * 3, 0);
  ASSERT_TRUE(host::writePngFile((textures / "flat_gloss.png").generic_string(), 4, 4, matte.data(), problem)) << problem;
  const auto render = [&](const char* name, bool reference) {
    const std::string folder = (fs::temp_directory_path() / name).generic_string();
    std::vector<std::string> args = {"import-folder", textures.generic_string(), "--set", "gloss=flat_gloss.png",
                                     "--preview", folder, "--size", "16", "--json"};
    if (reference) args.push_back("--reference");
    const HostRun run = runPbrHost(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return host::decodeImageFile(strings(parse(run.out).get("preview").get("images")).at(0));
  };
  const host::DecodedImage a = render("reference-fast", false), b = render("reference-slow", true);
  ASSERT_TRUE(a.image && b.image);
  double sum = 0;
  int differ = 0;
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) {
      const TColorRGBA p = host::sampleTexture(*a.image, (x + 0.5f) / 16, (y + 0.5f) / 16, false, false);
      const TColorRGBA q = host::sampleTexture(*b.image, (x + 0.5f) / 16, (y + 0.5f) / 16, false, false);
      sum += std::fabs(p.g - q.g) * 255.0;
      differ += p.g != q.g ? 1 : 0;
    }
  EXPECT_LT(sum / 64.0, 4.0);
  EXPECT_GT(differ, 0);
}

// A texture not found and one found but not an image: the ball renders and
// both are listed, the undecodable one after the others and only with
// --preview; the page lists both under the master shader.
TEST(PreviewCommand, ListsTexturesNotFoundAndNotDecodable) {
  const fs::path library = fs::temp_directory_path() / "preview-library";
  // The search finds this file but the decoder rejects it, unlike missing.png, which is never
  // created.
  writeFile(library / "Runtime" / "Textures" / "found.png", "not an image");
  const std::string scene = writeFile(
      fs::temp_directory_path() / "crate.qmx",
      R"({"scene": {"materials": [{"id": "Crate", "extra": [{"type": "studio/material/uber_iray", "channels": [)"
      R"({"channel": {"id": "diffuse", "current_value": [1, 1, 1], "image": "/Runtime/Textures/found.png"}},)"
      R"({"channel": {"id": "Normal Map", "current_value": 1, "image": "/Runtime/Textures/missing.png"}}]}]}]}})");
  const std::string folder = (fs::temp_directory_path() / "crate-preview").generic_string();
  const std::vector<std::string> import = {"import-scene", scene, "--content", library.generic_string(), "--json"};
  std::vector<std::string> withPreview = import;
  withPreview.insert(withPreview.end(), {"--preview", folder});
  const HostRun run = runPbrHost(withPreview);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const picojson::value doc = parse(run.out);
  const std::vector<std::string> missing = strings(doc.get("missingTextures"));
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0], "/Runtime/Textures/missing.png");
  // Only the file name is compared, which leaves open in what form the folder is listed.
  EXPECT_EQ(fs::path(missing[1]).filename().string(), "found.png");
  EXPECT_NE(run.err.find("found.png: cannot be decoded: "), std::string::npos) << run.err;
  // The count covers only files that were not found. The list holds two entries, but the
  // undecodable one has its own message.
  EXPECT_NE(run.err.find("1 texture file was not found"), std::string::npos) << run.err;
  EXPECT_TRUE(host::decodeImageFile(strings(doc.get("preview").get("images"))[0]).image);
  std::string page = readFile(doc.get("preview").get("page").get<std::string>());
  // The page puts <wbr> break points into long paths. Removing them, five characters each, lets
  // the searches below match whole paths. The search resumes at the same position because another
  // may have moved up to it.
  for (size_t at = page.find("<wbr>"); at != std::string::npos; at = page.find("<wbr>", at)) page.erase(at, 5);
  EXPECT_NE(page.find("<li class=\"path\">/Runtime/Textures/missing.png</li>"), std::string::npos);
  EXPECT_NE(page.find("found.png (cannot be decoded)"), std::string::npos);

  // Without --preview no image is decoded, so found.png passes as found.
  const HostRun without = runPbrHost(import);
  EXPECT_EQ(strings(parse(without.out).get("missingTextures")), std::vector<std::string>{missing[0]});
}

// A light probe of the user's own lights the ball from where its light is,
// and the exposure scales it; an image that cannot be written after the
// import leaves the output printed, says why in one line and exits with 5.
TEST(PreviewCommand, LightProbeExposureAndFilesThatCannotBeWritten) {
  // A probe lit only below the horizon: the ball is lit from below.
  std::vector<uint8> probe;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) probe.insert(probe.end(), 3, y >= 8 ? 255 : 0);
  const std::string probePath = (fs::temp_directory_path() / "below.png").generic_string();
  std::string problem;
  ASSERT_TRUE(host::writePngFile(probePath, 32, 16, probe.data(), problem)) << problem;
  const std::string scene = writeFile(
      fs::temp_directory_path() / "grey.qmx",
      R"({"scene": {"materials": [{"id": "Grey", "extra": [{"type": "studio/material/uber_iray", "channels": [)"
      R"({"channel": {"id": "diffuse", "current_value": [0.5, 0.5, 0.5]}}]}]}]}})");
  const auto render = [&](const std::vector<std::string>& options) {
    const std::string folder = (fs::temp_directory_path() / "probe-preview").generic_string();
    std::vector<std::string> args = {"import-scene", scene, "--json", "--preview", folder, "--size", "32"};
    args.insert(args.end(), options.begin(), options.end());
    const HostRun run = runPbrHost(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const host::DecodedImage image = host::decodeImageFile(strings(parse(run.out).get("preview").get("images"))[0]);
    const auto grey = [&](float u, float v) {
      return host::sampleTexture(*image.image, u, v, false, false).g;
    };
    return std::pair<float, float>{grey(0.5f, 0.75f), grey(0.5f, 0.25f)};  // top, bottom of the ball
  };
  const auto [studioTop, studioBottom] = render({});
  EXPECT_GT(studioTop, studioBottom);
  const auto [probeTop, probeBottom] = render({"--environment", probePath});
  EXPECT_GT(probeBottom, probeTop + 0.2f);
  const auto [darkerTop, darkerBottom] = render({"--environment", probePath, "--exposure", "-2"});
  EXPECT_LT(darkerBottom, probeBottom - 0.1f);
  EXPECT_LE(darkerTop, probeTop);

  const std::string folder = (fs::temp_directory_path() / "taken-preview").generic_string();
  fs::remove_all(folder);
  fs::create_directories(folder + "/000-Grey PBR.png");  // a folder where the image should go
  // (as if an earlier preview had written it, or the folder is not taken)
  std::ofstream(folder + "/preview-manifest.txt") << "000-Grey PBR.png\n";
  const HostRun run = runPbrHost({"import-scene", scene, "--json", "--preview", folder, "--size", "16"});
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_EQ(parse(run.out).get("status").get<std::string>(), "0x00000000");
  EXPECT_FALSE(parse(run.out).contains("preview"));
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err.rfind("pbr-host: import-scene: ", 0), 0u) << run.err;
}

// Bad sizes and folders that cannot be written end the run with exit 2 and
// a reason before anything is imported or printed.
TEST(PreviewCommand, BadOptionsAreUsageErrorsBeforeTheImport) {
  const std::string file = writeFile(fs::temp_directory_path() / "a-file", "x");
  const std::string folder = (fs::temp_directory_path() / "bad-options").generic_string();
  const std::string scene = kExamples + "/scenes/sample.qmx";
  const std::vector<std::vector<std::string>> cases = {
      {"--preview", folder, "--size", "0"},   {"--preview", folder, "--size", "1"},
      {"--preview", folder, "--size", "5000"}, {"--preview", folder, "--size", "big"},
      {"--preview", folder, "--size", ""},    {"--preview", folder, "--size", "-64"},
      {"--preview", folder, "--size", "64.5"}, {"--preview", folder, "--size"},
      {"--size", "64"},                       {"--preview"},
      {"--preview", file},                    {"--preview", file + "/below"},
      {"--preview", folder, "--samples", "0"}, {"--preview", folder, "--samples", "65"},
      {"--preview", folder, "--exposure", "bright"}, {"--preview", folder, "--exposure", "nan"},
      {"--samples", "4"},                     {"--exposure", "1"},
      {"--reference"},
      {"--preview", folder, "--environment", file}, {"--preview", folder, "--environment", folder + "/none.hdr"},
  };
  for (const std::vector<std::string>& options : cases) {
    for (const char* command : {"import-scene", "import-folder"}) {
      std::vector<std::string> args = {command, command == std::string("import-scene") ? scene
                                                                                       : kExamples + "/textures/brick_wall"};
      args.insert(args.end(), options.begin(), options.end());
      SCOPED_TRACE(::testing::PrintToString(args));
      const HostRun run = runPbrHost(args);
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.rfind("pbr-host: ", 0), 0u) << run.err;
    }
  }
  EXPECT_FALSE(fs::exists(folder + "/index.html"));
}

}  // namespace
