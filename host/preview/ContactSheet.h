// The contact-sheet page of a preview folder: each image with its name, its
// missing textures and its node tree.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/HostJson.h"

namespace host::preview {

// One card of the page.
struct SheetEntry {
  size_t index = 0;
  std::optional<std::string> name;
  std::string image;                      // file name in the page's folder
  Json tree;                              // the master shader's tree, as printed
  std::vector<std::string> missing;       // textures not found or not decodable
  std::vector<std::string> undecodable;   // those of `missing` found but not decodable
};

// The contact sheet: a self-contained HTML page (no script, nothing from
// elsewhere) showing each image with its name, its missing textures and its
// node tree as a collapsible list. Images are referred to by file name.
std::string contactSheetPage(const std::string& title, int size, const std::vector<SheetEntry>& entries);

}  // namespace host::preview
