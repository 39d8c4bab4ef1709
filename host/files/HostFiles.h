// The host's file layer: file objects, directory iterators, reading
// streams and the file-format registry, on the real file system or on files
// held in memory.
//
// Paths: fullPath is absolute against the working directory, every "\" is
// turned into "/", repeated separators and "." / ".." segments are folded
// away, and a folder ends in "/".
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/HostObject.h"
#include "files/MissingTextures.h"
#include "files/PathText.h"

namespace host {

// On the real file system, for a lexically normal path (normalPath).
bool isFolder(const std::string& normal);
bool isFile(const std::string& normal);

// The registry: type code for a file name (0 when unknown), kind of a type.
uint32 typeCodeForName(const std::string& name);
bool kindForType(uint32 typeCode, uint32& kind);

// What is at a path.
enum class PathKind : uint8 { missing, file, folder, other };

// What the file layer stands on. Every path it is asked about is lexically
// normal (normalPath).
class FileStore {
 public:
  FileStore() = default;
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;
  virtual ~FileStore() = default;
  virtual bool isFolder(const std::string& normal) const = 0;
  virtual bool isFile(const std::string& normal) const = 0;
  // A file, a folder or anything else there.
  virtual bool exists(const std::string& normal) const { return isFile(normal) || isFolder(normal); }
  // What is there, in one look where the store can.
  virtual PathKind kindOf(const std::string& normal) const {
    if (isFolder(normal)) return PathKind::folder;
    if (isFile(normal)) return PathKind::file;
    return exists(normal) ? PathKind::other : PathKind::missing;
  }
  // The names of the regular files directly in `folder`, in ascending byte
  // order; none when it is no folder.
  virtual std::vector<std::string> fileNames(const std::string& folder) const = 0;
  // The same, and whether the system answered: false for a folder it could
  // not list or inspect (nothing there, or a file, lists as empty).
  virtual bool listFileNames(const std::string& folder, std::vector<std::string>& names) const {
    names = fileNames(folder);
    return true;
  }
  // A stream over the file's bytes (the caller destroys it); null when the
  // file cannot be read.
  virtual IHostStream* openStream(const std::string& normal) const = 0;

  // The real file system.
  static const FileStore& disk();
};

namespace kinds {
constexpr uint32 kImage = fourCC("imag");
constexpr uint32 kSceneType = fourCC("QMX ");
}  // namespace kinds

// The path a file object of one service last found, and what it is: a
// texture lookup finds a path, asks for its full path, and the loader sets
// a file object to it, asks whether it exists and what type it has, all
// before any other path is set. Those answers come from here instead of
// the file system. Any file object of the service set to another path
// forgets it.
class FoundPath {
 public:
  // What was found at `normal`, or PathKind::missing when it is not the
  // path last found.
  PathKind kindAt(const std::string& normal) const {
    const std::lock_guard<std::mutex> lock(fMutex);
    return !fNormal.empty() && fNormal == normal ? fKind : PathKind::missing;
  }
  void found(const std::string& normal, PathKind kind) {
    const std::lock_guard<std::mutex> lock(fMutex);
    fNormal = normal;
    fKind = kind;
  }
  // A file object is set to `normal`.
  void pathSet(const std::string& normal) {
    const std::lock_guard<std::mutex> lock(fMutex);
    if (fNormal != normal) fNormal.clear();
  }

 private:
  mutable std::mutex fMutex;
  std::string fNormal;
  PathKind fKind = PathKind::missing;
};

class HostFileObject : public THostObject<IHostFileObject> {
 public:
  explicit HostFileObject(const FileStore& store = FileStore::disk())
      : THostObject("file object"), fStore(&store) {}
  MCErr setPath(const TMCString& path, int32 flag) override;
  bool exists() override;
  uint32 typeCode() override;
  void fileName(TMCString& out) override;
  void baseName(TMCString& out) override;
  void fullPath(TMCString& out) override;
  void extension(TMCString& out) override;
  MCErr setFolderPath(const TMCString& folder, int32 flag) override;
  MCErr rewriteFolderPath(TMCString& folder) override;

  // The text last given to setPath or setFolderPath, unchanged.
  const std::string& pathText() const { return fText; }
  const std::string& normal() const { return fNormal; }

  // Reports a texture lookup that found nothing to `missing` when the last
  // reference goes.
  void reportLookupsTo(std::shared_ptr<MissingTextures> missing) { fMissing = std::move(missing); }
  // Shares what it finds with the other file objects of its service.
  void shareFoundPaths(std::shared_ptr<FoundPath> found) { fShared = std::move(found); }

 protected:
  void releaseReferences() override;

 private:
  void setText(const char* text, size_t length);
  // What is at fNormal: known from exists() on this path, else looked up.
  PathKind kind();
  // What is at fNormal: the path the service found last, else the store's
  // answer.
  PathKind lookUp();

  const FileStore* fStore;
  std::string fText;
  std::string fNormal;  // normalPath of fText, empty when fText is
  std::shared_ptr<FoundPath> fShared;
  PathKind fKind = PathKind::missing;
  bool fKindKnown = false;  // fKind is what exists() saw at fNormal
  std::shared_ptr<MissingTextures> fMissing;
  int fPathsSet = 0;
  int fExistsAsked = 0;
  bool fFound = false;
};

class HostDirectoryIterator : public THostObject<IHostDirectoryIterator> {
 public:
  explicit HostDirectoryIterator(std::vector<std::string> entries)
      : THostObject("directory iterator"), fEntries(std::move(entries)) {}
  MCErr first(IHostFileObject* receiver) override;
  MCErr next(IHostFileObject* receiver) override;
  bool hasCurrent() override { return fIndex < fEntries.size(); }

 private:
  MCErr deliver(IHostFileObject* receiver);
  std::vector<std::string> fEntries;  // full paths, ascending by name
  size_t fIndex = 0;
};

class HostStream : public HostObjectBase, public IHostStream {
 public:
  explicit HostStream(std::FILE* file) : HostObjectBase("stream"), fFile(file) {}
  ~HostStream() override;
  MCErr read(void* buffer, size_t size) override;
  bool atEnd() override;
  size_t lastReadCount() override { return fLast; }
  void destroy() override;

 protected:
  void releaseReferences() override;

 private:
  std::FILE* fFile;
  size_t fLast = 0;
};

class HostFileService : public THostObject<IHostFileService> {
 public:
  HostFileService() : THostObject("file service") {}
  // What the file objects, iterators and streams made from now on stand on
  // (the real file system until then). The store outlives them.
  void useStore(const FileStore& store) { fStore = &store; }

  MCErr newFileObject(IHostFileObject** out) override;
  MCErr newDirectoryIterator(const TMCString& path, int32 options, bool filesOnly,
                             IHostDirectoryIterator** out) override;
  IHostStream* openStream(const TMCString& path, int32 mode, int32 flag) override;

  // What openStream was last asked for.
  int32 lastStreamMode = -1;
  int32 lastStreamFlag = -1;
  // Texture lookups of the file objects made here that found nothing.
  std::shared_ptr<MissingTextures> missingTextures = std::make_shared<MissingTextures>();

 private:
  const FileStore* fStore = &FileStore::disk();
  std::shared_ptr<FoundPath> fFound = std::make_shared<FoundPath>();
};

}  // namespace host
