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
  // Makes every later request fail (to test out-of-memory paths).
  void setExhausted(bool exhausted) { fExhausted = exhausted; }

 private:
  int64 fObjects = 0;
  int64 fBlocks = 0;
  bool fExhausted = false;
};

}  // namespace host
