#include "preview/MaterialBall.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host::preview {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kCameraDistance = 4.0f;
constexpr float kBallFill = 0.84f;  // the ball's diameter over the image's side

// Snell's law for a unit direction through a surface with unit normal
// `normal` (facing the incoming side); false on total internal reflection.
bool refract(Vec3 direction, Vec3 normal, float eta, Vec3& out) {
  const float cosIn = -dot(normal, direction);
  const float k = 1.0f - eta * eta * (1.0f - cosIn * cosIn);
  if (k < 0.0f) return false;
  out = normalized(direction * eta + normal * (eta * cosIn - std::sqrt(k)));
  return true;
}
}  // namespace

BallCamera::BallCamera(int size)
    : fSize(size),
      fTanHalfView(1.0f / std::sqrt(kCameraDistance * kCameraDistance - 1.0f) / kBallFill) {}

Ray BallCamera::ray(int x, int y) const {
  const float n = static_cast<float>(fSize);
  const float sx = static_cast<float>(2 * x + 1 - fSize) / n * fTanHalfView;
  const float sy = static_cast<float>(fSize - 2 * y - 1) / n * fTanHalfView;
  return {{0.0f, 0.0f, kCameraDistance}, normalized({sx, sy, -1.0f})};
}

Ray BallCamera::rayAt(float px, float py) const {
  const float n = static_cast<float>(fSize);
  const float sx = (2.0f * px - n) / n * fTanHalfView;
  const float sy = (n - 2.0f * py) / n * fTanHalfView;
  return {{0.0f, 0.0f, kCameraDistance}, normalized({sx, sy, -1.0f})};
}

bool BallCamera::onOutline(int x, int y) const {
  // The outline is a circle of kBallFill times half the image about its middle.
  const float half = 0.5f * static_cast<float>(fSize);
  const float radius = kBallFill * half;
  const auto gap = [&](int from) {  // nearest and farthest offsets of the pixel's span
    const float a = static_cast<float>(from) - half, b = a + 1.0f;
    const float nearest = a > 0.0f ? a : (b < 0.0f ? -b : 0.0f);
    return std::pair<float, float>{nearest, std::fmax(std::fabs(a), std::fabs(b))};
  };
  const auto [nx, fx] = gap(x);
  const auto [ny, fy] = gap(y);
  return nx * nx + ny * ny < radius * radius && fx * fx + fy * fy > radius * radius;
}

bool hitBall(const Ray& ray, BallHit& hit) {
  const float b = dot(ray.origin, ray.direction);
  const float c = dot(ray.origin, ray.origin) - 1.0f;
  const float disc = b * b - c;
  if (!(disc >= 0.0f)) return false;
  const float t = -b - std::sqrt(disc);
  if (!(t > 0.0f)) return false;
  hit.position = ray.origin + ray.direction * t;
  hit.normal = normalized(hit.position);
  const Vec3 n = hit.normal;
  const float longitude = std::atan2(n.x, n.z);
  const float latitude = std::asin(std::clamp(n.y, -1.0f, 1.0f));
  hit.u = 0.5f + longitude / kPi;
  hit.v = 0.5f + latitude / kPi;
  // Along the circle of latitude: (cos, 0, -sin) of the longitude.
  const float across = std::sqrt(n.x * n.x + n.z * n.z);
  hit.tangent = across > 0.0f ? Vec3{n.z / across, 0.0f, -n.x / across} : Vec3{1.0f, 0.0f, 0.0f};
  hit.bitangent = cross(n, hit.tangent);
  return true;
}

Ray throughBall(const BallHit& hit, Vec3 direction, float refractionIndex) {
  const float ior = std::isfinite(refractionIndex) && refractionIndex > 0.0f ? refractionIndex : 1.0f;
  Vec3 inside = direction;
  if (!refract(direction, hit.normal, 1.0f / ior, inside)) inside = direction;
  // From a point of the unit sphere, a ray inside meets it again after -2 (p . d).
  const Vec3 exit = hit.position + inside * (-2.0f * dot(hit.position, inside));
  Vec3 out = inside;
  if (!refract(inside, -normalized(exit), ior, out)) out = inside;
  return {exit, out};
}

}  // namespace host::preview
