// pbr-host --help and COMMAND --help, and the note of shade on a terminal.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include "HostCommand.h"
#include "scene/NodeNames.h"

namespace {

using testing_support::HostRun;
using testing_support::runPbrHost;

TEST(Help, ExplainsEveryCommandOptionRoleExitCodeAndNodeCode) {
  const HostRun run = runPbrHost({"--help"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  // The blanks around the role names keep a longer word from matching, and the exit codes must
  // open a line of their own.
  const std::vector<std::string> words = {
      // commands and options
      "import-scene FILE", "import-folder DIR", "shade [FILE | -]", "--module PATH", "--content DIR", "--domains",
      "--json", "--set ROLE=NAME", "--roughness", "COMMAND --help", "--version", "--fail-call N[+][:KIND]", "--count-calls",
      // roles of --set
      " albedo ", " gloss ", " normal ", " metal ", " occlusion ", " displacement ",
      // exit codes
      "\n  0  ", "\n  1  ", "\n  2  ", "\n  3  ", "\n  4  ",
      // node forms
      "duplicate", "surface", "missingTextures"};
  for (const std::string& word : words) EXPECT_NE(run.out.find(word), std::string::npos) << word;
  // Every code of the names table, with what it means.
  EXPECT_FALSE(host::operatorWords().empty());
  // A loop over an empty table checks nothing and passes, so the tables are first shown to have
  // entries.
  EXPECT_FALSE(host::componentWords().empty());
  // Code, two blanks, words and line end must match as one piece, so a description that is cut
  // short or wrapped fails. The expected text comes from the table itself, so a new code is
  // covered without a change here.
  for (const host::CodeWords& op : host::operatorWords())
    EXPECT_NE(run.out.find(std::string(op.code) + "  " + op.words + "\n"), std::string::npos) << op.code;
  for (const host::ComponentWords& component : host::componentWords()) {
    EXPECT_NE(run.out.find(std::string(component.code) + "  " + component.words + "\n"), std::string::npos)
        << component.code;
    for (const host::CodeWords& p : component.parameters)
      EXPECT_NE(run.out.find(std::string(p.code) + "  " + p.words + "\n"), std::string::npos)
          << component.code << " " << p.code;
  }
}

TEST(Help, EachCommandPrintsItsOwnPartWithoutLoadingTheModule) {
  // This row stands for the list of node codes in the help of the import commands. It is built
  // from the names table and follows any rewording there.
  const std::string lighting = "Crvl  " + host::wordsForComponent("Crvl");
  // Each case gives the arguments, the texts its help must contain and the texts that belong to
  // other commands and must not appear.
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> has;
    std::vector<std::string> lacks;
  } cases[] = {
      {{"import-scene", "--help"}, {"--content DIR", "--domains A,B", lighting, "Exit codes"},
       {"--roughness", "shade [FILE"}},
      {{"--module", "/nowhere/pbrmat.so", "import-folder", "x", "--help"},
       {"--set ROLE=NAME", " displacement ", lighting}, {"--content"}},
      {{"shade", "-h"}, {"\"lightFlags\"", "\"draws\"", "Exit codes"}, {"--content", "--set"}},
      {{"--module", "/nowhere/pbrmat.so", "--help"}, {"import-scene FILE", "--roughness", "shade [FILE"}, {}},
  };
  for (const auto& c : cases) {
    // The module path /nowhere/pbrmat.so is meant to lead to no file, so exit code 0 shows that
    // help is answered before the module is needed, even with --help as the last argument.
    const HostRun run = runPbrHost(c.arguments);
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& word : c.has) EXPECT_NE(run.out.find(word), std::string::npos) << word;
    for (const std::string& word : c.lacks) EXPECT_EQ(run.out.find(word), std::string::npos) << word;
  }
}

// Every part of the help fits a terminal of 80 columns.
TEST(Help, FitsEightyColumns) {
  // The empty string stands for no command and asks for the general help.
  for (const char* command : {"", "import-scene", "import-folder", "shade", "check"}) {
    std::vector<std::string> arguments;
    if (*command) arguments.emplace_back(command);
    arguments.emplace_back("--help");
    const HostRun run = runPbrHost(arguments);
    std::istringstream lines(run.out);
    size_t count = 0;
    // getline drops the line end, so size() is the length of the text alone, counted in bytes.
    for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 80u) << command << ": " << line;
    // Without a least number of lines, a run that printed nothing would pass the width check.
    EXPECT_GT(count, 30u) << command;
  }
}

TEST(ShadeStdin, PipedCasesGetNoNote) {
  // The second argument is what the host reads from stdin. The square root of 0.25 is the 0.5
  // looked for below.
  const HostRun run = runPbrHost({"shade"}, "{\"shader\": \"sqrt\", \"inputs\": {\"0\": {\"value\": 0.25}}}\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("\"value\": 0.5"), std::string::npos) << run.out;
}

#if !defined(_WIN32)
TEST(ShadeStdin, OnATerminalItSaysItIsReadingCases) {
  // Opens the controlling side of a pseudo-terminal. O_NOCTTY keeps it from becoming the terminal
  // of the test process itself.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // Both grantpt and unlockpt have to succeed before the other side, named by ptsname, can be
  // opened.
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  // A case typed in, then the end of input.
  const std::string typed = "{\"shader\": \"sqrt\", \"inputs\": {\"0\": {\"value\": 0.25}}}\n\x04";
  // The text is written before the host starts and waits in the terminal's input queue. The \x04
  // follows a newline, so the terminal turns it into an end of input, without which the host would
  // go on waiting.
  ASSERT_EQ(write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  const HostRun run = testing_support::runPbrHostWithStdin({"shade"}, ptsname(terminal));
  // Closed only after the run, since closing this side earlier would hang up the terminal the host
  // reads from.
  close(terminal);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find("pbr-host: shade: reading cases from stdin"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("\"value\": 0.5"), std::string::npos) << run.out;
}
#endif

}  // namespace
