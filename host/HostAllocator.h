// The host allocator: counts what the module has taken and not given back.
#pragma once

#include "HostObject.h"

namespace host {

class HostAllocator : public THostObject<IHostAllocator> {
 public:
  HostAllocator() : THostObject("allocator") {}
  void* allocate(size_t size) override;
  void free(void* block) override;
  void* allocBlock(size_t size) override;
  void freeBlock(void* block) override;

  int64 liveObjects() const { return fObjects; }
  int64 liveBlocks() const { return fBlocks; }

 private:
  int64 fObjects = 0;
  int64 fBlocks = 0;
};

}  // namespace host
