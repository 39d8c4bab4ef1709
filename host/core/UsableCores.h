// How many processors this process may run on: its affinity (a process
// pinned to six cores of a larger machine may use six), not the machine's
// count of cores.
#pragma once

namespace host {

// At least 1: the processors of the process's affinity mask
// (sched_getaffinity on Linux, the process affinity mask on Windows), or
// the machine's count of cores when the mask cannot be read.
unsigned usableCores();

}  // namespace host
