// Files in memory for the host's file layer: one consistent tree, streams
// that end as a file's do, and a folder import that sees only what the
// store holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/HostMemoryFiles.h"
#include "FolderImportHarness.h"

namespace {

TEST(MemoryFiles, StoreKeepsOneTreeOfFoldersAndFiles) {
  host::MemoryFileStore store;
  ASSERT_TRUE(store.addFile("/t/wall/a.png", "x"));
  EXPECT_TRUE(store.isFolder("/t/wall"));
  EXPECT_TRUE(store.isFolder("/t"));
  EXPECT_TRUE(store.isFolder("/"));
  EXPECT_TRUE(store.isFile("/t/wall/a.png"));
  EXPECT_FALSE(store.isFolder("/t/wall/a.png"));

  struct Case {
    const char* path;
    bool added;
  } files[] = {
      {"/t/wall", false},             // a folder
      {"/t/wall/./", false},          // folds onto the folder
      {"/t/wall/x/..", false},        // so does this
      {"/t/wall/a.png/b.png", false}, // below a file
      {"\\t\\wall\\b.png", true},     // "\" separates, as on Windows
      {"/t/wall/a.png", true},        // replaces the bytes
  };
  for (const Case& c : files) EXPECT_EQ(store.addFile(c.path, "y"), c.added) << c.path;
  EXPECT_FALSE(store.addFolder("/t/wall/a.png/sub"));
  EXPECT_TRUE(store.addFolder("/t/wall/sub"));
  ASSERT_TRUE(store.addFile("/t/wall/sub/deep.png", "z"));
  ASSERT_TRUE(store.addFile("/t/wallpaper/c.png", "z"));  // a sibling whose name begins with the folder's
  EXPECT_EQ(store.fileNames("/t/wall"), (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_TRUE(store.fileNames("/t/nowhere").empty());
  store.clear();
  EXPECT_FALSE(store.isFolder("/t"));
  EXPECT_FALSE(store.isFile("/t/wall/a.png"));
}

// Read sizes from a scene reader's loop: each read's count and the end
// flag after it are those of the same bytes in a file on disk.
TEST(MemoryFiles, StreamEndsWhereAFileStreamEnds) {
  const std::string bytes = "0123456789";
  const std::filesystem::path onDisk = std::filesystem::temp_directory_path() / "stream.bin";
  std::ofstream(onDisk, std::ios::binary) << bytes;
  host::MemoryFileStore store;
  ASSERT_TRUE(store.addFile("/m/stream.bin", bytes));

  const std::vector<size_t> patterns[] = {{4, 6, 1}, {10, 1}, {16}, {0, 3, 20, 5}};
  for (const std::vector<size_t>& reads : patterns) {
    IHostStream* disk = host::FileStore::disk().openStream(host::normalPath(onDisk.generic_string()));
    IHostStream* memory = store.openStream("/m/stream.bin");
    ASSERT_TRUE(disk && memory);
    EXPECT_EQ(memory->atEnd(), disk->atEnd());
    for (size_t size : reads) {
      char a[32] = {}, b[32] = {};
      disk->read(a, size);
      memory->read(b, size);
      ASSERT_EQ(memory->lastReadCount(), disk->lastReadCount()) << size;
      EXPECT_EQ(std::string(b, memory->lastReadCount()), std::string(a, disk->lastReadCount()));
      EXPECT_EQ(memory->atEnd(), disk->atEnd()) << size;
    }
    disk->destroy();
    memory->destroy();
  }
  EXPECT_EQ(store.openStream("/m/none.bin"), nullptr);

  // In pieces: a short read is no end; the end shows once a read finds
  // fewer bytes left than it could deliver.
  store.setReadLimit(4);
  IHostStream* pieces = store.openStream("/m/stream.bin");
  std::string read;
  std::vector<size_t> counts;
  char buffer[64];
  while (!pieces->atEnd()) {
    pieces->read(buffer, sizeof buffer);
    counts.push_back(pieces->lastReadCount());
    read.append(buffer, pieces->lastReadCount());
  }
  pieces->destroy();
  EXPECT_EQ(counts, (std::vector<size_t>{4, 4, 2}));
  EXPECT_EQ(read, bytes);
  host::Ledger::instance().collect();  // the streams' husks
}

TEST(MemoryFiles, FolderImportListsAndLoadsWhatTheStoreHolds) {
  host::MemoryFileStore store;
  for (const char* path : {"/t/wall/wall_normal.png", "/t/wall/Wall_albedo.PNG", "/t/wall/b.tga", "/t/wall/notes.txt",
                           "/t/wall/sub/deep_ao.png", "/t/other/x_ao.png"})
    ASSERT_TRUE(store.addFile(path, "image"));
  std::vector<std::string> problems;
  {
    host::Session session(testing_support::modulePath());
    std::string error;
    ASSERT_TRUE(session.start(error)) << error;
    session.files().useStore(store);
    buildertest::FolderImport run(session);
    ASSERT_EQ(run.start(std::string("/t/wall")), mcerr::kNoErr);
    // Only the folder's own image files, in ascending byte order.
    EXPECT_EQ(run.popup("Albe").items,
              (std::vector<std::string>{"<None>", "Wall_albedo.PNG", "b.tga", "wall_normal.png"}));
    EXPECT_EQ(run.popup("Albe").selected, 1u);
    EXPECT_EQ(run.popup("Norm").selected, 3u);
    EXPECT_EQ(run.popup("Ambi").selected, 0u);
    ASSERT_TRUE(run.confirmAndPerform());
    const picojson::value surface = buildertest::at(
        buildertest::masterShaders(session), {"0", "root", "params", "shch", "params", "Sh00", "surface"});
    EXPECT_EQ(buildertest::at(surface, {"color", "texture"}).to_str(), "/t/wall/Wall_albedo.PNG");
    EXPECT_EQ(buildertest::at(surface, {"normal", "params", "TMap", "texture"}).to_str(), "/t/wall/wall_normal.png");
    run.release();
    EXPECT_EQ(session.teardown(problems), host::Teardown::Clean);
  }
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

}  // namespace
