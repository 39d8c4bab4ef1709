#include "scenefile/SceneDocument.h"

#include <algorithm>
#include <cstring>

#include "HostInterfaces.h"
#include "common/HostServices.h"

namespace {

// Of the document, its "scene" (of which only its "materials" and
// "animations") and its "material_library": what a later step reads.
boundedjson::Keep sceneMember(const std::string& key) {
  return key == "materials" || key == "animations" ? boundedjson::Keep::everything() : boundedjson::Keep::nothing();
}
boundedjson::Keep documentMember(const std::string& key) {
  if (key == "scene") return boundedjson::Keep::members(sceneMember);
  return key == "material_library" ? boundedjson::Keep::everything() : boundedjson::Keep::nothing();
}

template <typename Iter>
bool parseKept(const Iter& first, const Iter& last, picojson::value& out) {
  picojson::input<Iter> in(first, last);
  return boundedjson::read(in, &out, boundedjson::Keep::members(documentMember), kSceneNestingLimit) ==
         boundedjson::Problem::None;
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
