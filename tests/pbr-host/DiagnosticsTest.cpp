// What pbr-host says on stderr, and its exit code, for every kind of
// mistake: one line "pbr-host: COMMAND: SUBJECT: what is wrong" (a usage
// error adds where to find help), the same words in every command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "HostCommand.h"
#include "SocketFile.h"

namespace {

namespace fs = std::filesystem;

// Gives a path without creating anything there. The names are fixed, so a later run of the tests
// meets the files and folders an earlier one left.
std::string tempPath(const std::string& name) { return (fs::temp_directory_path() / name).string(); }

// Writes text byte for byte and gives the path back, so a test can put the same path in the
// arguments and in the expected message.
std::string writeFile(const std::string& name, const std::string& text) {
  const std::string path = tempPath(name);
  // Binary mode keeps "\n" one byte under Windows too. The stream is a temporary: it closes at the
  // end of this statement, so the text is on disk before pbr-host is run on the file.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// One row of the table: a command line and what must come of it. Rows are filled by position, so a
// new field or another order of fields means changing the rows as well.
struct Mistake {
  // Names the row in the trace of a failure; nothing is compared with it.
  const char* what;
  std::vector<std::string> arguments;
  // The rows expect 0, 1, 2 or 4. A 0 does not mean a silent run: a file without materials gives 0
  // and still a line on stderr.
  int exitCode;
  std::string err;  // all of stderr
};

// A line of stderr.
std::string said(const std::string& line) { return "pbr-host: " + line + "\n"; }
// A usage error: its line, then where help is.
std::string usage(const std::string& command, const std::string& line) {
  // An empty command stands for a mistake made before a command is known, and drops out of both
  // lines. usage("", "no command given") ends in "try 'pbr-host --help'", while usage("shade",
  // ...) ends in "try 'pbr-host shade --help'". The parentheses around the second choice are
  // needed, since + binds tighter than ?:.
  return said(command.empty() ? line : command + ": " + line) + "try 'pbr-host " +
         (command.empty() ? "" : command + " ") + "--help'\n";
}

// Runs pbr-host with the arguments of m and compares both results. The checks are EXPECT, so a
// wrong row is reported and the rows after it still run.
void expectMistake(const Mistake& m) {
  SCOPED_TRACE(m.what);
  const testing_support::HostRun run = testing_support::runPbrHost(m.arguments);
  // A wrong exit code prints stderr with it, since the message usually tells which path the
  // command took.
  EXPECT_EQ(run.exitCode, m.exitCode) << run.err;
  // Compares the whole text, not a part of it: one more line, a missing newline or a changed word
  // fails the row.
  EXPECT_EQ(run.err, m.err);
}

// Built from the source folder the build passes in, so the tests do not depend on the folder they
// are started from.
const std::string kExamples = std::string(PBR_SOURCE_DIR) + "/examples";

// Writes the input files first, then builds the table from their paths, then runs the rows in
// order. The rows share the files, so a change to one file's text can move the line and column
// that several rows expect.
TEST(Diagnostics, OneFormForEachKindOfMistakeInEveryCommand) {
  // Nothing here creates this path; the rows that use it need it to stay absent. The ending is
  // ".qmx" so that the drop speaks of the missing file and not of the ending.
  const std::string missing = tempPath("not-there.qmx");
  // A folder with the ending of a scene file, so the ending gives no reason to refuse it and what
  // is left to complain about is that it is a folder.
  const std::string folder = tempPath("scenes.qmx");
  fs::create_directories(folder);
  const std::string notes = writeFile("notes.txt", "not json at all\n");
  // The third line is four spaces, "materials" in quotes (columns 5 to 15), a colon, a space and
  // "[" at column 18, so the stray "}" is at column 19.
  const std::string line3 = writeFile("line3.qmx", "{\n  \"scene\": {\n    \"materials\": [}\n}\n");
  // Arrays and objects count together: the object and 99 arrays are 100
  // levels, one array more is too deep.
  const std::string deepest =
      writeFile("deepest.qmx", "{\"a\": " + std::string(99, '[') + std::string(99, ']') + "}");
  // The text before the arrays takes six columns, so the first "[" is at column 7 and the
  // hundredth at column 106. With the object around them that one is level 101, and the message
  // points at it.
  const std::string tooDeep = writeFile("too-deep.qmx", "{\"a\": " + std::string(100, '[') + std::string(100, ']') + "}");
  // The syntax is right, but 1e999 is beyond the range of a double. The number starts at column
  // 26, just after the "[" at column 25, and the message gives that start.
  const std::string huge = writeFile("huge.qmx", "{\"scene\": {\"materials\": [1e999]}}");
  // Valid JSON whose entry looks like a material, so the one thing wrong is the array where the
  // top level has to be an object.
  const std::string array = writeFile("array.qmx", "[{\"id\": \"Torso\"}]");
  const std::string misshapen = writeFile("misshapen.qmx", "{\"scene\": {\"materials\": 5}}");
  const std::string empty = writeFile("empty.qmx", "");
  // The first material is whole and the text breaks off after its comma. The drop of this file is
  // expected to end with 0 and an empty stderr, so one usable material is enough for it.
  const std::string partial = writeFile("partial.qmx", "{\"scene\": {\"materials\": [{\"id\": \"Torso\"}, }");
  const std::string sceneNumber = writeFile("scene-number.qmx", "{\"scene\": 5}");
  // The fault sits in the second material and in the second item of its "extra", so the message
  // has to find both: material "Torso", item [1] counted from 0. "Skin" and the empty object
  // before the 5 are in order.
  const std::string badExtra = writeFile(
      "bad-extra.qmx", "{\"scene\": {\"materials\": [{\"id\": \"Skin\"}, {\"id\": \"Torso\", \"extra\": [{}, 5]}]}}");
  // This material stands in "material_library" and not in the scene, and its fault is one level
  // down, so the message has to name the path "base"."channel".
  const std::string badChannel =
      writeFile("bad-channel.qmx", "{\"material_library\": [{\"id\": \"Cloth\", \"base\": {\"channel\": [1]}}]}");
  // The animation has no "id" to be named by, so the message counts it from 0 and then names the
  // item of "keys" that is not an array.
  const std::string badKeys =
      writeFile("bad-keys.qmx", "{\"scene\": {\"animations\": [{\"url\": \"x\", \"keys\": [1]}]}}");
  // A valid object with neither list of materials. The import ends with 0, and the line on stderr
  // is what tells the user that nothing came of it.
  const std::string nothing = writeFile("nothing.qmx", "{\"x\": 1}");
  // Of the wrong shape like the "materials" in misshapen.qmx, but the import still ends with 0
  // here, where that file gives 1.
  const std::string libraryNumber = writeFile("library-number.qmx", "{\"material_library\": 5}");
  // The list has the right shape and its entry is no material, so the message speaks of the
  // entries and not of a missing list.
  const std::string libraryOfNumbers = writeFile("library-of-numbers.qmx", "{\"material_library\": [5]}");
  // The first case names a known shader and the second does not. Cases count from 0, so the
  // message says "case 1".
  const std::string cases = writeFile("cases.json", "[{\"shader\": \"sqrt\"}, {\"shader\": \"Nope\"}]");
  const std::string scene = kExamples + "/scenes/sample.qmx";
  const std::string bricks = kExamples + "/textures/brick_wall";
  // Like the folder below, this is not created here: the rows for a missing content library and a
  // missing import folder need both to be absent.
  const std::string noLibrary = tempPath("no-library");
  const std::string noFolder = tempPath("no-folder");
  // Starts with ": " because it follows the path directly. The import and the drop share it, and
  // the drop adds its own ending after it.
  const std::string holdsNothing = ": holds no materials: no \"scene\"/\"materials\" or \"material_library\" array";

  // Each expected text is built with said() or usage(). The choice is part of the check: rows with
  // exit code 2 expect the help line too, the others do not.
  const std::vector<Mistake> mistakes = {
      // A scene file the module could not import, or imported nothing from.
      {"missing file", {"import-scene", missing}, 1, said("import-scene: " + missing + ": no such file")},
      {"folder for a file", {"import-scene", folder}, 2, usage("import-scene", folder + ": is a folder, not a file")},
      {"text", {"import-scene", notes}, 1, said("import-scene: " + notes + ": not JSON: syntax error at line 1, column 2")},
      {"empty", {"import-scene", empty}, 1, said("import-scene: " + empty + ": not JSON: syntax error at line 1, column 1")},
      {"syntax error", {"import-scene", line3}, 1,
       said("import-scene: " + line3 + ": not JSON: syntax error at line 3, column 19")},
      {"100 levels", {"import-scene", deepest}, 0, said("import-scene: " + deepest + holdsNothing)},
      {"101 levels", {"import-scene", tooDeep}, 1,
       said("import-scene: " + tooDeep + ": not JSON: arrays and objects nested more than 100 deep at line 1, column 106")},
      {"number out of range", {"import-scene", huge}, 1,
       said("import-scene: " + huge + ": not JSON: number out of range at line 1, column 26")},
      {"top level", {"import-scene", array}, 1, said("import-scene: " + array + ": the top level is not a JSON object")},
      {"materials not an array", {"import-scene", misshapen}, 1,
       said("import-scene: " + misshapen + ": the scene's \"materials\" is not an array")},
      {"scene not an object", {"import-scene", sceneNumber}, 1,
       said("import-scene: " + sceneNumber + ": \"scene\" is not an object")},
      {"a material's member", {"import-scene", badExtra}, 1,
       said("import-scene: " + badExtra + ": material \"Torso\": \"extra\"[1] is not an object")},
      {"a library material's channel", {"import-scene", badChannel}, 1,
       said("import-scene: " + badChannel + ": material \"Cloth\": \"base\".\"channel\" is not an object")},
      {"an animation", {"import-scene", badKeys}, 1,
       said("import-scene: " + badKeys + ": animation 0: \"keys\"[0] is not an array")},
      {"no material lists", {"import-scene", nothing}, 0, said("import-scene: " + nothing + holdsNothing)},
      // Both lists of materials of the wrong shape are called so.
      {"a library that is no list", {"import-scene", libraryNumber}, 0,
       said("import-scene: " + libraryNumber + ": \"material_library\" is not an array")},
      {"a library without materials", {"import-scene", libraryOfNumbers}, 0,
       said("import-scene: " + libraryOfNumbers +
            ": holds no materials: no entry of \"scene\"/\"materials\" or \"material_library\" has an \"id\", \"url\" "
            "or \"groups\"")},
      // The drop imports nothing and answers no status.
      {"drop missing", {"import-scene", missing, "--domains", "Torso"}, 0,
       said("import-scene: " + missing + ": no such file; the drop imports nothing")},
      {"drop folder", {"import-scene", folder, "--domains", "Torso"}, 2,
       usage("import-scene", folder + ": is a folder, not a file")},
      {"drop text", {"import-scene", notes, "--domains", "Torso"}, 0,
       said("import-scene: " + notes + ": not a \".qmx\" file; the drop imports nothing")},
      {"drop top level", {"import-scene", array, "--domains", "Torso"}, 0,
       said("import-scene: " + array + ": the top level is not a JSON object; the drop imports nothing")},
      {"drop empty", {"import-scene", empty, "--domains", "Torso"}, 0,
       said("import-scene: " + empty + ": not JSON: syntax error at line 1, column 1; the drop imports nothing")},
      // What the drop made is said; the file is not read again.
      {"drop of a file damaged after its first material", {"import-scene", partial, "--domains", "Torso"}, 0, ""},
      {"drop of a file without materials", {"import-scene", nothing, "--domains", "Torso"}, 0,
       said("import-scene: " + nothing + holdsNothing + "; the drop imports nothing")},
      {"drop", {"import-scene", scene, "--domains", "Torso", "--content", kExamples + "/content"}, 0, ""},
      // Files and folders in the other commands.
      {"missing folder", {"import-folder", noFolder}, 2, usage("import-folder", noFolder + ": no such folder")},
      {"file for a folder", {"import-folder", notes}, 2, usage("import-folder", notes + ": is a file, not a folder")},
      {"shade: missing file", {"shade", missing}, 2, usage("shade", missing + ": no such file")},
      {"shade: folder for a file", {"shade", folder}, 2, usage("shade", folder + ": is a folder, not a file")},
      {"shade: a bad case", {"shade", cases}, 2,
       usage("shade", cases + ": case 1: unknown shader \"Nope\" (Crvl, PBRm, PBRn or sqrt)")},
      {"content library missing", {"import-scene", deepest, "--content", noLibrary}, 2,
       usage("import-scene", "--content " + noLibrary + ": no such folder")},
      {"light probe a folder", {"import-scene", scene, "--preview", tempPath("probe-page"), "--environment", folder}, 2,
       usage("import-scene", "--environment " + folder + ": is a folder, not a file")},
      {"light probe a folder in check", {"check", scene, "--preview", tempPath("probe-page"), "--environment", folder},
       2, usage("check", "--environment " + folder + ": is a folder, not a file")},
      {"content library a file", {"import-scene", deepest, "--content", notes}, 2,
       usage("import-scene", "--content " + notes + ": is a file, not a folder")},
      {"module missing", {"--module", missing, "shade", cases}, 4, said("shade: module " + missing + ": no such file")},
      // Names: unknown, misplaced, incomplete.
      {"unknown option, near one", {"import-scene", scene, "--contnet", bricks}, 2,
       usage("import-scene", "--contnet: unknown option; did you mean --content?")},
      {"unknown option, near none", {"import-folder", bricks, "--frobnicate"}, 2,
       usage("import-folder", "--frobnicate: unknown option")},
      {"option of another command", {"import-scene", scene, "--roughness"}, 2,
       usage("import-scene", "--roughness: not an option of import-scene (it is one of import-folder)")},
      {"command option before the command", {"--json", "import-scene", scene}, 2,
       usage("", "--json: an option of import-scene, import-folder and check; it goes after the command")},
      {"misspelt option before the command", {"--modul", "x", "shade"}, 2,
       usage("", "--modul: unknown option; did you mean --module?")},
      {"testing option after the command", {"import-scene", scene, "--count-calls"}, 2,
       usage("import-scene", "--count-calls: goes before the command (pbr-host --count-calls import-scene ...)")},
      {"bad testing option", {"--fail-call", "0", "shade", cases}, 2,
       usage("", "--fail-call 0: N[+][:KIND] is expected (N from 1; KIND alloc, file, directory, dialog, component, "
                 "node, master, scene, domain, ui or drag)")},
      {"global option after the command", {"shade", "--module", "x"}, 2,
       usage("shade", "--module: goes before the command (pbr-host --module PATH shade ...)")},
      {"unknown command, near one", {"imprt-scene", scene}, 2,
       usage("", "imprt-scene: unknown command; did you mean import-scene?")},
      {"unknown command, near none", {"render", scene}, 2,
       usage("", "render: unknown command; the commands are import-scene, import-folder, shade and check")},
      {"help as a command", {"help"}, 2,
       usage("", "help: not a command; for help, pbr-host --help or pbr-host COMMAND --help")},
      {"version as a command", {"version"}, 2, usage("", "version: not a command; for the version, pbr-host --version")},
      {"the internal command is not offered", {"check-workr"}, 2,
       usage("", "check-workr: unknown command; the commands are import-scene, import-folder, shade and check")},
      {"no command", {}, 2, usage("", "no command given")},
      {"no operand", {"import-scene", "--json"}, 2, usage("import-scene", "FILE is missing (pbr-host import-scene FILE ...)")},
      {"two operands", {"import-folder", bricks, bricks}, 2,
       usage("import-folder", bricks + ": a second DIR; import-folder takes one")},
      {"value missing", {"import-scene", scene, "--content"}, 2, usage("import-scene", "--content: DIR is missing after it")},
      {"value for a flag", {"import-scene", scene, "--json=yes"}, 2, usage("import-scene", "--json: takes no value")},
      // --set speaks of roles and lists what a role takes.
      {"--set without a role", {"import-folder", bricks, "--set", "x.png"}, 2,
       usage("import-folder", "--set x.png: ROLE=NAME is expected")},
      {"--set misspelt role", {"import-folder", bricks, "--set", "albdo=x.png"}, 2,
       usage("import-folder", "--set albdo=x.png: unknown role \"albdo\"; did you mean albedo?")},
      {"--set unknown role", {"import-folder", bricks, "--set", "shine=x.png"}, 2,
       usage("import-folder",
             "--set shine=x.png: unknown role \"shine\"; the roles are albedo, gloss, normal, metal, occlusion, displacement")},
      {"--set item not offered", {"import-folder", bricks, "--set=albedo=x.png"}, 2,
       usage("import-folder", "--set albedo=x.png: \"x.png\" is not offered for albedo; the choices are <None>, "
                              "brick_wall_albedo.png, brick_wall_ao.png, brick_wall_metalness.png, "
                              "brick_wall_normal.png, brick_wall_roughness.png")},
  };
  for (const Mistake& m : mistakes) expectMistake(m);
}

// More than ten items: ten are listed, and how many more there are.
TEST(Diagnostics, SetListsTenOfTheItemsOfARole) {
  // A folder of its own, because the files in it are what the list of choices is made from; any
  // other image in it would change the "3 more" below.
  const fs::path folder = fs::temp_directory_path() / "many_images";
  fs::create_directories(folder);
  // Numbers start at 10 so that all have two digits and the order by name is the order by number.
  // The files hold one letter and no image, yet they are expected among the choices.
  for (int i = 0; i < 12; ++i) std::ofstream(folder / ("image_" + std::to_string(10 + i) + ".png")) << "x";
  const std::string dir = folder.string();
  std::string items = "<None>";
  // "<None>" counts as one of the ten, so nine images follow it, image_10 to image_18. Of the
  // twelve, image_19, image_20 and image_21 are left: "and 3 more".
  for (int i = 0; i < 9; ++i) items += ", image_" + std::to_string(10 + i) + ".png";
  expectMistake({"many items", {"import-folder", dir, "--set", "metal=image_99.png"}, 2,
                 usage("import-folder", "--set metal=image_99.png: \"image_99.png\" is not offered for metal; the "
                                        "choices are " + items + " and 3 more")});
}

#if !defined(_WIN32)
// A socket exists and is no folder, but cannot be opened as a file.
TEST(Diagnostics, AFileThatCannotBeReadIsSaidSo) {
  const std::string path = tempPath("scene.sock");
  // The descriptor stays open until both commands have run.
  const int fd = testing_support::bindSocketFile(path);
  // Without a socket the two rows below would test some other mistake, so the test ends here.
  ASSERT_GE(fd, 0);
  // The same words in both commands, but not the same kind of mistake: import-scene answers 1 with
  // one line, shade answers 2 and adds where help is.
  expectMistake({"socket", {"import-scene", path}, 1, said("import-scene: " + path + ": is not a regular file")});
  expectMistake({"shade: socket", {"shade", path}, 2, usage("shade", path + ": is not a regular file")});
  close(fd);
}
#endif

}  // namespace

// The host's reading of a scene file and the module's import follow the
// same rules: over the fuzz corpus (every shape the targets were seeded
// with), an import that fails is always one the host can explain, and a
// fault the host finds is always one that made the import fail (but for a
// "material_library" that is not a list, which the module passes over).
TEST(Diagnostics, TheHostsReadingOfASceneFileAgreesWithTheImport) {
  // Counted so that the checks at the end can tell a full corpus from an empty or moved one, over
  // which the loop would pass without testing anything.
  size_t files = 0, failed = 0;
  for (const auto& entry : fs::directory_iterator(std::string(PBR_SOURCE_DIR) + "/fuzz/corpus/scene_import")) {
    if (entry.path().extension() != ".qmx") continue;
    ++files;
    const std::string file = entry.path().string();
    SCOPED_TRACE(file);
    const testing_support::HostRun run = testing_support::runPbrHost({"import-scene", file});
    // Any other exit code, such as 2 for a usage error, means the file was not judged as a scene
    // at all, so neither branch below could say anything about it.
    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.err;
    if (run.exitCode == 1) {
      ++failed;
      // These are the general words for a failure without an explanation. The check after it wants
      // the file named, followed by a reason.
      EXPECT_EQ(run.err.find("the module reported a failure"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("import-scene: " + file + ": "), std::string::npos) << run.err;
    } else {
      // A copy is cut, so that a failed check still prints stderr as it came.
      std::string err = run.err;
      const std::string passedOver = "\"material_library\" is not an array";
      // Without this the allowed message would be taken for a fault, since it contains " is not an
      // " itself. The rest of stderr is still searched.
      if (const size_t at = err.find(passedOver); at != std::string::npos) err.erase(at, passedOver.size());
      // The last text matches both "is not an object" and "is not an array", and its spaces keep
      // it from matching inside a longer word.
      for (const char* fault : {"not JSON", "the top level is not", " is not an "})
        EXPECT_EQ(err.find(fault), std::string::npos) << run.err;
    }
  }
  // Low bounds, not exact counts, so files can be added to the corpus freely. At least 21 files
  // and 4 failed imports are needed for both branches to have been tried.
  EXPECT_GT(files, 20u);
  EXPECT_GT(failed, 3u);
}
