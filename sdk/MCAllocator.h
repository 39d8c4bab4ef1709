// The host allocator and the per-binary hook through which SDK strings,
// arrays and kit objects reach it.
#pragma once

#include "MCCore.h"

// Memory for module objects (allocate/free) and for string and array buffers
// (allocBlock/freeBlock).
class IHostAllocator : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("031DD1DB-024E-11D2-8F2E-00609798E77D");
  virtual void* allocate(size_t size) = 0;
  virtual void free(void* block) = 0;
  virtual void* allocBlock(size_t size) = 0;
  virtual void freeBlock(void* block) = 0;

 protected:
  ~IHostAllocator() = default;
};

namespace mcsdk {
// The allocator this binary uses. The module sets it at initialisation and
// clears it at clean-up; afterwards requests answer null and frees are
// ignored.
void setAllocator(IHostAllocator* allocator);
IHostAllocator* allocator();

// Null when no memory is available (also when the allocator throws); a free
// that throws is ignored.
void* allocObject(size_t size) noexcept;
void freeObject(void* block) noexcept;
void* allocBlock(size_t size) noexcept;
void freeBlock(void* block) noexcept;
}  // namespace mcsdk
