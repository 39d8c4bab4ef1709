// The pixels of a decoded image file and how the host's texture nodes
// sample them: bilinear (or cubic B-spline) filtering between the pixels of
// a level of detail, linear between levels by the sample's extent (mipmaps), wrapping texture
// coordinates.
#pragma once

#include <memory>
#include <vector>

#include "RenderRecords.h"

namespace host {

// How a level of detail is read between its pixels: from the nearest two by
// two (bilinear), from the nearest four by four by a cubic B-spline, whose
// value and slope run on without a step from pixel to pixel (for a height,
// whose slope is read as a normal), or as its nearest pixel alone.
enum class TextureFilter { Bilinear, Smooth, Nearest };

// Four channels per pixel, red, green, blue, alpha, top row first: 8-bit
// values as stored in the file, or linear reals from a high-dynamic-range
// file.
class TextureImage {
 public:
  // Takes over pixel memory of `width` x `height` x 4 values; `storage`
  // owns it.
  static std::shared_ptr<const TextureImage> ofBytes(int width, int height, std::shared_ptr<const void> storage,
                                                     const uint8* bytes);
  static std::shared_ptr<const TextureImage> ofReals(int width, int height, std::shared_ptr<const void> storage,
                                                     const float* reals);
  // A copy of `bytes` (tests and generated images).
  static std::shared_ptr<const TextureImage> copyOf(int width, int height, const std::vector<uint8>& bytes);

  int width() const { return fLevels.empty() ? 0 : fLevels.front().width; }
  int height() const { return fLevels.empty() ? 0 : fLevels.front().height; }
  bool highRange() const { return !fLevels.empty() && fLevels.front().reals != nullptr; }
  // The memory its pixels take, every level counted.
  size_t byteSize() const;
  // The same image with no side above `maxSide`: its first level that
  // fits, and the smaller ones (itself when it fits already). The larger
  // levels' memory goes when the original does.
  std::shared_ptr<const TextureImage> reducedTo(int maxSide) const;

 private:
  friend TColorRGBA sampleTexture(const TextureImage&, float, float, float, float, bool, bool, TextureFilter);
  struct Level {
    int width = 0, height = 0;
    const uint8* bytes = nullptr;
    const float* reals = nullptr;
  };
  TextureImage() = default;
  // The levels below level 0, each half the one before (at least 1 pixel).
  void addLevels();
  std::vector<Level> fLevels;  // full size first
  std::vector<std::shared_ptr<const void>> fStorage;
};

// The texture at (u, v), u to the right and v upwards (v = 1 is the top
// row), both wrapping, filtered between the four nearest pixels. `asColor`:
// 8-bit values are sRGB-encoded colours and come back linear; otherwise
// (data such as glossiness or normals) they come back as stored, scaled to
// 0..1. `invert` takes each stored colour value from its maximum (1 - x),
// before decoding; alpha is never inverted.
TColorRGBA sampleTexture(const TextureImage& image, float u, float v, bool asColor, bool invert);
// The same over an extent of `extentU` x `extentV` in texture coordinates
// (0: a point): from the levels whose pixels are about that size, each read
// by `filter`.
TColorRGBA sampleTexture(const TextureImage& image, float u, float v, float extentU, float extentV, bool asColor,
                         bool invert);
TColorRGBA sampleTexture(const TextureImage& image, float u, float v, float extentU, float extentV, bool asColor,
                         bool invert, TextureFilter filter);

// The sRGB transfer curve, both ways, on 0..1.
float srgbToLinear(float encoded);
float linearToSrgb(float linear);

}  // namespace host
