/*
 * Turns numbers, texts and trees of values into JSON text. Json formats a number when the value is
 * made; write later walks the tree recursively and sends keys and strings through
 * appendQuotedJson, which has validUtf8 mend bad bytes. PrettyObjectWriter prints one object
 * straight to a stream in the layout of Json::pretty, so the whole tree need not be built. Its
 * calls must come in printing order: beginArray, the elements, endArray, and end last of all.
 */
#include "core/HostJson.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace host {

namespace {
// The shortest digits that read back as `x` (from the scientific form of
// to_chars, "d.ddde+XX"), in the notation "%.9g" chooses for `x`: fixed for
// decimal exponents -4 to 8 of `x` rounded to nine digits, scientific
// otherwise. (The shortest digits may round up into the next power of ten:
// 9.99999975e-05 stays scientific as 1e-04.)
template <class Real>
std::string shortestDecimal(Real x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.8e", static_cast<double>(x));
  const int nineDigitExponent = std::atoi(std::strchr(buffer, 'e') + 1);
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
  const std::string text(buffer, result.ptr);
  const size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string out;
  std::string digits;
  for (size_t i = 0; i < e; ++i) {
    if (text[i] == '-') out += '-';
    else if (text[i] != '.') digits += text[i];
  }
  // 1.5e10 has exponent 10 and prints as "1.5e+10"; a single digit goes without a point, as in
  // "1e-05".
  if (nineDigitExponent < -4 || nineDigitExponent >= 9) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + tail;
  }
  // 0.00123 has digits "123" and exponent -3, so two zeros follow the point.
  if (exponent < 0) return out + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  const size_t whole = static_cast<size_t>(exponent) + 1;
  // 1200 has digits "12" and exponent 3: four whole places, two of them filled with zeros. 1234.5
  // goes on to the next line and is split after four digits.
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
  return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD
}  // namespace

// The length in bytes of the valid character at `i`, or 0 when none starts there: C3 A9 gives 2, a
// stray A9 gives 0. `i` must lie inside the text.
size_t utf8Length(const std::string& s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // A character cut off by the end of the text is invalid, and the bytes below must not be read.
  if (i + length > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return length;
}

std::string formatNumber(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // The trees of an import print the same few numbers over and over.
  thread_local std::unordered_map<uint64_t, std::string> known;
  uint64_t bits = 0;
  // The bits are the key, so 0 and -0, which are equal but print differently, keep separate
  // entries.
  std::memcpy(&bits, &x, sizeof bits);
  if (const auto it = known.find(bits); it != known.end()) return it->second;
  // A value that a float holds exactly prints with the float's shortest digits: 0.1f widened to
  // double gives "0.1", not "0.10000000149011612". Such text reads back as the same float, not
  // always the same double. The range test comes first because converting a larger value to float
  // is undefined.
  std::string text = std::fabs(x) <= FLT_MAX && static_cast<double>(static_cast<float>(x)) == x
                         ? shortestDecimal(static_cast<float>(x))
                         : shortestDecimal(x);
  // Emptied whole at 4,096 entries, which bounds the memory of each thread.
  if (known.size() >= 4096) known.clear();
  known.emplace(bits, text);
  return text;
}

std::string validUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t length = utf8Length(s, i);
    // One bad byte gives one U+FFFD and the scan goes on at the next, so a three-byte character
    // cut after two bytes gives two.
    if (length == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(s, i, length);
      i += length;
    }
  }
  return out;
}

std::string quoteJson(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 2);
  appendQuotedJson(out, s);
  return out;
}

void appendQuotedJson(std::string& out, const std::string& s) {
  // Most texts are ASCII, valid as they stand.
  const bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::string valid = ascii ? std::string() : validUtf8(s);
  const std::string& text = ascii ? s : valid;
  out += '"';
  // Runs of bytes that stand as they are go in whole.
  size_t run = 0;
  // In a"b the quote at 1 sends out "a" and its escape, and `run` moves to 2; the append after the
  // loop adds "b".
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(c));
        out += buffer;
      }
    }
  }
  out.append(text, run, std::string::npos);
  out += '"';
}

Json Json::boolean(bool b) {
  Json j;
  j.fKind = Kind::Bool;
  j.fBool = b;
  return j;
}
Json Json::number(double x) {
  // JSON has no number for these, so they become the strings "nan", "inf" and "-inf".
  if (std::isnan(x) || std::isinf(x)) return string(formatNumber(x));
  Json j;
  j.fKind = Kind::Number;
  j.fText = formatNumber(x);
  return j;
}
// Keeps all the digits: 1234567890 stays as it is, where `number` would print 1.23456789e+09.
Json Json::integer(long long x) {
  Json j;
  j.fKind = Kind::Number;
  j.fText = std::to_string(x);
  return j;
}
Json Json::string(std::string s) {
  Json j;
  j.fKind = Kind::String;
  j.fText = std::move(s);
  return j;
}
Json Json::array() {
  Json j;
  j.fKind = Kind::Array;
  return j;
}
Json Json::object() {
  Json j;
  j.fKind = Kind::Object;
  return j;
}

// Neither this nor `set` looks at the kind, and `write` prints elements only for an array and
// members only for an object.
Json& Json::push(Json v) {
  fElements.push_back(std::move(v));
  return fElements.back();
}

// A key already present keeps its place and gets the new value, so setting a, b, a prints a first.
// The search is linear.
Json& Json::set(const std::string& key, Json v) {
  for (auto& member : fMembers)
    if (member.first == key) {
      member.second = std::move(v);
      return member.second;
    }
  fMembers.emplace_back(key, std::move(v));
  return fMembers.back().second;
}

// `depth` is the level of the line on which the value starts; its contents go one level deeper and
// the closing bracket returns to `depth`. With `indent` 0 or less it all stays on one line, as in
// {"a": [1, 2]}.
void Json::write(std::string& out, int indent, int depth) const {
  const auto newline = [&](int d) {
    if (indent <= 0) return;
    out += '\n';
    out.append(static_cast<size_t>(indent * d), ' ');
  };
  switch (fKind) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += fBool ? "true" : "false"; break;
    case Kind::Number: out += fText; break;
    case Kind::String: appendQuotedJson(out, fText); break;
    case Kind::Array:
      out += '[';
      for (size_t i = 0; i < fElements.size(); ++i) {
        if (i) out += indent > 0 ? "," : ", ";
        newline(depth + 1);
        fElements[i].write(out, indent, depth + 1);
      }
      // Skipped when empty, so that an empty array prints as "[]".
      if (!fElements.empty()) newline(depth);
      out += ']';
      break;
    case Kind::Object:
      out += '{';
      for (size_t i = 0; i < fMembers.size(); ++i) {
        if (i) out += indent > 0 ? "," : ", ";
        newline(depth + 1);
        appendQuotedJson(out, fMembers[i].first);
        out += ": ";
        fMembers[i].second.write(out, indent, depth + 1);
      }
      if (!fMembers.empty()) newline(depth);
      out += '}';
      break;
  }
}

std::string Json::compact() const {
  std::string out;
  write(out, 0, 0);
  return out;
}
std::string Json::pretty(int indent, int depth) const {
  std::string out;
  write(out, indent, depth);
  return out;
}

PrettyObjectWriter::PrettyObjectWriter(std::ostream& out, int indent) : fOut(out), fIndent(indent) { fOut << '{'; }

void PrettyObjectWriter::newline(int depth) {
  if (fIndent <= 0) return;
  fOut << '\n' << std::string(static_cast<size_t>(fIndent * depth), ' ');
}

// The count before the increment tells whether a comma is due: none before the first member.
void PrettyObjectWriter::key(const std::string& name) {
  if (fMembers++) fOut << (fIndent > 0 ? "," : ", ");
  newline(1);
  fOut << quoteJson(name) << ": ";
}

void PrettyObjectWriter::member(const std::string& name, const Json& value) {
  key(name);
  fOut << value.pretty(fIndent, 1);
}

void PrettyObjectWriter::beginArray(const std::string& name) {
  key(name);
  fOut << '[';
  // The arrays share one counter, so each must start again from 0 or its first element would get a
  // comma.
  fElements = 0;
}

void PrettyObjectWriter::element(const Json& value) {
  if (fElements++) fOut << (fIndent > 0 ? "," : ", ");
  newline(2);
  fOut << value.pretty(fIndent, 2);
}

// `printed` goes out unchecked: it must be finished JSON, and to match `element` it must be
// printed with the same indent at depth 2.
void PrettyObjectWriter::elementText(const std::string& printed) {
  if (fElements++) fOut << (fIndent > 0 ? "," : ", ");
  newline(2);
  fOut << printed;
}

void PrettyObjectWriter::endArray() {
  if (fElements) newline(1);
  fOut << ']';
}

void PrettyObjectWriter::end() {
  if (fMembers) newline(0);
  fOut << '}';
}

}  // namespace host
