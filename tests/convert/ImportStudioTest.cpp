// The scene-file import command, created through the class factory and run
// as the host runs it; and pbr-host's import-scene on top of it.
#include <cstdlib>
#include <sstream>

#include "SceneTestSupport.h"
#include "SessionTest.h"
#include "convert/PBRImportStudio.h"
#include "HostCommand.h"
#include "scene/HostSceneObjects.h"

namespace {

using scene_test::fixturePath;
using scene_test::parseJson;

class ImportStudio : public testing_support::SessionTest {
 protected:
  ImportStudio() : SessionTest(testing_support::linkedModule()) {}
  void SetUp() override {
    // A fatal failure in the base SetUp only returns from that function. This check stops here
    // too, before the session is used.
    ASSERT_NO_FATAL_FAILURE(SessionTest::SetUp());
    command = session.create<I3DExSceneCommand>(host::classids::kImportStudio);
    ASSERT_TRUE(command);
    command->setContext(static_cast<IHostContext*>(&session.context()));
  }
  // The command was created by the session, so the reference is dropped here instead of being left
  // to the member's destructor.
  void releaseFixture() override { command.reset(); }
  // Serves as the import counter: each import of the worked example adds one master shader.
  size_t made() { return session.scene().masterShaders.size(); }
  TMCCountedPtr<I3DExSceneCommand> command;
};

// The count goes 1 after prepare, still 1 after the first perform, then 2 after the redo. The
// cancelled prepare leaves it at 2, and the next perform brings it to 3, so a cancelled prepare
// does not use up that perform.
TEST_F(ImportStudio, PrepareImportsOncePerformDoesNotRepeatItAndRedoImportsAgain) {
  session.dialogs().openAnswer = fixturePath("worked-example.qmx");
  EXPECT_EQ(command->prepare(), mcerr::kNoErr);
  EXPECT_EQ(session.dialogs().prompts, std::vector<std::string>{"Please open qmx file"});
  EXPECT_EQ(session.dialogs().openTypes, std::vector<uint32>{fourCC("QMX ")});
  EXPECT_EQ(session.dialogs().openCreator, fourCC("****"));
  EXPECT_EQ(made(), 1u);
  EXPECT_TRUE(command->perform());
  EXPECT_EQ(made(), 1u);
  // A redo: the command performs again.
  EXPECT_TRUE(command->perform());
  EXPECT_EQ(made(), 2u);

  // The remembered path is not reachable through the command interface, so the test asks for the
  // implementing class.
  TMCCountedPtr<PBRImportStudio> studio = queryModuleObject<PBRImportStudio>(command.get());
  ASSERT_TRUE(studio);
  EXPECT_EQ(studio->path().view(), host::normalPath(fixturePath("worked-example.qmx")));

  // Cancelled: the status of a failed dialog, the old path kept; perform
  // then imports the remembered file.
  session.dialogs().openAnswer.reset();
  EXPECT_EQ(command->prepare(), mcerr::kNotCarriedOut);
  EXPECT_EQ(made(), 2u);
  EXPECT_EQ(studio->path().view(), host::normalPath(fixturePath("worked-example.qmx")));
  EXPECT_TRUE(command->perform());
  EXPECT_EQ(made(), 3u);
}

// Perform answers true even when it has no file or the file is not there; only prepare reports the
// failure. A readable scene with an empty material list is a success that makes nothing, and the
// final count of 0 covers all three attempts.
TEST_F(ImportStudio, FailuresAnswerNotCarriedOut) {
  // Nothing chosen yet: perform has no file to import.
  session.dialogs().openAnswer.reset();
  EXPECT_EQ(command->prepare(), mcerr::kNotCarriedOut);
  EXPECT_TRUE(command->perform());
  session.dialogs().openAnswer = ::testing::TempDir() + "pbr_scene_not_there.qmx";
  EXPECT_EQ(command->prepare(), mcerr::kNotCarriedOut);
  EXPECT_TRUE(command->perform());
  session.dialogs().openAnswer = scene_test::writeFile("empty-list.qmx", R"({"scene": {"materials": []}})");
  EXPECT_EQ(command->prepare(), mcerr::kNoErr);
  EXPECT_EQ(made(), 0u);
}

TEST_F(ImportStudio, NeverPutsShadersOnShadingDomains) {
  // An object whose domain is named like the material: the command only
  // makes the master shader.
  auto domains = host::makeHostObject<host::HostShadingDomains>(std::vector<std::string>{"Torso"});
  session.scene().objects.push_back(
      TMCCountedPtr<IHostSceneObject>(host::makeHostObject<host::HostSceneObject>(1, domains).get()));
  session.dialogs().openAnswer = fixturePath("worked-example.qmx");
  EXPECT_EQ(command->prepare(), mcerr::kNoErr);
  EXPECT_EQ(made(), 1u);
  // Never means that no shader was set on the domain at any time, even though its name matches.
  EXPECT_EQ(domains->domains[0].set, host::HostShadingDomains::Set::Never);
}

TEST_F(ImportStudio, AnswersItsClassIdAndExchangesNoDialogData) {
  TMCCountedPtr<IMCUnknown> self;
  ASSERT_EQ(command->QueryInterface(PBRImportStudio::kClassID, self.putVoid()), mcerr::kNoErr);
  TMCCountedPtr<IExDataExchanger> exchanger = command.query<IExDataExchanger>();
  ASSERT_TRUE(exchanger);
  // A null address and a size of 0 belong together: there is no block of dialog data to exchange.
  EXPECT_EQ(exchanger->dialogDataAddress(), nullptr);
  EXPECT_EQ(exchanger->dialogDataSize(), 0);
}

// pbr-host import-scene, as other programs run it.
testing_support::HostRun runHost(std::vector<std::string> arguments) {
  // The subcommand has to come first, ahead of the file and the options.
  arguments.insert(arguments.begin(), "import-scene");
  return testing_support::runPbrHost(arguments);
}

TEST(ImportSceneCommandLine, StatusMasterShadersAndExitCodes) {
  const std::string example = fixturePath("worked-example.qmx");
  testing_support::HostRun run = runHost({example, "--json", "--content", ::testing::TempDir()});
  // Stops before parsing, since the output of a failed run need not be JSON.
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const picojson::value doc = parseJson(run.out);
  EXPECT_EQ(doc.get("status").to_str(), "0x00000000");
  ASSERT_EQ(doc.get("masterShaders").get<picojson::array>().size(), 1u);
  EXPECT_EQ(doc.get("masterShaders").get(0).get("name").to_str(), "Torso PBR");
  EXPECT_FALSE(doc.contains("domains"));

  run = runHost({::testing::TempDir() + "pbr_scene_not_there.qmx"});
  // Exit code 1 is an import that failed, with its status in the plain text output.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("status 0x80014005"), std::string::npos) << run.out;

  // Exit code 2 is a command line that cannot be used: no file, an option without its value, an
  // unknown option, or two files.
  EXPECT_EQ(runHost({}).exitCode, 2);
  EXPECT_EQ(runHost({example, "--content"}).exitCode, 2);
  EXPECT_EQ(runHost({example, "--bogus"}).exitCode, 2);
  EXPECT_EQ(runHost({example, example}).exitCode, 2);
}

}  // namespace
