// A host that says no: each command of pbr-host runs once per fallible host
// call with that call refused (--fail-call N), and once per call with every
// call from it on refused (--fail-call N+), in this process. Every run must
// end within its time bound, leave the ledger clean, let no exception out of
// the module, and either give exactly the normal run's result or answer a
// failure status and name the refused call on stderr; a failed import keeps
// only whole master shaders, the first ones of the normal run. The drop
// answers no status: there every domain keeps its shader (none) or holds
// exactly the master shader the normal run put on it.
#include <gtest/gtest.h>
#include <picojson.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/RunCommandLine.h"
#include "cli/ExitCodes.h"
#include "commands/Commands.h"
#include "LinkedModule.h"
#include "core/ModuleBoundary.h"
#include "core/ModuleLibrary.h"

namespace {

// Ends the test process when a run does not end within its bound: a hang
// is a failure, and waiting for it would be none.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds bound) : fBound(bound), fThread([this] { watch(); }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fDone = true;
    }
    fWake.notify_all();
    fThread.join();
  }
  void start(const std::string& what) {
    std::lock_guard<std::mutex> lock(fMutex);
    fWhat = what;
    fDeadline = std::chrono::steady_clock::now() + fBound;
    fArmed = true;
    fWake.notify_all();
  }
  void stop() {
    std::lock_guard<std::mutex> lock(fMutex);
    fArmed = false;
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(fMutex);
    while (!fDone) {
      if (!fArmed) {
        fWake.wait(lock);
        continue;
      }
      const auto deadline = fDeadline;
      if (fWake.wait_until(lock, deadline) == std::cv_status::timeout && fArmed && fDeadline == deadline) {
        std::fprintf(stderr, "FaultSweep: no end within %lld s: %s\n", static_cast<long long>(fBound.count()),
                     fWhat.c_str());
        std::fflush(stderr);
        std::_Exit(1);
      }
    }
  }

  const std::chrono::seconds fBound;
  std::mutex fMutex;
  std::condition_variable fWake;
  bool fDone = false;
  bool fArmed = false;
  std::string fWhat;
  std::chrono::steady_clock::time_point fDeadline;
  std::thread fThread;
};

std::vector<std::string> gModuleFaults;
void recordModuleFault(const std::string& line) { gModuleFaults.push_back(line); }

struct HostRun {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::vector<std::string> moduleFaults;  // exceptions that left the module
};

// pbr-host with `arguments`, in this process.
HostRun runInProcess(const std::vector<std::string>& arguments) {
  std::vector<std::string> texts{"pbr-host", "--module", testing_support::modulePath()};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  std::ostringstream out;
  std::ostringstream err;
  std::streambuf* const coutBuffer = std::cout.rdbuf(out.rdbuf());
  std::streambuf* const cerrBuffer = std::cerr.rdbuf(err.rdbuf());
  gModuleFaults.clear();
  const host::ModuleFaultHandler previous = host::setModuleFaultHandler(&recordModuleFault);
  HostRun run;
  run.exitCode = pbrhost::runCommandLine(static_cast<int>(texts.size()), argv.data());
  host::setModuleFaultHandler(previous);
  std::cout.rdbuf(coutBuffer);
  std::cerr.rdbuf(cerrBuffer);
  run.out = out.str();
  run.err = err.str();
  run.moduleFaults = gModuleFaults;
  return run;
}

// The number in the last stderr line "pbr-host: N fallible host calls".
uint64 countedCalls(const std::string& err) {
  const std::string prefix = "pbr-host: ";
  const std::string suffix = " fallible host calls\n";
  const size_t start = err.rfind(prefix);
  if (start == std::string::npos || err.size() < start + prefix.size() + suffix.size() ||
      err.compare(err.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  uint64 n = 0;
  for (size_t i = start + prefix.size(); i < err.size() - suffix.size(); ++i) {
    if (err[i] < '0' || err[i] > '9') return 0;
    n = n * 10 + static_cast<uint64>(err[i] - '0');
  }
  return n;
}

picojson::value parse(const std::string& text) {
  picojson::value v;
  picojson::parse(v, text);
  return v;
}

// What a run puts on each domain: the master shader's name and tree, or ""
// for a domain that keeps its shader.
std::vector<std::string> domainShaders(const picojson::value& document) {
  std::vector<std::string> shaders;
  if (!document.is<picojson::object>() || !document.get("domains").is<picojson::array>()) return shaders;
  const picojson::value& masters = document.get("masterShaders");
  for (const picojson::value& domain : document.get("domains").get<picojson::array>()) {
    const picojson::value& index = domain.get("shader");
    if (!index.is<double>()) {
      shaders.push_back(index.is<picojson::null>() ? "" : index.serialize());
      continue;
    }
    const picojson::value& master = masters.get(static_cast<size_t>(index.get<double>()));
    shaders.push_back(master.get("name").serialize() + " " + master.get("root").serialize());
  }
  return shaders;
}

// Each master shader's name and tree.
struct MasterShader {
  picojson::value name;
  std::string root;
};
std::vector<MasterShader> masterShaders(const picojson::value& document) {
  std::vector<MasterShader> made;
  if (!document.is<picojson::object>() || !document.get("masterShaders").is<picojson::array>()) return made;
  for (const picojson::value& master : document.get("masterShaders").get<picojson::array>())
    made.push_back(MasterShader{master.get("name"), master.get("root").serialize()});
  return made;
}

struct SweepCommand {
  const char* name;
  std::vector<std::string> arguments;  // the command and its options, without --json
  bool drop;                           // the drop path: no status
};

void PrintTo(const SweepCommand& c, std::ostream* os) { *os << c.name; }

class FaultSweep : public ::testing::TestWithParam<SweepCommand> {};

TEST_P(FaultSweep, EveryRefusalFailsOrChangesNothing) {
  const SweepCommand& command = GetParam();
  std::vector<std::string> arguments = command.arguments;
  arguments.push_back("--json");
  Watchdog watchdog(std::chrono::seconds(20));
  // The module stays loaded between the runs, as in the host, where it is
  // loaded once: each run's session loads and unloads it on top of this.
  // (A library loaded and unloaded a thousand times runs out of thread-
  // local slots under Windows.)
  host::ModuleLibrary pinned;
  std::string error;
  ASSERT_TRUE(pinned.load(testing_support::modulePath(), error)) << error;

  std::vector<std::string> counting{"--count-calls"};
  counting.insert(counting.end(), arguments.begin(), arguments.end());
  watchdog.start(std::string(command.name) + ", the normal run");
  const HostRun normal = runInProcess(counting);
  watchdog.stop();
  ASSERT_EQ(normal.exitCode, 0) << normal.err;
  ASSERT_TRUE(normal.moduleFaults.empty()) << normal.moduleFaults.front();
  const uint64 calls = countedCalls(normal.err);
  ASSERT_GT(calls, 0u) << normal.err;
  const picojson::value normalDocument = parse(normal.out);
  const std::vector<std::string> normalDomains = domainShaders(normalDocument);
  if (command.drop) {
    ASSERT_FALSE(normalDomains.empty()) << normal.out;
  }

  int reported = 0;
  for (const bool onward : {false, true}) {
    size_t same = 0;
    size_t failed = 0;
    std::map<std::string, size_t> harmless;  // refused once, result unchanged: by method
    for (uint64 n = 1; n <= calls + 1; ++n) {
      const std::string rule = std::to_string(n) + (onward ? "+" : "");
      std::vector<std::string> faulty{"--fail-call", rule};
      faulty.insert(faulty.end(), arguments.begin(), arguments.end());
      const std::string what = std::string(command.name) + " --fail-call " + rule;
      watchdog.start(what);
      const HostRun run = runInProcess(faulty);
      watchdog.stop();

      std::vector<std::string> wrong;
      for (const std::string& fault : run.moduleFaults) wrong.push_back(fault);
      if (run.exitCode != 0 && run.exitCode != 1) wrong.push_back("exit code " + std::to_string(run.exitCode));
      // Once: "refused call N, METHOD (KIND)"; from N on: "refused call N, ..."
      // or "refused K calls from call N on, the first ...".
      const std::string refusal = "--fail-call " + rule + ": the host refused ";
      const std::string first = std::to_string(n) + ", ";
      const size_t at = run.err.find(refusal);
      const bool named = at != std::string::npos &&
                         (run.err.compare(at + refusal.size(), 5 + first.size(), "call " + first) == 0 ||
                          (onward && run.err.find("calls from call " + std::to_string(n) + " on, the first ", at) !=
                                         std::string::npos));
      if (n <= calls && !named) wrong.push_back("the refused call is not named");
      const picojson::value document = parse(run.out);
      const bool isDocument = document.is<picojson::object>();
      if (!isDocument) wrong.push_back("no JSON document");
      bool unchanged = run.out == normal.out && run.exitCode == 0;
      if (command.drop && isDocument) {
        const std::vector<std::string> domains = domainShaders(document);
        if (domains.size() != normalDomains.size()) wrong.push_back("a different list of domains");
        for (size_t d = 0; d < domains.size() && d < normalDomains.size(); ++d)
          if (!domains[d].empty() && domains[d] != normalDomains[d])
            wrong.push_back("domain " + std::to_string(d + 1) + " holds a master shader the normal run did not "
                            "put on it");
        unchanged = unchanged || (domains == normalDomains && run.exitCode == 0);
      } else if (!unchanged && isDocument) {
        const bool failure = run.exitCode == 1 && document.get("status").is<std::string>() &&
                             document.get("status").get<std::string>() != "0x00000000";
        if (!failure) wrong.push_back("a different result with a success status");
        // What a failed import made is what the normal run made first, the
        // trees whole and named (a master shader whose name the host
        // refused is taken out again).
        const std::vector<MasterShader> made = masterShaders(document);
        const std::vector<MasterShader> normalMade = masterShaders(normalDocument);
        for (size_t m = 0; m < made.size(); ++m)
          if (m >= normalMade.size() || made[m].root != normalMade[m].root || !(made[m].name == normalMade[m].name))
            wrong.push_back("master shader " + std::to_string(m) + " is not the normal run's");
      }
      if (n > calls && !unchanged) wrong.push_back("nothing was refused, yet the result differs");

      if (!wrong.empty()) {
        if (++reported <= 5) {
          std::string lines;
          for (const std::string& w : wrong) lines += "\n  " + w;
          ADD_FAILURE() << what << ":" << lines << "\nstderr:\n" << run.err << "stdout:\n" << run.out;
        }
        continue;
      }
      if (n > calls) continue;
      if (unchanged) {
        ++same;
        if (!onward) {
          const size_t comma = run.err.find(", ", at);
          const size_t end = run.err.find('\n', comma);
          if (at != std::string::npos && comma != std::string::npos)
            ++harmless[run.err.substr(comma + 2, end - comma - 2)];
        }
      } else {
        ++failed;
      }
    }
    std::string methods;
    for (const auto& [method, count] : harmless) methods += " " + method + " x" + std::to_string(count);
    std::cout << command.name << (onward ? ", N+" : ", N") << ": " << calls << " host calls, " << same
              << (command.drop ? " runs with the normal domains, " : " runs with the normal result, ") << failed
              << (command.drop ? " with fewer domains set" : " failures")
              << (methods.empty() ? std::string() : "; harmless refusals:" + methods) << "\n";
  }
  EXPECT_EQ(reported, 0) << "runs that broke the rule (the first five are shown)";
}

std::string source(const char* path) { return std::string(PBR_SOURCE_DIR) + "/" + path; }

INSTANTIATE_TEST_SUITE_P(
    Commands, FaultSweep,
    ::testing::Values(
        SweepCommand{"SceneWithContent",
                     {"import-scene", source("examples/scenes/sample.qmx"), "--content", source("examples/content")},
                     false},
        SweepCommand{"FolderBrickWall", {"import-folder", source("examples/textures/brick_wall")}, false},
        SweepCommand{"FolderWithChoices",
                     {"import-folder", source("examples/textures/painted_steel"), "--set",
                      "gloss=painted_steel_roughness.png", "--set", "occlusion=<None>", "--roughness"},
                     false},
        SweepCommand{"SceneThroughRefraction",
                     {"import-scene", source("tests/fixtures/refraction.qmx"), "--content", source("examples/content")},
                     false},
        // A set the keyword rule leaves empty: the second look decides it.
        SweepCommand{"FolderStoneWall", {"import-folder", source("examples/textures/stone_wall")}, false},
        SweepCommand{"DropOnTwoDomains",
                     {"import-scene", source("examples/scenes/sample.qmx"), "--domains", "Wax_Skin,Old_Cloth"},
                     true}),
    [](const ::testing::TestParamInfo<SweepCommand>& param) { return std::string(param.param.name); });

}  // namespace
