// The file layer on paths longer than the system takes in one call: past
// 4,096 bytes on Linux (walked in steps), past 260 characters on Windows
// (the "\\?\" form), for every call: status, listing, reading and writing,
// making folders, removing, and the host's file store on top.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/DiskPaths.h"
#include "core/HostObject.h"
#include "core/Utf8Paths.h"
#include "files/HostFiles.h"

#ifndef _WIN32
#include <sys/stat.h>

#include <cerrno>
#endif

namespace {

namespace disk = host::disk;

#ifdef _WIN32
constexpr size_t kLongerThanTheSystemTakes = 300;
#else
constexpr size_t kLongerThanTheSystemTakes = 5000;
#endif

// A folder below the temporary folder whose path is longer than
// `length`, in segments of 200 characters.
std::string deepFolder(const std::string& name, size_t length) {
  std::string path = host::utf8Text(std::filesystem::temp_directory_path());
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.back() != '/') path += '/';
  path += name;
  for (int i = 0; path.size() <= length; ++i) path += "/" + std::string(200, static_cast<char>('a' + i % 26));
  return path;
}

bool writeText(const std::string& path, const std::string& text) {
  std::FILE* f = disk::openFile(path, "wb");
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written;
}

std::string readText(const std::string& path) {
  std::FILE* f = disk::openFile(path, "rb");
  if (!f) return "(cannot be opened)";
  std::string text;
  char buffer[256];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

TEST(DiskPaths, EveryCallTakesAPathLongerThanTheSystemTakesInOne) {
  const std::string top = deepFolder("pbr_disk_paths", 0);
  const std::string folder = deepFolder("pbr_disk_paths", kLongerThanTheSystemTakes);
  std::error_code error;
  disk::makeFolders(top, error);
  ASSERT_TRUE(disk::makeFolders(folder, error)) << error.message();
#ifndef _WIN32
  // The test means something: the plain call refuses the path.
  struct stat st;
  ASSERT_NE(::stat(folder.c_str(), &st), 0);
  ASSERT_EQ(errno, ENAMETOOLONG);
#endif
  const std::string file = folder + "/scene.qmx";
  ASSERT_TRUE(writeText(file, "{}"));
  EXPECT_EQ(readText(file), "{}");
  EXPECT_TRUE(disk::isFile(file));
  EXPECT_TRUE(disk::isFolder(folder));
  EXPECT_TRUE(disk::exists(folder + "/"));
  EXPECT_FALSE(disk::exists(folder + "/nothing"));

  // The same file under two paths has one identity; the folder another.
  const disk::Status one = disk::status(file, error);
  ASSERT_FALSE(error);
  const disk::Status again = disk::status(folder + "/./scene.qmx", error);
  EXPECT_EQ(one.kind, disk::Kind::File);
  EXPECT_EQ(one.size, 2u);
  EXPECT_EQ(one.volume, again.volume);
  EXPECT_EQ(one.index, again.index);
  const disk::Status there = disk::status(folder, error);
  EXPECT_EQ(there.kind, disk::Kind::Folder);
  EXPECT_NE(there.index, one.index);

  std::vector<std::string> names;
  ASSERT_TRUE(disk::listFolder(folder, names, error)) << error.message();
  EXPECT_EQ(names, std::vector<std::string>{"scene.qmx"});

  // A new file, and none where one exists.
  std::FILE* lock = disk::createNewFile(folder + "/lock", error);
  ASSERT_NE(lock, nullptr) << error.message();
  std::fclose(lock);
  EXPECT_EQ(disk::createNewFile(folder + "/lock", error), nullptr);
  EXPECT_EQ(error, std::errc::file_exists);

  // The host's file store: the files of the folder, and the file's bytes.
  const host::FileStore& store = host::FileStore::disk();
  EXPECT_TRUE(store.isFolder(folder));
  EXPECT_TRUE(store.isFile(file));
  std::vector<std::string> files;
  EXPECT_TRUE(store.listFileNames(folder, files));
  EXPECT_EQ(files, (std::vector<std::string>{"lock", "scene.qmx"}));
  IHostStream* stream = store.openStream(file);
  ASSERT_NE(stream, nullptr);
  char bytes[8] = {};
  EXPECT_EQ(stream->read(bytes, sizeof bytes), mcerr::kNoErr);
  EXPECT_EQ(std::string(bytes, stream->lastReadCount()), "{}");
  stream->destroy();
  host::Ledger::instance().collect();

  // Removed again, from the bottom up.
  EXPECT_TRUE(disk::removeEntry(file, error)) << error.message();
  EXPECT_TRUE(disk::removeEntry(folder + "/lock", error)) << error.message();
  EXPECT_FALSE(disk::exists(file));
  for (std::string f = folder; f.size() > top.size(); f = f.substr(0, f.find_last_of('/')))
    ASSERT_TRUE(disk::removeEntry(f, error)) << error.message();
  EXPECT_TRUE(disk::removeEntry(top, error));
  EXPECT_FALSE(disk::exists(top));
}

TEST(DiskPaths, WhatCannotBeAnsweredIsAnErrorNotNothing) {
  std::error_code error;
  const std::string top = deepFolder("pbr_disk_errors", 0);
  disk::makeFolders(top, error);
  // A file is no folder to list, nor to look into.
  ASSERT_TRUE(writeText(top + "/file", "x"));
  std::vector<std::string> names;
  EXPECT_FALSE(disk::listFolder(top + "/file", names, error));
  EXPECT_TRUE(error);
  EXPECT_FALSE(disk::listFolder(top + "/missing", names, error));
  EXPECT_TRUE(error);
  const disk::Status missing = disk::status(top + "/missing/x", error);
  EXPECT_EQ(missing.kind, disk::Kind::Missing);
  EXPECT_FALSE(error);
  disk::removeEntry(top + "/file", error);
  disk::removeEntry(top, error);
}

#ifdef _WIN32
TEST(DiskPaths, TheLongFormIsAbsoluteAndLexicallyNormal) {
  EXPECT_EQ(disk::longForm("C:/a/./b/../c"), L"\\\\?\\C:\\a\\c");
  EXPECT_EQ(disk::longForm("C:\\"), L"\\\\?\\C:\\");
  EXPECT_EQ(disk::longForm("//server/share/x/../y"), L"\\\\?\\UNC\\server\\share\\y");
  EXPECT_EQ(disk::longForm("\\\\?\\C:\\already"), L"\\\\?\\C:\\already");
  const std::wstring relative = disk::longForm("x/y");
  EXPECT_EQ(relative.rfind(L"\\\\?\\", 0), 0u);
  EXPECT_EQ(relative.substr(relative.size() - 4), L"\\x\\y");
}
#endif

}  // namespace
