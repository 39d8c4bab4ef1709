// Reading past one JSON value and keeping nothing of it, much faster than
// the library's parse with a context that drops what it is handed (which
// still gathers every number into a string and converts it).
//
// It accepts and refuses exactly the texts the library's parser does: the
// same literals, whitespace, string escapes and surrogate pairs, and the
// library's number syntax (a run of digits, signs, "e", "E" and "." that
// strtod must read whole). With the scene reader's limits: arrays and
// objects counted together against the depth left, and a number outside
// the range of a double refused.
#pragma once

#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "scenefile/NumberArrays.h"

namespace scenetext {

// Source: `bool refill(const char*& p, const char*& e)` sets [p, e) to the
// next non-empty span of the text, or answers false at its end.
template <typename Source>
class ValueSkipper {
 public:
  ValueSkipper(Source& source, const char* first, const char* last) : fSource(source), fAt(first), fEnd(last) {}
  ValueSkipper(const ValueSkipper&) = delete;
  ValueSkipper& operator=(const ValueSkipper&) = delete;

  // Reads one value, whitespace before it included. False on a syntax
  // error, a nesting deeper than `depthLeft` or a number out of range.
  bool value(size_t depthLeft) {
    skipWhitespace();
    switch (peek()) {
      case 'n': ++fAt; return literal("ull");
      case 'f': ++fAt; return literal("alse");
      case 't': ++fAt; return literal("rue");
      case '"': ++fAt; return string();
      case '[': ++fAt; return array(depthLeft);
      case '{': ++fAt; return object(depthLeft);
      default: {
        const int c = peek();
        return (('0' <= c && c <= '9') || c == '-') && number();
      }
    }
  }

  // The value was refused for nesting deeper than the depth left.
  bool tooDeep() const { return fTooDeep; }

  // Where reading stands: [at(), end()) is the rest of the current span,
  // empty when the text has ended or the span is used up.
  const char* at() const { return fAt; }
  const char* end() const { return fEnd; }

 private:
  bool refill() {
    if (fEnded) return false;
    fEnded = !fSource.refill(fAt, fEnd);
    return !fEnded;
  }
  // The next byte (0 to 255) without reading it, or -1 at the end.
  int peek() {
    if (fAt == fEnd && !refill()) return -1;
    return static_cast<unsigned char>(*fAt);
  }
  int get() {
    const int c = peek();
    if (c >= 0) ++fAt;
    return c;
  }
  void skipWhitespace() {
    for (;;) {
      while (fAt != fEnd && (*fAt == ' ' || *fAt == '\t' || *fAt == '\n' || *fAt == '\r')) ++fAt;
      if (fAt != fEnd || !refill()) return;
    }
  }
  bool expect(char c) {
    skipWhitespace();
    if (peek() != static_cast<unsigned char>(c)) return false;
    ++fAt;
    return true;
  }
  bool literal(const char* rest) {
    for (; *rest; ++rest)
      if (get() != *rest) return false;
    return true;
  }

  // Behind the opening quote.
  bool string() {
    for (;;) {
      while (fAt != fEnd) {
        const unsigned char c = static_cast<unsigned char>(*fAt);
        if (c == '"') {
          ++fAt;
          return true;
        }
        if (c == '\\') break;
        if (c < 0x20) return false;
        ++fAt;
      }
      if (fAt == fEnd) {
        if (!refill()) return false;
        continue;
      }
      ++fAt;  // the backslash
      switch (get()) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
        case 'u':
          if (!codepoint()) return false;
          break;
        default: return false;
      }
    }
  }
  int quadHex() {
    int code = 0;
    for (int i = 0; i < 4; ++i) {
      const int c = get();
      int digit;
      if ('0' <= c && c <= '9') digit = c - '0';
      else if ('A' <= c && c <= 'F') digit = c - 'A' + 10;
      else if ('a' <= c && c <= 'f') digit = c - 'a' + 10;
      else return -1;
      code = code * 16 + digit;
    }
    return code;
  }
  // Behind "\u": a code point, a high surrogate only with its low one.
  bool codepoint() {
    const int code = quadHex();
    if (code < 0) return false;
    if (code < 0xD800 || code > 0xDFFF) return true;
    if (code >= 0xDC00) return false;
    if (get() != '\\' || get() != 'u') return false;
    const int low = quadHex();
    return 0xDC00 <= low && low <= 0xDFFF;
  }

  static bool isNumberByte(char c) {
    return ('0' <= c && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E' || c == '.';
  }
  // At a digit or "-": the library's run of number bytes.
  bool number() {
    // Most numbers are plain decimals ending inside the span: one pass.
    const char* q = fAt;
    if (*q == '-') ++q;
    const char* digits = q;
    while (q != fEnd && '0' <= *q && *q <= '9') ++q;
    const bool integerPart = q != digits && q - digits <= 300;
    if (integerPart && q != fEnd && *q == '.')
      for (++q; q != fEnd && '0' <= *q && *q <= '9';) ++q;
    if (integerPart && q != fEnd && !isNumberByte(*q)) {
      fAt = q;
      return true;
    }
    const char* start = fAt;
    while (fAt != fEnd && isNumberByte(*fAt)) ++fAt;
    if (fAt != fEnd) return numberText(start, static_cast<size_t>(fAt - start));
    // The run may go on in the next span.
    fNumber.assign(start, fAt);
    while (refill()) {
      start = fAt;
      while (fAt != fEnd && isNumberByte(*fAt)) ++fAt;
      fNumber.append(start, fAt);
      if (fAt != fEnd) break;
    }
    return numberText(fNumber.data(), fNumber.size());
  }
  // What strtod reads whole from such a run: an optional "-", digits with
  // at most one "." among them (one digit at least), and an optional
  // exponent of "e" or "E", an optional sign and digits. Then the range.
  bool numberText(const char* s, size_t n) {
    const auto digit = [&](size_t i) { return i < n && '0' <= s[i] && s[i] <= '9'; };
    size_t i = 0;
    if (i < n && s[i] == '-') ++i;
    long long integerDigits = 0;
    size_t digits = 0;
    for (; digit(i); ++i) ++integerDigits, ++digits;
    if (i < n && s[i] == '.')
      for (++i; digit(i); ++i) ++digits;
    if (digits == 0) return false;
    long long exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
      ++i;
      const bool negative = i < n && s[i] == '-';
      if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
      size_t exponentDigits = 0;
      for (; digit(i); ++i, ++exponentDigits)
        if (exponent < 1000000) exponent = exponent * 10 + (s[i] - '0');
      if (exponentDigits == 0) return false;
      if (negative) exponent = -exponent;
    }
    if (i != n) return false;
    // Below 10^(integer digits + exponent): far below the largest double
    // unless that sum comes near 308; there strtod decides.
    if (integerDigits + exponent <= 300) return true;
    std::string text(s, n);
    if (const size_t point = text.find('.'); point != std::string::npos)
      text.replace(point, 1, std::localeconv()->decimal_point);
    return std::isfinite(std::strtod(text.c_str(), nullptr));
  }

  // An array or object may open only while levels are left.
  bool enter(size_t depthLeft) {
    if (depthLeft == 0) fTooDeep = true;
    return depthLeft != 0;
  }
  bool array(size_t depthLeft) {
    if (!enter(depthLeft)) return false;
    return arrayFrom(depthLeft, InArray::Open);
  }
  // The rest of an array standing at `state`. Where the span holds arrays
  // of plain numbers, the shortcut reads them a block at a time; where it
  // stops, the reading goes on here, first through the arrays it left open
  // inside this one, innermost first.
  bool arrayFrom(size_t depthLeft, InArray state) {
    bool shortcut = true;
    for (;;) {
      if (shortcut && fEnd - fAt >= 64) {
        const char* const before = fAt;
        const NumberArraysStop stop = skipNumberArrays(fAt, fEnd, depthLeft, state);
        fAt = stop.at;
        if (stop.closed) return true;
        if (stop.levels > 1) {
          for (size_t level = stop.levels; level > 1; --level)
            if (!arrayFrom(depthLeft - (level - 1), level == stop.levels ? stop.state : InArray::After))
              return false;
          state = InArray::After;
        } else {
          state = stop.state;
        }
        // Where it cannot go on, it is not asked again in this array.
        shortcut = fAt != before;
      }
      switch (state) {
        case InArray::Open:
          if (expect(']')) return true;
          [[fallthrough]];
        case InArray::Value:
          if (!value(depthLeft - 1)) return false;
          state = InArray::After;
          break;
        case InArray::After:
          if (!expect(',')) return expect(']');
          state = InArray::Value;
          break;
      }
    }
  }
  bool object(size_t depthLeft) {
    if (!enter(depthLeft)) return false;
    if (expect('}')) return true;
    do {
      if (!expect('"') || !string() || !expect(':')) return false;
      if (!value(depthLeft - 1)) return false;
    } while (expect(','));
    return expect('}');
  }

  Source& fSource;
  const char* fAt;
  const char* fEnd;
  bool fEnded = false;
  bool fTooDeep = false;
  std::string fNumber;
};

}  // namespace scenetext
