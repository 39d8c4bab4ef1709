// One point of the material ball, shaded as the host's renderer shades it:
// the master shader's tree fills the surface sample where a ray meets the
// ball, and the module's lighting shader lights it through computeLighting
// with a list of lights; the host adds what the surface reflects of the
// environment and lets through.
#pragma once

#include "scene/HostNodes.h"
#include "preview/MaterialBall.h"
#include "preview/Studio.h"

namespace host::preview {

// The colour of what cannot be shown as it should: missing textures and
// results that are not numbers.
constexpr Vec3 kMissingMagenta{1.0f, 0.0f, 1.0f};

// What shades one ball.
struct BallShader {
  IHostShaderNode* root = nullptr;  // asked to shade each point (may be null)
  I3DExShader* lighting = nullptr;  // the lighting model's computeLighting
  // The lighting model's top-coat weight and glossiness inputs, which the
  // studio aims lights at (null when the tree has none).
  IHostShaderNode* coatWeight = nullptr;
  IHostShaderNode* coatGlossiness = nullptr;
};

// The ball shader of a master shader's tree: its root, and the module's
// lighting shader found at the root or inside "stuv" wrappers; `fallback`
// when the tree holds none.
BallShader ballShaderFor(IHostShaderNode* root, I3DExShader* fallback);

// The light of one lit point: the ambient term (which carries the glow) plus
// the diffuse and specular terms.
Vec3 composeLighting(const LightingResult& lit);

// A point of the ball shaded once: the tree's surface sample there, and what
// the host adds to the lighting model's light (what the surface reflects of
// the environment and lets through, and the backdrop its alpha shows).
struct ShadedPoint {
  ShadedPoint() = default;
  ShadedPoint(const ShadedPoint&) = delete;  // input.hostData points at frame
  ShadedPoint& operator=(const ShadedPoint&) = delete;
  BallHit hit;
  SurfaceFrame frame;
  ShadingInput input{};
  ShadingResult shading{};
  Vec3 normal;  // the shading normal
  float roughness = 1.0f;
  float coat = kNoCoat;  // the top coat's glossiness where it has weight
  Vec3 added;
  float alpha = 1.0f;
  Vec3 behind;
};

// Shades the point where `ray` meets the ball, its textures filtered over
// `footprint` (a width on the image plane at distance 1); false when the
// ray misses the ball.
bool shadePoint(const BallShader& shader, const Studio& studio, const Ray& ray, float footprint, ShadedPoint& p);

// A sample at a shaded point, seen along `ray`: the surface sample turned
// to the shading normal `normal`, lit through computeLighting by `lights`,
// with what the host adds. `nonFinite` is set when the light is not a
// number (the sample is then kMissingMagenta).
Vec3 lightPoint(const BallShader& shader, const Studio& studio, const ShadedPoint& p, const Ray& ray, Vec3 normal,
                const ILightList& lights, bool& nonFinite);

}  // namespace host::preview
