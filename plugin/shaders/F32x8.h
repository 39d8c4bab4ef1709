// Eight single-precision lanes side by side in one AVX register, for
// evaluating the lighting of eight lights at once. Only code compiled for
// AVX2 includes this (CorvaneLanes8.cpp), and the module runs that code only
// on processors and systems that have it (LanePaths.h).
//
// Every operation is, lane by lane, the same single-precision operation as
// f32x4's and float's (see F32x4.h): correctly rounded add, subtract,
// multiply, divide and square root, a sign-bit flip for negation, quiet
// comparisons that are false for NaN, and min/max with the operand order
// that keeps std::clamp's answer for NaN and signed zeros.
//
// Loads and stores are unaligned: 64-bit Windows keeps its stack aligned to
// 16 bytes only.
#pragma once

#include <immintrin.h>

namespace pbr {

struct mask8 {
  __m256 m;
};

struct f32x8 {
  static constexpr int kLanes = 8;
  __m256 v;
  f32x8() : v(_mm256_setzero_ps()) {}
  explicit f32x8(__m256 x) : v(x) {}
  // A float in every lane (implicit, so that lane code can mix in constants).
  f32x8(float x) : v(_mm256_set1_ps(x)) {}

  static f32x8 load(const float* p) { return f32x8(_mm256_loadu_ps(p)); }
  void store(float* p) const { _mm256_storeu_ps(p, v); }
};

inline f32x8 operator+(f32x8 a, f32x8 b) { return f32x8(_mm256_add_ps(a.v, b.v)); }
inline f32x8 operator-(f32x8 a, f32x8 b) { return f32x8(_mm256_sub_ps(a.v, b.v)); }
inline f32x8 operator*(f32x8 a, f32x8 b) { return f32x8(_mm256_mul_ps(a.v, b.v)); }
inline f32x8 operator/(f32x8 a, f32x8 b) { return f32x8(_mm256_div_ps(a.v, b.v)); }
inline f32x8 operator-(f32x8 a) { return f32x8(_mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f))); }
inline mask8 operator>(f32x8 a, f32x8 b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)}; }
inline mask8 operator>=(f32x8 a, f32x8 b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ)}; }
inline mask8 operator<(f32x8 a, f32x8 b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }

inline f32x8 sqrt(f32x8 x) { return f32x8(_mm256_sqrt_ps(x.v)); }
// Lane by lane pick ? a : b.
inline f32x8 select(mask8 pick, f32x8 a, f32x8 b) { return f32x8(_mm256_blendv_ps(b.v, a.v, pick.m)); }
// std::clamp(v, lo, hi), for lo <= hi: vminps and vmaxps answer their second
// operand when either is NaN, as minps and maxps do (see F32x4.h).
inline f32x8 clamp(f32x8 v, float lo, float hi) {
  return f32x8(_mm256_max_ps(_mm256_set1_ps(lo), _mm256_min_ps(_mm256_set1_ps(hi), v.v)));
}

// Sixteen lanes as two f32x8 side by side, each operation done on both
// halves: two independent chains of the same operations that the processor
// overlaps, where the latency of one group's divides and roots would
// otherwise leave its units idle.
struct mask8x2 {
  mask8 lo, hi;
};

struct f32x8x2 {
  static constexpr int kLanes = 16;
  f32x8 lo, hi;
  f32x8x2() = default;
  f32x8x2(f32x8 a, f32x8 b) : lo(a), hi(b) {}
  f32x8x2(float x) : lo(x), hi(x) {}

  static f32x8x2 load(const float* p) { return {f32x8::load(p), f32x8::load(p + 8)}; }
  void store(float* p) const {
    lo.store(p);
    hi.store(p + 8);
  }
};

inline f32x8x2 operator+(f32x8x2 a, f32x8x2 b) { return {a.lo + b.lo, a.hi + b.hi}; }
inline f32x8x2 operator-(f32x8x2 a, f32x8x2 b) { return {a.lo - b.lo, a.hi - b.hi}; }
inline f32x8x2 operator*(f32x8x2 a, f32x8x2 b) { return {a.lo * b.lo, a.hi * b.hi}; }
inline f32x8x2 operator/(f32x8x2 a, f32x8x2 b) { return {a.lo / b.lo, a.hi / b.hi}; }
inline f32x8x2 operator-(f32x8x2 a) { return {-a.lo, -a.hi}; }
inline mask8x2 operator>(f32x8x2 a, f32x8x2 b) { return {a.lo > b.lo, a.hi > b.hi}; }
inline mask8x2 operator>=(f32x8x2 a, f32x8x2 b) { return {a.lo >= b.lo, a.hi >= b.hi}; }
inline mask8x2 operator<(f32x8x2 a, f32x8x2 b) { return {a.lo < b.lo, a.hi < b.hi}; }
inline f32x8x2 sqrt(f32x8x2 x) { return {sqrt(x.lo), sqrt(x.hi)}; }
inline f32x8x2 select(mask8x2 pick, f32x8x2 a, f32x8x2 b) {
  return {select(pick.lo, a.lo, b.lo), select(pick.hi, a.hi, b.hi)};
}
inline f32x8x2 clamp(f32x8x2 v, float lo, float hi) { return {clamp(v.lo, lo, hi), clamp(v.hi, lo, hi)}; }

}  // namespace pbr
