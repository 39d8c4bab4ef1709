// Writes a generated scene of the scene benchmarks to a file.
//
//   scene_generate FILE                          the present scene
//   scene_generate --materials FILE CONTENT_DIR  the material-heavy scene, and
//                                                CONTENT_DIR/Runtime/ holding
//                                                half of its images
//   scene_generate --bulk FILE CONTENT_DIR       the material-bulk scene, and
//                                                its content library alike
#include <cstdio>
#include <filesystem>
#include <string>

#include "GeneratedScene.h"

namespace {

bool writeFile(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

int usage() {
  std::fprintf(stderr, "usage: scene_generate FILE | scene_generate --materials|--bulk FILE CONTENT_DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) {
    if (!writeFile(argv[1], bench_scene::generateScene())) {
      std::fprintf(stderr, "scene_generate: cannot write %s\n", argv[1]);
      return 1;
    }
    return 0;
  }
  if (argc != 4) return usage();
  const std::string kind = argv[1];
  if (kind != "--materials" && kind != "--bulk") return usage();
  const bench_scene::HeavyScene scene =
      kind == "--bulk" ? bench_scene::generateMaterialBulkScene() : bench_scene::generateHeavyScene();
  if (!writeFile(argv[2], scene.text)) {
    std::fprintf(stderr, "scene_generate: cannot write %s\n", argv[2]);
    return 1;
  }
  // The images need not decode: the import only looks them up.
  const std::filesystem::path runtime = std::filesystem::path(argv[3]) / "Runtime";
  for (const std::string& rest : scene.foundImages) {
    const std::filesystem::path image = runtime / rest;
    std::error_code error;
    std::filesystem::create_directories(image.parent_path(), error);
    if (error || !writeFile(image.string(), "\n")) {
      std::fprintf(stderr, "scene_generate: cannot write %s\n", image.string().c_str());
      return 1;
    }
  }
  std::printf("%zu images under %s\n", scene.foundImages.size(), runtime.string().c_str());
  return 0;
}
