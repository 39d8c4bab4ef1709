#include "MCAllocator.h"

namespace mcsdk {
namespace {
IHostAllocator* gAllocator = nullptr;
}

void setAllocator(IHostAllocator* a) { gAllocator = a; }
IHostAllocator* allocator() { return gAllocator; }

void* allocObject(size_t size) { return gAllocator ? gAllocator->allocate(size) : nullptr; }
void freeObject(void* block) {
  if (gAllocator && block) gAllocator->free(block);
}
void* allocBlock(size_t size) { return gAllocator ? gAllocator->allocBlock(size) : nullptr; }
void freeBlock(void* block) {
  if (gAllocator && block) gAllocator->freeBlock(block);
}
}  // namespace mcsdk
