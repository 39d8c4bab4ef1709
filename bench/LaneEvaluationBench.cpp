// The eight-lane evaluation of the lighting model alone: evaluateEightAtATime
// handed lights already gathered into its lane layout, without the light
// list's calls, the gathering and the sums of the whole call. It reports
// cycles per light beside the arithmetic floor of the operations that the
// counting lane type finds (LaneOpCount.h): the multiply, add and other
// lane operations on two pipes, eight lanes at a time, the divider apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "LaneOpCount.h"
#include "shaders/CorvaneLights.h"
#include "shaders/LanePaths.h"

namespace {

// Nanoseconds per core cycle, from a chain of dependent integer adds (one
// cycle each); the fastest of a few tries, so that a pause does not count.
double nanosecondsPerCycle() {
  static const double measured = [] {
    double best = 1e9;
    for (int attempt = 0; attempt < 5; ++attempt) {
      constexpr int64_t kRounds = 2'000'000;
      int64_t x = 0;
      const auto start = std::chrono::steady_clock::now();
      for (int64_t i = 0; i < kRounds; ++i)
        __asm__ volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                         "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
                         : "+r"(x));
      const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count() / (8.0 * kRounds));
    }
    return best;
  }();
  return measured;
}

// A shading point seen at a slant, with a top coat and anisotropic lobes.
corvane::LightingConstants sampleConstants(int lobes) {
  namespace brdf = pbr::brdf;
  using pbr::float3;
  corvane::LightingConstants k{};
  k.normal = pbr::normalizedAbove(float3{0.2f, 0.3f, 0.9f});
  k.view = pbr::normalizedAbove(float3{-0.1f, 0.5f, 0.8f});
  k.tangent = pbr::normalizedAbove(pbr::cross(k.normal, float3{1.0f, 0.0f, 0.0f}));
  k.bitangent = pbr::normalizedAbove(pbr::cross(k.normal, k.tangent));
  const float nDotV = pbr::dot(k.normal, k.view);
  k.diffuseFactor = 0.9f;
  k.topCoatScale = 0.25f * 0.6f;
  k.topCoatViewShadowing = brdf::topCoatShadowingFactor(nDotV);
  k.topCoatShape = brdf::gtr1Shape(brdf::topCoatAlpha(0.7f));
  k.nonMetal = 0.6f;
  k.lobeCount = lobes;
  for (int j = 0; j < lobes; ++j) {
    brdf::LobeConstants& lobe = k.lobes[j];
    lobe.roughness = j == 0 ? 0.5f : 0.8f;
    lobe.weight = lobes == 1 ? 1.0f : 0.5f;
    lobe.alpha = brdf::anisotropicRoughness(lobe.roughness, 0.2f);
    lobe.nDotV = nDotV;
    lobe.fresnelView = brdf::schlickWeight(nDotV);
    lobe.viewShadowing = brdf::smithGgxAnisotropicFactor(nDotV, pbr::dot(k.view, k.tangent),
                                                         pbr::dot(k.view, k.bitangent), lobe.alpha);
  }
  k.altLight = false;
  return k;
}

void BM_LaneEvaluation(benchmark::State& state) {
  if (!pbr::laneSupported(pbr::LanePath::avx2)) {
    state.SkipWithError("this processor or system lacks avx2");
    return;
  }
  const int lightCount = static_cast<int>(state.range(0));
  const int lobes = static_cast<int>(state.range(1));
  const corvane::LightingConstants k = sampleConstants(lobes);
  alignas(32) float x[corvane::kBatchCapacity], y[corvane::kBatchCapacity], z[corvane::kBatchCapacity];
  alignas(16) float color[corvane::kBatchCapacity][4];
  for (int i = 0; i < corvane::kBatchCapacity; ++i) {
    x[i] = 0.1f * static_cast<float>(i % 5) - 0.2f;
    y[i] = 0.3f - 0.05f * static_cast<float>(i % 7);
    z[i] = 1.0f + 0.1f * static_cast<float>(i);
    for (int c = 0; c < 3; ++c) color[i][c] = 0.5f + 0.1f * static_cast<float>(c);
    color[i][3] = 0.0f;
  }
  const corvane::BatchLights lights{x, y, z, color, color, lightCount};
  corvane::LaneSums sums{};
  for (auto _ : state) {
    corvane::evaluateEightAtATime(lights, k, sums);
    benchmark::DoNotOptimize(sums);
    benchmark::ClobberMemory();
  }
  // Cycles per light: the time per light (an inverted rate) times the clock.
  state.counters["cycles_per_light"] =
      benchmark::Counter(lightCount * nanosecondsPerCycle() * 1e-9,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  const LaneOps ops = countLaneOps(lobes, false);
  state.counters["floor_cycles_per_light"] = ops.pipeOps() / 16.0;
  state.counters["pipe_ops"] = ops.pipeOps();
  state.counters["mul"] = ops.mul;
  state.counters["add"] = ops.add;
  state.counters["div"] = ops.div;
  state.counters["sqrt"] = ops.sqrt;
  state.counters["GHz"] = 1.0 / nanosecondsPerCycle();
}
BENCHMARK(BM_LaneEvaluation)->ArgNames({"lights", "lobes"})->ArgsProduct({{8, 16}, {1, 2}});

}  // namespace
