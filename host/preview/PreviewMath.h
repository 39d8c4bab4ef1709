// A small three-component vector for the preview's geometry and colours.
#pragma once

#include <cmath>

#include "RenderRecords.h"

namespace host::preview {

// Starts at zero, so a default Vec3 is black when it holds a colour.
struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed: {1,0,0} with {0,1,0} gives {0,0,1}, and swapping the arguments flips the sign.
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
// `a` scaled to unit length; a zero vector stays as it is.
inline Vec3 normalized(Vec3 a) {
  const float l = length(a);
  // The test is false for a NaN length as well, so such a vector comes back unscaled, as a zero
  // one does.
  return l > 0.0f ? a * (1.0f / l) : a;
}
// t is not clamped: 0 gives a, 1 gives b, and 0.25 between 2 and 6 gives 3.
inline Vec3 mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

inline Vec3 toVec(const TVector3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const TColor3& c) { return {c.r, c.g, c.b}; }
inline TVector3 toVector(Vec3 v) { return {v.x, v.y, v.z}; }
inline TColor3 toColor(Vec3 v) { return {v.x, v.y, v.z}; }

}  // namespace host::preview
