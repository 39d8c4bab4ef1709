// What import-folder says about its dialog: the file each role holds and
// why, every image left unused with the reason, a warning for a normal map
// in the other convention, and a hint when the images lie a folder down.
#include <gtest/gtest.h>
#include <picojson.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostCommand.h"
#include "JsonTestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HostRun;
using testing_support::runPbrHost;

// This folder holds a packed arm image, a disp image and normal maps in both conventions, so one
// import brings out three different reasons for leaving a file unused.
const std::string kStoneWall = std::string(PBR_SOURCE_DIR) + "/examples/textures/stone_wall";

// Comparisons made on a parsed and reserialized value ignore spacing and member order, while the
// order of array elements still counts. Anything about layout or member order has to be looked for
// in run.out itself.
picojson::value parse(const std::string& text) { return testing_support::parseJson(text); }
// JSON text with its members in picojson's order, to compare with a value.
std::string json(const std::string& text) { return parse(text).serialize(); }

// A fresh folder below the temp directory with empty files of the given
// relative paths.
fs::path fixture(const std::string& name, const std::vector<std::string>& files) {
  // The folder name depends on the fixture name alone, so two tests must not use the same one.
  const fs::path root = fs::path(::testing::TempDir()) / ("pbr_preselection_" + name);
  // Clears what an earlier run may have left: a failing ASSERT returns from a test before it
  // reaches its own remove_all.
  fs::remove_all(root);
  fs::create_directories(root);
  for (const std::string& f : files) {
    // For "textures/rock_diff_2k.png" this makes textures. For "scene.blend" the parent is the
    // root itself, which already exists, and that is no error.
    fs::create_directories((root / f).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // host starts. Its content is the single letter x and no picture, so what the tests expect of
    // these files rests on their names.
    std::ofstream(root / f) << "x";
  }
  return root;
}

TEST(FolderPreselection, SaysWhatEachRoleHoldsAndWhyAndWhatItLeftOut) {
  const HostRun run = runPbrHost({"import-folder", kStoneWall, "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const picojson::value doc = parse(run.out);
  // The rows come in a fixed role order, on which the get(0), get(1) and get(2) of this file rely:
  // albedo, gloss, normal. The words are the matching part of the file name with its underscore
  // turned into a space, so stone_wall_nor_gl_1k.png gives "nor gl". Displacement stays <None>
  // although the folder has a disp image; that image shows up among the unused ones.
  EXPECT_EQ(doc.get("preselection").serialize(),
            json(R"([{"role":"albedo","file":"stone_wall_diff_1k.png","rule":"words","words":"diff"},)"
                 R"({"role":"gloss","file":"stone_wall_rough_1k.png","rule":"words","words":"rough"},)"
                 R"({"role":"normal","file":"stone_wall_nor_gl_1k.png","rule":"words","words":"nor gl"},)"
                 R"({"role":"metal","file":"<None>","rule":"none"},)"
                 R"({"role":"occlusion","file":"stone_wall_ao_1k.png","rule":"words","words":"ao"},)"
                 R"({"role":"displacement","file":"<None>","rule":"none"}])"));
  // The rows stand in file name order: arm, disp, nor_dx. The ao, diff, rough and nor_gl images
  // are absent because a role holds each of them.
  EXPECT_EQ(doc.get("unused").serialize(),
            json(R"([{"file":"stone_wall_arm_1k.png","why":"packed","detail":"occlusion, roughness, metalness"},)"
                 R"({"file":"stone_wall_disp_1k.png","why":"displacement","detail":""},)"
                 R"({"file":"stone_wall_nor_dx_1k.png","why":"other-convention","detail":"DirectX style"}])"));
  // After "dialog", before "missingTextures"; the members in their order.
  EXPECT_NE(run.out.find("\"role\": \"albedo\",\n      \"file\": \"stone_wall_diff_1k.png\",\n      \"rule\": "
                         "\"words\",\n      \"words\": \"diff\"\n"),
            std::string::npos);
  // A row with nothing to add still writes its detail member, as an empty string.
  EXPECT_NE(run.out.find("\"file\": \"stone_wall_disp_1k.png\",\n      \"why\": \"displacement\",\n      "
                         "\"detail\": \"\"\n"),
            std::string::npos);
  // The newline and two spaces in front tie each search to a member at the top level of the
  // document, so a nested member of the same name cannot match.
  EXPECT_LT(run.out.find("\n  \"dialog\":"), run.out.find("\n  \"preselection\":"));
  EXPECT_LT(run.out.find("\n  \"unused\":"), run.out.find("\n  \"missingTextures\":"));
  // The gloss role was filled by a rough image, and the dialog's roughness switch has to agree
  // with that.
  EXPECT_TRUE(doc.get("dialog").get("isRoughness").get<bool>());

  const HostRun readable = runPbrHost({"import-folder", kStoneWall});
  ASSERT_EQ(readable.exitCode, 0);
  // Only the end of the readable output is fixed here, from the first role to the status line;
  // whatever is printed before it may change freely.
  const std::string tail =
      "albedo: stone_wall_diff_1k.png (words \"diff\")\n"
      "gloss: stone_wall_rough_1k.png (words \"rough\")\n"
      "normal: stone_wall_nor_gl_1k.png (words \"nor gl\")\n"
      "metal: <None>\n"
      "occlusion: stone_wall_ao_1k.png (words \"ao\")\n"
      "displacement: <None>\n"
      "unused: stone_wall_arm_1k.png: packed map (occlusion, roughness, metalness)\n"
      "unused: stone_wall_disp_1k.png: height or displacement map (kept in \"Disp\" by hand, never built)\n"
      "unused: stone_wall_nor_dx_1k.png: second normal map, DirectX style (the host reads OpenGL style)\n"
      "status 0x00000000\n";
  // Must come before the substr: the sizes are unsigned, so a shorter output would wrap the
  // subtraction to a huge offset and substr would throw.
  ASSERT_GE(readable.out.size(), tail.size());
  EXPECT_EQ(readable.out.substr(readable.out.size() - tail.size()), tail) << readable.out;

  // The keyword rule names its keyword.
  const HostRun brick = runPbrHost({"import-folder", std::string(PBR_SOURCE_DIR) + "/examples/textures/brick_wall", "--json"});
  EXPECT_EQ(parse(brick.out).get("preselection").get(1).serialize(),
            json(R"({"role":"gloss","file":"brick_wall_roughness.png","rule":"keyword","words":"roughness"})"));
  // With no image left over the member is still there, as an empty array.
  EXPECT_EQ(parse(brick.out).get("unused").serialize(), "[]");
}

TEST(FolderPreselection, WhatTheUserChangedIsSetAndAnOtherConventionNormalMapWarns) {
  // One role is given another file and one is emptied. Both replaced images then move to the
  // unused list as duplicates: the nor_gl image names the file that took its place, while the diff
  // image has an empty detail because nothing did.
  const HostRun run = runPbrHost({"import-folder", kStoneWall, "--set", "normal=stone_wall_nor_dx_1k.png", "--set",
                                  "albedo=<None>", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const picojson::value doc = parse(run.out);
  // A role emptied by hand reads "set", unlike a role that found no file, which reads "none".
  // Neither has a words member.
  EXPECT_EQ(doc.get("preselection").get(0).serialize(), json(R"({"role":"albedo","file":"<None>","rule":"set"})"));
  EXPECT_EQ(doc.get("preselection").get(2).serialize(),
            json(R"({"role":"normal","file":"stone_wall_nor_dx_1k.png","rule":"set"})"));
  // The module's choices the user replaced are unused, beside what won.
  EXPECT_EQ(doc.get("unused").serialize(),
            json(R"([{"file":"stone_wall_arm_1k.png","why":"packed","detail":"occlusion, roughness, metalness"},)"
                 R"({"file":"stone_wall_diff_1k.png","why":"duplicate","detail":""},)"
                 R"({"file":"stone_wall_disp_1k.png","why":"displacement","detail":""},)"
                 R"({"file":"stone_wall_nor_gl_1k.png","why":"duplicate","detail":"stone_wall_nor_dx_1k.png"}])"));
  // The whole of stderr is compared, so this warning is the only line there, and the exit code
  // above stays 0.
  EXPECT_EQ(run.err, "pbr-host: import-folder: " + kStoneWall +
                         ": stone_wall_nor_dx_1k.png is a DirectX-style normal map; the host reads OpenGL style "
                         "(+Y up), so its green channel is the other way round\n");

  // Ticking "IsRo" by hand changes the gloss role.
  const HostRun steel = runPbrHost(
      {"import-folder", std::string(PBR_SOURCE_DIR) + "/examples/textures/painted_steel", "--roughness", "--json"});
  // No --set names the gloss role here; --roughness alone makes its rule "set".
  EXPECT_EQ(parse(steel.out).get("preselection").get(1).serialize(),
            json(R"({"role":"gloss","file":"painted_steel_glossiness.png","rule":"set"})"));

  // A lone map in the other convention is chosen, with the same warning.
  const fs::path cliff = fixture("cliff", {"Cliff_Color.png", "Cliff_NormalDX.png"});
  const HostRun lone = runPbrHost({"import-folder", cliff.string(), "--json"});
  ASSERT_EQ(lone.exitCode, 0) << lone.err;
  // With no OpenGL-style rival the DirectX map takes the role by the ordinary words rule.
  // "NormalDX" is split where the case changes and lowered, giving "normal dx".
  EXPECT_EQ(parse(lone.out).get("preselection").get(2).serialize(),
            json(R"({"role":"normal","file":"Cliff_NormalDX.png","rule":"words","words":"normal dx"})"));
  EXPECT_NE(lone.err.find(": Cliff_NormalDX.png is a DirectX-style normal map;"), std::string::npos) << lone.err;
  fs::remove_all(cliff);
}

TEST(FolderPreselection, AFolderWhoseImagesLieInASubfolderGetsOneLineNamingIt) {
  const fs::path asset =
      fixture("asset", {"scene.blend", "notes/readme.txt", "textures/rock_diff_2k.png", "textures/rock_nor_gl_2k.png"});
  // The folder itself has only scene.blend, and notes has only a text file, so textures is the one
  // subfolder that can be named. Finding no images is a hint on stderr, not a failure: the exit
  // code is 0.
  const HostRun run = runPbrHost({"import-folder", asset.string()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "pbr-host: import-folder: " + asset.string() +
                         ": holds no images, but its subfolder textures/ does (pbr-host import-folder " +
                         asset.string() + "/textures)\n");
  // A folder with images of its own gets no such line.
  const HostRun below = runPbrHost({"import-folder", (asset / "textures").string(), "--json"});
  EXPECT_EQ(below.err, "");
  // Both images found a role, diff as albedo and nor_gl as normal, so none is left over.
  EXPECT_EQ(parse(below.out).get("unused").serialize(), "[]");
  fs::remove_all(asset);
}

}  // namespace
