// The host allocator: counts what the module has taken and not given back.
#pragma once

#include "core/HostObject.h"

namespace host {

class HostAllocator : public THostObject<IHostAllocator> {
 public:
  HostAllocator() : THostObject("allocator") {}
  ~HostAllocator() override;
  void* allocate(size_t size) override;
  void free(void* block) override;
  void* allocBlock(size_t size) override;
  void freeBlock(void* block) override;

  int64 liveObjects() const { return fObjects; }
  int64 liveBlocks() const { return fBlocks; }

  // Keeps the last freed block of exactly `size` bytes and hands it out for
  // the next request of that size, instead of going back to the system each
  // time (a large block asked for once per run). While kept, the block is
  // poisoned for AddressSanitizer, so a use after its free is still caught.
  void recycleBlocksOf(size_t size);

 private:
  int64 fObjects = 0;
  int64 fBlocks = 0;
  size_t fRecycledSize = 0;
  void* fLiveRecycled = nullptr;  // the last block handed out of that size
  void* fKept = nullptr;          // freed, poisoned, waiting
};

}  // namespace host
