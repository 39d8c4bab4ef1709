#include "export/ExportFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "core/Utf8Paths.h"
#include "files/PathText.h"

namespace host::exporting {

namespace fs = std::filesystem;

namespace {
// The files a folder's manifest names; false when it has none.
bool manifestOf(const fs::path& folder, std::set<std::string>& files) {
  std::ifstream in(folder / kExportManifestName, std::ios::binary);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only names inside the folder count.
    if (!line.empty() && line.find("..") == std::string::npos && line.front() != '/') files.insert(line);
  }
  return true;
}

// Every entry under `folder` that is neither named by `files` nor a folder
// holding only such entries; subfolders with a manifest of their own are
// checked against theirs.
void foreignEntries(const fs::path& root, const fs::path& folder, const std::set<std::string>& files,
                    std::vector<std::string>& foreign) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string relative = slashedUtf8Text(entry.path().lexically_relative(root));
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
      std::set<std::string> own;
      if (manifestOf(entry.path(), own)) foreignEntries(entry.path(), entry.path(), own, foreign);
      else foreignEntries(root, entry.path(), files, foreign);
      continue;
    }
    if (relative == kExportManifestName || files.count(relative)) continue;
    foreign.push_back(slashedUtf8Text(entry.path().lexically_relative(root)));
  }
}

void removeListed(const fs::path& folder, const std::set<std::string>& files) {
  std::error_code ec;
  for (const std::string& f : files) fs::remove(folder / fileSystemPath(f), ec);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_directory(ec) || entry.is_symlink(ec)) continue;
    std::set<std::string> own;
    if (manifestOf(entry.path(), own)) removeListed(entry.path(), own);
    fs::remove(entry.path(), ec);  // only when it is empty now
  }
}
}  // namespace

bool prepareExportFolder(const std::string& folder, std::string& problem) {
  const fs::path path = fileSystemPath(normalPath(folder));
  std::error_code ec;
  if (!fs::is_directory(path, ec)) {
    if (fs::exists(path, ec)) {
      problem = folder + " is not a folder";
      return false;
    }
    fs::create_directories(path, ec);
    if (ec) {
      problem = "cannot make the folder " + folder + ": " + ec.message();
      return false;
    }
  }
  std::set<std::string> files;
  manifestOf(path, files);
  std::vector<std::string> foreign;
  foreignEntries(path, path, files, foreign);
  if (!foreign.empty()) {
    std::sort(foreign.begin(), foreign.end());
    problem = "the folder " + folder + " holds files that no export wrote (" + foreign.front() +
              (foreign.size() > 1 ? " and " + std::to_string(foreign.size() - 1) + " more" : "") +
              "): choose an empty folder or one an earlier export wrote";
    return false;
  }
  removeListed(path, files);
  fs::remove(path / kExportManifestName, ec);
  // A file made and removed again: the folder takes new files.
  const fs::path probe = path / ".pbr-host-export-probe";
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    out << "probe";
    out.close();
    if (!out) {
      problem = "cannot write into the folder " + folder;
      fs::remove(probe, ec);
      return false;
    }
  }
  fs::remove(probe, ec);
  return true;
}

bool writeExportManifest(const std::string& folder, const std::vector<std::string>& files, std::string& problem) {
  std::ofstream out(fileSystemPath(normalPath(folder)) / kExportManifestName, std::ios::binary | std::ios::trunc);
  for (const std::string& f : files) out << f << "\n";
  out.close();
  if (!out) {
    problem = "cannot write the manifest into " + folder;
    return false;
  }
  return true;
}

}  // namespace host::exporting
