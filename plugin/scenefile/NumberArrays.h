// Reading past arrays of numbers (meshes: arrays of arrays of decimals) 64
// bytes at a time. Each block of the text is sorted into classes of bytes,
// one bit per byte, and the syntax is checked on the bits: what may stand
// before a digit, a sign, a point, a comma and a bracket, with whitespace
// between the parts as the library allows it.
//
// It is the scene reader's shortcut, never its judge: it reads only what
// it is sure of, a subset of the library's syntax (numbers of the form
// -?DIGITS(.DIGITS)? shorter than 256 bytes, which are always in range;
// arrays of them nested within the depth left), and stops in front of
// anything else (another byte, a rule broken, the nesting too deep, the
// end of the span), leaving it to the full reader, which then refuses or
// reads it as it always did. It stops only where the full reader can go
// on: not inside a number.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PBR_NUMBER_ARRAYS_SSE2 1
#else
#define PBR_NUMBER_ARRAYS_SSE2 0
#endif

namespace scenetext {

// Where the reading of an array stands: just behind its "[", behind a
// comma, or behind an element.
enum class InArray { Open, Value, After };

// The classes of 64 bytes, bit i for byte i.
struct ByteClasses {
  uint64_t digit = 0, point = 0, minus = 0, comma = 0, open = 0, close = 0, space = 0;
};

// One byte at a time: where SSE2 is missing, and the measure of the other.
inline ByteClasses classify64Plain(const char* p) {
  ByteClasses c;
  for (int i = 0; i < 64; ++i) {
    const char b = p[i];
    const uint64_t bit = uint64_t{1} << i;
    if ('0' <= b && b <= '9') c.digit |= bit;
    if (b == '.') c.point |= bit;
    if (b == '-') c.minus |= bit;
    if (b == ',') c.comma |= bit;
    if (b == '[') c.open |= bit;
    if (b == ']') c.close |= bit;
    if (b == ' ' || b == '\t' || b == '\n' || b == '\r') c.space |= bit;
  }
  return c;
}

inline ByteClasses classify64(const char* p) {
#if PBR_NUMBER_ARRAYS_SSE2
  ByteClasses c;
  const __m128i below0 = _mm_set1_epi8('0' - 1), above9 = _mm_set1_epi8('9' + 1);
  const __m128i point = _mm_set1_epi8('.'), minus = _mm_set1_epi8('-'), comma = _mm_set1_epi8(',');
  const __m128i open = _mm_set1_epi8('['), close = _mm_set1_epi8(']');
  const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'),
                cr = _mm_set1_epi8('\r');
  for (int i = 0; i < 4; ++i) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto bits = [](__m128i m) {
      return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(m)) & 0xFFFFu);
    };
    const int shift = 16 * i;
    // Signed compares: bytes from 0x80 up are below '0'.
    c.digit |= bits(_mm_and_si128(_mm_cmpgt_epi8(b, below0), _mm_cmplt_epi8(b, above9))) << shift;
    c.point |= bits(_mm_cmpeq_epi8(b, point)) << shift;
    c.minus |= bits(_mm_cmpeq_epi8(b, minus)) << shift;
    c.comma |= bits(_mm_cmpeq_epi8(b, comma)) << shift;
    c.open |= bits(_mm_cmpeq_epi8(b, open)) << shift;
    c.close |= bits(_mm_cmpeq_epi8(b, close)) << shift;
    c.space |= bits(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, blank), _mm_cmpeq_epi8(b, tab)),
                                 _mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr))))
               << shift;
  }
  return c;
#else
  return classify64Plain(p);
#endif
}

// What the shortcut leaves behind.
struct NumberArraysStop {
  const char* at;     // where reading goes on
  bool closed;        // the array it began in was closed (`at` is behind it)
  size_t levels;      // otherwise: arrays open at `at`, the first one included
  InArray state;      // and where the innermost stands
};

// Reads from `at` (up to `end`) inside an array standing at `state`, with
// `depthLeft` levels left to it (its own counted), as far as the text is of
// the kind described above.
inline NumberArraysStop skipNumberArrays(const char* at, const char* end, size_t depthLeft, InArray state) {
  const char* const from = at;
  // The bits carried from the block before: the class of the byte just
  // before the block, and of the last byte before it that is not blank.
  uint64_t lastDigit = 0, lastPoint = 0, lastMinus = 0;  // bit 0: the byte before was one
  uint64_t pendingOpen = state == InArray::Open, pendingComma = state == InArray::Value,
           pendingClose = state == InArray::After, pendingDigit = 0;
  uint64_t fractionCarry = 0;
  size_t numberRun = 0;  // bytes of the number the block before ended in
  size_t depth = 1;
  bool closed = false;
  while (end - at >= 64) {
    const ByteClasses c = classify64(at);
    const uint64_t number = c.digit | c.point | c.minus;
    const uint64_t other = ~(number | c.comma | c.open | c.close | c.space);
    const int firstOther = other ? std::countr_zero(other) : 64;

    // Brackets in order, up to the first byte of another kind.
    size_t d = depth;
    bool tooDeep = false;
    int limit = firstOther;
    bool closes = false;
    const uint64_t before = firstOther == 64 ? ~uint64_t{0} : (uint64_t{1} << firstOther) - 1;
    uint64_t brackets = (c.open | c.close) & before;
    if (brackets) {
      // Most often "[" and "]" take turns (a mesh's triples): then the
      // depth goes between two levels and is known without the walk. The
      // bracket behind each one is found by carrying its bit through the
      // bytes between.
      const uint64_t openBits = c.open & before, closeBits = c.close & before;
      const uint64_t nextAfterOpen = ((openBits << 1) + ~brackets) & brackets;
      const uint64_t nextAfterClose = ((closeBits << 1) + ~brackets) & brackets;
      if (!(nextAfterOpen & ~closeBits) && !(nextAfterClose & ~openBits)) {
        const bool opensFirst = openBits & (brackets & (0 - brackets));
        const size_t lowest = opensFirst ? d : d - 1, highest = opensFirst ? d + 1 : d;
        if (lowest >= 1 && highest <= depthLeft) {
          d = d + static_cast<size_t>(std::popcount(openBits)) - static_cast<size_t>(std::popcount(closeBits));
          brackets = 0;
        }
      }
    }
    while (brackets) {
      const int i = std::countr_zero(brackets);
      brackets &= brackets - 1;
      if (c.open >> i & 1) {
        if (++d > depthLeft) tooDeep = true;
      } else if (--d == 0) {
        limit = i + 1;
        closes = true;
        break;
      }
    }
    const uint64_t valid = limit == 64 ? ~uint64_t{0} : (uint64_t{1} << limit) - 1;

    // The class of the byte before each byte, and of the last one before
    // it that is not blank (carried through runs of blanks by addition).
    const uint64_t afterDigit = c.digit << 1 | lastDigit, afterPoint = c.point << 1 | lastPoint,
                   afterMinus = c.minus << 1 | lastMinus;
    const uint64_t afterNumber = afterDigit | afterPoint | afterMinus;
    const auto afterSignificant = [&](uint64_t mask, uint64_t pending) {
      return ((mask << 1 | pending) + c.space) & ~c.space;
    };
    const uint64_t sigOpen = afterSignificant(c.open, pendingOpen), sigComma = afterSignificant(c.comma, pendingComma),
                   sigClose = afterSignificant(c.close, pendingClose),
                   sigDigit = afterSignificant(c.digit, pendingDigit);
    const uint64_t valueMayStart = sigOpen | sigComma;
    uint64_t broken = 0;
    broken |= (afterPoint | afterMinus) & ~c.digit;              // "." and "-" before a digit
    broken |= c.point & ~afterDigit;                             // "." behind a digit
    broken |= c.digit & ~afterNumber & ~valueMayStart;           // a number begins where a value may
    broken |= c.minus & (afterNumber | ~valueMayStart);
    broken |= c.open & ~valueMayStart;
    broken |= c.close & ~(sigOpen | sigClose | sigDigit);        // "]" behind "[", "]" or a number
    broken |= c.comma & ~(sigClose | sigDigit);                  // "," behind an element
    // A second point in a number: a run of digits behind a point that ends
    // in a point. Adding the bit behind each point to the digits carries it
    // to the end of the run.
    const uint64_t shiftedPoints = c.point << 1 | lastPoint;
    uint64_t sum = c.digit + shiftedPoints;
    uint64_t carryOut = sum < c.digit;
    const uint64_t sum2 = sum + fractionCarry;
    carryOut |= sum2 < sum;
    broken |= sum2 & ~c.digit & c.point;
    // A number of the block before that goes on through this one.
    size_t run = numberRun;
    if ((number & valid) == valid && limit == 64) run += 64;
    else run = 0;
    if ((broken & valid) || tooDeep || run > 192) break;

    depth = d;
    if (closes) {
      at += limit;
      closed = true;
      break;
    }
    if (limit < 64) {
      at += limit;
      break;
    }
    // Carry into the next block.
    lastDigit = c.digit >> 63;
    lastPoint = c.point >> 63;
    lastMinus = c.minus >> 63;
    fractionCarry = carryOut;
    numberRun = run ? run : static_cast<size_t>(std::countl_zero(~number));
    const uint64_t significant = ~c.space;
    if (significant) {
      const int last = 63 - std::countl_zero(significant);
      pendingOpen = c.open >> last & 1;
      pendingComma = c.comma >> last & 1;
      pendingClose = c.close >> last & 1;
      pendingDigit = c.digit >> last & 1;
    }
    at += 64;
  }
  if (closed) return {at, true, 0, InArray::After};

  // Not inside a number: back to where the one `at` stands in begins.
  const auto isNumberByte = [](char b) { return ('0' <= b && b <= '9') || b == '.' || b == '-'; };
  const auto isBlank = [](char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; };
  while (at != from && isNumberByte(at[-1])) --at;
  const char* last = at;
  while (last != from && isBlank(last[-1])) --last;
  if (last == from) return {at, false, depth, state};
  switch (last[-1]) {
    case '[': return {at, false, depth, InArray::Open};
    case ',': return {at, false, depth, InArray::Value};
    default: return {at, false, depth, InArray::After};  // "]" or a digit
  }
}

}  // namespace scenetext
