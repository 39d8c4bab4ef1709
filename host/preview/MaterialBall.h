// The material ball and the camera that looks at it: a unit sphere at the
// origin, seen from in front (+z) so that it fills most of a square image.
#pragma once

#include "preview/Lanes.h"
#include "preview/PreviewMath.h"

namespace host::preview {

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
};

class BallCamera {
 public:
  explicit BallCamera(int size);
  // The ray through the centre of pixel (x, y), y = 0 the top row. The ray
  // through the middle of an odd-sized image is exactly -z.
  Ray ray(int x, int y) const;
  // The ray through point (px, py) of the image, in pixels from its top
  // left corner: (x + 0.5, y + 0.5) is the centre of pixel (x, y).
  Ray rayAt(float px, float py) const;
  // The directions (unit length) of the rays through four points at once,
  // as rayAt gives them; all rays start at origin().
  void directionsAt(f4 px, f4 py, f4& x, f4& y, f4& z) const;
  Vec3 origin() const;
  // The width of a pixel on the image plane at distance 1.
  float pixelSpan() const { return 2.0f * fTanHalfView / static_cast<float>(fSize); }
  // Whether the ball's outline crosses pixel (x, y), so that it is partly
  // ball and partly backdrop.
  bool onOutline(int x, int y) const;

 private:
  int fSize;
  float fTanHalfView;
};

// Where a ray meets the ball, with its texture coordinates and tangent frame.
// u runs once round the front half (0 at the left silhouette, 1 at the
// right) and on round the back, so an image is seen whole and unstretched
// from the camera; v runs from 0 at the bottom to 1 at the top. The tangent
// points along +u, the bitangent along +v.
struct BallHit {
  Vec3 position;
  Vec3 normal;
  Vec3 tangent;
  Vec3 bitangent;
  float u = 0;
  float v = 0;
};
bool hitBall(const Ray& ray, BallHit& hit);
// Only the normals where four rays from `origin` meet the ball (the points
// themselves, on the unit sphere): what a sample needs beside a point
// shaded near it. The lanes whose rays miss the ball are not set in the
// mask (and their normals are not numbers to rely on).
i4 ballNormals(Vec3 origin, f4 dx, f4 dy, f4 dz, f4& nx, f4& ny, f4& nz);

// The ray that leaves the ball after entering it at `hit` along `direction`,
// bent at both surfaces by the refraction index (1: not bent). A ray caught
// by total internal reflection leaves unbent.
Ray throughBall(const BallHit& hit, Vec3 direction, float refractionIndex);

}  // namespace host::preview
