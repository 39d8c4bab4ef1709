#include "MCAllocator.h"

#include "MCErrorTranslator.h"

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
  return guardedOr<void*>(nullptr, [&] { return gAllocator ? gAllocator->allocate(size) : nullptr; });
}
void freeObject(void* block) noexcept {
  guardedVoid([&] {
    if (gAllocator && block) gAllocator->free(block);
  });
}
void* allocBlock(size_t size) noexcept {
  return guardedOr<void*>(nullptr, [&] { return gAllocator ? gAllocator->allocBlock(size) : nullptr; });
}
void freeBlock(void* block) noexcept {
  guardedVoid([&] {
    if (gAllocator && block) gAllocator->freeBlock(block);
  });
}
}  // namespace mcsdk
