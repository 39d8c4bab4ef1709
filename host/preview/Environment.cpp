#include "preview/Environment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "scene/ImageFiles.h"

namespace host::preview {

namespace {

// ------------------------------------------------------------ the default studio
//
// Everything about the default light is here. Radiance is linear; angles
// are in radians from the middle of each box. The key gives about four
// times the fill's light, the rim about half the key's; the dome alone
// lights a surface facing the camera to about a third of what all of it
// does, so nothing facing away from the boxes goes black. The dome ends at
// a sharp horizon over a darker floor.
struct Box {
  // Need not be unit length, as boxCover normalizes it, but must not be vertical: the cross
  // product with +y that gives the box its sideways axis would vanish.
  Vec3 towards;
  float halfWidth, halfHeight;  // angles
  float edge;                   // the soft edge's half width
  Vec3 radiance;
};
const Box kStudioBoxes[] = {
    {{-0.55f, 0.62f, 0.56f}, 0.30f, 0.22f, 0.07f, {16.0f, 15.7f, 15.2f}},  // key: above left, in front
    {{0.85f, -0.05f, 0.52f}, 0.36f, 0.30f, 0.10f, {2.4f, 2.4f, 2.45f}},    // fill: right, level
    {{0.60f, 0.30f, -0.74f}, 0.05f, 0.55f, 0.03f, {14.0f, 14.0f, 14.0f}},  // rim strip: behind, above right
};
const Vec3 kDomeZenith{0.17f, 0.17f, 0.17f};
const Vec3 kDomeHorizon{0.13f, 0.13f, 0.13f};
const Vec3 kDomeGround{0.03f, 0.03f, 0.03f};
// The floor: darker than the dome from just below the horizon on, with an
// edge less than a degree wide, so that a mirror shows the horizon as a line.
const Vec3 kFloorEdge{0.035f, 0.035f, 0.035f};
constexpr float kHorizonEdge = 0.012f;  // of the direction's height
constexpr float kStudioGain = 1.0f;  // calibrates a 0.18 grey ball to mid grey
constexpr int kStudioWidth = 512;
constexpr int kStudioHeight = 256;

// Needs a < b, since it divides by their difference. For the key's width the fade runs from 0.30 -
// 0.07 = 0.23 to 0.37 radians, and is half way at 0.30.
float smoothstep(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// How much of `box` direction `d` sees: 1 inside, 0 outside, smooth between.
float boxCover(const Box& box, Vec3 d) {
  const Vec3 c = normalized(box.towards);
  const Vec3 right = normalized(cross({0.0f, 1.0f, 0.0f}, c));
  const Vec3 up = cross(c, right);
  const float ahead = dot(d, c);
  // Directions behind the box stop here, and so does a NaN, which fails the comparison. Past this
  // point both angles lie within a quarter turn of the middle.
  if (!(ahead > 0.0f)) return 0.0f;
  const float across = std::fabs(std::atan2(dot(d, right), ahead));
  const float along = std::fabs(std::atan2(dot(d, up), ahead));
  return (1.0f - smoothstep(box.halfWidth - box.edge, box.halfWidth + box.edge, across)) *
         (1.0f - smoothstep(box.halfHeight - box.edge, box.halfHeight + box.edge, along));
}

Vec3 studioRadiance(Vec3 d) {
  const float up = d.y;
  Vec3 light = up >= 0.0f ? mix(kDomeHorizon, kDomeZenith, up)
                          : mix(kDomeHorizon, mix(kFloorEdge, kDomeGround, smoothstep(0.0f, 0.25f, -up)),
                                smoothstep(0.0f, kHorizonEdge, -up));
  for (const Box& box : kStudioBoxes) light += box.radiance * boxCover(box, d);
  return light * kStudioGain;
}

// ------------------------------------------------------------ sampling

float luminance(Vec3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

// A fixed stream of numbers in [0, 1) (SplitMix64).
class Stream {
 public:
  explicit Stream(uint64_t seed) : fState(seed) {}
  float next() {
    uint64_t z = (fState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The 24 bits kept fit a float exactly, so the largest result is 1 - 2^-24. With more bits,
    // rounding could yield 1.0 and break the half-open range.
    return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
  }

 private:
  uint64_t fState;
};
constexpr uint64_t kLightSeed = 20;

// Mirrors the bits of the index about the binary point: 1, 2, 3 give 0.5, 0.25, 0.75. Any leading
// run of indices is thus spread evenly over [0, 1).
float radicalInverse(uint32_t i) {
  i = (i << 16) | (i >> 16);
  i = ((i & 0x00FF00FFu) << 8) | ((i & 0xFF00FF00u) >> 8);
  i = ((i & 0x0F0F0F0Fu) << 4) | ((i & 0xF0F0F0F0u) >> 4);
  i = ((i & 0x33333333u) << 2) | ((i & 0xCCCCCCCCu) >> 2);
  i = ((i & 0x55555555u) << 1) | ((i & 0xAAAAAAAAu) >> 1);
  return static_cast<float>(i >> 8) * (1.0f / 16777216.0f);
}

// The bits of j folded into d bits: bit r is the parity of j's bits at
// r, r + d, r + 2d, ...
uint32_t foldedBits(uint32_t j, int d) {
  uint32_t f = 0;
  for (int p = 0; j != 0 && d > 0; ++p, j >>= 1) f ^= (j & 1u) << (p % d);
  return f;
}

// The first index whose cumulative share exceeds xi.
size_t pick(const std::vector<double>& cumulative, size_t first, size_t count, double xi) {
  const auto begin = cumulative.begin() + static_cast<std::ptrdiff_t>(first);
  // upper_bound passes over entries of zero share: with shares 0, 0, 1 and xi = 0 it lands on the
  // third.
  const auto found = std::upper_bound(begin, begin + static_cast<std::ptrdiff_t>(count), xi);
  // Keeps the index in range should xi not lie below the last share.
  return std::min(count - 1, static_cast<size_t>(found - begin));
}

// The next level of a pyramid: each texel the mean of the 2 x 2 above it
// (the last row and column repeated where the level above is odd).
template <class T>
std::vector<T> halved(const std::vector<T>& above, int aboveWidth, int aboveHeight, int width, int height) {
  std::vector<T> next(static_cast<size_t>(width) * static_cast<size_t>(height));
  const auto t = [&](int px, int py) {
    return above[static_cast<size_t>(std::min(py, aboveHeight - 1)) * static_cast<size_t>(aboveWidth) +
                 static_cast<size_t>(std::min(px, aboveWidth - 1))];
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      next[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          (t(2 * x, 2 * y) + t(2 * x + 1, 2 * y) + t(2 * x, 2 * y + 1) + t(2 * x + 1, 2 * y + 1)) * 0.25f;
  return next;
}

// Works per channel: NaN, infinite and negative values become 0, and large finite ones are cut to
// 1e6, so that the sums over the probe stay finite.
Vec3 finiteRadiance(Vec3 c) {
  const auto f = [](float x) { return std::isfinite(x) && x > 0.0f ? std::fmin(x, 1e6f) : 0.0f; };
  return {f(c.x), f(c.y), f(c.z)};
}
}  // namespace

// The inverse of probeCoordinates, of unit length. For u = 0.75, v = 0.5, phi is a quarter turn
// and s is 1, which gives +x.
Vec3 probeDirection(float u, float v) {
  const float theta = kPi * v;
  const float phi = 2.0f * kPi * u - kPi;
  const float s = std::sin(theta);
  return {s * std::sin(phi), std::cos(theta), -s * std::cos(phi)};
}

void probeCoordinates(Vec3 d, float& u, float& v) {
  f4 u4, v4;
  probeCoordinates(splat(d.x), splat(d.y), splat(d.z), u4, v4);
  u = u4[0];
  v = v4[0];
}

namespace {
[[gnu::always_inline]] inline void coordinatesOf(f4 x, f4 y, f4 z, f4& u, f4& v) {
  v = acos4(y) * (1.0f / kPi);  // the angle from straight up
  u = atan2f4(x, -z) * (0.5f / kPi) + 0.5f;
  u = choose(finite4(u), u, splat(0.5f));
  v = choose(finite4(v), v, splat(0.5f));
}
}  // namespace

void probeCoordinates(f4 x, f4 y, f4 z, f4& u, f4& v) { coordinatesOf(x, y, z, u, v); }

Vec3 Environment::Level::at(float u, float v) const {
  // u wraps (|u| is small: directions give 0..1), v is clamped.
  float wrapped = u - static_cast<float>(static_cast<int>(u));
  if (wrapped < 0.0f) wrapped += 1.0f;
  const float x = wrapped * static_cast<float>(width) - 0.5f;
  const float y = std::clamp(v, 0.0f, 1.0f) * static_cast<float>(height) - 0.5f;
  int x0 = static_cast<int>(x + 1.0f) - 1, y0 = static_cast<int>(y + 1.0f) - 1;
  const float ax = x - static_cast<float>(x0), ay = y - static_cast<float>(y0);
  int x1 = x0 + 1, y1 = y0 + 1;
  if (x0 < 0) x0 += width;
  if (x1 >= width) x1 -= width;
  y0 = std::clamp(y0, 0, height - 1);
  y1 = std::clamp(y1, 0, height - 1);
  const auto t = [&](int px, int py) { return rgba[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)]; };
  const f4 top = t(x0, y0) + (t(x1, y0) - t(x0, y0)) * ax;
  const f4 bottom = t(x0, y1) + (t(x1, y1) - t(x0, y1)) * ax;
  const f4 c = top + (bottom - top) * ay;
  return {c[0], c[1], c[2]};
}

[[gnu::always_inline]] inline void Environment::Level::at(f4 u, f4 v, f4& r, f4& g, f4& b, f4& density) const {
  // As at() above, four lanes at once.
  f4 wrapped = u - __builtin_convertvector(__builtin_convertvector(u, i4), f4);
  wrapped = choose(wrapped < 0.0f, wrapped + 1.0f, wrapped);
  const f4 x = wrapped * static_cast<float>(width) - 0.5f;
  const f4 y = clamp01(v) * static_cast<float>(height) - 0.5f;
  i4 x0 = __builtin_convertvector(x + 1.0f, i4) - 1, y0 = __builtin_convertvector(y + 1.0f, i4) - 1;
  const f4 ax = x - __builtin_convertvector(x0, f4), ay = y - __builtin_convertvector(y0, f4);
  i4 x1 = x0 + 1;
  const i4 y1 = clampTo(y0 + 1, 0, height - 1);
  x0 = choose(x0 < 0, x0 + width, x0);
  x1 = choose(x1 >= width, x1 - width, x1);
  y0 = clampTo(y0, 0, height - 1);
  const i4 row0 = y0 * width, row1 = y1 * width;
  f4 colors[4];
  for (int lane = 0; lane < 4; ++lane) {
    const f4 t00 = rgba[static_cast<size_t>(row0[lane] + x0[lane])], t10 = rgba[static_cast<size_t>(row0[lane] + x1[lane])];
    const f4 t01 = rgba[static_cast<size_t>(row1[lane] + x0[lane])], t11 = rgba[static_cast<size_t>(row1[lane] + x1[lane])];
    const f4 top = t00 + (t10 - t00) * ax[lane];
    const f4 bottom = t01 + (t11 - t01) * ax[lane];
    colors[lane] = top + (bottom - top) * ay[lane];
  }
  transpose(colors[0], colors[1], colors[2], colors[3]);
  r = colors[0];
  g = colors[1];
  b = colors[2];
  density = colors[3];
}

void Environment::build(int width, int height, std::vector<Vec3> radiance) {
  for (Vec3& c : radiance) c = finiteRadiance(c);
  fLevels.push_back({width, height, std::move(radiance), {}});
  while (fLevels.back().width > 4 && fLevels.back().height > 2) {
    const Level& above = fLevels.back();
    Level next{above.width / 2, above.height / 2, {}, {}};
    next.texels = halved(above.texels, above.width, above.height, next.width, next.height);
    fLevels.push_back(std::move(next));
  }
  // The mean over the sphere: rows weighted by their solid angle.
  const Level& top = fLevels.front();
  Vec3 sum{};
  double weight = 0.0;
  for (int y = 0; y < top.height; ++y) {
    const float w = std::sin(kPi * (static_cast<float>(y) + 0.5f) / static_cast<float>(top.height));
    for (int x = 0; x < top.width; ++x)
      sum += top.texels[static_cast<size_t>(y) * static_cast<size_t>(top.width) + static_cast<size_t>(x)] * w;
    weight += static_cast<double>(w) * top.width;
  }
  fMean = weight > 0.0 ? sum * static_cast<float>(1.0 / weight) : Vec3{};
  buildImportance();
  // Beside each level's radiance, the density with which sampleSets draws
  // its directions, blurred as the radiance is: lights that see a blurred
  // level weigh what they see by a density blurred alike (a sharp density
  // beside a blurred radiance would outline every bright patch). Levels
  // finer than the importance level repeat its texels; coarser ones
  // average 2 x 2 as the radiance does.
  const size_t importance = importanceIndex();
  std::vector<std::vector<float>> densities(fLevels.size());
  densities[importance] = fDensity;
  for (size_t k = importance; k-- > 0;) {
    const Level& level = fLevels[k];
    const Level& coarser = fLevels[k + 1];
    std::vector<float>& d = densities[k];
    d.resize(level.texels.size());
    for (int y = 0; y < level.height; ++y)
      for (int x = 0; x < level.width; ++x)
        d[static_cast<size_t>(y) * static_cast<size_t>(level.width) + static_cast<size_t>(x)] =
            densities[k + 1][static_cast<size_t>(std::min(y / 2, coarser.height - 1)) * static_cast<size_t>(coarser.width) +
                             static_cast<size_t>(std::min(x / 2, coarser.width - 1))];
  }
  for (size_t k = importance + 1; k < fLevels.size(); ++k)
    densities[k] = halved(densities[k - 1], fLevels[k - 1].width, fLevels[k - 1].height, fLevels[k].width, fLevels[k].height);
  // What lookups read: a texel a lane-wide load.
  for (size_t k = 0; k < fLevels.size(); ++k) {
    Level& level = fLevels[k];
    level.rgba.reserve(level.texels.size());
    for (size_t i = 0; i < level.texels.size(); ++i) {
      const Vec3& t = level.texels[i];
      level.rgba.push_back(f4{t.x, t.y, t.z, densities[k][i]});
    }
    level.texels = {};
  }
}

std::shared_ptr<const Environment> Environment::studio(float exposure) {
  std::vector<Vec3> radiance(static_cast<size_t>(kStudioWidth) * kStudioHeight);
  for (int y = 0; y < kStudioHeight; ++y)
    for (int x = 0; x < kStudioWidth; ++x)
      radiance[static_cast<size_t>(y) * kStudioWidth + static_cast<size_t>(x)] =
          studioRadiance(probeDirection((static_cast<float>(x) + 0.5f) / kStudioWidth,
                                        (static_cast<float>(y) + 0.5f) / kStudioHeight));
  return fromPixels(kStudioWidth, kStudioHeight, std::move(radiance), exposure);
}

std::shared_ptr<const Environment> Environment::fromPixels(int width, int height, std::vector<Vec3> radiance,
                                                           float exposure) {
  // An exposure of 1 doubles the light and -1 halves it. The scale is applied before build, so the
  // 1e6 limit holds for the exposed values.
  const float scale = std::exp2(exposure);
  for (Vec3& c : radiance) c = c * scale;
  // The constructor is private, out of reach of std::make_shared.
  auto environment = std::shared_ptr<Environment>(new Environment());
  environment->build(width, height, std::move(radiance));
  return environment;
}

std::shared_ptr<const Environment> Environment::fromFile(const std::string& path, float exposure,
                                                         std::string& problem) {
  const DecodedImage decoded = decodeImageFile(path);
  if (!decoded.image) {
    problem = decoded.problem;
    return nullptr;
  }
  const TextureImage& image = *decoded.image;
  // At most 1024 texels across; each texel the mean of the pixels under it.
  constexpr int kMaxWidth = 1024;
  // Rounded up so that the width stays within the limit: 3000 pixels give step 3 and width 1000.
  // Pixels left over at the right and bottom, fewer than a step, are not read.
  const int step = std::max(1, (image.width() + kMaxWidth - 1) / kMaxWidth);
  const int width = std::max(1, image.width() / step);
  const int height = std::max(1, image.height() / step);
  std::vector<Vec3> radiance(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Vec3 sum{};
      for (int dy = 0; dy < step; ++dy)
        for (int dx = 0; dx < step; ++dx) {
          const float u = (static_cast<float>(x * step + dx) + 0.5f) / static_cast<float>(image.width());
          const float v = (static_cast<float>(y * step + dy) + 0.5f) / static_cast<float>(image.height());
          const TColorRGBA c = sampleTexture(image, u, 1.0f - v, true, false);
          sum += Vec3{c.r, c.g, c.b};
        }
      radiance[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          sum * (1.0f / static_cast<float>(step * step));
    }
  return fromPixels(width, height, std::move(radiance), exposure);
}

Vec3 Environment::radiance(Vec3 direction, float blur) const {
  float u = 0.5f, v = 0.5f;
  probeCoordinates(direction, u, v);
  return radianceAt(u, v, blur);
}

size_t Environment::importanceIndex() const {
  size_t chosen = 0;
  while (chosen + 1 < fLevels.size() && fLevels[chosen].width > 256) ++chosen;
  return chosen;
}

const Environment::Level& Environment::importanceLevel() const { return fLevels[importanceIndex()]; }

void Environment::buildImportance() {
  const Level& level = importanceLevel();
  const size_t w = static_cast<size_t>(level.width), h = static_cast<size_t>(level.height);
  // Importance: luminance times the texel's solid angle. Rows first, then
  // texels within the chosen row.
  std::vector<double> weight(w * h);
  double total = 0.0, sphere = 0.0;
  for (size_t y = 0; y < h; ++y) {
    const double solid = std::sin(kPi * (static_cast<float>(y) + 0.5f) / static_cast<float>(h));
    for (size_t x = 0; x < w; ++x) {
      weight[y * w + x] = std::max(0.0f, luminance(level.texels[y * w + x])) * solid;
      total += weight[y * w + x];
    }
    sphere += solid * static_cast<double>(w);
  }
  fDensity.assign(w * h, 0.0f);
  if (!(total > 0.0)) return;
  // The sun: the texels far above the mean luminance, if they are few. It
  // is drawn from apart from the rest, so that each set of lights holds
  // its share of both: a sun that gives most of the light no longer leaves
  // the sky to one or two lights of a set, and its own lights are spread
  // over its disc.
  const double mean = total / sphere;
  std::vector<char> inSun(w * h, 0);
  double sunArea = 0.0;
  for (size_t y = 0; y < h; ++y) {
    const double solid = std::sin(kPi * (static_cast<float>(y) + 0.5f) / static_cast<float>(h));
    for (size_t x = 0; x < w; ++x)
      if (weight[y * w + x] > kSunFactor * mean * solid && solid > 0.0) {
        inSun[y * w + x] = 1;
        sunArea += solid;
      }
  }
  const bool sun = sunArea > 0.0 && sunArea <= kSunArea * sphere && sunArea < sphere;
  const auto build = [&](bool ofSun, Distribution& d) {
    d.inRow.assign(w * h, 0.0);
    d.rows.assign(h, 0.0);
    d.total = 0.0;
    for (size_t y = 0; y < h; ++y) {
      double sum = 0.0;
      for (size_t x = 0; x < w; ++x) {
        if (!sun || (inSun[y * w + x] != 0) == ofSun) sum += weight[y * w + x];
        d.inRow[y * w + x] = sum;
      }
      for (size_t x = 0; x < w; ++x) d.inRow[y * w + x] = sum > 0.0 ? d.inRow[y * w + x] / sum : (x + 1.0) / static_cast<double>(w);
      d.total += sum;
      d.rows[y] = d.total;
    }
    if (d.total > 0.0)
      for (double& r : d.rows) r /= d.total;
  };
  build(false, fRest);
  fSun = {};
  if (sun) build(true, fSun);
  if (!(fRest.total > 0.0)) {  // all the light in the sun: no split
    build(false, fRest);
    fSun = {};
  }
  // Luminance over (total times the solid angle of a texel at the equator),
  // with a sun the mixture of both in their shares.
  const double texelSolid = (2.0 * kPi / static_cast<double>(w)) * (kPi / static_cast<double>(h));
  for (size_t i = 0; i < w * h; ++i) {
    const double l = std::max(0.0f, luminance(level.texels[i]));
    double density = l / (fRest.total * texelSolid);
    if (hasSun()) density = inSun[i] ? kSunShare * l / (fSun.total * texelSolid) : (1.0 - kSunShare) * density;
    fDensity[i] = static_cast<float>(density);
  }
}

void Environment::look(f4 x, f4 y, f4 z, float width, f4& r, f4& g, f4& b, f4& density) const {
  Look one{x, y, z, width, {}, {}, {}, {}};
  look(&one, 1);
  r = one.r;
  g = one.g;
  b = one.b;
  density = one.density;
}

void Environment::look(Look* looks, int count) const {
  // The nearest such level only: a light's radiance need not be smooth
  // between levels. (The coarser the level, the less memory the lights of
  // a pixel wander over.) Never the full-size level: a light's texel is at
  // least twice as wide as the probe's own, even for a lobe sharper than
  // that (a mirror's reflection reads the full probe itself), so that the
  // lights of a sharp lobe read a level a quarter the size, which stays in
  // the cache; their error does not change.
  const float texel = 2.0f * kPi / static_cast<float>(fLevels.front().width);
  // Every group's coordinates first, then every group's texels: the loads
  // of all groups are under way together.
  f4 u[kMaxLooks], v[kMaxLooks];
  size_t levels[kMaxLooks];
  count = std::clamp(count, 0, kMaxLooks);
  for (int i = 0; i < count; ++i) {
    coordinatesOf(looks[i].x, looks[i].y, looks[i].z, u[i], v[i]);
    size_t level = std::min<size_t>(1, fLevels.size() - 1);
    for (float wide = texel * 4.0f; level + 1 < fLevels.size() && wide <= 0.5f * looks[i].width; wide *= 2.0f) ++level;
    levels[i] = level;
  }
  for (int i = 0; i < count; ++i) fLevels[levels[i]].at(u[i], v[i], looks[i].r, looks[i].g, looks[i].b, looks[i].density);
}

Environment::Grid Environment::grid(int maxWidth) const {
  size_t k = 0;
  while (k + 1 < fLevels.size() && fLevels[k].width > maxWidth) ++k;
  const Level& level = fLevels[k];
  Grid out{level.width, level.height, {}};
  out.radiance.reserve(level.rgba.size());
  for (const f4& t : level.rgba) out.radiance.push_back({t[0], t[1], t[2]});
  return out;
}

Vec3 Environment::radianceAt(float u, float v, float blur) const {
  const float b = std::isfinite(blur) ? std::clamp(blur, 0.0f, 1.0f) : 0.0f;
  // Squaring gives small blurs finer steps. With eight levels, blur 0.5 gives 1.75: three quarters
  // of level 2 and one of level 1. At blur 1 both indices are the last level.
  const float level = b * b * static_cast<float>(fLevels.size() - 1);
  const size_t below = std::min(fLevels.size() - 1, static_cast<size_t>(level));
  const size_t above = std::min(fLevels.size() - 1, below + 1);
  const float between = level - static_cast<float>(below);
  const Vec3 near = fLevels[below].at(u, v);
  return between > 0.0f ? mix(near, fLevels[above].at(u, v), between) : near;
}

std::vector<std::vector<Environment::Sample>> Environment::sampleSets(int sets, int perSet) const {
  std::vector<std::vector<Sample>> out(static_cast<size_t>(std::max(1, sets)));
  if (perSet < 1 || !(fRest.total > 0.0)) return out;
  const Level& level = importanceLevel();
  const size_t w = static_cast<size_t>(level.width), h = static_cast<size_t>(level.height);
  // With a sun, its share of each set from the sun and the rest from the
  // rest; a set too small to split draws from the mixture of the two.
  const int fromSun = hasSun() ? static_cast<int>(std::lround(kSunShare * static_cast<float>(perSet))) : 0;
  const bool split = fromSun > 0 && std::fabs(static_cast<float>(fromSun) / static_cast<float>(perSet) - kSunShare) < 1e-6f;
  Stream stream(kLightSeed);
  const float rotation = stream.next();
  // All the lights together: stratified in rows, a rotated radical inverse
  // along them. Light i goes to set (i mod n) XOR the bits of i / n folded
  // into as many bits as n has (n a power of 2; else to set i mod n). Each
  // run of n lights then gives each set one light, and every set alone
  // spreads along the rows too (a (0,m,2)-net for counts of powers of 2):
  // i mod n alone would fix the radical inverse's top digits, so that each
  // set saw one n-th of every row.
  const size_t n = out.size();
  int digits = 0;
  while (digits < 16 && (size_t{1} << digits) < n) ++digits;
  const bool folded = (size_t{1} << digits) == n;
  const auto draw = [&](const Distribution& d, size_t count, float share) {
    for (size_t i = 0; i < count; ++i) {
      double xiRow = (static_cast<double>(i) + stream.next()) / static_cast<double>(count);
      const Distribution* from = &d;
      if (share < 1.0f) {  // the mixture: the sun's share of the strata first
        from = xiRow < kSunShare ? &fSun : &fRest;
        xiRow = xiRow < kSunShare ? xiRow / kSunShare : (xiRow - kSunShare) / (1.0 - kSunShare);
      }
      float xiColumn = radicalInverse(static_cast<uint32_t>(i)) + rotation;
      xiColumn -= std::floor(xiColumn);
      const size_t y = pick(from->rows, 0, h, xiRow);
      const size_t x = pick(from->inRow, y * w, w, xiColumn);
      const float u = (static_cast<float>(x) + stream.next()) / static_cast<float>(w);
      const float v = (static_cast<float>(y) + stream.next()) / static_cast<float>(h);
      Sample sample;
      sample.direction = probeDirection(u, v);
      const f4 texel = level.rgba[y * w + x];
      sample.radiance = {texel[0], texel[1], texel[2]};
      sample.density = fDensity[y * w + x];
      const size_t set = folded ? (i % n) ^ foldedBits(static_cast<uint32_t>(i / n), digits) : i % n;
      out[set].push_back(sample);
    }
  };
  if (split) {
    draw(fRest, n * static_cast<size_t>(perSet - fromSun), 1.0f);
    draw(fSun, n * static_cast<size_t>(fromSun), 1.0f);
  } else {
    draw(fRest, n * static_cast<size_t>(perSet), hasSun() ? kSunShare : 1.0f);
  }
  return out;
}

}  // namespace host::preview
