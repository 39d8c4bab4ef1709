// computeLighting of the lighting model with every input connected to a
// value node, for 1, 4 and 16 lights and one or two specular lobes; and the
// module beside the plain anchor of PlainLighting.h on the same sample, at 0,
// 16 and 64 lights, from which bench/lighting_table.py derives the fixed cost
// per call and the cost per light and lobe of each.
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <memory>

#include "PlainLighting.h"
#include "ShaderTestHost.h"
#include "shaders/TCorvane.h"

using namespace shadertest;

namespace {
// One lighting model with all inputs connected and `lightCount` lights.
struct LightingSetup {
  LightingSetup(TMCCountedPtr<IMCUnknown> object, int lightCount, int lobes) : shader(std::move(object)) {
    // Input 9 at -1 keeps the second lobe off while still being sampled.
    const float values[corvane::kInputCount] = {0.5f, 0.3f, 0.8f, 0.7f, 0.6f, 0.9f, 0.4f, 0.5f, 0.2f,
                                                lobes == 2 ? 0.25f : -1.0f};
    for (size_t k = 0; k < corvane::kInputCount; ++k) {
      nodes.push_back(FakeShaderNode::value(values[k]));
      shader.connect(k, &nodes.back());
    }
    for (int i = 0; i < lightCount; ++i) records.lightList.lights.push_back(referenceLight(1 + i % 2));
  }
  LightingResult light() {
    LightingResult result = records.freshResult();
    shader.shader->computeLighting(result, records.context);
    return result;
  }

  std::deque<FakeShaderNode> nodes;
  HostedShader shader;
  LightingRecords records;
};

TMCCountedPtr<IMCUnknown> moduleShader() {
  testAllocator();
  return TMCCountedPtr<IMCUnknown>::adopt(createComponent(TCorvane::kClassID));
}
TMCCountedPtr<IMCUnknown> plainShader() {
  testAllocator();
  return TMCCountedPtr<IMCUnknown>::adopt(static_cast<TBasicUnknown*>(new PlainCorvane()));
}

bool near(const TColor3& a, const TColor3& b) {
  auto close = [](float x, float y) { return std::fabs(x - y) <= 1e-4f * std::fabs(y) + 1e-7f; };
  return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

void timeLighting(benchmark::State& state, LightingSetup& setup, int lightCount, int lobes) {
  I3DExShader* lighting = setup.shader.shader.get();
  for (auto _ : state) {
    LightingResult result = setup.records.freshResult();
    lighting->computeLighting(result, setup.records.context);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
  }
  // Time per light and lobe (an inverted rate, printed in seconds with an SI prefix).
  if (lightCount > 0)
    state.counters["per_light_lobe"] = benchmark::Counter(
        lightCount * lobes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ComputeLighting(benchmark::State& state) {
  const int lightCount = static_cast<int>(state.range(0));
  const int lobes = static_cast<int>(state.range(1));
  LightingSetup setup(moduleShader(), lightCount, lobes);
  timeLighting(state, setup, lightCount, lobes);
}
BENCHMARK(BM_ComputeLighting)->ArgNames({"lights", "lobes"})->ArgsProduct({{1, 4, 16}, {1, 2}});

// The anchor and the module on the same sample. The anchor is checked
// against the module first, so that it cannot time less work than it should.
template <bool kPlain>
void BM_Lighting(benchmark::State& state) {
  const int lightCount = static_cast<int>(state.range(0));
  const int lobes = static_cast<int>(state.range(1));
  LightingSetup setup(kPlain ? plainShader() : moduleShader(), lightCount, lobes);
  LightingSetup other(kPlain ? moduleShader() : plainShader(), lightCount, lobes);
  const LightingResult a = setup.light();
  const LightingResult b = other.light();
  if (!near(a.ambient, b.ambient) || !near(a.diffuse, b.diffuse) || !near(a.specular, b.specular) ||
      a.lightFlags != b.lightFlags) {
    state.SkipWithError("the plain anchor and the module disagree");
    return;
  }
  timeLighting(state, setup, lightCount, lobes);
}
BENCHMARK_TEMPLATE(BM_Lighting, true)->Name("BM_PlainLighting")->ArgNames({"lights", "lobes"})
    ->ArgsProduct({{0, 16, 64}, {1, 2}});
BENCHMARK_TEMPLATE(BM_Lighting, false)->Name("BM_ModuleLighting")->ArgNames({"lights", "lobes"})
    ->ArgsProduct({{0, 16, 64}, {1, 2}});
}  // namespace

BENCHMARK_MAIN();
