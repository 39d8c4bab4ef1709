// Image files: decoding the textures a preview samples (PNG, JPEG, TGA,
// BMP, HDR) and writing the preview images as PNG.
#pragma once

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

// Reads the header first and refuses an image without pixels or above the
// size limit; the pixels then take exactly their decoded size.
DecodedImage decodeImageFile(const std::string& path);

// Writes `width` x `height` pixels of three 8-bit channels, top row first.
// False with a reason when the file cannot be written.
bool writePngFile(const std::string& path, int width, int height, const uint8* rgb, std::string& problem);
// The same with 1 to 4 channels a pixel (grey, grey and alpha, RGB, RGBA).
bool writePngFile(const std::string& path, int width, int height, int channels, const uint8* pixels,
                  std::string& problem);

}  // namespace host
