// pbr-host: the headless host on the command line.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "Commands.h"
#include "HostUIService.h"

namespace {

const char* kUsage =
    "usage:\n"
    "  pbr-host [--module PATH] import-scene FILE [--content DIR]... [--domains NAME[,NAME...]] [--json]\n"
    "  pbr-host [--module PATH] import-folder DIR [--set ROLE=NAME]... [--roughness] [--json]\n"
    "  pbr-host [--module PATH] shade [FILE | -]\n"
    "  pbr-host --help\n";

int usageError(const std::string& message) {
  std::cerr << "pbr-host: " << message << "\n" << kUsage;
  return pbrhost::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  pbrhost::Args args(argv + 1, argv + argc);
  std::string modulePath = host::defaultModulePath();
  size_t i = 0;
  if (i < args.size() && (args[i] == "--help" || args[i] == "-h")) {
    std::cout << kUsage;
    return pbrhost::kOk;
  }
  if (i < args.size() && args[i] == "--module") {
    if (i + 1 >= args.size()) return usageError("--module needs a path");
    modulePath = args[i + 1];
    i += 2;
  }
  if (i >= args.size()) return usageError("no command given");
  const std::string command = args[i];
  const pbrhost::Args rest(args.begin() + static_cast<long>(i) + 1, args.end());
  int (*run)(host::Session&, const pbrhost::Args&) = nullptr;
  if (command == "shade") run = &pbrhost::runShade;
  else if (command == "import-folder") run = &pbrhost::runImportFolder;
  else if (command == "import-scene") run = &pbrhost::runImportScene;
  else return usageError("unknown command: " + command);

  int code = pbrhost::kOk;
  std::string usageProblem;
  std::vector<std::string> problems;
  {
    host::Session session(modulePath);
    host::offerUIService(session);
    std::string error;
    if (!session.start(error)) {
      std::cerr << "pbr-host: " << error << "\n";
      return pbrhost::kModuleLoad;
    }
    try {
      code = run(session, rest);
    } catch (const pbrhost::UsageError& e) {
      usageProblem = e.message;
    } catch (const TMCException& e) {
      // Reported while the module (which owns the source text) is loaded.
      std::cerr << "pbr-host: the module raised " << pbrhost::statusText(e.code()) << " (" << e.source()
                << ", line " << e.line() << ")\n";
      code = pbrhost::kFailureStatus;
    }
    std::cout.flush();
    if (session.teardown(problems) != host::Teardown::Clean) code = pbrhost::kLeaked;
  }
  // Every run reports a leak, a bad usage too.
  for (const std::string& line : problems) std::cerr << "pbr-host: teardown: " << line << "\n";
  if (!usageProblem.empty()) {
    const int usage = usageError(usageProblem);
    return problems.empty() ? usage : pbrhost::kLeaked;
  }
  return code;
}
