// An ordered JSON value for what the host prints, with the number form of
// the output contract: the shortest decimal that reads back as the same
// 32-bit float, "nan", "inf", "-inf". Strings are printed as valid UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace host {

class Json {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  Json() = default;
  static Json null() { return Json(); }
  static Json boolean(bool b);
  static Json number(double x);  // NaN and infinities become strings
  static Json integer(long long x);
  static Json string(std::string s);
  static Json array();
  static Json object();

  Kind kind() const { return fKind; }
  Json& push(Json v);                           // arrays
  Json& set(const std::string& key, Json v);    // objects: replaces or appends
  const std::vector<std::pair<std::string, Json>>& members() const { return fMembers; }
  const std::vector<Json>& elements() const { return fElements; }
  const std::string& text() const { return fText; }
  bool isTrue() const { return fBool; }

  std::string compact() const;
  std::string pretty(int indent = 2) const;

 private:
  void write(std::string& out, int indent, int depth) const;

  Kind fKind = Kind::Null;
  bool fBool = false;
  std::string fText;  // number text or string
  std::vector<Json> fElements;
  std::vector<std::pair<std::string, Json>> fMembers;
};

// The shortest decimal that reads back as `x` (as the same 32-bit float when
// `x` is one: at most nine significant digits), in the notation "%.9g"
// chooses: fixed for decimal exponents -4 to 8, otherwise scientific ("0.3",
// "1e-45", "3.4028235e+38"). NaN and infinities: "nan", "inf", "-inf".
std::string formatNumber(double x);
// `s` as a JSON string literal; bytes that are not part of a valid UTF-8
// sequence become U+FFFD.
std::string quoteJson(const std::string& s);
// The length of the valid UTF-8 sequence that starts at s[i], or 0 when
// none does (no overlong forms, surrogates or code points above U+10FFFF).
size_t utf8Length(const std::string& s, size_t i);
// `s` with every byte that is not part of a valid UTF-8 sequence replaced
// by U+FFFD (one for each such byte).
std::string validUtf8(const std::string& s);

}  // namespace host
