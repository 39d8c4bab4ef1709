// Image files: decoding the textures a preview samples (PNG, JPEG, TGA,
// BMP, HDR) and writing the preview images as PNG.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "scene/TextureImage.h"

namespace host {

// Images with a side above this are refused before any pixel is decoded.
constexpr int kMaxImageSide = 16384;

struct DecodedImage {
  std::shared_ptr<const TextureImage> image;  // null when the file could not be decoded
  std::string problem;                        // why not, for a message
};

// What the pixels of one decoded image may take: the preview's budget for a
// batch of balls and their textures. A file's size says little of it (a
// PNG of 1 MB may hold 16000 x 16000 pixels, 1 GB decoded).
constexpr size_t kMaxDecodedBytes = size_t{256} << 20;

// Reads the header first and refuses an image without pixels, above the
// size limit, or whose decoded pixels would pass `maxBytes`; the pixels
// then take exactly their decoded size.
DecodedImage decodeImageFile(const std::string& path, size_t maxBytes = kMaxDecodedBytes);

// Writes `width` x `height` pixels of three 8-bit channels, top row first.
// False with a reason when the file cannot be written.
bool writePngFile(const std::string& path, int width, int height, const uint8* rgb, std::string& problem);
// The same with 1 to 4 channels a pixel (grey, grey and alpha, RGB, RGBA).
bool writePngFile(const std::string& path, int width, int height, int channels, const uint8* pixels,
                  std::string& problem);

}  // namespace host
