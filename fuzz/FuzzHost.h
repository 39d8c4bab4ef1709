// The headless host the fuzz targets share: one session on the module's
// code linked into the target, made and started once per process, its files
// held in memory. Each input runs between the session's beginRun and endRun;
// a host object or module object the input left referenced, a release too
// many, or allocator memory not given back aborts with a report.
#pragma once

#include <cstdint>
#include <string>

#include "core/FaultPlan.h"
#include "files/HostMemoryFiles.h"
#include "session/HostSession.h"

namespace fuzzhost {

// The session; the process ends with it still up.
host::Session& session();
// What the session's file layer stands on; empty until a target fills it.
host::MemoryFileStore& files();

// FNV-1a of an input's bytes: what a target draws from the input's hash (how
// its stream reads, whether and where the host refuses a call) is the same
// on every run of that input.
uint32_t inputHash(const uint8_t* data, size_t size);

// The content library of the scene and drop targets, made once per process:
// images in two content folders (one named by its root, one by its
// "Runtime" folder) and one outside both, as the example scenes and the
// seeds reference them.
void useContentLibrary();

// Aborts with a report when the run since `mark` left anything behind.
void finishRun(const host::Session::RunMark& mark);

// Runs `commands` (called with the session) as one checked run.
template <class Commands>
void runChecked(Commands&& commands) {
  host::Session& s = session();
  const host::Session::RunMark mark = s.beginRun();
  commands(s);
  finishRun(mark);
}

// The fault plan for an input with hash `hash`, whose run without faults
// made `calls` fallible host calls: for half of the inputs none, for the
// others the refusal of one call (or of it and every later one), of any
// kind or of one kind.
std::optional<host::FaultRule> faultRuleFor(uint32_t hash, uint64 calls);
// Aborts with a report: a run under `rule` answered success, but its master
// shaders are not those of the run without faults (or that run failed).
[[noreturn]] void wrongSuccess(const host::FaultRule& rule, const std::string& normal, const std::string& faulted);

// Runs `commands` (called with the session, answering whether the command
// reported success) as one checked run. For half of the inputs, chosen by
// `hash`, it then runs them again with the host refusing a call: a run that
// still answers success must have made exactly the master shaders of the
// run without faults.
template <class Commands>
void runCheckedWithFaults(uint32_t hash, Commands&& commands) {
  host::FaultPlan& plan = host::FaultPlan::instance();
  bool succeeded = false;
  std::string made;
  plan.count();
  runChecked([&](host::Session& s) {
    succeeded = commands(s);
    made = s.masterShadersJson().compact();
  });
  const uint64 calls = plan.calls();
  plan.disarm();
  const std::optional<host::FaultRule> rule = faultRuleFor(hash, calls);
  if (!rule) return;
  bool faultedSuccess = false;
  std::string faultedMade;
  runChecked([&](host::Session& s) {
    plan.arm(*rule);
    faultedSuccess = commands(s);
    plan.disarm();
    faultedMade = s.masterShadersJson().compact();
  });
  if (faultedSuccess && (!succeeded || faultedMade != made)) wrongSuccess(*rule, made, faultedMade);
}

}  // namespace fuzzhost
