// Any bytes as a scene file: loaded, extracted and converted by the import
// command on a headless host. A crash, a sanitizer finding, or a host object
// left referenced at teardown is a failure.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostSession.h"
#include "LinkedModule.h"

namespace {

const std::string& scenePath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("pbr_scene_fuzz_" + std::to_string(getpid()) + ".qmx")).string();
  return path;
}

const std::string& contentFolder() {
  static const std::string folder = [] {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("pbr_scene_fuzz_content_" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "Runtime" / "Textures");
    std::ofstream(root / "Runtime" / "Textures" / "a.png").put('\n');
    return root.string() + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(scenePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::vector<std::string> problems;
  {
    host::Session session(testing_support::linkedModule());
    std::string error;
    if (!session.start(error)) {
      std::fprintf(stderr, "session: %s\n", error.c_str());
      std::abort();
    }
    session.dialogs().openAnswer = scenePath();
    session.sceneUtilities().folders = {contentFolder()};
    {
      TMCCountedPtr<I3DExSceneCommand> command = session.create<I3DExSceneCommand>(host::classids::kImportStudio);
      if (!command) std::abort();
      command->setContext(static_cast<IHostContext*>(&session.context()));
      command->prepare();
      command->perform();
    }
    if (session.teardown(problems) != host::Teardown::Clean) {
      for (const std::string& p : problems) std::fprintf(stderr, "teardown: %s\n", p.c_str());
      std::abort();
    }
  }
  return 0;
}
