// The montage of a preview folder: all its images in one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "preview/BallRenderer.h"

namespace host::preview {

// The images of `count` balls of `size` pixels side by side, four to a row,
// each scaled down to at most `tile` pixels (kMaxBalls at most: a preview
// with more continues on further montages); three bytes per pixel, empty
// when there are no images.
class Montage {
 public:
  static constexpr size_t kMaxBalls = 64;
  Montage(size_t count, int size, int tile);
  // Puts the image of ball `index` in its place, `label` (the ball's index
  // in the whole preview) and as much of `name` as fits beside it (in
  // capitals; a character the labels have no glyph for as "?") written in
  // its top left corner.
  void place(size_t index, const LinearImage& image, size_t label, const std::optional<std::string>& name = std::nullopt);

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

// The file name of montage `page` (0 first): contact-sheet.png, then
// contact-sheet-2.png and so on.
std::string montageFileName(size_t page);

}  // namespace host::preview
