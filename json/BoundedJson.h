// Reading JSON text with picojson under two limits that the module (scene
// files) and the host (shade cases, its check of scene files) share:
//   - arrays and objects nested more than kNestingLimit deep, counted
//     together, are an error (picojson counts arrays only, so nested
//     objects could exhaust the stack);
//   - a number that does not fit a double is an error where it stands
//     (picojson would throw from the middle of the text).
// What is read may be kept in part: a Keep rule says which members of an
// object are built as picojson values; the rest is read and checked the
// same way, and dropped.
#pragma once

#include <picojson.h>

#include <cmath>
#include <cstddef>
#include <string>

namespace boundedjson {

constexpr size_t kNestingLimit = 100;

enum class Problem { None, Syntax, TooDeep, NumberOutOfRange };

// What is kept of a value: all of it, or of an object the members a rule
// names (each kept by the rule it answers for it); an array under a member
// rule is kept empty, a plain value is kept.
class Keep {
 public:
  // The rule of a member's value; Keep::nothing() drops the member.
  using MemberRule = Keep (*)(const std::string& key);
  static constexpr Keep everything() { return Keep(Kind::Everything, nullptr); }
  static constexpr Keep nothing() { return Keep(Kind::Nothing, nullptr); }
  static constexpr Keep members(MemberRule rule) { return Keep(Kind::Members, rule); }

  bool all() const { return fKind == Kind::Everything; }
  bool none() const { return fKind == Kind::Nothing; }
  Keep member(const std::string& key) const { return all() ? everything() : fRule ? fRule(key) : nothing(); }

 private:
  enum class Kind { Everything, Nothing, Members };
  constexpr Keep(Kind kind, MemberRule rule) : fKind(kind), fRule(rule) {}
  Kind fKind;
  MemberRule fRule;
};

namespace detail {

struct NumberOutOfRange {};

// picojson ignores the answer of set_number, so an overflow leaves by
// exception; read() catches it.
inline void checkRange(double f) {
  if (!std::isfinite(f)) throw NumberOutOfRange{};
}

// Counts the nesting down on the way in; notes when it runs out.
class Depth {
 public:
  Depth(size_t left, bool* tooDeep) : fLeft(left), fTooDeep(tooDeep) {}
  bool enter() {
    if (fLeft == 0) {
      *fTooDeep = true;
      return false;
    }
    --fLeft;
    return true;
  }
  void leave() { ++fLeft; }

 private:
  size_t fLeft;
  bool* fTooDeep;
};

// A string sink that keeps nothing.
struct DiscardedText {
  void push_back(char) {}
};

// Reads a value as picojson does, under the limits, and keeps nothing of
// it. One context serves the whole value: it counts its own depth down and
// up again.
class SkippingContext {
 public:
  explicit SkippingContext(Depth depth) : fDepth(depth) {}
  SkippingContext(const SkippingContext&) = delete;
  SkippingContext& operator=(const SkippingContext&) = delete;

  bool set_null() { return true; }
  bool set_bool(bool) { return true; }
#ifdef PICOJSON_USE_INT64
  bool set_int64(int64_t) { return true; }
#endif
  bool set_number(double f) {
    checkRange(f);
    return true;
  }
  template <typename Iter>
  bool parse_string(picojson::input<Iter>& in) {
    DiscardedText text;
    return picojson::_parse_string(text, in);
  }
  bool parse_array_start() { return fDepth.enter(); }
  template <typename Iter>
  bool parse_array_item(picojson::input<Iter>& in, size_t) {
    return picojson::_parse(*this, in);
  }
  bool parse_array_stop(size_t) {
    fDepth.leave();
    return true;
  }
  bool parse_object_start() { return fDepth.enter(); }
  template <typename Iter>
  bool parse_object_item(picojson::input<Iter>& in, const std::string&) {
    return picojson::_parse(*this, in);
  }
  bool parse_object_stop() {
    fDepth.leave();
    return true;
  }

 private:
  Depth fDepth;
};

// Builds the same values as picojson's own context for what `keep` keeps;
// what it does not keep goes through a skipping context.
class KeepingContext {
 public:
  KeepingContext(picojson::value* out, Depth depth, Keep keep) : fOut(out), fDepth(depth), fKeep(keep) {}
  KeepingContext(const KeepingContext&) = delete;
  KeepingContext& operator=(const KeepingContext&) = delete;

  bool set_null() {
    *fOut = picojson::value();
    return true;
  }
  bool set_bool(bool b) {
    *fOut = picojson::value(b);
    return true;
  }
#ifdef PICOJSON_USE_INT64
  bool set_int64(int64_t i) {
    *fOut = picojson::value(i);
    return true;
  }
#endif
  bool set_number(double f) {
    checkRange(f);
    *fOut = picojson::value(f);
    return true;
  }
  template <typename Iter>
  bool parse_string(picojson::input<Iter>& in) {
    *fOut = picojson::value(picojson::string_type, false);
    return picojson::_parse_string(fOut->get<std::string>(), in);
  }
  bool parse_array_start() {
    if (!fDepth.enter()) return false;
    *fOut = picojson::value(picojson::array_type, false);
    return true;
  }
  template <typename Iter>
  bool parse_array_item(picojson::input<Iter>& in, size_t) {
    if (!fKeep.all()) return skip(in);
    picojson::array& a = fOut->get<picojson::array>();
    a.push_back(picojson::value());
    KeepingContext item(&a.back(), fDepth, Keep::everything());
    return picojson::_parse(item, in);
  }
  bool parse_array_stop(size_t) { return true; }
  bool parse_object_start() {
    if (!fDepth.enter()) return false;
    *fOut = picojson::value(picojson::object_type, false);
    return true;
  }
  template <typename Iter>
  bool parse_object_item(picojson::input<Iter>& in, const std::string& key) {
    const Keep member = fKeep.member(key);
    if (member.none()) return skip(in);
    KeepingContext value(&fOut->get<picojson::object>()[key], fDepth, member);
    return picojson::_parse(value, in);
  }
  bool parse_object_stop() { return true; }

 private:
  template <typename Iter>
  bool skip(picojson::input<Iter>& in) {
    SkippingContext skipped(fDepth);
    return picojson::_parse(skipped, in);
  }

  picojson::value* fOut;
  Depth fDepth;
  Keep fKeep;
};

}  // namespace detail

// Reads one value from `in` into `out` (keeping what `keep` keeps; nothing
// is built when `out` is null) and answers what stopped it, if anything;
// `in` then stands where the reading stopped (after an out-of-range number,
// just behind it). After a problem `out` holds what was built before it.
// Never throws on bad input.
template <typename Iter>
Problem read(picojson::input<Iter>& in, picojson::value* out, Keep keep = Keep::everything(),
             size_t nestingLimit = kNestingLimit) {
  bool tooDeep = false;
  const detail::Depth depth(nestingLimit, &tooDeep);
  try {
    bool read = false;
    if (out && !keep.none()) {
      *out = picojson::value();
      detail::KeepingContext context(out, depth, keep);
      read = picojson::_parse(context, in);
    } else {
      if (out) *out = picojson::value();
      detail::SkippingContext context(depth);
      read = picojson::_parse(context, in);
    }
    if (!read) return tooDeep ? Problem::TooDeep : Problem::Syntax;
  } catch (const detail::NumberOutOfRange&) {
    return Problem::NumberOutOfRange;
  }
  return Problem::None;
}

}  // namespace boundedjson
