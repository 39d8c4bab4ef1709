/*
 * Serves the module's memory requests from malloc, with separate live counts for objects and
 * blocks. One freed block of a chosen size can wait in fKept until allocBlock hands it out again.
 * A refused or failed request returns null and leaves the counts alone.
 */
#include "core/HostAllocator.h"

#include <cstdlib>

#include "core/FaultPlan.h"

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace host {

HostAllocator::~HostAllocator() { recycleBlocksOf(0); }

void HostAllocator::recycleBlocksOf(size_t size) {
  if (fKept) {
    // Uses the old size, with which the block was poisoned, so fRecycledSize may change only
    // afterwards.
    ASAN_UNPOISON_MEMORY_REGION(fKept, fRecycledSize);
    std::free(fKept);
    fKept = nullptr;
  }
  fLiveRecycled = nullptr;
  fRecycledSize = size;
}

void* HostAllocator::allocate(size_t size) {
  if (refused(CallKind::Alloc, "allocate")) return nullptr;
  // malloc(0) may return null, which would look like a failure.
  void* p = std::malloc(size ? size : 1);
  if (p) ++fObjects;
  return p;
}
void HostAllocator::free(void* block) {
  if (!block) return;
  --fObjects;
  std::free(block);
}
void* HostAllocator::allocBlock(size_t size) {
  if (refused(CallKind::Alloc, "allocBlock")) return nullptr;
  void* p = nullptr;
  if (size != 0 && size == fRecycledSize) {
    if (fKept) {
      p = fKept;
      fKept = nullptr;
      ASAN_UNPOISON_MEMORY_REGION(p, size);
    } else {
      p = std::malloc(size);
    }
    if (p) fLiveRecycled = p;
  } else {
    p = std::malloc(size ? size : 1);
  }
  if (p) ++fBlocks;
  return p;
}
void HostAllocator::freeBlock(void* block) {
  if (!block) return;
  --fBlocks;
  // Only the block last handed out is kept; with two of that size live, the older goes back to the
  // system.
  if (block == fLiveRecycled && !fKept) {
    fLiveRecycled = nullptr;
    fKept = block;
    ASAN_POISON_MEMORY_REGION(fKept, fRecycledSize);
    return;
  }
  if (block == fLiveRecycled) fLiveRecycled = nullptr;
  std::free(block);
}

}  // namespace host
