/*
 * Turns JSON text into ShadeCase values by recursive descent: readShadeCases parses the text,
 * readCase walks one case object, and small readers convert each member. Each reader is handed
 * `where`, a path such as "case 2.lights[0].color", which grows on the way down and ends up in the
 * error text. Problems leave through bad() as a UsageError, so the first one ends the whole read
 * and no partial list is returned. The shader name has to be handled before the other members,
 * because the inputs a case may have depend on it.
 */
#include "shade/ShadeCases.h"

#include "input/JsonText.h"
#include "scene/HostComponents.h"

#include <picojson.h>

namespace pbrhost {

namespace {

[[noreturn]] void bad(const std::string& where, const std::string& what) {
  // Does not return, and the readers rely on that: each calls it on a failed type check and then
  // goes on to use the value unchecked.
  throw UsageError{where + ": " + what};
}

// The pointer refers into `o`, so it is usable only while that object lives; null means the key is
// absent.
const picojson::value* member(const picojson::object& o, const char* key) {
  const auto it = o.find(key);
  return it == o.end() ? nullptr : &it->second;
}

real32 readNumber(const picojson::value& v, const std::string& where) {
  if (!v.is<double>()) bad(where, "a number is expected");
  return static_cast<real32>(v.get<double>());
}

// The length must match exactly: for N = 3, arrays of two or four numbers are both refused. A
// wrong element is reported under the path of the array, without its index.
template <size_t N>
std::array<real32, N> readReals(const picojson::value& v, const std::string& where) {
  if (!v.is<picojson::array>() || v.get<picojson::array>().size() != N)
    bad(where, "an array of " + std::to_string(N) + " numbers is expected");
  std::array<real32, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = readNumber(v.get<picojson::array>()[i], where);
  return out;
}

TColor3 readColor(const picojson::value& v, const std::string& where) {
  const auto a = readReals<3>(v, where);
  return {a[0], a[1], a[2]};
}
TVector3 readVector(const picojson::value& v, const std::string& where) {
  const auto a = readReals<3>(v, where);
  return {a[0], a[1], a[2]};
}

bool readBool(const picojson::value& v, const std::string& where) {
  if (!v.is<bool>()) bad(where, "true or false is expected");
  return v.get<bool>();
}

// Bounds are inclusive. JSON numbers arrive as doubles, so a fraction is found by a round trip:
// 2.5 becomes 2, which differs from 2.5 and is refused, while 2.0 passes. The range test is
// written as a negated "inside", so a NaN would fail it too.
long long readInteger(const picojson::value& v, const std::string& where, long long lo, long long hi) {
  if (!v.is<double>()) bad(where, "an integer is expected");
  const double d = v.get<double>();
  // The range first: converting a number outside it to an integer is undefined.
  if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)) ||
      d != static_cast<double>(static_cast<long long>(d)))
    bad(where, "an integer from " + std::to_string(lo) + " to " + std::to_string(hi) + " is expected");
  return static_cast<long long>(d);
}

// Members may be given in any combination. One left out stays an empty optional, which is
// different from a zero value, and an empty object still counts as an input that is present.
InputDesc readInput(const picojson::value& v, const std::string& where) {
  if (!v.is<picojson::object>()) bad(where, "an object is expected");
  InputDesc in;
  for (const auto& [key, value] : v.get<picojson::object>()) {
    if (key == "value") in.value = readNumber(value, where + ".value");
    else if (key == "color") in.color = readColor(value, where + ".color");
    else if (key == "vector") in.vector = readVector(value, where + ".vector");
    else bad(where, "unknown member \"" + key + "\"");
  }
  return in;
}

// Writes into the caller's sample, so members the JSON does not name keep the values they had.
void readSurface(const picojson::value& v, SurfaceSample& s, const std::string& where) {
  if (!v.is<picojson::object>()) bad(where, "an object is expected");
  for (const auto& [key, value] : v.get<picojson::object>()) {
    const std::string at = where + "." + key;
    if (key == "color") {
      const auto c = readReals<4>(value, at);
      s.color = {c[0], c[1], c[2], c[3]};
    } else if (key == "specularColor") {
      s.specularColor = readColor(value, at);
    } else if (key == "glossiness") {
      s.glossiness = readNumber(value, at);
    } else if (key == "ambientFactor") {
      s.ambientFactor = readNumber(value, at);
    } else if (key == "diffuseFactor") {
      s.diffuseFactor = readNumber(value, at);
    } else if (key == "glow") {
      s.glow = readColor(value, at);
    } else if (key == "normal") {
      s.normal = readVector(value, at);
    } else {
      bad(where, "unknown member \"" + key + "\"");
    }
  }
}

host::HostLight readLight(const picojson::value& v, const std::string& where) {
  if (!v.is<picojson::object>()) bad(where, "an object is expected");
  const picojson::object& o = v.get<picojson::object>();
  host::HostLight l;
  // Remembers that altColor was given, since a given black could not be told from an unset color
  // by its value.
  bool hasAlt = false;
  for (const auto& [key, value] : o) {
    const std::string at = where + "." + key;
    if (key == "color") {
      l.color = readColor(value, at);
    } else if (key == "altColor") {
      l.altColor = readColor(value, at);
      hasAlt = true;
    } else if (key == "direction") {
      l.direction = readVector(value, at);
    } else if (key == "flag") {
      l.flag = static_cast<uint8>(readInteger(value, at, 0, 255));
    } else if (key == "accepted") {
      l.accepted = readBool(value, at);
    } else {
      bad(where, "unknown member \"" + key + "\"");
    }
  }
  // Has to wait until the loop is over: picojson keeps members sorted by key, so "altColor" is
  // visited before "color" and the color to copy is not known earlier.
  if (!hasAlt) l.altColor = l.color;
  return l;
}

ShadeCase readCase(const picojson::value& v, const std::string& where) {
  if (!v.is<picojson::object>()) bad(where, "a case object is expected");
  const picojson::object& o = v.get<picojson::object>();
  ShadeCase c;
  // Looked up ahead of the member loop, which visits "inputs" before "shader" in key order; the
  // check of the input indexes needs c.code to be set.
  const picojson::value* shader = member(o, "shader");
  if (!shader || !shader->is<std::string>()) bad(where, "\"shader\" is missing");
  const std::string& name = shader->get<std::string>();
  if (name == "Crvl") c.kind = ShaderKind::Corvane;
  else if (name == "PBRm") c.kind = ShaderKind::Metal;
  else if (name == "PBRn") c.kind = ShaderKind::MetalNormal;
  else if (name == "sqrt") c.kind = ShaderKind::SquareRoot;
  else bad(where, "unknown shader \"" + name + "\" (Crvl, PBRm, PBRn or sqrt)");
  // Packs the four characters with the first in the highest byte: "sqrt" gives 0x73717274. The
  // cast to unsigned char keeps a character from being sign-extended over the bytes already
  // packed.
  for (char ch : name) c.code = (c.code << 8) | static_cast<unsigned char>(ch);

  for (const auto& [key, value] : o) {
    const std::string at = where + "." + key;
    if (key == "shader") continue;
    if (key == "name") {
      if (!value.is<std::string>()) bad(at, "a string is expected");
      c.name = value.get<std::string>();
      continue;
    }
    if (key == "inputs") {
      if (!value.is<picojson::object>()) bad(at, "an object is expected");
      for (const auto& [index, input] : value.get<picojson::object>()) {
        // An index is a single character counted from '0' and below the number of the shader's
        // keys. With three keys, "2" is accepted while "3" and "10" are refused. A shader without
        // a resource has no keys, so any input is refused.
        if (index.size() != 1 || index[0] < '0' || static_cast<size_t>(index[0] - '0') >= inputKeys(c).size())
          bad(at, "input \"" + index + "\" is not an input of " + name);
        c.inputs[static_cast<size_t>(index[0] - '0')] = readInput(input, at + "." + index);
      }
    } else if (key == "draws") {  // members another shader uses are read and ignored
      // Zero is allowed and gives an empty list of vectors.
      c.draws = static_cast<int>(readInteger(value, at, 0, 1000000));
    } else if (key == "surface") {
      readSurface(value, c.surface, at);
    } else if (key == "ambient") {
      c.ambient = readColor(value, at);
    } else if (key == "ray") {
      c.ray = readVector(value, at);
    } else if (key == "lights") {
      if (!value.is<picojson::array>()) bad(at, "an array is expected");
      const picojson::array& lights = value.get<picojson::array>();
      for (size_t i = 0; i < lights.size(); ++i) c.lights.push_back(readLight(lights[i], at + "[" + std::to_string(i) + "]"));
    } else if (key == "requestFlags") {
      // The upper bound is the full 32-bit range, which a double holds exactly, so no flag bit is
      // lost on the way.
      c.requestFlags = static_cast<uint32>(readInteger(value, at, 0, 0xFFFFFFFFll));
    } else if (key == "useAltLight") {
      c.useAltLight = readBool(value, at);
    } else if (key == "lightFlags") {
      c.lightFlags = static_cast<uint8>(readInteger(value, at, 0, 255));
    } else {
      bad(where, "unknown member \"" + key + "\"");
    }
  }
  return c;
}

}  // namespace

// Depends only on c.code, so the code must be set before the call. An unknown code yields the
// shared empty list, which is static so that the returned reference stays valid.
const std::vector<uint32>& inputKeys(const ShadeCase& c) {
  static const std::vector<uint32> none;
  const host::ShaderResource* resource = host::shaderResource(c.code);
  return resource ? resource->keys : none;
}

ShadeCases readShadeCases(const std::string& text) {
  picojson::value doc;
  const JsonProblem problem = readJsonText(text.data(), text.data() + text.size(), &doc);
  if (problem.kind != JsonProblem::Kind::None)
    throw UsageError{"not JSON: " + problem.what() + " at " + lineAndColumn(text, problem.offset)};
  ShadeCases result;
  // Kept apart from the number of cases, because an array of one case must still be answered with
  // an array. An empty array is accepted and gives no cases.
  result.many = doc.is<picojson::array>();
  if (result.many) {
    const picojson::array& list = doc.get<picojson::array>();
    for (size_t i = 0; i < list.size(); ++i) result.cases.push_back(readCase(list[i], "case " + std::to_string(i)));
  } else {
    result.cases.push_back(readCase(doc, "case"));
  }
  return result;
}

}  // namespace pbrhost
