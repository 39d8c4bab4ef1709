// The SDK's string: 8-bit characters (UTF-8 bytes are kept as they are),
// always NUL-terminated, buffers from the host allocator's blocks.
#pragma once

#include <string_view>

#include "MCCore.h"

class TMCString {
 public:
  TMCString() = default;
  TMCString(const char* text);  // NOLINT: implicit from literals, like the host's
  TMCString(const char* bytes, size_t length);
  explicit TMCString(std::string_view text) : TMCString(text.data(), text.size()) {}
  TMCString(const TMCString& other);
  TMCString(TMCString&& other) noexcept;
  TMCString& operator=(const TMCString& other);
  TMCString& operator=(TMCString&& other) noexcept;
  ~TMCString();

  size_t length() const { return fLength; }
  bool empty() const { return fLength == 0; }
  const char* data() const { return fData ? fData : ""; }
  const char* cStr() const { return data(); }
  std::string_view view() const { return {data(), fLength}; }
  char operator[](size_t i) const { return fData[i]; }

  void clear();
  void assign(const char* bytes, size_t length);
  void append(const char* bytes, size_t length);
  void append(const TMCString& other) { append(other.data(), other.fLength); }
  void append(std::string_view text) { append(text.data(), text.size()); }
  TMCString& operator+=(const TMCString& other) {
    append(other);
    return *this;
  }
  TMCString& operator+=(const char* text);
  // Makes room for at least `capacity` bytes without changing the text.
  void reserve(size_t capacity);
  // Replaces every `from` by `to` from position `start` on.
  void substitute(char from, char to, size_t start = 0);

  friend bool operator==(const TMCString& a, const TMCString& b) { return a.view() == b.view(); }
  friend bool operator==(const TMCString& a, const char* b) { return a.view() == std::string_view(b); }
  friend TMCString operator+(const TMCString& a, const TMCString& b) {
    TMCString r;
    r.reserve(a.fLength + b.fLength);
    r.append(a);
    r.append(b);
    return r;
  }

 private:
  void grow(size_t needed);

  char* fData = nullptr;
  size_t fLength = 0;
  size_t fCapacity = 0;  // bytes usable for text; the buffer holds one more
  [[maybe_unused]] uint64 fReserved = 0;  // the host's layout: never read here
};
static_assert(sizeof(TMCString) == 32, "the host's string object is 32 bytes");
