// The host's calls on files and folders, for paths of any length the
// system allows, given as UTF-8 text.
//
// Linux refuses a path of PATH_MAX (4,096) bytes or more in one call: a
// longer one is walked in steps, each folder opened relative to the one
// before (openat), and the call made on the last segment there. Windows
// limits the plain form of a path to MAX_PATH (260) characters: every call
// here uses the "\\?\" form (made absolute and lexically normal first,
// "\\?\UNC\" for a share), which every file and folder call of the system
// accepts up to 32,767 characters, listing included.
//
// None of these throws. A call that fails sets `error` to what the system
// said; a path that names nothing is no error for `status` (its kind is
// Missing).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace host::disk {

enum class Kind { Missing, File, Folder, Other };

struct Status {
  Kind kind = Kind::Missing;
  bool link = false;  // a symbolic link, junction or other reparse point (not followed)
  // Identity of what the path leads to: device and inode on Linux, volume
  // serial number and file index on Windows. Two paths lead to the same
  // file or folder exactly when both are equal.
  uint64_t volume = 0;
  uint64_t index = 0;
  uint64_t size = 0;
};

// What the path leads to (through links, unless `followLinks` is false).
// Kind Missing with `error` clear: nothing is there; with `error` set: the
// system could not tell (a folder on the way that cannot be entered).
Status status(const std::string& path, std::error_code& error, bool followLinks = true);
bool isFolder(const std::string& path);
bool isFile(const std::string& path);
bool exists(const std::string& path);

// The names of a folder's entries ("." and ".." left out), unsorted.
bool listFolder(const std::string& folder, std::vector<std::string>& names, std::error_code& error);

// std::fopen of the path ("rb", "wb", "ab").
std::FILE* openFile(const std::string& path, const char* mode);
// A new file that did not exist before (for a lock): null when one exists
// already (`error` is then std::errc::file_exists) or cannot be made.
std::FILE* createNewFile(const std::string& path, std::error_code& error);

// The folder and every missing folder above it.
bool makeFolders(const std::string& path, std::error_code& error);
// A file, a link, or an empty folder.
bool removeEntry(const std::string& path, std::error_code& error);

#ifdef _WIN32
// The "\\?\" form of a path (absolute, lexically normal, "\" separated).
std::wstring longForm(const std::string& path);
#endif

}  // namespace host::disk
