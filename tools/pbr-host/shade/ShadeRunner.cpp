/*
 * Runs one checked case against the module's shader and turns what the shader wrote into JSON.
 * runShadeCase builds a probe node for each input given, makes the shader, connects the nodes and
 * hands over to the function for the shader's kind. The square root shader is created by class ID
 * and fed through its block; the others come wrapped in a node and take inputs as parameters. The
 * probe nodes are held until the result is complete.
 */
#include "shade/ShadeRunner.h"

#include <thread>
#include <vector>

#include "core/FaultPlan.h"
#include "scene/HostLights.h"
#include "scene/HostNodes.h"

namespace pbrhost {
namespace {

host::Json triple(real32 a, real32 b, real32 c) {
  host::Json j = host::Json::array();
  j.push(host::Json::number(a));
  j.push(host::Json::number(b));
  j.push(host::Json::number(c));
  return j;
}
host::Json colorJson(const TColor3& c) { return triple(c.r, c.g, c.b); }

// Copies the optionals as they are, so an output the case left out is unset on the node as well.
TMCCountedPtr<IHostShaderNode> makeInput(const InputDesc& outputs) {
  TMCCountedPtr<host::ProbeNode> node = host::makeHostObject<host::ProbeNode>();
  node->value = outputs.value;
  node->color = outputs.color;
  node->vector = outputs.vector;
  return TMCCountedPtr<IHostShaderNode>(node.get());
}

host::Json shadeCorvane(I3DExShader& shader, const ShadeCase& c) {
  // A copy, because the result record takes a pointer to a surface that can be written, while the
  // case is const.
  SurfaceSample surface = c.surface;
  RenderOptions options{};
  options.useAltLight = c.useAltLight ? 1 : 0;
  AmbientSource ambient{c.ambient};
  RayRecord ray{};
  ray.direction = c.ray;
  host::HostLightList lights;
  lights.lights = c.lights;
  ShadingInput input{};
  // The context stores addresses of the locals above, so they must all outlive the computeLighting
  // call.
  LightingContext context{c.requestFlags, &options, &ambient, &lights, &ray, &input};
  LightingResult r{};
  // Marks outputs the shader does not write: an untouched glow prints as -1, -1, -1, whereas a
  // black one prints as 0, 0, 0.
  const TColor3 untouched{-1.0f, -1.0f, -1.0f};
  r.ambient = r.diffuse = r.specular = r.lightRatio = r.glow = untouched;
  // Goes in with the case's flags and is printed as it stands after the call, so the result shows
  // what the shader changed.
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

// All draws of a case run on one thread, so they continue a single sequence. The join comes before
// `vectors` is read and keeps the captured references valid for the thread's whole life.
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

}  // namespace

host::Json runShadeCase(host::Session& session, const ShadeCase& c) {
  const std::vector<uint32>& keys = inputKeys(c);
  // One slot per key, in the same order, so input "1" of the case goes with keys[1]. Slots without
  // an input stay null and are skipped below, leaving those parameters unset by the case.
  std::vector<TMCCountedPtr<IHostShaderNode>> inputs(keys.size());
  for (size_t k = 0; k < inputs.size(); ++k)
    if (c.inputs[k]) inputs[k] = makeInput(*c.inputs[k]);

  if (c.kind == ShaderKind::SquareRoot) {
    // Made by its class ID; its one input written into its block as the host does.
    TMCCountedPtr<I3DExShader> shader = session.create<I3DExShader>(host::classids::kSquareRoot);
    TMCCountedPtr<IExDataExchanger> data = shader.query<IExDataExchanger>();
    if (!shader || !data) throw ShaderUnavailable{"the module made no sqrt shader"};
    if (inputs[0]) host::setBlockInput(*data, 0, inputs[0].get());
    return shadeSquareRoot(*shader);
  }

  TMCCountedPtr<host::ModuleShaderNode> node = session.shaderNode(c.code);
  if (!node || !node->shader()) throw ShaderUnavailable{"the module made no shader for this code"};
  for (size_t k = 0; k < inputs.size(); ++k) {
    if (!inputs[k]) continue;
    IHostShaderNode* input = inputs[k].get();
    // Scoped to one pass of the loop, so it covers setParameter but not the evaluation that
    // follows.
    const host::OwnCalls own;  // the case's inputs, set by the host
    node->setParameter(keys[k], &input, 0);
  }
  // The reference is borrowed from `node`, which therefore has to stay alive until the evaluation
  // returns.
  I3DExShader& shader = *node->shader();
  switch (c.kind) {
    case ShaderKind::Corvane: return shadeCorvane(shader, c);
    case ShaderKind::Metal: return shadeMetal(shader);
    case ShaderKind::MetalNormal: return shadeMetalNormal(shader, c.draws);
    // Already answered above; listed so that the switch names each kind.
    case ShaderKind::SquareRoot: break;
  }
  return host::Json::null();
}

}  // namespace pbrhost
