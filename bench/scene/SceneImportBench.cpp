// The whole scene-file import (read in chunks, parse, extract, convert
// every material into a master shader) against picojson's parse of the same
// text alone, on two generated scenes: the present one, whose bulk is
// unrelated geometry, and the material-bulk one, whose bulk is materials
// looking up their images in a content library.
//
// Memory is counted through this binary's global operator new and through
// the host allocator offered to the module (which takes its string buffers
// there); the parse alone is charged the text it parses as well.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include <picojson.h>

#include "GeneratedScene.h"
#include "session/HostSession.h"
#include "LinkedModule.h"

namespace {

// ---------------------------------------------------------------- counting

size_t gLive = 0;
// High-water mark of gLive; startPeak lowers it to the current level so that each measurement
// begins afresh.
size_t gPeak = 0;

// Charges a block at its malloc_usable_size, which can be more than was asked for; uncounted reads
// the same figure back from the block, so neither needs the requested size. Null, from a failed
// malloc, is not charged.
void counted(void* p) {
  if (!p) return;
  gLive += malloc_usable_size(p);
  if (gLive > gPeak) gPeak = gLive;
}
void uncounted(void* p) {
  if (p) gLive -= malloc_usable_size(p);
}
// Peak bytes above what is live now, from here to the next call of peakSince.
size_t startPeak() {
  // Callers subtract the returned base from gPeak afterwards: 60 MB live here and a later peak of
  // 200 MB make 140 MB.
  gPeak = gLive;
  return gLive;
}

// Both pairs of calls share take and give, so the module's blocks enter the same gLive and gPeak
// as those of operator new.
class CountingAllocator final : public IHostAllocator {
 public:
  MCErr QueryInterface(const MCGUID& iid, void** out) override {
    if (!sameGUID(iid, IHostAllocator::kIID) && !sameGUID(iid, IMCUnknown::kIID)) return mcerr::kNoInterface;
    *out = static_cast<IHostAllocator*>(this);
    return mcerr::kNoErr;
  }
  // The counts are constant because the one instance is a global that no release may destroy.
  uint32 AddRef() override { return 1; }
  uint32 Release() override { return 1; }
  void* allocate(size_t size) override { return take(size); }
  void free(void* block) override { give(block); }
  void* allocBlock(size_t size) override { return take(size); }
  void freeBlock(void* block) override { give(block); }

 private:
  static void* take(size_t size) {
    void* p = std::malloc(size ? size : 1);
    counted(p);
    return p;
  }
  static void give(void* p) {
    // The size is read from the block itself, so this has to come before the free.
    uncounted(p);
    std::free(p);
  }
};
CountingAllocator gAllocator;

// ---------------------------------------------------------------- the scenes

// A generated scene written to a file, with the content library its image
// references are looked up in (none for the present scene, whose one
// texture is never found).
struct BenchScene {
  const char* name;
  std::string text;
  std::string path;
  std::string content;
  size_t masterShaders = 0;
};

bool writeFile(const std::filesystem::path& path, const std::string& text) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

BenchScene& benchScene(int which) {
  static BenchScene scenes[2];
  BenchScene& scene = scenes[which];
  if (!scene.text.empty()) return scene;
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  if (which == 0) {
    scene.name = "present";
    scene.text = bench_scene::generateScene();
    scene.path = (temp / "pbr_scene_bench.qmx").string();
    scene.masterShaders = 2 * bench_scene::kMaterials;
  } else {
    bench_scene::HeavyScene bulk = bench_scene::generateMaterialBulkScene();
    scene.name = "material-bulk";
    scene.text = std::move(bulk.text);
    scene.path = (temp / "pbr_scene_bench_bulk.qmx").string();
    scene.content = (temp / "pbr_scene_bench_bulk_lib").string() + "/";
    scene.masterShaders = bench_scene::kBulkMaterials;
    for (const std::string& rest : bulk.foundImages)
      if (!writeFile(std::filesystem::path(scene.content) / "Runtime" / rest, "\n"))
        std::fprintf(stderr, "cannot write the content library under %s\n", scene.content.c_str());
  }
  if (!writeFile(scene.path, scene.text)) std::fprintf(stderr, "cannot write %s\n", scene.path.c_str());
  return scene;
}

struct Measured {
  double seconds = 0;
  size_t peakBytes = 0;
  int runs = 0;
};
// For each scene.
Measured gParse[2];
Measured gImport[2];
Measured gReadOnly[2];

void record(Measured& m, double seconds, size_t peak) {
  m.seconds += seconds;
  m.peakBytes = std::max(m.peakBytes, peak);
  ++m.runs;
}

void BM_ParseAlone(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::string& text = benchScene(which).text;
  for (auto _ : state) {
    const size_t base = startPeak();
    const auto t0 = std::chrono::steady_clock::now();
    {
      picojson::value document;
      const std::string error = picojson::parse(document, text);
      if (!error.empty()) state.SkipWithError("the generated scene does not parse");
      benchmark::DoNotOptimize(document);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The parse needs the text in memory as well.
    record(gParse[which], seconds, gPeak - base + text.size());
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(gParse[which].peakBytes) / 1e6;
}

// The library reading the same text and building nothing: the part of the
// parse that the import pays too, whatever it keeps.
void BM_ReadBuildingNothing(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::string& text = benchScene(which).text;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    picojson::null_parse_context nothing;
    std::string error;
    picojson::_parse(nothing, text.begin(), text.end(), &error);
    if (!error.empty()) state.SkipWithError("the generated scene does not parse");
    record(gReadOnly[which], std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0);
  }
}

void BM_Import(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const BenchScene& scene = benchScene(which);
  for (auto _ : state) {
    state.PauseTiming();
    size_t made = 0;
    {
      host::Session session(testing_support::linkedModule());
      session.offerService(IHostAllocator::kIID, &gAllocator);
      std::string error;
      if (!session.start(error)) state.SkipWithError(error.c_str());
      session.dialogs().openAnswer = scene.path;
      if (!scene.content.empty()) session.sceneUtilities().folders.push_back(scene.content);
      TMCCountedPtr<I3DExSceneCommand> command = session.create<I3DExSceneCommand>(host::classids::kImportStudio);
      command->setContext(static_cast<IHostContext*>(&session.context()));
      state.ResumeTiming();

      const size_t base = startPeak();
      const auto t0 = std::chrono::steady_clock::now();
      const MCErr status = command->prepare();
      command->perform();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      record(gImport[which], seconds, gPeak - base);

      state.PauseTiming();
      if (status != mcerr::kNoErr) state.SkipWithError("the import failed");
      made = session.scene().masterShaders.size();
      command.reset();
      std::vector<std::string> problems;
      if (session.teardown(problems) != host::Teardown::Clean) state.SkipWithError("teardown found leaks");
    }
    if (made != scene.masterShaders) state.SkipWithError("not every material was made");
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = static_cast<double>(gImport[which].peakBytes) / 1e6;
}

// Argument 0: the present scene; 1: the material-bulk scene.
BENCHMARK(BM_ParseAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);
BENCHMARK(BM_ReadBuildingNothing)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);

}  // namespace

// Replaces allocation for the whole binary; the standard library's default array forms end up here
// too. A zero size asks malloc for one byte, because operator new may not return null.
void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  counted(p);
  return p;
}
void operator delete(void* p) noexcept {
  uncounted(p);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchScene(0);
  benchScene(1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int which = 0; which < 2; ++which) {
    if (!gParse[which].runs || !gImport[which].runs) continue;
    const BenchScene& scene = benchScene(which);
    const double parse = gParse[which].seconds / gParse[which].runs;
    const double import = gImport[which].seconds / gImport[which].runs;
    std::printf("%s scene: text %.1f MB, %zu master shaders\n", scene.name, scene.text.size() / 1e6,
                scene.masterShaders);
    std::printf("  time:        import %.1f ms / parse alone %.1f ms = %.2f\n", import * 1e3, parse * 1e3,
                import / parse);
    std::printf("  peak memory: import %.1f MB / parse alone %.1f MB = %.2f\n", gImport[which].peakBytes / 1e6,
                gParse[which].peakBytes / 1e6, static_cast<double>(gImport[which].peakBytes) / gParse[which].peakBytes);
    if (gReadOnly[which].runs) {
      const double readOnly = gReadOnly[which].seconds / gReadOnly[which].runs;
      std::printf("  picojson building nothing %.1f ms / parse alone = %.2f\n", readOnly * 1e3, readOnly / parse);
    }
  }
  return 0;
}
