#include "preview/Reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "preview/ToneMap.h"

namespace host::preview {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kBandRows = 8;
constexpr int kOutlineSamples = 64;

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

// The probe's texels as lights: the colour each gives (its radiance times
// its solid angle, over pi, as the studio's lights are scaled) and, for
// each of `patterns` samples, the direction towards its point of that
// sample (the points of a texel over the samples stratified): u and the cosine of the angle from straight up uniform within
// the texel, so that the points cover its solid angle evenly.
struct TexelLights {
  int count = 0, patterns = 0;
  std::vector<Vec3> color;
  std::vector<float> x, y, z;  // pattern k's texel c at k * count + c

  TexelLights(const Environment& environment, int probeWidth, int samples) : patterns(samples) {
    const Environment::Grid grid = environment.grid(probeWidth);
    struct Texel {
      int column, row;
    };
    std::vector<Texel> texels;
    for (int row = 0; row < grid.height; ++row) {
      const double top = std::cos(kPi * row / grid.height), bottom = std::cos(kPi * (row + 1) / grid.height);
      const double solid = (2.0 * kPi / grid.width) * (top - bottom);
      for (int column = 0; column < grid.width; ++column) {
        const Vec3 radiance = grid.radiance[static_cast<size_t>(row) * static_cast<size_t>(grid.width) +
                                            static_cast<size_t>(column)];
        if (!(radiance.x > 0.0f || radiance.y > 0.0f || radiance.z > 0.0f)) continue;  // gives no light
        color.push_back(radiance * static_cast<float>(solid / kPi));
        texels.push_back({column, row});
      }
    }
    count = static_cast<int>(texels.size());
    const size_t all = static_cast<size_t>(count) * static_cast<size_t>(patterns);
    x.resize(all);
    y.resize(all);
    z.resize(all);
    for (int c = 0; c < count; ++c) {
      const Texel t = texels[static_cast<size_t>(c)];
      const float shiftU = offsetOf(static_cast<uint64_t>(c), 1), shiftV = offsetOf(static_cast<uint64_t>(c), 2);
      const double top = std::cos(kPi * t.row / grid.height), bottom = std::cos(kPi * (t.row + 1) / grid.height);
      for (int k = 0; k < patterns; ++k) {
        // Halton points in bases 3 and 5: apart from the pixel's own
        // (Hammersley, base 2), so that where a light lies in its texel does
        // not follow where the sample lies in its pixel.
        float a = radicalInverse(static_cast<uint32_t>(k), 3) + shiftU;
        float b = radicalInverse(static_cast<uint32_t>(k), 5) + shiftV;
        a -= std::floor(a);
        b -= std::floor(b);
        const double phi = 2.0 * kPi * (t.column + a) / grid.width - kPi;
        const double cosTheta = top + (bottom - top) * b;
        const double sinTheta = std::sqrt(std::max(0.0, 1.0 - cosTheta * cosTheta));
        const size_t at = static_cast<size_t>(k) * static_cast<size_t>(count) + static_cast<size_t>(c);
        x[at] = static_cast<float>(sinTheta * std::sin(phi));
        y[at] = static_cast<float>(cosTheta);
        z[at] = static_cast<float>(-sinTheta * std::cos(phi));
      }
    }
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

// Pattern k's lights at a point with geometric normal `geometric` and
// shading normal `normal`, faded by both horizons; those faded out are
// left out.
void texelLightsAt(const TexelLights& texels, int k, Vec3 geometric, Vec3 normal, ListOfLights& out) {
  out.lights.clear();
  const size_t first = static_cast<size_t>(k % texels.patterns) * static_cast<size_t>(texels.count);
  for (int c = 0; c < texels.count; ++c) {
    const size_t at = first + static_cast<size_t>(c);
    const Vec3 d{texels.x[at], texels.y[at], texels.z[at]};
    const float above = dot(d, geometric);
    if (!(above > 0.0f)) continue;
    const float fade = horizonFade(above) * horizonFade(dot(d, normal));
    if (!(fade > 0.0f)) continue;
    LightSample light{};
    light.color = toColor(texels.color[static_cast<size_t>(c)] * fade);
    light.altColor = light.color;
    light.direction = toVector(d);
    out.lights.push_back(light);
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
    if (shader.lighting) texelLightsAt(texels, k, p.hit.normal, p.normal, list);
    else list.lights.clear();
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
  const TexelLights texels(studio.environment(), std::max(4, quality.probeWidth), samples);
  const BallCamera camera(size);
  const size_t bandsPerBall = static_cast<size_t>((size + kBandRows - 1) / kBandRows);
  std::vector<size_t> nonFinite(shaders.size() * bandsPerBall, 0);
  const bool done = forEachTask(shaders.size() * bandsPerBall, threads, [&](size_t task) {
    const size_t ball = task / bandsPerBall;
    const int begin = static_cast<int>(task % bandsPerBall) * kBandRows;
    ListOfLights list;
    list.lights.reserve(static_cast<size_t>(texels.count));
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
