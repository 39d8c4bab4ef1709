// pbr-host: the headless host on the command line.
#include <iostream>

#include "Commands.h"
#include "Diagnostics.h"
#include "Help.h"
#include "core/Utf8Paths.h"
#include "ui/HostUIService.h"

namespace {

int usageError(const std::string& message) {
  pbrhost::warn(message);
  std::cerr << pbrhost::usageText();
  return pbrhost::kUsage;
}

bool asksForHelp(const pbrhost::Args& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const pbrhost::Args args = host::utf8Arguments(argc, argv);
  std::string modulePath = host::defaultModulePath();
  size_t i = 0;
  if (i < args.size() && args[i] == "--module") {
    if (i + 1 >= args.size()) return usageError("--module needs a path");
    modulePath = args[i + 1];
    i += 2;
  }
  if (i < args.size() && (args[i] == "--help" || args[i] == "-h")) {
    std::cout << pbrhost::helpText("");
    return pbrhost::kOk;
  }
  if (i >= args.size()) return usageError("no command given");
  const std::string command = args[i];
  const pbrhost::Args rest(args.begin() + static_cast<long>(i) + 1, args.end());
  if (!pbrhost::isCommand(command)) return usageError("unknown command: " + command);
  if (asksForHelp(rest)) {
    std::cout << pbrhost::helpText(command);
    return pbrhost::kOk;
  }
  int (*run)(host::Session&, const pbrhost::Args&) = nullptr;
  if (command == "shade") run = &pbrhost::runShade;
  else if (command == "import-folder") run = &pbrhost::runImportFolder;
  else run = &pbrhost::runImportScene;

  int code = pbrhost::kOk;
  std::string usageProblem;
  std::vector<std::string> problems;
  {
    host::Session session(modulePath);
    host::offerUIService(session);
    std::string error;
    if (!session.start(error)) {
      pbrhost::warn(error);
      return pbrhost::kModuleLoad;
    }
    try {
      code = run(session, rest);
    } catch (const pbrhost::UsageError& e) {
      usageProblem = e.message;
    } catch (const TMCException& e) {
      // Reported while the module (which owns the source text) is loaded.
      pbrhost::warn("the module raised " + pbrhost::statusText(e.code()) + " (" + (e.source() ? e.source() : "?") + ", line " +
                    std::to_string(e.line()) + ")");
      code = pbrhost::kFailureStatus;
    }
    std::cout.flush();
    if (session.teardown(problems) != host::Teardown::Clean) code = pbrhost::kLeaked;
  }
  // Every run reports a leak, a bad usage too.
  for (const std::string& line : problems) pbrhost::warn("teardown: " + line);
  if (!usageProblem.empty()) {
    const int usage = usageError(usageProblem);
    return problems.empty() ? usage : pbrhost::kLeaked;
  }
  return code;
}
