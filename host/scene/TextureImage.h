// The pixels of a decoded image file and how the host's texture nodes
// sample them: bilinear filtering, wrapping texture coordinates.
#pragma once

#include <memory>
#include <vector>

#include "RenderRecords.h"

namespace host {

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

  int width() const { return fWidth; }
  int height() const { return fHeight; }
  bool highRange() const { return fReals != nullptr; }

 private:
  friend TColorRGBA sampleTexture(const TextureImage&, float, float, bool, bool);
  TextureImage() = default;
  int fWidth = 0;
  int fHeight = 0;
  std::shared_ptr<const void> fStorage;
  const uint8* fBytes = nullptr;
  const float* fReals = nullptr;
};

// The texture at (u, v), u to the right and v upwards (v = 1 is the top
// row), both wrapping, filtered between the four nearest pixels. `asColor`:
// 8-bit values are sRGB-encoded colours and come back linear; otherwise
// (data such as glossiness or normals) they come back as stored, scaled to
// 0..1. `invert` takes each stored colour value from its maximum (1 - x),
// before decoding; alpha is never inverted.
TColorRGBA sampleTexture(const TextureImage& image, float u, float v, bool asColor, bool invert);

// The sRGB transfer curve, both ways, on 0..1.
float srgbToLinear(float encoded);
float linearToSrgb(float linear);

}  // namespace host
