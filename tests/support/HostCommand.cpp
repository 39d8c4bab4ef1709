#include "HostCommand.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testing_support {

namespace {
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A name no other test process or run uses at the same time.
std::filesystem::path uniqueStem() {
  static std::atomic<int> counter{0};
#if defined(_WIN32)
  const long pid = 0;
#else
  const long pid = static_cast<long>(getpid());
#endif
  return std::filesystem::temp_directory_path() /
         ("pbr_host_run_" + std::to_string(pid) + "_" + std::to_string(counter++));
}
}  // namespace

bool canRunPbrHost() {
#if defined(_WIN32)
  return false;
#else
  return true;
#endif
}

HostRun runPbrHost(const std::string& arguments) {
  const std::filesystem::path stem = uniqueStem();
  const std::filesystem::path out = stem.string() + ".out";
  const std::filesystem::path err = stem.string() + ".err";
  const std::string command = std::string("\"") + PBR_HOST_PATH + "\" " + arguments + " > \"" + out.string() +
                              "\" 2> \"" + err.string() + "\"";
  const int status = std::system(command.c_str());
  HostRun run{-1, readAll(out), readAll(err)};
#if defined(_WIN32)
  run.exitCode = status;
#else
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
  std::filesystem::remove(err, ignored);
  return run;
}

}  // namespace testing_support
