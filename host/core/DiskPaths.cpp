/*
 * Carries out each file and folder call in two ways, for POSIX systems and for Windows, under the
 * same names. On POSIX a path becomes an Anchor, an open folder plus a leaf, and the *at calls
 * work on that pair; on Windows longForm rewrites the path for the wide calls. The yes-or-no
 * questions go through kindOf, which asks status on POSIX and, on Windows, only for links.
 * makeFolders asks isFolder before and after its work. Nothing is remembered between calls.
 */
#include "core/DiskPaths.h"

#include "core/Utf8Paths.h"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#endif

namespace host::disk {

namespace {
std::error_code systemError(int code) { return std::error_code(code, std::system_category()); }
}  // namespace

#ifndef _WIN32

namespace {

// Below PATH_MAX with room to spare: the longest text one call is given.
constexpr size_t kStep = 3072;

// A folder to start from and the last segment of a path, reached in steps
// the system takes. Holds the folder open while it lives.
class Anchor {
 public:
  // A path below 3,072 bytes stays whole: fFd remains AT_FDCWD and the leaf is the full text, so
  // the system resolves it as usual. A longer one has its folder opened in steps. A constructor
  // returns nothing, so callers must ask ok() before fd() or leaf().
  explicit Anchor(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p.size() < kStep) {
      fLeaf = p;
      return;
    }
    const size_t slash = p.find_last_of('/');
    fLeaf = p.substr(slash + 1);
    const std::string folder = slash == 0 ? std::string("/") : p.substr(0, slash);
    size_t at = 0;
    if (folder[0] == '/') {
      fFd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
      at = 1;
    }
    // AT_FDCWD is negative but not -1, so a relative path enters the loop too; a failed open of
    // "/" skips it.
    while (fFd != -1 && at < folder.size()) {
      size_t end = folder.size();
      // A folder text of 7,000 bytes that begins with "/" starts at 1: the last slash at or before
      // 3,073 ends the first step, and the next step starts one past it. Without a slash in reach,
      // one segment alone is too long.
      if (end - at > kStep) {
        end = folder.rfind('/', at + kStep);
        if (end == std::string::npos || end <= at) {
          fail(ENAMETOOLONG);
          return;
        }
      }
      const std::string step = folder.substr(at, end - at);
      const int next = ::openat(fFd, step.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      // Saved before closeFd, because close may set errno itself.
      const int stepError = errno;
      closeFd();
      if (next < 0) {
        fail(stepError);
        return;
      }
      fFd = next;
      at = end + 1;
    }
    if (fFd == -1 && fErrno == 0) fail(errno);
  }
  Anchor(const Anchor&) = delete;
  Anchor& operator=(const Anchor&) = delete;
  ~Anchor() { closeFd(); }

  bool ok() const { return fErrno == 0; }
  int error() const { return fErrno; }
  int fd() const { return fFd; }
  const char* leaf() const { return fLeaf.c_str(); }

 private:
  void closeFd() {
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
  }
  // ok() takes 0 for success, so a failure that brings no code becomes EIO.
  void fail(int e) {
    closeFd();
    fErrno = e == 0 ? EIO : e;
  }
  int fFd = AT_FDCWD;
  int fErrno = 0;
  std::string fLeaf;
};

// ENOTDIR counts too: where "a" is a file, "a/b" names nothing.
bool missing(int e) { return e == ENOENT || e == ENOTDIR; }

}  // namespace

// Asks about the entry itself first; for a link to be followed it asks again and overwrites `st`
// with the target's data. Kind Missing with `link` true therefore means a link whose target could
// not be reached.
Status status(const std::string& path, std::error_code& error, bool followLinks) {
  error.clear();
  Status s;
  if (path.empty()) return s;
  const Anchor at(path);
  if (!at.ok()) {
    if (!missing(at.error())) error = systemError(at.error());
    return s;
  }
  struct stat st;
  if (::fstatat(at.fd(), at.leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (!missing(errno)) error = systemError(errno);
    return s;
  }
  s.link = S_ISLNK(st.st_mode);
  if (s.link && followLinks && ::fstatat(at.fd(), at.leaf(), &st, 0) != 0) {
    // A link that leads nowhere (or round in a loop) leads to nothing.
    if (!missing(errno) && errno != ELOOP) error = systemError(errno);
    return s;
  }
  s.kind = S_ISDIR(st.st_mode) ? Kind::Folder : S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
  if (s.link && !followLinks) s.kind = Kind::Other;
  s.volume = static_cast<uint64_t>(st.st_dev);
  s.index = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<uint64_t>(st.st_size);
  return s;
}

bool listFolder(const std::string& folder, std::vector<std::string>& names, std::error_code& error) {
  error.clear();
  const Anchor at(folder);
  if (!at.ok()) {
    error = systemError(at.error());
    return false;
  }
  // An O_PATH descriptor, as Anchor holds, cannot be listed, so the folder itself is opened for
  // reading.
  const int fd = ::openat(at.fd(), at.leaf(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = systemError(errno);
    return false;
  }
  // On success the stream owns `fd` and closedir closes it; after a failure it is still ours to
  // close.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    error = systemError(errno);
    ::close(fd);
    return false;
  }
  for (;;) {
    // readdir answers null both at the end and on an error. Only errno tells them apart, so it
    // must be 0 before each call.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) error = systemError(errno);
      break;
    }
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return !error;
}

namespace {
// "wb" gives O_WRONLY | O_CREAT | O_TRUNC and "r+b" gives O_RDWR. A first letter other than w or a
// is taken as r.
int openFlags(const char* mode) {
  const std::string m = mode;
  const bool plus = m.find('+') != std::string::npos;
  if (m[0] == 'w') return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
  if (m[0] == 'a') return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
  return plus ? O_RDWR : O_RDONLY;
}
}  // namespace

std::FILE* openFile(const std::string& path, const char* mode) {
  const Anchor at(path);
  if (!at.ok()) {
    errno = at.error();
    return nullptr;
  }
  const int fd = ::openat(at.fd(), at.leaf(), openFlags(mode) | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, mode);
  if (!file) ::close(fd);
  return file;
}

std::FILE* createNewFile(const std::string& path, std::error_code& error) {
  error.clear();
  const Anchor at(path);
  if (!at.ok()) {
    error = systemError(at.error());
    return nullptr;
  }
  // O_EXCL with O_CREAT makes test and creation one step: of two processes trying at once, one
  // gets the file and the other EEXIST. A link of that name counts as existing, even a dangling
  // one.
  const int fd = ::openat(at.fd(), at.leaf(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = systemError(errno);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    error = systemError(errno);
    ::close(fd);
  }
  return file;
}

namespace {
// EEXIST passes, so a folder made meanwhile by another process does no harm. A file of that name
// passes too, which is why makeFolders asks isFolder again at the end.
bool makeOne(const std::string& path, std::error_code& error) {
  const Anchor at(path);
  if (!at.ok()) {
    error = systemError(at.error());
    return false;
  }
  if (::mkdirat(at.fd(), at.leaf(), 0777) == 0 || errno == EEXIST) return true;
  error = systemError(errno);
  return false;
}
}  // namespace

// For "/a/b/c" this makes "/a", "/a/b" and then the whole path. Searching from 1 skips the leading
// slash, which would give an empty prefix.
bool makeFolders(const std::string& path, std::error_code& error) {
  error.clear();
  if (isFolder(path)) return true;
  // Every folder on the way, from the top; those that exist are passed.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    if (!makeOne(path.substr(0, slash), error)) return false;
  if (!makeOne(path, error)) return false;
  if (isFolder(path)) return true;
  error = std::make_error_code(std::errc::not_a_directory);
  return false;
}

bool removeEntry(const std::string& path, std::error_code& error) {
  error.clear();
  const Anchor at(path);
  if (!at.ok()) {
    error = systemError(at.error());
    return false;
  }
  if (::unlinkat(at.fd(), at.leaf(), 0) == 0) return true;
  // unlink refuses a folder with EISDIR on Linux and EPERM on other systems, so these two lead to
  // a second try as a folder, which succeeds only on an empty one. A link already went in the
  // first try, its target untouched.
  if ((errno == EISDIR || errno == EPERM) && ::unlinkat(at.fd(), at.leaf(), AT_REMOVEDIR) == 0) return true;
  error = systemError(errno);
  return false;
}

#else  // _WIN32

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

// Behind the "\\?\" prefix Windows takes a path literally, with no working directory, "/", "." or
// "..", so all of these are settled here first: "C:/a/./b/../c" becomes "\\?\C:\a\c". A path that
// already has the prefix only gets its slashes turned.
std::wstring longForm(const std::string& path) {
  std::wstring w = wideText(path);
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  if (w.rfind(L"\\\\?\\", 0) == 0) return w;
  // Absolute against the working directory (a path of its own drive when it
  // starts with one separator).
  const bool unc = w.size() >= 2 && isSeparator(w[0]) && isSeparator(w[1]);
  const bool drive = w.size() >= 2 && w[1] == L':' && ((w[0] >= L'A' && w[0] <= L'Z') || (w[0] >= L'a' && w[0] <= L'z'));
  if (!unc && !(drive && w.size() >= 3 && isSeparator(w[2]))) {
    std::wstring cwd(32768, L'\0');
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), cwd.data());
    // 0 means failure, and a value not below the size means the buffer was too small; both leave
    // `cwd` empty.
    cwd.resize(n < cwd.size() ? n : 0);
    if (cwd.rfind(L"\\\\?\\UNC\\", 0) == 0) cwd = L"\\\\" + cwd.substr(8);
    else if (cwd.rfind(L"\\\\?\\", 0) == 0) cwd = cwd.substr(4);
    if (drive) {
      // "C:name": relative to that drive's folder; taken as its root.
      w = w.substr(0, 2) + L"\\" + w.substr(2);
    } else if (!w.empty() && isSeparator(w[0])) {
      w = cwd.substr(0, cwd.size() >= 2 && cwd[1] == L':' ? 2 : cwd.size()) + w;
    } else {
      w = cwd + L"\\" + w;
    }
  }
  // Tested again, because a relative path may just have been joined to a working directory on a
  // share.
  const bool share = w.size() >= 2 && isSeparator(w[0]) && isSeparator(w[1]);
  // The root ("C:" or "\\server\share") stays; the segments after it are
  // folded: "." dropped, ".." takes the one before.
  size_t rootEnd = 2;
  if (share) {
    // In "\\server\share\a" the search from 2 finds the backslash at 8 and the next one at 14, so
    // the root is "\\server\share".
    size_t server = w.find(L'\\', 2);
    rootEnd = server == std::wstring::npos ? w.size() : w.find(L'\\', server + 1);
    if (rootEnd == std::wstring::npos) rootEnd = w.size();
  }
  const std::wstring root = w.substr(0, rootEnd);
  std::vector<std::wstring> segments;
  size_t at = rootEnd;
  while (at < w.size()) {
    size_t end = w.find(L'\\', at);
    if (end == std::wstring::npos) end = w.size();
    const std::wstring segment = w.substr(at, end - at);
    if (segment == L"..") {
      // At the root nothing is left to take back: "C:\..\x" gives "C:\x".
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != L".") {
      segments.push_back(segment);
    }
    at = end + 1;
  }
  std::wstring out = share ? L"\\\\?\\UNC\\" + root.substr(2) : L"\\\\?\\" + root;
  // "\\?\C:" without a closing backslash names the volume, not its root folder.
  if (segments.empty()) out += L"\\";
  for (const std::wstring& s : segments) out += L"\\" + s;
  return out;
}

namespace {

bool missingError(DWORD e) {
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME ||
         e == ERROR_BAD_NETPATH || e == ERROR_BAD_NET_NAME || e == ERROR_DIRECTORY;
}

}  // namespace

// The attributes tell whether the entry exists and is a link, without following it. The handle
// opened afterwards reaches the target and yields volume and index, which the attributes do not
// hold.
Status status(const std::string& path, std::error_code& error, bool followLinks) {
  error.clear();
  Status s;
  // longForm would turn an empty text into the working directory, so it is answered before that.
  if (path.empty()) return s;
  const std::wstring w = longForm(path);
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (!GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &attributes)) {
    const DWORD e = GetLastError();
    if (!missingError(e)) error = systemError(static_cast<int>(e));
    return s;
  }
  s.link = (attributes.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // CreateFileW opens a folder only when this flag is given.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (!followLinks) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         flags, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    // A link that leads nowhere leads to nothing.
    if (s.link && missingError(e)) return s;
    if (s.link && followLinks) {
      if (!missingError(e) && e != ERROR_CANT_RESOLVE_FILENAME) error = systemError(static_cast<int>(e));
      return s;
    }
    // Known to exist, but not to be opened: its attributes alone.
    s.kind = (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder : Kind::File;
    s.size = (static_cast<uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    return s;
  }
  const bool got = GetFileInformationByHandle(h, &info) != 0;
  const DWORD e = GetLastError();
  CloseHandle(h);
  if (!got) {
    error = systemError(static_cast<int>(e));
    return s;
  }
  if (s.link && !followLinks) {
    s.kind = Kind::Other;
  } else {
    s.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder : Kind::File;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) s.kind = Kind::Other;
  }
  s.volume = info.dwVolumeSerialNumber;
  s.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  s.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return s;
}

bool listFolder(const std::string& folder, std::vector<std::string>& names, std::error_code& error) {
  error.clear();
  std::wstring pattern = longForm(folder);
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  // The first entry arrives together with the handle, hence the do-while.
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return true;  // not even "." (a drive's root)
    error = systemError(static_cast<int>(e));
    return false;
  }
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(utf8FromWide(name));
  } while (FindNextFileW(find, &data));
  // FindNextFileW answers false at the end and on failure alike; the code tells which, and is read
  // before FindClose can change it.
  const DWORD e = GetLastError();
  FindClose(find);
  if (e != ERROR_NO_MORE_FILES) {
    error = systemError(static_cast<int>(e));
    return false;
  }
  return true;
}

namespace {
// Ownership moves from HANDLE to descriptor to FILE. After each stage only the newest may be
// closed, since it closes what lies below: CloseHandle at first, _close once a descriptor exists,
// and fclose by the caller. `error` may be null.
std::FILE* openHandle(const std::string& path, const char* mode, DWORD disposition, std::error_code* error) {
  const std::string m = mode;
  const bool write = m[0] == 'w' || m[0] == 'a';
  const bool plus = m.find('+') != std::string::npos;
  const DWORD access = (write || plus ? GENERIC_WRITE : 0) | (!write || plus ? GENERIC_READ : 0);
  HANDLE h = CreateFileW(longForm(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (error) {
      *error = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? std::make_error_code(std::errc::file_exists)
                                                                   : systemError(static_cast<int>(e));
    }
    return nullptr;
  }
  int flags = _O_BINARY | (write ? (plus ? _O_RDWR : _O_WRONLY) : (plus ? _O_RDWR : _O_RDONLY));
  if (m[0] == 'a') flags |= _O_APPEND;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) {
    CloseHandle(h);
    if (error) *error = std::make_error_code(std::errc::too_many_files_open);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, mode);
  if (!file) {
    _close(fd);
    if (error) *error = std::make_error_code(std::errc::too_many_files_open);
    return nullptr;
  }
  if (m[0] == 'a') std::fseek(file, 0, SEEK_END);
  return file;
}
}  // namespace

std::FILE* openFile(const std::string& path, const char* mode) {
  const char m = mode[0];
  // CREATE_ALWAYS empties a file that exists, OPEN_ALWAYS keeps its content for appending, and
  // OPEN_EXISTING fails when there is none.
  const DWORD disposition = m == 'w' ? CREATE_ALWAYS : m == 'a' ? OPEN_ALWAYS : OPEN_EXISTING;
  return openHandle(path, mode, disposition, nullptr);
}

std::FILE* createNewFile(const std::string& path, std::error_code& error) {
  error.clear();
  return openHandle(path, "wb", CREATE_NEW, &error);
}

bool makeFolders(const std::string& path, std::error_code& error) {
  error.clear();
  if (isFolder(path)) return true;
  const std::wstring w = longForm(path);
  // The prefix "\\?\C:" or "\\?\UNC\server\share" exists or nothing does.
  size_t start = w.rfind(L"\\\\?\\UNC\\", 0) == 0 ? w.find(L'\\', w.find(L'\\', 8) + 1) : 6;
  if (start == std::wstring::npos) start = w.size();
  // For "\\?\UNC\srv\data\x\y" `start` is 16, the backslash before x, so the prefixes ending in x
  // and y are made and the share is left alone.
  for (size_t slash = w.find(L'\\', start + 1);; slash = w.find(L'\\', slash + 1)) {
    const std::wstring prefix = slash == std::wstring::npos ? w : w.substr(0, slash);
    if (!CreateDirectoryW(prefix.c_str(), nullptr)) {
      const DWORD e = GetLastError();
      // A folder high up that exists may answer ERROR_ACCESS_DENIED when nothing can be made
      // beside it; the isFolder after the loop decides.
      if (e != ERROR_ALREADY_EXISTS && e != ERROR_ACCESS_DENIED) {
        error = systemError(static_cast<int>(e));
        return false;
      }
    }
    if (slash == std::wstring::npos) break;
  }
  if (isFolder(path)) return true;
  error = std::make_error_code(std::errc::not_a_directory);
  return false;
}

bool removeEntry(const std::string& path, std::error_code& error) {
  error.clear();
  const std::wstring w = longForm(path);
  if (DeleteFileW(w.c_str())) return true;
  DWORD e = GetLastError();
  if (RemoveDirectoryW(w.c_str())) return true;
  // DeleteFileW answers ERROR_ACCESS_DENIED for a folder, so then the folder call's reason counts.
  // Other codes stay: a file in use reports its sharing violation, not that it is no folder.
  if (e == ERROR_ACCESS_DENIED || e == ERROR_FILE_NOT_FOUND) e = GetLastError();
  error = systemError(static_cast<int>(e));
  return false;
}

#endif

#ifdef _WIN32

namespace {
// The kind alone, from the attributes (one call, as texture lookups ask
// tens of thousands of times); a link is followed by `status`.
Kind kindOf(const std::string& path) {
  if (path.empty()) return Kind::Missing;
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  // A failure of another sort, such as refused access, also gives Missing; `status` tells them
  // apart.
  if (!GetFileAttributesExW(longForm(path).c_str(), GetFileExInfoStandard, &attributes)) return Kind::Missing;
  if (attributes.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    std::error_code ignored;
    return status(path, ignored).kind;
  }
  if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return Kind::Other;
  return (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder : Kind::File;
}
}  // namespace

#else

namespace {
Kind kindOf(const std::string& path) {
  std::error_code ignored;
  return status(path, ignored).kind;
}
}  // namespace

#endif

bool isFolder(const std::string& path) { return kindOf(path) == Kind::Folder; }
bool isFile(const std::string& path) { return kindOf(path) == Kind::File; }
// False does not prove that the name is free; createNewFile settles that in one step.
bool exists(const std::string& path) { return kindOf(path) != Kind::Missing; }

}  // namespace host::disk

namespace host {
// Declared with the other meeting points of text and system.
std::FILE* openFile(const std::string& utf8, const char* mode) { return disk::openFile(utf8, mode); }
}  // namespace host
