// Four single-precision lanes side by side, for evaluating the lighting of
// four lights at once. On x86-64 they live in one SSE register of the
// baseline instruction set (SSE2, present on every x86-64 processor, so no
// run-time choice is needed); elsewhere in four plain floats.
//
// Every operation is, lane by lane, exactly the single-precision operation a
// float gives: add, subtract, multiply, divide and square root are correctly
// rounded in both, negation flips the sign bit, comparisons are false for NaN,
// and clamp keeps std::clamp's answer for NaN and signed zeros. Code written
// once over a lane type F therefore gives the same bits for F = float and for
// each lane of F = f32x4, as long as the compiler does not fuse or reorder
// operations (the module is built with -ffp-contract=off for that reason).
#pragma once

#include <algorithm>
#include <cmath>

// PBR_F32X4_PLAIN builds the plain floats on x86-64 too (for their test).
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(PBR_F32X4_PLAIN)
#define PBR_F32X4_SSE2 1
#include <emmintrin.h>
#else
#define PBR_F32X4_SSE2 0
#endif

namespace pbr {

// The lane-wise operations for plain floats, so that lane-generic code can
// call the same names for either type.
inline float sqrt(float x) { return std::sqrt(x); }
inline float clamp(float v, float lo, float hi) { return std::clamp(v, lo, hi); }
inline float select(bool pick, float a, float b) { return pick ? a : b; }

#if PBR_F32X4_SSE2

struct mask4 {
  __m128 m;
};

struct f32x4 {
  static constexpr int kLanes = 4;
  __m128 v;
  f32x4() : v(_mm_setzero_ps()) {}
  explicit f32x4(__m128 x) : v(x) {}
  // A float in every lane (implicit, so that lane code can mix in constants).
  f32x4(float x) : v(_mm_set1_ps(x)) {}

  static f32x4 load(const float* p) { return f32x4(_mm_load_ps(p)); }  // 16-byte aligned
  void store(float* p) const { _mm_store_ps(p, v); }
};

inline f32x4 operator+(f32x4 a, f32x4 b) { return f32x4(_mm_add_ps(a.v, b.v)); }
inline f32x4 operator-(f32x4 a, f32x4 b) { return f32x4(_mm_sub_ps(a.v, b.v)); }
inline f32x4 operator*(f32x4 a, f32x4 b) { return f32x4(_mm_mul_ps(a.v, b.v)); }
inline f32x4 operator/(f32x4 a, f32x4 b) { return f32x4(_mm_div_ps(a.v, b.v)); }
inline f32x4 operator-(f32x4 a) { return f32x4(_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))); }
inline mask4 operator>(f32x4 a, f32x4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
inline mask4 operator>=(f32x4 a, f32x4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
inline mask4 operator<(f32x4 a, f32x4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }

inline f32x4 sqrt(f32x4 x) { return f32x4(_mm_sqrt_ps(x.v)); }
// Lane by lane pick ? a : b.
inline f32x4 select(mask4 pick, f32x4 a, f32x4 b) {
  return f32x4(_mm_or_ps(_mm_and_ps(pick.m, a.v), _mm_andnot_ps(pick.m, b.v)));
}
// std::clamp(v, lo, hi) = v < lo ? lo : (hi < v ? hi : v), for lo <= hi. minps
// answers (a < b ? a : b) and maxps (a > b ? a : b), so the inner choice is
// min(hi, v), and max(lo, inner) picks lo exactly when v < lo (a NaN v stays).
inline f32x4 clamp(f32x4 v, float lo, float hi) {
  return f32x4(_mm_max_ps(_mm_set1_ps(lo), _mm_min_ps(_mm_set1_ps(hi), v.v)));
}

#else

struct mask4 {
  bool m[4];
};

struct f32x4 {
  static constexpr int kLanes = 4;
  float v[4];
  f32x4() : v{} {}
  f32x4(float x) : v{x, x, x, x} {}

  static f32x4 load(const float* p) {
    f32x4 r;
    for (int k = 0; k < 4; ++k) r.v[k] = p[k];
    return r;
  }
  void store(float* p) const {
    for (int k = 0; k < 4; ++k) p[k] = v[k];
  }
};

template <class Op>
f32x4 eachLane(f32x4 a, f32x4 b, Op op) {
  f32x4 r;
  for (int k = 0; k < 4; ++k) r.v[k] = op(a.v[k], b.v[k]);
  return r;
}
template <class Op>
mask4 eachLaneTest(f32x4 a, f32x4 b, Op op) {
  mask4 r;
  for (int k = 0; k < 4; ++k) r.m[k] = op(a.v[k], b.v[k]);
  return r;
}
inline f32x4 operator+(f32x4 a, f32x4 b) { return eachLane(a, b, [](float x, float y) { return x + y; }); }
inline f32x4 operator-(f32x4 a, f32x4 b) { return eachLane(a, b, [](float x, float y) { return x - y; }); }
inline f32x4 operator*(f32x4 a, f32x4 b) { return eachLane(a, b, [](float x, float y) { return x * y; }); }
inline f32x4 operator/(f32x4 a, f32x4 b) { return eachLane(a, b, [](float x, float y) { return x / y; }); }
inline f32x4 operator-(f32x4 a) { return eachLane(a, a, [](float x, float) { return -x; }); }
inline mask4 operator>(f32x4 a, f32x4 b) { return eachLaneTest(a, b, [](float x, float y) { return x > y; }); }
inline mask4 operator>=(f32x4 a, f32x4 b) { return eachLaneTest(a, b, [](float x, float y) { return x >= y; }); }
inline mask4 operator<(f32x4 a, f32x4 b) { return eachLaneTest(a, b, [](float x, float y) { return x < y; }); }
inline f32x4 sqrt(f32x4 x) { return eachLane(x, x, [](float a, float) { return std::sqrt(a); }); }
inline f32x4 select(mask4 pick, f32x4 a, f32x4 b) {
  f32x4 r;
  for (int k = 0; k < 4; ++k) r.v[k] = pick.m[k] ? a.v[k] : b.v[k];
  return r;
}
inline f32x4 clamp(f32x4 v, float lo, float hi) {
  return eachLane(v, v, [lo, hi](float x, float) { return std::clamp(x, lo, hi); });
}

#endif

}  // namespace pbr
