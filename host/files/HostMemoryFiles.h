// Files held in memory for the host's file layer: a tree of folders and
// files that a run can fill and empty without touching the disk.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/HostFiles.h"

namespace host {

class MemoryFileStore final : public FileStore {
 public:
  // The file at `path` (made lexically normal) holds `bytes`; the folders
  // above it exist from then on. False, and nothing changes, when the path
  // names a folder or lies below a file.
  bool addFile(const std::string& path, std::string bytes);
  // The folder at `path` and those above it; false when one of them is a
  // file.
  bool addFolder(const std::string& path);
  // Forgets every file and folder.
  void clear();
  // Each read of a stream opened from now on delivers at most `bytes`
  // (0: as many as asked), as a stream that hands over its file in pieces.
  void setReadLimit(size_t bytes) { fReadLimit = bytes; }
  // Each stream opened from now on fails once its reads reach byte `bytes`
  // (a disk or network share that gives out in the middle of a file); the
  // read that reaches it delivers what came before and answers a failure,
  // and so does every read after it. SIZE_MAX: never.
  void setFailAfter(size_t bytes) { fFailAfter = bytes; }

  bool isFolder(const std::string& normal) const override;
  bool isFile(const std::string& normal) const override;
  std::vector<std::string> fileNames(const std::string& folder) const override;
  IHostStream* openStream(const std::string& normal) const override;

 private:
  // A file or folder at this path, or a folder above it, is a file.
  bool blockedByFile(const std::string& normal) const;

  std::map<std::string, std::string> fFiles;  // normal path -> bytes
  std::set<std::string> fFolders;             // normal paths
  size_t fReadLimit = 0;
  size_t fFailAfter = SIZE_MAX;
};

// A reading stream over bytes in memory; like a file's, its end shows once a
// read has asked for more than was left. A read delivers at most `limit`
// bytes (0: as many as asked); reads fail from byte `failAfter` on.
class MemoryStream : public HostObjectBase, public IHostStream {
 public:
  explicit MemoryStream(std::string bytes, size_t limit = 0, size_t failAfter = SIZE_MAX)
      : HostObjectBase("stream"), fBytes(std::move(bytes)), fLimit(limit), fFailAfter(failAfter) {}
  MCErr read(void* buffer, size_t size) override;
  bool atEnd() override { return fEnd; }
  size_t lastReadCount() override { return fLast; }
  void destroy() override { releaseImpl(); }

 private:
  std::string fBytes;
  size_t fLimit;
  size_t fFailAfter;
  size_t fPosition = 0;
  size_t fLast = 0;
  bool fEnd = false;
};

}  // namespace host
