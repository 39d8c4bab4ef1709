// Reading JSON text with picojson under two limits that the module (scene
// files) and the host (shade cases, its check of scene files) share:
//   - arrays and objects nested more than kNestingLimit deep, counted
//     together, are an error (picojson counts arrays only, so nested
//     objects could exhaust the stack);
//   - a number that does not fit a double is an error where it stands
//     (picojson would throw from the middle of the text).
// What is read may be kept in part: a Keep rule says which members of an
// object are built as picojson values; the rest is read and checked the
// same way, and dropped. An array may instead hand its elements, one at a
// time as each is read, to an EntrySink, and a member may tell the sink
// when its value begins (it replaces an earlier member of the same name).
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
// rule is kept empty, a plain value is kept. With a sink, an array under
// an entries rule is kept empty and its elements go to the sink, and the
// sink hears of a value with a tag when it begins; without one, an entries
// rule keeps everything and nothing is told. An entries rule may keep of
// each element only what a member rule names, as Keep::members would. A
// shaped rule is a member rule that also reaches into arrays: each element
// is kept by the same rule (an object its members, an array again its
// elements, a plain value whole).
class Keep {
 public:
  // The rule of a member's value; Keep::nothing() drops the member.
  using MemberRule = Keep (*)(const std::string& key);
  static constexpr Keep everything() { return Keep(Kind::Everything, nullptr, -1); }
  static constexpr Keep nothing() { return Keep(Kind::Nothing, nullptr, -1); }
  static constexpr Keep members(MemberRule rule, int tag = -1) { return Keep(Kind::Members, rule, tag); }
  static constexpr Keep shaped(MemberRule rule) { return Keep(Kind::Shaped, rule, -1); }
  // `elementRule` null: every element whole.
  static constexpr Keep entries(int tag, MemberRule elementRule = nullptr) {
    return Keep(Kind::Entries, nullptr, tag, elementRule);
  }

  bool all() const { return fKind == Kind::Everything; }
  bool none() const { return fKind == Kind::Nothing; }
  bool entries() const { return fKind == Kind::Entries; }
  bool isShaped() const { return fKind == Kind::Shaped; }
  int tag() const { return fTag; }
  Keep member(const std::string& key) const { return all() ? everything() : fRule ? fRule(key) : nothing(); }
  // What is kept of each element under an entries rule.
  Keep element() const { return fElement ? members(fElement) : everything(); }

 private:
  enum class Kind { Everything, Nothing, Members, Shaped, Entries };
  constexpr Keep(Kind kind, MemberRule rule, int tag, MemberRule elementRule = nullptr)
      : fKind(kind), fRule(rule), fTag(tag), fElement(elementRule) {}
  Kind fKind;
  MemberRule fRule;
  int fTag;
  MemberRule fElement;
};

// Takes what entries rules hand over.
class EntrySink {
 public:
  // The value of a member whose rule has `tag` begins.
  virtual void begins(int tag) = 0;
  // An element of an array under Keep::entries(tag), as far as it was read
  // (when the text ends or is damaged in it, what was built before).
  virtual void entry(int tag, const picojson::value& element) = 0;

 protected:
  ~EntrySink() = default;
};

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
  // For a reader of its own: the levels left, and that it ran out.
  size_t left() const { return fLeft; }
  void ranOut() { *fTooDeep = true; }

 private:
  size_t fLeft;
  bool* fTooDeep;
};

namespace detail {

struct NumberOutOfRange {};

// picojson ignores the answer of set_number, so an overflow leaves by
// exception; read() catches it.
inline void checkRange(double f) {
  if (!std::isfinite(f)) throw NumberOutOfRange{};
}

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

// How a value that is not kept is read: by picojson with a skipping
// context. A reader may bring its own (read's `skip`), called as
// skip(in, depth) and answering false on what picojson would refuse; it
// also reads the rest of a kept string behind its opening quote, as
// skip.string(in, out) (appending to `out`, and stopping where picojson
// would, in the same state).
struct LibrarySkip {
  template <typename Iter>
  bool operator()(picojson::input<Iter>& in, Depth depth) const {
    SkippingContext skipped(depth);
    return picojson::_parse(skipped, in);
  }
  template <typename Iter>
  bool string(picojson::input<Iter>& in, std::string& out) const {
    return picojson::_parse_string(out, in);
  }
};

// Builds the same values as picojson's own context for what `keep` keeps;
// what it does not keep goes through `skip`.
template <typename Skip>
class KeepingContext {
 public:
  KeepingContext(picojson::value* out, Depth depth, Keep keep, EntrySink* sink, const Skip& skip)
      : fOut(out), fDepth(depth), fKeep(keep.entries() && !sink ? Keep::everything() : keep), fSink(sink),
        fBegins(sink ? keep.tag() : -1), fSkip(skip) {}
  KeepingContext(const KeepingContext&) = delete;
  KeepingContext& operator=(const KeepingContext&) = delete;

  bool set_null() {
    replace(picojson::value());
    return true;
  }
  bool set_bool(bool b) {
    replace(picojson::value(b));
    return true;
  }
#ifdef PICOJSON_USE_INT64
  bool set_int64(int64_t i) {
    replace(picojson::value(i));
    return true;
  }
#endif
  bool set_number(double f) {
    checkRange(f);
    replace(picojson::value(f));
    return true;
  }
  // A string that does not end (the text ends in it, or it holds a lone
  // surrogate, a bad escape or a control character) is kept as if it had
  // not begun: null, as picojson leaves a value cut before its first byte.
  // Its first part would pass for a whole name or path.
  template <typename Iter>
  bool parse_string(picojson::input<Iter>& in) {
    replace(picojson::value(picojson::string_type, false));
    if (fSkip.string(in, fOut->get<std::string>())) return true;
    *fOut = picojson::value();
    return false;
  }
  bool parse_array_start() {
    if (!fDepth.enter()) return false;
    replace(picojson::value(picojson::array_type, false));
    return true;
  }
  template <typename Iter>
  bool parse_array_item(picojson::input<Iter>& in, size_t) {
    if (fKeep.entries()) return handOver(in);
    if (!fKeep.all() && !fKeep.isShaped()) return skip(in);
    picojson::array& a = fOut->get<picojson::array>();
    a.push_back(picojson::value());
    KeepingContext item(&a.back(), fDepth, fKeep.isShaped() ? fKeep : Keep::everything(), fSink, fSkip);
    return picojson::_parse(item, in);
  }
  bool parse_array_stop(size_t) { return true; }
  bool parse_object_start() {
    if (!fDepth.enter()) return false;
    replace(picojson::value(picojson::object_type, false));
    return true;
  }
  template <typename Iter>
  bool parse_object_item(picojson::input<Iter>& in, const std::string& key) {
    const Keep member = fKeep.member(key);
    if (member.none()) return skip(in);
    KeepingContext value(&fOut->get<picojson::object>()[key], fDepth, member, fSink, fSkip);
    return picojson::_parse(value, in);
  }
  bool parse_object_stop() { return true; }

 private:
  // A member keeps the value of an earlier one of its name until its own
  // begins.
  void replace(picojson::value v) {
    *fOut = std::move(v);
    if (fBegins < 0) return;
    fSink->begins(fBegins);
    fBegins = -1;
  }
  template <typename Iter>
  bool skip(picojson::input<Iter>& in) {
    return fSkip(in, fDepth);
  }
  // One element of an array of entries, to the sink.
  template <typename Iter>
  bool handOver(picojson::input<Iter>& in) {
    picojson::value element;
    KeepingContext item(&element, fDepth, fKeep.element(), nullptr, fSkip);
    bool read = false;
    try {
      read = picojson::_parse(item, in);
    } catch (const NumberOutOfRange&) {
      fSink->entry(fKeep.tag(), element);
      throw;
    }
    fSink->entry(fKeep.tag(), element);
    return read;
  }

  picojson::value* fOut;
  Depth fDepth;
  Keep fKeep;
  EntrySink* fSink;
  int fBegins;
  const Skip& fSkip;
};

}  // namespace detail

// Reads one value from `in` into `out` (keeping what `keep` keeps, handing
// entries to `sink`; nothing is built when `out` is null) and answers what
// stopped it, if anything; `in` then stands where the reading stopped
// (after an out-of-range number, just behind it). After a problem `out`
// holds what was built before it. Never throws on bad input (nor does
// `skip`, which reads what is not kept).
template <typename Iter, typename Skip = detail::LibrarySkip>
Problem read(picojson::input<Iter>& in, picojson::value* out, Keep keep = Keep::everything(),
             size_t nestingLimit = kNestingLimit, EntrySink* sink = nullptr, const Skip& skip = Skip{}) {
  bool tooDeep = false;
  const Depth depth(nestingLimit, &tooDeep);
  try {
    bool read = false;
    if (out && !keep.none()) {
      *out = picojson::value();
      detail::KeepingContext<Skip> context(out, depth, keep, sink, skip);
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
