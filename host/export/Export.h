// An export folder: every master shader of an import as a MaterialX
// document, and all of them in one glTF file, with the images they read
// and the images baked for glTF, and per material what did not survive.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/HostJson.h"
#include "export/ExportImages.h"
#include "scene/HostNodes.h"

namespace host {
class OutputFolder;
}

namespace host::exporting {

constexpr const char* kGltfName = "materials.gltf";

struct ExportEntry {
  std::optional<std::string> name;
  IHostShaderNode* root = nullptr;
  std::vector<std::string> missing;  // textures the import looked for and did not find
};

struct ExportSettings {
  bool materialX = true;
  bool gltf = true;
  ImageMode images = ImageMode::Copy;
  // The host's guard of the folder, taken for this run: it has checked the
  // folder and removes the earlier export's files. Null: the folder is
  // checked here (prepareExportFolder).
  OutputFolder* guard = nullptr;
};

struct ExportFiles {
  std::string folder;                  // lexically normal
  std::vector<std::string> materialX;  // one per entry, in order (paths)
  std::string gltf;                    // the path, or empty
  // Per entry that lost something on the way: its index and what.
  std::vector<std::pair<size_t, std::vector<std::string>>> lost;
  std::vector<std::string> written;    // relative to the folder
};

// Prepares the folder (through the guard, or prepareExportFolder) and
// writes the export into it, with its manifest. False with a reason when the folder is refused or
// a file cannot be written.
bool writeExport(const std::string& folder, const std::vector<ExportEntry>& entries, const ExportSettings& settings,
                 ExportFiles& files, std::string& problem);

// "export" of the import output: {"folder", "materialx", "gltf", "lost"}.
Json exportJson(const ExportFiles& files);

}  // namespace host::exporting
