/*
 * Holds an image as a chain of levels, from full size down to one pixel, and reads colours from it
 * at wrapped texture coordinates. The factories store the top level and addLevels derives the
 * others by averaging, after which the image is handed out as const. sampleTexture picks a level
 * from the sample's extent, reads it with the chosen filter and blends in the next smaller one.
 * The filters share wrapUnit for coordinates and kTables for turning bytes into floats. fLevels
 * and fStorage run in parallel, one memory owner per level, and reducedTo relies on that.
 */
#include "scene/TextureImage.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <cmath>

namespace host {

std::shared_ptr<const TextureImage> TextureImage::ofBytes(int width, int height, std::shared_ptr<const void> storage,
                                                          const uint8* bytes) {
  // The constructor is private, so std::make_shared could not reach it.
  auto image = std::shared_ptr<TextureImage>(new TextureImage());
  image->fLevels.push_back({width, height, bytes, nullptr});
  image->fStorage.push_back(std::move(storage));
  image->addLevels();
  return image;
}

std::shared_ptr<const TextureImage> TextureImage::ofReals(int width, int height, std::shared_ptr<const void> storage,
                                                          const float* reals) {
  auto image = std::shared_ptr<TextureImage>(new TextureImage());
  image->fLevels.push_back({width, height, nullptr, reals});
  image->fStorage.push_back(std::move(storage));
  image->addLevels();
  return image;
}

void TextureImage::addLevels() {
  // An image without area keeps its single level, and the samplers answer opaque black for it.
  if (fLevels.empty() || fLevels.front().width <= 0 || fLevels.front().height <= 0) return;
  // A side that has reached 1 stays there while the other goes on halving: 8 x 2 gives 4 x 1, 2 x
  // 1 and 1 x 1.
  while (fLevels.back().width > 1 || fLevels.back().height > 1) {
    const Level above = fLevels.back();
    Level next{std::max(1, above.width / 2), std::max(1, above.height / 2), nullptr, nullptr};
    const size_t count = static_cast<size_t>(next.width) * static_cast<size_t>(next.height) * 4;
    // Each pixel the mean of the (up to) two by two above it.
    const auto mean = [&](auto at, auto& out) {
      for (int y = 0; y < next.height; ++y)
        for (int x = 0; x < next.width; ++x)
          for (int k = 0; k < 4; ++k) {
            // The clamp matters once a side of the level above is 1: both indices are then 0 and
            // the same pixel counts twice, so the sum still has four terms.
            const int x0 = std::min(2 * x, above.width - 1), x1 = std::min(2 * x + 1, above.width - 1);
            const int y0 = std::min(2 * y, above.height - 1), y1 = std::min(2 * y + 1, above.height - 1);
            const float sum = at(x0, y0, k) + at(x1, y0, k) + at(x0, y1, k) + at(x1, y1, k);
            // The cast truncates, so bytes get 0.5 added to round to nearest: 10, 10, 11, 11 sum
            // to 42, and 10.5 + 0.5 is stored as 11. Four times 255 gives 255.5, which still fits
            // as 255. Reals are stored unrounded.
            out[(static_cast<size_t>(y) * static_cast<size_t>(next.width) + static_cast<size_t>(x)) * 4 +
                static_cast<size_t>(k)] = static_cast<std::remove_reference_t<decltype(out[0])>>(sum * 0.25f + (above.bytes ? 0.5f : 0.0f));
          }
    };
    const auto index = [&](int x, int y, int k) {
      return (static_cast<size_t>(y) * static_cast<size_t>(above.width) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(k);
    };
    if (above.bytes) {
      auto pixels = std::make_shared<std::vector<uint8>>(count);
      mean([&](int x, int y, int k) { return static_cast<float>(above.bytes[index(x, y, k)]); }, *pixels);
      // The raw pointer stays good after the move below, because moving the shared pointer does
      // not move the vector's buffer.
      next.bytes = pixels->data();
      fStorage.push_back(std::move(pixels));
    } else {
      auto pixels = std::make_shared<std::vector<float>>(count);
      mean([&](int x, int y, int k) { return above.reals[index(x, y, k)]; }, *pixels);
      next.reals = pixels->data();
      fStorage.push_back(std::move(pixels));
    }
    fLevels.push_back(next);
  }
}

size_t TextureImage::byteSize() const {
  size_t bytes = 0;
  // A 4 x 4 image of bytes counts 64 + 16 + 4 = 84 bytes; the same image in floats takes four
  // times that.
  for (const Level& level : fLevels)
    bytes += static_cast<size_t>(level.width) * static_cast<size_t>(level.height) * 4 * (level.reals ? sizeof(float) : 1);
  return bytes;
}

std::shared_ptr<const TextureImage> TextureImage::reducedTo(int maxSide) const {
  // For 4096 x 1024 and a maxSide of 1000 this skips 4096, 2048 and 1024 and starts at 512 x 128.
  // The last level is kept even if it does not fit, so an image with levels never ends up empty.
  size_t first = 0;
  while (first + 1 < fLevels.size() && std::max(fLevels[first].width, fLevels[first].height) > maxSide) ++first;
  auto image = std::shared_ptr<TextureImage>(new TextureImage());
  // The pixels are shared with the original, not copied; the level pointers stay valid because
  // their owners are copied along with them.
  image->fLevels.assign(fLevels.begin() + static_cast<std::ptrdiff_t>(first), fLevels.end());
  // Level k's memory is fStorage[k]: the first kept level onwards.
  image->fStorage.assign(fStorage.begin() + static_cast<std::ptrdiff_t>(first), fStorage.end());
  return image;
}

std::shared_ptr<const TextureImage> TextureImage::copyOf(int width, int height, const std::vector<uint8>& bytes) {
  // The vector must hold at least width x height x 4 values; its size is not checked against them.
  auto copy = std::make_shared<const std::vector<uint8>>(bytes);
  // Read before the call: as an argument it could be evaluated after the move had emptied copy.
  const uint8* data = copy->data();
  return ofBytes(width, height, std::move(copy), data);
}

float srgbToLinear(float encoded) {
  // A straight line near black and a power curve above it; an encoded 0.5 comes out as about
  // 0.214.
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
// Filled during static initialisation, so code sampling from another source file's static
// initialiser could find it still zero.
const ByteTables kTables;

// The largest whole number not above x, for |x| up to 2^30 (without a call
// into the maths library).
int floorToInt(float x) {
  // The cast rounds towards zero, which is one too high for negative fractions: -0.3 gives 0 and
  // is corrected to -1, while -2.0 stays -2.
  const int i = static_cast<int>(x);
  return x < static_cast<float>(i) ? i - 1 : i;
}

// t in [0, 1); anything that is not finite counts as 0.
float wrapUnit(float t) {
  // Written as a negated comparison so that NaN enters the branch too. Large values are reduced by
  // fmod first, which keeps the cast in floorToInt within the range of int.
  if (!(std::fabs(t) < 1e6f)) {
    if (!std::isfinite(t)) return 0.0f;
    t = std::fmod(t, 1.0f);
  }
  t -= static_cast<float>(floorToInt(t));
  // A tiny negative t, such as -1e-9, becomes exactly 1 when 1 is added in float, so it is turned
  // into 0 to keep the range half open.
  return t < 1.0f ? t : 0.0f;
}

struct Texel {
  float c[4];
};

Texel fetch(const uint8* bytes, const float* reals, size_t index, bool asColor, bool invert) {
  Texel t{};
  if (reals) {
    const float* p = reals + index * 4;
    // Reals are linear already, so asColor has no effect on them.
    for (int k = 0; k < 3; ++k) t.c[k] = invert ? 1.0f - p[k] : p[k];
    t.c[3] = p[3];
    return t;
  }
  const uint8* p = bytes + index * 4;
  const std::array<float, 256>& table = asColor ? kTables.color : kTables.data;
  // Inversion picks the mirrored table entry, so it acts on the stored value before any sRGB
  // decoding: a stored 200 is looked up as 55.
  for (int k = 0; k < 3; ++k) t.c[k] = table[invert ? 255u - p[k] : p[k]];
  t.c[3] = kTables.data[p[3]];
  return t;
}

}  // namespace

namespace {
TColorRGBA sampleLevel(const uint8* bytes, const float* reals, int w, int h, float u, float v, bool asColor,
                       bool invert) {
  if (w <= 0 || h <= 0 || (!bytes && !reals)) return {0, 0, 0, 1};
  // Pixel centres sit at half-integer positions.
  const float x = wrapUnit(u) * static_cast<float>(w) - 0.5f;
  // Rows are stored top first while v runs upwards, hence the flip.
  const float y = (1.0f - wrapUnit(v)) * static_cast<float>(h) - 0.5f;
  int x0 = floorToInt(x);
  int y0 = floorToInt(y);
  const float ax = x - static_cast<float>(x0);
  const float ay = y - static_cast<float>(y0);
  int x1 = x0 + 1;
  int y1 = y0 + 1;
  // With w = 4 and u = 0, x is -0.5, so x0 is -1 and ax is 0.5: x0 wraps to column 3 and the
  // result is an even mix of the last and first columns. One step is enough, as x0 is at least -1
  // and x1 at most w.
  if (x0 < 0) x0 += w;
  if (y0 < 0) y0 += h;
  if (x1 >= w) x1 -= w;
  if (y1 >= h) y1 -= h;
  const auto at = [&](int px, int py) {
    return fetch(bytes, reals, static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px), asColor,
                 invert);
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

// A level's pixel nearest to (u, v).
TColorRGBA sampleLevelNearest(const uint8* bytes, const float* reals, int w, int h, float u, float v, bool asColor,
                              bool invert) {
  if (w <= 0 || h <= 0 || (!bytes && !reals)) return {0, 0, 0, 1};
  const int x = std::min(w - 1, floorToInt(wrapUnit(u) * static_cast<float>(w)));
  // v = 0 gives exactly h, one row too far, so the clamp brings it back to the bottom row.
  const int y = std::min(h - 1, floorToInt((1.0f - wrapUnit(v)) * static_cast<float>(h)));
  const Texel t = fetch(bytes, reals, static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x), asColor,
                        invert);
  return {t.c[0], t.c[1], t.c[2], t.c[3]};
}

// The uniform cubic B-spline's weights of the four pixels about a point at
// `t` (0..1) past the second of them.
void splineWeights(float t, float (&w)[4]) {
  // The four weights sum to 1. At t = 0 they are 1/6, 4/6, 1/6 and 0, so even a point on a pixel's
  // centre takes in its neighbours; at t = 1 they are the same set moved along by one pixel, which
  // makes the result continuous.
  const float s = 1.0f - t, t2 = t * t, t3 = t2 * t;
  w[0] = s * s * s * (1.0f / 6.0f);
  w[1] = (3.0f * t3 - 6.0f * t2 + 4.0f) * (1.0f / 6.0f);
  w[2] = (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) * (1.0f / 6.0f);
  w[3] = t3 * (1.0f / 6.0f);
}

// A level read by the cubic B-spline over the four by four nearest pixels.
TColorRGBA sampleLevelSmooth(const uint8* bytes, const float* reals, int w, int h, float u, float v, bool asColor,
                             bool invert) {
  if (w <= 0 || h <= 0 || (!bytes && !reals)) return {0, 0, 0, 1};
  const float x = wrapUnit(u) * static_cast<float>(w) - 0.5f;
  const float y = (1.0f - wrapUnit(v)) * static_cast<float>(h) - 0.5f;
  const int x0 = floorToInt(x), y0 = floorToInt(y);
  float wx[4], wy[4];
  splineWeights(x - static_cast<float>(x0), wx);
  splineWeights(y - static_cast<float>(y0), wy);
  // The four columns and rows about the point start one before it; x0 and
  // y0 lie in -1 .. size - 1, so each wraps at most once either way.
  const auto wrap = [](int i, int n) { return i < 0 ? (i + n < 0 ? i + 2 * n : i + n) : i >= n ? (i - n >= n ? i - 2 * n : i - n) : i; };
  size_t columns[4], rows[4];
  // On a side of 1 pixel the positions can run from -2 to 2, which is why wrap can add or subtract
  // the size twice. Rows are multiplied by the width here, so that row plus column below is a
  // pixel index.
  for (int k = 0; k < 4; ++k) {
    columns[k] = static_cast<size_t>(wrap(x0 - 1 + k, w));
    rows[k] = static_cast<size_t>(wrap(y0 - 1 + k, h)) * static_cast<size_t>(w);
  }
  float out[4] = {0, 0, 0, 0};
  if (bytes) {
    const std::array<float, 256>& table = asColor ? kTables.color : kTables.data;
    // For an 8-bit value, XOR with 255 equals 255 minus the value, so this loop gives what fetch
    // would, without choosing the table and inversion again for each of the sixteen pixels.
    const unsigned flip = invert ? 255u : 0u;
    for (int j = 0; j < 4; ++j) {
      // The weights separate: each row is summed along x first, then the row sums are weighted
      // along y.
      float row[4] = {0, 0, 0, 0};
      for (int i = 0; i < 4; ++i) {
        const uint8* p = bytes + (rows[j] + columns[i]) * 4;
        for (int k = 0; k < 3; ++k) row[k] += table[p[k] ^ flip] * wx[i];
        row[3] += kTables.data[p[3]] * wx[i];
      }
      for (int k = 0; k < 4; ++k) out[k] += row[k] * wy[j];
    }
  } else {
    for (int j = 0; j < 4; ++j) {
      float row[4] = {0, 0, 0, 0};
      for (int i = 0; i < 4; ++i) {
        const Texel t = fetch(bytes, reals, rows[j] + columns[i], asColor, invert);
        for (int k = 0; k < 4; ++k) row[k] += t.c[k] * wx[i];
      }
      for (int k = 0; k < 4; ++k) out[k] += row[k] * wy[j];
    }
  }
  return {out[0], out[1], out[2], out[3]};
}
}  // namespace

TColorRGBA sampleTexture(const TextureImage& image, float u, float v, bool asColor, bool invert) {
  // A zero extent selects the full-size level alone.
  return sampleTexture(image, u, v, 0.0f, 0.0f, asColor, invert);
}

TColorRGBA sampleTexture(const TextureImage& image, float u, float v, float extentU, float extentV, bool asColor,
                         bool invert) {
  return sampleTexture(image, u, v, extentU, extentV, asColor, invert, TextureFilter::Bilinear);
}

TColorRGBA sampleTexture(const TextureImage& image, float u, float v, float extentU, float extentV, bool asColor,
                         bool invert, TextureFilter filter) {
  if (image.fLevels.empty()) return {0, 0, 0, 1};
  const TextureImage::Level& top = image.fLevels.front();
  // The level whose pixels are half as large as the extent: between its
  // pixels the filter then averages over the extent (a pattern as fine as
  // the level's pixels would still show through at the level itself).
  const float pixels =
      2.0f * std::max(extentU * static_cast<float>(top.width), extentV * static_cast<float>(top.height));
  const float last = static_cast<float>(image.fLevels.size() - 1);
  // An extent covering 16 pixels of the top level gives pixels = 32 and a lod of 5, where one
  // pixel spans 32 of the top ones. Extents that give 1 or less, NaN or infinity read the top
  // level, and last stops the lod at the smallest one.
  const float lod = pixels > 1.0f && std::isfinite(pixels) ? std::min(std::log2(pixels), last) : 0.0f;
  // The lod is never negative, so the cast rounds down: 2.25 reads levels 2 and 3, with a quarter
  // of the weight on level 3.
  const size_t below = static_cast<size_t>(lod);
  const float between = lod - static_cast<float>(below);
  const auto at = [&](size_t k) {
    const TextureImage::Level& l = image.fLevels[k];
    switch (filter) {
      case TextureFilter::Smooth: return sampleLevelSmooth(l.bytes, l.reals, l.width, l.height, u, v, asColor, invert);
      case TextureFilter::Nearest: return sampleLevelNearest(l.bytes, l.reals, l.width, l.height, u, v, asColor, invert);
      case TextureFilter::Bilinear: break;
    }
    return sampleLevel(l.bytes, l.reals, l.width, l.height, u, v, asColor, invert);
  };
  const TColorRGBA a = at(below);
  // A whole lod needs no second read, and at the smallest level there is no next one to blend
  // with.
  if (!(between > 0.0f) || below + 1 >= image.fLevels.size()) return a;
  const TColorRGBA b = at(below + 1);
  return {a.r + (b.r - a.r) * between, a.g + (b.g - a.g) * between, a.b + (b.b - a.b) * between,
          a.a + (b.a - a.a) * between};
}

}  // namespace host
