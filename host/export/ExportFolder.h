// The export folder: the files an export wrote, listed in a manifest
// beside them, and the rule that a folder holding anything else is not
// written into (an export never overwrites or mixes with files it did not
// write). One function decides, so that the host's shared guard of output
// folders can take its place.
#pragma once

#include <string>
#include <vector>

namespace host::exporting {

constexpr const char* kExportManifestName = "export-manifest.txt";

// Makes the folder when it is missing; refuses (false, with a reason) a
// path that is not a folder, a folder that cannot be written, and a folder
// that holds a file or folder that no earlier export's manifest names (a
// subfolder with a manifest of its own, as check writes one per scene
// file, is an earlier export's too). The files of an earlier export's
// manifest are removed.
bool prepareExportFolder(const std::string& folder, std::string& problem);

// The manifest of `files` (relative to the folder, "/" separators), one a
// line.
bool writeExportManifest(const std::string& folder, const std::vector<std::string>& files, std::string& problem);

// The export's own file calls, for paths of any length (through the
// host's file layer): `bytes` as the whole file at `path`, made or
// replaced; and a copy of the file `from` as `to`. False when the file
// cannot be written in full (with the reason for a copy).
bool writeWholeFile(const std::string& path, const std::string& bytes);
bool copyWholeFile(const std::string& from, const std::string& to, std::string& problem);

}  // namespace host::exporting
