// --export DIR [--export-format F] [--export-images M] of pbr-host's
// imports and check as other programs see them: the files, the "export"
// key, one line per material that lost something, and folders and options
// refused before anything is imported.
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
using testing_support::strings;

const std::string kExamples = std::string(PBR_SOURCE_DIR) + "/examples";

// Removes what an earlier run left and does not create the folder, so an export given this path
// has to make it. A test that needs the folder to exist creates it itself.
std::string freshFolder(const std::string& name) {
  const fs::path p = fs::path(::testing::TempDir()) / ("pbr_export_cmd_" + name);
  fs::remove_all(p);
  // Forward slashes on every platform, as the path goes on a command line.
  return p.generic_string();
}

// Counts how often part occurs, without overlaps; that is a number of lines when part stands once
// in a line. part must not be empty: the position would not move on and the loop would not end.
size_t lines(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

TEST(ExportCommand, WritesEveryMasterShaderOfTheSampleSceneAndSaysWhatWasLost) {
  const std::string folder = freshFolder("sample");
  const HostRun run = runPbrHost({"import-scene", kExamples + "/scenes/sample.qmx", "--content",
                                  kExamples + "/content", "--json", "--export", folder});
  // The parsing below needs the JSON document of a run that worked, so a failure ends the test
  // here.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const picojson::value doc = testing_support::parseJson(run.out);
  const picojson::value& exported = doc.get("export");
  const std::vector<std::string> documents = strings(exported.get("materialx"));
  const picojson::array& masters = doc.get("masterShaders").get<picojson::array>();
  // One document per master shader. The lists must also be of one length for the later check that
  // looks at the first document.
  ASSERT_EQ(documents.size(), masters.size());
  for (const std::string& d : documents) EXPECT_TRUE(fs::exists(d)) << d;
  EXPECT_TRUE(fs::exists(exported.get("gltf").get<std::string>()));
  EXPECT_TRUE(fs::exists(fs::path(folder) / "textures" / "Cloth_Bump.png"));
  // One stderr line per master shader that lost something, as "lost" lists them.
  const picojson::array& lost = exported.get("lost").get<picojson::array>();
  // Keeps the comparison below from passing as 0 equal to 0: the sample scene has to lose
  // something for this test to mean anything.
  EXPECT_FALSE(lost.empty());
  EXPECT_EQ(lines(run.err, ": lost in the export: "), lost.size()) << run.err;
  for (const picojson::value& entry : lost) {
    // JSON numbers are read as double, so the index is converted before it is used on the array.
    const size_t index = static_cast<size_t>(entry.get("masterShader").get<double>());
    // Has to stop the test, since the next line reads masters at this index.
    ASSERT_LT(index, masters.size());
    EXPECT_NE(run.err.find(masters[index].get("name").get<std::string>() + ": lost in the export: "), std::string::npos);
  }
  // The same import again into the folder it wrote replaces it.
  const HostRun again = runPbrHost({"import-scene", kExamples + "/scenes/sample.qmx", "--content",
                                    kExamples + "/content", "--export", folder, "--export-format", "gltf"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  // The second run asks for gltf alone, so a document of the first run that is still there would
  // mean the export was added to the old files instead of replacing them.
  EXPECT_FALSE(fs::exists(documents.front()));
  EXPECT_TRUE(fs::exists(fs::path(folder) / "materials.gltf"));
}

TEST(ExportCommand, LinkedImagesAreReferencedWhereTheyAre) {
  // Beside the tests, on the drive of the examples (a link cannot reach
  // across drives on Windows).
  const fs::path here = fs::current_path() / "pbr_export_cmd_link";
  // Clears what a run that stopped at the ASSERT below may have left, since the removal at the end
  // is not reached then.
  fs::remove_all(here);
  const std::string folder = here.generic_string();
  const HostRun run = runPbrHost({"import-folder", kExamples + "/textures/brick_wall", "--export", folder,
                                  "--export-images", "link", "--export-format", "mtlx"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // With "mtlx" as the format the other kind of file must be absent.
  EXPECT_FALSE(fs::exists(fs::path(folder) / "materials.gltf"));
  bool found = false;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".mtlx") continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A linked image is named by a relative path that climbs out of the export folder, so the
    // value starts with "../"; a copy inside the folder would not.
    found = text.find("value=\"../../") != std::string::npos || text.find("value=\"../") != std::string::npos;
    // Paths in the document use forward slashes under Windows too.
    EXPECT_EQ(text.find('\\'), std::string::npos);
  }
  EXPECT_TRUE(found);
  // This folder is in the current folder and not in the tests' temporary one, so it is removed
  // here.
  fs::remove_all(here);
}

TEST(ExportCommand, RefusesAForeignFolderAndStrayOptionsBeforeImporting) {
  const std::string folder = freshFolder("foreign");
  fs::create_directories(folder);
  // One file that no export made is enough for the folder to be refused.
  std::ofstream(fs::path(folder) / "mine.txt") << "keep";
  const std::string scene = kExamples + "/scenes/sample.qmx";
  // A command line and a part of the message it must give; the rest of stderr is left open here.
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"import-scene", scene, "--export", folder}, "holds files that no earlier export wrote"},
      {{"import-scene", scene, "--export-format", "gltf"}, "--export-format: goes with --export DIR"},
      {{"import-scene", scene, "--export", freshFolder("x"), "--export-format", "usd"}, "mtlx, gltf or both"},
      {{"import-folder", kExamples + "/textures/brick_wall", "--export-images", "copy"}, "goes with --export DIR"},
  };
  for (const Case& c : cases) {
    const HostRun run = runPbrHost(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // An empty stdout, even from a command that normally reports its import there, shows that the
    // refusal came first.
    EXPECT_EQ(run.out, "");
  }
  // Checked after all the cases: the refused export must leave the user's file in place.
  EXPECT_TRUE(fs::exists(fs::path(folder) / "mine.txt"));
}

TEST(ExportCommand, CheckWritesOneFolderPerSceneFile) {
  const std::string folder = freshFolder("check");
  // Both runs use this one list, so the second meets exactly the folder the first wrote. Two jobs
  // let the scene files be worked on side by side.
  const std::vector<std::string> args = {"check", kExamples + "/scenes", std::string(PBR_SOURCE_DIR) + "/tests/fixtures",
                                         "--content", kExamples + "/content", "--jobs", "2", "--export", folder};
  const HostRun run = runPbrHost(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Again into the folder it wrote: every file's folder is replaced.
  const HostRun again = runPbrHost(args);
  EXPECT_EQ(again.exitCode, 0) << again.err << again.out;
  // The folders are named by a number of four digits from 0000. Two of them show that the files
  // did not write over each other's export.
  EXPECT_TRUE(fs::exists(fs::path(folder) / "files" / "0000" / "materials.gltf"));
  EXPECT_TRUE(fs::exists(fs::path(folder) / "files" / "0001" / "materials.gltf"));
  // Unlike import-scene, check is expected to keep losses in the export off stderr.
  EXPECT_EQ(lines(run.err, "lost in the export"), 0u) << run.err;
}

}  // namespace
