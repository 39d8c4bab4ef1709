#include "preview/BallRenderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "scene/HostComponents.h"
#include "preview/Studio.h"
#include "preview/ToneMap.h"

namespace host::preview {

namespace {
constexpr int kBandRows = 16;

// The module's lighting shader, also behind the host's "stuv" wrappers.
I3DExShader* lightingShaderOf(IHostShaderNode* node) {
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

Vec3 finite(Vec3 c) {
  const auto f = [](float x) { return std::isfinite(x) && x > 0.0f ? x : 0.0f; };
  return {f(c.x), f(c.y), f(c.z)};
}

void renderRows(const BallShader& shader, const BallCamera& camera, int begin, int end, LinearImage& image) {
  for (int y = begin; y < end; ++y)
    for (int x = 0; x < image.size; ++x)
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.size) + static_cast<size_t>(x)] =
          shadeBallPixel(shader, camera, x, y);
}
}  // namespace

BallShader ballShaderFor(IHostShaderNode* root, I3DExShader* fallback) {
  I3DExShader* lighting = lightingShaderOf(root);
  return {root, lighting ? lighting : fallback};
}

Vec3 composeLighting(const LightingResult& lit) {
  return toVec(lit.ambient) + toVec(lit.diffuse) + toVec(lit.specular);
}

Vec3 shadeBallPixel(const BallShader& shader, const BallCamera& camera, int x, int y) {
  const Ray ray = camera.ray(x, y);
  BallHit hit;
  if (!hitBall(ray, hit)) return studioBackdrop(ray.origin, ray.direction);

  SurfaceFrame frame{toVector(hit.tangent), toVector(hit.bitangent)};
  ShadingInput input{};
  input.position = toVector(hit.position);
  input.normal = toVector(hit.normal);
  input.u = hit.u;
  input.v = hit.v;
  input.hostData = &frame;
  ShadingResult shading = defaultShading(input.normal);
  if (shader.root) shader.root->doShade(shading, input, nullptr);

  Vec3 light{};
  if (shader.lighting) {
    const StudioLightList lights(hit.normal, toVec(shading.surface.normal));
    const RenderOptions options{};
    const AmbientSource ambient{studioAmbient()};
    const RayRecord rayRecord{toVector(ray.origin), toVector(ray.direction)};
    const LightingContext context{1u, &options, &ambient, &lights, &rayRecord, &input};
    LightingResult lit{};
    lit.surface = &shading.surface;
    shader.lighting->computeLighting(lit, context);
    light = composeLighting(lit);
  }

  // Reflection of the sky, then what is seen through the ball.
  const ReflectionSample& reflection = shading.reflection;
  if (reflection.reflectionLevel > 0.0f) {
    const Vec3 n = toVec(shading.surface.normal);
    const Vec3 mirrored = ray.direction - n * (2.0f * dot(ray.direction, n));
    light += studioSky(mirrored, reflection.reflectionBlur) * toVec(reflection.reflectionColor) *
             reflection.reflectionLevel;
  }
  if (shading.transmission > 0.0f) {
    const Ray through = throughBall(hit, ray.direction, shading.refractionIndex);
    light += studioBackdrop(through.origin, through.direction) * toVec(shading.transmissionColor) *
             std::min(1.0f, shading.transmission);
  }
  const float alpha = std::clamp(shading.surface.color.a, 0.0f, 1.0f);
  if (alpha < 1.0f) light = mix(studioBackdrop(hit.position, ray.direction), light, alpha);
  return finite(light);
}

void forEachTask(size_t count, unsigned threads, const std::function<void(size_t)>& task) {
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next++; i < count; i = next++) task(i);
  };
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const size_t workers = std::min<size_t>(threads, count);
  std::vector<std::thread> pool;
  for (size_t i = 1; i < workers; ++i) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
}

std::vector<LinearImage> renderBalls(const std::vector<BallShader>& shaders, int size, unsigned threads) {
  std::vector<LinearImage> images(shaders.size());
  for (LinearImage& image : images) {
    image.size = size;
    image.pixels.assign(static_cast<size_t>(size) * static_cast<size_t>(size), Vec3{});
  }
  const BallCamera camera(size);
  const size_t bands = static_cast<size_t>((size + kBandRows - 1) / kBandRows);
  forEachTask(shaders.size() * bands, threads, [&](size_t task) {
    const size_t ball = task / bands;
    const int begin = static_cast<int>(task % bands) * kBandRows;
    const int end = std::min(size, begin + kBandRows);
    std::thread([&, ball, begin, end] { renderRows(shaders[ball], camera, begin, end, images[ball]); }).join();
  });
  return images;
}

std::vector<uint8> displayBytes(const LinearImage& image) {
  std::vector<uint8> bytes;
  bytes.reserve(image.pixels.size() * 3);
  for (const Vec3& c : image.pixels) {
    bytes.push_back(displayByte(c.x));
    bytes.push_back(displayByte(c.y));
    bytes.push_back(displayByte(c.z));
  }
  return bytes;
}

}  // namespace host::preview
