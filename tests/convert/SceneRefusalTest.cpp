// The scene-file import when the host refuses what a material needs (a
// node, a texture, a component, the surface or the master shader): the
// import stops at that material with 0x80014005, the master shaders made
// before it stay exactly as a normal run makes them, and it gets none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <picojson.h>

#include "core/FaultPlan.h"
#include "session/HostSession.h"
#include "LinkedModule.h"
#include "TrappedServices.h"

namespace {

using testing_support::Trap;

// Three legacy materials, each with a tinted diffuse texture.
std::string writeScene(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::string image = (folder / "diffuse.png").generic_string();
  std::ofstream(image) << "x";
  std::string materials;
  for (const char* id : {"A", "B", "C"})
    materials += std::string(materials.empty() ? "" : ", ") + R"({"id": ")" + id +
                 R"(", "diffuse": {"channel": {"id": "diffuse", "current_value": [0.5, 0.4, 0.3], "image_file": ")" +
                 image + R"("}}})";
  const std::string path = (folder / "three.qmx").generic_string();
  std::ofstream(path) << R"({"scene": {"materials": [)" + materials + "]}}";
  return path;
}

struct ImportRun {
  MCErr status = 0;
  std::string masterShaders;
  std::map<std::string, int> counts;
};

// One import of the file with the trap armed (or not).
ImportRun importWith(const std::string& path, const char* refused, int after) {
  Trap trap;
  host::Session session(testing_support::modulePath());
  testing_support::trapServices(session, trap);
  std::string error;
  EXPECT_TRUE(session.start(error)) << error;
  ImportRun run;
  {
    TMCCountedPtr<I3DExSceneCommand> command = session.create<I3DExSceneCommand>(host::classids::kImportStudio);
    EXPECT_TRUE(command);
    if (!command) return run;
    session.dialogs().openAnswer = path;
    command->setContext(static_cast<IHostContext*>(&session.context()));
    if (refused) trap.arm(refused, Trap::Kind::refuse, 0, after);
    run.status = command->prepare();
    trap.disarm();
    run.masterShaders = session.masterShadersJson().compact();
    run.counts = trap.counts;
  }
  std::vector<std::string> problems;
  EXPECT_EQ(session.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
  return run;
}

TEST(SceneImportRefusals, StopAtTheMaterialAndKeepTheOnesBefore) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "pbr_scene_refusals";
  const std::string path = writeScene(folder);
  const ImportRun normal = importWith(path, nullptr, 0);
  ASSERT_EQ(normal.status, mcerr::kNoErr);
  picojson::value all;
  ASSERT_EQ(picojson::parse(all, normal.masterShaders), "");
  ASSERT_EQ(all.get<picojson::array>().size(), 3u);
  const std::string firstTree = picojson::value(picojson::array{all.get(0)}).serialize();

  for (const char* call : {"newColorNode", "newOperatorNode", "newValueNode", "newTextureMapNode", "createInstance",
                           "getComponent", "newMultiChannelShader", "createMasterShader"}) {
    SCOPED_TRACE(call);
    const auto counted = normal.counts.find(call);
    ASSERT_NE(counted, normal.counts.end());
    ASSERT_EQ(counted->second % 3, 0) << "calls per material";
    // Refused in the second material: the first stays as it was made.
    const ImportRun refused = importWith(path, call, counted->second / 3);
    EXPECT_EQ(refused.status, mcerr::kNotCarriedOut);
    picojson::value made;
    ASSERT_EQ(picojson::parse(made, refused.masterShaders), "");
    EXPECT_EQ(made.serialize(), firstTree);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// The master shader is in the scene before it is named: when the host
// refuses the name, the module takes it out again, so the material gets
// none (with the refusal alone, and with every later call refused too).
TEST(SceneImportRefusals, ARefusedNameLeavesNoMasterShader) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "pbr_scene_refused_name";
  const std::string path = writeScene(folder);
  const ImportRun normal = importWith(path, nullptr, 0);
  picojson::value all;
  ASSERT_EQ(picojson::parse(all, normal.masterShaders), "");
  const std::string firstTree = picojson::value(picojson::array{all.get(0)}).serialize();
  // Master calls per material: createMasterShader, setName.
  for (const bool onward : {false, true}) {
    SCOPED_TRACE(onward ? "4+" : "4");
    host::FaultPlan::instance().arm({4, onward, host::CallKind::Master});
    const ImportRun refused = importWith(path, nullptr, 0);
    const std::optional<host::Refusal> first = host::FaultPlan::instance().firstRefusal();
    host::FaultPlan::instance().disarm();
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->method, "setName");
    EXPECT_EQ(refused.status, mcerr::kNotCarriedOut);
    picojson::value made;
    ASSERT_EQ(picojson::parse(made, refused.masterShaders), "");
    EXPECT_EQ(made.serialize(), firstTree);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
