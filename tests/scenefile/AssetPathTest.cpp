// Image references resolved against the host's content folders.
#include <filesystem>
#include <string>
#include <vector>

#include "files/HostFiles.h"
#include "SceneTestSupport.h"
#include "scenefile/AssetPath.h"

namespace {

namespace fs = std::filesystem;

// Checks how an image reference becomes a path: percent-decoding first, then the decoded text as
// it stands, then the part from "/Runtime/" on, looked up in the session's content folders. The
// fixture builds a small tree of one-line files below the temp folder, and the tests set the
// session's folder list before they resolve against it. The last test swaps in a counting file
// store to compare lookups that share an AssetFolders with lookups made alone.
class AssetPath : public scene_test::SceneHostTest {
 protected:
  // The tree is wiped first because the last test adds "Runtime/Textures" to "flat", and a
  // leftover from an earlier run would change which folders count as libraries.
  void SetUp() override {
    SceneHostTest::SetUp();
    root = ::testing::TempDir() + "pbr_scene_assets/";
    fs::remove_all(root);
    fs::create_directories(root + "lib/Runtime/Textures");
    fs::create_directories(root + "other/Runtime/Textures");
    fs::create_directories(root + "flat");
    touch("lib/Runtime/Textures/a b[1].png");
    touch("other/Runtime/Textures/only+here.png");
    touch("x y.png");
  }
  // Creates no folders, and a failed open goes unreported, so the parent must already exist.
  void touch(const std::string& relative) { std::ofstream(root + relative).put('\n'); }
  std::string resolve(const std::string& reference) { return std::string(resolveAssetPath(reference).view()); }
  // A hit in a content folder comes back in normal form, unlike a reference found as written,
  // which keeps its "./".
  std::string full(const std::string& relative) { return host::normalPath(root + relative); }

  std::string root;
};

TEST_F(AssetPath, DecodingAndReferencesThatExist) {
  // Found as written: the decoded text itself, not expanded.
  EXPECT_EQ(resolve(root + "./x%20y.png"), root + "./x y.png");
  // Not found and no "/Runtime/" (or nothing behind it): decoded only.
  session.sceneUtilities().folders = {root + "lib/"};
  // Only the first "/runtime/" is respelled "/Runtime/", and "RUNTIME" is left alone. The last
  // reference names a file that "lib" does hold, but without a "/Runtime/" part the library is not
  // searched.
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
  // In the third case "flat" has no "Runtime", "missing" does not exist and "other" lacks the
  // file, so the search goes on to "lib". When no folder has it, the result is the decoded text
  // with "Runtime" respelled.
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
  // What precedes "/Runtime/" is dropped: "lib" is tried and misses, then "other" supplies the
  // file.
  session.sceneUtilities().folders = {root + "lib/", root + "other/"};
  EXPECT_EQ(resolve("C:/Library/Runtime/Textures/only%2Bhere.png"), full("other/Runtime/Textures/only+here.png"));
}

// The disk, counting what it is asked.
class CountingDisk final : public host::FileStore {
 public:
  bool isFolder(const std::string& normal) const override { return ++asked, disk().isFolder(normal); }
  bool isFile(const std::string& normal) const override { return ++asked, disk().isFile(normal); }
  bool exists(const std::string& normal) const override { return ++asked, disk().exists(normal); }
  host::PathKind kindOf(const std::string& normal) const override { return ++asked, disk().kindOf(normal); }
  std::vector<std::string> fileNames(const std::string& folder) const override { return disk().fileNames(folder); }
  IHostStream* openStream(const std::string& normal) const override { return disk().openStream(normal); }
  // Mutable because the overrides that count are const; listing and opening files are not counted.
  mutable size_t asked = 0;
};

// What an import learns of its content folders gives what every reference
// alone gives, looking at the disk about twice a reference.
TEST_F(AssetPath, AnImportAsksAboutItsFoldersOnce) {
  CountingDisk disk;
  session.files().useStore(disk);
  session.sceneUtilities().folders = {root + "flat/", root + "lib/"};
  std::vector<std::string> references;
  // Per round: a file that "lib" has, one missing from an existing folder, and one whose folder is
  // missing too.
  for (int i = 0; i < 10; ++i) {
    touch("lib/Runtime/Textures/t" + std::to_string(i) + ".png");
    references.push_back("/runtime/Textures/t" + std::to_string(i) + ".png");
    references.push_back("/runtime/Textures/m" + std::to_string(i) + ".png");
    references.push_back("/runtime/Other/x" + std::to_string(i) + ".png");
  }
  references.push_back("/runtime/t0.png");
  references.push_back("/runtime/../Textures/t0.png");
  references.push_back(root + "x%20y.png");
  std::vector<std::string> alone;
  for (const std::string& reference : references) alone.push_back(resolve(reference));
  const size_t askedAlone = disk.asked;

  disk.asked = 0;
  AssetFolders known;
  for (size_t i = 0; i < references.size(); ++i)
    EXPECT_EQ(std::string(resolveAssetPath(references[i], &known).view()), alone[i]) << references[i];
  // With 33 references the limit is 2 * 33 + 8 = 74 questions.
  EXPECT_LE(disk.asked, 2 * references.size() + 8);
  EXPECT_LT(disk.asked, askedAlone / 2);

  // The import goes by what it learnt; the next one learns again.
  fs::create_directories(root + "flat/Runtime/Textures");
  // "flat" comes before "lib" in the list, so a fresh lookup finds this file, while `known` still
  // holds that "flat" had no "Runtime".
  touch("flat/Runtime/Textures/m0.png");
  EXPECT_EQ(std::string(resolveAssetPath("/runtime/Textures/m0.png", &known).view()), "/Runtime/Textures/m0.png");
  known.forget();
  EXPECT_EQ(std::string(resolveAssetPath("/runtime/Textures/m0.png", &known).view()),
            full("flat/Runtime/Textures/m0.png"));
  // `disk` is local to this test, so the session must stop using it before it is destroyed.
  session.files().useStore(host::FileStore::disk());
}

}  // namespace
