// The preview rendered by several threads at once (built as the threaded
// tests of the host, which also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sched.h>
#endif

#include <mutex>
#include <set>
#include <thread>

#include "PreviewTestSupport.h"
#include "core/UsableCores.h"
#include "preview/Preview.h"
#include "scene/TextureDecoder.h"

namespace {

using host::preview::Vec3;

// The sample scene's master shaders (textures, metal and metal-normal
// shaders, refraction, opacity, emission) render to the same pixels on every
// run with the same number of threads: bands share the trees and the
// module's shaders without a race, and each thread takes the same bands in
// the same order, so the metal normal's per-thread random draws repeat.
class PreviewThreads : public preview_test::PreviewSessionTest {};

TEST_F(PreviewThreads, IsTheSameOnEveryRun) {
  session.sceneUtilities().folders.push_back(std::string(PBR_SOURCE_DIR) + "/examples/content/");
  session.dialogs().openAnswer = std::string(PBR_SOURCE_DIR) + "/examples/scenes/sample.qmx";
  {
    TMCCountedPtr<I3DExSceneCommand> command = session.create<I3DExSceneCommand>(host::classids::kImportStudio);
    ASSERT_TRUE(command);
    command->setContext(static_cast<IHostContext*>(&session.context()));
    ASSERT_EQ(command->prepare(), mcerr::kNoErr);
  }
  host::TextureDecoder decoder;
  std::vector<host::preview::BallShader> shaders;
  for (const auto& master : session.scene().masterShaders) {
    EXPECT_TRUE(decoder.attach(master->root.get()).empty());
    shaders.push_back(host::preview::ballShaderFor(master->root.get(), tree.fallbackLighting()));
  }
  ASSERT_EQ(shaders.size(), 8u);
  std::vector<host::preview::LinearImage> one, many;
  std::string problem;
  ASSERT_TRUE(host::preview::renderBalls(shaders, host::preview::Studio::standard(), 40, 8, one, problem)) << problem;
  ASSERT_TRUE(host::preview::renderBalls(shaders, host::preview::Studio::standard(), 40, 8, many, problem)) << problem;
  for (size_t i = 0; i < shaders.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(one[i].pixels.size(), many[i].pixels.size());
    EXPECT_EQ(std::memcmp(one[i].pixels.data(), many[i].pixels.data(), one[i].pixels.size() * sizeof(Vec3)), 0);
  }
  decoder.releasePixels();

  // The whole preview (decoding, rendering, encoding the images side by
  // side) writes the same files.
  std::vector<host::preview::PreviewEntry> entries;
  for (const auto& master : session.scene().masterShaders) entries.push_back({master->name, master->root.get(), {}});
  int run = 0;
  const auto writeWith = [&](unsigned threads) {
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("threads-" + std::to_string(++run))).generic_string();
    std::string error;
    host::preview::PreviewSettings settings;
    settings.size = 24;
    settings.threads = threads;
    host::preview::PreviewFiles files;
    EXPECT_TRUE(host::preview::preparePreviewFolder(folder, error)) << error;
    EXPECT_TRUE(host::preview::writePreview(folder, entries, settings, tree.fallbackLighting(), files, error)) << error;
    std::vector<std::string> contents;
    for (const std::string& path : files.images) {
      std::ifstream in(path, std::ios::binary);
      contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return contents;
  };
  const std::vector<std::string> first = writeWith(8);
  ASSERT_EQ(first.size(), 8u);
  EXPECT_EQ(writeWith(8), first);
}

#if !defined(_WIN32)
// A process that may use two cores renders on two threads when it is not
// told how many: the count comes from the affinity, not the machine.
TEST(PreviewAffinity, ThreadsComeFromTheCoresTheProcessMayUse) {
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  if (CPU_COUNT(&mine) < 3) GTEST_SKIP() << "fewer than three cores to choose from";
  unsigned counted = 0;
  size_t used = 0;
  // On a thread of its own, pinned to the first two cores it may use (the
  // threads it starts inherit the mask).
  std::thread pinned([&] {
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, chosen = 0; cpu < CPU_SETSIZE && chosen < 2; ++cpu)
      if (CPU_ISSET(cpu, &mine)) {
        CPU_SET(cpu, &two);
        ++chosen;
      }
    if (sched_setaffinity(0, sizeof two, &two) != 0) return;
    counted = host::usableCores();
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::string problem;
    host::preview::forEachTask(64, 0, [&](size_t) {
      const std::lock_guard<std::mutex> hold(lock);
      threads.insert(std::this_thread::get_id());
    }, problem);
    used = threads.size();
  });
  pinned.join();
  EXPECT_EQ(counted, 2u);
  EXPECT_EQ(used, 2u);
  EXPECT_EQ(host::usableCores(), static_cast<unsigned>(CPU_COUNT(&mine)));
}
#endif

}  // namespace
