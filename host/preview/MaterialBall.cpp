#include "preview/MaterialBall.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host::preview {

namespace {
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

void BallCamera::directionsAt(f4 px, f4 py, f4& x, f4& y, f4& z) const {
  const float n = static_cast<float>(fSize);
  const f4 sx = (2.0f * px - n) / n * fTanHalfView;
  const f4 sy = (n - 2.0f * py) / n * fTanHalfView;
  const f4 inverse = 1.0f / sqrt4(sx * sx + sy * sy + 1.0f);
  x = sx * inverse;
  y = sy * inverse;
  z = -inverse;
}

Vec3 BallCamera::origin() const { return {0.0f, 0.0f, kCameraDistance}; }

bool BallCamera::onOutline(int x, int y) const {
  // The outline is a circle of kBallFill times half the image about its middle.
  const float half = 0.5f * static_cast<float>(fSize);
  const float radius = kBallFill * half;
  const auto gap = [&](int from) {  // nearest and farthest offsets of the pixel's span
    const float a = static_cast<float>(from) - half, b = a + 1.0f;
    const float nearest = a > 0.0f ? a : (b < 0.0f ? -b : 0.0f);
    return std::pair<float, float>{nearest, std::max(std::fabs(a), std::fabs(b))};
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
  const float longitude = atan2f4(splat(n.x), splat(n.z))[0];
  const float latitude = 0.5f * kPi - acos4(splat(n.y))[0];
  hit.u = 0.5f + longitude * (1.0f / kPi);
  hit.v = 0.5f + latitude * (1.0f / kPi);
  // Along the circle of latitude: (cos, 0, -sin) of the longitude.
  const float across = std::sqrt(n.x * n.x + n.z * n.z);
  const float inverse = across > 0.0f ? 1.0f / across : 0.0f;
  hit.tangent = across > 0.0f ? Vec3{n.z * inverse, 0.0f, -n.x * inverse} : Vec3{1.0f, 0.0f, 0.0f};
  hit.bitangent = cross(n, hit.tangent);
  return true;
}

i4 ballNormals(Vec3 origin, f4 dx, f4 dy, f4 dz, f4& nx, f4& ny, f4& nz) {
  const f4 b = dot4(dx, dy, dz, origin.x, origin.y, origin.z);
  const f4 disc = b * b - (dot(origin, origin) - 1.0f);
  const i4 meets = disc >= 0.0f;
  const f4 t = -b - sqrt4(choose(meets, disc, splat(0.0f)));
  nx = origin.x + dx * t;
  ny = origin.y + dy * t;
  nz = origin.z + dz * t;
  return meets & (t > 0.0f);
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
