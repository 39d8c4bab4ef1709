#include "MCAllocator.h"

namespace mcsdk {
namespace {
IHostAllocator* gAllocator = nullptr;
}

void setAllocator(IHostAllocator* a) { gAllocator = a; }
IHostAllocator* allocator() { return gAllocator; }

// An allocator that throws is one that has no memory to give; a free that
// throws gives nothing back. Neither exception goes further: these run in
// operator new and in destructors.
void* allocObject(size_t size) noexcept {
  try {
    return gAllocator ? gAllocator->allocate(size) : nullptr;
  } catch (...) {
    return nullptr;
  }
}
void freeObject(void* block) noexcept {
  try {
    if (gAllocator && block) gAllocator->free(block);
  } catch (...) {
  }
}
void* allocBlock(size_t size) noexcept {
  try {
    return gAllocator ? gAllocator->allocBlock(size) : nullptr;
  } catch (...) {
    return nullptr;
  }
}
void freeBlock(void* block) noexcept {
  try {
    if (gAllocator && block) gAllocator->freeBlock(block);
  } catch (...) {
  }
}
}  // namespace mcsdk
