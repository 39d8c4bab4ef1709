// A scene file dropped on the data component of an object: 10,000 materials
// onto an object with 10,000 shading domains (each material's id is one
// domain's name), against the anchor of the same file onto an object with
// one domain. The import is the same; what differs is matching the master
// shaders to domains, which must stay linear: at most twice the anchor.
// (The headless host finds a domain by its ID in a list, so its own part of
// setting 10,000 domains grows with their square.)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scene/HostSceneObjects.h"
#include "session/HostSession.h"
#include "LinkedModule.h"

namespace {

constexpr int kMaterials = 10000;

std::string materialId(int i) { return "Material_" + std::to_string(i); }

const std::string& scenePath() {
  static const std::string path = [] {
    // Layered materials with a few channels each, as a figure's are.
    std::string text = R"({"scene": {"materials": [)";
    for (int i = 0; i < kMaterials; ++i) {
      text += std::string(i ? ", " : "") + R"({"id": ")" + materialId(i) +
              R"(", "extra": [{"type": "studio/material/uber_iray", "channels": [)";
      text += R"({"channel": {"id": "Diffuse Color", "current_value": [0.8, 0.6, 0.5]}},)";
      text += R"({"channel": {"id": "Glossy Layered Weight", "current_value": 0.5}},)";
      text += R"({"channel": {"id": "Glossy Roughness", "current_value": 0.4}},)";
      text += R"({"channel": {"id": "Metallic Weight", "current_value": 0.2}},)";
      text += R"({"channel": {"id": "Top Coat Weight", "current_value": 0.3}}]}]})";
    }
    text += "]}}";
    const std::string p = (std::filesystem::temp_directory_path() / "pbr_drop_bench.qmx").string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }();
  return path;
}

struct Measured {
  double seconds = 0;
  int runs = 0;
};
Measured gOneDomain;
Measured gEveryDomain;

// One drop of the file on an object with `domains` domains; the seconds of
// the drop alone.
double dropOnce(benchmark::State& state, int domains) {
  host::Session session(testing_support::linkedModule());
  std::string error;
  if (!session.start(error)) state.SkipWithError(error.c_str());
  std::vector<std::string> names;
  for (int i = 0; i < domains; ++i) names.push_back(materialId(domains == 1 ? kMaterials / 2 : i));
  auto list = host::makeHostObject<host::HostShadingDomains>(names);
  auto object = host::makeHostObject<host::HostSceneObject>(7, list);
  session.scene().objects.emplace_back(static_cast<IHostSceneObject*>(object.get()));
  double seconds = 0;
  {
    TMCCountedPtr<I3DExDataComponent> component = session.create<I3DExDataComponent>(host::classids::kDataComp);
    TMCCountedPtr<IExDataExchanger> exchanger = component.query<IExDataExchanger>();
    if (!component || !exchanger) state.SkipWithError("no data component");
    component->acceptOwner(static_cast<IHostSceneObject*>(object.get()), 0, 0);
    auto* droppedPath = static_cast<TMCString*>(exchanger->dialogDataAddress());
    *droppedPath = TMCString(scenePath().c_str());

    const auto t0 = std::chrono::steady_clock::now();
    exchanger->dialogDataChanged(0, nullptr);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    if (session.scene().masterShaders.size() != static_cast<size_t>(kMaterials))
      state.SkipWithError("not every material was made");
    for (const auto& d : list->domains)
      if (d.set != host::HostShadingDomains::Set::Shader) state.SkipWithError("a domain was left unset");
  }
  object.reset();
  list.reset();
  std::vector<std::string> problems;
  if (session.teardown(problems) != host::Teardown::Clean) state.SkipWithError("teardown found leaks");
  return seconds;
}

void timeDrops(benchmark::State& state, int domains, Measured& m) {
  for (auto _ : state) {
    state.PauseTiming();
    const double seconds = dropOnce(state, domains);
    m.seconds += seconds;
    ++m.runs;
    state.SetIterationTime(seconds);
    state.ResumeTiming();
  }
}

void BM_DropOntoOneDomain(benchmark::State& state) { timeDrops(state, 1, gOneDomain); }
void BM_DropOntoEveryDomain(benchmark::State& state) { timeDrops(state, kMaterials, gEveryDomain); }

BENCHMARK(BM_DropOntoOneDomain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DropOntoEveryDomain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  scenePath();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gOneDomain.runs && gEveryDomain.runs) {
    const double one = gOneDomain.seconds / gOneDomain.runs;
    const double every = gEveryDomain.seconds / gEveryDomain.runs;
    std::printf("%d materials: onto %d domains %.1f ms / onto one domain %.1f ms = %.2f (at most 2.0)\n", kMaterials,
                kMaterials, every * 1e3, one * 1e3, every / one);
  }
  return 0;
}
