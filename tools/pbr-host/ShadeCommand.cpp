// pbr-host shade: evaluates the module's shaders on given inputs, without a
// scene. Every case is read and checked before any shader is made.
#include <picojson.h>

#include <array>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "Commands.h"
#include "HostLights.h"
#include "HostNodes.h"

namespace pbrhost {
namespace {

enum class ShaderKind { Corvane, Metal, MetalNormal, SquareRoot };

struct InputDesc {
  std::optional<real32> value;
  std::optional<TColor3> color;
  std::optional<TVector3> vector;
};

using LightDesc = host::HostLight;

struct ShadeCase {
  ShaderKind kind = ShaderKind::Corvane;
  uint32 code = 0;
  std::array<std::optional<InputDesc>, 10> inputs;
  SurfaceSample surface{};
  TColor3 ambient{};
  TVector3 ray{};
  std::vector<LightDesc> lights;
  uint32 requestFlags = 1;
  bool useAltLight = false;
  uint8 lightFlags = 0;
  int draws = 1;
};

// ------------------------------------------------------------ reading

[[noreturn]] void bad(const std::string& where, const std::string& what) {
  throw UsageError{"shade: " + where + ": " + what};
}

const picojson::value* member(const picojson::object& o, const char* key) {
  const auto it = o.find(key);
  return it == o.end() ? nullptr : &it->second;
}

real32 readNumber(const picojson::value& v, const std::string& where) {
  if (!v.is<double>()) bad(where, "a number is expected");
  return static_cast<real32>(v.get<double>());
}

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

long long readInteger(const picojson::value& v, const std::string& where, long long lo, long long hi) {
  if (!v.is<double>()) bad(where, "an integer is expected");
  const double d = v.get<double>();
  // The range first: converting a number outside it to an integer is undefined.
  if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)) ||
      d != static_cast<double>(static_cast<long long>(d)))
    bad(where, "an integer from " + std::to_string(lo) + " to " + std::to_string(hi) + " is expected");
  return static_cast<long long>(d);
}

size_t inputCount(ShaderKind kind) {
  switch (kind) {
    case ShaderKind::Corvane: return 10;
    case ShaderKind::Metal:
    case ShaderKind::MetalNormal: return 3;
    case ShaderKind::SquareRoot: return 1;
  }
  return 0;
}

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

LightDesc readLight(const picojson::value& v, const std::string& where) {
  if (!v.is<picojson::object>()) bad(where, "an object is expected");
  const picojson::object& o = v.get<picojson::object>();
  LightDesc l;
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
  if (!hasAlt) l.altColor = l.color;
  return l;
}

ShadeCase readCase(const picojson::value& v, const std::string& where) {
  if (!v.is<picojson::object>()) bad(where, "a case object is expected");
  const picojson::object& o = v.get<picojson::object>();
  ShadeCase c;
  const picojson::value* shader = member(o, "shader");
  if (!shader || !shader->is<std::string>()) bad(where, "\"shader\" is missing");
  const std::string& name = shader->get<std::string>();
  if (name == "Crvl") c.kind = ShaderKind::Corvane;
  else if (name == "PBRm") c.kind = ShaderKind::Metal;
  else if (name == "PBRn") c.kind = ShaderKind::MetalNormal;
  else if (name == "sqrt") c.kind = ShaderKind::SquareRoot;
  else bad(where, "unknown shader \"" + name + "\" (Crvl, PBRm, PBRn or sqrt)");
  for (char ch : name) c.code = (c.code << 8) | static_cast<unsigned char>(ch);

  for (const auto& [key, value] : o) {
    const std::string at = where + "." + key;
    if (key == "shader") continue;
    if (key == "inputs") {
      if (!value.is<picojson::object>()) bad(at, "an object is expected");
      for (const auto& [index, input] : value.get<picojson::object>()) {
        if (index.size() != 1 || index[0] < '0' || static_cast<size_t>(index[0] - '0') >= inputCount(c.kind))
          bad(at, "input \"" + index + "\" is not an input of " + name);
        c.inputs[static_cast<size_t>(index[0] - '0')] = readInput(input, at + "." + index);
      }
    } else if (key == "draws") {  // members another shader uses are read and ignored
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

std::string readAll(const Args& args) {
  if (args.size() > 1) throw UsageError{"shade takes one FILE or -"};
  if (args.empty() || args[0] == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::ifstream in(args[0], std::ios::binary);
  if (!in) throw UsageError{"shade: cannot read " + args[0]};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw UsageError{"shade: cannot read " + args[0]};
  return text.str();
}

// ------------------------------------------------------------ running

host::Json triple(real32 a, real32 b, real32 c) {
  host::Json j = host::Json::array();
  j.push(host::Json::number(a));
  j.push(host::Json::number(b));
  j.push(host::Json::number(c));
  return j;
}
host::Json colorJson(const TColor3& c) { return triple(c.r, c.g, c.b); }

TMCCountedPtr<IHostShaderNode> makeInput(const InputDesc& spec) {
  TMCCountedPtr<host::ProbeNode> node = host::makeHostObject<host::ProbeNode>();
  node->value = spec.value;
  node->color = spec.color;
  node->vector = spec.vector;
  return TMCCountedPtr<IHostShaderNode>(node.get());
}

uint32 inputKey(size_t k) {
  const char key[5] = {'S', 'h', '0', static_cast<char>('0' + k), '\0'};
  return fourCC(key);
}

host::Json shadeCorvane(I3DExShader& shader, const ShadeCase& c) {
  SurfaceSample surface = c.surface;
  RenderOptions options{};
  options.useAltLight = c.useAltLight ? 1 : 0;
  AmbientSource ambient{c.ambient};
  RayRecord ray{};
  ray.direction = c.ray;
  host::HostLightList lights;
  lights.lights = c.lights;
  ShadingInput input{};
  LightingContext context{c.requestFlags, &options, &ambient, &lights, &ray, &input};
  LightingResult r{};
  const TColor3 untouched{-1.0f, -1.0f, -1.0f};
  r.ambient = r.diffuse = r.specular = r.lightRatio = r.glow = untouched;
  r.lightFlags = c.lightFlags;
  r.surface = &surface;
  shader.computeLighting(r, context);

  host::Json j = host::Json::object();
  j.set("ambient", colorJson(r.ambient));
  j.set("diffuse", colorJson(r.diffuse));
  j.set("specular", colorJson(r.specular));
  j.set("lightRatio", colorJson(r.lightRatio));
  j.set("glow", colorJson(r.glow));
  j.set("lightFlags", host::Json::integer(r.lightFlags));
  return j;
}

host::Json shadeMetal(I3DExShader& shader) {
  ReflectionSample r{};
  shader.sampleReflection(r, ShadingInput{});
  host::Json j = host::Json::object();
  j.set("reflectionColor", colorJson(r.reflectionColor));
  j.set("reflectionMode", host::Json::integer(r.reflectionMode));
  j.set("reflectionLevel", host::Json::number(r.reflectionLevel));
  j.set("reflectionBlur", host::Json::number(r.reflectionBlur));
  return j;
}

host::Json shadeMetalNormal(I3DExShader& shader, int draws) {
  std::vector<TVector3> vectors;
  // A thread of the case's own: its generator starts from the first value.
  std::thread([&] {
    for (int i = 0; i < draws; ++i) {
      TVector3 v{};
      shader.sampleVector(v, ShadingInput{});
      vectors.push_back(v);
    }
  }).join();
  host::Json list = host::Json::array();
  for (const TVector3& v : vectors) list.push(triple(v.x, v.y, v.z));
  host::Json j = host::Json::object();
  j.set("vectors", list);
  return j;
}

host::Json shadeSquareRoot(I3DExShader& shader) {
  ShadingInput input{};
  real32 value = 0.0f;
  bool auxiliary = false;
  shader.sampleValue(value, auxiliary, &input);
  host::Json j = host::Json::object();
  j.set("value", host::Json::number(value));
  return j;
}

// The module refused to make the shader: not a usage error, a failed case.
struct ShaderUnavailable {
  std::string message;
};

host::Json runCase(host::Session& session, const ShadeCase& c) {
  std::vector<TMCCountedPtr<IHostShaderNode>> inputs(inputCount(c.kind));
  for (size_t k = 0; k < inputs.size(); ++k)
    if (c.inputs[k]) inputs[k] = makeInput(*c.inputs[k]);

  if (c.kind == ShaderKind::SquareRoot) {
    // Made by its class ID; its one input written into its block as the host does.
    TMCCountedPtr<I3DExShader> shader = session.create<I3DExShader>(host::classids::kSquareRoot);
    TMCCountedPtr<IExDataExchanger> data = shader.query<IExDataExchanger>();
    if (!shader || !data) throw ShaderUnavailable{"the module made no sqrt shader"};
    auto** block = static_cast<IMCUnknown**>(data->dialogDataAddress());
    if (inputs[0] && block && data->dialogDataSize() >= static_cast<int32>(sizeof(IMCUnknown*))) {
      TMCCountedPtr<IMCUnknown> previous = TMCCountedPtr<IMCUnknown>::adopt(block[0]);
      block[0] = TMCCountedPtr<IMCUnknown>(inputs[0].get()).detach();
      data->dialogDataChanged(0, nullptr);
    }
    return shadeSquareRoot(*shader);
  }

  TMCCountedPtr<host::ModuleShaderNode> node = session.shaderNode(c.code);
  if (!node || !node->shader()) throw ShaderUnavailable{"the module made no shader for this code"};
  for (size_t k = 0; k < inputs.size(); ++k) {
    if (!inputs[k]) continue;
    IHostShaderNode* input = inputs[k].get();
    node->setParameter(inputKey(k), &input, 0);
  }
  I3DExShader& shader = *node->shader();
  switch (c.kind) {
    case ShaderKind::Corvane: return shadeCorvane(shader, c);
    case ShaderKind::Metal: return shadeMetal(shader);
    case ShaderKind::MetalNormal: return shadeMetalNormal(shader, c.draws);
    case ShaderKind::SquareRoot: break;
  }
  return host::Json::null();
}

}  // namespace

int runShade(host::Session& session, const Args& args) {
  const std::string text = readAll(args);
  picojson::value doc;
  const std::string error = picojson::parse(doc, text);
  if (!error.empty()) throw UsageError{"shade: the input is not JSON: " + error.substr(0, error.find('\n'))};

  const bool many = doc.is<picojson::array>();
  std::vector<ShadeCase> cases;
  if (many) {
    const picojson::array& list = doc.get<picojson::array>();
    for (size_t i = 0; i < list.size(); ++i) cases.push_back(readCase(list[i], "case " + std::to_string(i)));
  } else {
    cases.push_back(readCase(doc, "case"));
  }

  int code = kOk;
  host::Json results = host::Json::array();
  for (const ShadeCase& c : cases) {
    try {
      results.push(runCase(session, c));
    } catch (const ShaderUnavailable& e) {
      std::cerr << "pbr-host: shade: " << e.message << "\n";
      results.push(host::Json::null());
      code = kFailureStatus;
    }
  }
  const host::Json& out = many ? results : results.elements().front();
  std::cout << out.pretty() << "\n";
  return code;
}

}  // namespace pbrhost
