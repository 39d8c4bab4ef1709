// The whole scene-file import (read in chunks, parse, extract, convert
// 3,000 materials into master shaders) against picojson's parse of the same
// text alone, on a generated scene whose bulk is unrelated geometry.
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

// ---------------------------------------------------------------- the scene

using bench_scene::generateScene;
using bench_scene::kMaterials;

const std::string& sceneText() {
  static const std::string text = generateScene();
  return text;
}

// The first call generates and writes the file; later calls only return the path. The temporary
// stream closes the file at the end of its statement, before the path is handed out.
const std::string& scenePath() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "pbr_scene_bench.qmx").string();
    std::ofstream(p, std::ios::binary).write(sceneText().data(), static_cast<std::streamsize>(sceneText().size()));
    return p;
  }();
  return path;
}

// Time adds up, to be divided by runs in main, while memory keeps the worst pass. Passes of 100 ms
// and 140 ms peaking at 80 MB and 90 MB leave 0.24 s, 90 MB and 2 runs.
struct Measured {
  double seconds = 0;
  size_t peakBytes = 0;
  int runs = 0;
};
Measured gParse;
Measured gImport;
Measured gReadOnly;

void record(Measured& m, double seconds, size_t peak) {
  m.seconds += seconds;
  m.peakBytes = std::max(m.peakBytes, peak);
  ++m.runs;
}

void BM_ParseAlone(benchmark::State& state) {
  const std::string& text = sceneText();
  for (auto _ : state) {
    const size_t base = startPeak();
    const auto t0 = std::chrono::steady_clock::now();
    {
      // The inner block ends before the clock is read, so destroying the document counts as parse
      // time.
      picojson::value document;
      const std::string error = picojson::parse(document, text);
      if (!error.empty()) state.SkipWithError("the generated scene does not parse");
      benchmark::DoNotOptimize(document);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The parse needs the text in memory as well.
    record(gParse, seconds, gPeak - base + text.size());
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(gParse.peakBytes) / 1e6;
}

// The library reading the same text and building nothing: the part of the
// parse that the import pays too, whatever it keeps.
void BM_ReadBuildingNothing(benchmark::State& state) {
  const std::string& text = sceneText();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    picojson::null_parse_context nothing;
    std::string error;
    picojson::_parse(nothing, text.begin(), text.end(), &error);
    if (!error.empty()) state.SkipWithError("the generated scene does not parse");
    record(gReadOnly, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0);
  }
}

void BM_Import(benchmark::State& state) {
  const std::string& path = scenePath();
  for (auto _ : state) {
    // Session set-up and teardown stay out of the library's timer; the separate clock below feeds
    // the summary that main prints.
    state.PauseTiming();
    size_t made = 0;
    {
      host::Session session(testing_support::linkedModule());
      session.offerService(IHostAllocator::kIID, &gAllocator);
      std::string error;
      if (!session.start(error)) state.SkipWithError(error.c_str());
      session.dialogs().openAnswer = path;
      TMCCountedPtr<I3DExSceneCommand> command = session.create<I3DExSceneCommand>(host::classids::kImportStudio);
      command->setContext(static_cast<IHostContext*>(&session.context()));
      state.ResumeTiming();

      // Taken once session and command exist, so their memory belongs to the base and is not
      // charged to the import.
      const size_t base = startPeak();
      const auto t0 = std::chrono::steady_clock::now();
      const MCErr status = command->prepare();
      command->perform();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      record(gImport, seconds, gPeak - base);

      state.PauseTiming();
      if (status != mcerr::kNoErr) state.SkipWithError("the import failed");
      // Read while the session is alive, since the check on it comes after the block has destroyed
      // the session.
      made = session.scene().masterShaders.size();
      // The command's reference has to be gone before teardown looks for leaks.
      command.reset();
      std::vector<std::string> problems;
      if (session.teardown(problems) != host::Teardown::Clean) state.SkipWithError("teardown found leaks");
    }
    // Each material is listed twice, so 3,000 materials must give 6,000 master shaders.
    if (made != 2 * kMaterials) state.SkipWithError("not every material was made");
    // The timer must be running again when the next pass calls PauseTiming.
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = static_cast<double>(gImport.peakBytes) / 1e6;
}

BENCHMARK(BM_ParseAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadBuildingNothing)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(3);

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
  // Generates and writes the scene before any benchmark runs, so that neither falls into a
  // measured pass.
  scenePath();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A benchmark filter can leave either one out; the ratios need both, and a mean over no runs
  // would divide by zero.
  if (gParse.runs && gImport.runs) {
    const double parse = gParse.seconds / gParse.runs;
    const double import = gImport.seconds / gImport.runs;
    std::printf("scene text %.1f MB, %d materials listed twice\n", sceneText().size() / 1e6, kMaterials);
    std::printf("time:        import %.1f ms / parse alone %.1f ms = %.2f (at most 1.0, aim 0.6)\n", import * 1e3, parse * 1e3,
                import / parse);
    std::printf("peak memory: import %.1f MB / parse alone %.1f MB = %.2f (at most 0.5)\n", gImport.peakBytes / 1e6,
                gParse.peakBytes / 1e6, static_cast<double>(gImport.peakBytes) / gParse.peakBytes);
    if (gReadOnly.runs) {
      const double readOnly = gReadOnly.seconds / gReadOnly.runs;
      std::printf("picojson building nothing %.1f ms / parse alone = %.2f\n", readOnly * 1e3, readOnly / parse);
    }
  }
  return 0;
}
