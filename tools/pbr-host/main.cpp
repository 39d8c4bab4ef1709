// pbr-host: the headless host on the command line.
#include <iostream>

#include "CommandLine.h"
#include "Commands.h"
#include "Diagnostics.h"
#include "Help.h"
#include "files/HostFiles.h"
#include "ui/HostUIService.h"

#ifndef PBR_VERSION
#define PBR_VERSION "unknown"
#endif

namespace {

// One line saying what is wrong, one saying where help is.
int usageError(const std::string& command, const std::string& message) {
  pbrhost::warn(command.empty() ? message : command + ": " + message);
  std::cerr << "try 'pbr-host " << (command.empty() ? "" : command + " ") << "--help'\n";
  return pbrhost::kUsage;
}

bool asksForHelp(const pbrhost::Args& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

int printVersion(const std::string& modulePath) {
  const std::string problem = pbrhost::pathProblem(modulePath, pbrhost::PathWanted::File);
  std::cout << host::validUtf8(std::string("pbr-host ") + PBR_VERSION + "\nmodule: " + modulePath +
                               (problem.empty() ? "" : " (" + problem + ")") + "\n");
  return pbrhost::kOk;
}

using Run = int (*)(host::Session&, const pbrhost::Args&);

Run runnerOf(const std::string& command) {
  if (command == "shade") return &pbrhost::runShade;
  if (command == "import-folder") return &pbrhost::runImportFolder;
  return &pbrhost::runImportScene;
}

}  // namespace

int main(int argc, char** argv) {
  const pbrhost::Args args(argv + 1, argv + argc);
  std::string modulePath = host::defaultModulePath();
  size_t i = 0;
  // The options before the command.
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
    const std::string& a = args[i];
    const size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    if (name == "--module") {
      if (eq != std::string::npos) {
        modulePath = a.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        modulePath = args[++i];
      } else {
        return usageError("", "--module: PATH is missing after it");
      }
    } else if (a == "--help" || a == "-h") {
      std::cout << pbrhost::helpText("");
      return pbrhost::kOk;
    } else if (a == "--version") {
      return printVersion(modulePath);
    } else {
      return usageError("", pbrhost::misplacedGlobalOption(a));
    }
  }
  if (i >= args.size()) return usageError("", "no command given");
  const std::string command = args[i];
  if (!pbrhost::findCommand(command)) return usageError("", pbrhost::unknownCommand(command).message);
  const pbrhost::Args rest(args.begin() + static_cast<long>(i) + 1, args.end());
  if (asksForHelp(rest)) {
    std::cout << pbrhost::helpText(command);
    return pbrhost::kOk;
  }
  const Run run = runnerOf(command);

  int code = pbrhost::kOk;
  std::string usageProblem;
  std::vector<std::string> problems;
  {
    host::Session session(modulePath);
    host::offerUIService(session);
    std::string error;
    if (!session.start(error)) {
      const std::string missing = pbrhost::pathProblem(modulePath, pbrhost::PathWanted::File);
      pbrhost::warn(command + ": " + (missing.empty() ? error : "module " + modulePath + ": " + missing));
      return pbrhost::kModuleLoad;
    }
    try {
      code = run(session, rest);
    } catch (const pbrhost::UsageError& e) {
      usageProblem = e.message;
    } catch (const TMCException& e) {
      // Reported while the module (which owns the source text) is loaded.
      pbrhost::warn(command + ": the module raised " + pbrhost::statusText(e.code()) + " (" +
                    (e.source() ? e.source() : "?") + ", line " + std::to_string(e.line()) + ")");
      code = pbrhost::kFailureStatus;
    }
    std::cout.flush();
    if (session.teardown(problems) != host::Teardown::Clean) code = pbrhost::kLeaked;
  }
  // Every run reports a leak, a bad usage too.
  for (const std::string& line : problems) pbrhost::warn(command + ": teardown: " + line);
  if (!usageProblem.empty()) {
    const int usage = usageError(command, usageProblem);
    return problems.empty() ? usage : pbrhost::kLeaked;
  }
  return code;
}
