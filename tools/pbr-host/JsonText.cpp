/*
 * Reads one JSON value with picojson's parser, through a context of its own that bounds the
 * nesting, refuses numbers that are not finite and can check a text without building a tree.
 * readJsonText starts the parser; the parser calls BoundedContext back, which makes a child
 * context for each array item or object member. The contexts share one flag that tells excess
 * depth from bad syntax. A failure comes back as a kind and a byte offset, which textPosition
 * turns into a line and a column.
 */
#include "JsonText.h"

#include <cmath>
#include <cstring>

namespace pbrhost {

namespace {

struct NumberOutOfRange {};

// picojson's own values for what is read, or nothing when `fOut` is null,
// within the nesting limit.
class BoundedContext {
 public:
  // The depth is passed by value, so siblings each start from what their parent has left; the flag
  // is shared by pointer and must outlive the parse.
  BoundedContext(picojson::value* out, size_t depthLeft, bool* tooDeep)
      : fOut(out), fDepthLeft(depthLeft), fTooDeep(tooDeep) {}
  BoundedContext(const BoundedContext&) = delete;
  BoundedContext& operator=(const BoundedContext&) = delete;

  bool set_null() {
    if (fOut) *fOut = picojson::value();
    return true;
  }
  bool set_bool(bool b) {
    if (fOut) *fOut = picojson::value(b);
    return true;
  }
#ifdef PICOJSON_USE_INT64
  bool set_int64(int64_t i) {
    if (fOut) *fOut = picojson::value(i);
    return true;
  }
#endif
  // The library ignores this answer: an overflow leaves by exception.
  bool set_number(double f) {
    if (!std::isfinite(f)) throw NumberOutOfRange{};
    if (fOut) *fOut = picojson::value(f);
    return true;
  }
  template <typename Iter>
  bool parse_string(picojson::input<Iter>& in) {
    if (!fOut) {
      // The string is parsed even when no tree is wanted: its escapes have to be checked and the
      // input moved past it.
      std::string ignored;
      return picojson::_parse_string(ignored, in);
    }
    *fOut = picojson::value(picojson::string_type, false);
    return picojson::_parse_string(fOut->get<std::string>(), in);
  }
  bool parse_array_start() {
    if (!enter()) return false;
    if (fOut) *fOut = picojson::value(picojson::array_type, false);
    return true;
  }
  template <typename Iter>
  bool parse_array_item(picojson::input<Iter>& in, size_t) {
    // Stays null when only checking. Otherwise the slot is appended first and filled in place; the
    // pointer holds because the array does not grow until this item is read.
    picojson::value* item = nullptr;
    if (fOut) {
      picojson::array& a = fOut->get<picojson::array>();
      a.push_back(picojson::value());
      item = &a.back();
    }
    BoundedContext context(item, fDepthLeft, fTooDeep);
    return picojson::_parse(context, in);
  }
  bool parse_array_stop(size_t) { return true; }
  bool parse_object_start() {
    if (!enter()) return false;
    if (fOut) *fOut = picojson::value(picojson::object_type, false);
    return true;
  }
  template <typename Iter>
  bool parse_object_item(picojson::input<Iter>& in, const std::string& key) {
    // A repeated key finds its existing slot, so the later value replaces the earlier one.
    BoundedContext context(fOut ? &fOut->get<picojson::object>()[key] : nullptr, fDepthLeft, fTooDeep);
    return picojson::_parse(context, in);
  }
  bool parse_object_stop() { return true; }

 private:
  // Takes one level for an array or object; scalars cost nothing. With a limit of 2, [[1]] passes
  // and [[[1]]] sets the flag. No level is given back, because a context reads a single value.
  bool enter() {
    if (fDepthLeft == 0) {
      *fTooDeep = true;
      return false;
    }
    --fDepthLeft;
    return true;
  }

  picojson::value* fOut;
  size_t fDepthLeft;
  bool* fTooDeep;
};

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

// On failure *out may hold a partly built value, so the returned kind decides whether it counts.
JsonProblem readJsonText(const char* first, const char* last, picojson::value* out) {
  if (out) *out = picojson::value();
  bool tooDeep = false;
  BoundedContext context(out, kJsonNestingLimit, &tooDeep);
  TextInput in(first, last);
  JsonProblem problem;
  try {
    if (!picojson::_parse(context, in)) {
      problem.kind = tooDeep ? JsonProblem::Kind::TooDeep : JsonProblem::Kind::Syntax;
      problem.offset = static_cast<size_t>(in.position() - first);
    }
  } catch (const NumberOutOfRange&) {
    // The reader stands just after the number.
    const char* start = in.position();
    while (start > first && std::strchr("0123456789+-.eE", start[-1])) --start;
    // For "[1e999]" the walk back crosses "1e999" and stops at the bracket, giving offset 1.
    problem.kind = JsonProblem::Kind::NumberOutOfRange;
    problem.offset = static_cast<size_t>(start - first);
  }
  return problem;
}

// UTF-8 continuation bytes do not advance the column: in "a\né1", offset 4 is column 2 of the
// second line. An offset past the end gives the end position.
TextPosition textPosition(const std::string& text, size_t offset) {
  TextPosition at;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++at.line;
      at.column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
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
