// A preview pixel against one computeLighting call with the same
// environment lights, in the same run, for each master shader of the sample
// scene: a pixel is several samples, each one call, and the renderer's own
// work (rays, shading the tree, choosing the sample's lights, reflections,
// backdrop, tone curve) should cost little beside the lighting it asks for.
//
//   pixel/NAME/samples:N
//                  one ball of NAME at 128 px on one thread, tone mapped, in
//                  the default studio at N samples per pixel (the default;
//                  --samples=N adds others); counters: time per image pixel
//                  (the figure to set beside N times lighting/NAME), per
//                  pixel on the ball, and per sample of a pixel on the ball
//   lighting/NAME  computeLighting of NAME's lighting shader on the surface
//                  sample of the ball's middle, with the list of lights the
//                  studio hands out there, for each sample of the pixel in
//                  turn
//   lights/NAME    the studio choosing those lights, for the four samples of
//                  a pixel at once (a part of pixel/NAME); counter: per
//                  sample
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "PBRContract.h"
#include "scene/HostComponents.h"
#include "session/HostSession.h"
#include "BallMiddle.h"
#include "LinkedModule.h"
#include "preview/BallRenderer.h"
#include "preview/Studio.h"
#include "scene/TextureDecoder.h"

namespace {

namespace pv = host::preview;
constexpr int kSize = 128;

struct Material {
  std::string name;
  pv::BallShader shader;
};

int ballPixels(int size) {
  const pv::BallCamera camera(size);
  int n = 0;
  pv::BallHit hit;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) n += pv::hitBall(camera.ray(x, y), hit) ? 1 : 0;
  return n;
}

// The default studio at `samples` samples per pixel (made once each).
const pv::Studio& studioWith(int samples) {
  static std::map<int, std::unique_ptr<pv::Studio>> studios;
  if (samples == pv::kDefaultSamples) return pv::Studio::standard();
  std::unique_ptr<pv::Studio>& studio = studios[samples];
  if (!studio) studio = std::make_unique<pv::Studio>(pv::Studio::standard().sharedEnvironment(), samples);
  return *studio;
}

void pixel(benchmark::State& state, const pv::BallShader shader) {
  const std::vector<pv::BallShader> one = {shader};
  const pv::Studio& studio = studioWith(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<pv::LinearImage> image;
    std::string problem;
    pv::renderBalls(one, studio, kSize, 1, image, problem);
    const std::vector<uint8> shown = pv::displayBytes(image.front());
    benchmark::DoNotOptimize(shown.data());
  }
  state.counters["per_pixel"] =
      benchmark::Counter(kSize * kSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["per_ball_pixel"] = benchmark::Counter(
      ballPixels(kSize), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["per_sample"] =
      benchmark::Counter(static_cast<double>(ballPixels(kSize)) * studio.samples(),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The middle of the ball, shaded as the renderer shades it.
struct BallMiddle {
  explicit BallMiddle(const pv::BallShader& shader)
      : input(preview_test::middleOfBall(frame)), shading(host::defaultShading(input.normal)) {
    if (shader.root) shader.root->doShade(shading, input, nullptr);
    normal = pv::toVec(shading.surface.normal);
    // The top coat the renderer aims lights at, read as it reads it.
    if (shader.coatWeight && host::sampleNodeValue(shader.coatWeight, 0.0f, &input) > 0.0f)
      coat = host::sampleNodeValue(shader.coatGlossiness, 0.5f, &input);
  }
  float roughness() const { return 1.0f - shading.surface.glossiness; }
  float coat = pv::kNoCoat;
  host::SurfaceFrame frame;
  ShadingInput input;
  ShadingResult shading;
  pv::Vec3 normal;
};

void lighting(benchmark::State& state, const pv::BallShader shader) {
  // Lit in turn by the lights of each sample of its pixel.
  BallMiddle middle(shader);
  ShadingInput& input = middle.input;
  ShadingResult& shading = middle.shading;
  const pv::Studio& studio = pv::Studio::standard();
  const pv::Vec3 n = middle.normal;
  std::vector<pv::SampleLights> handed(static_cast<size_t>(studio.samples()));
  for (int k = 0; k < studio.samples(); ++k)
    studio.lightsFor(k, {0, 0, 1}, n, {0, 0, 1}, middle.roughness(), handed[static_cast<size_t>(k)], middle.coat);
  std::vector<pv::StudioLightList> lists;
  for (const pv::SampleLights& set : handed) lists.emplace_back(set);
  const RenderOptions options{};
  const AmbientSource ambient{studio.ambient()};
  const RayRecord ray{{0, 0, 4}, {0, 0, -1}};
  std::vector<LightingContext> contexts;
  for (const pv::StudioLightList& list : lists) contexts.push_back({1u, &options, &ambient, &list, &ray, &input});
  size_t k = 0;
  for (auto _ : state) {
    LightingResult lit{};
    lit.surface = &shading.surface;
    shader.lighting->computeLighting(lit, contexts[k]);
    k = k + 1 < contexts.size() ? k + 1 : 0;
    benchmark::DoNotOptimize(lit);
    benchmark::ClobberMemory();
  }
}

void lights(benchmark::State& state, const pv::BallShader shader) {
  const BallMiddle middle(shader);
  const pv::Studio& studio = pv::Studio::standard();
  const pv::Vec3 n = middle.normal;
  // The samples of a pixel, as the renderer asks for them: four at once.
  const pv::Studio::SamplePoint points[4] = {
      {{0, 0, 1}, n, {0, 0, 1}}, {{0, 0, 1}, n, {0, 0, 1}}, {{0, 0, 1}, n, {0, 0, 1}}, {{0, 0, 1}, n, {0, 0, 1}}};
  for (auto _ : state) {
    pv::SampleLights handed[4];
    studio.lightsFor(0, 4, points, middle.roughness(), handed, middle.coat);
    benchmark::DoNotOptimize(handed);
  }
  state.counters["per_sample"] =
      benchmark::Counter(4, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  // --samples=N,M,...: the samples per pixel of pixel/NAME (the default's
  // alone when not given).
  std::vector<int> sampleCounts;
  for (int i = 1; i < argc;) {
    const std::string arg = argv[i];
    if (arg.rfind("--samples=", 0) != 0) {
      ++i;
      continue;
    }
    for (size_t at = 10; at < arg.size();) {
      const size_t comma = std::min(arg.find(',', at), arg.size());
      const int n = std::atoi(arg.substr(at, comma - at).c_str());
      if (n < pv::kMinSamples || n > pv::kMaxSamples) {
        std::fprintf(stderr, "--samples: each count from %d to %d\n", pv::kMinSamples, pv::kMaxSamples);
        return 1;
      }
      sampleCounts.push_back(n);
      at = comma + 1;
    }
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
  }
  if (sampleCounts.empty()) sampleCounts.push_back(pv::kDefaultSamples);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int code = 0;
  {
    host::Session session(testing_support::linkedModule());
    std::string error;
    if (!session.start(error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    {
      session.sceneUtilities().folders.push_back(std::string(PBR_SOURCE_DIR) + "/examples/content/");
      session.dialogs().openAnswer = std::string(PBR_SOURCE_DIR) + "/examples/scenes/sample.qmx";
      TMCCountedPtr<I3DExSceneCommand> command = session.create<I3DExSceneCommand>(host::classids::kImportStudio);
      command->setContext(static_cast<IHostContext*>(&session.context()));
      command->prepare();
      TMCCountedPtr<host::ModuleShaderNode> fallback = session.shaderNode(pbrcontract::codes::kCorvane);
      host::TextureDecoder decoder;
      std::vector<Material> materials;
      for (const auto& master : session.scene().masterShaders) {
        decoder.attach(master->root.get());
        materials.push_back({master->name.value_or("unnamed"), pv::ballShaderFor(master->root.get(), fallback->shader())});
      }
      for (const Material& m : materials) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(("pixel/" + m.name).c_str(), pixel, m.shader);
        b->ArgName("samples")->Unit(benchmark::kMicrosecond)->UseRealTime();
        for (const int n : sampleCounts) b->Arg(n);
        benchmark::RegisterBenchmark(("lighting/" + m.name).c_str(), lighting, m.shader)->UseRealTime();
        benchmark::RegisterBenchmark(("lights/" + m.name).c_str(), lights, m.shader)->UseRealTime();
      }
      benchmark::RunSpecifiedBenchmarks();
    }
    std::vector<std::string> problems;
    if (session.teardown(problems) != host::Teardown::Clean) code = 3;
  }
  benchmark::Shutdown();
  return code;
}
