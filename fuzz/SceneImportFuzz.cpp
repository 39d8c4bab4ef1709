// Any bytes as a scene file: loaded, extracted and converted by the import
// command, as the host runs it, on the shared headless host. Image
// references resolve against a small content library in memory (two content
// folders, one named by its root and one by its "Runtime" folder, and an
// image outside both). The file's stream hands its bytes over in pieces of a
// size taken from the input's hash (or whole), so that the reader's chunk
// boundaries fall anywhere in the text; for one input in eight the stream
// gives out at a byte taken from the hash too, as a failing disk or share
// would. Half of the inputs run again with the host refusing one of its
// calls (or every call from one on), chosen from the hash. A crash, a
// sanitizer finding, an exception into the host, anything an input leaves
// behind, or a run that answers success under a refusal with master shaders
// other than those of the run without it, is a failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"
#include "scenefile/SceneDocument.h"

namespace {

constexpr const char* kScenePath = "/scenes/fuzz.qmx";

void makeContentLibrary(host::MemoryFileStore& files, host::Session& session) {
  // The example scenes' images, and the references of the seeds.
  static const char* const kImages[] = {
      "/library/a/Runtime/Textures/a.png",
      "/library/a/Runtime/Textures/n map.png",
      "/library/a/Runtime/Textures/skin[1]+.png",
      "/library/a/Runtime/Textures/opacity.jpg",
      "/library/a/Runtime/Textures/brick_albedo.png",
      "/library/a/Runtime/Textures/brick_normal.png",
      "/library/a/Runtime/Textures/brick_roughness.png",
      "/library/a/Runtime/Textures/cloth_albedo.png",
      "/library/a/Runtime/Textures/steel_albedo.png",
      "/library/a/Runtime/Textures/steel_metallic.png",
      "/library/a/Runtime/Textures/wood_albedo.png",
      "/library/b/Runtime/Textures/b.png",
      "/library/b/Runtime/Textures/Cloth Bump.png",
      "/library/b/Runtime/top.tif",
      "/images/direct.png",
  };
  for (const char* path : kImages)
    if (!files.addFile(path, "image")) std::abort();
  session.sceneUtilities().folders = {"/library/a/", "/library/b/Runtime/"};
  // The reader's chunk, asked for once per input.
  session.allocator().recycleBlocksOf(kSceneChunkSize);
}

// FNV-1a of the bytes, so that the same input always reads the same way.
uint32_t inputHash(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}
// Bytes per read for this input: whole for a quarter of the inputs, else 1
// to 64.
size_t readPiece(uint32_t hash) { return hash % 4 == 0 ? 0 : 1 + (hash >> 2) % 64; }
// Where the stream fails, for one input in eight: anywhere in the file.
size_t failingByte(uint32_t hash, size_t size) {
  return (hash >> 8) % 8 == 0 ? (hash >> 11) % (size + 1) : SIZE_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::Session& session = fuzzhost::session();
  static const bool ready = [&session] {
    makeContentLibrary(fuzzhost::files(), session);
    return true;
  }();
  (void)ready;
  // The file the open dialog answers holds this input, and only it.
  if (!fuzzhost::files().addFile(kScenePath, std::string(reinterpret_cast<const char*>(data), size))) std::abort();
  const uint32_t hash = inputHash(data, size);
  fuzzhost::files().setReadLimit(readPiece(hash));
  fuzzhost::files().setFailAfter(failingByte(hash, size));

  fuzzhost::runCheckedWithFaults(hash, [](host::Session& s) {
    s.dialogs().openAnswer = kScenePath;
    TMCCountedPtr<I3DExSceneCommand> command = s.create<I3DExSceneCommand>(host::classids::kImportStudio);
    // A host that refuses memory may leave the module unable to make it.
    if (!command) return false;
    command->setContext(static_cast<IHostContext*>(&s.context()));
    const bool prepared = command->prepare() == mcerr::kNoErr;
    return command->perform() && prepared;
  });
  return 0;
}
