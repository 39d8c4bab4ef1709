#include "scenefile/SceneDocument.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "HostInterfaces.h"
#include "common/HostServices.h"
#include "SceneFileRules.h"
#include "scenefile/SkippedValue.h"

namespace {

using Part = MaterialCatalog::Part;
// The tags of the rules below: the catalog's parts, and the scene (whose
// value replaces both of its parts).
enum Tag : int { kLibrary, kSceneMaterials, kAnimations, kScene };

namespace rules = scenerules;

// Of a material entry, what the catalog's walk reads: its "id", "url" and
// "groups"; the "channel" of any member that is an object, and of that only
// "id", "current_value", "image" and "image_file"; of "extra" (an array of
// objects, or an object) the "type", the user's shader name under
// "brick_settings" and the "channel" of each element of "channels". The
// rest of an entry is read past unbuilt. Values the walk reads are kept
// whole, and every object or array it steps into keeps its kind, so that
// an entry of the wrong shape fails as it would whole.
boundedjson::Keep channelMember(const std::string& key) {
  return key == rules::kChannelId || key == rules::kCurrentValue || key == rules::kImage || key == rules::kImageFile
             ? boundedjson::Keep::everything()
             : boundedjson::Keep::nothing();
}
boundedjson::Keep channelHolderMember(const std::string& key) {
  return key == rules::kChannel ? boundedjson::Keep::members(channelMember) : boundedjson::Keep::nothing();
}
boundedjson::Keep brickValueMember(const std::string& key) {
  return key == rules::kBrickUserName ? boundedjson::Keep::everything() : boundedjson::Keep::nothing();
}
boundedjson::Keep brickSetupMember(const std::string& key) {
  return key == rules::kBrickSetupValue ? boundedjson::Keep::members(brickValueMember) : boundedjson::Keep::nothing();
}
boundedjson::Keep brickSettingsMember(const std::string& key) {
  return key == rules::kBrickSetup ? boundedjson::Keep::members(brickSetupMember) : boundedjson::Keep::nothing();
}
boundedjson::Keep extraMember(const std::string& key) {
  if (key == rules::kType) return boundedjson::Keep::everything();
  if (key == rules::kBrickSettings) return boundedjson::Keep::members(brickSettingsMember);
  if (key == rules::kChannels) return boundedjson::Keep::shaped(channelHolderMember);
  return channelHolderMember(key);
}
boundedjson::Keep materialMember(const std::string& key) {
  if (key == rules::kId || key == rules::kUrl || key == rules::kGroups) return boundedjson::Keep::everything();
  if (key == rules::kExtra) return boundedjson::Keep::shaped(extraMember);
  return boundedjson::Keep::members(channelHolderMember);
}

// Of the document, its "scene" (of which only its "materials" and
// "animations") and its "material_library": what a later step reads. With
// a catalog, the elements of those three arrays go to it as they are read.
boundedjson::Keep sceneMember(const std::string& key) {
  if (key == rules::kSceneMaterials) return boundedjson::Keep::entries(kSceneMaterials, materialMember);
  return key == rules::kAnimations ? boundedjson::Keep::entries(kAnimations) : boundedjson::Keep::nothing();
}
boundedjson::Keep documentMember(const std::string& key) {
  if (key == rules::kScene) return boundedjson::Keep::members(sceneMember, kScene);
  return key == rules::kLibrary ? boundedjson::Keep::entries(kLibrary, materialMember)
                                   : boundedjson::Keep::nothing();
}

// The catalog's parts, fed by the reader.
class CatalogEntries final : public boundedjson::EntrySink {
 public:
  explicit CatalogEntries(MaterialCatalog& catalog) : fCatalog(catalog) {}
  void begins(int tag) override {
    if (tag == kScene) {
      fCatalog.restartPart(Part::sceneMaterials);
      fCatalog.restartPart(Part::animations);
    } else {
      fCatalog.restartPart(part(tag));
    }
  }
  void entry(int tag, const picojson::value& element) override { fCatalog.addPartEntry(part(tag), element); }

 private:
  static Part part(int tag) {
    return tag == kLibrary ? Part::library : tag == kSceneMaterials ? Part::sceneMaterials : Part::animations;
  }
  MaterialCatalog& fCatalog;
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

// The spans of a streamed text: its chunks, as they are read.
struct StreamSpans {
  StreamText* text;
  bool refill(const char*& at, const char*& end) {
    at = text ? text->nextChunk() : nullptr;
    end = at ? text->chunkEnd() : nullptr;
    return at != nullptr;
  }
};

// Reads past one value at the input's position, as the library would read
// it, keeping nothing: one specialisation for each kind of text.
template <typename Iter>
bool skipValue(picojson::input<Iter>& input, boundedjson::Depth depth);

template <>
bool skipValue<const char*>(picojson::input<const char*>& input, boundedjson::Depth depth) {
  auto& in = static_cast<SceneInput<const char*>&>(input);
  WholeText whole;
  scenetext::ValueSkipper<WholeText> skipper(whole, in.position(), in.last());
  const bool ok = skipper.value(depth.left());
  if (skipper.tooDeep()) depth.ranOut();
  in.moveTo(skipper.at());
  return ok;
}

template <>
bool skipValue<StreamTextIterator>(picojson::input<StreamTextIterator>& input, boundedjson::Depth depth) {
  auto& in = static_cast<SceneInput<StreamTextIterator>&>(input);
  const StreamTextIterator from = in.position();
  StreamSpans spans{from.text()};
  const char* at = from.at();
  scenetext::ValueSkipper<StreamSpans> skipper(spans, at, at ? from.text()->chunkEnd() : nullptr);
  const bool ok = skipper.value(depth.left());
  if (skipper.tooDeep()) depth.ranOut();
  // The iterator never rests at the end of a chunk: the next one is read.
  const char* next = skipper.at();
  const char* end = skipper.end();
  if (next == end && !spans.refill(next, end)) next = nullptr;
  in.moveTo(StreamTextIterator(from.text(), next));
  return ok;
}

// The length of the run of plain bytes of a string (no quote, backslash or
// control byte) from `at`, up to `end`.
size_t plainStringBytes(const char* at, const char* end) {
  const char* p = at;
  while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
  return static_cast<size_t>(p - at);
}

// Reads the rest of a kept string behind its opening quote: its run of
// plain bytes in one piece, the rest (escapes, the end of a chunk, what is
// refused) by the library, which goes on from there.
template <typename Iter>
bool readString(picojson::input<Iter>& input, std::string& out);

template <>
bool readString<const char*>(picojson::input<const char*>& input, std::string& out) {
  auto& in = static_cast<SceneInput<const char*>&>(input);
  const char* at = in.position();
  const size_t plain = plainStringBytes(at, in.last());
  out.append(at, plain);
  at += plain;
  if (at != in.last() && *at == '"') {
    in.moveTo(at + 1);
    return true;
  }
  in.moveTo(at);
  return picojson::_parse_string(out, in);
}

template <>
bool readString<StreamTextIterator>(picojson::input<StreamTextIterator>& input, std::string& out) {
  auto& in = static_cast<SceneInput<StreamTextIterator>&>(input);
  const StreamTextIterator from = in.position();
  const char* at = from.at();
  if (!at) return picojson::_parse_string(out, in);
  const char* end = from.text()->chunkEnd();
  const size_t plain = plainStringBytes(at, end);
  out.append(at, plain);
  at += plain;
  // The iterator never rests at the end of a chunk: the library reads on.
  if (at == end) {
    if (plain == 0) return picojson::_parse_string(out, in);
    in.moveTo(StreamTextIterator(from.text(), at - 1));
    in.getc();
    return picojson::_parse_string(out, in);
  }
  if (*at == '"') {
    in.moveTo(StreamTextIterator(from.text(), at));
    in.getc();
    return true;
  }
  in.moveTo(StreamTextIterator(from.text(), at));
  return picojson::_parse_string(out, in);
}

// What the document keeps of is read by picojson, what it skips by the
// skipper.
struct SkipBySpans {
  template <typename Iter>
  bool operator()(picojson::input<Iter>& in, boundedjson::Depth depth) const {
    return skipValue(in, depth);
  }
  template <typename Iter>
  bool string(picojson::input<Iter>& in, std::string& out) const {
    return readString(in, out);
  }
};

template <typename Iter>
bool parseKept(const Iter& first, const Iter& last, picojson::value& out, MaterialCatalog* catalog) {
  SceneInput<Iter> in(first, last);
  std::optional<CatalogEntries> entries;
  if (catalog) entries.emplace(*catalog);
  return boundedjson::read(in, &out, boundedjson::Keep::members(documentMember), kSceneNestingLimit,
                           entries ? &*entries : nullptr, SkipBySpans{}) == boundedjson::Problem::None;
}

}  // namespace

bool parseSceneText(const char* first, const char* last, picojson::value& out, MaterialCatalog* catalog) {
  // A UTF-8 byte-order mark is no part of the JSON text.
  if (last - first >= 3 && std::memcmp(first, "\xEF\xBB\xBF", 3) == 0) first += 3;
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
  StreamTextIterator start(text);
  // A UTF-8 byte-order mark is no part of the JSON text (a text that starts
  // with only a part of one is no JSON either way).
  for (const char mark : {'\xEF', '\xBB', '\xBF'})
    if (start.at() && *start == mark) ++start;
  document.damaged = !parseKept(start, StreamTextIterator(), document.root, catalog);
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
