// The SDK's growable array, buffers from the host allocator's blocks.
#pragma once

#include <new>
#include <utility>

#include "MCAllocator.h"

// The first fCount slots hold constructed elements and the rest up to fCapacity is raw memory,
// hence the placement new and explicit destructor calls. Growing moves the elements to a new
// block, so pointers and iterators into the array become invalid.
template <class T>
class TMCArray {
 public:
  TMCArray() = default;
  TMCArray(const TMCArray& other) {
    reserve(other.fCount);
    for (const T& e : other) append(e);
  }
  TMCArray(TMCArray&& other) noexcept : fData(other.fData), fCount(other.fCount), fCapacity(other.fCapacity) {
    other.fData = nullptr;
    other.fCount = other.fCapacity = 0;
  }
  // The parameter is already a copy or a moved-from source, so a failed copy leaves this array
  // untouched and self-assignment works. The old elements are destroyed with the parameter.
  TMCArray& operator=(TMCArray other) noexcept {
    swap(other);
    return *this;
  }
  ~TMCArray() {
    clear();
    mcsdk::freeBlock(fData);
  }

  void swap(TMCArray& other) noexcept {
    std::swap(fData, other.fData);
    std::swap(fCount, other.fCount);
    std::swap(fCapacity, other.fCapacity);
  }

  size_t count() const { return fCount; }
  bool empty() const { return fCount == 0; }
  T& operator[](size_t i) { return fData[i]; }
  const T& operator[](size_t i) const { return fData[i]; }
  T* begin() { return fData; }
  T* end() { return fData + fCount; }
  const T* begin() const { return fData; }
  const T* end() const { return fData + fCount; }
  T* data() { return fData; }
  const T* data() const { return fData; }

  void append(const T& value) {
    if (fCount == fCapacity) {
      T copy(value);  // value may live in this array
      growFor(fCount + 1);
      new (fData + fCount) T(std::move(copy));
    } else {
      new (fData + fCount) T(value);
    }
    ++fCount;
  }
  void append(T&& value) {
    if (fCount == fCapacity) {
      // Taken out before growing, because growFor destroys the old elements and value may be one
      // of them.
      T moved(std::move(value));
      growFor(fCount + 1);
      new (fData + fCount) T(std::move(moved));
    } else {
      new (fData + fCount) T(std::move(value));
    }
    ++fCount;
  }
  void clear() {
    for (size_t i = fCount; i > 0; --i) fData[i - 1].~T();
    fCount = 0;
  }
  void reserve(size_t capacity) {
    if (capacity <= fCapacity) return;
    T* block = static_cast<T*>(mcsdk::allocBlock(capacity * sizeof(T)));
    // Raised before any element has moved, so the array keeps its contents.
    if (!block) MC_THROW(mcerr::kOutOfMemory);
    for (size_t i = 0; i < fCount; ++i) {
      new (block + i) T(std::move(fData[i]));
      fData[i].~T();
    }
    mcsdk::freeBlock(fData);
    fData = block;
    fCapacity = capacity;
  }

 private:
  void growFor(size_t needed) {
    // Capacity starts at 4 and doubles: the fifth append moves to 8 slots, the ninth to 16.
    size_t capacity = fCapacity < 4 ? 4 : fCapacity * 2;
    while (capacity < needed) capacity *= 2;
    reserve(capacity);
  }

  T* fData = nullptr;
  size_t fCount = 0;
  size_t fCapacity = 0;
};
