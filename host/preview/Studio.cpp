#include "preview/Studio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace host::preview {

namespace {
// The backdrop: a neutral checker on a wall behind the ball, linear.
constexpr float kBackdropZ = -2.5f;
constexpr float kCheckerSize = 0.5f;
const Vec3 kCheckerDark{0.08f, 0.08f, 0.08f};
const Vec3 kCheckerLight{0.14f, 0.14f, 0.14f};

constexpr float kAmbientShare = 0.1f;
// A light fades out over this much of the cosine above a horizon.
constexpr float kHorizonFade = 0.2f;
// Lobes at least this rough take all their lights from the environment.
constexpr float kLobeRoughness = 0.6f;

float fadeAbove(float cosine) {
  const float t = std::clamp(cosine / kHorizonFade, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}
}  // namespace

Studio::Studio(std::shared_ptr<const Environment> environment, int samples)
    : fEnvironment(environment ? std::move(environment) : Environment::studio()),
      fSamples(std::clamp(samples, kMinSamples, kMaxSamples)),
      fAmbient(toColor(fEnvironment->mean() * kAmbientShare)) {
  constexpr float kInvPi = 0.318309886f;
  // Rough lobes: all lights from the environment, weighted once here.
  for (const auto& set : fEnvironment->sampleSets(fSamples, kLightsPerSample)) {
    std::vector<HostLight> lights;
    for (const Environment::Sample& s : set) {
      HostLight light;
      light.color = toColor(s.radiance * (kInvPi / (static_cast<float>(set.size()) * s.density)));
      light.altColor = light.color;
      light.direction = toVector(s.direction);
      lights.push_back(light);
    }
    fRoughSets.push_back(std::move(lights));
  }
  fProbeSets = fEnvironment->sampleSets(fSamples, kProbeLights);
  // The lobe's pattern for each k: the Hammersley points of kLobeLights,
  // shifted (modulo 1) by a fixed offset of their own.
  uint32_t state = 14;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
  };
  for (int k = 0; k < fSamples; ++k) {
    std::vector<LobePoint> points;
    const float shiftA = next(), shiftB = next();
    for (int j = 0; j < kLobeLights; ++j) {
      float a = (static_cast<float>(j) + 0.5f) / kLobeLights + shiftA;
      float b = static_cast<float>((j & 1) * 2 + ((j >> 1) & 1)) / 4.0f + shiftB;
      a -= std::floor(a);
      b -= std::floor(b);
      points.push_back({a, std::cos(6.28318531f * b), std::sin(6.28318531f * b)});
    }
    fLobePoints.push_back(std::move(points));
  }
}

namespace {
// The GGX distribution of half vectors (Walter et al. 2007) with roughness
// parameter `alpha`, times the cosine of the half vector, as a density of
// the reflected direction `l`.
float lobeDensity(Vec3 n, Vec3 view, Vec3 l, float alpha) {
  const Vec3 h = l + view;
  const float h2 = dot(h, h);
  const float nDotH = dot(n, h);
  const float vDotH = std::fabs(dot(view, h));
  if (!(nDotH > 0.0f) || !(vDotH > 0.0f) || !(h2 > 0.0f)) return 0.0f;
  const float a2 = alpha * alpha;
  const float cos2 = nDotH * nDotH / h2;
  const float d = cos2 * (a2 - 1.0f) + 1.0f;
  // D(h) (n . h) / (4 |v . h|), with h unnormalised: the lengths cancel but one.
  return a2 / (3.14159265f * d * d) * nDotH / (4.0f * vDotH);
}
}  // namespace

void Studio::lightsFor(int k, Vec3 geometric, Vec3 normal, Vec3 view, float roughness, SampleLights& out) const {
  out.count = 0;
  const float r = std::isfinite(roughness) ? std::clamp(roughness, 0.0f, 1.0f) : 1.0f;
  const size_t set = static_cast<size_t>(k) % fRoughSets.size();
  if (r >= kLobeRoughness) {
    for (const HostLight& light : fRoughSets[set])
      if (dot(toVec(light.direction), geometric) > 0.0f) out.lights[out.count++] = light;
    return;
  }
  const float alpha = std::fmax(0.001f, r * r);
  const std::vector<Environment::Sample>& probe = fProbeSets[set];
  const float probeCount = static_cast<float>(probe.size());
  const float lobeCount = kLobeLights;
  constexpr float kInvPi = 0.318309886f;
  const auto add = [&](Vec3 direction, Vec3 radiance, float probeDensity, float lobe) {
    if (!(dot(direction, geometric) > 0.0f)) return;
    const float both = probeCount * probeDensity + lobeCount * lobe;
    if (!(both > 0.0f)) return;
    HostLight& light = out.lights[out.count++];
    light.color = toColor(radiance * (kInvPi / both));
    light.altColor = light.color;
    light.direction = toVector(direction);
  };
  for (const Environment::Sample& s : probe)
    add(s.direction, s.radiance, s.density, lobeDensity(normal, view, s.direction, alpha));
  // Half vectors about the shading normal, drawn from the distribution.
  const Vec3 axis = std::fabs(normal.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  const Vec3 t = normalized(cross(axis, normal));
  const Vec3 b = cross(normal, t);
  for (const LobePoint& p : fLobePoints[set]) {
    const float cos2 = (1.0f - p.xi) / (1.0f + (alpha * alpha - 1.0f) * p.xi);
    const float cosTheta = std::sqrt(std::clamp(cos2, 0.0f, 1.0f));
    const float sinTheta = std::sqrt(std::fmax(0.0f, 1.0f - cos2));
    const Vec3 h = t * (sinTheta * p.cosPhi) + b * (sinTheta * p.sinPhi) + normal * cosTheta;
    const Vec3 l = h * (2.0f * dot(view, h)) - view;
    // The radiance a little blurred, as wide as the lobe is, so that few
    // lights do not pick out single texels.
    Vec3 radiance;
    float density = 0.0f;
    fEnvironment->look(l, r, radiance, density);
    add(l, radiance, density, lobeDensity(normal, view, l, alpha));
  }
}

const Studio& Studio::standard() {
  static const Studio studio(nullptr, kDefaultSamples);
  return studio;
}

Vec3 studioBackdrop(Vec3 origin, Vec3 direction) {
  if (!(direction.z < 0.0f)) return (kCheckerDark + kCheckerLight) * 0.5f;
  const float t = (kBackdropZ - origin.z) / direction.z;
  const Vec3 p = origin + direction * t;
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return (kCheckerDark + kCheckerLight) * 0.5f;
  // Which square: the whole parts of x and y in squares, rounded down.
  const auto square = [](float along) {
    const float s = std::fmax(-1e9f, std::fmin(1e9f, along / kCheckerSize));
    const long long i = static_cast<long long>(s);
    return s < static_cast<float>(i) ? i - 1 : i;
  };
  return ((square(p.x) + square(p.y)) & 1) ? kCheckerLight : kCheckerDark;
}

int32 StudioLightList::count() const { return fLights.count; }

float StudioLightList::fade(const HostLight& light) const {
  const Vec3 towards = toVec(light.direction);
  return fadeAbove(dot(towards, fGeometric)) * fadeAbove(dot(towards, fShading));
}

bool StudioLightList::sample(LightSample& light, int32 index, const LightingContext&, uint8, bool) const {
  if (index < 0 || index >= fLights.count) return false;
  const HostLight& l = fLights.lights[index];
  light.flag = l.flag;
  const float f = fade(l);
  if (!(f > 0.0f)) return false;
  light.color = toColor(toVec(l.color) * f);
  light.altColor = toColor(toVec(l.altColor) * f);
  light.direction = l.direction;
  return true;
}

std::vector<HostLight> StudioLightList::asHanded() const {
  std::vector<HostLight> out;
  for (int i = 0; i < fLights.count; ++i) {
    const HostLight& l = fLights.lights[i];
    HostLight handed = l;
    const float f = fade(l);
    handed.accepted = f > 0.0f;
    handed.color = toColor(toVec(l.color) * f);
    handed.altColor = toColor(toVec(l.altColor) * f);
    out.push_back(handed);
  }
  return out;
}

}  // namespace host::preview
