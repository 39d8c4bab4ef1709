#include "preview/Studio.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// 1 well above the horizon, 0 at or below it, smooth between.
f4 fadeAbove(f4 cosine) {
  const f4 t = clamp01(cosine * (1.0f / kHorizonFade));
  return t * t * (3.0f - 2.0f * t);
}
f4 dot4(f4 x, f4 y, f4 z, Vec3 v) { return preview::dot4(x, y, z, v.x, v.y, v.z); }

// The GGX distribution of half vectors (Walter et al. 2007) with roughness
// parameter alpha (a2 its square), times the cosine of the half vector, as
// a density of the reflected direction l, for four directions at once, as
// a fraction (numerator over denominator) so that a caller can fold the
// division into its own. With h = l + v unnormalised,
//   D(h) (n . h) / (4 |v . h|) = a2 (n.h) |h|^4 / (4 pi e^2 (v . h)),
//   e = (n . h)^2 (a2 - 1) + |h|^2;
// 0 (over 1) where h leans away from n or v.
void lobeDensity(Vec3 n, Vec3 view, f4 lx, f4 ly, f4 lz, float a2, f4& numerator, f4& denominator) {
  const f4 hx = lx + view.x, hy = ly + view.y, hz = lz + view.z;
  const f4 h2 = hx * hx + hy * hy + hz * hz;
  const f4 nDotH = dot4(hx, hy, hz, n);
  const f4 vDotH = dot4(hx, hy, hz, view);
  const i4 valid = (nDotH > 0.0f) & (vDotH > 0.0f);
  const f4 e = nDotH * nDotH * (a2 - 1.0f) + h2;
  numerator = choose(valid, a2 * nDotH * h2 * h2, splat(0.0f));
  denominator = choose(valid, (4.0f * 3.14159265f) * e * e * vDotH, splat(1.0f));
}

// The balance heuristic's weight of lights drawn with `density` (times the
// count of their set) beside kLobeLights drawn from the lobe, times `fade`:
// fade / (density + lobe count x lobe density); 0 where that is not a
// positive number.
f4 weighted(Vec3 n, Vec3 view, f4 lx, f4 ly, f4 lz, float a2, f4 density, f4 fade) {
  f4 numerator, denominator;
  lobeDensity(n, view, lx, ly, lz, a2, numerator, denominator);
  const f4 both = density * denominator + static_cast<float>(kLobeLights) * numerator;
  const i4 valid = (both > 0.0f) & (fade > 0.0f);
  return choose(valid, fade * denominator / choose(valid, both, splat(1.0f)), splat(0.0f));
}

// The lights of `columns` into `out`, each colour scaled by its lane of
// `scale`; those scaled by 0 (or less, or not a number) are left out.
void emit(const std::vector<Studio::LightColumns>& columns, int count, const float* scale, SampleLights& out) {
  for (int i = 0; i < count; ++i) {
    const float s = scale[i];
    if (!(s > 0.0f)) continue;
    const Studio::LightColumns& c = columns[static_cast<size_t>(i / 4)];
    const int lane = i % 4;
    LightSample& light = out.lights[out.count++];
    light.color = {c.r[lane] * s, c.g[lane] * s, c.b[lane] * s};
    light.altColor = light.color;
    light.direction = {c.x[lane], c.y[lane], c.z[lane]};
    light.flag = 0;
  }
}

// Environment samples in columns of four, a colour and a density each as
// `weigh` makes them from the sample and the count of its set; the lanes
// past the last sample are dark.
template <class Weigh>
std::vector<Studio::LightColumns> inColumns(const std::vector<Environment::Sample>& set, Weigh weigh) {
  std::vector<Studio::LightColumns> columns((set.size() + 3) / 4);
  for (size_t i = 0; i < set.size(); ++i) {
    Studio::LightColumns& c = columns[i / 4];
    const int lane = static_cast<int>(i % 4);
    const Environment::Sample& s = set[i];
    Vec3 color;
    float density = 0.0f;
    weigh(s, static_cast<float>(set.size()), color, density);
    c.x[lane] = s.direction.x;
    c.y[lane] = s.direction.y;
    c.z[lane] = s.direction.z;
    c.r[lane] = color.x;
    c.g[lane] = color.y;
    c.b[lane] = color.z;
    c.density[lane] = density;
  }
  return columns;
}
}  // namespace

Studio::Studio(std::shared_ptr<const Environment> environment, int samples)
    : fEnvironment(environment ? std::move(environment) : Environment::studio()),
      fSamples(std::clamp(samples, kMinSamples, kMaxSamples)),
      fAmbient(toColor(fEnvironment->mean() * kAmbientShare)) {
  constexpr float kInvPi = 0.318309886f;
  // Rough lobes: all lights from the environment, weighted once here.
  for (const auto& set : fEnvironment->sampleSets(fSamples, kLightsPerSample)) {
    fRoughSets.push_back(inColumns(set, [](const Environment::Sample& s, float count, Vec3& color, float& density) {
      color = s.radiance * (kInvPi / (count * s.density));
      density = s.density;
    }));
    fRoughCounts.push_back(static_cast<int>(set.size()));
  }
  // Lobes with lights of their own: the environment's share, its radiance
  // over pi, and its density times the count of the set.
  for (const auto& set : fEnvironment->sampleSets(fSamples, kProbeLights)) {
    fProbeSets.push_back(inColumns(set, [](const Environment::Sample& s, float count, Vec3& color, float& density) {
      color = s.radiance * kInvPi;
      density = s.density * count;
    }));
    fProbeCounts.push_back(static_cast<int>(set.size()));
  }
  // The lobe's pattern for each k: the Hammersley points of kLobeLights,
  // shifted (modulo 1) by a fixed offset of their own.
  uint32_t state = 14;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
  };
  for (int k = 0; k < fSamples; ++k) {
    LobePoints points;
    const float shiftA = next(), shiftB = next();
    for (int j = 0; j < kLobeLights; ++j) {
      float a = (static_cast<float>(j) + 0.5f) / kLobeLights + shiftA;
      float b = static_cast<float>((j & 1) * 2 + ((j >> 1) & 1)) / 4.0f + shiftB;
      a -= std::floor(a);
      b -= std::floor(b);
      points.xi[j] = a;
      points.cosPhi[j] = std::cos(6.28318531f * b);
      points.sinPhi[j] = std::sin(6.28318531f * b);
    }
    fLobePoints.push_back(points);
  }
}

void Studio::lightsFor(int k, Vec3 geometric, Vec3 normal, Vec3 view, float roughness, SampleLights& out) const {
  out.count = 0;
  const float r = std::isfinite(roughness) ? std::clamp(roughness, 0.0f, 1.0f) : 1.0f;
  const size_t set = static_cast<size_t>(k) % fRoughSets.size();
  alignas(16) float scale[kLightsPerSample + 3];
  if (r >= kLobeRoughness) {
    const std::vector<LightColumns>& columns = fRoughSets[set];
    for (size_t i = 0; i < columns.size(); ++i) {
      const LightColumns& c = columns[i];
      const f4 fade = fadeAbove(dot4(c.x, c.y, c.z, geometric)) * fadeAbove(dot4(c.x, c.y, c.z, normal));
      std::memcpy(scale + 4 * i, &fade, sizeof fade);
    }
    emit(columns, fRoughCounts[set], scale, out);
    return;
  }
  // Each light weighted by both densities: 1 / (probe count x probe density
  // + lobe count x lobe density), the probe's already times its count.
  const float alpha = std::fmax(0.001f, r * r);
  const float a2 = alpha * alpha;
  const std::vector<LightColumns>& probe = fProbeSets[set];
  for (size_t i = 0; i < probe.size(); ++i) {
    const LightColumns& c = probe[i];
    const f4 fade = fadeAbove(dot4(c.x, c.y, c.z, geometric)) * fadeAbove(dot4(c.x, c.y, c.z, normal));
    const f4 w = weighted(normal, view, c.x, c.y, c.z, a2, c.density, fade);
    std::memcpy(scale + 4 * i, &w, sizeof w);
  }
  emit(probe, fProbeCounts[set], scale, out);
  // The lobe's own lights: half vectors about the shading normal, drawn
  // from the distribution, four at once.
  static_assert(kLobeLights == 4);
  const Vec3 axis = std::fabs(normal.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  const Vec3 t = normalized(cross(axis, normal));
  const Vec3 b = cross(normal, t);
  const LobePoints& p = fLobePoints[set];
  const f4 cos2 = (1.0f - p.xi) / (1.0f + (a2 - 1.0f) * p.xi);
  const f4 cosTheta = sqrt4(clamp01(cos2));
  const f4 sinTheta = sqrt4(clamp01(1.0f - cos2));
  const f4 along = sinTheta * p.cosPhi, across = sinTheta * p.sinPhi;
  const f4 hx = t.x * along + b.x * across + normal.x * cosTheta;
  const f4 hy = t.y * along + b.y * across + normal.y * cosTheta;
  const f4 hz = t.z * along + b.z * across + normal.z * cosTheta;
  const f4 twice = 2.0f * dot4(hx, hy, hz, view);
  const f4 lx = hx * twice - view.x, ly = hy * twice - view.y, lz = hz * twice - view.z;
  const f4 fade = fadeAbove(dot4(lx, ly, lz, geometric)) * fadeAbove(dot4(lx, ly, lz, normal));
  // The radiance a little blurred, as wide as the lobe is (about twice
  // alpha), so that few lights do not pick out single texels.
  f4 radiance[4], density;
  fEnvironment->look(lx, ly, lz, 2.0f * alpha, radiance, density);
  constexpr float kInvPi = 0.318309886f;
  const f4 lobeScale =
      weighted(normal, view, lx, ly, lz, a2, static_cast<float>(fProbeCounts[set]) * density, fade * kInvPi);
  for (int lane = 0; lane < 4; ++lane) {
    const float s = lobeScale[lane];
    if (!(s > 0.0f)) continue;
    LightSample& light = out.lights[out.count++];
    const f4 color = radiance[lane] * s;
    light.color = {color[0], color[1], color[2]};
    light.altColor = light.color;
    light.direction = {lx[lane], ly[lane], lz[lane]};
    light.flag = 0;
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

bool StudioLightList::sample(LightSample& light, int32 index, const LightingContext&, uint8, bool) const {
  if (index < 0 || index >= fLights.count) return false;
  light = fLights.lights[index];
  return true;
}

std::vector<HostLight> StudioLightList::asHanded() const {
  std::vector<HostLight> out;
  for (int i = 0; i < fLights.count; ++i) {
    const LightSample& l = fLights.lights[i];
    HostLight light;
    light.color = l.color;
    light.altColor = l.altColor;
    light.direction = l.direction;
    light.flag = l.flag;
    out.push_back(light);
  }
  return out;
}

}  // namespace host::preview
