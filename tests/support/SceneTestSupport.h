// A scene-file creator on a headless host session, and scene files written
// to the test's temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <picojson.h>

#include "session/HostSession.h"
#include "JsonTestSupport.h"
#include "LinkedModule.h"
#include "SessionTest.h"
#include "convert/PBRStudioShaderCreator.h"

namespace scene_test {

using testing_support::parseJson;

// Writes `bytes` to a file of the temporary folder and answers its path.
inline std::string writeFile(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + "pbr_scene_" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline std::string fixturePath(const std::string& name) {
  return std::string(PBR_SOURCE_DIR) + "/tests/fixtures/" + name;
}

// One host run with a creator made in it; the teardown must find every host
// object released.
class SceneHostTest : public testing_support::SessionTest {
 protected:
  SceneHostTest() : SessionTest(testing_support::linkedModule()) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SessionTest::SetUp());
    creator = std::make_unique<PBRStudioShaderCreator>();
  }
  void releaseFixture() override { creator.reset(); }

  MCErr importText(const std::string& name, const std::string& text) {
    return creator->importSceneFile(TMCString(writeFile(name, text)));
  }
  picojson::value masters() { return parseJson(session.masterShadersJson().compact()); }
  std::vector<std::string> masterNames() {
    std::vector<std::string> names;
    const picojson::value all = masters();
    for (const picojson::value& m : all.get<picojson::array>()) names.push_back(m.get("name").to_str());
    return names;
  }

  std::unique_ptr<PBRStudioShaderCreator> creator;
};

}  // namespace scene_test
