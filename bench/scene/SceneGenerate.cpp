// Writes the generated scene of the scene benchmarks to a file.
//
//   scene_generate FILE
#include <cstdio>

#include "GeneratedScene.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scene_generate FILE\n");
    return 2;
  }
  const std::string text = bench_scene::generateScene();
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) {
    std::fprintf(stderr, "scene_generate: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
