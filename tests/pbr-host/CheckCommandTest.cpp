// pbr-host check: a library of scene files, each imported in a worker
// process of its own, one report; shards and their merge; bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
// after windows.h, which it needs
#include <tlhelp32.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "HostCommand.h"
#include "JsonTestSupport.h"
#include "LinkedModule.h"
#include "SocketFile.h"
#include "check/WorkerPool.h"
#include "core/ChildProcess.h"
#include "core/DiskPaths.h"
#include "files/PathText.h"
#include "scene/ImageFiles.h"
#include "scene/TextureImage.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HostRun;
using testing_support::parseJson;
using testing_support::runPbrHost;

// The sample scene that many tests below import or copy. Their expected numbers rest on its
// content: it gives 8 master shaders and, without a content folder, 8 missing textures, the first
// of them reported for Brick_Wall. A change to the scene changes these counts in several tests at
// once.
const std::string kSample = std::string(PBR_SOURCE_DIR) + "/examples/scenes/sample.qmx";

// Reads in binary, so what comes back is byte for byte what is on disk. A file that cannot be
// opened gives an empty string and no failure; the loops over /proc rely on this, because a
// process may end between the listing and the read.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The parent folders are made first, so a test can name a path like "a/sample.qmx" in one call.
// Binary mode keeps "\n" as one byte on Windows too. The stream is a temporary that closes at the
// end of its statement, so the file is complete before a host run starts.
void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Empties what an earlier use of the name left, so no old scene file gets into the counts. Two
// folders used in the same test need different names, or the second call deletes the first one's
// files.
fs::path freshFolder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / name;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  return folder;
}

// The fault hook of the workers, for one test.
class WorkerFault {
 public:
  // The fault is an environment variable of the test process, so it reaches processes started
  // while the object lives; they keep their copy after it is gone. The text is a kind, a colon and
  // a part of a file name: "hang:hang-" covers both hang-1.qmx and hang-2.qmx. The destructor
  // unsets the variable instead of restoring an older value, so two objects must not overlap.
  explicit WorkerFault(const std::string& fault) { set(fault.c_str()); }
  ~WorkerFault() { set(nullptr); }

 private:
  static void set(const char* value) {
#if defined(_WIN32)
    // Setting a variable to the empty string with _putenv_s removes it, which is how null unsets
    // the hook here.
    _putenv_s("PBR_HOST_CHECK_FAULT", value ? value : "");
#else
    if (value)
      setenv("PBR_HOST_CHECK_FAULT", value, 1);
    else
      unsetenv("PBR_HOST_CHECK_FAULT");
#endif
  }
};

// A report entry cut down to what can be compared with a table: times, memory and message texts
// are left to the tests that look at them.
struct Entry {
  std::string outcome;
  std::vector<std::string> codes;  // of its messages, in order, without repeats
};

// The report's files by path; each path must be there once.
std::map<std::string, Entry> entries(const picojson::value& report) {
  std::map<std::string, Entry> out;
  for (const picojson::value& file : report.get("files").get<picojson::array>()) {
    const std::string path = file.get("path").get<std::string>();
    // An EXPECT, because an ASSERT returns without a value and does not compile in a function that
    // returns one. After a repeated path the loop goes on and adds the second entry's codes to the
    // first.
    EXPECT_EQ(out.count(path), 0u) << path << " is reported twice";
    Entry& e = out[path];
    e.outcome = file.get("outcome").get<std::string>();
    for (const picojson::value& m : file.get("messages").get<picojson::array>()) {
      const std::string code = m.get("code").get<std::string>();
      // Only neighbours are compared. Eight MISSING_TEXTURE messages followed by one LEAKED become
      // two codes, while A, B, A would stay three.
      if (e.codes.empty() || e.codes.back() != code) e.codes.push_back(code);
    }
  }
  return out;
}

// The result refers into the report, so the report must outlive it; callers keep the parsed report
// in a local variable or use the result within one expression.
const picojson::value& fileOf(const picojson::value& report, const std::string& path) {
  for (const picojson::value& file : report.get("files").get<picojson::array>())
    if (file.get("path").get<std::string>() == path) return file;
  // Static, so that the reference returned after a miss still refers to a living value.
  static const picojson::value none;
  ADD_FAILURE() << path << " is not in the report";
  return none;
}

double number(const picojson::value& v, const char* key) { return v.get(key).get<double>(); }

// A library with one file for each thing the host can tell about a file.
struct Library {
  fs::path root;
  // Turns the forward slashes of the tests' tables into the platform's own separator, as the
  // report prints paths: "a/sample.qmx" becomes "a\sample.qmx" on Windows.
  std::string path(const std::string& relative) const { return (root / fs::path(relative).make_preferred()).string(); }
};

// Writes six scene files and one text file that must not be counted. Three of the six are ok: the
// two samples with 8 missing textures each, and the empty object, which only has no materials. The
// other three fail, each with a code of its own. The totals in the tests, such as 16 master
// shaders and 17 warnings, follow from these files.
Library makeLibrary(const std::string& name) {
  Library lib{freshFolder(name)};
  const std::string sample = readText(kSample);
  writeFile(lib.root / "a" / "sample.qmx", sample);
  // The extension in capitals, so the search has to match it without regard to case.
  writeFile(lib.root / "a" / "Upper.QMX", sample);
  writeFile(lib.root / "a" / "notes.txt", "not a scene file");
  // The brace that closes nothing is on the third line, after four spaces, the eleven characters
  // of "materials" in its quotes, a colon, a space and the bracket: 4 + 11 + 1 + 1 + 1 = 18, so
  // the error is at column 19.
  writeFile(lib.root / "b" / "syntax.qmx", "{\n  \"scene\": {\n    \"materials\": [}\n}\n");
  writeFile(lib.root / "b" / "array.qmx", "[{\"id\": \"Torso\"}]");
  // Valid JSON whose channel is a number where an object belongs. The material has an id, so the
  // message can name it.
  writeFile(lib.root / "b" / "shape.qmx",
            "{\"scene\": {\"materials\": [{\"id\": \"Skin\", \"diffuse\": {\"channel\": 5}}]}}");
  writeFile(lib.root / "b" / "empty.qmx", "{}");
  return lib;
}

// Compares the whole report of the mixed library with a table: first the set of files, their
// order, outcomes and codes, then the details of single entries, then the totals. The table uses
// relative paths, which are made absolute before the comparison.
TEST(Check, ReportsEveryFileOnceWithItsOutcomeAndCodes) {
  const Library lib = makeLibrary("check_library");
#if !defined(_WIN32)
  // A link back up the tree is searched once, a link to nowhere is reported.
  fs::create_directory_symlink("..", lib.root / "a" / "loop");
  // The link has a scene file's name but no file behind it. It must be listed and fail by itself,
  // and it adds one entry to the expected table below.
  fs::create_symlink(lib.root / "nowhere.qmx", lib.root / "b" / "dangling.qmx");
#endif
  // Three workers can finish in another order than they started, which gives the check of the
  // sorted order below something to find.
  const HostRun run = runPbrHost({"check", lib.root.string(), "--json", "--jobs", "3"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err, "");
  const picojson::value report = parseJson(run.out);
  std::map<std::string, Entry> expected = {
      {"a/Upper.QMX", {"ok", {"MISSING_TEXTURE"}}},   {"a/sample.qmx", {"ok", {"MISSING_TEXTURE"}}},
      {"b/array.qmx", {"failed", {"NOT_AN_OBJECT"}}}, {"b/empty.qmx", {"ok", {"NO_MATERIALS"}}},
      {"b/shape.qmx", {"failed", {"BAD_SHAPE"}}},     {"b/syntax.qmx", {"failed", {"NOT_JSON"}}},
  };
#if !defined(_WIN32)
  expected["b/dangling.qmx"] = {"failed", {"UNREADABLE"}};
#endif
  std::map<std::string, Entry> want;
  for (const auto& [relative, e] : expected) want[lib.path(relative)] = e;
  const std::map<std::string, Entry> got = entries(report);
  // The equal size, with each wanted path found once further down, proves the two sets are the
  // same: a counted notes.txt or a file reached again through the loop link makes the report
  // longer.
  ASSERT_EQ(got.size(), want.size()) << run.out;
  std::vector<std::string> order;
  for (const picojson::value& file : report.get("files").get<picojson::array>())
    order.push_back(file.get("path").get<std::string>());
  // The order is by bytes, so a/Upper.QMX comes before a/sample.qmx, since "U" is less than "s".
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  for (const auto& [path, e] : want) {
    SCOPED_TRACE(path);
    ASSERT_EQ(got.count(path), 1u);
    EXPECT_EQ(got.at(path).outcome, e.outcome);
    EXPECT_EQ(got.at(path).codes, e.codes);
  }

  // Where the host can tell: the line and column, the material.
  const picojson::value& syntax = fileOf(report, lib.path("b/syntax.qmx")).get("messages").get(0);
  EXPECT_EQ(syntax.get("severity").get<std::string>(), "error");
  EXPECT_EQ(number(syntax, "line"), 3);
  EXPECT_EQ(number(syntax, "column"), 19);
  EXPECT_EQ(fileOf(report, lib.path("b/shape.qmx")).get("messages").get(0).get("material").get<std::string>(), "Skin");
  const picojson::value& sample = fileOf(report, lib.path("a/sample.qmx"));
  // A file whose import returned has a status in hexadecimal; for a worker that crashed or timed
  // out the status is null, as the fault test checks.
  EXPECT_EQ(sample.get("status").get<std::string>(), "0x00000000");
  EXPECT_EQ(number(sample, "masterShaders"), 8);
  EXPECT_EQ(sample.get("missingTextures").get<picojson::array>().size(), 8u);
  const picojson::value& first = sample.get("messages").get(0);
  EXPECT_EQ(first.get("severity").get<std::string>(), "warning");
  EXPECT_EQ(first.get("material").get<std::string>(), "Brick_Wall");
  // A missing texture has no place in the text. picojson gives null for an absent member as well,
  // so this holds whether the report writes "line": null or leaves it out.
  EXPECT_TRUE(first.get("line").is<picojson::null>());
  EXPECT_GT(number(sample, "seconds"), 0);
#if !defined(_WIN32)
  // (wine does not tell the memory of a process that has ended)
  EXPECT_GT(number(sample, "peakMemoryKB"), 0);
#endif
  EXPECT_EQ(fileOf(report, lib.path("b/array.qmx")).get("reason").get<std::string>(),
            "import-scene: " + lib.path("b/array.qmx") + ": the top level is not a JSON object");

  const picojson::value& summary = report.get("summary");
  // The size of the table is used because the dangling link makes it 7 files where links are made
  // and 6 on Windows. The 3 ok files are the same in both, and the failed ones are the rest.
  EXPECT_EQ(number(summary, "files"), static_cast<double>(want.size()));
  EXPECT_EQ(number(summary, "ok"), 3);
  EXPECT_EQ(number(summary, "masterShaders"), 16);
  EXPECT_EQ(number(summary.get("codes"), "MISSING_TEXTURE"), 16);
  EXPECT_EQ(summary.get("failedFiles").get<picojson::array>().size(), want.size() - 3);
  const picojson::array& missing = summary.get("missingTextures").get<picojson::array>();
  // Both samples miss the same 8 textures. The summary lists each path once with the number of
  // files that miss it, so there are 8 entries counting 2 files, against 16 messages under the
  // code.
  ASSERT_EQ(missing.size(), 8u);
  EXPECT_EQ(number(missing[0], "files"), 2);
  EXPECT_EQ(missing[0].get("path").get<std::string>(), "/Runtime/Textures/Cloth Bump.png");
  // Asked with contains, because get would answer null for an absent member. The member appears
  // only in the report of a run with --shard.
  EXPECT_FALSE(report.contains("shard"));
}

// Links and depth: a folder reached twice (a link to a sibling, a link to
// an ancestor) is searched once, on Windows too (by volume and file
// index); a folder deeper than the system takes in one call is searched;
// every file is reported once.
TEST(Check, LinksAndLoopsAreSearchedOnceAndDeepFoldersFully) {
  // The library has two real scene files, x/scene.qmx and the one at the bottom of a deep folder.
  // Followed without a memory of visited folders, x/up leads back to the root without end, and y
  // shows the file of x a second time.
  const fs::path root = freshFolder("check_links");
  writeFile(root / "x" / "scene.qmx", "{}");
  std::error_code error;
#if defined(_WIN32)
  // (the C++ library of this build makes no links on Windows)
  const DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2;  // unprivileged
  const bool linked =
      CreateSymbolicLinkW((root / "x" / "up").wstring().c_str(), root.wstring().c_str(), flags) &&
      CreateSymbolicLinkW((root / "y").wstring().c_str(), (root / "x").wstring().c_str(), flags);
#else
  fs::create_directory_symlink("..", root / "x" / "up", error);
  if (!error) fs::create_directory_symlink(root / "x", root / "y", error);
  const bool linked = !error;
#endif
  // Not a skip: the expected list is the same with and without the links, so the rest of the test
  // still holds for the deep folder.
  if (!linked) std::cout << "no directory links here: the deep folder alone is searched\n";
#if defined(_WIN32)
  // Past the 260 characters of the classic Windows path limit.
  const size_t longer = 300;
#else
  // Past the 4096 bytes that Linux takes as a path in one call.
  const size_t longer = 4300;
#endif
  std::string deep = host::normalPath((root / "deep").string());
  // Each round adds a slash and a name of 200 letters, which stays below the usual limit of 255
  // for one name, so only the whole path is too long. From a start of 100 characters, 21 rounds
  // give 100 + 21 * 201 = 4321, the first length above 4300.
  for (int i = 0; deep.size() <= longer; ++i) deep += "/" + std::string(200, static_cast<char>('a' + i % 26));
  // Folder and file are made with the host's own disk functions, since the path is longer than one
  // system call takes.
  ASSERT_TRUE(host::disk::makeFolders(deep, error)) << error.message();
  std::FILE* f = host::disk::openFile(deep + "/scene.qmx", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("{}", f);
  std::fclose(f);

  const HostRun run = runPbrHost({"check", root.string(), "--json", "--jobs", "2"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::map<std::string, Entry> got = entries(parseJson(run.out));
  std::vector<std::string> found;
  for (const auto& [path, e] : got) found.push_back(host::normalPath(path));
  // The map sorts by path, so the deep file comes first ("d" before "x"). The file of x is listed
  // under its real folder and not under y. Both sides go through normalPath, so separators do not
  // matter.
  EXPECT_EQ(found, (std::vector<std::string>{deep + "/scene.qmx", host::normalPath((root / "x" / "scene.qmx").string())}));
}

// Reads the text report by the position of its parts: b/array.qmx sorts after a/Upper.QMX by path,
// so finding it earlier shows that failures are moved to the front.
TEST(Check, ReadableReportPutsFailuresFirst) {
  const Library lib = makeLibrary("check_readable");
  const HostRun run = runPbrHost({"check", lib.root.string(), "--jobs", "3"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const size_t failed = run.out.find("failed  " + lib.path("b/array.qmx") + "\n  error NOT_AN_OBJECT: ");
  const size_t warned = run.out.find("warnings  " + lib.path("a/Upper.QMX"));
  // A message says nothing its header says: not the file, the material,
  // the place.
  const size_t syntax = run.out.find("  error NOT_JSON at line 3, column 19: syntax error\n");
  ASSERT_NE(failed, std::string::npos) << run.out;
  ASSERT_NE(warned, std::string::npos) << run.out;
  ASSERT_NE(syntax, std::string::npos) << run.out;
  EXPECT_LT(failed, warned);
  EXPECT_LT(syntax, warned);
  EXPECT_NE(run.out.find("  error BAD_SHAPE (material Skin): \"diffuse\".\"channel\" is not an object\n"),
            std::string::npos)
      << run.out;
  // The 17 warnings are the 16 missing textures of the two samples and the one of b/empty.qmx for
  // having no materials; the 3 errors are one for each failed file.
  EXPECT_NE(run.out.find("\n6 files: 3 ok, 3 failed, 0 crashed, 0 timed out, 0 leaked\n16 master shaders; 3 errors, "
                         "17 warnings\n"),
            std::string::npos)
      << run.out;
  // The summary names the files with errors.
  EXPECT_NE(run.out.find("files with errors:\n  " + lib.path("b/array.qmx") + "\n  " + lib.path("b/shape.qmx") +
                         "\n  " + lib.path("b/syntax.qmx") + "\n"),
            std::string::npos)
      << run.out;
  // Eighty columns, but for a path longer than that.
  std::istringstream lines(run.out);
  // Lines that hold the library's path are left out, because the length of the temporary folder's
  // name is not the report's to choose.
  for (std::string line; std::getline(lines, line);)
    if (line.find(lib.root.string()) == std::string::npos) {
      EXPECT_LE(line.size(), 80u) << line;
    }
  // One of each, said so.
  const fs::path one = freshFolder("check_readable_one");
  // One material without channels gives one master shader and no warning, which makes all the
  // counted nouns that can be singular here singular: "1 file" and "1 master shader".
  writeFile(one / "sample.qmx", "{\"scene\": {\"materials\": [{\"id\": \"A\"}]}, \"material_library\": 5}");
  const HostRun single = runPbrHost({"check", one.string()});
  EXPECT_NE(single.out.find("\n1 file: 1 ok, 0 failed, 0 crashed, 0 timed out, 0 leaked\n1 master shader; 0 errors, "
                            "0 warnings\n"),
            std::string::npos)
      << single.out;
}

TEST(Check, FailOnChoosesTheSeverityThatFailsTheRun) {
  const fs::path root = freshFolder("check_fail_on");
  writeFile(root / "sample.qmx", readText(kSample));
  const std::string content = std::string(PBR_SOURCE_DIR) + "/examples/content";
  // All rows check the same library, whose sample gives warnings and no errors, so the exit code
  // depends on the options alone. With the content folder the textures are found, no warning is
  // left, and even --fail-on warning gives 0.
  struct Case {
    std::vector<std::string> extra;
    int exitCode;
  } cases[] = {
      {{}, 0},  // missing textures are warnings
      {{"--fail-on", "warning"}, 1},
      {{"--fail-on", "warning", "--content", content}, 0},  // the library holds every image
      {{"--fail-on", "error"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"check", root.string()};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const HostRun run = runPbrHost(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << testing::PrintToString(c.extra) << run.out << run.err;
  }
}

TEST(Check, AWorkerThatCrashesOrHangsCostsOnlyItsFile) {
  const fs::path root = freshFolder("check_faults");
  const std::string sample = readText(kSample);
  // The same four files serve both faults. The hook names one of them, so in the crash round
  // hang.qmx is an ordinary file that must import, and the other way round.
  for (const char* name : {"1.qmx", "crash.qmx", "hang.qmx", "4.qmx"}) writeFile(root / name, sample);
  struct Fault {
    const char* hook;
    const char* file;
    const char* timeout;
    const char* outcome;
    const char* code;
    std::string reasonHolds;
  } faults[] = {
#if defined(_WIN32)
    {"crash:crash.qmx", "crash.qmx", "3", "crashed", "CRASHED", "exception 0xC0000005"},
#else
    {"crash:crash.qmx", "crash.qmx", "3", "crashed", "CRASHED", "signal 6 (SIGABRT)"},
#endif
    {"hang:hang.qmx", "hang.qmx", "1.5", "timeout", "TIMEOUT", "within 1.5 s (--timeout)"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.hook);
    // Set anew in each round and unset at its end, so one fault does not carry over to the next
    // row.
    WorkerFault fault(f.hook);
    const HostRun run = runPbrHost({"check", root.string(), "--json", "--jobs", "2", "--timeout", f.timeout});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const picojson::value report = parseJson(run.out);
    const std::map<std::string, Entry> got = entries(report);
    ASSERT_EQ(got.size(), 4u);
    for (const auto& [path, e] : got) {
      const bool hit = path == (root / f.file).string();
      EXPECT_EQ(e.outcome, hit ? f.outcome : "ok") << path;
      if (hit) {
        // Exactly the one code: the missing textures that the same scene reports elsewhere are not
        // there for a worker that ended early.
        EXPECT_EQ(e.codes, std::vector<std::string>{f.code});
      }
    }
    const picojson::value& file = fileOf(report, (root / f.file).string());
    EXPECT_NE(file.get("reason").get<std::string>().find(f.reasonHolds), std::string::npos);
    EXPECT_TRUE(file.get("status").is<picojson::null>());
    // A timed-out file must have used up its whole limit of 1.5 seconds; for a crash, which can
    // come at once, the time only has to be not negative.
    EXPECT_GE(number(file, "seconds"), std::string(f.code) == "TIMEOUT" ? 1.5 : 0);
  }
}

TEST(Check, AHostObjectLeftReferencedIsALeakOfItsFile) {
  const fs::path root = freshFolder("check_leak");
  writeFile(root / "leak.qmx", readText(kSample));
  writeFile(root / "other.qmx", "{}");
  WorkerFault fault("leak:leak.qmx");
  const HostRun run = runPbrHost({"check", root.string(), "--json"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const picojson::value report = parseJson(run.out);
  const std::string leak = (root / "leak.qmx").string();
  const std::map<std::string, Entry> got = entries(report);
  EXPECT_EQ(got.at(leak).outcome, "leaked");
  // The 8 texture warnings of the import come first and are folded into one code; the leak
  // follows, since it is only known once the host is torn down.
  EXPECT_EQ(got.at(leak).codes, (std::vector<std::string>{"MISSING_TEXTURE", "LEAKED"}));
  // What the import made is still reported.
  EXPECT_EQ(number(fileOf(report, leak), "masterShaders"), 8);
  EXPECT_NE(fileOf(report, leak).get("reason").get<std::string>().find("teardown: "), std::string::npos);
  EXPECT_EQ(got.at((root / "other.qmx").string()).outcome, "ok");
  EXPECT_EQ(number(report.get("summary"), "leaked"), 1);
}

// The fields of a report that a repeated run gives the same.
std::string withoutMeasures(const std::string& json) {
  // Parsing and printing again also evens out spacing and member order, because picojson keeps an
  // object in a sorted map. Two reports then differ only in their content.
  picojson::value report = parseJson(json);
  for (picojson::value& file : report.get("files").get<picojson::array>()) {
    file.get<picojson::object>().erase("seconds");
    file.get<picojson::object>().erase("peakMemoryKB");
  }
  return report.serialize(true);
}

// Splits one library in three, checks that each shard holds its own files, and merges the shards
// by a list of names and by a pattern. The merged report is then written out and read back, which
// must not change it.
TEST(Check, ShardReportsMergeIntoTheReportOfOneRun) {
  const Library lib = makeLibrary("check_shards");
  const fs::path reports = freshFolder("check_shard_reports");
  const HostRun whole = runPbrHost({"check", lib.root.string(), "--json"});
  ASSERT_EQ(whole.exitCode, 1) << whole.err;
  const picojson::value wholeReport = parseJson(whole.out);
  const picojson::array& all = wholeReport.get("files").get<picojson::array>();
  std::vector<std::string> shardFiles;
  std::set<std::string> seen;
  size_t total = 0;
  // Counting down puts the shard files into the list as 2, 1, 0, so the merge gets them in reverse
  // and has to restore the order of the paths itself.
  for (int k = 2; k >= 0; --k) {  // in any order
    const std::string shard = std::to_string(k) + "/3";
    const HostRun run = runPbrHost({"check", lib.root.string(), "--json", "--shard", shard});
    // Either 0 or 1 will do, since a shard may hold no failed file. Of the six sorted paths, shard
    // 0 gets a/Upper.QMX and b/empty.qmx, which are both ok, while shards 1 and 2 each have a
    // failure. A code of 2 or more would mean the run itself was refused.
    ASSERT_LE(run.exitCode, 1) << run.err;
    const picojson::value report = parseJson(run.out);
    EXPECT_EQ(report.get("shard").get<std::string>(), shard);
    // The files of shard k are those at index k, k + 3, ... of the sorted list.
    const picojson::array& part = report.get("files").get<picojson::array>();
    // For k = 2 the two files of the part are those at index 2 and 5 of the whole list.
    for (size_t i = 0; i < part.size(); ++i)
      EXPECT_EQ(part[i].get("path"), all[static_cast<size_t>(k) + 3 * i].get("path"));
    total += part.size();
    shardFiles.push_back((reports / ("shard-" + std::to_string(k) + ".json")).string());
    writeFile(shardFiles.back(), run.out);
  }
  // With the index check above, the equal total means that no file is left out and none is in two
  // shards.
  EXPECT_EQ(total, all.size());

  std::vector<std::string> merge{"check", "--merge"};
  merge.insert(merge.end(), shardFiles.begin(), shardFiles.end());
  merge.push_back("--json");
  const HostRun merged = runPbrHost(merge);
  EXPECT_EQ(merged.exitCode, 1) << merged.err;
  // The shards ran the imports again, so their times and memory differ from the whole run and have
  // to be taken out first.
  EXPECT_EQ(withoutMeasures(merged.out), withoutMeasures(whole.out));
  // A pattern is expanded by check itself, where no shell does.
  const HostRun pattern = runPbrHost({"check", "--merge", (reports / "shard-[0-2].json").string(), "--json"});
  EXPECT_EQ(pattern.exitCode, 1) << pattern.err;
  // Here the bytes can be compared as they are: both merges read the same shard files, with the
  // same measured values in them.
  EXPECT_EQ(pattern.out, merged.out);

  // Read back, a report prints the same again; readable too.
  const std::string single = (reports / "whole.json").string();
  writeFile(single, merged.out);
  EXPECT_EQ(runPbrHost({"check", "--merge", single, "--json"}).out, merged.out);
  const HostRun readable = runPbrHost({"check", "--merge", shardFiles[0], shardFiles[1], shardFiles[2]});
  EXPECT_EQ(readable.out, runPbrHost({"check", "--merge", single}).out);
  EXPECT_EQ(runPbrHost({"check", "--merge", single, "--fail-on", "warning"}).exitCode, 1);
}

// Makes good shards, one shard of another split and several damaged reports, then merges them in
// combinations that must each be refused with a message naming the cause.
TEST(Check, MergeRefusesReportsThatDoNotMakeOneLibrary) {
  const Library lib = makeLibrary("check_bad_merge");
  const fs::path reports = freshFolder("check_bad_merge_reports");
  std::vector<std::string> shards;
  for (int k = 0; k < 3; ++k) {
    shards.push_back((reports / ("shard-" + std::to_string(k) + ".json")).string());
    writeFile(shards.back(),
              runPbrHost({"check", lib.root.string(), "--json", "--shard", std::to_string(k) + "/3"}).out);
  }
  const std::string other = (reports / "other.json").string();
  // From a split in two, so its files overlap those of the split in three although it is a sound
  // report by itself.
  writeFile(other, runPbrHost({"check", lib.root.string(), "--json", "--shard", "0/2"}).out);
  const std::string notReport = (reports / "not-a-report.json").string();
  writeFile(notReport, "{\"files\": 3}");
  const std::string notJson = (reports / "not-json.json").string();
  // Cut off after 11 characters, so the syntax error is at column 12, one past the end of the
  // text.
  writeFile(notJson, "{\"files\": [");
  // The whole library in one report, and the same pieced together wrongly:
  // a file listed twice, an outcome no run gives.
  const std::string whole = (reports / "whole.json").string();
  const std::string wholeText = runPbrHost({"check", lib.root.string(), "--json"}).out;
  writeFile(whole, wholeText);
  picojson::value doc = parseJson(wholeText);
  picojson::array& entries = doc.get<picojson::object>()["files"].get<picojson::array>();
  ASSERT_GE(entries.size(), 2u);
  // A copy, not a reference: push_back below may move the elements of the array, and a reference
  // into it would then point at freed memory.
  const picojson::value first = entries[0];
  const std::string firstPath = first.get("path").to_str();
  entries.push_back(first);
  const std::string twice = (reports / "twice.json").string();
  writeFile(twice, doc.serialize());
  // Takes the repeated entry out again, so the next report has only the one thing wrong with it,
  // the outcome.
  entries.pop_back();
  entries[1].get<picojson::object>()["outcome"] = picojson::value("exploded");
  const std::string exploded = (reports / "exploded.json").string();
  writeFile(exploded, doc.serialize());
  // Each row is what follows --merge on the command line, which is why the last one can hold an
  // option besides a report. The text is looked for anywhere on stderr, since the messages also
  // name files in the temporary folder.
  struct Case {
    std::vector<std::string> reports;
    std::string says;
  } cases[] = {
      {{shards[0], shards[2]}, "the reports of shard 1/3 are missing"},
      {{shards[0], shards[1], shards[1], shards[2]}, "are both shard 1/3"},
      {{shards[0], shards[1], shards[2], other}, "not a shard of the same split"},
      {{notReport}, "not the JSON report of pbr-host check"},
      {{notJson}, "not JSON: syntax error at line 1, column 12"},
      {{(reports / "absent.json").string()}, "absent.json: no such file"},
      {{whole, whole}, firstPath + " is in both " + whole + " and " + whole},
      {{twice}, "\"" + firstPath + "\" is listed twice"},
      {{exploded}, "the outcome \"exploded\" is none of"},
      {{reports.string()}, reports.string() + ": is a folder, not a file"},
      {{(reports / "shard-9*.json").string()}, "shard-9*.json: no file matches"},
      {{}, "check: REPORT is missing (pbr-host check --merge REPORT...)"},
      {{shards[0], "--jobs", "2"}, "check: --merge: takes only REPORT files"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"check", "--merge"};
    arguments.insert(arguments.end(), c.reports.begin(), c.reports.end());
    const HostRun run = runPbrHost(arguments);
    EXPECT_EQ(run.exitCode, 2) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Nothing on stdout, so a script that saves the output of a refused merge does not get half a
    // report.
    EXPECT_EQ(run.out, "");
  }
}

TEST(Check, BadUsageIsSaidOnOneLine) {
  const fs::path empty = freshFolder("check_no_scene");
  writeFile(empty / "sub" / "readme.txt", "no scene here");
  // A library that can be checked, so in the rows that use it the option is the only thing wrong.
  const std::string lib = makeLibrary("check_usage").root.string();
  // The lines are compared whole. A change to the wording of an option's message, or to the name
  // of its value, has to be made here too.
  struct Case {
    std::vector<std::string> arguments;  // after "check"
    std::string line;                    // the first line on stderr
  } cases[] = {
      {{empty.string()}, "pbr-host: check: no scene file (.qmx) found under " + empty.string()},
      {{(empty / "absent").string()}, "pbr-host: check: " + (empty / "absent").string() + ": no such file or folder"},
      {{}, "pbr-host: check: PATH is missing (pbr-host check PATH...)"},
      {{lib, "--jobs", "0"},
       "pbr-host: check: --jobs: a whole number of worker processes from 1 to 4096 is expected, got \"0\""},
      {{lib, "--jobs", "x"},
       "pbr-host: check: --jobs: a whole number of worker processes from 1 to 4096 is expected, got \"x\""},
      {{lib, "--shard", "3/2"}, "pbr-host: check: --shard: K/N with 0 <= K < N is expected, got \"3/2\""},
      {{lib, "--shard", "0/0"}, "pbr-host: check: --shard: K/N with 0 <= K < N is expected, got \"0/0\""},
      {{lib, "--shard", "1"}, "pbr-host: check: --shard: K/N with 0 <= K < N is expected, got \"1\""},
      {{lib, "--timeout", "0"},
       "pbr-host: check: --timeout: a number of seconds greater than 0 is expected, got \"0\""},
      {{lib, "--fail-on", "info"}, "pbr-host: check: --fail-on: error or warning is expected, got \"info\""},
      {{lib, "--content", (empty / "absent").string()},
       "pbr-host: check: --content " + (empty / "absent").string() + ": no such folder"},
      {{lib, "--content", kSample}, "pbr-host: check: --content " + kSample + ": is a file, not a folder"},
      // The words of every command, from the one option table.
      {{lib, "--jobs"}, "pbr-host: check: --jobs: N is missing after it"},
      {{lib, "--jobs=0"},
       "pbr-host: check: --jobs: a whole number of worker processes from 1 to 4096 is expected, got \"0\""},
      {{lib, "--frobnicate"}, "pbr-host: check: --frobnicate: unknown option"},
      {{lib, "--jbos", "2"}, "pbr-host: check: --jbos: unknown option; did you mean --jobs?"},
      {{lib, "--roughness"}, "pbr-host: check: --roughness: not an option of check (it is one of import-folder)"},
      {{lib, "--version"}, "pbr-host: check: --version: goes before the command (pbr-host --version check ...)"},
      {{lib, "--json=yes"}, "pbr-host: check: --json: takes no value"},
      {{lib, "--preview"}, "pbr-host: check: --preview: DIR is missing after it"},
      {{lib, "--size", "64"}, "pbr-host: check: --size: goes with --preview DIR"},
      {{lib, "--samples", "4"}, "pbr-host: check: --samples: goes with --preview DIR"},
      {{lib, "--preview", (empty / "page").string(), "--samples", "0"},
       "pbr-host: check: --samples 0: a whole number from 1 to 64 is expected"},
      {{lib, "--preview", (empty / "page").string(), "--exposure"}, "pbr-host: check: --exposure: EV is missing after it"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"check"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const HostRun run = runPbrHost(arguments);
    EXPECT_EQ(run.exitCode, 2) << c.line;
    // Only the first line is compared; the hint to --help that follows is looked for separately.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.line);
    EXPECT_NE(run.err.find("try 'pbr-host check --help'"), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
  // Apart from the table, because these options go before the command, while the rows above are
  // put after "check".
  const HostRun faults = runPbrHost({"--fail-call", "3", "check", lib});
  EXPECT_EQ(faults.exitCode, 2);
  EXPECT_EQ(faults.err.substr(0, faults.err.find('\n')),
            "pbr-host: --fail-call and --count-calls do not go with check");
}

// A channel id one or two slips from one the import reads is a warning;
// one the import reads, and one far from all, are not.
TEST(Check, AMisspeltChannelIsAWarningNamingTheNearestRead) {
  const fs::path root = freshFolder("check_unknown_channel");
  // Four channel ids, two of them misspelt by one missing letter: "difuse", and "Glosy Color",
  // which is compared without its space and capitals as "glosycolor". "Normal Map" is one the
  // import reads and "Studio Notes" is near to none. The second slip sits inside nested arrays, so
  // the search has to go deeper than the material's own members.
  writeFile(root / "skin.qmx",
            "{\"scene\": {\"materials\": [{\"id\": \"Skin\","
            " \"a\": {\"channel\": {\"id\": \"difuse\", \"current_value\": [1, 0, 0]}},"
            " \"b\": {\"channel\": {\"id\": \"Normal Map\", \"current_value\": 1}},"
            " \"c\": {\"channel\": {\"id\": \"Studio Notes\", \"current_value\": 1}},"
            " \"extra\": [{\"channels\": [{\"channel\": {\"id\": \"Glosy Color\"}}]}]}]}}");
  const HostRun run = runPbrHost({"check", "--json", root.string()});
  // The unknown channels are warnings, and without --fail-on warning those leave the exit code at
  // 0.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const picojson::value report = parseJson(run.out);
  const picojson::array& messages = fileOf(report, (root / "skin.qmx").string()).get("messages").get<picojson::array>();
  std::vector<std::string> said;
  for (const picojson::value& m : messages)
    if (m.get("code").get<std::string>() == "UNKNOWN_CHANNEL") {
      EXPECT_EQ(m.get("severity").get<std::string>(), "warning");
      EXPECT_EQ(m.get("material").get<std::string>(), "Skin");
      said.push_back(m.get("message").get<std::string>());
    }
  // The whole list is compared, so a warning about "Normal Map" or "Studio Notes" would fail here.
  // The message repeats the id as the file has it, but suggests the key under which the import
  // files the channel.
  EXPECT_EQ(said, (std::vector<std::string>{
                      "channel \"difuse\" is not read by the module; did you mean \"diffuse\"?",
                      "channel \"Glosy Color\" is not read by the module; did you mean \"glossycolor\"?"}))
      << run.out;
}

// A file saved with a byte-order mark is read as without one, and check
// says it was there; a syntax error is placed as an editor shows it.
TEST(Check, AByteOrderMarkIsSkippedWithANote) {
  const fs::path root = freshFolder("check_byte_order_mark");
  writeFile(root / "marked.qmx", "\xEF\xBB\xBF" + readText(kSample));
  // The brace can follow the last escape directly, because it is not a hexadecimal digit and so
  // ends it. On the second line the wrong bracket comes after two spaces, "scene" in its quotes, a
  // colon and a space: 2 + 7 + 1 + 1 = 11, so it is at column 12.
  writeFile(root / "marked-damaged.qmx", "\xEF\xBB\xBF{\n  \"scene\": ]\n}");
  const HostRun run = runPbrHost({"check", "--json", root.string()});
  const picojson::value report = parseJson(run.out);
  const picojson::value& marked = fileOf(report, (root / "marked.qmx").string());
  EXPECT_EQ(number(marked, "masterShaders"), 8) << run.out;
  // The note comes before the texture warnings of the same file, so it is message 0. In the
  // damaged file, message 0 is the syntax error.
  EXPECT_EQ(marked.get("messages").get(0).get("code").get<std::string>(), "BYTE_ORDER_MARK");
  const picojson::value& damaged = fileOf(report, (root / "marked-damaged.qmx").string());
  const picojson::value& syntax = damaged.get("messages").get(0);
  EXPECT_EQ(syntax.get("code").get<std::string>(), "NOT_JSON") << run.out;
  EXPECT_EQ(number(syntax, "line"), 2);
  EXPECT_EQ(number(syntax, "column"), 12);
}

// check reads its options as every command does: "--name=VALUE" too, and
// after "--" everything is a path.
TEST(Check, OptionsAreWrittenAsInEveryCommand) {
  const std::string content = std::string(PBR_SOURCE_DIR) + "/examples/content";
  const HostRun spaced = runPbrHost({"check", "--json", "--content", content, "--jobs", "2", kSample});
  // The "--" stands before a path that would be understood without it; the point is that it is
  // accepted and not taken for a path itself.
  const HostRun joined = runPbrHost({"check", "--json", "--content=" + content, "--jobs=2", "--", kSample});
  EXPECT_EQ(spaced.exitCode, 0) << spaced.err;
  EXPECT_EQ(joined.exitCode, 0) << joined.err;
  const picojson::value report = parseJson(joined.out);
  EXPECT_TRUE(fileOf(report, kSample).get("missingTextures").get<picojson::array>().empty()) << joined.out;
  // Only the summaries are compared, since the entries of the files hold times that differ from
  // run to run.
  EXPECT_EQ(parseJson(spaced.out).get("summary").serialize(), report.get("summary").serialize());
}

TEST(Check, ShardsWithoutFilesOfTheirOwnAreEmptyNotErrors) {
  const fs::path root = freshFolder("check_small_shard");
  writeFile(root / "only.qmx", "{}");
  // The one file has index 0 and belongs to shard 0/2; shard 1/2 would take index 1, 3 and so on,
  // and gets nothing. A build that starts a fixed number of shards must not fail because its
  // library is small.
  const HostRun run = runPbrHost({"check", root.string(), "--json", "--shard", "1/2"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(parseJson(run.out).get("files").get<picojson::array>().empty());
}

// A module that cannot be loaded is one line, before any file, not an
// entry per file.
TEST(Check, AModuleThatCannotBeLoadedIsOneLineBeforeAnyFile) {
  const fs::path root = freshFolder("check_no_module");
  writeFile(root / "a.qmx", "{}");
  writeFile(root / "b.qmx", "{}");
  writeFile(root / "not-a-module.so", "text");
  const std::string nowhere = (root / "nowhere.so").string();
  const HostRun missing = runPbrHost({"--module", nowhere, "check", root.string(), "--json"});
  // A code of its own, apart from 1 for files that failed and 2 for wrong usage, so a caller can
  // tell that no file was tried.
  EXPECT_EQ(missing.exitCode, 4) << missing.err;
  EXPECT_EQ(missing.err, "pbr-host: check: module " + nowhere + ": no such file\n");
  EXPECT_EQ(missing.out, "");
  const HostRun unloadable = runPbrHost({"--module", (root / "not-a-module.so").string(), "check", root.string()});
  EXPECT_EQ(unloadable.exitCode, 4) << unloadable.err;
  // The reason comes from the system's loader and differs between platforms, so only the number of
  // lines and the beginning are checked. Two scene files are there to show that the message is not
  // repeated for each.
  EXPECT_EQ(std::count(unloadable.err.begin(), unloadable.err.end(), '\n'), 1) << unloadable.err;
  EXPECT_EQ(unloadable.err.rfind("pbr-host: check: ", 0), 0u) << unloadable.err;
  EXPECT_EQ(unloadable.out, "");
}

TEST(Check, PreviewMakesOnePageForTheLibrary) {
  const fs::path root = freshFolder("check_preview_library");
  writeFile(root / "one" / "sample.qmx", readText(kSample));
  // A file that cannot be read as JSON has no balls to show, but it still has to be on the page.
  // It is also why the run ends with 1.
  writeFile(root / "two" / "syntax.qmx", "{");
  const fs::path out = freshFolder("check_preview_page");
  const HostRun run = runPbrHost({"check", root.string(), "--preview", out.string(), "--size", "32", "--json"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::string page = readText(out / "index.html");
  EXPECT_EQ(std::count(page.begin(), page.end(), '\n') > 0, true);
  EXPECT_NE(page.find("data-file=\"" + (root / "one" / "sample.qmx").string() + "\""), std::string::npos);
  EXPECT_NE(page.find("data-file=\"" + (root / "two" / "syntax.qmx").string() + "\""), std::string::npos);
  // Its textures are not found (no --content): its card says so in text
  // as well as colour, and the check box keeps such cards only. The search
  // finds a card by its node kinds too.
  EXPECT_NE(page.find("<figure class=\"missing\" data-name=\"Brick_Wall PBR\" data-search=\"Crvl lighting model "
                      "surface "),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("</figcaption><div class=\"flag\">Missing textures</div></figure>"), std::string::npos);
  EXPECT_NE(page.find("id=\"missing\" onchange=\"filter()\"> Missing textures only</label>"), std::string::npos);
  EXPECT_NE(page.find("<figure data-name=\"Window_Glass PBR\""), std::string::npos);
  EXPECT_NE(page.find("id=\"material\""), std::string::npos);
  EXPECT_NE(page.find("id=\"file\""), std::string::npos);
  // Each file's images in a folder of its own, named by its index.
  EXPECT_TRUE(fs::exists(out / "files" / "0000" / "index.html"));
  // The page writes the space in the name as %20, as a link needs; the file on disk, checked next,
  // has a real space.
  EXPECT_NE(page.find("src=\"files/0000/000-Brick_Wall%20PBR.png\""), std::string::npos) << page;
  EXPECT_TRUE(fs::exists(out / "files" / "0000" / "000-Brick_Wall PBR.png"));
  // The readable report ends with where the page is.
  const HostRun readable = runPbrHost({"check", root.string(), "--preview", out.string(), "--size", "32"});
  const std::string last = "preview: " + (out / "index.html").string() + "\n";
  // The smaller of the two lengths is taken off, so an output shorter than the expected line is
  // compared from its start. Without that the subtraction would wrap round and substr would throw
  // instead of the test reporting a difference.
  EXPECT_EQ(readable.out.substr(readable.out.size() - std::min(readable.out.size(), last.size())), last) << readable.out;
}

// An image that is found but cannot be decoded names the material that
// uses it, as a missing one does.
TEST(Check, AnUndecodableImageNamesItsMaterial) {
  const fs::path root = freshFolder("check_undecodable");
  const fs::path content = root / "content";
  fs::create_directories(content / "Runtime" / "Textures");
  // The image is where the scene looks for it but holds text, so it is found and then fails to
  // decode. The content folder is a sibling of the folder that is checked.
  writeFile(content / "Runtime" / "Textures" / "brick_albedo.png", "not an image");
  writeFile(root / "scenes" / "sample.qmx", readText(kSample));
  const HostRun run = runPbrHost({"check", "--json", (root / "scenes").string(), "--content", content.string(),
                                  "--preview", (root / "page").string(), "--size", "16", "--samples", "1"});
  const picojson::value report = parseJson(run.out);
  // Needed because the loop only tests messages it finds: without the flag a report with no such
  // message would pass.
  bool said = false;
  for (const picojson::value& m : report.get("files").get(0).get("messages").get<picojson::array>())
    if (m.get("code").get<std::string>() == "UNDECODABLE_TEXTURE") {
      said = true;
      EXPECT_EQ(m.get("material").to_str(), "Brick_Wall") << run.out;
    }
  EXPECT_TRUE(said) << run.out;
  // On the library page its card is marked, and found by the file name.
  const std::string page = readText(root / "page" / "index.html");
  const size_t card = page.find("<figure class=\"missing\" data-name=\"Brick_Wall PBR\"");
  ASSERT_NE(card, std::string::npos) << page;
  // The search is limited to the text from this card's start to its closing tag, so a file name in
  // another card does not count.
  EXPECT_NE(page.substr(card, page.find("</figure>", card) - card).find(" brick_albedo.png"), std::string::npos);
}

// One writer per preview folder: a run while another holds the folder is
// refused and told which; a smaller library after a larger one leaves none
// of the larger's files; a folder of someone's own files is not written.
TEST(Check, APreviewFolderIsOneRunsAndLeftAsItWrote) {
  // Three files make the folders 0000 to 0002, and the smaller library then needs only 0000, which
  // makes leftovers easy to see.
  const fs::path large = freshFolder("check_preview_large");
  for (const char* name : {"a", "b", "c"}) writeFile(large / name / "syntax.qmx", "{");
  const fs::path small = freshFolder("check_preview_small");
  writeFile(small / "a" / "syntax.qmx", "{");
  const fs::path out = freshFolder("check_preview_one_writer");
  const std::vector<std::string> preview{"--preview", out.string(), "--size", "16", "--json"};
  // All the runs go through this one function, so they write to the same preview folder and differ
  // only in the library.
  const auto check = [&](const fs::path& library) {
    std::vector<std::string> args{"check", library.string()};
    args.insert(args.end(), preview.begin(), preview.end());
    return runPbrHost(args);
  };
  // The code is 1 because the scene files are broken. The preview is written all the same, as the
  // folders checked next show.
  ASSERT_EQ(check(large).exitCode, 1);
  EXPECT_TRUE(fs::exists(out / "files" / "0002"));
  ASSERT_EQ(check(small).exitCode, 1);
  EXPECT_TRUE(fs::exists(out / "files" / "0000"));
  EXPECT_FALSE(fs::exists(out / "files" / "0001"));
  EXPECT_FALSE(fs::exists(out / "files" / "0002"));
  EXPECT_FALSE(fs::exists(out / ".pbr-host.lock"));

  // Held by a live run (this test's process, as far as pbr-host can tell).
#if defined(_WIN32)
  const std::string pid = std::to_string(GetCurrentProcessId());
#else
  const std::string pid = std::to_string(getpid());
#endif
  // Filled with zeros and passed to gethostname one byte short, so the name ends in a zero even if
  // it had to be cut.
  char machine[256] = {};
#if defined(_WIN32)
  DWORD size = sizeof machine;
  GetComputerNameA(machine, &size);
#else
  gethostname(machine, sizeof machine - 1);
#endif
  // Written by hand in the form of a lock file. The process number has to be of a process that is
  // running, and it means something only together with the machine's name, so both are taken from
  // this test.
  writeFile(out / ".pbr-host.lock", "pid " + pid + "\nstarted \nmachine " + machine + "\ncommand check\n");
  const HostRun held = check(small);
  EXPECT_EQ(held.exitCode, 2);
  EXPECT_NE(held.err.find("process " + pid), std::string::npos) << held.err;
  EXPECT_TRUE(held.out.empty());
  // The test made this lock, so it has to remove it; otherwise the last run would be refused for
  // the lock and not for notes.txt.
  fs::remove(out / ".pbr-host.lock");

  writeFile(out / "notes.txt", "mine");
  const HostRun foreign = check(small);
  EXPECT_EQ(foreign.exitCode, 2);
  EXPECT_NE(foreign.err.find("notes.txt"), std::string::npos) << foreign.err;
  // The refused run has not cleared the output of the earlier one.
  EXPECT_TRUE(fs::exists(out / "files" / "0000"));
}

// The preview options reach the workers: more exposure, a brighter ball;
// other samples, another image; a light probe that cannot be read stops
// the run before any file.
TEST(Check, PreviewOptionsReachEveryFile) {
  const fs::path root = freshFolder("check_preview_options");
  writeFile(root / "sample.qmx", readText(kSample));
  // Renders the library into a fresh folder with the given extra options and returns the path of
  // the first ball. The content folder is given so that the ball is rendered with its textures,
  // and the other options stay the same, so a difference between two images comes from the extra
  // ones.
  const auto image = [&](const char* name, std::vector<std::string> extra) {
    const fs::path out = freshFolder(name);
    std::vector<std::string> arguments{"check",   root.string(), "--content", std::string(PBR_SOURCE_DIR) + "/examples/content",
                                       "--preview", out.string(),  "--size",    "24"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const HostRun run = runPbrHost(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return (out / "files" / "0000" / "000-Brick_Wall PBR.png").string();
  };
  const auto brightness = [](const std::string& path) {  // of the ball's middle
    const host::DecodedImage d = host::decodeImageFile(path);
    EXPECT_TRUE(d.image) << d.problem;
    double sum = 0;
    // The middle third of an image of 24 by 24 pixels, 64 pixels that lie well inside the ball.
    // The image is tested in the loop's condition because a failed decode leaves none to read; the
    // sum is then 0.
    for (int y = 8; d.image && y < 16; ++y)
      for (int x = 8; x < 16; ++x) {
        // The half moves the position to the pixel's centre: for x = 8 it is 8.5 / 24, about
        // 0.354.
        const TColorRGBA c = host::sampleTexture(*d.image, (x + 0.5f) / static_cast<float>(d.image->width()),
                                                 (y + 0.5f) / static_cast<float>(d.image->height()), false, false);
        sum += c.r + c.g + c.b;
      }
    return sum;
  };
  const std::string plain = image("check_preview_plain", {});
  // Two steps of exposure are four times the light. The bound is only 1.4 because the pixel values
  // of an image need not grow in step with the light.
  EXPECT_GT(brightness(image("check_preview_bright", {"--exposure", "2"})), 1.4 * brightness(plain));
  // The bytes of the files are compared, so any difference in a single pixel is enough.
  EXPECT_NE(readText(image("check_preview_one_sample", {"--samples", "1"})), readText(plain));
  const fs::path probe = root / "probe.hdr";
  writeFile(probe, "not an image");
  const HostRun run = runPbrHost({"check", root.string(), "--preview", freshFolder("check_preview_probe").string(),
                                  "--environment", probe.string()});
  EXPECT_EQ(run.exitCode, 2);
  // The first line has to begin with the option and the path; the cause after it is left open.
  EXPECT_EQ(run.err.rfind("pbr-host: check: --environment " + probe.string() + ": ", 0), 0u) << run.err;
}

// A file whose import would hold more than --max-memory is stopped and
// reported under its own code, not left to the system; the run goes on.
TEST(Check, AWorkerPastTheMemoryLimitIsStoppedAndSaid) {
  const fs::path root = freshFolder("check_memory_limit");
  writeFile(root / "hang.qmx", "{}");
  // An import of an empty object would be over before its memory could be looked at. The hang
  // keeps the worker alive until the limit of 1 MB, which a running process exceeds, is noticed.
  WorkerFault fault("hang:hang.qmx");
  const HostRun run = runPbrHost({"check", root.string(), "--json", "--max-memory", "1", "--timeout", "30"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const picojson::value report = parseJson(run.out);
  const picojson::value& file = fileOf(report, (root / "hang.qmx").string());
  EXPECT_EQ(file.get("outcome").to_str(), "crashed");
  EXPECT_EQ(file.get("messages").get(0).get("code").to_str(), "MEMORY_LIMIT");
  EXPECT_NE(file.get("reason").to_str().find("more than 1 MB (--max-memory)"), std::string::npos);
  // The time limit is 30 seconds, so ending within 20 shows that the memory limit stopped the
  // worker and not the timeout.
  EXPECT_LT(number(file, "seconds"), 20);
  const HostRun bad = runPbrHost({"check", root.string(), "--max-memory", "0"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("a whole number of megabytes from 1"), std::string::npos) << bad.err;
}

#if !defined(_WIN32)
TEST(Check, AFileThatCannotBeReadIsAnErrorOfItsOwn) {
  const fs::path root = freshFolder("check_unreadable");
  writeFile(root / "ok.qmx", "{}");
  // A socket is listed like a file but cannot be opened as one; a file
  // without read permission (for a user without the power to read anyway).
  const std::string socketPath = (root / "scene.qmx").string();
  // The descriptor stays open until the run has ended, so there is a bound socket behind the path
  // the whole time.
  const int fd = testing_support::bindSocketFile(socketPath);
  ASSERT_GE(fd, 0);
  writeFile(root / "secret.qmx", "{}");
  fs::permissions(root / "secret.qmx", fs::perms::none);
  // Found out by trying, since a user such as root can read the file whatever its permissions say.
  // The expectation for it is then left out.
  const bool cannotRead = !std::ifstream(root / "secret.qmx").is_open();
  const HostRun run = runPbrHost({"check", root.string(), "--json"});
  close(fd);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  std::map<std::string, Entry> got = entries(parseJson(run.out));
  // The map is not const here because the index operator adds an empty entry for a path that is
  // not reported. Its codes then differ from the expected ones, and the test fails without an
  // exception.
  EXPECT_EQ(got[socketPath].codes, std::vector<std::string>{"UNREADABLE"});
  if (cannotRead) {
    EXPECT_EQ(got[(root / "secret.qmx").string()].codes, std::vector<std::string>{"UNREADABLE"});
  }
  EXPECT_EQ(got[(root / "ok.qmx").string()].outcome, "ok");
}

// The pool's process for a library whose second file hangs, once the
// worker of that file runs.
struct HangingCheck {
  // Both output files lie beside the library, not in it, so the search does not meet them.
  fs::path root, out, err;
  // Set by startHangingCheck. The process is a child of the test, which has to wait for it with
  // waitpid once it has ended.
  host::ProcessHandle pid = 0;
};

// check-worker processes of `root` still running.
size_t workersOf(const fs::path& root) {
  size_t n = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    // The arguments are separated by zero bytes, which a std::string holds like others, so the
    // searches below run over the whole command line.
    const std::string cmdline = readText(entry.path() / "cmdline");
    // Both texts are needed: the pool's own command line holds the folder too but not
    // "check-worker", and tests running at the same time have workers of other folders.
    if (cmdline.find("check-worker") != std::string::npos && cmdline.find(root.string()) != std::string::npos) {
      // A zombie has ended: only its entry waits for its parent.
      const std::string stat = readText(entry.path() / "stat");
      // The program's name is in parentheses and may itself contain one, so the last is looked
      // for; the state is two characters on. In "42 (pbr-host) Z 1" the parenthesis is at index 12
      // and the Z at 14.
      const size_t close = stat.rfind(')');
      if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
      ++n;
    }
  }
  return n;
}

HangingCheck startHangingCheck(const std::string& name) {
  HangingCheck run;
  run.root = freshFolder(name);
  writeFile(run.root / "a.qmx", "{}");
  writeFile(run.root / "hang.qmx", "{}");
  writeFile(run.root / "z.qmx", "{}");
  run.out = run.root.string() + ".out";
  run.err = run.root.string() + ".err";
  // It ends with this function, but the pool has its own copy of the environment by then and hands
  // it on to its workers.
  WorkerFault fault("hang:hang.qmx");
  std::string why;
  EXPECT_TRUE(host::startProcess(PBR_HOST_PATH, {"check", run.root.string(), "--json", "--jobs", "1"}, "",
                                 run.out.string(), run.err.string(), run.pid, why))
      << why;
  // a.qmx is done once the worker of hang.qmx has started.
  for (int i = 0; i < 300 && readText(run.err).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::error_code ec;
    bool hanging = false;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
      const std::string cmdline = readText(entry.path() / "cmdline");
      if (cmdline.find("check-worker") != std::string::npos &&
          cmdline.find((run.root / "hang.qmx").string()) != std::string::npos)
        hanging = true;
    }
    if (hanging) break;
  }
  return run;
}

// The scratch folders of check runs in the temporary folder.
size_t scratchFolders() {
  size_t n = 0;
  std::error_code ec;
  // The temporary folder belongs to this test process alone, so runs of other tests are not
  // counted. The tests' own folders begin with "check_" and do not match.
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec))
    if (entry.path().filename().string().rfind("pbr-host-check-", 0) == 0) ++n;
  return n;
}

TEST(Check, CtrlCStopsTheWorkersAndPrintsTheFilesDone) {
  HangingCheck run = startHangingCheck("check_interrupt");
  // Sent to the pool's process only, whereas a terminal would send it to the workers too. The pool
  // therefore has to stop the worker itself.
  kill(run.pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
  ASSERT_TRUE(WIFEXITED(status));
  // 128 plus 2, the number of SIGINT, as shells report a program ended by Ctrl-C.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const picojson::value report = parseJson(readText(run.out));
  EXPECT_TRUE(report.get("interrupted").get<bool>());
  // The three files found are told apart from the one reported: hang.qmx was stopped halfway and
  // z.qmx never started, and neither gets an entry.
  EXPECT_EQ(number(report, "filesFound"), 3);
  const std::map<std::string, Entry> got = entries(report);
  ASSERT_EQ(got.size(), 1u) << readText(run.out);
  EXPECT_EQ(got.begin()->first, (run.root / "a.qmx").string());
  EXPECT_NE(readText(run.err).find("pbr-host: check: interrupted; the report holds the 1 of 3 files"),
            std::string::npos)
      << readText(run.err);
}

// However the pool's process ends, its workers end with it: the signals it
// can answer end the run as Ctrl-C does (workers stopped, scratch folder
// removed, the files done reported); SIGKILL, which it cannot answer, still
// leaves no worker running.
TEST(Check, NoWorkerOutlivesThePool) {
  const std::string before = std::to_string(scratchFolders());
  // SIGKILL has to be the last: a pool ended by it cannot remove its scratch folder, and what it
  // leaves would upset the comparison with the count taken before the loop.
  for (const int signal : {SIGHUP, SIGQUIT, SIGTERM, SIGPIPE, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    HangingCheck run = startHangingCheck("check_orphans_" + std::to_string(signal));
    // Makes sure there is a worker to lose; without one the check at the end of the round would
    // pass for nothing.
    ASSERT_EQ(workersOf(run.root), 1u);
    kill(run.pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
    if (signal == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(status));
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      // The same 130 for all the signals it answers, not 128 plus the number of each.
      EXPECT_EQ(WEXITSTATUS(status), 130);
      EXPECT_EQ(entries(parseJson(readText(run.out))).size(), 1u);
      EXPECT_EQ(std::to_string(scratchFolders()), before);
    }
    // The workers may end a moment after the pool, so they get up to 100 waits of 50 milliseconds,
    // about 5 seconds.
    for (int i = 0; i < 100 && workersOf(run.root) > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(workersOf(run.root), 0u);
  }
}

// The peak memory of a file is its worker's own: the same small file reads
// the same after a file whose answer makes the pool's process grow.
TEST(Check, PeakMemoryIsTheWorkersOwn) {
  const fs::path root = freshFolder("check_peak_memory");
  std::string materials;
  // Each round adds one material, with a comma before all but the first. For i = 1 it has the id
  // "M1" and an image named missing-1.png. The 20000 names are all different, so none can be
  // folded together and the worker's answer becomes large.
  for (int i = 0; i < 20000; ++i)
    materials += std::string(i ? "," : "") + R"({"id": "M)" + std::to_string(i) +
                 R"(", "diffuse": {"channel": {"id": "diffuse", "image_file": "/Runtime/Textures/missing-)" +
                 std::to_string(i) + R"(.png"}}})";
  writeFile(root / "a-big.qmx", R"({"scene": {"materials": [)" + materials + "]}}");
  writeFile(root / "b-small.qmx", R"({"scene": {"materials": [{"id": "A"}]}})");
  const auto peakOf = [](const std::vector<std::string>& paths, const std::string& path) {
    std::vector<std::string> args{"check"};
    args.insert(args.end(), paths.begin(), paths.end());
    args.insert(args.end(), {"--json", "--jobs", "1"});
    const HostRun run = runPbrHost(args);
    // The parsed report is a temporary that lives to the end of this expression. That is long
    // enough, because number returns a plain double and no reference into it.
    return number(fileOf(parseJson(run.out), path), "peakMemoryKB");
  };
  const std::string small = (root / "b-small.qmx").string();
  const double alone = peakOf({small}, small);
  // With one worker and sorted paths a-big.qmx is done before b-small.qmx starts, so the pool has
  // already taken in the big answer by then.
  const double afterBig = peakOf({root.string()}, small);
  EXPECT_GT(alone, 0);
  // A fifth more plus 1024 KB are allowed for what varies between runs: 10000 KB alone gives a
  // limit of 13024 KB.
  EXPECT_LT(afterBig, alone * 1.2 + 1024) << alone;
}
#endif

#if defined(_WIN32)
// The pbr-host processes that `parent` started and that still run, opened
// to be waited for (the caller closes them).
std::vector<HANDLE> runningWorkersOf(DWORD parent) {
  std::vector<HANDLE> workers;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return workers;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size of the structure is filled in beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID != parent || _wcsicmp(entry.szExeFile, L"pbr-host.exe") != 0) continue;
    // Asks for the right to wait, needed just below, and the right to terminate, which the tests
    // use on the handles they get.
    const HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                                 entry.th32ProcessID);
    if (!h) continue;
    // A wait of zero time only asks for the state. A timeout means the process still runs; one
    // that has ended can stay listed as long as somebody holds a handle to it, and is not counted.
    if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) workers.push_back(h);
    else CloseHandle(h);
  }
  CloseHandle(snapshot);
  return workers;
}

// Empties the list as well, so a second call does not close the same handles again.
void closeAll(std::vector<HANDLE>& handles) {
  for (HANDLE h : handles) CloseHandle(h);
  handles.clear();
}

// The workers sit in a job object that ends them with the pool's process:
// a pool ended hard (TerminateProcess, which it cannot answer) leaves no
// worker running.
TEST(Check, NoWorkerOutlivesAPoolEndedHard) {
  const fs::path root = freshFolder("check_job_object");
  writeFile(root / "hang-1.qmx", "{}");
  writeFile(root / "hang-2.qmx", "{}");
  // The hook matches both files, so both workers hang and two are running when the pool is ended.
  WorkerFault fault("hang:hang-");
  host::ProcessHandle pool = nullptr;
  std::string why;
  ASSERT_TRUE(host::startProcess(PBR_HOST_PATH, {"check", root.string(), "--json", "--jobs", "2"}, "",
                                 root.string() + ".out", root.string() + ".err", pool, why))
      << why;
  std::vector<HANDLE> workers;
  // Each round closes the handles of the one before and looks again, for up to 300 waits of a
  // tenth of a second, until both workers are seen together.
  for (int i = 0; i < 300 && workers.size() < 2; ++i) {
    closeAll(workers);
    Sleep(100);
    workers = runningWorkersOf(GetProcessId(pool));
  }
  ASSERT_EQ(workers.size(), 2u) << readText(root.string() + ".err");
  TerminateProcess(pool, 9);
  EXPECT_EQ(WaitForSingleObject(pool, 30000), WAIT_OBJECT_0);
  CloseHandle(pool);
  // The TRUE makes it wait for all of them: the result is WAIT_OBJECT_0 only when both workers
  // have ended within the 30 seconds.
  EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(workers.size()), workers.data(), TRUE, 30000), WAIT_OBJECT_0);
  for (HANDLE h : workers) TerminateProcess(h, 9);  // none, unless the job object failed
  closeAll(workers);
}

// Ctrl-C on Windows, without a console (wine without a terminal has none
// to send it): the pool's handler driven as the system calls it. The
// worker that runs is stopped and its file left out of the report, also
// when the console's Ctrl-C ended that worker first (it shares the console;
// its exit code is then STATUS_CONTROL_C_EXIT); no file starts after it.
TEST(Check, CtrlCLeavesTheFileOfAWorkerItEndedOutOfTheReport) {
  const fs::path root = freshFolder("check_console_break");
  for (const char* name : {"a.qmx", "hang.qmx", "z.qmx"}) writeFile(root / name, "{}");
  WorkerFault fault("hang:hang.qmx");
  // Each round runs the pool anew in this process. The second one has to report a.qmx again, so a
  // break in the first must not still count in it.
  for (const bool workerFirst : {false, true}) {
    SCOPED_TRACE(workerFirst ? "the worker ended by the console first" : "the handler alone");
    pbrhost::check::PoolSettings settings;
    settings.executable = PBR_HOST_PATH;
    settings.jobs = 1;
    settings.timeoutSeconds = 30;
    const std::vector<std::string> files = {(root / "a.qmx").string(), (root / "hang.qmx").string(),
                                            (root / "z.qmx").string()};
    std::vector<size_t> reported;
    // Counted only after a.qmx is reported, since the condition in the last callback stops before
    // it otherwise. The callback acts from the third count on, which gives the next worker time to
    // start, and gives up after 400, when the time limit is left to end the run.
    int ticks = 0;
    bool broken = false;
    bool endWorker = workerFirst;
    // The pool runs inside the test, so the test's process is the parent of the workers. The first
    // function gives the command line of a job, the second gets each finished one, and the third
    // is called again and again while workers run; there the test plays the console.
    const bool complete = pbrhost::check::runWorkers(
        settings, files.size(),
        [&](size_t job) {
          return std::vector<std::string>{"--module", testing_support::modulePath(), "check-worker", "--file",
                                          files[job]};
        },
        [&](size_t job, pbrhost::check::WorkerEnd&) { reported.push_back(job); },
        [&]() {
          // Once a.qmx is done and the worker of hang.qmx has run a while.
          if (broken || reported.empty() || ++ticks < 3 || ticks > 400) return;
          std::vector<HANDLE> workers = runningWorkersOf(GetCurrentProcessId());
          // With one job there is at most the worker of hang.qmx. If none is seen yet, the handles
          // are closed and a later tick tries again.
          if (workers.size() != 1) {
            closeAll(workers);
            return;
          }
          if (endWorker) {
            // The handler on a later tick, if the pool has not stopped by
            // then on seeing how its worker ended.
            TerminateProcess(workers[0], STATUS_CONTROL_C_EXIT);
            // Waits until the worker has really ended, so its exit code is there for the pool to
            // see before the handler is called on a later tick.
            WaitForSingleObject(workers[0], 10000);
            endWorker = false;
          } else {
            pbrhost::check::onConsoleBreak(CTRL_C_EVENT);
            // The handler is called once; later ticks return at once.
            broken = true;
          }
          closeAll(workers);
        });
    EXPECT_FALSE(complete);
    // Only job 0, a.qmx. The stopped hang.qmx is not reported as crashed, even when its worker
    // ended by itself with the console's code, and z.qmx was not started.
    EXPECT_EQ(reported, std::vector<size_t>{0});
    std::vector<HANDLE> left = runningWorkersOf(GetCurrentProcessId());
    EXPECT_EQ(left.size(), 0u);
    // If the expectation above failed, the workers left over are ended here, so they do not go on
    // into the next round.
    for (HANDLE h : left) TerminateProcess(h, 9);
    closeAll(left);
  }
}
#endif

}  // namespace
