// computeLighting of the lighting model with every input connected to a
// value node, for 1, 4 and 16 lights and one or two specular lobes.
#include <benchmark/benchmark.h>

#include <deque>

#include "ShaderTestHost.h"
#include "shaders/TCorvane.h"

using namespace shadertest;

namespace {
void BM_ComputeLighting(benchmark::State& state) {
  const int lightCount = static_cast<int>(state.range(0));
  const int lobes = static_cast<int>(state.range(1));

  std::deque<FakeShaderNode> nodes;
  HostedShader shader(TCorvane::kClassID);
  // Input 9 at -1 keeps the second lobe off while still being sampled.
  const float values[corvane::kInputCount] = {0.5f, 0.3f, 0.8f, 0.7f, 0.6f, 0.9f, 0.4f, 0.5f, 0.2f,
                                              lobes == 2 ? 0.25f : -1.0f};
  for (size_t k = 0; k < corvane::kInputCount; ++k) {
    nodes.push_back(FakeShaderNode::value(values[k]));
    shader.connect(k, &nodes.back());
  }

  LightingRecords records;
  for (int i = 0; i < lightCount; ++i) records.lightList.lights.push_back(referenceLight(1 + i % 2));
  I3DExShader* lighting = shader.shader.get();

  for (auto _ : state) {
    LightingResult result = records.freshResult();
    lighting->computeLighting(result, records.context);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
  }
  // Time per light and lobe (an inverted rate, printed in seconds with an SI prefix).
  state.counters["per_light_lobe"] = benchmark::Counter(
      lightCount * lobes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ComputeLighting)->ArgNames({"lights", "lobes"})->ArgsProduct({{1, 4, 16}, {1, 2}});
}  // namespace

BENCHMARK_MAIN();
