/*
 * Turns path texts into normal paths and answers what is there, what type it has and what a folder
 * holds, from a FileStore. The service gives each file object it makes its store, one shared
 * FoundPath and the record of missing textures. Setting a path drops what the object knew;
 * exists() then asks the shared path first, the store second, and keeps the answer for typeCode()
 * and fullPath(). Directory iterators walk a list of full paths fixed when they are made and hand
 * each over through the receiver's setPath. DiskStore is the store on the real file system.
 */
#include "files/HostFiles.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/DiskPaths.h"
#include "core/FaultPlan.h"
#include "core/Utf8Paths.h"
#include "files/PathText.h"

namespace host {

namespace fs = std::filesystem;

namespace {
std::string lastSegment(const std::string& normal) {
  const size_t slash = normal.find_last_of('/');
  return slash == std::string::npos ? normal : normal.substr(slash + 1);
}
}  // namespace

bool isFolder(const std::string& normal) { return disk::isFolder(normal); }
bool isFile(const std::string& normal) { return disk::isFile(normal); }
namespace {
bool existsOnDisk(const std::string& normal) { return disk::exists(normal); }
PathKind kindOnDisk(const std::string& normal) {
  // A path that cannot be inspected counts as missing, so exists() answers false for it instead of
  // passing an error on.
  std::error_code error;
  const disk::Status there = disk::status(normal, error);
  if (error) return PathKind::missing;
  switch (there.kind) {
    case disk::Kind::Folder: return PathKind::folder;
    case disk::Kind::File: return PathKind::file;
    case disk::Kind::Other: return PathKind::other;
    case disk::Kind::Missing: break;
  }
  return PathKind::missing;
}
}  // namespace

uint32 typeCodeForName(const std::string& name) {
  // Only the last dot counts, in any letter case: "Wood.PNG" gives ".png" and "PNGf", while
  // "a.png.bak" gives ".bak" and 0.
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return 0;
  const std::string ext = lowerAscii(name.substr(dot));
  struct Row {
    const char* ext;
    uint32 type;
  };
  static const Row kRows[] = {
      {".png", fourCC("PNGf")}, {".jpg", fourCC("JPEG")}, {".jpeg", fourCC("JPEG")},
      {".tif", fourCC("TIFF")}, {".tiff", fourCC("TIFF")}, {".tga", fourCC("TPIC")},
      {".bmp", fourCC("BMPf")}, {".exr", fourCC("EXR ")}, {".hdr", fourCC("HDR ")},
      {".qmx", kinds::kSceneType},
  };
  for (const Row& row : kRows)
    if (ext == row.ext) return row.type;
  return 0;
}

// `kind` is written only when the answer is true. Each type in the table of typeCodeForName has a
// case here; a new row there needs one too, or its files have a type without a kind.
bool kindForType(uint32 typeCode, uint32& kind) {
  switch (typeCode) {
    case fourCC("PNGf"):
    case fourCC("JPEG"):
    case fourCC("TIFF"):
    case fourCC("TPIC"):
    case fourCC("BMPf"):
    case fourCC("EXR "):
    case fourCC("HDR "):
      kind = kinds::kImage;
      return true;
    case kinds::kSceneType:
      kind = fourCC("scen");
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- file object

void HostFileObject::setText(const char* text, size_t length) {
  fText.assign(text, length);
  // An empty text keeps an empty normal path, which exists() and typeCode() test for before they
  // look anything up.
  fNormal = fText.empty() ? std::string() : normalPath(fText);
  fKindKnown = false;
  // Setting the path last found keeps it in the shared record, so a second file object set to it
  // is answered without the store.
  if (fShared) fShared->pathSet(fNormal);
}

PathKind HostFileObject::kind() {
  // Only exists() fills fKind. Before it is called, each question looks the path up again.
  if (fKindKnown) return fKind;
  return lookUp();
}

PathKind HostFileObject::lookUp() {
  // Missing from the shared record means "not the path last found", not "nothing there", so the
  // store still has to be asked.
  if (fShared)
    if (const PathKind shared = fShared->kindAt(fNormal); shared != PathKind::missing) return shared;
  return fStore->kindOf(fNormal);
}

MCErr HostFileObject::setPath(const TMCString& path, int32) {
  // A refusal comes before any change: the earlier path and the count that releaseReferences()
  // reads stay as they were.
  if (refused(CallKind::File, "setPath")) return mcerr::kOutOfMemory;
  setText(path.data(), path.length());
  ++fPathsSet;
  return mcerr::kNoErr;
}

bool HostFileObject::exists() {
  ++fExistsAsked;
  if (fNormal.empty()) {
    fFound = false;
    return false;
  }
  fKind = lookUp();
  fKindKnown = true;
  fFound = fKind != PathKind::missing;
  // Only a hit is shared; a miss is kept in this object alone.
  if (fFound && fShared) fShared->found(fNormal, fKind);
  return fFound;
}

// Set once, asked once, not there: the pattern of a texture lookup.
void HostFileObject::releaseReferences() {
  // Has to run before the texts are emptied below. An object set or asked a second time, or one
  // whose path was found, reports nothing.
  if (fMissing && fPathsSet == 1 && fExistsAsked == 1 && !fFound)
    fMissing->noteLookup(fText, fText.empty() ? normalPath(fText) : fNormal);
  fMissing.reset();
  // What is left stays in the ledger until teardown: without its texts, an
  // import's tens of thousands of lookups do not stay in memory with it.
  std::string().swap(fText);
  std::string().swap(fNormal);
  fShared.reset();
  fKindKnown = false;
}

uint32 HostFileObject::typeCode() {
  // A folder named "maps.png" gives 0, but a path with nothing there still gets its type from its
  // name.
  return !fNormal.empty() && kind() == PathKind::folder ? 0 : typeCodeForName(lastSegment(fNormal));
}

void HostFileObject::fileName(TMCString& out) {
  const std::string n = fText.empty() ? std::string() : lastSegment(fNormal);
  out.assign(n.data(), n.size());
}

void HostFileObject::baseName(TMCString& out) {
  std::string n = fText.empty() ? std::string() : lastSegment(fNormal);
  const size_t dot = n.find_last_of('.');
  // A leading dot is part of the name: ".cache" stays whole and has no extension, while "a.b.png"
  // gives "a.b" here and "png" in extension().
  if (dot != std::string::npos && dot > 0) n.resize(dot);
  out.assign(n.data(), n.size());
}

void HostFileObject::extension(TMCString& out) {
  const std::string n = fText.empty() ? std::string() : lastSegment(fNormal);
  const size_t dot = n.find_last_of('.');
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : n.substr(dot + 1);
  out.assign(ext.data(), ext.size());
}

void HostFileObject::fullPath(TMCString& out) {
  if (fText.empty()) {
    out.clear();
    return;
  }
  std::string n = fNormal;
  // A root already ends in "/" and must not get a second one.
  if (kind() == PathKind::folder && n.back() != '/') n += '/';
  out.assign(n.data(), n.size());
}

MCErr HostFileObject::setFolderPath(const TMCString& folder, int32) {
  if (refused(CallKind::File, "setFolderPath")) return mcerr::kOutOfMemory;
  setText(folder.data(), folder.length());
  ++fPathsSet;
  return mcerr::kNoErr;
}

// A content folder may name a library root or its "Runtime" folder: a
// folder text that does not end in "Runtime" and a separator gets them.
MCErr HostFileObject::rewriteFolderPath(TMCString& folder) {
  if (refused(CallKind::File, "rewriteFolderPath")) return mcerr::kOutOfMemory;
  std::string text(folder.data(), folder.length());
  const char separator = text.find('\\') != std::string::npos ? '\\' : '/';
  if (text.empty() || (text.back() != '/' && text.back() != '\\')) text += separator;
  // Eight characters are "Runtime" and its separator. "C:\lib" becomes "C:\lib\", whose tail is
  // only seven long, so the result is "C:\lib\Runtime\"; "lib/Runtime" only gains its "/".
  const std::string tail = text.substr(text.size() >= 8 ? text.size() - 8 : 0);
  if (!(tail.size() == 8 && tail.compare(0, 7, "Runtime") == 0)) text += std::string("Runtime") + separator;
  folder.assign(text.data(), text.size());
  return mcerr::kNoErr;
}

// ---------------------------------------------------------------- directory iterator

MCErr HostDirectoryIterator::deliver(IHostFileObject* receiver) {
  if (!receiver || !hasCurrent()) return mcerr::kNotCarriedOut;
  const std::string& path = fEntries[fIndex];
  const OwnCalls own;
  return receiver->setPath(TMCString(path.data(), path.size()), 0);
}

MCErr HostDirectoryIterator::first(IHostFileObject* receiver) {
  if (refused(CallKind::Directory, "first")) return mcerr::kOutOfMemory;
  fIndex = 0;
  return deliver(receiver);
}

MCErr HostDirectoryIterator::next(IHostFileObject* receiver) {
  if (refused(CallKind::Directory, "next")) return mcerr::kOutOfMemory;
  // The index stops at the number of entries, so further calls past the end keep returning
  // kNotCarriedOut and leave the receiver alone.
  if (hasCurrent()) ++fIndex;
  return deliver(receiver);
}

// ---------------------------------------------------------------- stream

HostStream::~HostStream() {
  if (fFile) std::fclose(fFile);
}

void HostStream::releaseReferences() {
  // The pointer is cleared after closing because the destructor closes whatever is still set.
  if (fFile) std::fclose(fFile);
  fFile = nullptr;
}

MCErr HostStream::read(void* buffer, size_t size) {
  // Reset first, so a refused read does not leave the previous count. A short or failed read still
  // returns kNoErr; callers learn of it from lastReadCount() and atEnd().
  fLast = 0;
  if (refused(CallKind::File, "read")) return mcerr::kOutOfMemory;
  fLast = fFile ? std::fread(buffer, 1, size, fFile) : 0;
  return mcerr::kNoErr;
}

// The end shows only after a read has run into it: reading exactly the file's length leaves this
// false until the next read gets 0 bytes. An error counts as the end, so a read loop stops.
bool HostStream::atEnd() { return !fFile || std::feof(fFile) || std::ferror(fFile); }

void HostStream::destroy() { releaseImpl(); }

// ---------------------------------------------------------------- service

MCErr HostFileService::newFileObject(IHostFileObject** out) {
  if (refused(CallKind::File, "newFileObject")) return mcerr::kOutOfMemory;
  // The object keeps the store in use now; a later useStore() does not change it.
  TMCCountedPtr<HostFileObject> file = makeHostObject<HostFileObject>(*fStore);
  file->reportLookupsTo(missingTextures);
  file->shareFoundPaths(fFound);
  handOut(out, file);
  return mcerr::kNoErr;
}

MCErr HostFileService::newDirectoryIterator(const TMCString& path, int32, bool, IHostDirectoryIterator** out) {
  if (refused(CallKind::Directory, "newDirectoryIterator")) return mcerr::kOutOfMemory;
  const std::string folder = normalPath(std::string(path.data(), path.length()));
  std::vector<std::string> entries;
  // An empty folder succeeds and gives an iterator with no current entry; only a failed listing
  // ends here.
  if (!fStore->listFileNames(folder, entries)) {
    // A folder the system would not list is not offered as an empty one.
    TMCCountedPtr<IHostDirectoryIterator>::adopt(*out).reset();
    *out = nullptr;
    return mcerr::kNotCarriedOut;
  }
  const std::string base = folder.back() == '/' ? folder : folder + "/";
  for (std::string& e : entries) e = base + e;
  handOut(out, makeHostObject<HostDirectoryIterator>(std::move(entries)));
  return mcerr::kNoErr;
}

IHostStream* HostFileService::openStream(const TMCString& path, int32 mode, int32 flag) {
  if (refused(CallKind::File, "openStream")) return nullptr;
  // Mode and flag are only recorded; the store is given the path alone.
  lastStreamMode = mode;
  lastStreamFlag = flag;
  return fStore->openStream(normalPath(std::string(path.data(), path.length())));
}

// ---------------------------------------------------------------- the real file system

namespace {
class DiskStore final : public FileStore {
 public:
  // The qualifier matters: a bare isFolder would name this method and call itself without end.
  bool isFolder(const std::string& normal) const override { return host::isFolder(normal); }
  bool isFile(const std::string& normal) const override { return host::isFile(normal); }
  bool exists(const std::string& normal) const override { return existsOnDisk(normal); }
  PathKind kindOf(const std::string& normal) const override { return kindOnDisk(normal); }
  std::vector<std::string> fileNames(const std::string& folder) const override {
    std::vector<std::string> names;
    listFileNames(folder, names);
    return names;
  }
  bool listFileNames(const std::string& folder, std::vector<std::string>& names) const override {
    names.clear();
    std::error_code error;
    const disk::Status there = disk::status(folder, error);
    if (error) return false;
    // A path that is no folder is an answer, not a failure: true, with no names.
    if (there.kind != disk::Kind::Folder) return true;
    std::vector<std::string> entries;
    if (!disk::listFolder(folder, entries, error)) return false;
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    for (std::string& name : entries)
      if (disk::isFile(base + name)) names.push_back(std::move(name));
    // Byte order puts "B.png" before "a.png", and iterators deliver in this order.
    std::sort(names.begin(), names.end());
    return true;
  }
  IHostStream* openStream(const std::string& normal) const override {
    // On some platforms fopen succeeds on a folder, so the kind is checked before opening.
    if (!isFile(normal)) return nullptr;
    std::FILE* file = openFile(normal, "rb");
    if (!file) return nullptr;
    return new HostStream(file);
  }
};
}  // namespace

const FileStore& FileStore::disk() {
  // Built on the first call and kept until the program ends, so objects may hold its address.
  static const DiskStore store;
  return store;
}

}  // namespace host
