/*
 * Prints node records as JSON and reads that JSON back into records. There are two printers,
 * nodeJson building a Json value and NodeWriter appending text straight to a string, and their
 * output has to agree character for character. The reader recognises a form by its exact member
 * names and their order, so a change to a printed form has to be made in both printers and in the
 * reader. What matches no form is kept whole as Unknown, which lets it print again unchanged.
 */
#include "scene/NodeRecord.h"

#include <cmath>
#include <cstdlib>


namespace host {

NodeRecord numberRecord(double number, std::string key) {
  NodeRecord r;
  r.form = NodeRecord::Form::Number;
  r.key = std::move(key);
  r.number = number;
  return r;
}

// ------------------------------------------------------------ printing

namespace {
Json triple(real32 a, real32 b, real32 c) {
  Json j = Json::array();
  j.push(Json::number(a));
  j.push(Json::number(b));
  j.push(Json::number(c));
  return j;
}
}  // namespace

Json nodeJson(const NodeRecord& r) {
  using F = NodeRecord::Form;
  Json j = Json::object();
  switch (r.form) {
    case F::Empty: return Json::null();
    case F::Number: return Json::number(r.number);
    case F::Foreign: return Json::string("foreign node");
    case F::Unknown: return r.printed;
    case F::Constant:
      // The order value, color, vector is part of the format: readConstant refuses any other. A
      // constant with none of them prints as {}, which reads back as Unknown and prints as {}
      // again.
      if (r.value) j.set("value", Json::number(*r.value));
      if (r.color) j.set("color", triple(r.color->r, r.color->g, r.color->b));
      if (r.vector) j.set("vector", triple(r.vector->x, r.vector->y, r.vector->z));
      return j;
    case F::Texture:
      j.set("texture", Json::string(r.path));
      j.set("invert", Json::boolean(r.invert));
      return j;
    case F::Operator: {
      j.set("op", Json::string(r.code));
      Json args = Json::array();
      for (const NodeRecord& child : r.children) args.push(nodeJson(child));
      j.set("args", std::move(args));
      return j;
    }
    case F::Duplicate:
      // A duplicate without a child prints null; read back it has one Empty child, which prints
      // null as well.
      j.set("duplicate", r.children.empty() ? Json::null() : nodeJson(r.children.front()));
      return j;
    case F::Surface: {
      Json inputs = Json::object();
      for (const NodeRecord& child : r.children) inputs.set(child.key, nodeJson(child));
      j.set("surface", std::move(inputs));
      return j;
    }
    case F::Component: {
      j.set("component", Json::string(r.code));
      Json params = Json::object();
      for (const NodeRecord& child : r.children) params.set(child.key, nodeJson(child));
      j.set("params", std::move(params));
      return j;
    }
  }
  return Json::null();
}

namespace {
// Writes what Json::write writes for the values nodeJson makes.
class NodeWriter {
 public:
  NodeWriter(std::string& out, int indent) : fOut(out), fIndent(indent) {}

  // `depth` is the level of the line the node begins on; the caller has already written that
  // line's indentation and key. Members go one level deeper and the closing bracket returns to
  // `depth`.
  void node(const NodeRecord& r, int depth) {
    using F = NodeRecord::Form;
    switch (r.form) {
      case F::Empty: fOut += "null"; return;
      case F::Number: number(r.number); return;
      case F::Foreign: fOut += "\"foreign node\""; return;
      case F::Unknown: fOut += r.printed.pretty(fIndent, depth); return;
      case F::Constant: {
        size_t members = 0;
        fOut += '{';
        if (r.value) {
          key(members, "value", depth + 1);
          number(*r.value);
        }
        if (r.color) {
          key(members, "color", depth + 1);
          triple(r.color->r, r.color->g, r.color->b, depth + 1);
        }
        if (r.vector) {
          key(members, "vector", depth + 1);
          triple(r.vector->x, r.vector->y, r.vector->z, depth + 1);
        }
        close(members, '}', depth);
        return;
      }
      case F::Texture: {
        size_t members = 0;
        fOut += '{';
        key(members, "texture", depth + 1);
        appendQuotedJson(fOut, r.path);
        key(members, "invert", depth + 1);
        fOut += r.invert ? "true" : "false";
        close(members, '}', depth);
        return;
      }
      case F::Operator: {
        size_t members = 0;
        fOut += '{';
        key(members, "op", depth + 1);
        appendQuotedJson(fOut, r.code);
        key(members, "args", depth + 1);
        fOut += '[';
        size_t elements = 0;
        for (const NodeRecord& child : r.children) {
          // The array belongs to a member at depth + 1, so its elements stand at depth + 2. With
          // an indent of 2 and a depth of 0, "args" has 2 spaces before it, an operand 4 and the
          // closing bracket 2.
          separate(elements, depth + 2);
          node(child, depth + 2);
        }
        close(elements, ']', depth + 1);
        close(members, '}', depth);
        return;
      }
      case F::Duplicate: {
        size_t members = 0;
        fOut += '{';
        key(members, "duplicate", depth + 1);
        if (r.children.empty())
          fOut += "null";
        else
          node(r.children.front(), depth + 1);
        close(members, '}', depth);
        return;
      }
      case F::Surface: {
        size_t members = 0;
        fOut += '{';
        key(members, "surface", depth + 1);
        keyed(r.children, depth + 1);
        close(members, '}', depth);
        return;
      }
      case F::Component: {
        size_t members = 0;
        fOut += '{';
        key(members, "component", depth + 1);
        appendQuotedJson(fOut, r.code);
        key(members, "params", depth + 1);
        keyed(r.children, depth + 1);
        close(members, '}', depth);
        return;
      }
    }
    fOut += "null";
  }

 private:
  void newline(int depth) {
    if (fIndent <= 0) return;
    fOut += '\n';
    fOut.append(static_cast<size_t>(fIndent * depth), ' ');
  }
  // The separator before an element or member, and its line.
  void separate(size_t& count, int depth) {
    // The count is tested before it grows, so the first entry gets no comma. On one line a space
    // follows the comma; with an indent the line break takes its place.
    if (count++) fOut += fIndent > 0 ? "," : ", ";
    newline(depth);
  }
  void key(size_t& count, const std::string& name, int depth) {
    separate(count, depth);
    appendQuotedJson(fOut, name);
    fOut += ": ";
  }
  void close(size_t count, char bracket, int depth) {
    // With nothing inside, the brackets close on the same line, as {} or [].
    if (count) newline(depth);
    fOut += bracket;
  }
  void number(double x) {
    // JSON has no number for these, so they go out as strings, which isNonFinite recognises on
    // reading.
    if (std::isnan(x) || std::isinf(x))
      appendQuotedJson(fOut, formatNumber(x));
    else
      fOut += formatNumber(x);
  }
  void triple(real32 a, real32 b, real32 c, int depth) {
    size_t elements = 0;
    fOut += '[';
    for (const real32 x : {a, b, c}) {
      separate(elements, depth + 1);
      number(x);
    }
    close(elements, ']', depth);
  }
  // An object of the children by key, as Json::set makes it: a key given
  // again keeps its first place and takes the later value.
  void keyed(const std::vector<NodeRecord>& children, int depth) {
    fOut += '{';
    size_t members = 0;
    for (size_t i = 0; i < children.size(); ++i) {
      bool seen = false;
      // For the keys a, b, a: the first round writes a with the value of the third child, the
      // second writes b, and the third finds its key already seen and writes nothing.
      for (size_t k = 0; k < i && !seen; ++k) seen = children[k].key == children[i].key;
      if (seen) continue;
      size_t last = i;
      for (size_t k = i + 1; k < children.size(); ++k)
        if (children[k].key == children[i].key) last = k;
      key(members, children[i].key, depth + 1);
      node(children[last], depth + 1);
    }
    close(members, '}', depth);
  }

  std::string& fOut;
  int fIndent;
};
}  // namespace

void writeNodeJson(std::string& out, const NodeRecord& record, int indent, int depth) {
  NodeWriter(out, indent).node(record, depth);
}

// ------------------------------------------------------------ reading back

namespace {
using K = Json::Kind;

// A printed number: as the 32-bit float it was printed from when it reads
// back as one, so that it prints as it was.
double printedNumber(const std::string& text) {
  // The 32-bit reading is accepted only when it formats to the very same text. Text with more
  // digits than a float gives back fails that test and is read as a double, so that its extra
  // digits count.
  const float asFloat = std::strtof(text.c_str(), nullptr);
  if (formatNumber(asFloat) == text) return asFloat;
  return std::strtod(text.c_str(), nullptr);
}

bool isNonFinite(const std::string& text) { return text == "nan" || text == "inf" || text == "-inf"; }

// [a, b, c] of numbers (or non-finite numbers).
// A printed number, or a non-finite one printed as a string.
std::optional<real32> printedFloat(const Json& j) {
  if (j.kind() == K::Number) return static_cast<real32>(printedNumber(j.text()));
  if (j.kind() == K::String && isNonFinite(j.text())) return static_cast<real32>(std::strtod(j.text().c_str(), nullptr));
  return std::nullopt;
}

// [a, b, c] of numbers.
std::optional<TVector3> printedTriple(const Json& j) {
  if (j.kind() != K::Array || j.elements().size() != 3) return std::nullopt;
  real32 v[3];
  for (size_t i = 0; i < 3; ++i) {
    const std::optional<real32> e = printedFloat(j.elements()[i]);
    if (!e) return std::nullopt;
    v[i] = *e;
  }
  return TVector3{v[0], v[1], v[2]};
}

// {"value": X} / {"color": [..]} / {"vector": [..]}, any of them in that order.
bool readConstant(const Json& j, NodeRecord& r) {
  // `next` moves only forward through kOrder, so a member may be left out but not come late or
  // twice. For color then vector it stops at 1 and then at 2; for color then value it runs to 3
  // and the object is no constant.
  static const char* kOrder[] = {"value", "color", "vector"};
  size_t next = 0;
  for (const auto& [key, v] : j.members()) {
    while (next < 3 && key != kOrder[next]) ++next;
    if (next == 3) return false;
    if (next == 0) {
      r.value = printedFloat(v);
      if (!r.value) return false;
    } else {
      const std::optional<TVector3> t = printedTriple(v);
      if (!t) return false;
      if (next == 1) r.color = TColor3{t->x, t->y, t->z};
      else r.vector = t;
    }
    ++next;
  }
  return !j.members().empty();
}

bool readTexture(const Json& j, NodeRecord& r) {
  const auto& m = j.members();
  // An object with a member more or in another order is refused, not read in part, since the extra
  // member would be missing when the record is printed.
  if (m.size() != 2 || m[0].first != "texture" || m[0].second.kind() != K::String || m[1].first != "invert" ||
      m[1].second.kind() != K::Bool)
    return false;
  r.path = m[0].second.text();
  r.invert = m[1].second.isTrue();
  return true;
}

NodeRecord readPrinted(const Json& j, std::string key);

// Each shape is checked in full before `r` is touched, so a false answer leaves it as it was and
// the caller can still use its key. The children go through readPrinted, which calls back here for
// nested nodes.
bool readBranch(const Json& j, NodeRecord& r) {
  using F = NodeRecord::Form;
  const auto& m = j.members();
  if (m.size() == 2 && m[0].first == "op" && m[0].second.kind() == K::String && m[1].first == "args" &&
      m[1].second.kind() == K::Array) {
    r.form = F::Operator;
    r.code = m[0].second.text();
    for (const Json& arg : m[1].second.elements()) r.children.push_back(readPrinted(arg, {}));
    return true;
  }
  if (m.size() == 1 && m[0].first == "duplicate") {
    r.form = F::Duplicate;
    r.children.push_back(readPrinted(m[0].second, {}));
    return true;
  }
  if (m.size() == 1 && m[0].first == "surface" && m[0].second.kind() == K::Object) {
    r.form = F::Surface;
    for (const auto& [k, v] : m[0].second.members()) r.children.push_back(readPrinted(v, k));
    return true;
  }
  if (m.size() == 2 && m[0].first == "component" && m[0].second.kind() == K::String && m[1].first == "params" &&
      m[1].second.kind() == K::Object) {
    r.form = F::Component;
    r.code = m[0].second.text();
    for (const auto& [k, v] : m[1].second.members()) r.children.push_back(readPrinted(v, k));
    return true;
  }
  return false;
}

NodeRecord readPrinted(const Json& j, std::string key) {
  using F = NodeRecord::Form;
  NodeRecord r;
  r.key = std::move(key);
  switch (j.kind()) {
    // Empty is the form a new record starts with; the key stays, so an unset input keeps its place
    // under its parent.
    case K::Null: return r;
    case K::Number:
      r.form = F::Number;
      r.number = printedNumber(j.text());
      return r;
    case K::String:
      if (isNonFinite(j.text())) {
        r.form = F::Number;
        r.number = std::strtod(j.text().c_str(), nullptr);
        return r;
      }
      if (j.text() == "foreign node") {
        r.form = F::Foreign;
        return r;
      }
      break;
    case K::Object: {
      // readConstant may fill in a value or colour before a later member makes it give up, so it
      // works on a copy and `r` stays unfilled for the next attempts.
      NodeRecord constant = r;
      if (readConstant(j, constant)) {
        constant.form = F::Constant;
        return constant;
      }
      if (readTexture(j, r)) {
        r.form = F::Texture;
        return r;
      }
      if (readBranch(j, r)) return r;
      break;
    }
    default: break;
  }
  // Only this subtree becomes Unknown: a strange operand leaves its operator readable. The key is
  // carried over because a surface or component prints its children by key.
  NodeRecord unknown;
  unknown.form = F::Unknown;
  unknown.key = std::move(r.key);
  unknown.printed = j;
  return unknown;
}
}  // namespace

NodeRecord readPrintedNode(const Json& printed) { return readPrinted(printed, {}); }

}  // namespace host
