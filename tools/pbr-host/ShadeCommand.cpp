// pbr-host shade: evaluates the module's shaders on given inputs, without a
// scene. Every case is read and checked before any shader is made.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "Commands.h"
#include "Diagnostics.h"
#include "ShadeRunner.h"
#include "core/Utf8Paths.h"

namespace pbrhost {
namespace {

bool stdinIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stdin)) != 0;
#else
  return isatty(STDIN_FILENO) != 0;
#endif
}

// Takes the text whole, from stdin when there is no argument or it is "-". The notice appears just
// for a terminal, where the program would otherwise seem to hang; piped input stays quiet.
std::string readAll(const Args& args) {
  if (args.size() > 1) throw UsageError{"shade takes one FILE or -"};
  if (args.empty() || args[0] == "-") {
    if (stdinIsTerminal()) {
#if defined(_WIN32)
      warn("shade: reading cases from stdin; end them with Ctrl-Z and Enter (see pbr-host shade --help)");
#else
      warn("shade: reading cases from stdin; end them with Ctrl-D (see pbr-host shade --help)");
#endif
    }
    // Stream buffer iterators keep blanks and line breaks, which formatted reading would skip.
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  // Binary mode keeps the bytes as stored, without line-end translation on Windows.
  std::ifstream in(host::fileSystemPath(args[0]), std::ios::binary);
  if (!in) throw UsageError{"shade: cannot read " + args[0]};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw UsageError{"shade: cannot read " + args[0]};
  return text.str();
}

}  // namespace

int runShade(host::Session& session, const Args& args) {
  const ShadeCases input = readShadeCases(readAll(args));

  int code = kOk;
  host::Json results = host::Json::array();
  for (const ShadeCase& c : input.cases) {
    try {
      results.push(runShadeCase(session, c));
    } catch (const ShaderUnavailable& e) {
      warn("shade: " + e.message);
      // A null holds the place of a case whose shader is unavailable, so results keep the order of
      // the cases. The remaining cases still run, and the failure shows in the exit code.
      results.push(host::Json::null());
      code = kFailureStatus;
    }
  }
  // A single case object is answered by its bare result, an array of cases by an array.
  const host::Json& out = input.many ? results : results.elements().front();
  std::cout << out.pretty() << "\n";
  return code;
}

}  // namespace pbrhost
