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

 protected:
  void releaseReferences() override;

 private:
  void setText(const char* text, size_t length);

  const FileStore* fStore;
  std::string fText;
  std::string fNormal;  // normalPath of fText, empty when fText is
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
};

}  // namespace host
