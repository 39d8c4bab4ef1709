// Main of every test executable. ctest runs test cases as separate processes
// in parallel, so each process gets a temporary folder of its own:
// std::filesystem::temp_directory_path() answers it, and it is removed at
// exit. Tests may therefore use fixed names below the temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define PBR_GETPID _getpid
#else
#include <unistd.h>
#define PBR_GETPID getpid
#endif

namespace {

std::filesystem::path makePrivateTempFolder() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) return {};
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder =
        base / ("pbr-test-" + std::to_string(PBR_GETPID()) + "-" + std::to_string(entropy()));
    if (fs::create_directory(folder, ec)) return folder;
  }
  return {};
}

void useAsTempFolder(const std::filesystem::path& folder) {
  const std::string text = folder.string();
#ifdef _WIN32
  _putenv_s("TMP", text.c_str());
  _putenv_s("TEMP", text.c_str());
#else
  setenv("TMPDIR", text.c_str(), 1);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const std::filesystem::path folder = makePrivateTempFolder();
  if (!folder.empty()) useAsTempFolder(folder);
  const int result = RUN_ALL_TESTS();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  return result;
}
