// pbr-host import-scene --domains: the data-component path on the command
// line, its "domains" output and its usage errors.
#include <gtest/gtest.h>
#include <picojson.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostCommand.h"

namespace {

using testing_support::HostRun;

// Each test gets an empty folder of its own; scene() writes the input into it and run() passes the
// path and the options to import-scene.
class DomainsCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             (std::string("pbr-drop-command-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that never reached TearDown left behind, so a file expected to be missing
    // really is.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  HostRun run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "import-scene");
    return testing_support::runPbrHost(arguments);
  }

  // The name is the same on each call, so a second scene in one test replaces the first. The drop
  // needs the ".qmx" ending.
  std::string scene(const std::string& text) {
    const std::filesystem::path path = folder / "body.qmx";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  std::filesystem::path folder;
};

TEST_F(DomainsCommand, ReportsTheShaderOfEveryDomain) {
  const std::string file =
      scene(R"({"scene": {"materials": [{"id": "Legs"}, {"id": "Torso"}, {"id": "Legs"}, {"id": "Hat"}]}})");
  // The materials become shaders 0 Legs, 1 Torso, 2 Legs and 3 Hat. Domain ids count from 1 in the
  // order given, and Arms, which matches no material, stays null.
  const HostRun r = run({file, "--domains", "Torso,Arms,Legs,Torso", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  picojson::value doc;
  ASSERT_EQ(picojson::parse(doc, r.out), "") << r.out;
  EXPECT_EQ(doc.get("status").to_str(), "0x00000000");
  // Hat has no domain, yet its master shader is made.
  EXPECT_EQ(doc.get("masterShaders").get<picojson::array>().size(), 4u);
  // Legs ends with the second of its two shaders; of the two domains named
  // Torso only the first is attached.
  EXPECT_EQ(doc.get("domains").serialize(),
            R"([{"id":1,"name":"Torso","shader":1},{"id":2,"name":"Arms","shader":null},)"
            R"({"id":3,"name":"Legs","shader":2},{"id":4,"name":"Torso","shader":null}])");
}

TEST_F(DomainsCommand, ReadableOutputListsTheDomains) {
  const HostRun r = run({scene(R"({"scene": {"materials": [{"id": "Torso"}]}})"), "--domains", "Torso"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("[0] Torso PBR\n"), std::string::npos) << r.out;
  // Spaces follow the colons and commas here, unlike in the compact text that serialize() gives
  // for --json.
  EXPECT_NE(r.out.find(R"(domains: [{"id": 1, "name": "Torso", "shader": 0}])"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("status 0x00000000"), std::string::npos) << r.out;
}

TEST_F(DomainsCommand, UnreadableFileStillPrintsStatusZero) {
  const HostRun r = run({(folder / "missing.qmx").string(), "--domains", "Torso", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  picojson::value doc;
  ASSERT_EQ(picojson::parse(doc, r.out), "") << r.out;
  EXPECT_EQ(doc.get("status").to_str(), "0x00000000");
  // The domain is still listed, with no shader on it.
  EXPECT_EQ(doc.get("domains").serialize(), R"([{"id":1,"name":"Torso","shader":null}])");
}

TEST_F(DomainsCommand, BadListsAreUsageErrors) {
  // The file exists, so the list is what is wrong: no value at all, or an empty name in the
  // middle, at the start or at the end.
  const std::string file = scene("{}");
  for (const std::vector<std::string>& list :
       std::vector<std::vector<std::string>>{{"--domains"}, {"--domains", "A,,B"}, {"--domains", ",A"}, {"--domains", "A,"}}) {
    std::vector<std::string> arguments{file};
    arguments.insert(arguments.end(), list.begin(), list.end());
    const HostRun r = run(arguments);
    EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(list);
    // The leading line break demands a message line before the help line.
    EXPECT_NE(r.err.find("\ntry 'pbr-host import-scene --help'\n"), std::string::npos) << ::testing::PrintToString(list);
  }
}

}  // namespace
