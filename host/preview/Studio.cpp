#include "preview/Studio.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstddef>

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

// e^x for four x of at most 0 and above -80, to about 2e-7 relative: 2^t
// as 2^round(t) (built in the exponent's bits) times a polynomial of the
// rest, in [-0.5, 0.5].
f4 exp4(f4 x) {
  const f4 t = x * 1.44269504f;
  const i4 n = roundToInt(t);
  const f4 f = t - __builtin_convertvector(n, f4);
  const f4 p = 1.0f + f * (0.693147181f + f * (0.240226507f + f * (0.0555041087f + f * (0.00961812911f +
                                           f * (0.00133335581f + f * 0.000154035304f)))));
  const i4 scale = (n + 127) << 23;
  return p * std::bit_cast<f4>(scale);
}

// The lights of `columns` into `out`, each colour scaled by its lane of
// `scale`; those scaled by 0 (or less, or not a number) are left out, and
// so are the dark lanes past a set's last light (no light falls on them
// above a horizon).
[[gnu::always_inline]] inline void emit(f4 x, f4 y, f4 z, f4 r, f4 g, f4 b, f4 scale, SampleLights& out) {
  const int lanes = laneMask(scale > 0.0f);
  if (!lanes) return;
  // Each light's record from two transposed blocks: (r, g, b, x) and
  // (y, z, 0, 0) a lane.
  f4 c[4] = {r * scale, g * scale, b * scale, x}, d[4] = {y, z, splat(0.0f), splat(0.0f)};
  transpose(c[0], c[1], c[2], c[3]);
  transpose(d[0], d[1], d[2], d[3]);
  // Every lane's record is written at the next place, and the count moves
  // on past it only if the lane is lit (no branch to guess; a sample's
  // columns are never more than its list holds, so the records written
  // past its last light stay within it).
  // (x and y through (x, x, y, y): two picks of one instruction each.)
  for (int lane = 0; lane < 4; ++lane) {
    const f4 xy = pick<3, 3, 4, 4>(c[lane], d[lane]);
    storeLight(out.lights[out.count], pick<0, 1, 6, 4>(c[lane], c[lane]),  // color, altColor red
               pick<1, 2, 4, 6>(c[lane], xy),                              // altColor green, blue, x, y
               pick<1, 2, 7, 7>(d[lane], d[lane]));                        // z, flag 0
    out.count += (lanes >> lane) & 1;
  }
}
// The same for the lights of a set, whose records are made once: each is
// copied with its colours scaled by its lane of `scale`.
[[gnu::always_inline]] inline void emit(const Studio::LightColumns& c, f4 scale, SampleLights& out) {
  const int lanes = laneMask(scale > 0.0f);
  if (!lanes) return;
  const auto copy = [&](int lane, f4 s) {
    storeLight(out.lights[out.count], c.records[lane][0] * s, c.records[lane][1] * pick<0, 1, 4, 5>(s, splat(1.0f)),
               c.records[lane][2]);
    out.count += (lanes >> lane) & 1;
  };
  copy(0, broadcast<0>(scale));
  copy(1, broadcast<1>(scale));
  copy(2, broadcast<2>(scale));
  copy(3, broadcast<3>(scale));
}

// Environment samples in columns of four, a colour (in the records) and a
// density each as `weigh` makes them from the sample and the count of its set; the lanes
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
    c.density[lane] = density;
    // The light's record as handed out, but for its colours' scale: colour
    // and alternative colour, direction, flag 0.
    c.records[lane][0] = f4{color.x, color.y, color.z, color.x};
    c.records[lane][1] = f4{color.y, color.z, s.direction.x, s.direction.y};
    c.records[lane][2] = f4{s.direction.z, 0.0f, 0.0f, 0.0f};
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
  const int sets = fSamples * groups();
  for (const auto& set : fEnvironment->sampleSets(sets, kLightsPerSample)) {
    fRoughCounts.push_back(static_cast<int>(set.size()));
    fRoughSets.push_back(inColumns(set, [](const Environment::Sample& s, float count, Vec3& color, float& density) {
      color = s.radiance * (kInvPi / (count * s.density));
      density = s.density;
    }));
  }
  // Lobes with lights of their own: the environment's share, its radiance
  // over pi, and its density times the count of the set.
  for (const auto& set : fEnvironment->sampleSets(sets, kProbeLights)) {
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
  for (int k = 0; k < sets; ++k) {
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

void Studio::lightsFor(int k, Vec3 geometric, Vec3 normal, Vec3 view, float roughness, SampleLights& out,
                       float coat) const {
  const SamplePoint point{geometric, normal, view};
  lightsFor(k, 1, &point, roughness, &out, coat);
}

void Studio::lightsFor(int first, int count, const SamplePoint* points, float roughness, SampleLights* out,
                       float coat) const {
  count = std::clamp(count, 0, 4);
  const float r = std::isfinite(roughness) ? std::clamp(roughness, 0.0f, 1.0f) : 1.0f;
  const auto setOf = [&](int s) { return static_cast<size_t>(first + s) % fRoughSets.size(); };
  // The top coat's distribution (GTR1) has a = 0.1 - 0.099 glossiness; at
  // a of 1 or more it is even and needs no lights of its own.
  const float coatA = 0.1f - 0.099f * coat;
  const bool coated = std::isfinite(coat) && coat > kNoCoat && coatA < 1.0f;
  const bool lobed = r < kLobeRoughness;
  if (!lobed && !coated) {
    for (int s = 0; s < count; ++s) {
      const SamplePoint& at = points[s];
      out[s].count = 0;
      for (const LightColumns& c : fRoughSets[setOf(s)])
        emit(c, fadeAbove(dot4(c.x, c.y, c.z, at.geometric)) * fadeAbove(dot4(c.x, c.y, c.z, at.normal)), out[s]);
    }
    return;
  }
  const float alpha = std::max(0.001f, r * r);
  const float a2 = lobed ? alpha * alpha : 0.0f;
  const float ca2 = coated ? std::clamp(coatA * coatA, 1e-6f, 0.998f) : 0.0f;
  const float logCa2 = coated ? std::log(ca2) : 0.0f;
  constexpr float kInvPi = 0.318309886f;
  // The lobes' own lights first, before any sample is weighed: each is a
  // long chain of work (the half vectors, the probe's coordinates, the
  // lookup), and the chains overlap. Half vectors about the shading
  // normal, drawn from the distribution, four at once. Two neighbouring
  // samples of a pixel (their normals differ by less than the pixel) share
  // the lobe lights of the first; each weighs and fades them by its own
  // normals and view.
  static_assert(kLobeLights == 4 && kCoatLights == 4);
  using Lobe = Environment::Look;
  // Reflected directions about half vectors at cosines `cosTheta` from the
  // normal, turned by the pattern's angles. The radiance is looked up
  // after all of them, a little blurred, as wide as the lobe is, so that
  // few lights do not pick out single texels.
  const auto reflected = [&](const SamplePoint& at, const LobePoints& p, f4 cos2, float width, Lobe& lobe) {
    const Vec3 n = at.normal, v = at.view;
    const Vec3 axis = std::fabs(n.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 t = normalized(cross(axis, n));
    const Vec3 b = cross(n, t);
    const f4 cosTheta = sqrt4(clamp01(cos2));
    const f4 sinTheta = sqrt4(clamp01(1.0f - cos2));
    const f4 along = sinTheta * p.cosPhi, across = sinTheta * p.sinPhi;
    const f4 hx = t.x * along + b.x * across + n.x * cosTheta;
    const f4 hy = t.y * along + b.y * across + n.y * cosTheta;
    const f4 hz = t.z * along + b.z * across + n.z * cosTheta;
    const f4 twice = 2.0f * dot4(hx, hy, hz, v);
    lobe.x = hx * twice - v.x;
    lobe.y = hy * twice - v.y;
    lobe.z = hz * twice - v.z;
    lobe.width = width;
  };
  // The lobe's and the coat's lights of each pair, one after the other.
  Lobe drawn[Environment::kMaxLooks];
  int found = 0, lobeOf[2] = {0, 0}, coatOf[2] = {0, 0};
  static_assert(Environment::kMaxLooks >= 4);
  for (int s = 0; s < count; s += 2) {
    const LobePoints& p = fLobePoints[setOf(s)];
    if (lobed) {
      lobeOf[s / 2] = found;
      reflected(points[s], p, (1.0f - p.xi) / (1.0f + (a2 - 1.0f) * p.xi), 2.0f * alpha, drawn[found++]);
    }
    if (coated) {
      // GTR1: cos^2 = (1 - a2^(1 - xi)) / (1 - a2), from the pattern's
      // other turn (1 - xi) so that the two lobes' lights differ.
      const f4 cos2 = (1.0f - exp4(p.xi * logCa2)) * (1.0f / (1.0f - ca2));
      coatOf[s / 2] = found;
      reflected(points[s], p, cos2, 2.0f * std::sqrt(ca2), drawn[found++]);
    }
  }
  fEnvironment->look(drawn, found);
  // Each light weighted by every density it could have been drawn with
  // (balance heuristic): fade / (probe count x probe density + lobe count x
  // lobe density + coat count x coat density), the probe's already times
  // its count; 0 where that is not a positive number.
  // The coat's density, D(h) (n . h) / (4 v . h) with h = l + v
  // unnormalised (its length cancels), is coatScale (n.h) |h|^2 / (e (v.h)),
  // e = |h|^2 + (ca2 - 1) (n.h)^2; all three densities are summed over one
  // common denominator, so that a light costs one division.
  const float coatScale = coated ? (ca2 - 1.0f) / (4.0f * kPi * logCa2) : 0.0f;
  // The light's fade by both horizons, times `scale`, is part of it. The
  // lights are unit vectors, so h . h = 2 + 2 v . l, n . h = n . l + n . v
  // and v . h = 1 + v . l.
  const auto weight = [&](const SamplePoint& at, f4 lx, f4 ly, f4 lz, f4 probeDensity, float scale) {
    const f4 nDotL = dot4(lx, ly, lz, at.normal), vDotL = dot4(lx, ly, lz, at.view);
    const f4 fade = fadeAbove(dot4(lx, ly, lz, at.geometric)) * fadeAbove(nDotL) * scale;
    const f4 h2 = 2.0f + 2.0f * vDotL;
    const f4 nDotH = nDotL + dot(at.normal, at.view), vDotH = 1.0f + vDotL;
    const i4 facing = (nDotH > 0.0f) & (vDotH > 0.0f);
    // probe + lobe count x lobe + coat count x coat, as a fraction over
    // `denominator`.
    f4 denominator = splat(1.0f), both = probeDensity;
    if (lobed) {
      // GGX: a2 (n.h) |h|^4 / (4 pi e^2 (v.h)), e = (n.h)^2 (a2 - 1) + |h|^2.
      const f4 e = nDotH * nDotH * (a2 - 1.0f) + h2;
      const f4 lobeDenominator = choose(facing, (4.0f * kPi) * e * e * vDotH, splat(1.0f));
      const f4 lobeNumerator = choose(facing, (a2 * kLobeLights) * nDotH * h2 * h2, splat(0.0f));
      both = probeDensity * lobeDenominator + lobeNumerator;
      denominator = lobeDenominator;
    }
    if (coated) {
      const i4 valid = facing & (h2 > 0.0f);
      const f4 coatDenominator = choose(valid, (h2 + (ca2 - 1.0f) * nDotH * nDotH) * vDotH, splat(1.0f));
      const f4 coatNumerator = choose(valid, (coatScale * kCoatLights) * nDotH * h2, splat(0.0f));
      both = both * coatDenominator + coatNumerator * denominator;
      denominator *= coatDenominator;
    }
    const i4 valid = (both > 0.0f) & (fade > 0.0f);
    return choose(valid, fade * denominator / choose(valid, both, splat(1.0f)), splat(0.0f));
  };
  for (int s = 0; s < count; ++s) {
    const SamplePoint& at = points[s];
    const size_t set = setOf(s);
    float probeCount = static_cast<float>(fProbeCounts[set]);
    out[s].count = 0;
    if (lobed) {
      for (const LightColumns& c : fProbeSets[set])
        emit(c, weight(at, c.x, c.y, c.z, c.density, 1.0f), out[s]);
    } else {
      // A rough lobe under a top coat: the rough set's lights (their colours
      // already over count x density) beside the coat's.
      probeCount = static_cast<float>(fRoughCounts[set]);
      for (const LightColumns& c : fRoughSets[set]) {
        const f4 density = probeCount * c.density;
        emit(c, weight(at, c.x, c.y, c.z, density, 1.0f) * density, out[s]);
      }
    }
    if (lobed) {
      const Lobe& lobe = drawn[lobeOf[s / 2]];
      emit(lobe.x, lobe.y, lobe.z, lobe.r, lobe.g, lobe.b,
           weight(at, lobe.x, lobe.y, lobe.z, probeCount * lobe.density, kInvPi),
           out[s]);
    }
    if (coated) {
      const Lobe& lobe = drawn[coatOf[s / 2]];
      emit(lobe.x, lobe.y, lobe.z, lobe.r, lobe.g, lobe.b,
           weight(at, lobe.x, lobe.y, lobe.z, probeCount * lobe.density, kInvPi),
           out[s]);
    }
  }
}

float horizonFade(float cosine) { return fadeAbove(splat(cosine))[0]; }

int Studio::groups() const { return std::max(1, kPoolSets / fSamples); }

int Studio::firstSet(int x, int y) const {
  // A 4 x 4 ordered pattern: each 2 x 2 block of pixels holds four
  // different quarters of its ranks.
  static constexpr int kRank[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const int rank = kRank[y & 3][x & 3];
  return rank / (16 / groups()) * fSamples;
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

Vec3 studioBackdrop(Vec3 origin, f4 dx, f4 dy, f4 dz, i4 lanes) {
  // As above, four rays at once; the checker is grey.
  const f4 t = (kBackdropZ - origin.z) / choose(dz < 0.0f, dz, splat(-1.0f));
  const f4 px = origin.x + dx * t, py = origin.y + dy * t;
  const i4 valid = (dz < 0.0f) & finite4(px) & finite4(py);
  const auto square = [](f4 along) {
    const f4 s = choose(along * (1.0f / kCheckerSize) > -1e9f, along * (1.0f / kCheckerSize), splat(-1e9f));
    const f4 clamped = choose(s < 1e9f, s, splat(1e9f));
    const i4 i = __builtin_convertvector(clamped, i4);
    return i + (clamped < __builtin_convertvector(i, f4));  // a true lane is -1: rounded down
  };
  const i4 odd = ((square(px) + square(py)) & 1) != 0;
  const f4 grey = choose(valid, choose(odd, splat(kCheckerLight.x), splat(kCheckerDark.x)),
                         splat(0.5f * (kCheckerDark.x + kCheckerLight.x)));
  const f4 shown = choose(lanes, grey, splat(0.0f));
  const float sum = shown[0] + shown[1] + shown[2] + shown[3];
  return {sum, sum, sum};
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
