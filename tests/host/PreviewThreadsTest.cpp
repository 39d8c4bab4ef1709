// The preview rendered by several threads at once (built as the threaded
// tests of the host, which also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PreviewTestSupport.h"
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

}  // namespace
