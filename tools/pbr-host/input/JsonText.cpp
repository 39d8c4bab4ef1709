/*
 * Parses a JSON text with the bounded reader and turns a failure into a kind and a byte offset; a
 * second step turns an offset into a line and column. Offsets count from the start of the text
 * that was read, so both steps must be given the same text.
 */
#include "input/JsonText.h"

#include <cstring>

namespace pbrhost {

namespace {

// The library's reader, with the position it has reached.
class TextInput : public picojson::input<const char*> {
 public:
  using picojson::input<const char*>::input;
  const char* position() const { return cur_; }
};

}  // namespace

std::string JsonProblem::what() const {
  switch (kind) {
    case Kind::None: return "";
    case Kind::Syntax: return "syntax error";
    case Kind::TooDeep: return "arrays and objects nested more than " + std::to_string(kJsonNestingLimit) + " deep";
    case Kind::NumberOutOfRange: return "number out of range";
  }
  return "";
}

JsonProblem readJsonText(const char* first, const char* last, picojson::value* out) {
  TextInput in(first, last);
  JsonProblem problem;
  switch (boundedjson::read(in, out)) {
    case boundedjson::Problem::None: return problem;
    case boundedjson::Problem::Syntax: problem.kind = JsonProblem::Kind::Syntax; break;
    case boundedjson::Problem::TooDeep: problem.kind = JsonProblem::Kind::TooDeep; break;
    // The offset is to point at the number itself, so the scan goes back over characters a number
    // can hold. In [1,1e999] it moves from the closing bracket to offset 3.
    case boundedjson::Problem::NumberOutOfRange: {
      // The reader stands just after the number.
      const char* start = in.position();
      while (start > first && std::strchr("0123456789+-.eE", start[-1])) --start;
      problem.kind = JsonProblem::Kind::NumberOutOfRange;
      problem.offset = static_cast<size_t>(start - first);
      return problem;
    }
  }
  problem.offset = static_cast<size_t>(in.position() - first);
  return problem;
}

TextPosition textPosition(const std::string& text, size_t offset) {
  TextPosition at;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++at.line;
      at.column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // UTF-8 continuation bytes are passed over, so a two-byte character moves the column by one.
      ++at.column;
    }
  }
  return at;
}

std::string lineAndColumn(const std::string& text, size_t offset) {
  const TextPosition at = textPosition(text, offset);
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

}  // namespace pbrhost
