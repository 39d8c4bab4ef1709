#include "scene/TextureImage.h"

#include <array>
#include <cmath>

namespace host {

std::shared_ptr<const TextureImage> TextureImage::ofBytes(int width, int height, std::shared_ptr<const void> storage,
                                                          const uint8* bytes) {
  auto image = std::shared_ptr<TextureImage>(new TextureImage());
  image->fWidth = width;
  image->fHeight = height;
  image->fStorage = std::move(storage);
  image->fBytes = bytes;
  return image;
}

std::shared_ptr<const TextureImage> TextureImage::ofReals(int width, int height, std::shared_ptr<const void> storage,
                                                          const float* reals) {
  auto image = std::shared_ptr<TextureImage>(new TextureImage());
  image->fWidth = width;
  image->fHeight = height;
  image->fStorage = std::move(storage);
  image->fReals = reals;
  return image;
}

std::shared_ptr<const TextureImage> TextureImage::copyOf(int width, int height, const std::vector<uint8>& bytes) {
  auto copy = std::make_shared<const std::vector<uint8>>(bytes);
  const uint8* data = copy->data();
  return ofBytes(width, height, std::move(copy), data);
}

float srgbToLinear(float encoded) {
  return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgb(float linear) {
  return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

namespace {

// 8-bit value to 0..1: as stored, and decoded from sRGB.
struct ByteTables {
  std::array<float, 256> data;
  std::array<float, 256> color;
  ByteTables() {
    for (int i = 0; i < 256; ++i) {
      data[static_cast<size_t>(i)] = static_cast<float>(i) / 255.0f;
      color[static_cast<size_t>(i)] = srgbToLinear(data[static_cast<size_t>(i)]);
    }
  }
};
const ByteTables kTables;

// The largest whole number not above x, for |x| up to 2^30 (without a call
// into the maths library).
int floorToInt(float x) {
  const int i = static_cast<int>(x);
  return x < static_cast<float>(i) ? i - 1 : i;
}

// t in [0, 1); anything that is not finite counts as 0.
float wrapUnit(float t) {
  if (!(std::fabs(t) < 1e6f)) {
    if (!std::isfinite(t)) return 0.0f;
    t = std::fmod(t, 1.0f);
  }
  t -= static_cast<float>(floorToInt(t));
  return t < 1.0f ? t : 0.0f;
}

struct Texel {
  float c[4];
};

Texel fetch(const uint8* bytes, const float* reals, size_t index, bool asColor, bool invert) {
  Texel t{};
  if (reals) {
    const float* p = reals + index * 4;
    for (int k = 0; k < 3; ++k) t.c[k] = invert ? 1.0f - p[k] : p[k];
    t.c[3] = p[3];
    return t;
  }
  const uint8* p = bytes + index * 4;
  const std::array<float, 256>& table = asColor ? kTables.color : kTables.data;
  for (int k = 0; k < 3; ++k) t.c[k] = table[invert ? 255u - p[k] : p[k]];
  t.c[3] = kTables.data[p[3]];
  return t;
}

}  // namespace

TColorRGBA sampleTexture(const TextureImage& image, float u, float v, bool asColor, bool invert) {
  const int w = image.fWidth;
  const int h = image.fHeight;
  if (w <= 0 || h <= 0 || (!image.fBytes && !image.fReals)) return {0, 0, 0, 1};
  // Pixel centres sit at half-integer positions.
  const float x = wrapUnit(u) * static_cast<float>(w) - 0.5f;
  const float y = (1.0f - wrapUnit(v)) * static_cast<float>(h) - 0.5f;
  int x0 = floorToInt(x);
  int y0 = floorToInt(y);
  const float ax = x - static_cast<float>(x0);
  const float ay = y - static_cast<float>(y0);
  int x1 = x0 + 1;
  int y1 = y0 + 1;
  if (x0 < 0) x0 += w;
  if (y0 < 0) y0 += h;
  if (x1 >= w) x1 -= w;
  if (y1 >= h) y1 -= h;
  const auto at = [&](int px, int py) {
    return fetch(image.fBytes, image.fReals, static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px),
                 asColor, invert);
  };
  const Texel t00 = at(x0, y0), t10 = at(x1, y0), t01 = at(x0, y1), t11 = at(x1, y1);
  float out[4];
  for (int k = 0; k < 4; ++k) {
    const float top = t00.c[k] + (t10.c[k] - t00.c[k]) * ax;
    const float bottom = t01.c[k] + (t11.c[k] - t01.c[k]) * ax;
    out[k] = top + (bottom - top) * ay;
  }
  return {out[0], out[1], out[2], out[3]};
}

}  // namespace host
