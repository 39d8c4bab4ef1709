/*
 * Counts the processors set in the process's affinity mask and falls back to the standard
 * library's figure when that count is unavailable or zero.
 */
#include "core/UsableCores.h"

#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

namespace host {

unsigned usableCores() {
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(__builtin_popcountll(static_cast<unsigned long long>(process)));
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency answers 0 when it cannot tell; callers still get 1.
  return n ? n : 1;
}

}  // namespace host
