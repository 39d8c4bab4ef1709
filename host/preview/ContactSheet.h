// The contact-sheet page of a preview folder: each image with its name, its
// missing textures and its node tree, searchable and filtered.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/HostJson.h"

namespace host::preview {

// `s` as HTML text or attribute value: markup characters as entities,
// control characters and bytes that are not UTF-8 as U+FFFD.
std::string escapeHtml(const std::string& s);

// One card of the page.
struct SheetEntry {
  size_t index = 0;
  std::optional<std::string> name;
  std::string image;                      // file name in the page's folder
  Json tree;                              // the master shader's tree, as printed
  std::vector<std::string> missing;       // textures not found or not decodable
  std::vector<std::string> undecodable;   // those of `missing` found but not decodable
};

// Master shaders under a common title (a library's file, say).
struct SheetGroup {
  std::string title;  // "" for none
  std::vector<SheetEntry> entries;
};

// The contact sheet: one self-contained HTML page (nothing from elsewhere;
// a small script of its own filters it) showing each image at its own size
// with its name, its missing textures (marked in magenta) and its node tree
// as a collapsible list, in the words of the readable tree. Each card has
// an anchor, and its image opens at full size. A search box filters by
// name, texture file name and node kind, a check box keeps the master shaders with missing textures only,
// with several groups a choice keeps one group, and a count says how many
// are shown. Images are referred to by file name and load as they come into
// view.
std::string contactSheetPage(const std::string& title, int size, const std::vector<SheetGroup>& groups);
// One group without a title.
std::string contactSheetPage(const std::string& title, int size, const std::vector<SheetEntry>& entries);

}  // namespace host::preview
