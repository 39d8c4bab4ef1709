// Core types of the host SDK stand-in: result codes, GUIDs, four-character
// codes, the root interface IMCUnknown and the SDK exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using real32 = float;
using real64 = double;

// 32-bit result code; 0 is success.
using MCErr = int32;

namespace mcerr {
constexpr MCErr kNoErr = 0;
constexpr MCErr kInitFailed = 1;
constexpr MCErr kNoInterface = static_cast<MCErr>(0x80014002u);
constexpr MCErr kNotImplemented = static_cast<MCErr>(0x80014001u);
constexpr MCErr kNotCarriedOut = static_cast<MCErr>(0x80014005u);
constexpr MCErr kClassNotAvailable = static_cast<MCErr>(0x8001FFFFu);
constexpr MCErr kOutOfMemory = static_cast<MCErr>(0x80010002u);
constexpr MCErr kUnimplementedCall = static_cast<MCErr>(0x80010003u);
constexpr MCErr kHardwareFault = static_cast<MCErr>(0x80010004u);
constexpr MCErr kMissingInterface = static_cast<MCErr>(0x80010005u);
constexpr MCErr kRefCountBelowZero = -2;
// What a module object's Release answers instead of raising
// kRefCountBelowZero when its count is already 0 (the count stays 0), and
// when the release could not be carried out.
constexpr uint32 kReleaseRefused = static_cast<uint32>(kRefCountBelowZero);
}  // namespace mcerr

// Four-character code: the first character in the most significant byte.
constexpr uint32 fourCC(const char (&s)[5]) {
  return (static_cast<uint32>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<uint32>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<uint32>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<uint32>(static_cast<unsigned char>(s[3]));
}
static_assert(fourCC("shdr") == 0x73686472u);

// 128-bit identifier in the usual {8-4-4-4-12} layout.
struct MCGUID {
  uint32 data1;
  uint16 data2;
  uint16 data3;
  uint8 data4[8];
};
static_assert(sizeof(MCGUID) == 16);

namespace guid_detail {
constexpr uint32 hexDigit(char c) {
  return (c >= '0' && c <= '9')   ? static_cast<uint32>(c - '0')
         : (c >= 'a' && c <= 'f') ? static_cast<uint32>(c - 'a' + 10)
         : (c >= 'A' && c <= 'F') ? static_cast<uint32>(c - 'A' + 10)
                                  : throw "bad hex digit in GUID";
}
constexpr uint32 hexAt(const char* s, int pos, int digits) {
  uint32 v = 0;
  for (int i = 0; i < digits; ++i) v = (v << 4) | hexDigit(s[pos + i]);
  return v;
}
}  // namespace guid_detail

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" at compile time.
constexpr MCGUID makeGUID(const char (&s)[37]) {
  using guid_detail::hexAt;
  MCGUID g{hexAt(s, 0, 8), static_cast<uint16>(hexAt(s, 9, 4)), static_cast<uint16>(hexAt(s, 14, 4)), {}};
  g.data4[0] = static_cast<uint8>(hexAt(s, 19, 2));
  g.data4[1] = static_cast<uint8>(hexAt(s, 21, 2));
  for (int i = 0; i < 6; ++i) g.data4[2 + i] = static_cast<uint8>(hexAt(s, 24 + 2 * i, 2));
  return g;
}

// GUIDs are compared as four 32-bit words.
inline bool sameGUID(const MCGUID& a, const MCGUID& b) {
  uint32 wa[4];
  uint32 wb[4];
  std::memcpy(wa, &a, sizeof wa);
  std::memcpy(wb, &b, sizeof wb);
  return wa[0] == wb[0] && wa[1] == wb[1] && wa[2] == wb[2] && wa[3] == wb[3];
}
inline bool operator==(const MCGUID& a, const MCGUID& b) { return sameGUID(a, b); }

// Root of every host and module interface. Slot order: QueryInterface,
// AddRef, Release. Release answers the new count (all bits set, -1, when an
// outer object tells an aggregated inner object to destroy itself).
class IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("00000000-0000-0000-C000-000000000046");
  virtual MCErr QueryInterface(const MCGUID& iid, void** out) = 0;
  virtual uint32 AddRef() = 0;
  virtual uint32 Release() = 0;

 protected:
  ~IMCUnknown() = default;
};

// The SDK's exception: a code, the source it was raised in, and a line.
class TMCException {
 public:
  TMCException(MCErr code, const char* source, int32 line) : fCode(code), fSource(source), fLine(line) {}
  MCErr code() const { return fCode; }
  const char* source() const { return fSource; }
  int32 line() const { return fLine; }

 private:
  MCErr fCode;
  const char* fSource;  // a string literal
  int32 fLine;
};

#define MC_THROW(code) throw TMCException((code), __FILE__, __LINE__)
