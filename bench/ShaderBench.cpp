// computeLighting of the lighting model with every input connected to a
// value node, for 1, 4 and 16 lights and one or two specular lobes; and the
// module beside the plain anchor of PlainLighting.h on the same sample, at 0,
// 1, 2, 4, 16 and 64 lights, from which bench/lighting_table.py derives the
// fixed cost per call and the cost per light and lobe of each. The module
// runs the lane path it chose at load (BM_ModuleLighting) and each lane path
// the processor supports, forced (BM_LanesLighting, lanes:4 and lanes:8).
// Every side is handed the same plain light list.
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "MCErrorTranslator.h"
#include "PlainLighting.h"
#include "ShaderTestHost.h"
#include "shaders/TCorvane.h"

using namespace shadertest;

namespace {
// A light list that only hands out its lights, as a renderer's does: the
// test host's list also keeps the query flag of every sample in an atomic,
// which both sides would pay for.
class PlainLightList final : public ILightList {
 public:
  int32 count() const override { return static_cast<int32>(fLights.size()); }
  bool sample(LightSample& light, int32 index, const LightingContext&, uint8, bool) const override {
    const host::HostLight& l = fLights[static_cast<size_t>(index)];
    light.flag = l.flag;
    if (!l.accepted) return false;
    light.color = l.color;
    light.altColor = l.altColor;
    light.direction = l.direction;
    return true;
  }
  std::vector<host::HostLight> fLights;
};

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
    for (int i = 0; i < lightCount; ++i) plainLights.fLights.push_back(referenceLight(1 + i % 2));
    records.context.lights = &plainLights;
  }
  LightingResult light() {
    LightingResult result = records.freshResult();
    shader.shader->computeLighting(result, records.context);
    return result;
  }

  std::deque<FakeShaderNode> nodes;
  HostedShader shader;
  PlainLightList plainLights;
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

// The module's lighting model on one lane path, whatever it chose at load.
class LanePathCorvane final : public TCorvane {
 public:
  explicit LanePathCorvane(pbr::LanePath path) : fPath(path) {}
  // Guarded as the module's computeLighting is, so that both cost the same.
  void computeLighting(LightingResult& result, const LightingContext& context) noexcept override {
    mcsdk::guardedVoid([&] { computeLightingOn(fPath, result, context); }, [&] { unlit(result); });
  }

 private:
  pbr::LanePath fPath;
};
TMCCountedPtr<IMCUnknown> lanePathShader(pbr::LanePath path) {
  testAllocator();
  return TMCCountedPtr<IMCUnknown>::adopt(static_cast<TBasicUnknown*>(new LanePathCorvane(path)));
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
void timeBeside(benchmark::State& state, TMCCountedPtr<IMCUnknown> timed, TMCCountedPtr<IMCUnknown> other,
                int lightCount, int lobes) {
  LightingSetup setup(std::move(timed), lightCount, lobes);
  LightingSetup check(std::move(other), lightCount, lobes);
  const LightingResult a = setup.light();
  const LightingResult b = check.light();
  if (!near(a.ambient, b.ambient) || !near(a.diffuse, b.diffuse) || !near(a.specular, b.specular) ||
      a.lightFlags != b.lightFlags) {
    state.SkipWithError("the plain anchor and the module disagree");
    return;
  }
  timeLighting(state, setup, lightCount, lobes);
}

template <bool kPlain>
void BM_Lighting(benchmark::State& state) {
  const int lightCount = static_cast<int>(state.range(0));
  const int lobes = static_cast<int>(state.range(1));
  timeBeside(state, kPlain ? plainShader() : moduleShader(), kPlain ? moduleShader() : plainShader(), lightCount,
             lobes);
}

void BM_LanesLighting(benchmark::State& state) {
  const auto path = static_cast<pbr::LanePath>(state.range(0));
  if (!pbr::laneSupported(path)) {
    state.SkipWithError((std::string("this processor or system lacks ") + pbr::lanePathName(path)).c_str());
    return;
  }
  timeBeside(state, lanePathShader(path), plainShader(), static_cast<int>(state.range(1)),
             static_cast<int>(state.range(2)));
}

constexpr int64_t kLights[] = {0, 1, 2, 4, 16, 64};
BENCHMARK_TEMPLATE(BM_Lighting, true)->Name("BM_PlainLighting")->ArgNames({"lights", "lobes"})
    ->ArgsProduct({{std::begin(kLights), std::end(kLights)}, {1, 2}});
BENCHMARK_TEMPLATE(BM_Lighting, false)->Name("BM_ModuleLighting")->ArgNames({"lights", "lobes"})
    ->ArgsProduct({{std::begin(kLights), std::end(kLights)}, {1, 2}});
BENCHMARK(BM_LanesLighting)->ArgNames({"lanes", "lights", "lobes"})
    ->ArgsProduct({{4, 8}, {std::begin(kLights), std::end(kLights)}, {1, 2}});
}  // namespace

BENCHMARK_MAIN();
