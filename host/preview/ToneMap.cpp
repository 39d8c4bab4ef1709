/*
 * Turns linear colour into display bytes in two stages. The colour is first scaled as a whole by
 * what the curve does to its luminance, then each channel is looked up in an sRGB table. That
 * table is filled during static initialization, so a pixel costs three lookups and no encoding.
 */
#include "preview/ToneMap.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "scene/TextureImage.h"

namespace host::preview {

namespace {
constexpr int kSteps = 16384;
constexpr float kKnee = 0.3f;

struct EncodingTable {
  std::array<uint8, kSteps> code;
  EncodingTable() {
    for (int i = 0; i < kSteps; ++i) {
      const float encoded = linearToSrgb(static_cast<float>(i) / static_cast<float>(kSteps - 1));
      code[static_cast<size_t>(i)] = static_cast<uint8>(std::lround(std::clamp(encoded, 0.0f, 1.0f) * 255.0f));
    }
  }
};
const EncodingTable kTable;

uint8 encode(float shown) {
  const float s = std::clamp(shown, 0.0f, 1.0f);
  // Adding 0.5 before the cast picks the nearest entry: 0.5 becomes 8191.5 + 0.5, entry 8192.
  return kTable.code[static_cast<size_t>(s * static_cast<float>(kSteps - 1) + 0.5f)];
}

float luminanceOf(Vec3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }
}  // namespace

float toneCurve(float y) {
  if (!(y > 0.0f)) return 0.0f;
  if (y <= kKnee) return y;
  // Infinity would make the shoulder below inf / inf, a NaN.
  if (!std::isfinite(y)) return 1.0f;
  // A rational shoulder: slope 1 at the knee, nearing 1 slowly (twice the
  // knee's distance to 1 above it shows at two thirds of the way).
  const float over = y - kKnee;
  // For y = 1, over is 0.7 and the result 0.3 + 0.7 / 2 = 0.65.
  return kKnee + over / (1.0f + over / (1.0f - kKnee));
}

Vec3 toneMapped(Vec3 c) {
  const auto positive = [](float x) { return x > 0.0f ? x : 0.0f; };  // NaN too
  c = {positive(c.x), positive(c.y), positive(c.z)};
  const float y = luminanceOf(c);
  if (!(y > 0.0f) || !std::isfinite(y)) return std::isfinite(y) ? Vec3{} : Vec3{1, 1, 1};
  const float shown = toneCurve(y);
  Vec3 out = c * (shown / y);
  const float top = std::max({out.x, out.y, out.z});
  if (top > 1.0f) {
    // This share brings the largest channel to exactly 1: with top 1.5 and shown 0.5, s is 0.5.
    const float s = (top - 1.0f) / (top - shown);
    out = mix(out, Vec3{shown, shown, shown}, s);
  }
  return out;
}

void displayPixel(Vec3 c, uint8* rgb) {
  const Vec3 shown = toneMapped(c);
  rgb[0] = encode(shown.x);
  rgb[1] = encode(shown.y);
  rgb[2] = encode(shown.z);
}

}  // namespace host::preview
