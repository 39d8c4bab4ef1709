// The folder import command as the host drives it: prepare and its folder
// dialog, the data block, dialog events, perform on what the dialog holds,
// and what pbr-host import-folder prints for the example texture set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "FolderImportHarness.h"
#include "SessionTest.h"
#include "scene/HostNodes.h"
#include "HostCommand.h"

using namespace buildertest;

namespace {

// "import-folder" goes in front, so callers pass only what follows the subcommand:
// runHost({kBrickWall, "--json"}) runs import-folder with the folder and then --json. The vector
// is a by-value copy, so the insertion does not reach the caller.
testing_support::HostRun runHost(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "import-folder");
  return testing_support::runPbrHost(arguments);
}

// The fixture for imports driven through the command's interfaces. `run` keeps the command and its
// dialog between steps, so a test can change the dialog after prepare and before perform.
class FolderImportCommand : public testing_support::SessionTest {
 protected:
  // `run` itself lives until the fixture is destroyed, so its references to host objects are
  // dropped through this hook instead.
  void releaseFixture() override { run.release(); }
  picojson::value surface() {
    // The path starts at master shader 0, goes through the wrapper's "shch" to the lighting
    // shader, and through that one's "Sh00" to the surface. It fits only a tree built with the
    // wrapper at its root.
    return at(masterShaders(session), {"0", "root", "params", "shch", "params", "Sh00", "surface"});
  }
  // The tree of a set without any file: the constants and nothing else.
  void expectFallbackTree() {
    const picojson::value s = surface();
    EXPECT_EQ(at(s, {"color"}).serialize(), "{\"value\":1}");
    // The JSON number is a double and 0.2f widened to double is not 0.2, so the value is narrowed
    // to float before the comparison.
    EXPECT_EQ(static_cast<float>(at(s, {"reflectivity", "value"}).get<double>()), 0.2f);
    EXPECT_EQ(at(s, {"glossiness"}).serialize(), "{\"value\":1}");
    for (const char* empty : {"normal", "reflection", "refraction", "refractionIndex", "emission", "opacity"})
      EXPECT_TRUE(at(s, {empty}).is<picojson::null>()) << empty;
    // Metal reflection and occlusion also enter the lighting shader directly, as "Sh01" and
    // "Sh02". Looking at the surface alone would miss a leftover there.
    const picojson::value lighting = at(masterShaders(session), {"0", "root", "params", "shch", "params"});
    EXPECT_TRUE(at(lighting, {"Sh01"}).is<picojson::null>());
    EXPECT_TRUE(at(lighting, {"Sh02"}).is<picojson::null>());
  }

  FolderImport run{session};
};

TEST_F(FolderImportCommand, NewCommandOffersItsInitialDataBlock) {
  // The command is created by hand and prepare is not called, so the block is read with its
  // initial values, before a folder or a popup can change it.
  run.command = session.create<I3DExSceneCommand>(host::classids::kImportDirectory);
  ASSERT_TRUE(run.command);
  run.exchanger = run.command.query<IExDataExchanger>();
  ASSERT_TRUE(run.exchanger);
  EXPECT_EQ(run.exchanger->dialogDataSize(), 280);
  const auto* block = static_cast<const uint8*>(run.exchanger->dialogDataAddress());
  real32 amount = 0;
  // The block is addressed as raw bytes, so the float is copied out with memcpy instead of being
  // read through a cast pointer, which would break the aliasing rules.
  std::memcpy(&amount, block + 204, sizeof amount);
  EXPECT_EQ(amount, 0.1f);
  // The offsets fit the 32-byte string size: two strings end at 64, a flag padded to 8 bytes
  // brings the next string to 72, and four more strings end at 72 + 4 * 32 = 200.
  EXPECT_EQ(block[64], 0);
  EXPECT_EQ(block[200], 0);
  // File names start as empty strings. That differs from "<None>", which the block holds once a
  // dialog with that entry selected has been confirmed.
  EXPECT_EQ(run.block().compact(),
            "{\"albedoFile\": \"\", \"glossFile\": \"\", \"isRoughness\": false, \"normalFile\": \"\", "
            "\"metalFile\": \"\", \"occlusionFile\": \"\", \"displacementFile\": \"\", \"folderPath\": \"\", "
            "\"folderName\": \"\"}");
  // It answers its class ID with itself and the scene-command defaults.
  TMCCountedPtr<IMCUnknown> self;
  EXPECT_EQ(run.command->QueryInterface(host::classids::kImportDirectory, self.putVoid()), mcerr::kNoErr);
  EXPECT_EQ(run.command->validate(), 0);
  EXPECT_EQ(run.command->undo(), 0);
  EXPECT_EQ(run.command->redo(), 0);
  EXPECT_TRUE(run.command->canUndo());
}

TEST_F(FolderImportCommand, CancelledFolderDialogEndsPrepareWithoutADialogOrABuild) {
  EXPECT_EQ(run.start(std::nullopt), mcerr::kNotCarriedOut);
  // The whole list is compared, so a second prompt would fail the test just as a missing one
  // would.
  EXPECT_EQ(session.dialogs().prompts, std::vector<std::string>{"please locate import directory"});
  EXPECT_TRUE(run.dialog.popup(fourCC("Albe"))->items.empty());
  EXPECT_TRUE(session.scene().masterShaders.empty());
}

TEST_F(FolderImportCommand, EmptyFolderOffersOnlyNoneAndBuildsTheFallbacks) {
  // The folder does hold two files, but neither is a texture, so neither may show up in a popup.
  // The space in its name has to survive into the master shader's name.
  FixtureFolder folder({"readme.txt", "scene.qmx"}, "Empty Set");
  ASSERT_EQ(run.start(folder.path()), mcerr::kNoErr);
  for (const char* id : {"Albe", "Glos", "Norm", "Meta", "Ambi", "Disp"}) {
    const host::PopupMenuElement& menu = *run.dialog.popup(codeOf(id));
    EXPECT_EQ(menu.items, std::vector<std::string>{"<None>"}) << id;
    // The selection must be entry 0, not an empty optional: "<None>" is actively selected, and
    // confirming the dialog then yields that text for the block.
    EXPECT_EQ(menu.selected, std::optional<size_t>(0)) << id;
  }
  EXPECT_TRUE(run.confirmAndPerform());
  ASSERT_EQ(session.scene().masterShaders.size(), 1u);
  EXPECT_EQ(session.scene().masterShaders[0]->name, std::optional<std::string>("Empty Set"));
  expectFallbackTree();
  const picojson::value block = [&] {
    picojson::value v;
    picojson::parse(v, run.block().compact());
    return v;
  }();
  EXPECT_EQ(block.get("folderPath").to_str(), folder.path());
  EXPECT_EQ(block.get("albedoFile").to_str(), "<None>");
}

TEST_F(FolderImportCommand, EveryPopupAtNoneFallsBackLikeAnEmptyFolder) {
  FixtureFolder folder({"w_albedo.png", "w_roughness.png", "w_normal.png", "w_metal.png", "w_ao.png"});
  ASSERT_EQ(run.start(folder.path()), mcerr::kNoErr);
  for (const char* id : {"Albe", "Glos", "Norm", "Meta", "Ambi", "Disp"})
    ASSERT_TRUE(run.dialog.popup(codeOf(id))->selectText("<None>"));
  // Preselecting w_roughness.png ticked the box, and putting "Glos" back to "<None>" leaves it
  // ticked. The fallback check below then shows that the tick has no effect on the constant
  // glossiness of 1.
  EXPECT_TRUE(run.isRoughnessTicked());
  EXPECT_TRUE(run.confirmAndPerform());
  // No texture may be loaded at all, not even one that is dropped again before the tree is built.
  EXPECT_TRUE(session.components().textures.empty());
  expectFallbackTree();
}

TEST_F(FolderImportCommand, PerformUsesWhatTheDialogHoldsNotThePreselection) {
  // Only w_albedo.png has a name that points to a role. a.png is offered but not preselected, so
  // finding it in the tree proves that the popup's current choice was used.
  FixtureFolder folder({"a.png", "w_albedo.png"});
  ASSERT_EQ(run.start(folder.path()), mcerr::kNoErr);
  ASSERT_EQ(run.popup("Albe").selectedText(), "w_albedo.png");
  ASSERT_TRUE(run.popup("Albe").selectText("a.png"));
  ASSERT_TRUE(run.popup("Ambi").selectText("a.png"));  // one file in two roles
  EXPECT_TRUE(run.confirmAndPerform());
  const picojson::value s = surface();
  EXPECT_EQ(at(s, {"color"}).serialize(), textureJson(folder.file("a.png"), false));
  EXPECT_EQ(at(masterShaders(session), {"0", "root", "params", "shch", "params", "Sh02"}).serialize(),
            textureJson(folder.file("a.png"), false));
}

TEST_F(FolderImportCommand, PreselectsOnlyWhenTheTopElementAnnouncesTheOpening) {
  FixtureFolder folder({"w_albedo.png"});
  // The answer has to be in place before prepare, because prepare is what asks for the folder. No
  // opening event has been sent when prepare returns, so the popups are still empty.
  session.dialogs().folderAnswer = folder.path();
  run.command = session.create<I3DExSceneCommand>(host::classids::kImportDirectory);
  run.exchanger = run.command.query<IExDataExchanger>();
  ASSERT_EQ(run.command->prepare(), mcerr::kNoErr);
  IHostDialogElement* top = &run.dialog.top();
  IHostDialogElement* albe = run.dialog.popup(fourCC("Albe"));
  // Each of these three events has one thing wrong: no element, another event code, or an element
  // that is not the top one. All of them answer 0 just like the accepted event, so only the
  // popup's items tell them apart.
  EXPECT_EQ(run.exchanger->handleDialogEvent(host::dialogevents::kOpened, nullptr), 0);
  EXPECT_EQ(run.exchanger->handleDialogEvent(host::dialogevents::kOpened + 1, top), 0);
  EXPECT_EQ(run.exchanger->handleDialogEvent(host::dialogevents::kOpened, albe), 0);
  EXPECT_TRUE(run.dialog.popup(fourCC("Albe"))->items.empty());
  EXPECT_EQ(run.exchanger->handleDialogEvent(host::dialogevents::kOpened, top), 0);
  EXPECT_EQ(run.dialog.popup(fourCC("Albe"))->selectedText(), "w_albedo.png");
}

TEST_F(FolderImportCommand, WithoutASceneInTheContextNothingIsMadeAndPerformSaysSo) {
  FixtureFolder folder({"w_albedo.png"});
  // The scene goes before the command starts. prepare and the dialog still work without it, and it
  // is perform that reports the failure.
  session.context().dropScene();
  ASSERT_EQ(run.start(folder.path()), mcerr::kNoErr);
  EXPECT_FALSE(run.confirmAndPerform());
  EXPECT_TRUE(session.scene().masterShaders.empty());
}

TEST(FolderImportDialogEvents, ElementWithoutTheDialogElementInterfaceAnswersMissingInterface) {
  host::Session session(testing_support::linkedModule());
  std::string error;
  ASSERT_TRUE(session.start(error)) << error;
  {
    // The inner block ends the life of the command and the node before teardown, which would
    // otherwise find their references still open.
    auto command = session.create<IExDataExchanger>(host::classids::kImportDirectory);
    ASSERT_TRUE(command);
    // A value node is a genuine host object but a shader node, so asking it for the dialog element
    // interface has to fail.
    auto notAnElement = host::makeHostObject<host::ValueNode>(1.0f);
    // The host's kit raises 0x80010005 here; the module answers it.
    EXPECT_EQ(static_cast<uint32>(command->handleDialogEvent(host::dialogevents::kOpened,
                                                             static_cast<IHostShaderNode*>(notAnElement.get()))),
              0x80010005u);
  }
  std::vector<std::string> problems;
  EXPECT_EQ(session.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
}

// ---------------------------------------------------------------- pbr-host

const std::string kBrickWall = std::string(PBR_SOURCE_DIR) + "/examples/textures/brick_wall";

TEST(ImportFolderCommandLine, PrintsTheExampleSetAsJson) {
  const testing_support::HostRun run = runHost({kBrickWall, "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  picojson::value doc;
  // picojson::parse returns its error text, so an empty string means success.
  ASSERT_EQ(picojson::parse(doc, run.out), "");
  EXPECT_EQ(doc.get("status").to_str(), "0x00000000");
  const picojson::array& masters = doc.get("masterShaders").get<picojson::array>();
  ASSERT_EQ(masters.size(), 1u);
  EXPECT_EQ(masters[0].get("name").to_str(), "brick_wall");
  EXPECT_EQ(at(masters[0], {"root", "component"}).to_str(), "stuv");
  EXPECT_EQ(at(masters[0], {"root", "params", "shch", "component"}).to_str(), "Crvl");
  const picojson::value s = at(masters[0], {"root", "params", "shch", "params", "Sh00", "surface"});
  // The example set has both a normal and a metalness map, so the surface's normal input is the
  // combined "PBRn" node and not a plain "nmap".
  EXPECT_EQ(at(s, {"normal", "component"}).to_str(), "PBRn");
  EXPECT_EQ(at(s, {"reflection", "component"}).to_str(), "PBRm");
  EXPECT_EQ(at(s, {"glossiness", "invert"}).serialize(), "true");

  const picojson::array& files = doc.get("files").get<picojson::array>();
  std::vector<std::string> names;
  for (const picojson::value& f : files) names.push_back(f.to_str());
  // "<None>" comes first and the file names follow in alphabetical order.
  EXPECT_EQ(names, (std::vector<std::string>{"<None>", "brick_wall_albedo.png", "brick_wall_ao.png",
                                             "brick_wall_metalness.png", "brick_wall_normal.png",
                                             "brick_wall_roughness.png"}));
  const picojson::value& dialog = doc.get("dialog");
  EXPECT_EQ(dialog.get("albedoFile").to_str(), "brick_wall_albedo.png");
  EXPECT_EQ(dialog.get("glossFile").to_str(), "brick_wall_roughness.png");
  EXPECT_TRUE(dialog.get("isRoughness").get<bool>());
  EXPECT_EQ(dialog.get("normalFile").to_str(), "brick_wall_normal.png");
  EXPECT_EQ(dialog.get("metalFile").to_str(), "brick_wall_metalness.png");
  EXPECT_EQ(dialog.get("occlusionFile").to_str(), "brick_wall_ao.png");
  EXPECT_EQ(dialog.get("displacementFile").to_str(), "<None>");
  EXPECT_EQ(dialog.get("folderName").to_str(), "brick_wall");
  const std::string folderPath = dialog.get("folderPath").to_str();
  // The path keeps its trailing slash because a texture's full path is folderPath and the file
  // name simply joined, as the last check does.
  EXPECT_EQ(folderPath.back(), '/');
  EXPECT_EQ(at(s, {"color", "texture"}).to_str(), folderPath + "brick_wall_albedo.png");
}

TEST(ImportFolderCommandLine, SetAndRoughnessChangeTheDialogAndUnknownItemsAreUsageErrors) {
  // Each --set names a role and one of the offered files. Taking the metalness away also changes
  // the normal input from "PBRn" to "nmap", since the combined node needs both maps.
  const testing_support::HostRun set = runHost({kBrickWall, "--json", "--set", "metal=<None>", "--set", "albedo=brick_wall_ao.png"});
  ASSERT_EQ(set.exitCode, 0) << set.out;
  picojson::value doc;
  ASSERT_EQ(picojson::parse(doc, set.out), "");
  EXPECT_EQ(doc.get("dialog").get("metalFile").to_str(), "<None>");
  EXPECT_EQ(doc.get("dialog").get("albedoFile").to_str(), "brick_wall_ao.png");
  const picojson::value s = at(doc, {"masterShaders", "0", "root", "params", "shch", "params", "Sh00", "surface"});
  EXPECT_EQ(at(s, {"normal", "component"}).to_str(), "nmap");
  EXPECT_TRUE(at(s, {"reflection"}).is<picojson::null>());

  // Five usage errors, all with exit code 2: a file that is not on offer, an unknown role, no
  // folder, a file in place of the folder, and a folder that does not exist.
  EXPECT_EQ(runHost({kBrickWall, "--set", "metal=nothing.png"}).exitCode, 2);
  EXPECT_EQ(runHost({kBrickWall, "--set", "shine=brick_wall_ao.png"}).exitCode, 2);
  EXPECT_EQ(runHost({"--json"}).exitCode, 2);
  EXPECT_EQ(runHost({kBrickWall + "/brick_wall_ao.png"}).exitCode, 2);  // not a folder
  EXPECT_EQ(runHost({kBrickWall + "/missing"}).exitCode, 2);

  const testing_support::HostRun readable = runHost({kBrickWall});
  EXPECT_EQ(readable.exitCode, 0);
  EXPECT_NE(readable.out.find("[0] brick_wall\n"), std::string::npos) << readable.out;
  EXPECT_NE(readable.out.find("status 0x00000000"), std::string::npos);
}

}  // namespace
