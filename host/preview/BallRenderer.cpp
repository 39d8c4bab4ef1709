#include "preview/BallRenderer.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "scene/HostComponents.h"
#include "preview/ToneMap.h"

namespace host::preview {

namespace {
constexpr int kBandRows = 16;

// The module's lighting shader, also behind the host's "stuv" wrappers.
I3DExShader* lightingShaderOf(IHostShaderNode* node) {
  for (int depth = 0; node && depth < 64; ++depth) {
    if (auto* module = dynamic_cast<ModuleShaderNode*>(node)) {
      if (module->code == pbrcontract::codes::kCorvane) return module->shader();
      return nullptr;
    }
    auto* component = dynamic_cast<ComponentNode*>(node);
    if (!component || component->code != pbrcontract::codes::kUVWrapper) return nullptr;
    node = component->paramNode(pbrcontract::params::kWrapped);
  }
  return nullptr;
}

bool isFinite(Vec3 c) { return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z); }
// Each channel at least 0 (c is finite: lightPoint checks first).
Vec3 positive(Vec3 c) { return {std::max(c.x, 0.0f), std::max(c.y, 0.0f), std::max(c.z, 0.0f)}; }

// The radical inverse of k in base 2, in [0, 1).
float radicalInverse(unsigned k) {
  float inverse = 0.0f, digit = 0.5f;
  for (; k; k >>= 1, digit *= 0.5f)
    if (k & 1u) inverse += digit;
  return inverse;
}

// Schlick's approximation of the Fresnel reflectance of a dielectric
// (Schlick 1994).
float schlickReflectance(float cosine, float refractionIndex) {
  const float n = std::isfinite(refractionIndex) && refractionIndex > 0.0f ? refractionIndex : 1.0f;
  const float f0 = ((n - 1.0f) / (n + 1.0f)) * ((n - 1.0f) / (n + 1.0f));
  const float m = 1.0f - std::clamp(cosine, 0.0f, 1.0f);
  return f0 + (1.0f - f0) * m * m * m * m * m;
}

struct Band {
  size_t ball;
  int begin, end;
};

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
  Vec3 added;
  float alpha = 1.0f;
  Vec3 behind;
};

// Shades the point where `ray` meets the ball, its textures filtered over
// `footprint` (a width on the image plane at distance 1); false when the
// ray misses the ball.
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

// A sample at a shaded point, seen along `ray`: the surface sample turned
// to the shading normal `normal`, lit through computeLighting by the
// sample's lights, with what the host adds. `nonFinite` is set when the
// light is not a number (the sample is then kMissingMagenta).
Vec3 lightPoint(const BallShader& shader, const Studio& studio, const ShadedPoint& p, const Ray& ray, Vec3 normal,
                const SampleLights& sampleLights, bool& nonFinite) {
  Vec3 light{};
  if (shader.lighting) {
    const StudioLightList lights(sampleLights);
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
                const f4* xs, const f4* ys, int count, size_t& nonFinite) {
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
    if (shader.lighting) studio.lightsFor(first, lanes, points, p.roughness, lights);
    for (int lane = 0; lane < lanes; ++lane) {
      bool bad = false;
      sum += lightPoint(shader, studio, p, {origin, {dx[lane], dy[lane], dz[lane]}}, points[lane].normal, lights[lane],
                        bad);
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
    return litSamples(shader, studio, camera, p, xs, ys, samples, nonFinite) * (1.0f / static_cast<float>(samples));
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
  const Vec3 ball = litSamples(shader, studio, camera, p, xs, ys, shaded, nonFinite);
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

BallShader ballShaderFor(IHostShaderNode* root, I3DExShader* fallback) {
  I3DExShader* lighting = lightingShaderOf(root);
  return {root, lighting ? lighting : fallback};
}

Vec3 composeLighting(const LightingResult& lit) {
  return toVec(lit.ambient) + toVec(lit.diffuse) + toVec(lit.specular);
}

int outlineSamples(int samples) { return std::max(samples, kMaxSamples); }

void samplePosition(int k, int count, float& x, float& y) {
  if (count <= 1) {
    x = y = 0.5f;
    return;
  }
  // One sample in each column of `count` (Hammersley), the rows shifted
  // half a stratum so that no sample lies on the pixel's edge.
  x = (static_cast<float>(k) + 0.5f) / static_cast<float>(count);
  y = radicalInverse(static_cast<unsigned>(k)) + 0.5f / static_cast<float>(count);
  if (y >= 1.0f) y -= 1.0f;
}

Vec3 shadeBallSample(const BallShader& shader, const Studio& studio, const Ray& ray, int k, float footprint,
                     bool& nonFinite) {
  ShadedPoint p;
  if (!shadePoint(shader, studio, ray, footprint, p)) return studioBackdrop(ray.origin, ray.direction);
  SampleLights lights;
  if (shader.lighting) studio.lightsFor(k, p.hit.normal, p.normal, -ray.direction, p.roughness, lights);
  return lightPoint(shader, studio, p, ray, p.normal, lights, nonFinite);
}

bool forEachTask(size_t count, unsigned threads, const std::function<void(size_t)>& task, std::string& problem) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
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
