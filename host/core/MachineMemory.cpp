/*
 * Queries the system's physical memory and reduces it to whole kilobytes, with 0 for a failed
 * query.
 */
#include "core/MachineMemory.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace host {

long long machineMemoryKB() {
#if defined(_WIN32)
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return static_cast<long long>(status.ullTotalPhys / 1024);
#else
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGESIZE);
  // The page size is divided first: 1000 pages of 4096 bytes give 1000 * 4.
  return pages > 0 && size > 0 ? static_cast<long long>(pages) * (size / 1024) : 0;
#endif
}

}  // namespace host
