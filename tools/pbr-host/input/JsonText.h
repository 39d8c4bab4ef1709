// Reading a user's JSON text (a shade case file, a scene file the host
// checks) under the limits the module keeps for scene files (BoundedJson.h):
// arrays and objects nested more than kJsonNestingLimit deep, counted
// together, and numbers that do not fit a double are errors, as syntax
// errors are, each with where it stands in the text.
#pragma once

#include <picojson.h>

#include "BoundedJson.h"

#include <cstddef>
#include <string>

namespace pbrhost {

constexpr size_t kJsonNestingLimit = boundedjson::kNestingLimit;

// Where the reading of a text stopped and why; `what` is empty when it read
// one whole value.
struct JsonProblem {
  enum class Kind { None, Syntax, TooDeep, NumberOutOfRange } kind = Kind::None;
  size_t offset = 0;  // bytes into the text: the error, or the start of the number
  std::string what() const;
};

// Parses [first, last) into `out` (building values only when `out` is not
// null).
JsonProblem readJsonText(const char* first, const char* last, picojson::value* out);

// Line and column of byte `offset` of `text`, from 1; columns count characters.
struct TextPosition {
  int line = 1;
  int column = 1;
};
TextPosition textPosition(const std::string& text, size_t offset);

// "line L, column C" of byte `offset` of `text`; columns count characters.
std::string lineAndColumn(const std::string& text, size_t offset);

}  // namespace pbrhost
