// The lighting terms over a lane type that counts its operations. It is
// declared before the terms: they call its operations by qualified name,
// which finds only what was declared before them.
#include "LaneOpCount.h"

#include <algorithm>
#include <cmath>

namespace pbr {

// What a lane comparison yields: a type of its own, which select takes as its pick.
struct CountedMask {
  bool m;
};

// One lane that does the float operation and counts it.
struct CountedLane {
  // One tally shared by every lane value, so operators need no counter passed in. It is a plain
  // static without locking: count on one thread at a time.
  static inline LaneOps ops;
  float v;
  // Implicit on purpose: float constants mix with lanes, and the float results of the operators
  // below turn back into lanes, with nothing counted.
  CountedLane(float x = 0.0f) : v(x) {}
};

// The comma operator bumps the tally first, then yields the sum.
inline CountedLane operator+(CountedLane a, CountedLane b) { return ++CountedLane::ops.add, a.v + b.v; }
// A subtraction counts as an add.
inline CountedLane operator-(CountedLane a, CountedLane b) { return ++CountedLane::ops.add, a.v - b.v; }
inline CountedLane operator*(CountedLane a, CountedLane b) { return ++CountedLane::ops.mul, a.v * b.v; }
inline CountedLane operator/(CountedLane a, CountedLane b) { return ++CountedLane::ops.div, a.v / b.v; }
inline CountedLane operator-(CountedLane a) { return ++CountedLane::ops.neg, -a.v; }
inline CountedMask operator>(CountedLane a, CountedLane b) { return ++CountedLane::ops.cmp, CountedMask{a.v > b.v}; }
inline CountedMask operator>=(CountedLane a, CountedLane b) { return ++CountedLane::ops.cmp, CountedMask{a.v >= b.v}; }
inline CountedMask operator<(CountedLane a, CountedLane b) { return ++CountedLane::ops.cmp, CountedMask{a.v < b.v}; }
inline CountedLane sqrt(CountedLane x) { return ++CountedLane::ops.sqrt, std::sqrt(x.v); }
// Both arguments are evaluated before the call, so the operations behind the value not picked are
// counted too.
inline CountedLane select(CountedMask pick, CountedLane a, CountedLane b) {
  return ++CountedLane::ops.blend, pick.m ? a : b;
}
// Two operations, one min and one max, whether or not x lies outside the range.
inline CountedLane clamp(CountedLane x, float lo, float hi) {
  CountedLane::ops.minmax += 2;
  return std::clamp(x.v, lo, hi);
}

}  // namespace pbr

#include "shaders/CorvaneLights.h"

LaneOps countLaneOps(int lobes, bool altLight) {
  using pbr::CountedLane;
  namespace brdf = pbr::brdf;
  corvane::LightingConstants k{};
  k.normal = {0.0f, 0.0f, 1.0f};
  k.tangent = {1.0f, 0.0f, 0.0f};
  k.bitangent = {0.0f, 1.0f, 0.0f};
  k.view = {0.0f, 0.6f, 0.8f};
  k.topCoatShape = brdf::gtr1Shape(0.05f);
  k.lobeCount = lobes;
  for (int j = 0; j < lobes; ++j) k.lobes[j] = {0.5f, 0.5f, {0.25f, 0.25f}, 0.8f, 0.1f, 0.5f};
  // Cleared just before the terms run, so an earlier call's counts do not carry over.
  CountedLane::ops = {};
  const brdf::LightTerms<CountedLane> terms = corvane::lightTerms<CountedLane>({0.3f, 0.4f, 0.5f}, k);
  const CountedLane color = 1.0f;
  for (int j = 0; j < lobes; ++j) {
    const brdf::LobeResponse<CountedLane> r = brdf::lobeResponse(terms, k.lobes[j], k.nonMetal);
    // Only the multiply counts matter, the products are dropped: two lobes add 2 * 3 * 3 = 18, or
    // 36 with altLight.
    for (int products = 0; products < (altLight ? 6 : 3); ++products)
      static_cast<void>(color * r.diffuse), static_cast<void>(color * r.subsurface),
          static_cast<void>(color * r.specular);
  }
  return CountedLane::ops;
}
