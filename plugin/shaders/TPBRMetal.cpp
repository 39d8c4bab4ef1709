#include "shaders/TPBRMetal.h"

#include <algorithm>
#include <cmath>

namespace pbr {

Hsl rgbToHsl(float r, float g, float b) {
  const float mx = std::max({r, g, b});
  const float mn = std::min({r, g, b});
  Hsl hsl{0.0f, 0.0f, (mx + mn) / 2.0f};
  if (mx == mn) return hsl;
  const float delta = mx - mn;
  hsl.s = hsl.l < 0.5f ? delta / (mx + mn) : delta / (2.0f - mx - mn);
  // Tested in this order; a later match replaces an earlier one.
  float hue = 0.0f;
  if (r == mx) hue = (g - b) / delta;
  if (g == mx) hue = 2.0f + (b - r) / delta;
  if (b == mx) hue = 4.0f + (r - g) / delta;
  if (hue < 0.0f) hue += 6.0f;
  hsl.h = hue / 6.0f;
  return hsl;
}

namespace {
// One channel of the HSL-to-RGB rule, with the hue t in sixths of a turn
// (whole sixths stay exact).
float hueToChannel(float p, float q, float t) {
  if (t < 0.0f) t += 6.0f;
  if (t > 6.0f) t -= 6.0f;
  if (t < 1.0f) return p + (q - p) * t;
  if (t < 3.0f) return q;
  if (t < 4.0f) return p + (q - p) * (4.0f - t);
  return p;
}
}  // namespace

TColor3 hslToRgb(const Hsl& hsl) {
  if (hsl.s == 0.0f) return {hsl.l, hsl.l, hsl.l};
  const float q = hsl.l < 0.5f ? hsl.l * (1.0f + hsl.s) : hsl.l + hsl.s - hsl.l * hsl.s;
  const float p = 2.0f * hsl.l - q;
  const float sixths = hsl.h * 6.0f;
  return {hueToChannel(p, q, sixths + 2.0f), hueToChannel(p, q, sixths), hueToChannel(p, q, sixths - 2.0f)};
}

}  // namespace pbr

namespace {
// A level held to [0, 1]; NaN stays NaN (no finite input gives one).
float unitLevel(float level) { return level < 0.0f ? 0.0f : level > 1.0f ? 1.0f : level; }
}  // namespace

MCErr TPBRMetal::sampleReflection(ReflectionSample& reflection, ShadingInput input) noexcept {
  return mcsdk::guarded([&] {
    using namespace pbrmetal;
    void* const nodeContext = &input;
    // Hue, saturation and lightness are defined for levels from 0 to 1, and
    // the inputs are held there: a colour a node tree computes (a base
    // colour less a refraction weight) can leave that range, and outside it
    // the saturation divides by zero (a colour whose brightest and darkest
    // levels sum to 0 or 2) and a negative roughness has no cube root.
    // Levels within the range, all that images and stored colours hold, pass
    // unchanged.
    const float roughness = unitLevel(1.0f - inputValue(kGlossiness, kDefaultGlossiness, nodeContext));
    const float metalness = unitLevel(inputValue(kMetalness, kDefaultMetalness, nodeContext));
    const TColorRGBA base = inputColor(kBaseColor, kDefaultBaseColor, nodeContext);

    // Keep hue and saturation, take the metalness as lightness.
    pbr::Hsl hsl = pbr::rgbToHsl(unitLevel(base.r), unitLevel(base.g), unitLevel(base.b));
    hsl.l = metalness;
    reflection.reflectionColor = pbr::hslToRgb(hsl);
    reflection.reflectionMode = kReflectionMode;
    reflection.reflectionLevel = kReflectionLevel;
    reflection.reflectionBlur = std::pow(roughness, kBlurExponent);
    return mcerr::kNoErr;
  });
}
