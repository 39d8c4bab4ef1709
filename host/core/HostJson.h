// An ordered JSON value for what the host prints, with the number form of
// the output contract: the shortest decimal that reads back as the same
// 32-bit float, "nan", "inf", "-inf". Strings are printed as valid UTF-8.
#pragma once

#include <ostream>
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
  // Indented by `indent` spaces a level, as if it stood `depth` levels deep.
  std::string pretty(int indent = 2, int depth = 0) const;

 private:
  void write(std::string& out, int indent, int depth) const;

  Kind fKind = Kind::Null;
  bool fBool = false;
  std::string fText;  // number text or string
  std::vector<Json> fElements;
  std::vector<std::pair<std::string, Json>> fMembers;
};

// One JSON object written to a stream member by member, and an array member
// element by element, as it is made: the same text as Json::pretty of the
// whole object, without the whole object or its text in memory.
class PrettyObjectWriter {
 public:
  explicit PrettyObjectWriter(std::ostream& out, int indent = 2);
  PrettyObjectWriter(const PrettyObjectWriter&) = delete;
  PrettyObjectWriter& operator=(const PrettyObjectWriter&) = delete;

  void member(const std::string& key, const Json& value);
  // A member whose value is an array of the elements written until endArray.
  void beginArray(const std::string& key);
  void element(const Json& value);
  // An element already printed as Json::pretty(indent, 2) prints it.
  void elementText(const std::string& printed);
  void endArray();
  // Closes the object.
  void end();

 private:
  void key(const std::string& name);
  void newline(int depth);

  std::ostream& fOut;
  int fIndent;
  size_t fMembers = 0;
  size_t fElements = 0;
};

// The shortest decimal that reads back as `x` (as the same 32-bit float when
// `x` is one: at most nine significant digits), in the notation "%.9g"
// chooses: fixed for decimal exponents -4 to 8, otherwise scientific ("0.3",
// "1e-45", "3.4028235e+38"). NaN and infinities: "nan", "inf", "-inf".
std::string formatNumber(double x);
// `s` as a JSON string literal; bytes that are not part of a valid UTF-8
// sequence become U+FFFD.
std::string quoteJson(const std::string& s);
// quoteJson(s) appended to `out`.
void appendQuotedJson(std::string& out, const std::string& s);
// The length of the valid UTF-8 sequence that starts at s[i], or 0 when
// none does (no overlong forms, surrogates or code points above U+10FFFF).
size_t utf8Length(const std::string& s, size_t i);
// `s` with every byte that is not part of a valid UTF-8 sequence replaced
// by U+FFFD (one for each such byte).
std::string validUtf8(const std::string& s);

}  // namespace host
