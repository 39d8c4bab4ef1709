// check --preview DIR: one page for the whole library. Each file's worker
// renders its master shaders into a folder of its own below DIR (with the
// page import-scene --preview makes); the library page holds a section per
// file with those images, searchable by material (its name, texture file
// names and node kinds) and filterable by file; a card with a missing
// texture says so in text and in colour, and a check box keeps those only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/CheckReport.h"

namespace pbrhost {

struct LibraryPreviewFile {
  struct Master {
    std::optional<std::string> name;
    std::string image;  // as the worker wrote it
    std::string search;  // its texture file names and node kinds
    bool missing = false;  // a texture is missing or cannot be decoded
  };
  const check::FileReport* file = nullptr;
  std::string page;  // the file's own preview page, or ""
  std::vector<Master> masters;
};

// The preview a worker answered along with the entry of `file`.
LibraryPreviewFile libraryPreviewFile(const check::FileReport& file, const std::string& workerAnswer);

// Writes index.html into `folder`; false with a reason when it cannot.
bool writeLibraryPreview(const std::string& folder, const std::vector<LibraryPreviewFile>& files, std::string& problem);

}  // namespace pbrhost
