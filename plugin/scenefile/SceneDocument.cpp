#include "scenefile/SceneDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "HostInterfaces.h"
#include "TMCCountedPtr.h"
#include "scenefile/TextOps.h"
#include "common/HostCalls.h"
#include "common/HostServices.h"

namespace {

struct NumberOutOfRange {};

// The library ignores the answer of set_number, so an overflow leaves by
// exception; parseKept catches it.
void checkRange(double f) {
  if (!std::isfinite(f)) throw NumberOutOfRange{};
}

// A string sink that keeps nothing.
struct DiscardedText {
  void push_back(char) {}
};

// Reads a value as the library does, with the same limits as the keeping
// context below, and keeps nothing of it. One context serves the whole
// value: it counts its own depth down and up again.
class SkippingContext {
 public:
  explicit SkippingContext(size_t depthLeft) : fDepthLeft(depthLeft) {}
  SkippingContext(const SkippingContext&) = delete;
  SkippingContext& operator=(const SkippingContext&) = delete;

  bool set_null() { return true; }
  bool set_bool(bool) { return true; }
#ifdef PICOJSON_USE_INT64
  bool set_int64(int64_t) { return true; }
#endif
  bool set_number(double f) {
    checkRange(f);
    return true;
  }
  template <typename Iter>
  bool parse_string(picojson::input<Iter>& in) {
    DiscardedText text;
    return picojson::_parse_string(text, in);
  }
  bool parse_array_start() { return enter(); }
  template <typename Iter>
  bool parse_array_item(picojson::input<Iter>& in, size_t) {
    return picojson::_parse(*this, in);
  }
  bool parse_array_stop(size_t) {
    ++fDepthLeft;
    return true;
  }
  bool parse_object_start() { return enter(); }
  template <typename Iter>
  bool parse_object_item(picojson::input<Iter>& in, const std::string&) {
    return picojson::_parse(*this, in);
  }
  bool parse_object_stop() {
    ++fDepthLeft;
    return true;
  }

 private:
  bool enter() {
    if (fDepthLeft == 0) return false;
    --fDepthLeft;
    return true;
  }

  size_t fDepthLeft;
};

// What is kept of a value: all of it, or (for the document and its
// "scene") only the members a later step reads.
enum class Keep { everything, documentMembers, sceneMembers };

// Builds the same values as picojson's own parse context for what is kept,
// with two limits of its own: arrays and objects count together towards
// the nesting limit (the library counts arrays only, so nested objects
// could exhaust the stack), and a number that overflows a double stops the
// parse where it stands instead of throwing from the middle of the
// document. What is not kept goes through a skipping context, so it is
// read and checked the same way.
class KeepingContext {
 public:
  KeepingContext(picojson::value* out, size_t depthLeft, Keep keep) : fOut(out), fDepthLeft(depthLeft), fKeep(keep) {}
  KeepingContext(const KeepingContext&) = delete;
  KeepingContext& operator=(const KeepingContext&) = delete;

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
  bool set_number(double f) {
    checkRange(f);
    *fOut = picojson::value(f);
    return true;
  }
  template <typename Iter>
  bool parse_string(picojson::input<Iter>& in) {
    *fOut = picojson::value(picojson::string_type, false);
    return picojson::_parse_string(fOut->get<std::string>(), in);
  }
  // A document or scene that is an array offers nothing to read: it is
  // kept empty.
  bool parse_array_start() {
    if (!enter()) return false;
    *fOut = picojson::value(picojson::array_type, false);
    return true;
  }
  template <typename Iter>
  bool parse_array_item(picojson::input<Iter>& in, size_t) {
    if (fKeep != Keep::everything) return skip(in);
    picojson::array& a = fOut->get<picojson::array>();
    a.push_back(picojson::value());
    KeepingContext item(&a.back(), fDepthLeft, Keep::everything);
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
    Keep member = Keep::everything;
    if (fKeep == Keep::documentMembers) {
      if (key == "scene") member = Keep::sceneMembers;
      else if (key != "material_library") return skip(in);
    } else if (fKeep == Keep::sceneMembers) {
      if (key != "materials" && key != "animations") return skip(in);
    }
    KeepingContext value(&fOut->get<picojson::object>()[key], fDepthLeft, member);
    return picojson::_parse(value, in);
  }
  bool parse_object_stop() { return true; }

 private:
  bool enter() {
    if (fDepthLeft == 0) return false;
    --fDepthLeft;
    return true;
  }
  template <typename Iter>
  bool skip(picojson::input<Iter>& in) {
    SkippingContext skipped(fDepthLeft);
    return picojson::_parse(skipped, in);
  }

  picojson::value* fOut;
  size_t fDepthLeft;
  Keep fKeep;
};

template <typename Iter>
bool parseKept(const Iter& first, const Iter& last, picojson::value& out) {
  out = picojson::value();
  picojson::input<Iter> in(first, last);
  KeepingContext context(&out, kSceneNestingLimit, Keep::documentMembers);
  try {
    return picojson::_parse(context, in);
  } catch (const NumberOutOfRange&) {
    return false;
  }
}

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
  IHostStream* get() const { return fStream; }

 private:
  IHostStream* fStream;
};

// The file's text, read chunk by chunk into one buffer as the parser comes
// to it, so that only one chunk is ever in memory. The text ends where the
// stream ends or at its first NUL byte.
class StreamText {
 public:
  StreamText(IHostStream* stream, char* buffer) : fStream(stream), fBuffer(buffer) {}
  StreamText(const StreamText&) = delete;
  StreamText& operator=(const StreamText&) = delete;

  // The first byte of the next chunk, or null when the text has ended.
  const char* nextChunk() {
    if (fCut || !readChunk()) return nullptr;
    const void* nul = std::memchr(fBuffer, '\0', fDelivered);
    fCut = nul != nullptr;
    fChunkEnd = fCut ? static_cast<const char*>(nul) : fBuffer + fDelivered;
    return fChunkEnd == fBuffer ? nullptr : fBuffer;
  }
  const char* chunkEnd() const { return fChunkEnd; }
  // The host refused a read.
  bool failed() const { return fFailed; }

  // Reads what the parser left of the stream and drops it: the stream is
  // read to its end whatever the text holds.
  void drain() {
    while (readChunk()) {
    }
  }

 private:
  bool readChunk() {
    if (fStreamDone || fStream->atEnd()) {
      fStreamDone = true;
      return false;
    }
    if (fStream->read(fBuffer, kSceneChunkSize) != mcerr::kNoErr) {
      // What follows is unknown: the text ends here, and is not the file's.
      fFailed = true;
      fStreamDone = true;
      return false;
    }
    fDelivered = std::min(fStream->lastReadCount(), kSceneChunkSize);
    // A stream that delivers nothing and never reports its end would keep
    // the reading going for ever.
    fStreamDone = fDelivered == 0;
    return !fStreamDone;
  }

  IHostStream* fStream;
  char* fBuffer;
  size_t fDelivered = 0;
  const char* fChunkEnd = nullptr;
  bool fCut = false;
  bool fStreamDone = false;
  bool fFailed = false;
};

// The parser's view of a StreamText: a single-pass iterator whose end is
// the null position.
class StreamTextIterator {
 public:
  StreamTextIterator() = default;
  explicit StreamTextIterator(StreamText& text) : fText(&text), fAt(text.nextChunk()) {}
  char operator*() const { return *fAt; }
  StreamTextIterator& operator++() {
    if (++fAt == fText->chunkEnd()) fAt = fText->nextChunk();
    return *this;
  }
  bool operator==(const StreamTextIterator& other) const { return fAt == other.fAt; }

 private:
  StreamText* fText = nullptr;
  const char* fAt = nullptr;
};

}  // namespace

bool parseSceneText(const char* first, const char* last, picojson::value& out) { return parseKept(first, last, out); }

MCErr loadSceneDocument(const TMCString& path, SceneDocument& document) {
  document = SceneDocument{};
  IHostFileService* files = hostServices().files.get();
  if (!files) return mcerr::kNotCarriedOut;
  IHostStream* opened = files->openStream(path, 4, 0);
  if (!opened) return mcerr::kNotCarriedOut;

  OpenedStream stream(opened);
  HostBlock chunk(kSceneChunkSize);
  if (!chunk.data()) MC_THROW(mcerr::kOutOfMemory);
  StreamText text(stream.get(), chunk.data());
  document.damaged = !parseKept(StreamTextIterator(text), StreamTextIterator(), document.root);
  text.drain();
  if (text.failed()) {
    // A part of the file read as if it were the whole: nothing of it is
    // converted.
    document = SceneDocument{};
    return mcerr::kNotCarriedOut;
  }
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
  pbr::require(files->newFileObject(file.put()), file, "newFileObject");
  pbr::require(file->setPath(decodedText, 0), "setPath");
  if (file->exists()) return decodedText;

  const std::string rest = textAfter(decoded, "/Runtime/", 9);
  IHostSceneUtilities* scene = hostServices().scene.get();
  if (rest.empty() || !scene) return decodedText;
  TMCArray<TMCString> folders;
  pbr::require(scene->contentFolders(folders), "contentFolders");
  const TMCString restText(rest);
  for (const TMCString& folder : folders) {
    TMCString root = folder;
    root.substitute('/', '\\', 0);
    pbr::require(file->setPath(root + restText, 0), "setPath");
    bool found = file->exists();
    if (!found) {
      // The folder may be a library root rather than its runtime folder.
      pbr::require(file->setFolderPath(root, 1), "setFolderPath");
      pbr::require(file->rewriteFolderPath(root), "rewriteFolderPath");
      pbr::require(file->setFolderPath(root, 1), "setFolderPath");
      if (file->exists()) {
        pbr::require(file->setPath(root + restText, 0), "setPath");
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
