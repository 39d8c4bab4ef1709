/*
 * Wraps malloc and free in two pairs with separate counts, so memory must go back through the pair
 * that gave it. A zero size asks for one byte, so null means failure.
 */
#include "HostAllocator.h"

#include <cstdlib>

namespace host {

void* HostAllocator::allocate(size_t size) {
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
  void* p = std::malloc(size ? size : 1);
  if (p) ++fBlocks;
  return p;
}
void HostAllocator::freeBlock(void* block) {
  if (!block) return;
  --fBlocks;
  std::free(block);
}

}  // namespace host
