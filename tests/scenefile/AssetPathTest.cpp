// Image references resolved against the host's content folders.
#include <filesystem>

#include "files/HostFiles.h"
#include "SceneTestSupport.h"
#include "scenefile/AssetPath.h"

namespace {

namespace fs = std::filesystem;

// Builds a small tree anew for each test: "lib" and "other" each have a Runtime/Textures folder
// with a different file in it, and "flat" stays empty.
class AssetPath : public scene_test::SceneHostTest {
 protected:
  // This override replaces the base class's SetUp, so it has to call it itself.
  void SetUp() override {
    SceneHostTest::SetUp();
    root = ::testing::TempDir() + "pbr_scene_assets/";
    // A file left by an earlier run could turn a "not found" case into a match.
    fs::remove_all(root);
    fs::create_directories(root + "lib/Runtime/Textures");
    fs::create_directories(root + "other/Runtime/Textures");
    fs::create_directories(root + "flat");
    touch("lib/Runtime/Textures/a b[1].png");
    touch("other/Runtime/Textures/only+here.png");
    touch("x y.png");
  }
  // The stream creates no folders, so the folder must exist before the call.
  void touch(const std::string& relative) { std::ofstream(root + relative).put('\n'); }
  std::string resolve(const std::string& reference) { return std::string(resolveAssetPath(reference).view()); }
  std::string full(const std::string& relative) { return host::normalPath(root + relative); }

  std::string root;
};

TEST_F(AssetPath, DecodingAndReferencesThatExist) {
  // Found as written: the decoded text itself, not expanded.
  EXPECT_EQ(resolve(root + "./x%20y.png"), root + "./x y.png");
  // Not found and no "/Runtime/" (or nothing behind it): decoded only.
  session.sceneUtilities().folders = {root + "lib/"};
  // "%2B" and "%2b" both become "+", while "%3A" stays encoded. Only the first "/runtime/" gets
  // its capital, and "/RUNTIME/" is left alone. The last file does exist below lib/Runtime, but
  // its reference has no "/Runtime/" to search by.
  const std::pair<std::string, std::string> cases[] = {
      {"/no/such/a%2Bb%2bc%3A%5b1%5D%20.png", "/no/such/a+b+c%3A[1] .png"},
      {"/no/such/runtime/x/runtime/y.png", "/no/such/Runtime/x/runtime/y.png"},
      {"/no/such/RUNTIME/y.png", "/no/such/RUNTIME/y.png"},
      {"/no/such/Runtime/", "/no/such/Runtime/"},
      {"Textures/a%20b%5B1%5D.png", "Textures/a b[1].png"},
  };
  for (const auto& [reference, expected] : cases) EXPECT_EQ(resolve(reference), expected) << reference;
}

TEST_F(AssetPath, ContentFoldersInListOrder) {
  const std::string reference = "/runtime/Textures/a%20b%5B1%5D.png";
  struct Case {
    std::vector<std::string> folders;
    std::string expected;
  };
  // In the third case "flat" and "missing" offer nothing and "other" lacks this file, so the
  // search goes on to "lib". Without a match the answer is the decoded reference, with "/Runtime/"
  // capitalised.
  const Case cases[] = {
      // A library root gets its "Runtime" folder from the host.
      {{root + "lib/"}, full("lib/Runtime/Textures/a b[1].png")},
      {{root + "lib/Runtime/"}, full("lib/Runtime/Textures/a b[1].png")},
      {{root + "flat/", root + "missing/", root + "other/", root + "lib/"}, full("lib/Runtime/Textures/a b[1].png")},
      {{root + "flat/", root + "other/"}, "/Runtime/Textures/a b[1].png"},
      {{}, "/Runtime/Textures/a b[1].png"},
  };
  for (const Case& c : cases) {
    session.sceneUtilities().folders = c.folders;
    EXPECT_EQ(resolve(reference), c.expected) << ::testing::PrintToString(c.folders);
  }
  session.sceneUtilities().folders = {root + "lib/", root + "other/"};
  // The file is missing from "lib", so the second folder supplies it. What stands before
  // "/Runtime/", here "C:/Library", plays no part in the match.
  EXPECT_EQ(resolve("C:/Library/Runtime/Textures/only%2Bhere.png"), full("other/Runtime/Textures/only+here.png"));
}

}  // namespace
