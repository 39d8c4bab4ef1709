// Four floats at a time, in the compilers' vector extension (SSE on
// x86-64): the studio weighs, fades and looks up the lights of a sample
// four at a time. This is the preview's one way to four lanes: what the
// extension does not say (rounding, masks, transposes, storing a light's
// record) is named here, and no other file of the preview reaches for the
// instruction set itself.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "RenderRecords.h"

namespace host::preview {

// pi, for every part of the preview.
inline constexpr float kPi = 3.14159265358979f;

using f4 = float __attribute__((vector_size(16)));
using i4 = int32_t __attribute__((vector_size(16)));

inline f4 splat(float x) { return f4{x, x, x, x}; }
inline i4 splat(int32_t x) { return i4{x, x, x, x}; }
// Lane by lane: a where `mask` is set, b elsewhere.
inline f4 choose(i4 mask, f4 a, f4 b) {
  return std::bit_cast<f4>((std::bit_cast<i4>(a) & mask) | (std::bit_cast<i4>(b) & ~mask));
}
inline i4 choose(i4 mask, i4 a, i4 b) { return (a & mask) | (b & ~mask); }
// 0..1; not a number becomes 0.
inline f4 clamp01(f4 x) {
  x = choose(x > 0.0f, x, splat(0.0f));
  return choose(x < 1.0f, x, splat(1.0f));
}
inline i4 clampTo(i4 x, int32_t low, int32_t high) {
  x = choose(x < low, splat(low), x);
  return choose(x > high, splat(high), x);
}
inline f4 abs4(f4 x) { return std::bit_cast<f4>(std::bit_cast<i4>(x) & 0x7fffffff); }
// The lanes that are neither infinite nor not a number.
inline i4 finite4(f4 x) { return (x == x) & (abs4(x) <= 3.40282347e38f); }
inline f4 sqrt4(f4 x) { return std::bit_cast<f4>(_mm_sqrt_ps(std::bit_cast<__m128>(x))); }
inline f4 dot4(f4 x, f4 y, f4 z, float vx, float vy, float vz) { return x * vx + y * vy + z * vz; }

// To the nearest integer, ties to even; out of range or not a number is
// INT32_MIN.
inline i4 roundToInt(f4 x) { return std::bit_cast<i4>(_mm_cvtps_epi32(std::bit_cast<__m128>(x))); }
// Bit n set where lane n of `mask` is (its sign bit is).
inline int laneMask(i4 mask) { return _mm_movemask_ps(std::bit_cast<__m128>(mask)); }
// Rows to columns: afterwards a holds the first lanes of a, b, c, d, and so on.
inline void transpose(f4& a, f4& b, f4& c, f4& d) {
  __m128 r0 = std::bit_cast<__m128>(a), r1 = std::bit_cast<__m128>(b);
  __m128 r2 = std::bit_cast<__m128>(c), r3 = std::bit_cast<__m128>(d);
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  a = std::bit_cast<f4>(r0);
  b = std::bit_cast<f4>(r1);
  c = std::bit_cast<f4>(r2);
  d = std::bit_cast<f4>(r3);
}
// Four lanes picked from the eight of a (0 to 3) and b (4 to 7). Two of a
// then two of b is one instruction; other picks may take several.
template <int L0, int L1, int L2, int L3>
inline f4 pick(f4 a, f4 b) {
  static_assert(L0 >= 0 && L0 < 8 && L1 >= 0 && L1 < 8 && L2 >= 0 && L2 < 8 && L3 >= 0 && L3 < 8);
  if constexpr (L0 < 4 && L1 < 4 && L2 >= 4 && L3 >= 4) {
    return std::bit_cast<f4>(_mm_shuffle_ps(std::bit_cast<__m128>(a), std::bit_cast<__m128>(b),
                                            _MM_SHUFFLE(L3 - 4, L2 - 4, L1, L0)));
  } else {
    return __builtin_shufflevector(a, b, L0, L1, L2, L3);
  }
}
// Lane `L` of x in all four.
template <int L>
inline f4 broadcast(f4 x) { return pick<L, L, L, L>(x, x); }

// A light's record as ten floats: colour and alternative colour's red;
// alternative green and blue, then direction x and y; direction z, then
// the flag and its padding as the bits of the next lane (0 for flag 0).
// Written as bytes (two four-lane stores and one of two lanes).
static_assert(sizeof(LightSample) == 40 && offsetof(LightSample, altColor) == 12 &&
              offsetof(LightSample, direction) == 24 && offsetof(LightSample, flag) == 36);
inline void storeLight(LightSample& to, f4 first, f4 second, f4 last) {
  unsigned char bytes[sizeof(LightSample)];
  std::memcpy(bytes, &first, 16);
  std::memcpy(bytes + 16, &second, 16);
  std::memcpy(bytes + 32, &last, 8);
  std::memcpy(&to, bytes, sizeof bytes);
}

// atan2 to within 1e-5 radians, without a call into the maths library (a
// minimax polynomial of atan on [0, 1]); 0 where both are 0.
inline f4 atan2f4(f4 y, f4 x) {
  const f4 ax = abs4(x), ay = abs4(y);
  const i4 yBigger = ay > ax;
  const f4 big = choose(yBigger, ay, ax), small = choose(yBigger, ax, ay);
  const i4 valid = big > 0.0f;
  const f4 z = small / choose(valid, big, splat(1.0f)), z2 = z * z;
  f4 r = z * (0.99997726f + z2 * (-0.33262347f + z2 * (0.19354346f + z2 * (-0.11643287f + z2 * (0.05265332f - 0.01172120f * z2)))));
  r = choose(yBigger, 0.5f * kPi - r, r);
  r = choose(x < 0.0f, kPi - r, r);
  r = choose(y < 0.0f, -r, r);
  return choose(valid, r, splat(0.0f));
}

// acos to within 1e-7 radians: sqrt(1 - |x|) times a polynomial
// (Abramowitz and Stegun 4.4.46), mirrored for negative x; x is clamped
// to -1..1.
inline f4 acos4(f4 x) {
  const f4 a = clamp01(abs4(x));
  const f4 fromOne = sqrt4(1.0f - a) * (1.5707963050f + a * (-0.2145988016f + a * (0.0889789874f + a * (-0.0501743046f + a * (0.0308918810f + a * (-0.0170881256f + a * (0.0066700901f - 0.0012624911f * a)))))));
  return choose(x < 0.0f, kPi - fromOne, fromOne);
}

}  // namespace host::preview
