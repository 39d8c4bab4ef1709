// What pbr-host says on stderr, and its exit code, when an import fails or
// something the user named is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "HostCommand.h"

namespace {

namespace fs = std::filesystem;

std::string tempPath(const std::string& name) { return (fs::temp_directory_path() / name).string(); }

std::string writeFile(const std::string& name, const std::string& text) {
  const std::string path = tempPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

struct Case {
  const char* what;
  std::vector<std::string> arguments;  // after "import-scene"
  int exitCode;
  std::string stderrLine;  // after "pbr-host: "; empty: nothing on stderr
};

void expectCase(const Case& c) {
  SCOPED_TRACE(c.what);
  std::vector<std::string> arguments{"import-scene"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const testing_support::HostRun run = testing_support::runPbrHost(arguments);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_EQ(run.err, c.stderrLine.empty() ? "" : "pbr-host: " + c.stderrLine + "\n");
}

TEST(ImportSceneReasons, OneLineOnStderrForEachFailureTheHostCanTell) {
  const std::string missing = tempPath("not-there.qmx");
  const std::string folder = tempPath("scenes.qmx");
  fs::create_directories(folder);
  const std::string notes = writeFile("notes.txt", "not json at all\n");
  const std::string line3 = writeFile("line3.qmx", "{\n  \"scene\": {\n    \"materials\": [}\n}\n");
  // Arrays and objects count together: the object and 99 arrays are 100
  // levels, one array more is too deep.
  const std::string deepest =
      writeFile("deepest.qmx", "{\"a\": " + std::string(99, '[') + std::string(99, ']') + "}");
  const std::string tooDeep = writeFile("too-deep.qmx", "{\"a\": " + std::string(100, '[') + std::string(100, ']') + "}");
  const std::string huge = writeFile("huge.qmx", "{\"scene\": {\"materials\": [1e999]}}");
  const std::string array = writeFile("array.qmx", "[{\"id\": \"Torso\"}]");
  const std::string misshapen = writeFile("misshapen.qmx", "{\"scene\": {\"materials\": 5}}");
  const std::string empty = writeFile("empty.qmx", "");
  const std::vector<Case> cases = {
      {"missing", {missing}, 1, missing + ": no such file"},
      {"folder", {folder}, 1, folder + ": is a folder, not a scene file"},
      {"text", {notes}, 1, notes + ": not JSON: syntax error at line 1, column 2"},
      {"empty", {empty}, 1, empty + ": not JSON: syntax error at line 1, column 1"},
      {"syntax error", {line3}, 1, line3 + ": not JSON: syntax error at line 3, column 19"},
      {"100 levels", {deepest}, 0, ""},
      {"101 levels", {tooDeep}, 1, tooDeep + ": not JSON: arrays and objects nested more than 100 deep at line 1, column 106"},
      {"number out of range", {huge}, 1, huge + ": not JSON: number out of range at line 1, column 26"},
      {"top level", {array}, 1, array + ": the top level is not a JSON object"},
      {"material data", {misshapen}, 1, misshapen + ": the module reported a failure (status 0x80014005)"},
      // The drop imports nothing and answers no status.
      {"drop missing", {missing, "--domains", "Torso"}, 0, missing + ": no such file; the drop imports nothing"},
      {"drop folder", {folder, "--domains", "Torso"}, 0,
       folder + ": is a folder, not a scene file; the drop imports nothing"},
      {"drop text", {notes, "--domains", "Torso"}, 0, notes + ": not a \".qmx\" file; the drop imports nothing"},
      // A file the drop imports not all of: the line import-scene gives.
      {"drop empty", {empty, "--domains", "Torso"}, 0, empty + ": not JSON: syntax error at line 1, column 1"},
      {"drop syntax error", {line3, "--domains", "Torso"}, 0, line3 + ": not JSON: syntax error at line 3, column 19"},
      {"drop top level", {array, "--domains", "Torso"}, 0, array + ": the top level is not a JSON object"},
      {"drop", {deepest, "--domains", "Torso"}, 0, ""},
      {"content folder", {deepest, "--content", tempPath("no-library")}, 0,
       "--content " + tempPath("no-library") + ": no such folder"},
  };
  for (const Case& c : cases) expectCase(c);
}

#if !defined(_WIN32)
// A socket exists and is no folder, but cannot be opened as a file.
TEST(ImportSceneReasons, AFileThatCannotBeReadIsSaidSo) {
  const std::string path = tempPath("scene.sock");
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  expectCase({"socket", {path}, 1, path + ": cannot be read"});
  close(fd);
}
#endif

}  // namespace
