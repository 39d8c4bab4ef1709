#include "scenefile/SceneDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "HostInterfaces.h"
#include "TMCCountedPtr.h"
#include "scenefile/TextOps.h"
#include "common/HostServices.h"

namespace {

struct NumberOutOfRange {};

// Builds the same values as picojson's own parse context, with two limits
// of its own: arrays and objects count together towards the nesting limit
// (the library counts arrays only, so nested objects could exhaust the
// stack), and a number that overflows a double stops the parse where it
// stands instead of throwing from the middle of the document.
class SceneParseContext {
 public:
  SceneParseContext(picojson::value* out, size_t depthLeft) : fOut(out), fDepthLeft(depthLeft) {}
  SceneParseContext(const SceneParseContext&) = delete;
  SceneParseContext& operator=(const SceneParseContext&) = delete;

  bool set_null() {
    *fOut = picojson::value();
    return true;
  }
  bool set_bool(bool b) {
    *fOut = picojson::value(b);
    return true;
  }
#ifdef PICOJSON_USE_INT64
  bool set_int64(int64_t i) {
    *fOut = picojson::value(i);
    return true;
  }
#endif
  // The library ignores this answer, so an overflow leaves by exception;
  // parseSceneText catches it.
  bool set_number(double f) {
    if (!std::isfinite(f)) throw NumberOutOfRange{};
    *fOut = picojson::value(f);
    return true;
  }
  template <typename Iter>
  bool parse_string(picojson::input<Iter>& in) {
    *fOut = picojson::value(picojson::string_type, false);
    return picojson::_parse_string(fOut->get<std::string>(), in);
  }
  bool parse_array_start() {
    if (!enter()) return false;
    *fOut = picojson::value(picojson::array_type, false);
    return true;
  }
  template <typename Iter>
  bool parse_array_item(picojson::input<Iter>& in, size_t) {
    picojson::array& a = fOut->get<picojson::array>();
    a.push_back(picojson::value());
    SceneParseContext item(&a.back(), fDepthLeft);
    return picojson::_parse(item, in);
  }
  bool parse_array_stop(size_t) { return true; }
  bool parse_object_start() {
    if (!enter()) return false;
    *fOut = picojson::value(picojson::object_type, false);
    return true;
  }
  template <typename Iter>
  bool parse_object_item(picojson::input<Iter>& in, const std::string& key) {
    picojson::object& o = fOut->get<picojson::object>();
    SceneParseContext member(&o[key], fDepthLeft);
    return picojson::_parse(member, in);
  }
  bool parse_object_stop() { return true; }

 private:
  bool enter() {
    if (fDepthLeft == 0) return false;
    --fDepthLeft;
    return true;
  }

  picojson::value* fOut;
  size_t fDepthLeft;
};

// A block from the host allocator, given back at the end of the scope.
class HostBlock {
 public:
  explicit HostBlock(size_t size) : fData(static_cast<char*>(mcsdk::allocBlock(size))) {}
  HostBlock(const HostBlock&) = delete;
  HostBlock& operator=(const HostBlock&) = delete;
  ~HostBlock() { mcsdk::freeBlock(fData); }
  char* data() const { return fData; }

 private:
  char* fData;
};

// The stream belongs to whoever opened it: destroyed, not released.
class OpenedStream {
 public:
  explicit OpenedStream(IHostStream* stream) : fStream(stream) {}
  OpenedStream(const OpenedStream&) = delete;
  OpenedStream& operator=(const OpenedStream&) = delete;
  ~OpenedStream() { fStream->destroy(); }
  IHostStream* operator->() const { return fStream; }

 private:
  IHostStream* fStream;
};

}  // namespace

bool parseSceneText(const char* first, const char* last, picojson::value& out) {
  out = picojson::value();
  SceneParseContext context(&out, kSceneNestingLimit);
  std::string error;
  try {
    picojson::_parse(context, first, last, &error);
  } catch (const NumberOutOfRange&) {
    return false;
  }
  return error.empty();
}

MCErr loadSceneDocument(const TMCString& path, SceneDocument& document) {
  document = SceneDocument{};
  IHostFileService* files = hostServices().files.get();
  if (!files) return mcerr::kNotCarriedOut;
  IHostStream* opened = files->openStream(path, 4, 0);
  if (!opened) return mcerr::kNotCarriedOut;

  TMCString text;
  {
    OpenedStream stream(opened);
    HostBlock chunk(kSceneChunkSize);
    if (!chunk.data()) MC_THROW(mcerr::kOutOfMemory);
    while (!stream->atEnd()) {
      stream->read(chunk.data(), kSceneChunkSize);
      const size_t delivered = std::min(stream->lastReadCount(), kSceneChunkSize);
      // A stream that delivers nothing and never reports its end would
      // keep the loop going for ever.
      if (delivered == 0) break;
      text.append(chunk.data(), delivered);
    }
  }

  const char* first = text.data();
  const void* nul = std::memchr(first, '\0', text.length());
  const char* last = nul ? static_cast<const char*>(nul) : first + text.length();
  document.damaged = !parseSceneText(first, last, document.root);
  return mcerr::kNoErr;
}

TMCString resolveAssetPath(const std::string& reference) {
  std::string decoded = replaceText(reference, "%2b", "+", false, true);
  decoded = replaceText(decoded, "%5B", "[", false, true);
  decoded = replaceText(decoded, "%5D", "]", false, true);
  decoded = replaceText(decoded, "%20", " ", false, true);
  decoded = replaceText(decoded, "/runtime/", "/Runtime/", true, false);
  const TMCString decodedText(decoded);

  IHostFileService* files = hostServices().files.get();
  if (!files) return decodedText;
  TMCCountedPtr<IHostFileObject> file;
  files->newFileObject(file.put());
  if (!file) return decodedText;
  file->setPath(decodedText, 0);
  if (file->exists()) return decodedText;

  const std::string rest = textAfter(decoded, "/Runtime/", 9);
  IHostSceneUtilities* scene = hostServices().scene.get();
  if (rest.empty() || !scene) return decodedText;
  TMCArray<TMCString> folders;
  scene->contentFolders(folders);
  const TMCString restText(rest);
  for (const TMCString& folder : folders) {
    TMCString root = folder;
    root.substitute('/', '\\', 0);
    file->setPath(root + restText, 0);
    bool found = file->exists();
    if (!found) {
      // The folder may be a library root rather than its runtime folder.
      file->setFolderPath(root, 1);
      file->rewriteFolderPath(root);
      file->setFolderPath(root, 1);
      if (file->exists()) {
        file->setPath(root + restText, 0);
        found = file->exists();
      }
    }
    if (found) {
      TMCString full;
      file->fullPath(full);
      return full;
    }
  }
  return decodedText;
}
