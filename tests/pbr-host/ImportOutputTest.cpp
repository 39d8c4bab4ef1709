// The output of pbr-host's imports as other programs read it: the missing
// textures, text that is valid UTF-8 whatever the scene holds, the number
// form, and the words beside each code in the readable tree.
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

// Runs the imports and shade, then reads their output in two ways. Parsed JSON gives the values,
// while searches in the raw text check what parsing loses: the order of keys, the spelling of
// numbers and the indentation. The fixture supplies a small library and a scene that needs one
// texture from it and one that it lacks. Tests of other subjects write a scene of their own or use
// the bundled examples.
const std::string kExamples = std::string(PBR_SOURCE_DIR) + "/examples";

// Creates the parent folders and replaces any file of that name. The stream is a temporary, closed
// at the end of its statement, so the file is complete before a run reads it.
std::string writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// One uber material whose base colour and normal map are images.
std::string sceneWithImages(const std::string& id, const std::string& colorImage, const std::string& normalImage) {
  // The arguments are pasted in without JSON escaping, so a quote or backslash in them would break
  // the scene. The normal image also serves the metallic channel, which makes one path be asked
  // for twice.
  return R"({"scene": {"materials": [{"id": ")" + id +
         R"(", "extra": [{"type": "studio/material/uber_iray", "channels": [)"
         R"({"channel": {"id": "diffuse", "current_value": [1, 1, 1], "image": ")" +
         colorImage + R"("}}, {"channel": {"id": "Normal Map", "current_value": 1, "image": ")" + normalImage +
         R"("}}, {"channel": {"id": "Metallic Weight", "current_value": 1, "image": ")" + normalImage +
         R"("}}]}]}]}})";
}

using testing_support::strings;
picojson::value parse(const std::string& text) { return testing_support::parseJson(text); }

// Writes the library and the scene anew before each test. The member scene holds the path of the
// scene file, not its text.
class ImportOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    library = fs::temp_directory_path() / "library";
    // The import counts this file as found although its bytes are no image: without --preview, it
    // is enough that the file exists.
    writeFile(library / "Runtime" / "Textures" / "found.png", "not decoded");
    scene = writeFile(fs::temp_directory_path() / "crate.qmx",
                      sceneWithImages("Crate", "/Runtime/Textures/found.png", "/Runtime/Textures/missing.png"));
  }
  fs::path library;
  std::string scene;
};

TEST_F(ImportOutput, ListsEachTextureNotFoundOnceAndWarnsOnce) {
  const HostRun run = runPbrHost({"import-scene", scene, "--content", library.string(), "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const picojson::value doc = parse(run.out);
  // Two channels use missing.png, yet it is listed once.
  EXPECT_EQ(strings(doc.get("missingTextures")), std::vector<std::string>{"/Runtime/Textures/missing.png"});
  EXPECT_NE(run.out.find("/Runtime/Textures/found.png\""), std::string::npos);  // resolved in the library
  // The new key comes last.
  EXPECT_GT(run.out.find("\n  \"missingTextures\":"), run.out.find("\n  \"masterShaders\":"));
  // The whole of stderr is compared, so a second warning for the second channel would fail here.
  // One file takes the singular wording.
  EXPECT_EQ(run.err, "pbr-host: import-scene: " + scene +
                        ": 1 texture file was not found (listed under \"missingTextures\"); "
                        "none of the --content folders holds them\n");

  // Without the library neither is found: in the order first looked for.
  const HostRun readable = runPbrHost({"import-scene", scene});
  // Missing textures are only a warning; the exit code stays 0.
  EXPECT_EQ(readable.exitCode, 0);
  EXPECT_NE(readable.out.find("missing textures (2):\n"
                              "  /Runtime/Textures/found.png\n"
                              "  /Runtime/Textures/missing.png\n"
                              "status 0x00000000\n"),
            std::string::npos)
      << readable.out;
  EXPECT_NE(readable.err.find("2 texture files were not found"), std::string::npos);
  // No --content was given this time, so the warning names the option instead of saying that the
  // given folders lack the files.
  EXPECT_NE(readable.err.find("--content DIR"), std::string::npos);
}

TEST_F(ImportOutput, TheFolderImportListsNoRoleLeftAtNone) {
  // Setting a role to <None> is a choice and not a failed search, so it adds nothing to the list
  // and causes no warning.
  const HostRun run = runPbrHost(
      {"import-folder", kExamples + "/textures/brick_wall", "--set", "albedo=<None>", "--set", "metal=<None>", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(parse(run.out).get("missingTextures").get<picojson::array>().empty());
  // find returns npos, the largest value, for an absent key, so this comparison proves the order
  // only because the line above has already read the key as an array.
  EXPECT_GT(run.out.find("\n  \"missingTextures\":"), run.out.find("\n  \"dialog\":"));
  EXPECT_EQ(run.err, "");
}

// Each master shader lists the textures its own build missed: its share of
// the top-level list, a path missed by two materials in both shares. The
// readable tree numbers the master shaders and lists the share under each.
TEST_F(ImportOutput, EachMasterShaderListsTheTexturesItsBuildMissed) {
  // Plain has no textures and stands between the two that share a path, so a list carried over
  // from the material before it would show up at index 1.
  const std::string two = R"({"scene": {"materials": [)"
                          R"({"id": "Skin", "extra": [{"type": "studio/material/uber_iray", "channels": [)"
                          R"({"channel": {"id": "diffuse", "current_value": [1, 1, 1], "image": "/T/shared.png"}}]}]},)"
                          R"({"id": "Plain"},)"
                          R"({"id": "Cloth", "extra": [{"type": "studio/material/uber_iray", "channels": [)"
                          R"({"channel": {"id": "diffuse", "current_value": [1, 1, 1], "image": "/T/shared.png"}},)"
                          R"({"channel": {"id": "Normal Map", "current_value": 1, "image": "/T/own.png"}}]}]}]}})";
  const std::string file = writeFile(fs::temp_directory_path() / "two.qmx", two);
  const HostRun json = runPbrHost({"import-scene", file, "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const picojson::value doc = parse(json.out);
  // The top-level list merges the shares in the order first met: shared.png from Skin, then
  // own.png from Cloth, with the second shared.png dropped.
  EXPECT_EQ(strings(doc.get("missingTextures")), (std::vector<std::string>{"/T/shared.png", "/T/own.png"}));
  const picojson::array& masters = doc.get("masterShaders").get<picojson::array>();
  ASSERT_EQ(masters.size(), 3u);
  EXPECT_EQ(strings(masters[0].get("missingTextures")), std::vector<std::string>{"/T/shared.png"});
  EXPECT_EQ(strings(masters[1].get("missingTextures")), std::vector<std::string>{});
  EXPECT_EQ(strings(masters[2].get("missingTextures")), (std::vector<std::string>{"/T/shared.png", "/T/own.png"}));
  // After "root".
  EXPECT_GT(json.out.find("\"missingTextures\": [\n        \"/T/shared.png\""), json.out.find("\"root\""));

  const HostRun readable = runPbrHost({"import-scene", file});
  const std::string stands = "  not found, so the scene's number or colour stands in for them:\n";
  // The share is printed between the name and the first component, indented two spaces deeper than
  // its heading.
  EXPECT_NE(readable.out.find("[0] Skin PBR\n" + stands + "    /T/shared.png\n  component Crvl"), std::string::npos)
      << readable.out;
  // With nothing missed, the component follows the name directly and the heading is left out.
  EXPECT_NE(readable.out.find("[1] Plain PBR\n  component Crvl"), std::string::npos);
  EXPECT_NE(readable.out.find("[2] Cloth PBR\n" + stands + "    /T/shared.png\n    /T/own.png\n"), std::string::npos);
}

TEST_F(ImportOutput, NamesThatAreNotUtf8ReadBackWithReplacementCharacters) {
  // U+FFFD, the replacement character, in UTF-8.
  const std::string r = "\xEF\xBF\xBD";
  // \xFF can never occur in UTF-8, and the first \xC3 opens a two-byte sequence that the space
  // after it does not complete. The last \xC3\xAB is a valid pair and has to come through
  // unchanged.
  const std::string file = writeFile(fs::temp_directory_path() / "names.qmx",
                                     sceneWithImages("Bad\xFFName\xC3 Zo\xC3\xAB", "/Runtime/Textures/\xFE.png",
                                                     "/Runtime/Textures/n.png"));
  const HostRun json = runPbrHost({"import-scene", file, "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const picojson::value doc = parse(json.out);
  // Each bad byte becomes one replacement character, and the space after the lone \xC3 is kept.
  EXPECT_EQ(doc.get("masterShaders").get(0).get("name").get<std::string>(), "Bad" + r + "Name" + r + " Zo\xC3\xAB PBR");
  EXPECT_EQ(strings(doc.get("missingTextures")),
            (std::vector<std::string>{"/Runtime/Textures/" + r + ".png", "/Runtime/Textures/n.png"}));

  const HostRun readable = runPbrHost({"import-scene", file});
  EXPECT_NE(readable.out.find("[0] Bad" + r + "Name" + r + " Zo\xC3\xAB PBR\n"), std::string::npos);
  EXPECT_NE(readable.out.find("  /Runtime/Textures/" + r + ".png\n"), std::string::npos);
  // The replacement character is made of EF, BF and BD, so finding FF or FE here would mean that a
  // raw byte got through.
  EXPECT_EQ(readable.out.find('\xFF'), std::string::npos);
  EXPECT_EQ(readable.out.find('\xFE'), std::string::npos);
}

// Floats print in their shortest form; integers as they were.
TEST_F(ImportOutput, NumbersAreShortestFloatsAndIntegersStayIntegers) {
  const HostRun shade = runPbrHost({"shade", kExamples + "/shade/cases.json"});
  ASSERT_EQ(shade.exitCode, 0) << shade.err;
  // The comma or line end after a number is part of the search, so 0.85 cannot match the start of
  // a longer number and 1 cannot match 1.0. JSON has no literal for NaN, hence the string.
  for (const char* text : {"\"reflectionLevel\": 0.85,", "\"reflectionMode\": 1,", "\"lightFlags\": 7\n",
                           "\"value\": 0.5\n", "\"value\": \"nan\"\n"})
    EXPECT_NE(shade.out.find(text), std::string::npos) << text;
  // This is what the float nearest to 0.85 looks like when printed with nine digits.
  EXPECT_EQ(shade.out.find("0.850000024"), std::string::npos);

  const HostRun folder = runPbrHost({"import-folder", kExamples + "/textures/brick_wall"});
  EXPECT_NE(folder.out.find("reflectivity: {\"value\": 0.2}\n"), std::string::npos) << folder.out;
}

TEST_F(ImportOutput, TheReadableTreeNamesEveryCodeInWords) {
  const HostRun folder = runPbrHost({"import-folder", kExamples + "/textures/brick_wall"});
  ASSERT_EQ(folder.exitCode, 0) << folder.err;
  // The leading line break and spaces are part of each text, so the depth of a node is checked
  // along with its words.
  for (const char* line : {"\n  component stuv (shader wrapper)\n", "\n    shch inner shader: component Crvl (lighting model)\n",
                           "\n        normal: component PBRn (metal normal)\n",
                           "\n          Sh00 normal: component nmap (normal map)\n", "\n      Sh01 metalness: {",
                           "\n      Sh02 ambient occlusion: {", "\n          Sh00 base colour: {"})
    EXPECT_NE(folder.out.find(line), std::string::npos) << line << folder.out;

  // The sample scene supplies the operators and the refraction nodes; its texts are searched
  // without their indentation.
  const HostRun sample = runPbrHost({"import-scene", kExamples + "/scenes/sample.qmx", "--content", kExamples + "/content"});
  ASSERT_EQ(sample.exitCode, 0) << sample.err;
  for (const char* text : {": op smul (multiply)\n", ": op smin (subtract: first minus second)\n",
                           "refraction: component tran (refraction)\n", "Sh00 weight: ",
                           "refractionIndex: component IORS (index of refraction)\n", "IORV index: 1.52\n"})
    EXPECT_NE(sample.out.find(text), std::string::npos) << text;
  // The list is reported even when empty, as the word none directly before the status.
  EXPECT_NE(sample.out.find("\nmissing textures: none\nstatus 0x00000000\n"), std::string::npos);
}

}  // namespace
