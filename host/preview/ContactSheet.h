// The files of a preview folder besides the images themselves: the file
// name of each image, the contact-sheet page and the montage of all images.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "preview/BallRenderer.h"
#include "core/HostJson.h"

namespace host::preview {

// "NNN-<name>.png": the index with at least three digits, then the name
// made safe for a file name on Windows and Linux (characters that either
// refuses, control characters and bytes that are not UTF-8 become "_",
// trailing dots and spaces go, at most 80 bytes); "unnamed" for no name.
std::string previewFileName(size_t index, const std::optional<std::string>& name);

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

// The contact sheet: a self-contained HTML page (no script, nothing from
// elsewhere) showing each image with its name, its missing textures and its
// node tree as a collapsible list. Images are referred to by file name.
std::string contactSheetPage(const std::string& title, int size, const std::vector<SheetEntry>& entries);

// The images of `count` balls of `size` pixels side by side, four to a row,
// each scaled down to at most `tile` pixels (the first kMaxBalls only);
// three bytes per pixel, empty when there are no images.
class Montage {
 public:
  static constexpr size_t kMaxBalls = 64;
  Montage(size_t count, int size, int tile);
  // Puts the image of ball `index` in its place.
  void place(size_t index, const LinearImage& image);

  int width() const { return fWidth; }
  int height() const { return fHeight; }
  const std::vector<uint8>& rgb() const { return fRgb; }

 private:
  int fFactor = 1;
  int fSide = 0;
  int fWidth = 0;
  int fHeight = 0;
  std::vector<uint8> fRgb;
};

}  // namespace host::preview
