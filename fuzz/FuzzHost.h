// The headless host the fuzz targets share: one session on the module's
// code linked into the target, made and started once per process, its files
// held in memory. Each input runs between the session's beginRun and endRun;
// a host object or module object the input left referenced, a release too
// many, or allocator memory not given back aborts with a report.
#pragma once

#include "files/HostMemoryFiles.h"
#include "session/HostSession.h"

namespace fuzzhost {

// The session; the process ends with it still up.
host::Session& session();
// What the session's file layer stands on; empty until a target fills it.
host::MemoryFileStore& files();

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

}  // namespace fuzzhost
