// One writer per output folder: the lock a second run is refused by (and
// a dead run's lock taken over), the folder of someone's own files left
// alone, an earlier run's files removed, and an output inside what the run
// reads refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/DiskPaths.h"
#include "core/Utf8Paths.h"
#include "files/OutputFolder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

namespace disk = host::disk;
using host::OutputFolder;
using host::OutputRefusal;

std::string tempFolder(const std::string& name) {
  std::string path = host::utf8Text(std::filesystem::temp_directory_path() / name);
  for (char& c : path)
    if (c == '\\') c = '/';
  std::error_code ignored;
  std::filesystem::remove_all(host::fileSystemPath(path), ignored);
  return path;
}

void writeText(const std::string& path, const std::string& text) {
  std::error_code error;
  disk::makeFolders(path.substr(0, path.find_last_of('/')), error);
  std::FILE* f = disk::openFile(path, "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

host::OutputFolderRules previewRules() {
  host::OutputFolderRules rules;
  rules.what = "preview";
  rules.manifestName = "manifest.txt";
  rules.command = "import-scene";
  return rules;
}

std::string machine() {
#ifdef _WIN32
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  GetComputerNameW(name, &size);
  std::string out;
  for (DWORD i = 0; i < size; ++i) out += static_cast<char>(name[i]);
  return out;
#else
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
#endif
}

unsigned long ownPid() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

TEST(OutputFolder, ASecondRunIsRefusedAndADeadRunsLockTakenOver) {
  const std::string folder = tempFolder("pbr_output_lock");
  OutputRefusal refusal;
  std::string problem;
  auto first = OutputFolder::take(folder, previewRules(), refusal, problem);
  ASSERT_TRUE(first) << problem;
  EXPECT_TRUE(disk::isFile(folder + "/" + OutputFolder::kLockName));
  // A second run while the first holds it: refused, and told by whom.
  EXPECT_FALSE(OutputFolder::take(folder, previewRules(), refusal, problem));
  EXPECT_EQ(refusal, OutputRefusal::Busy);
  EXPECT_NE(problem.find("process " + std::to_string(ownPid())), std::string::npos) << problem;
  EXPECT_NE(problem.find("import-scene"), std::string::npos) << problem;
  first.reset();
  EXPECT_FALSE(disk::exists(folder + "/" + OutputFolder::kLockName));

  struct Stale {
    const char* what;
    std::string lock;
    bool takenOver;
  };
  const Stale stale[] = {
      // The process is gone; the number is another process's, started later.
      {"no such process", "pid 0\nstarted 1\nmachine " + machine() + "\ncommand check\n", true},
      {"number taken again", "pid " + std::to_string(ownPid()) + "\nstarted 1\nmachine " + machine() + "\n", true},
      // Of another machine nothing can be told: held, and the way out named.
      {"another machine", "pid 1\nstarted 1\nmachine elsewhere-pbr-test\n", false},
      {"unreadable", "garbage", false},
  };
  for (const Stale& s : stale) {
    SCOPED_TRACE(s.what);
    writeText(folder + "/" + OutputFolder::kLockName, s.lock);
    auto run = OutputFolder::take(folder, previewRules(), refusal, problem);
    EXPECT_EQ(static_cast<bool>(run), s.takenOver) << problem;
    if (!s.takenOver) {
      EXPECT_EQ(refusal, OutputRefusal::Busy);
      if (s.lock != "garbage") {
        EXPECT_NE(problem.find("remove "), std::string::npos) << problem;
      }
      std::error_code error;
      disk::removeEntry(folder + "/" + OutputFolder::kLockName, error);
    }
  }
}

TEST(OutputFolder, OnlyAnEarlierRunsFilesAreFoundAndRemoved) {
  const std::string folder = tempFolder("pbr_output_files");
  // An earlier run: two files, a folder of a run below it, and a name that
  // would leave the folder.
  writeText(folder + "/manifest.txt", "000-a.png\nindex.html\nfiles/0008/\n../outside.txt\n");
  writeText(folder + "/000-a.png", "png");
  writeText(folder + "/files/0008/manifest.txt", "000-b.png\n");
  writeText(folder + "/files/0008/000-b.png", "png");
  const std::string outside = tempFolder("outside.txt");
  writeText(outside, "keep");
  OutputRefusal refusal;
  std::string problem;
  {
    auto run = OutputFolder::take(folder, previewRules(), refusal, problem);
    ASSERT_TRUE(run) << problem;
    EXPECT_EQ(run->earlierFiles(), (std::vector<std::string>{"000-a.png", "index.html", "files/0008/"}));
    ASSERT_TRUE(run->replaceEarlierRun({"000-new.png"}, problem)) << problem;
    std::vector<std::string> names;
    std::error_code error;
    ASSERT_TRUE(disk::listFolder(folder, names, error));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{OutputFolder::kLockName, "manifest.txt"}));
  }
  EXPECT_TRUE(disk::isFile(outside));

  // A file no run wrote: the folder is someone's own, and left alone.
  writeText(folder + "/notes.txt", "mine");
  EXPECT_FALSE(OutputFolder::take(folder, previewRules(), refusal, problem));
  EXPECT_EQ(refusal, OutputRefusal::Foreign);
  EXPECT_NE(problem.find("notes.txt"), std::string::npos) << problem;
  EXPECT_TRUE(disk::isFile(folder + "/notes.txt"));
  EXPECT_FALSE(disk::exists(folder + "/" + OutputFolder::kLockName));
}

TEST(OutputFolder, AnOutputInsideAFolderTheRunReadsIsRefused) {
  const std::string set = tempFolder("pbr_output_set");
  writeText(set + "/wall_albedo.png", "png");
  host::OutputFolderRules rules = previewRules();
  rules.readFolders = {set};
  OutputRefusal refusal;
  std::string problem;
  for (const std::string& inside : {set, set + "/", set + "/preview", set + "/./preview/../preview/x"}) {
    EXPECT_FALSE(OutputFolder::take(inside, rules, refusal, problem)) << inside;
    EXPECT_EQ(refusal, OutputRefusal::InsideInput) << inside;
  }
  EXPECT_FALSE(disk::exists(set + "/preview"));
  EXPECT_TRUE(OutputFolder::take(set + "-preview", rules, refusal, problem)) << problem;
#ifndef _WIN32
  // Through a link to the set, too.
  const std::string link = tempFolder("pbr_output_link");
  ASSERT_EQ(::symlink(set.c_str(), link.c_str()), 0);
  EXPECT_FALSE(OutputFolder::take(link + "/preview", rules, refusal, problem));
  EXPECT_EQ(refusal, OutputRefusal::InsideInput);
  ::unlink(link.c_str());
#endif
}

}  // namespace
