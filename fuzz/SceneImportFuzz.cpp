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
// other than those of the run without it, is a failure; so is an extraction
// entry by entry (as the import runs it) that differs from the extraction of
// the whole kept document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <cstdio>
#include <cstring>

#include <picojson.h>

#include "FuzzHost.h"
#include "scenefile/MaterialCatalog.h"
#include "scenefile/SceneDocument.h"

namespace {

constexpr const char* kScenePath = "/scenes/fuzz.qmx";

// Bytes per read for this input: whole for a quarter of the inputs, else 1
// to 64.
size_t readPiece(uint32_t hash) { return hash % 4 == 0 ? 0 : 1 + (hash >> 2) % 64; }
// Where the stream fails, for one input in eight: anywhere in the file.
size_t failingByte(uint32_t hash, size_t size) {
  return (hash >> 8) % 8 == 0 ? (hash >> 11) % (size + 1) : SIZE_MAX;
}

picojson::value memberOf(const picojson::value& document, const char* name) {
  return document.contains(name) ? document.get(name) : picojson::value();
}

// The parse verdict, and the list and table (or "malformed") of the text.
std::string extraction(const char* first, const char* last, bool entryByEntry) {
  MaterialCatalog catalog;
  catalog.clearMaterials();
  picojson::value root;
  std::string out = parseSceneText(first, last, root, entryByEntry ? &catalog : nullptr) ? "parsed " : "damaged ";
  if (!root.is<picojson::object>()) return out + "no object";
  try {
    const picojson::value scene = memberOf(root, "scene"), library = memberOf(root, "material_library");
    if (entryByEntry) catalog.finishParts(scene, library);
    else catalog.extractMaterials(scene, library);
  } catch (const std::runtime_error&) {
    return out + "malformed";
  }
  picojson::array list(catalog.materials().begin(), catalog.materials().end());
  return out + picojson::value(list).serialize() + catalog.table().serialize();
}

void compareExtractions(const uint8_t* data, size_t size) {
  const char* first = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(first, '\0', size);
  const char* last = nul ? static_cast<const char*>(nul) : first + size;
  const std::string whole = extraction(first, last, false);
  const std::string streamed = extraction(first, last, true);
  if (whole != streamed) {
    std::fprintf(stderr, "extraction entry by entry:\n%s\nof the whole document:\n%s\n", streamed.c_str(),
                 whole.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::useContentLibrary();
  // The reader's chunk, asked for once per input.
  static const bool recycled = [] {
    fuzzhost::session().allocator().recycleBlocksOf(kSceneChunkSize);
    return true;
  }();
  (void)recycled;
  // The file the open dialog answers holds this input, and only it.
  if (!fuzzhost::files().addFile(kScenePath, std::string(reinterpret_cast<const char*>(data), size))) std::abort();
  const uint32_t hash = fuzzhost::inputHash(data, size);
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
  compareExtractions(data, size);
  return 0;
}
