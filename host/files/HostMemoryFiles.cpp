/*
 * Keeps a file tree in a map of contents and a set of folders, both keyed by normal path. Adding
 * an entry climbs through parentOf, first to make sure no file stands in the way, then to enter
 * the folders above. Opening a stream copies the bytes and the limits then in force, so later
 * changes to the store do not reach it.
 */
#include "files/HostMemoryFiles.h"

#include <algorithm>
#include <cstring>

#include "core/FaultPlan.h"

namespace host {

namespace {
// The folder holding `normal`, or empty for a root ("/", "C:/").
std::string parentOf(const std::string& normal) {
  const size_t slash = normal.find_last_of('/');
  // The empty result for a root ends the loops that climb. "/a/b" gives "/a", while "C:/a" gives
  // "C:/" with its slash kept.
  if (slash == std::string::npos || slash + 1 == normal.size()) return std::string();
  const std::string parent = normal.substr(0, slash);
  return parent.empty() || parent.back() == ':' ? parent + "/" : parent;
}
}  // namespace

bool MemoryFileStore::blockedByFile(const std::string& normal) const {
  for (std::string p = normal; !p.empty(); p = parentOf(p))
    if (fFiles.count(p)) return true;
  return false;
}

bool MemoryFileStore::addFile(const std::string& path, std::string bytes) {
  const std::string normal = normalPath(path);
  // Both checks come before the first change, so a refusal leaves the tree as it was. An existing
  // file at the path itself is replaced.
  if (fFolders.count(normal) || blockedByFile(parentOf(normal))) return false;
  for (std::string p = parentOf(normal); !p.empty(); p = parentOf(p)) fFolders.insert(p);
  fFiles[normal] = std::move(bytes);
  return true;
}

bool MemoryFileStore::addFolder(const std::string& path) {
  const std::string normal = normalPath(path);
  if (blockedByFile(normal)) return false;
  for (std::string p = normal; !p.empty(); p = parentOf(p)) fFolders.insert(p);
  return true;
}

void MemoryFileStore::clear() {
  fFiles.clear();
  fFolders.clear();
}

bool MemoryFileStore::isFolder(const std::string& normal) const { return fFolders.count(normal) != 0; }

bool MemoryFileStore::isFile(const std::string& normal) const { return fFiles.count(normal) != 0; }

std::vector<std::string> MemoryFileStore::fileNames(const std::string& folder) const {
  std::vector<std::string> names;
  if (!isFolder(folder)) return names;
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  // The map keeps its paths in ascending byte order, so the names come sorted.
  for (auto it = fFiles.lower_bound(prefix); it != fFiles.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    // Files in subfolders share the prefix as well; a slash in the rest of the path tells them
    // apart.
    const std::string name = it->first.substr(prefix.size());
    if (name.find('/') == std::string::npos) names.push_back(name);
  }
  return names;
}

IHostStream* MemoryFileStore::openStream(const std::string& normal) const {
  const auto it = fFiles.find(normal);
  return it == fFiles.end() ? nullptr : new MemoryStream(it->second, fReadLimit, fFailAfter);
}

MCErr MemoryStream::read(void* buffer, size_t size) {
  fLast = 0;
  if (refused(CallKind::File, "read")) return mcerr::kOutOfMemory;
  const size_t wanted = fLimit != 0 ? std::min(size, fLimit) : size;
  size_t n = std::min(wanted, fBytes.size() - fPosition);
  const bool fails = fFailAfter != SIZE_MAX && fPosition + n > fFailAfter;
  // With fFailAfter 10, position 8 and 4 bytes wanted from a longer file, 2 are delivered along
  // with the failure. The next read delivers none and fails again.
  if (fails) n = fFailAfter > fPosition ? fFailAfter - fPosition : 0;
  if (n > 0) std::memcpy(buffer, fBytes.data() + fPosition, n);
  fPosition += n;
  fLast = n;
  if (fails) return mcerr::kNotCarriedOut;
  // Compared with `wanted`, not `size`, so a read cut short by the limit is not taken for the end.
  // Reading exactly the last bytes does not set it either; the next read does.
  if (n < wanted) fEnd = true;
  return mcerr::kNoErr;
}

}  // namespace host
