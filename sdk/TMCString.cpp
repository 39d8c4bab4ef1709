/*
 * Holds text in one host block with an explicit length and a closing zero byte. Assigning and
 * appending go through grow, which picks a capacity, and reserve, which replaces the block.
 * fCapacity leaves out the terminator, so a block has one byte more. A string without a block has
 * length 0.
 */
#include "TMCString.h"

#include "MCAllocator.h"

TMCString::TMCString(const char* text) {
  if (text) assign(text, std::strlen(text));
}
TMCString::TMCString(const char* bytes, size_t length) { assign(bytes, length); }
TMCString::TMCString(const TMCString& other) { assign(other.data(), other.fLength); }
TMCString::TMCString(TMCString&& other) noexcept
    : fData(other.fData), fLength(other.fLength), fCapacity(other.fCapacity) {
  other.fData = nullptr;
  other.fLength = other.fCapacity = 0;
}
TMCString& TMCString::operator=(const TMCString& other) {
  if (this != &other) assign(other.data(), other.fLength);
  return *this;
}
TMCString& TMCString::operator=(TMCString&& other) noexcept {
  if (this != &other) {
    mcsdk::freeBlock(fData);
    fData = other.fData;
    fLength = other.fLength;
    fCapacity = other.fCapacity;
    other.fData = nullptr;
    other.fLength = other.fCapacity = 0;
  }
  return *this;
}
TMCString::~TMCString() { mcsdk::freeBlock(fData); }

TMCString& TMCString::operator+=(const char* text) {
  // Unlike the constructor, this needs a non-null text.
  append(text, std::strlen(text));
  return *this;
}

void TMCString::clear() {
  fLength = 0;
  if (fData) fData[0] = '\0';
}

void TMCString::reserve(size_t capacity) {
  // Without a block even a capacity of 0 allocates, since the terminator needs its byte.
  if (capacity <= fCapacity && fData) return;
  char* block = static_cast<char*>(mcsdk::allocBlock(capacity + 1));
  if (!block) MC_THROW(mcerr::kOutOfMemory);
  if (fLength) std::memcpy(block, fData, fLength);
  block[fLength] = '\0';
  mcsdk::freeBlock(fData);
  fData = block;
  fCapacity = capacity;
}

// Geometric growth keeps a long run of appends linear in the total length.
void TMCString::grow(size_t needed) {
  if (needed <= fCapacity && fData) return;
  // Starting from nothing, 10 characters get capacity 15, while 20 get 15 + 7 + 16 = 38.
  size_t capacity = fCapacity < 15 ? 15 : fCapacity;
  while (capacity < needed) capacity = capacity + capacity / 2 + 16;
  reserve(capacity);
}

void TMCString::assign(const char* bytes, size_t length) {
  if (bytes >= fData && fData && bytes < fData + fLength) {  // assigning a part of ourselves
    TMCString copy(bytes, length);
    *this = std::move(copy);
    return;
  }
  // Reset before growing, so that reserve does not copy text about to be overwritten.
  fLength = 0;
  if (length == 0) {
    if (fData) fData[0] = '\0';
    return;
  }
  grow(length);
  std::memcpy(fData, bytes, length);
  fLength = length;
  fData[fLength] = '\0';
}

void TMCString::append(const char* bytes, size_t length) {
  if (length == 0) return;
  if (fData && bytes >= fData && bytes < fData + fLength) {
    // Growing frees the block that bytes points into, so the piece is copied first; the nested
    // call then reads from a separate buffer.
    TMCString copy(bytes, length);
    append(copy.data(), length);
    return;
  }
  grow(fLength + length);
  std::memcpy(fData + fLength, bytes, length);
  fLength += length;
  fData[fLength] = '\0';
}

void TMCString::substitute(char from, char to, size_t start) {
  for (size_t i = start; i < fLength; ++i)
    if (fData[i] == from) fData[i] = to;
}
