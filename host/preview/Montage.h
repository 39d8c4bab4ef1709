// The montage of a preview folder: all its images in one.
#pragma once

#include <cstddef>
#include <vector>

#include "preview/BallRenderer.h"

namespace host::preview {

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
