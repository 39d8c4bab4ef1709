/*
 * Turns node records into JSON and JSON back into records. nodeJson switches on the form and
 * recurses through the children; readPrintedNode enters readPrinted, which goes by the JSON kind
 * and, for an object, tries a constant, a texture and then the branching forms. The member names
 * and their order identify a form, so the printing and the reading side have to change together.
 * JSON that fits no form is kept whole and printed again as it came.
 */
#include "scene/NodeRecord.h"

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

// The record's own key is not printed here: a surface or component writes it as the member name of
// the child, while operands and the original of a duplicate are known by position.
Json nodeJson(const NodeRecord& r) {
  using F = NodeRecord::Form;
  Json j = Json::object();
  switch (r.form) {
    case F::Empty: return Json::null();
    case F::Number: return Json::number(r.number);
    // readPrinted compares with this exact text to recognise a foreign node.
    case F::Foreign: return Json::string("foreign node");
    case F::Unknown: return r.printed;
    case F::Constant:
      // A constant may carry several of the three. This order is the one readConstant insists on.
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
      // A duplicate without a child prints null, which reads back as a duplicate of an empty node
      // and so prints the same.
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

// ------------------------------------------------------------ reading back

namespace {
using K = Json::Kind;

// A printed number: as the 32-bit float it was printed from when it reads
// back as one, so that it prints as it was.
double printedNumber(const std::string& text) {
  // The float is tried first and kept if it formats to the same text. A number with more digits
  // than a float holds fails that test and is read as a double.
  const float asFloat = std::strtof(text.c_str(), nullptr);
  if (formatNumber(asFloat) == text) return asFloat;
  return std::strtod(text.c_str(), nullptr);
}

// JSON has no literal for these values, so they travel as strings; strtod understands all three
// spellings.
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
  // Exactly three elements are required, so a shorter or longer array makes the whole constant
  // fail.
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
  // `next` moves forward through kOrder, so names may be left out but not swapped or repeated.
  // With "color" then "vector" it goes 1, 2, 3 and succeeds; with "color" then "value" it runs
  // from 2 to 3 without a match and fails.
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
  // An empty object names no value and is not a constant; it ends up as Unknown.
  return !j.members().empty();
}

// Writes to the record after the whole shape has matched, so a failed try leaves it clean for
// readBranch.
bool readTexture(const Json& j, NodeRecord& r) {
  const auto& m = j.members();
  if (m.size() != 2 || m[0].first != "texture" || m[0].second.kind() != K::String || m[1].first != "invert" ||
      m[1].second.kind() != K::Bool)
    return false;
  r.path = m[0].second.text();
  r.invert = m[1].second.isTrue();
  return true;
}

NodeRecord readPrinted(const Json& j, std::string key);

// Tests the full shape of each form before touching the record. A child that cannot be read does
// not fail its parent: it becomes an Unknown child in its place.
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
    // The member name becomes the child's key, which nodeJson needs to write the same name again.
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

// The key comes from the parent, since the printed node does not contain it.
NodeRecord readPrinted(const Json& j, std::string key) {
  using F = NodeRecord::Form;
  NodeRecord r;
  r.key = std::move(key);
  switch (j.kind()) {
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
      // readConstant may fill in a value and then fail on a later member, so it works on a copy
      // and `r` stays unfilled for the next tries.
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
  // Starts from a fresh record and carries over the key, so an unreadable input or parameter keeps
  // its name under its parent.
  NodeRecord unknown;
  unknown.form = F::Unknown;
  unknown.key = std::move(r.key);
  unknown.printed = j;
  return unknown;
}
}  // namespace

NodeRecord readPrintedNode(const Json& printed) { return readPrinted(printed, {}); }

}  // namespace host
