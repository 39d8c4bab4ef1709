#include "scenefile/SceneDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "HostInterfaces.h"
#include "TMCCountedPtr.h"
#include "scenefile/SkippedValue.h"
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
  // At `at` inside the current chunk, or at the end when `at` is null.
  StreamTextIterator(StreamText* text, const char* at) : fText(text), fAt(at) {}
  StreamText* text() const { return fText; }
  const char* at() const { return fAt; }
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

// The library's input with the position exposed, so that a skipped value
// is read by the skipper straight from the text.
template <typename Iter>
class SceneInput : public picojson::input<Iter> {
 public:
  SceneInput(const Iter& first, const Iter& last) : picojson::input<Iter>(first, last) {}
  // The next byte not yet read.
  Iter position() const { return this->cur(); }
  const Iter& last() const { return this->end_; }
  void moveTo(const Iter& at) {
    this->cur_ = at;
    this->consumed_ = false;
  }
};

// The spans of a text held in one piece: just the one.
struct WholeText {
  bool refill(const char*&, const char*&) { return false; }
};

// Reads past one value at the input's position, as the library would read
// it, keeping nothing: one specialisation for each kind of text.
template <typename Iter>
bool skipValue(picojson::input<Iter>& input, size_t depthLeft);

template <>
bool skipValue<const char*>(picojson::input<const char*>& input, size_t depthLeft) {
  auto& in = static_cast<SceneInput<const char*>&>(input);
  WholeText whole;
  scenetext::ValueSkipper<WholeText> skipper(whole, in.position(), in.last());
  const bool ok = skipper.value(depthLeft);
  in.moveTo(skipper.at());
  return ok;
}

// The spans of a streamed text: its chunks, as they are read.
struct StreamSpans {
  StreamText* text;
  bool refill(const char*& at, const char*& end) {
    at = text ? text->nextChunk() : nullptr;
    end = at ? text->chunkEnd() : nullptr;
    return at != nullptr;
  }
};

template <>
bool skipValue<StreamTextIterator>(picojson::input<StreamTextIterator>& input, size_t depthLeft) {
  auto& in = static_cast<SceneInput<StreamTextIterator>&>(input);
  const StreamTextIterator from = in.position();
  StreamSpans spans{from.text()};
  const char* at = from.at();
  scenetext::ValueSkipper<StreamSpans> skipper(spans, at, at ? from.text()->chunkEnd() : nullptr);
  const bool ok = skipper.value(depthLeft);
  // The iterator never rests at the end of a chunk: the next one is read.
  const char* next = skipper.at();
  const char* end = skipper.end();
  if (next == end && !spans.refill(next, end)) next = nullptr;
  in.moveTo(StreamTextIterator(from.text(), next));
  return ok;
}

// What is kept of a value: all of it, (for the document and its "scene")
// only the members a later step reads, or (for an array of entries when a
// catalog takes them) its kind alone, its elements handed to the catalog.
enum class Keep { everything, documentMembers, sceneMembers, entries };

using Part = MaterialCatalog::Part;
// Which parts of the catalog a member's value replaces once it begins.
enum class Replaces { nothing, library, scene, sceneMaterials, animations };

// Builds the same values as picojson's own parse context for what is kept,
// with two limits of its own: arrays and objects count together towards
// the nesting limit (the library counts arrays only, so nested objects
// could exhaust the stack), and a number that overflows a double stops the
// parse where it stands instead of throwing from the middle of the
// document. What is not kept goes through the skipper, so it is read and
// checked the same way.
//
// With a catalog, the elements of "material_library" and of the scene's
// "materials" and "animations" are not kept: each goes to the catalog once
// read, as far as it was read when the text ends in it or is damaged there,
// so that one entry at a time is in memory.
class KeepingContext {
 public:
  KeepingContext(picojson::value* out, size_t depthLeft, Keep keep, MaterialCatalog* catalog = nullptr,
                 Replaces replaces = Replaces::nothing)
      : fOut(out), fDepthLeft(depthLeft), fKeep(keep), fCatalog(catalog), fReplaces(replaces) {}
  KeepingContext(const KeepingContext&) = delete;
  KeepingContext& operator=(const KeepingContext&) = delete;

  bool set_null() {
    replace(picojson::value());
    return true;
  }
  bool set_bool(bool b) {
    replace(picojson::value(b));
    return true;
  }
#ifdef PICOJSON_USE_INT64
  bool set_int64(int64_t i) {
    replace(picojson::value(i));
    return true;
  }
#endif
  bool set_number(double f) {
    checkRange(f);
    replace(picojson::value(f));
    return true;
  }
  template <typename Iter>
  bool parse_string(picojson::input<Iter>& in) {
    replace(picojson::value(picojson::string_type, false));
    return picojson::_parse_string(fOut->get<std::string>(), in);
  }
  // A document or scene that is an array offers nothing to read: it is
  // kept empty.
  bool parse_array_start() {
    if (!enter()) return false;
    replace(picojson::value(picojson::array_type, false));
    return true;
  }
  template <typename Iter>
  bool parse_array_item(picojson::input<Iter>& in, size_t) {
    if (fKeep == Keep::entries) return handOver(in);
    if (fKeep != Keep::everything) return skip(in);
    picojson::array& a = fOut->get<picojson::array>();
    a.push_back(picojson::value());
    KeepingContext item(&a.back(), fDepthLeft, Keep::everything);
    return picojson::_parse(item, in);
  }
  bool parse_array_stop(size_t) { return true; }
  bool parse_object_start() {
    if (!enter()) return false;
    replace(picojson::value(picojson::object_type, false));
    return true;
  }
  template <typename Iter>
  bool parse_object_item(picojson::input<Iter>& in, const std::string& key) {
    Keep member = Keep::everything;
    Replaces replaces = Replaces::nothing;
    if (fKeep == Keep::documentMembers) {
      if (key == "scene") {
        member = Keep::sceneMembers;
        replaces = Replaces::scene;
      } else if (key == "material_library") {
        member = Keep::entries;
        replaces = Replaces::library;
      } else {
        return skip(in);
      }
    } else if (fKeep == Keep::sceneMembers) {
      if (key == "materials") replaces = Replaces::sceneMaterials;
      else if (key == "animations") replaces = Replaces::animations;
      else return skip(in);
      member = Keep::entries;
    } else if (fKeep == Keep::entries) {
      // Not an array: only its kind counts.
      return skip(in);
    }
    if (!fCatalog) {
      if (member == Keep::entries) member = Keep::everything;
      replaces = Replaces::nothing;
    }
    KeepingContext value(&fOut->get<picojson::object>()[key], fDepthLeft, member, fCatalog, replaces);
    return picojson::_parse(value, in);
  }
  bool parse_object_stop() { return true; }

 private:
  bool enter() {
    if (fDepthLeft == 0) return false;
    --fDepthLeft;
    return true;
  }
  // A member keeps its earlier value (of a member of the same name) until
  // its own value has begun: then the parts filed from the earlier one go.
  void replace(picojson::value v) {
    *fOut = std::move(v);
    if (fReplaces == Replaces::nothing) return;
    if (fReplaces == Replaces::scene) {
      fCatalog->restartPart(Part::sceneMaterials);
      fCatalog->restartPart(Part::animations);
    } else {
      fCatalog->restartPart(partOf(fReplaces));
    }
    fReplaces = Replaces::nothing;
  }
  static Part partOf(Replaces r) {
    return r == Replaces::library ? Part::library : r == Replaces::sceneMaterials ? Part::sceneMaterials : Part::animations;
  }
  template <typename Iter>
  bool skip(picojson::input<Iter>& in) {
    return skipValue(in, fDepthLeft);
  }
  // One element of an array of entries, to the catalog.
  template <typename Iter>
  bool handOver(picojson::input<Iter>& in) {
    picojson::value entry;
    KeepingContext item(&entry, fDepthLeft, Keep::everything);
    bool read = false;
    try {
      read = picojson::_parse(item, in);
    } catch (const NumberOutOfRange&) {
      fCatalog->addPartEntry(fPart, entry);
      throw;
    }
    fCatalog->addPartEntry(fPart, entry);
    return read;
  }

  picojson::value* fOut;
  size_t fDepthLeft;
  Keep fKeep;
  MaterialCatalog* fCatalog;
  Replaces fReplaces;
  Part fPart = partOf(fReplaces);
};

template <typename Iter>
bool parseKept(const Iter& first, const Iter& last, picojson::value& out, MaterialCatalog* catalog = nullptr) {
  out = picojson::value();
  SceneInput<Iter> in(first, last);
  KeepingContext context(&out, kSceneNestingLimit, Keep::documentMembers, catalog);
  try {
    return picojson::_parse(context, in);
  } catch (const NumberOutOfRange&) {
    return false;
  }
}

}  // namespace

bool parseSceneText(const char* first, const char* last, picojson::value& out, MaterialCatalog* catalog) {
  return parseKept(first, last, out, catalog);
}

MCErr loadSceneDocument(const TMCString& path, SceneDocument& document, MaterialCatalog* catalog) {
  document = SceneDocument{};
  IHostFileService* files = hostServices().files.get();
  if (!files) return mcerr::kNotCarriedOut;
  IHostStream* opened = files->openStream(path, 4, 0);
  if (!opened) return mcerr::kNotCarriedOut;

  OpenedStream stream(opened);
  HostBlock chunk(kSceneChunkSize);
  if (!chunk.data()) MC_THROW(mcerr::kOutOfMemory);
  StreamText text(stream.get(), chunk.data());
  if (catalog) catalog->clearMaterials();
  document.damaged = !parseKept(StreamTextIterator(text), StreamTextIterator(), document.root, catalog);
  text.drain();
  if (text.failed()) {
    // A part of the file read as if it were the whole: nothing of it is
    // converted.
    document = SceneDocument{};
    if (catalog) catalog->clearMaterials();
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
