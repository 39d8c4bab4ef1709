/*
 * Decides whether a folder may be overwritten by an export, clears what an earlier export left
 * there, and offers the file writing and copying that goes with it. The manifest, a text file of
 * relative names, is what marks files as an export's own. prepareExportFolder reads it, looks for
 * entries it does not account for, and removes the listed files only if there are none.
 * writeExportManifest must therefore follow each export, or the next one would find its files
 * foreign.
 */
#include "export/ExportFolder.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <system_error>

#include "core/DiskPaths.h"
#include "files/PathText.h"

namespace host::exporting {

namespace {
std::string below(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// The whole file; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& text) {
  std::FILE* f = disk::openFile(path, "rb");
  if (!f) return false;
  char buffer[1 << 14];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The files a folder's manifest names; false when it has none.
bool manifestOf(const std::string& folder, std::set<std::string>& files) {
  std::string text;
  if (!readWholeFile(below(folder, kExportManifestName), text)) return false;
  // One name a line, the last with or without a line break: in "a\nb" the first pass takes "a" (0
  // to 1), the second finds no break and takes "b" (2 to 3), and `at` becomes 4, which ends the
  // loop.
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only names inside the folder count.
    if (!line.empty() && line.find("..") == std::string::npos && line.front() != '/') files.insert(line);
  }
  return true;
}

// A link to a folder does not count as plain, so neither walk below descends through one; it is
// judged by its name like a file.
bool isPlainFolder(const std::string& path) {
  std::error_code ec;
  const disk::Status s = disk::status(path, ec, false);
  return s.kind == disk::Kind::Folder && !s.link;
}

std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  disk::listFolder(folder, names, ec);
  std::sort(names.begin(), names.end());
  return names;
}

// Every entry under `folder` that is neither named by `files` nor a folder
// holding only such entries; subfolders with a manifest of their own are
// checked against theirs. `relative` is `folder` below the root ("" or
// ending in "/").
void foreignEntries(const std::string& folder, const std::string& relative, const std::set<std::string>& files,
                    std::vector<std::string>& foreign) {
  for (const std::string& name : entriesOf(folder)) {
    const std::string path = below(folder, name);
    if (isPlainFolder(path)) {
      std::set<std::string> own;
      // Names in a subfolder's own manifest are relative to that subfolder, so the prefix starts
      // again at "". Without one the prefix grows: a.png in maps is looked up as "maps/a.png".
      if (manifestOf(path, own)) foreignEntries(path, "", own, foreign);
      else foreignEntries(path, relative + name + "/", files, foreign);
      continue;
    }
    if (relative + name == kExportManifestName || files.count(relative + name)) continue;
    foreign.push_back(relative + name);
  }
}

void removeListed(const std::string& folder, const std::set<std::string>& files) {
  std::error_code ec;
  // Listed files go first, including those in subfolders, so that the loop below can find folders
  // already emptied.
  for (const std::string& f : files) disk::removeEntry(below(folder, f), ec);
  for (const std::string& name : entriesOf(folder)) {
    const std::string path = below(folder, name);
    if (!isPlainFolder(path)) continue;
    std::set<std::string> own;
    if (manifestOf(path, own)) removeListed(path, own);
    disk::removeEntry(path, ec);  // only when it is empty now
  }
}
}  // namespace

bool prepareExportFolder(const std::string& folder, std::string& problem) {
  const std::string path = normalPath(folder);
  std::error_code ec;
  const disk::Status s = disk::status(path, ec);
  if (s.kind != disk::Kind::Folder) {
    // Only a path that is missing without an error is created; an unclear status is refused as
    // well.
    if (s.kind != disk::Kind::Missing || ec) {
      problem = folder + " is not a folder";
      return false;
    }
    if (!disk::makeFolders(path, ec)) {
      problem = "cannot make the folder " + folder + ": " + ec.message();
      return false;
    }
  }
  std::set<std::string> files;
  // Without a manifest `files` stays empty, so a single existing file is enough to have the folder
  // refused, while an empty folder passes.
  manifestOf(path, files);
  std::vector<std::string> foreign;
  foreignEntries(path, "", files, foreign);
  if (!foreign.empty()) {
    std::sort(foreign.begin(), foreign.end());
    // For three foreign entries the message names the first in sorted order and adds "and 2 more".
    problem = "the folder " + folder + " holds files that no export wrote (" + foreign.front() +
              (foreign.size() > 1 ? " and " + std::to_string(foreign.size() - 1) + " more" : "") +
              "): choose an empty folder or one an earlier export wrote";
    return false;
  }
  // Nothing has been removed up to here, so a refused folder keeps its contents.
  removeListed(path, files);
  // The manifest goes after the files it lists: if removal is cut short, the list still accounts
  // for the rest.
  disk::removeEntry(below(path, kExportManifestName), ec);
  // A file made and removed again: the folder takes new files.
  const std::string probe = below(path, ".pbr-host-export-probe");
  const bool writable = writeWholeFile(probe, "probe");
  disk::removeEntry(probe, ec);
  if (!writable) {
    problem = "cannot write into the folder " + folder;
    return false;
  }
  return true;
}

bool writeExportManifest(const std::string& folder, const std::vector<std::string>& files, std::string& problem) {
  std::string text;
  // The line break ends each name, which is the form manifestOf reads back.
  for (const std::string& f : files) text += f + "\n";
  if (!writeWholeFile(below(normalPath(folder), kExportManifestName), text)) {
    problem = "cannot write the manifest into " + folder;
    return false;
  }
  return true;
}

bool writeWholeFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = disk::openFile(path, "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so that it runs even after a short write. It also flushes
  // the buffer, so a full disk may show only here.
  return std::fclose(f) == 0 && written;
}

bool copyWholeFile(const std::string& from, const std::string& to, std::string& problem) {
  std::FILE* in = disk::openFile(from, "rb");
  if (!in) {
    problem = "it cannot be opened";
    return false;
  }
  std::FILE* out = disk::openFile(to, "wb");
  if (!out) {
    problem = "the copy cannot be made";
    std::fclose(in);
    return false;
  }
  char buffer[1 << 16];
  bool written = true;
  // `written` is tested before the next read, so copying stops at the first short write.
  for (size_t n; written && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    written = std::fwrite(buffer, 1, n, out) == n;
  const bool read = !std::ferror(in);
  std::fclose(in);
  written = std::fclose(out) == 0 && written;
  // A read error takes precedence over a write error when both occurred.
  if (!read) problem = "it cannot be read";
  else if (!written) problem = "the copy cannot be written in full";
  return read && written;
}

}  // namespace host::exporting
