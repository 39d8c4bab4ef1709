#include "preview/BallShading.h"

#include <algorithm>
#include <cmath>

#include "PBRContract.h"
#include "scene/HostNode.h"

namespace host::preview {

namespace {

// The record of the module's lighting shader in a tree's record, also
// behind the host's "stuv" wrappers; null when there is none.
const NodeRecord* lightingRecordOf(const NodeRecord& root) {
  const std::string lighting = codeText(pbrcontract::codes::kCorvane), wrapper = codeText(pbrcontract::codes::kUVWrapper),
                    wrapped = codeText(pbrcontract::params::kWrapped);
  for (const NodeRecord* r = &root; r && r->form == NodeRecord::Form::Component;) {
    if (r->code == lighting) return r->shader ? r : nullptr;
    if (r->code != wrapper) return nullptr;
    const NodeRecord* inner = nullptr;
    for (const NodeRecord& child : r->children)
      if (child.key == wrapped) inner = &child;
    r = inner;
  }
  return nullptr;
}

// The live node of a component's parameter `key` (null when it is none).
IHostShaderNode* paramNodeOf(const NodeRecord& component, uint32 key) {
  const std::string name = codeText(key);
  IHostShaderNode* node = nullptr;
  for (const NodeRecord& child : component.children)
    if (child.key == name) node = child.node;
  return node;
}

bool isFinite(Vec3 c) { return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z); }
// Each channel at least 0 (c is finite: lightPoint checks first).
Vec3 positive(Vec3 c) { return {std::max(c.x, 0.0f), std::max(c.y, 0.0f), std::max(c.z, 0.0f)}; }

// Schlick's approximation of the Fresnel reflectance of a dielectric
// (Schlick 1994).
float schlickReflectance(float cosine, float refractionIndex) {
  const float n = std::isfinite(refractionIndex) && refractionIndex > 0.0f ? refractionIndex : 1.0f;
  const float f0 = ((n - 1.0f) / (n + 1.0f)) * ((n - 1.0f) / (n + 1.0f));
  const float m = 1.0f - std::clamp(cosine, 0.0f, 1.0f);
  return f0 + (1.0f - f0) * m * m * m * m * m;
}

}  // namespace

BallShader ballShaderFor(IHostShaderNode* root, I3DExShader* fallback) {
  const NodeRecord tree = recordNode(root);
  const NodeRecord* lighting = lightingRecordOf(tree);
  if (!lighting) return {root, fallback};
  return {root, lighting->shader, paramNodeOf(*lighting, pbrcontract::params::input(4)),
          paramNodeOf(*lighting, pbrcontract::params::input(5))};
}

Vec3 composeLighting(const LightingResult& lit) {
  return toVec(lit.ambient) + toVec(lit.diffuse) + toVec(lit.specular);
}

bool shadePoint(const BallShader& shader, const Studio& studio, const Ray& ray, float footprint, ShadedPoint& p) {
  if (!hitBall(ray, p.hit)) return false;
  const BallHit& hit = p.hit;
  // The sample's extent on the surface, in texture coordinates: u runs once
  // round half a circle of latitude, v from pole to pole.
  const float distance = length(hit.position - ray.origin);
  const float facing = std::max(0.05f, -dot(ray.direction, hit.normal));
  const float across = std::sqrt(hit.normal.x * hit.normal.x + hit.normal.z * hit.normal.z);
  const float extent = footprint * distance / std::sqrt(facing);
  p.frame = SurfaceFrame{toVector(hit.tangent), toVector(hit.bitangent)};
  p.frame.lengthOfU = kPi * across;
  p.frame.lengthOfV = kPi;
  p.frame.footprintU = std::min(1.0f, extent / std::max(p.frame.lengthOfU, 1e-4f));
  p.frame.footprintV = std::min(1.0f, extent / p.frame.lengthOfV);

  p.input = ShadingInput{};
  p.input.position = toVector(hit.position);
  p.input.normal = toVector(hit.normal);
  p.input.u = hit.u;
  p.input.v = hit.v;
  p.input.hostData = &p.frame;
  p.shading = defaultShading(p.input.normal);
  if (shader.root) shader.root->doShade(p.shading, p.input, nullptr);
  const Vec3 n = toVec(p.shading.surface.normal);
  p.normal = n;
  p.roughness = 1.0f - p.shading.surface.glossiness;
  // The top coat, read as the lighting model reads it (weight 0 and
  // glossiness 0.5 when not given).
  p.coat = kNoCoat;
  if (shader.coatWeight && sampleNodeValue(shader.coatWeight, 0.0f, &p.input) > 0.0f)
    p.coat = sampleNodeValue(shader.coatGlossiness, 0.5f, &p.input);

  // What the surface reflects of the environment, then what is seen
  // through the ball (glass reflects by Fresnel's law as well).
  p.added = Vec3{};
  const Vec3 mirrored = ray.direction - n * (2.0f * dot(ray.direction, n));
  const ReflectionSample& reflection = p.shading.reflection;
  if (reflection.reflectionLevel > 0.0f)
    p.added += studio.environment().radiance(mirrored, reflection.reflectionBlur) *
               toVec(reflection.reflectionColor) * reflection.reflectionLevel;
  if (p.shading.transmission > 0.0f) {
    const float clear = std::min(1.0f, p.shading.transmission);
    const float mirror = schlickReflectance(-dot(ray.direction, n), p.shading.refractionIndex);
    const Ray through = throughBall(hit, ray.direction, p.shading.refractionIndex);
    p.added += (studioBackdrop(through.origin, through.direction) * toVec(p.shading.transmissionColor) *
                    (1.0f - mirror) +
                studio.environment().radiance(mirrored, 0.0f) * mirror) *
               clear;
  }
  p.alpha = std::clamp(p.shading.surface.color.a, 0.0f, 1.0f);
  p.behind = p.alpha < 1.0f ? studioBackdrop(hit.position, ray.direction) : Vec3{};
  return true;
}

Vec3 lightPoint(const BallShader& shader, const Studio& studio, const ShadedPoint& p, const Ray& ray, Vec3 normal,
                const ILightList& lights, bool& nonFinite) {
  Vec3 light{};
  if (shader.lighting) {
    const RenderOptions options{};
    const AmbientSource ambient{studio.ambient()};
    const RayRecord rayRecord{toVector(ray.origin), toVector(ray.direction)};
    const LightingContext context{1u, &options, &ambient, &lights, &rayRecord,
                                  const_cast<ShadingInput*>(&p.input)};
    SurfaceSample surface = p.shading.surface;
    surface.normal = toVector(normal);
    LightingResult lit{};
    lit.surface = &surface;
    shader.lighting->computeLighting(lit, context);
    light = composeLighting(lit);
  }
  light += p.added;
  if (p.alpha < 1.0f) light = mix(p.behind, light, p.alpha);
  if (!isFinite(light)) {
    nonFinite = true;
    return kMissingMagenta;
  }
  return positive(light);
}

}  // namespace host::preview
