/*
 * Computes linear-light pictures of the ball by casting rays through each pixel and averaging what
 * they see. Work goes from renderBalls, which cuts the images into bands, through forEachTask to
 * renderBand and then shadeBallSample, which turns one ray into one colour. A sample is built in a
 * fixed order, since the tree must fill the surface before lights, reflection, transmission and
 * opacity can use it. Threads share the shaders, studio and camera but write to separate rows and
 * counters, so no lock is taken. The counters are summed after the threads are joined.
 */
#include "preview/BallRenderer.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "scene/HostComponents.h"
#include "preview/ToneMap.h"

namespace host::preview {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr int kBandRows = 16;

// The module's lighting shader, also behind the host's "stuv" wrappers.
I3DExShader* lightingShaderOf(IHostShaderNode* node) {
  // The limit ends the walk if wrappers refer to one another in a circle; a chain of 64 wrappers
  // counts as holding no lighting shader.
  for (int depth = 0; node && depth < 64; ++depth) {
    if (auto* module = dynamic_cast<ModuleShaderNode*>(node)) {
      if (module->code == fourCC("Crvl")) return module->shader();
      return nullptr;
    }
    auto* component = dynamic_cast<ComponentNode*>(node);
    if (!component || component->code != fourCC("stuv")) return nullptr;
    node = component->paramNode(fourCC("shch"));
  }
  return nullptr;
}

bool isFinite(Vec3 c) { return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z); }
Vec3 positive(Vec3 c) { return {std::fmax(c.x, 0.0f), std::fmax(c.y, 0.0f), std::fmax(c.z, 0.0f)}; }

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
  // An index that is zero, negative or not finite is taken as 1, which gives f0 = 0. For 1.5, f0 =
  // (0.5 / 2.5)^2 = 0.04: 4% is reflected head-on, rising to 100% at the edge.
  const float n = std::isfinite(refractionIndex) && refractionIndex > 0.0f ? refractionIndex : 1.0f;
  const float f0 = ((n - 1.0f) / (n + 1.0f)) * ((n - 1.0f) / (n + 1.0f));
  const float m = 1.0f - std::clamp(cosine, 0.0f, 1.0f);
  return f0 + (1.0f - f0) * m * m * m * m * m;
}

struct Band {
  size_t ball;
  int begin, end;
};

void renderBand(const BallShader& shader, const Studio& studio, const BallCamera& camera, const Band& band,
                LinearImage& image, size_t& nonFinite) {
  const int samples = studio.samples();
  const int outline = outlineSamples(samples);
  for (int y = band.begin; y < band.end; ++y)
    for (int x = 0; x < image.size; ++x) {
      const int count = camera.onOutline(x, y) ? outline : samples;
      // Each sample filters textures over the whole pixel: the few samples
      // of a pixel cannot average a pattern finer than it.
      const float footprint = camera.pixelSpan();
      Vec3 sum{};
      for (int k = 0; k < count; ++k) {
        float sx = 0.5f, sy = 0.5f;
        samplePosition(k, count, sx, sy);
        bool bad = false;
        sum += shadeBallSample(shader, studio, camera.rayAt(static_cast<float>(x) + sx, static_cast<float>(y) + sy),
                               k, footprint, bad);
        // The count goes to the band's own counter, not to the image, because other threads may be
        // drawing bands of the same ball.
        nonFinite += bad ? 1 : 0;
      }
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.size) + static_cast<size_t>(x)] =
          sum * (1.0f / static_cast<float>(count));
    }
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
  // With count 4, sample 1 lies at x = 1.5 / 4 = 0.375 and y = 0.5 + 0.125 = 0.625.
  y = radicalInverse(static_cast<unsigned>(k)) + 0.5f / static_cast<float>(count);
  if (y >= 1.0f) y -= 1.0f;
}

Vec3 shadeBallSample(const BallShader& shader, const Studio& studio, const Ray& ray, int k, float footprint,
                     bool& nonFinite) {
  BallHit hit;
  if (!hitBall(ray, hit)) return studioBackdrop(ray.origin, ray.direction);

  // The sample's extent on the surface, in texture coordinates: u runs once
  // round half a circle of latitude, v from pole to pole.
  const float distance = length(hit.position - ray.origin);
  // The floor keeps the footprint bounded where the ray grazes the ball: the division by
  // sqrt(0.05) below widens it about 4.5 times at most.
  const float facing = std::fmax(0.05f, -dot(ray.direction, hit.normal));
  const float across = std::sqrt(hit.normal.x * hit.normal.x + hit.normal.z * hit.normal.z);
  const float extent = footprint * distance / std::sqrt(facing);
  SurfaceFrame frame{toVector(hit.tangent), toVector(hit.bitangent)};
  frame.lengthOfU = kPi * across;
  frame.lengthOfV = kPi;
  // `across` shrinks to 0 at the poles, so the divisor has a floor, and the result is capped at 1,
  // the whole width of the texture.
  frame.footprintU = std::fmin(1.0f, extent / std::fmax(frame.lengthOfU, 1e-4f));
  frame.footprintV = std::fmin(1.0f, extent / frame.lengthOfV);

  ShadingInput input{};
  input.position = toVector(hit.position);
  input.normal = toVector(hit.normal);
  input.u = hit.u;
  input.v = hit.v;
  // The input holds a pointer to the local frame, which must outlive both the tree's shading and
  // the lighting call further down.
  input.hostData = &frame;
  // The defaults come first so that a null root still leaves a complete surface to light.
  ShadingResult shading = defaultShading(input.normal);
  if (shader.root) shader.root->doShade(shading, input, nullptr);
  // From here `n` is the normal the tree may have changed, while hit.normal remains that of the
  // ball itself. The lights are given both.
  const Vec3 n = toVec(shading.surface.normal);

  Vec3 light{};
  if (shader.lighting) {
    SampleLights sampleLights;
    studio.lightsFor(k, hit.normal, n, -ray.direction, 1.0f - shading.surface.glossiness, sampleLights);
    const StudioLightList lights(sampleLights, hit.normal, n);
    const RenderOptions options{};
    const AmbientSource ambient{studio.ambient()};
    const RayRecord rayRecord{toVector(ray.origin), toVector(ray.direction)};
    const LightingContext context{1u, &options, &ambient, &lights, &rayRecord, &input};
    LightingResult lit{};
    // The lighting shader reads the surface through this pointer, so `shading` has to stay in
    // place until the call returns.
    lit.surface = &shading.surface;
    shader.lighting->computeLighting(lit, context);
    light = composeLighting(lit);
  }

  // What the surface reflects of the environment, then what is seen
  // through the ball (glass reflects by Fresnel's law as well).
  const Vec3 mirrored = ray.direction - n * (2.0f * dot(ray.direction, n));
  const ReflectionSample& reflection = shading.reflection;
  if (reflection.reflectionLevel > 0.0f)
    light += studio.environment().radiance(mirrored, reflection.reflectionBlur) * toVec(reflection.reflectionColor) *
             reflection.reflectionLevel;
  // Transmission is added to the light so far and does not replace it. `mirror` and 1 - `mirror`
  // split the ray's light: head-on at index 1.5, 0.04 comes from the environment and 0.96 from the
  // backdrop behind the ball, both then scaled by `clear`.
  if (shading.transmission > 0.0f) {
    const float clear = std::min(1.0f, shading.transmission);
    const float mirror = schlickReflectance(-dot(ray.direction, n), shading.refractionIndex);
    const Ray through = throughBall(hit, ray.direction, shading.refractionIndex);
    light += (studioBackdrop(through.origin, through.direction) * toVec(shading.transmissionColor) * (1.0f - mirror) +
              studio.environment().radiance(mirrored, 0.0f) * mirror) *
             clear;
  }
  const float alpha = std::clamp(shading.surface.color.a, 0.0f, 1.0f);
  if (alpha < 1.0f) light = mix(studioBackdrop(hit.position, ray.direction), light, alpha);
  // This test must come before positive(), because fmax(NaN, 0) returns 0 and would turn a bad
  // result into plain black.
  if (!isFinite(light)) {
    nonFinite = true;
    return kMissingMagenta;
  }
  return positive(light);
}

bool forEachTask(size_t count, unsigned threads, const std::function<void(size_t)>& task, std::string& problem) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // No more workers than tasks, but at least one, so that the step in `share` is not zero. With 10
  // tasks and 4 workers, the second thread runs tasks 1, 5 and 9.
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
  // Threads already started are joined after a failure too: they use this call's locals by
  // reference, and destroying a joinable std::thread ends the program.
  for (std::thread& t : pool) t.join();
  return started;
}

bool renderBalls(const std::vector<BallShader>& shaders, const Studio& studio, int size, unsigned threads,
                 std::vector<LinearImage>& images, std::string& problem) {
  images.assign(shaders.size(), LinearImage{});
  for (LinearImage& image : images) {
    image.size = size;
    // The pixels are allocated before a thread starts, so the buffers do not move while bands are
    // being written.
    image.pixels.assign(static_cast<size_t>(size) * static_cast<size_t>(size), Vec3{});
  }
  const BallCamera camera(size);
  // Rounds up so that the last rows get a band: size 40 gives 55 / 16 = 3 bands, the third cut
  // short to rows 32 to 39. Task 4 is then ball 1, rows 16 to 31.
  const size_t bandsPerBall = static_cast<size_t>((size + kBandRows - 1) / kBandRows);
  std::vector<size_t> nonFinite(shaders.size() * bandsPerBall, 0);
  const bool done = forEachTask(shaders.size() * bandsPerBall, threads, [&](size_t task) {
    const size_t ball = task / bandsPerBall;
    const int begin = static_cast<int>(task % bandsPerBall) * kBandRows;
    renderBand(shaders[ball], studio, camera, {ball, begin, std::min(size, begin + kBandRows)}, images[ball],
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
