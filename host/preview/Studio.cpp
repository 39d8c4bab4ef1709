#include "preview/Studio.h"

#include <cmath>

namespace host::preview {

namespace {
HostLight light(Vec3 towards, TColor3 color) {
  HostLight l;
  l.color = color;
  l.altColor = color;
  l.direction = toVector(normalized(towards));
  return l;
}

// Walls and sky, linear.
constexpr float kBackdropZ = -2.5f;  // the wall's plane, behind the ball
constexpr float kCheckerSize = 0.5f;
const Vec3 kCheckerDark{0.08f, 0.08f, 0.08f};
const Vec3 kCheckerLight{0.14f, 0.14f, 0.14f};
const Vec3 kSkyZenith{0.60f, 0.64f, 0.72f};
const Vec3 kSkyHorizon{0.32f, 0.32f, 0.32f};
const Vec3 kGround{0.09f, 0.085f, 0.08f};
}  // namespace

const std::vector<HostLight>& studioLights() {
  static const std::vector<HostLight> lights = {
      light({-0.55f, 0.62f, 0.56f}, {1.10f, 1.04f, 0.95f}),  // key: warm, above left, in front
      light({0.80f, -0.10f, 0.59f}, {0.30f, 0.34f, 0.42f}),  // fill: cool, low right
      light({0.30f, 0.55f, -0.78f}, {0.90f, 0.92f, 1.00f}),  // rim: behind, above right
  };
  return lights;
}

TColor3 studioAmbient() { return {0.05f, 0.055f, 0.065f}; }

Vec3 studioSky(Vec3 direction, float blur) {
  const float up = normalized(direction).y;
  const Vec3 seen = up >= 0.0f ? mix(kSkyHorizon, kSkyZenith, up) : mix(kSkyHorizon, kGround, std::fmin(1.0f, -4.0f * up));
  const Vec3 average = (kSkyZenith + kSkyHorizon * 2.0f + kGround) * 0.25f;
  const float b = std::fmin(1.0f, std::fmax(0.0f, blur));
  return mix(seen, average, b);
}

Vec3 studioBackdrop(Vec3 origin, Vec3 direction) {
  if (!(direction.z < 0.0f)) return (kCheckerDark + kCheckerLight) * 0.5f;
  const float t = (kBackdropZ - origin.z) / direction.z;
  const Vec3 p = origin + direction * t;
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return (kCheckerDark + kCheckerLight) * 0.5f;
  // Which square: the whole parts of x and y in squares, rounded down.
  const auto square = [](float along) {
    const float s = std::fmax(-1e9f, std::fmin(1e9f, along / kCheckerSize));
    const long long i = static_cast<long long>(s);
    return s < static_cast<float>(i) ? i - 1 : i;
  };
  return ((square(p.x) + square(p.y)) & 1) ? kCheckerLight : kCheckerDark;
}

int32 StudioLightList::count() const { return static_cast<int32>(studioLights().size()); }

bool StudioLightList::sample(LightSample& light, int32 index, const LightingContext&, uint8, bool) const {
  const std::vector<HostLight>& lights = studioLights();
  if (index < 0 || static_cast<size_t>(index) >= lights.size()) return false;
  const HostLight& l = lights[static_cast<size_t>(index)];
  light.flag = l.flag;
  const Vec3 towards = toVec(l.direction);
  if (!(dot(towards, fGeometric) > 0.0f) || !(dot(towards, fShading) > 0.0f)) return false;
  light.color = l.color;
  light.altColor = l.altColor;
  light.direction = l.direction;
  return true;
}

}  // namespace host::preview
