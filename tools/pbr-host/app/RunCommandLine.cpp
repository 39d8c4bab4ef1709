// pbr-host: the headless host on the command line (runCommandLine; the
// executable's main is in app/Main.cpp, so that tests run it in-process).
#include <iostream>
#include <optional>

#include "app/RunCommandLine.h"

#include "app/Help.h"
#include "check/CheckCommand.h"
#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "cli/Messages.h"
#include "commands/Commands.h"
#include "core/FaultPlan.h"
#include "core/ModuleBoundary.h"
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

// The runner of each command that runs on a started session (check starts
// none: its workers do).
Run runnerOf(pbrhost::CommandId command) {
  using C = pbrhost::CommandId;
  switch (command) {
    case C::ImportScene: return &pbrhost::runImportScene;
    case C::ImportFolder: return &pbrhost::runImportFolder;
    case C::Shade: return &pbrhost::runShade;
    case C::CheckWorker: return &pbrhost::runCheckWorker;
    case C::Check: return nullptr;
  }
  return nullptr;
}

// The testing options before the command: --fail-call N[+][:KIND] and
// --count-calls.
struct FaultOptions {
  std::optional<host::FaultRule> rule;
  bool countCalls = false;
};

}  // namespace

int pbrhost::runCommandLine(int argc, char** argv) {
  const pbrhost::Args args(argv + 1, argv + argc);
  std::string modulePath = host::defaultModulePath();
  FaultOptions faults;
  size_t i = 0;
  // The options before the command.
  pbrhost::ParsedArgs global;
  try {
    global = pbrhost::parseGlobalOptions(args, i);
  } catch (const pbrhost::UsageError& e) {
    return usageError("", e.message);
  }
  for (const auto& [name, value] : global.options) {
    if (name == "--help") {
      std::cout << pbrhost::helpText("");
      return pbrhost::kOk;
    }
    if (name == "--version") return printVersion(modulePath);
    if (name == "--count-calls") {
      faults.countCalls = true;
    } else if (name == "--module") {
      modulePath = value;
    } else if (name == "--fail-call") {
      faults.rule = host::parseFaultRule(value);
      if (!faults.rule)
        return usageError("", "--fail-call " + value +
                                  ": N[+][:KIND] is expected (N from 1; KIND alloc, file, directory, dialog, "
                                  "component, node, master, scene, domain, ui or drag)");
    }
  }
  if (i >= args.size()) return usageError("", "no command given");
  const std::string command = args[i];
  const pbrhost::CommandSpec* spec = pbrhost::findCommand(command);
  if (!spec) return usageError("", pbrhost::unknownCommand(command).message);
  const pbrhost::Args rest(args.begin() + static_cast<long>(i) + 1, args.end());
  if (asksForHelp(rest)) {
    std::cout << pbrhost::helpText(command);
    return pbrhost::kOk;
  }
  if (spec->id == pbrhost::CommandId::Check) {
    // The workers run the module; check itself only sees that it loads,
    // and makes no host call a fault plan could count.
    if (faults.rule || faults.countCalls) return usageError("", "--fail-call and --count-calls do not go with check");
    try {
      return pbrhost::runCheck(modulePath, rest);
    } catch (const pbrhost::UsageError& e) {
      return usageError(command, e.message);
    }
  }
  const Run run = runnerOf(spec->id);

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
      const std::string missing = pbrhost::pathProblem(modulePath, pbrhost::PathWanted::File);
      pbrhost::warn(command + ": " + (missing.empty() ? error : "module " + modulePath + ": " + missing));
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
  for (const std::string& line : problems) pbrhost::warn(command + ": teardown: " + line);
  if (!usageProblem.empty()) {
    const int usage = usageError(command, usageProblem);
    code = problems.empty() ? usage : pbrhost::kLeaked;
  }
  if (faults.countCalls) pbrhost::reportCallCount();
  return code;
}
