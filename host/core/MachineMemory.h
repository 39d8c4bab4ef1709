// The machine's physical memory: the default bound of what a preview and
// each of check's workers may hold is a quarter of it.
#pragma once

namespace host {

// In kilobytes; 0 when the system does not tell.
long long machineMemoryKB();

}  // namespace host
