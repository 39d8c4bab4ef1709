// pbr-host: the headless host on the command line (runCommandLine; the
// executable's main is in Entry.cpp, so that tests run it in-process).
#include <iostream>
#include <optional>

#include "Commands.h"
#include "Diagnostics.h"
#include "Help.h"
#include "core/FaultPlan.h"
#include "core/ModuleBoundary.h"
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

// The testing options before the command: --fail-call N[+][:KIND] and
// --count-calls. Answers whether args[i] is one of them (moving i past it);
// `problem` then says what is wrong with its value, if anything.
struct FaultOptions {
  std::optional<host::FaultRule> rule;
  bool countCalls = false;
};
bool readFaultOption(const pbrhost::Args& args, size_t& i, FaultOptions& options, std::string& problem) {
  if (args[i] == "--count-calls") {
    options.countCalls = true;
    ++i;
    return true;
  }
  if (args[i] != "--fail-call") return false;
  if (i + 1 >= args.size()) {
    problem = "--fail-call needs N[+][:KIND]";
    return true;
  }
  options.rule = host::parseFaultRule(args[i + 1]);
  if (!options.rule)
    problem = "--fail-call: not N[+][:KIND] (N from 1; KIND alloc, file, directory, dialog, component, node, "
              "master, scene, domain, ui or drag): " + args[i + 1];
  i += 2;
  return true;
}

}  // namespace

int pbrhost::runCommandLine(int argc, char** argv) {
  pbrhost::Args args(argv + 1, argv + argc);
  std::string modulePath = host::defaultModulePath();
  FaultOptions faults;
  size_t i = 0;
  for (bool more = true; more && i < args.size();) {
    std::string problem;
    if (args[i] == "--module") {
      if (i + 1 >= args.size()) return usageError("--module needs a path");
      modulePath = args[i + 1];
      i += 2;
    } else if (readFaultOption(args, i, faults, problem)) {
      if (!problem.empty()) return usageError(problem);
    } else {
      more = false;
    }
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
  // Counted from the module's initialisation to its clean-up.
  if (faults.rule) host::FaultPlan::instance().arm(*faults.rule);
  else if (faults.countCalls) host::FaultPlan::instance().count();
  struct Disarm {
    ~Disarm() { host::FaultPlan::instance().disarm(); }
  } disarm;
  {
    host::Session session(modulePath);
    host::offerUIService(session);
    std::string error;
    if (!session.start(error)) {
      pbrhost::warn(error);
      pbrhost::reportRefusals(command);
      if (faults.countCalls) pbrhost::reportCallCount();
      return pbrhost::kModuleLoad;
    }
    try {
      code = run(session, rest);
    } catch (const pbrhost::UsageError& e) {
      usageProblem = e.message;
    } catch (...) {
      // Reported while the module (which owns the source text) is loaded;
      // an exception the calls into the module did not stop is the
      // module's fault all the same.
      host::exceptionFromModule(command.c_str());
      code = pbrhost::kFailureStatus;
    }
    std::cout.flush();
    if (session.teardown(problems) != host::Teardown::Clean) code = pbrhost::kLeaked;
  }
  pbrhost::reportRefusals(command);
  // Every run reports a leak, a bad usage too.
  for (const std::string& line : problems) pbrhost::warn("teardown: " + line);
  if (!usageProblem.empty()) {
    const int usage = usageError(usageProblem);
    code = problems.empty() ? usage : pbrhost::kLeaked;
  }
  if (faults.countCalls) pbrhost::reportCallCount();
  return code;
}
