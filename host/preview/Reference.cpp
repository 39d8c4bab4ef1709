#include "preview/Reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "preview/ToneMap.h"

namespace host::preview {

namespace {
constexpr double kPiExact = 3.14159265358979323846;
constexpr int kBandRows = 8;
constexpr int kOutlineSamples = 64;
// How far about a sample's mirror direction the probe's fine texels light
// it (radians).
// A lobe of alpha kSmoothAlpha or more is smooth across coarse texels and
// takes only the least (which a top coat needs at any roughness).
constexpr float kMinFineAngle = 0.35f, kSmoothAlpha = 0.2f;
// Within this angle of the mirror direction (radians) each fine texel is
// cut into kSplit x kSplit lights: closer than the sharpest lobe (a top
// coat of glossiness 1, a mirror) is wide.
constexpr float kSplitAngle = 0.035f;
constexpr int kSplit = 8;
// A texel this many times brighter than the probe's mean is always lit by
// the fine texels.
constexpr float kBright = 50.0f;

// The radical inverse of i in `base`, in [0, 1).
float radicalInverse(uint32_t i, uint32_t base) {
  float inverse = 0.0f;
  const float step = 1.0f / static_cast<float>(base);
  for (float digit = step; i; i /= base, digit *= step) inverse += static_cast<float>(i % base) * digit;
  return inverse;
}

// A fixed number in [0, 1) for each of two integers (a hash, SplitMix64's
// finaliser).
float offsetOf(uint64_t a, uint64_t b) {
  uint64_t z = a * 0x9E3779B97F4A7C15ull + b + 0x632BE59BD9B4E019ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
}

// The texels of one level of the probe as lights: the colour each gives (its
// radiance times its solid angle, over pi, as the studio's lights are
// scaled), its middle, and for each of `patterns` samples the direction
// towards its point of that sample (the points of a texel over the samples
// stratified): u and the cosine of the angle from straight up uniform within
// the texel, so that the points cover its solid angle evenly.
struct TexelGrid {
  int width = 0, height = 0, patterns = 0;
  std::vector<Vec3> color, middle;
  std::vector<float> x, y, z;  // pattern k's texel t at k * texels + t

  TexelGrid(const Environment& environment, int maxWidth, int samples) : patterns(samples) {
    const Environment::Grid grid = environment.grid(maxWidth);
    width = grid.width;
    height = grid.height;
    const size_t texels = grid.radiance.size();
    color.resize(texels);
    middle.resize(texels);
    const size_t all = texels * static_cast<size_t>(patterns);
    x.resize(all);
    y.resize(all);
    z.resize(all);
    const auto towards = [](double phi, double cosTheta) {
      const double sinTheta = std::sqrt(std::max(0.0, 1.0 - cosTheta * cosTheta));
      return Vec3{static_cast<float>(sinTheta * std::sin(phi)), static_cast<float>(cosTheta),
                  static_cast<float>(-sinTheta * std::cos(phi))};
    };
    for (int row = 0; row < height; ++row) {
      const double top = std::cos(kPiExact * row / height), bottom = std::cos(kPiExact * (row + 1) / height);
      const double solid = (2.0 * kPiExact / width) * (top - bottom);
      for (int column = 0; column < width; ++column) {
        const size_t t = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column);
        color[t] = grid.radiance[t] * static_cast<float>(solid / kPiExact);
        middle[t] = towards(2.0 * kPiExact * (column + 0.5) / width - kPiExact, 0.5 * (top + bottom));
        const float shiftU = offsetOf(t, static_cast<uint64_t>(width)), shiftV = offsetOf(t, static_cast<uint64_t>(width) + 1);
        for (int k = 0; k < patterns; ++k) {
          // Halton points in bases 3 and 5: apart from the pixel's own
          // (Hammersley, base 2), so that where a light lies in its texel
          // does not follow where the sample lies in its pixel.
          float a = radicalInverse(static_cast<uint32_t>(k), 3) + shiftU;
          float b = radicalInverse(static_cast<uint32_t>(k), 5) + shiftV;
          a -= std::floor(a);
          b -= std::floor(b);
          const Vec3 d = towards(2.0 * kPiExact * (column + a) / width - kPiExact, top + (bottom - top) * b);
          const size_t at = static_cast<size_t>(k) * texels + t;
          x[at] = d.x;
          y[at] = d.y;
          z[at] = d.z;
        }
      }
    }
  }
  size_t texels() const { return color.size(); }
};

// The probe as lights for the reference: the texels of a coarse level,
// and where the mirror direction of a sample lies and where the probe is
// far brighter than its mean, those of a fine level in their place (each coarse texel near it replaced by the fine texels it
// covers, so that the sphere is covered once either way).
struct TexelLights {
  TexelGrid coarse, fine;
  int ratio;  // fine texels across a coarse one
  // The coarse texels that are always lit by their fine ones: those far
  // brighter than the probe's mean (a sun), whose light a coarse texel would
  // move by up to half its width.
  std::vector<bool> bright;
  TexelLights(const Environment& environment, const ReferenceQuality& quality, int samples)
      : coarse(environment, std::max(4, quality.coarseWidth), samples),
        fine(environment, std::max(quality.coarseWidth, quality.fineWidth), samples),
        ratio(std::max(1, fine.width / coarse.width)) {
    const auto luminance = [](Vec3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; };
    const float mean = luminance(environment.mean());
    const Environment::Grid grid = environment.grid(coarse.width);
    for (const Vec3& c : grid.radiance) bright.push_back(luminance(c) > kBright * mean);
  }
};

// The lights of a list of any length, handed out as they are.
class ListOfLights final : public ILightList {
 public:
  std::vector<LightSample> lights;
  int32 count() const override { return static_cast<int32>(lights.size()); }
  bool sample(LightSample& light, int32 index, const LightingContext&, uint8, bool) const override {
    if (index < 0 || static_cast<size_t>(index) >= lights.size()) return false;
    light = lights[static_cast<size_t>(index)];
    return true;
  }
};

// One light of a grid's texel t for pattern k, faded by both horizons;
// left out when faded out or dark.
void addTexel(const TexelGrid& grid, size_t first, size_t t, Vec3 geometric, Vec3 normal, ListOfLights& out) {
  const size_t at = first + t;
  const Vec3 d{grid.x[at], grid.y[at], grid.z[at]};
  const float above = dot(d, geometric);
  if (!(above > 0.0f)) return;
  const float fade = horizonFade(above) * horizonFade(dot(d, normal));
  const Vec3 c = grid.color[t];
  if (!(fade > 0.0f) || !(c.x > 0.0f || c.y > 0.0f || c.z > 0.0f)) return;
  LightSample light{};
  light.color = toColor(c * fade);
  light.altColor = light.color;
  light.direction = toVector(d);
  out.lights.push_back(light);
}

// The same texel cut into kSplit x kSplit parts, each a light of its share
// of the solid angle at its own point (pattern k's place within each part),
// with the radiance the probe has there (bilinear): the lights about the
// mirror direction, where a sharp lobe needs them closer than a texel.
void addSplitTexel(const Environment& environment, const TexelGrid& grid, int column, int row, int k, Vec3 geometric,
                   Vec3 normal, ListOfLights& out) {
  const size_t t = static_cast<size_t>(row) * static_cast<size_t>(grid.width) + static_cast<size_t>(column);
  const double top = std::cos(kPiExact * row / grid.height), bottom = std::cos(kPiExact * (row + 1) / grid.height);
  const double share = (2.0 * kPiExact / grid.width) * (top - bottom) / (kSplit * kSplit) / kPiExact;
  float a = radicalInverse(static_cast<uint32_t>(k), 3) + offsetOf(t, 7), b = radicalInverse(static_cast<uint32_t>(k), 5) + offsetOf(t, 8);
  a -= std::floor(a);
  b -= std::floor(b);
  for (int j = 0; j < kSplit; ++j) {
    const double cosTheta = top + (bottom - top) * (j + b) / kSplit;
    const double sinTheta = std::sqrt(std::max(0.0, 1.0 - cosTheta * cosTheta));
    for (int i = 0; i < kSplit; ++i) {
      const double phi = 2.0 * kPiExact * (column + (i + a) / kSplit) / grid.width - kPiExact;
      const Vec3 d{static_cast<float>(sinTheta * std::sin(phi)), static_cast<float>(cosTheta),
                   static_cast<float>(-sinTheta * std::cos(phi))};
      const float above = dot(d, geometric);
      if (!(above > 0.0f)) continue;
      const float fade = horizonFade(above) * horizonFade(dot(d, normal));
      const Vec3 c = environment.radiance(d, 0.0f) * static_cast<float>(share);
      if (!(fade > 0.0f) || !(c.x > 0.0f || c.y > 0.0f || c.z > 0.0f)) continue;
      LightSample light{};
      light.color = toColor(c * fade);
      light.altColor = light.color;
      light.direction = toVector(d);
      out.lights.push_back(light);
    }
  }
}

// Pattern k's lights at a point with geometric normal `geometric` and
// shading normal `normal` whose mirror direction is `mirror`: the fine
// texels within `cone` (a cosine) of it, cut into parts within
// kSplitAngle, the coarse ones elsewhere.
void texelLightsAt(const Environment& environment, const TexelLights& lights, int k, Vec3 geometric, Vec3 normal,
                   Vec3 mirror, float cone, ListOfLights& out) {
  out.lights.clear();
  const TexelGrid& coarse = lights.coarse;
  const TexelGrid& fine = lights.fine;
  const size_t pattern = static_cast<size_t>(k % coarse.patterns);
  const size_t coarseFirst = pattern * coarse.texels(), fineFirst = pattern * fine.texels();
  const float split = std::cos(kSplitAngle);
  for (int row = 0; row < coarse.height; ++row)
    for (int column = 0; column < coarse.width; ++column) {
      const size_t t = static_cast<size_t>(row) * static_cast<size_t>(coarse.width) + static_cast<size_t>(column);
      if (!lights.bright[t] && dot(coarse.middle[t], mirror) < cone) {
        addTexel(coarse, coarseFirst, t, geometric, normal, out);
        continue;
      }
      for (int fy = row * lights.ratio; fy < std::min(fine.height, (row + 1) * lights.ratio); ++fy)
        for (int fx = column * lights.ratio; fx < std::min(fine.width, (column + 1) * lights.ratio); ++fx) {
          const size_t f = static_cast<size_t>(fy) * static_cast<size_t>(fine.width) + static_cast<size_t>(fx);
          if (dot(fine.middle[f], mirror) > split) addSplitTexel(environment, fine, fx, fy, k, geometric, normal, out);
          else addTexel(fine, fineFirst, f, geometric, normal, out);
        }
    }
}

Vec3 referencePixel(const BallShader& shader, const Studio& studio, const BallCamera& camera,
                    const TexelLights& texels, int samples, int x, int y, ListOfLights& list, size_t& nonFinite) {
  const int count = camera.onOutline(x, y) ? std::max(samples, kOutlineSamples) : samples;
  // Each sample filters the textures over its own share of the pixel.
  const float footprint = camera.pixelSpan() / std::sqrt(static_cast<float>(count));
  Vec3 sum{};
  for (int k = 0; k < count; ++k) {
    float sx = 0.5f, sy = 0.5f;
    samplePosition(k, count, sx, sy);
    const Ray ray = camera.rayAt(static_cast<float>(x) + sx, static_cast<float>(y) + sy);
    ShadedPoint p;
    if (!shadePoint(shader, studio, ray, footprint, p)) {
      sum += studioBackdrop(ray.origin, ray.direction);
      continue;
    }
    if (shader.lighting) {
      // The fine texels as far about the mirror direction as a sharp lobe of
      // the point's roughness reaches (at least what a sharp top coat does).
      const Vec3 mirror = ray.direction - p.normal * (2.0f * dot(ray.direction, p.normal));
      const float alpha = std::clamp(p.roughness, 0.0f, 1.0f) * std::clamp(p.roughness, 0.0f, 1.0f);
      const float cone = std::cos(alpha < kSmoothAlpha ? kMinFineAngle + 2.0f * alpha : kMinFineAngle);
      texelLightsAt(studio.environment(), texels, k, p.hit.normal, p.normal, mirror, cone, list);
    } else {
      list.lights.clear();
    }
    bool bad = false;
    sum += lightPoint(shader, studio, p, ray, p.normal, list, bad);
    nonFinite += bad ? 1 : 0;
  }
  return sum * (1.0f / static_cast<float>(count));
}

// The codes of one channel of a displayed image.
struct Codes {
  int size;
  std::vector<uint8> rgb;
  int at(int x, int y, int channel) const {
    return rgb[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 3 +
               static_cast<size_t>(channel)];
  }
  // Whether channel `channel` of pixel (x, y) stands more than 40 codes
  // above the median of the 5 x 5 pixels about it (within the image).
  bool firefly(int x, int y, int channel) const {
    int around[25];
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px >= 0 && py >= 0 && px < size && py < size) around[n++] = at(px, py, channel);
      }
    std::nth_element(around, around + n / 2, around + n);
    return at(x, y, channel) > around[n / 2] + 40;
  }
};
}  // namespace

bool renderReference(const std::vector<BallShader>& shaders, const Studio& studio, int size, unsigned threads,
                     const ReferenceQuality& quality, std::vector<LinearImage>& images, std::string& problem) {
  images.assign(shaders.size(), LinearImage{});
  for (LinearImage& image : images) {
    image.size = size;
    image.pixels.assign(static_cast<size_t>(size) * static_cast<size_t>(size), Vec3{});
  }
  const int samples = std::clamp(quality.samples, 1, 4096);
  const TexelLights texels(studio.environment(), quality, samples);
  const BallCamera camera(size);
  const size_t bandsPerBall = static_cast<size_t>((size + kBandRows - 1) / kBandRows);
  std::vector<size_t> nonFinite(shaders.size() * bandsPerBall, 0);
  const bool done = forEachTask(shaders.size() * bandsPerBall, threads, [&](size_t task) {
    const size_t ball = task / bandsPerBall;
    const int begin = static_cast<int>(task % bandsPerBall) * kBandRows;
    ListOfLights list;
    list.lights.reserve(texels.coarse.texels() + texels.fine.texels() / 4);
    LinearImage& image = images[ball];
    for (int y = begin; y < std::min(size, begin + kBandRows); ++y)
      for (int x = 0; x < size; ++x)
        image.pixels[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
            referencePixel(shaders[ball], studio, camera, texels, samples, x, y, list, nonFinite[task]);
  }, problem);
  for (size_t task = 0; task < nonFinite.size(); ++task) images[task / bandsPerBall].nonFinite += nonFinite[task];
  return done;
}

PreviewError previewError(const LinearImage& image, const LinearImage& reference) {
  PreviewError error;
  if (image.size != reference.size || image.size <= 0) return error;
  const int size = image.size;
  const Codes shown{size, displayBytes(image)}, truth{size, displayBytes(reference)};
  const BallCamera camera(size);
  std::vector<int> differences;
  double sums[2][3] = {};
  BallHit hit;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      if (camera.onOutline(x, y) || !hitBall(camera.ray(x, y), hit)) continue;
      int largest = 0;
      bool firefly = false;
      for (int c = 0; c < 3; ++c) {
        largest = std::max(largest, std::abs(shown.at(x, y, c) - truth.at(x, y, c)));
        sums[0][c] += shown.at(x, y, c);
        sums[1][c] += truth.at(x, y, c);
        firefly = firefly || (shown.firefly(x, y, c) && !truth.firefly(x, y, c));
      }
      differences.push_back(largest);
      error.fireflies += firefly ? 1 : 0;
    }
  error.pixels = static_cast<int>(differences.size());
  if (differences.empty()) return error;
  double total = 0;
  for (const int d : differences) total += d;
  error.meanAbsolute = total / static_cast<double>(differences.size());
  std::sort(differences.begin(), differences.end());
  error.percentile995 = differences[std::min(differences.size() - 1,
                                             static_cast<size_t>(std::ceil(0.995 * static_cast<double>(differences.size()))) - 1)];
  error.worst = differences.back();
  for (int c = 0; c < 3; ++c)
    error.meanShift = std::max(error.meanShift, std::fabs(sums[0][c] - sums[1][c]) / static_cast<double>(error.pixels));
  return error;
}

}  // namespace host::preview
