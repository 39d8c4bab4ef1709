// The one holder of counted references. AddRef and Release are called by hand
// only here and in the kit bases.
#pragma once

#include <utility>

#include "MCCore.h"

template <class T>
class TMCCountedPtr {
 public:
  TMCCountedPtr() = default;
  TMCCountedPtr(std::nullptr_t) {}  // NOLINT
  // Takes a reference of its own.
  explicit TMCCountedPtr(T* p) : fPtr(p) {
    if (fPtr) fPtr->AddRef();
  }
  TMCCountedPtr(const TMCCountedPtr& other) : TMCCountedPtr(other.fPtr) {}
  TMCCountedPtr(TMCCountedPtr&& other) noexcept : fPtr(other.fPtr) { other.fPtr = nullptr; }
  TMCCountedPtr& operator=(const TMCCountedPtr& other) {
    TMCCountedPtr copy(other);
    swap(copy);
    return *this;
  }
  TMCCountedPtr& operator=(TMCCountedPtr&& other) noexcept {
    TMCCountedPtr moved(std::move(other));
    swap(moved);
    return *this;
  }
  TMCCountedPtr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }
  ~TMCCountedPtr() { reset(); }

  // Adopts a reference the caller already holds.
  static TMCCountedPtr adopt(T* p) {
    TMCCountedPtr r;
    r.fPtr = p;
    return r;
  }
  void attach(T* p) {
    reset();
    fPtr = p;
  }
  [[nodiscard]] T* detach() {
    T* p = fPtr;
    fPtr = nullptr;
    return p;
  }
  void reset() {
    if (T* p = fPtr) {
      fPtr = nullptr;
      p->Release();
    }
  }
  // Out slot: the current reference is released first.
  T** put() {
    reset();
    return &fPtr;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }
  // The slot's address without releasing (for callees that follow the
  // "release the out slot first" rule themselves).
  T** address() { return &fPtr; }
  T* const* address() const { return &fPtr; }

  void swap(TMCCountedPtr& other) noexcept { std::swap(fPtr, other.fPtr); }
  T* get() const { return fPtr; }
  T* operator->() const { return fPtr; }
  T& operator*() const { return *fPtr; }
  explicit operator bool() const { return fPtr != nullptr; }
  friend bool operator==(const TMCCountedPtr& a, const TMCCountedPtr& b) { return a.fPtr == b.fPtr; }
  friend bool operator==(const TMCCountedPtr& a, std::nullptr_t) { return a.fPtr == nullptr; }

  // QueryInterface, null on failure.
  template <class U>
  TMCCountedPtr<U> query() const {
    TMCCountedPtr<U> r;
    if (fPtr) fPtr->QueryInterface(U::kIID, r.putVoid());
    return r;
  }
  // QueryInterface that raises kMissingInterface on failure.
  template <class U>
  TMCCountedPtr<U> require(const char* source = "TMCCountedPtr", int32 line = 0) const {
    TMCCountedPtr<U> r = query<U>();
    if (!r) throw TMCException(mcerr::kMissingInterface, source, line);
    return r;
  }

 private:
  T* fPtr = nullptr;
};

// QueryInterface on a raw pointer into a counted holder, null on failure.
template <class U, class T>
TMCCountedPtr<U> queryInterface(T* object) {
  TMCCountedPtr<U> r;
  if (object) object->QueryInterface(U::kIID, r.putVoid());
  return r;
}
