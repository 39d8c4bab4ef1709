#include "preview/BallRenderer.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "core/UsableCores.h"
#include "preview/ToneMap.h"

namespace host::preview {

namespace {
constexpr int kBandRows = 16;

// The radical inverse of k in base 2, in [0, 1).
float radicalInverse(unsigned k) {
  float inverse = 0.0f, digit = 0.5f;
  for (; k; k >>= 1, digit *= 0.5f)
    if (k & 1u) inverse += digit;
  return inverse;
}

struct Band {
  size_t ball;
  int begin, end;
};

// Where the samples of a pixel lie in it, in lanes of four (a pixel of
// `count` samples, and one on the ball's outline); lanes past the last
// sample repeat the pixel's middle.
struct SamplePattern {
  explicit SamplePattern(int samples)
      : count(samples), outlineCount(std::min(outlineSamples(samples), kMaxSamples)) {
    fill(count, x, y);
    fill(outlineCount, outlineX, outlineY);
  }
  static void fill(int n, f4* xs, f4* ys) {
    for (int k = 0; k < kMaxSamples; ++k) {
      float sx = 0.5f, sy = 0.5f;
      if (k < n) samplePosition(k, n, sx, sy);
      xs[k / 4][k % 4] = sx;
      ys[k / 4][k % 4] = sy;
    }
  }
  int count, outlineCount;
  f4 x[kMaxSamples / 4], y[kMaxSamples / 4];
  f4 outlineX[kMaxSamples / 4], outlineY[kMaxSamples / 4];
};

// The sum of `count` samples at points (xs[i], ys[i]) of the image (four
// lanes a load, the arrays padded to a multiple of four) that light the
// surface sample shaded at `p` where their own rays meet the ball, the
// shading normal turned as the geometric one turns.
Vec3 litSamples(const BallShader& shader, const Studio& studio, const BallCamera& camera, const ShadedPoint& p,
                const f4* xs, const f4* ys, int count, int firstSet, size_t& nonFinite) {
  const Vec3 origin = camera.origin();
  const Vec3 middle = p.hit.normal;
  Vec3 sum{};
  for (int first = 0; first < count; first += 4) {
    const int lanes = std::min(4, count - first);
    f4 dx, dy, dz;
    camera.directionsAt(xs[first / 4], ys[first / 4], dx, dy, dz);
    f4 gx, gy, gz;
    const i4 meets = ballNormals(origin, dx, dy, dz, gx, gy, gz);
    gx = choose(meets, gx, splat(middle.x));
    gy = choose(meets, gy, splat(middle.y));
    gz = choose(meets, gz, splat(middle.z));
    f4 nx = p.normal.x + (gx - middle.x), ny = p.normal.y + (gy - middle.y), nz = p.normal.z + (gz - middle.z);
    const f4 length = sqrt4(nx * nx + ny * ny + nz * nz);
    const f4 inverse = choose(length > 0.0f, 1.0f / choose(length > 0.0f, length, splat(1.0f)), splat(1.0f));
    nx *= inverse;
    ny *= inverse;
    nz *= inverse;
    Studio::SamplePoint points[4];
    SampleLights lights[4];
    for (int lane = 0; lane < lanes; ++lane)
      points[lane] = {{gx[lane], gy[lane], gz[lane]}, {nx[lane], ny[lane], nz[lane]}, {-dx[lane], -dy[lane], -dz[lane]}};
    if (shader.lighting) studio.lightsFor(firstSet + first, lanes, points, p.roughness, lights, p.coat);
    for (int lane = 0; lane < lanes; ++lane) {
      bool bad = false;
      sum += lightPoint(shader, studio, p, {origin, {dx[lane], dy[lane], dz[lane]}}, points[lane].normal,
                        StudioLightList(lights[lane]), bad);
      nonFinite += bad ? 1 : 0;
    }
  }
  return sum;
}

// A pixel the ball's outline does not cross: all ball or all backdrop.
// Inside, the tree shades the pixel's middle once (its textures filtered
// over the whole pixel) and each sample lights that surface sample.
Vec3 wholePixel(const BallShader& shader, const Studio& studio, const BallCamera& camera,
                const SamplePattern& pattern, int x, int y, size_t& nonFinite) {
  const int samples = pattern.count;
  const float px = static_cast<float>(x), py = static_cast<float>(y);
  f4 xs[kMaxSamples / 4], ys[kMaxSamples / 4];
  for (int i = 0; i < (samples + 3) / 4; ++i) {
    xs[i] = px + pattern.x[i];
    ys[i] = py + pattern.y[i];
  }
  ShadedPoint p;
  if (shadePoint(shader, studio, camera.rayAt(px + 0.5f, py + 0.5f), camera.pixelSpan(), p))
    return litSamples(shader, studio, camera, p, xs, ys, samples, studio.firstSet(x, y), nonFinite) *
           (1.0f / static_cast<float>(samples));
  const Vec3 origin = camera.origin();
  Vec3 sum{};
  for (int first = 0; first < samples; first += 4) {
    f4 dx, dy, dz;
    camera.directionsAt(xs[first / 4], ys[first / 4], dx, dy, dz);
    sum += studioBackdrop(origin, dx, dy, dz, i4{0, 1, 2, 3} < samples - first);
  }
  return sum * (1.0f / static_cast<float>(samples));
}

// A pixel on the ball's outline: the share of it the ball covers, judged by
// many rays that only ask whether they meet the ball, and as many of those
// that do as a pixel has samples, lighting the surface sample the tree
// shades once where the middle of them meets the ball.
Vec3 outlinePixel(const BallShader& shader, const Studio& studio, const BallCamera& camera,
                  const SamplePattern& pattern, int x, int y, size_t& nonFinite) {
  const int count = pattern.outlineCount;
  const float px = static_cast<float>(x), py = static_cast<float>(y);
  const Vec3 origin = camera.origin();
  int covered[kMaxSamples];
  int hits = 0;
  Vec3 backdrop{};
  for (int first = 0; first < count; first += 4) {
    f4 dx, dy, dz, nx, ny, nz;
    camera.directionsAt(px + pattern.outlineX[first / 4], py + pattern.outlineY[first / 4], dx, dy, dz);
    const i4 meets = ballNormals(origin, dx, dy, dz, nx, ny, nz);
    const i4 inPixel = i4{0, 1, 2, 3} < count - first;
    backdrop += studioBackdrop(origin, dx, dy, dz, inPixel & ~meets);
    for (int lane = 0; lane < std::min(4, count - first); ++lane)
      if (meets[lane]) covered[hits++] = first + lane;
  }
  const int shaded = std::min(pattern.count, hits);
  if (shaded == 0) return backdrop * (1.0f / static_cast<float>(count));
  f4 xs[kMaxSamples / 4] = {}, ys[kMaxSamples / 4] = {};
  float meanX = 0.0f, meanY = 0.0f;
  for (int j = 0; j < shaded; ++j) {
    const int k = covered[(2 * j + 1) * hits / (2 * shaded)];
    xs[j / 4][j % 4] = px + pattern.outlineX[k / 4][k % 4];
    ys[j / 4][j % 4] = py + pattern.outlineY[k / 4][k % 4];
    meanX += xs[j / 4][j % 4];
    meanY += ys[j / 4][j % 4];
  }
  for (int j = shaded; j < (shaded + 3) / 4 * 4; ++j) {  // the padding repeats the first
    xs[j / 4][j % 4] = xs[0][0];
    ys[j / 4][j % 4] = ys[0][0];
  }
  // The ball seen from the camera is convex: the middle of points on it is on it.
  ShadedPoint p;
  if (!shadePoint(shader, studio, camera.rayAt(meanX / static_cast<float>(shaded), meanY / static_cast<float>(shaded)),
                  camera.pixelSpan(), p) &&
      !shadePoint(shader, studio, camera.rayAt(xs[0][0], ys[0][0]), camera.pixelSpan(), p))
    return backdrop * (1.0f / static_cast<float>(count));
  const Vec3 ball = litSamples(shader, studio, camera, p, xs, ys, shaded, studio.firstSet(x, y), nonFinite);
  return (backdrop + ball * (static_cast<float>(hits) / static_cast<float>(shaded))) * (1.0f / static_cast<float>(count));
}

void renderBand(const BallShader& shader, const Studio& studio, const BallCamera& camera,
                const SamplePattern& pattern, const Band& band, LinearImage& image, size_t& nonFinite) {
  for (int y = band.begin; y < band.end; ++y)
    for (int x = 0; x < image.size; ++x)
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.size) + static_cast<size_t>(x)] =
          camera.onOutline(x, y) ? outlinePixel(shader, studio, camera, pattern, x, y, nonFinite)
                                 : wholePixel(shader, studio, camera, pattern, x, y, nonFinite);
}
}  // namespace

int outlineSamples(int samples) { return std::max(samples, kMaxSamples); }

void samplePosition(int k, int count, float& x, float& y) {
  if (count <= 1) {
    x = y = 0.5f;
    return;
  }
  // One sample in each column of `count` (Hammersley), the rows shifted
  // half a stratum so that no sample lies on the pixel's edge.
  x = (static_cast<float>(k) + 0.5f) / static_cast<float>(count);
  // With count 4, sample 1 lies at x = 1.5 / 4 = 0.375 and y = 0.5 + 0.125 = 0.625.
  y = radicalInverse(static_cast<unsigned>(k)) + 0.5f / static_cast<float>(count);
  if (y >= 1.0f) y -= 1.0f;
}

Vec3 shadeBallSample(const BallShader& shader, const Studio& studio, const Ray& ray, int k, float footprint,
                     bool& nonFinite) {
  ShadedPoint p;
  if (!shadePoint(shader, studio, ray, footprint, p)) return studioBackdrop(ray.origin, ray.direction);
  SampleLights lights;
  if (shader.lighting) studio.lightsFor(k, p.hit.normal, p.normal, -ray.direction, p.roughness, lights, p.coat);
  return lightPoint(shader, studio, p, ray, p.normal, StudioLightList(lights), nonFinite);
}

bool forEachTask(size_t count, unsigned threads, const std::function<void(size_t)>& task, std::string& problem) {
  if (threads == 0) threads = usableCores();
  const size_t workers = std::max<size_t>(1, std::min<size_t>(threads, count));
  const auto share = [&](size_t first) {
    for (size_t i = first; i < count; i += workers) task(i);
  };
  // Every share runs on a thread started for it, so that a per-thread
  // random generator starts afresh in each.
  std::vector<std::thread> pool;
  bool started = true;
  for (size_t t = 0; t < workers && started; ++t) {
    try {
      pool.emplace_back(share, t);
    } catch (const std::system_error& e) {
      problem = std::string("cannot start a render thread: ") + e.what();
      started = false;
    }
  }
  for (std::thread& t : pool) t.join();
  return started;
}

bool renderBalls(const std::vector<BallShader>& shaders, const Studio& studio, int size, unsigned threads,
                 std::vector<LinearImage>& images, std::string& problem) {
  images.assign(shaders.size(), LinearImage{});
  for (LinearImage& image : images) {
    image.size = size;
    image.pixels.assign(static_cast<size_t>(size) * static_cast<size_t>(size), Vec3{});
  }
  const BallCamera camera(size);
  const SamplePattern pattern(studio.samples());
  const size_t bandsPerBall = static_cast<size_t>((size + kBandRows - 1) / kBandRows);
  std::vector<size_t> nonFinite(shaders.size() * bandsPerBall, 0);
  const bool done = forEachTask(shaders.size() * bandsPerBall, threads, [&](size_t task) {
    const size_t ball = task / bandsPerBall;
    const int begin = static_cast<int>(task % bandsPerBall) * kBandRows;
    renderBand(shaders[ball], studio, camera, pattern, {ball, begin, std::min(size, begin + kBandRows)}, images[ball],
               nonFinite[task]);
  }, problem);
  for (size_t task = 0; task < nonFinite.size(); ++task) images[task / bandsPerBall].nonFinite += nonFinite[task];
  return done;
}

std::vector<uint8> displayBytes(const LinearImage& image) {
  std::vector<uint8> bytes(image.pixels.size() * 3);
  for (size_t i = 0; i < image.pixels.size(); ++i) displayPixel(image.pixels[i], &bytes[i * 3]);
  return bytes;
}

}  // namespace host::preview
