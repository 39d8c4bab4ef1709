// The preview's four-lane operations that the vector extension does not
// give: a light's record written as bytes lands in the SDK's fields, picks
// and transposes move the lanes they say, rounding is to the nearest even.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "preview/Lanes.h"

namespace {

namespace pv = host::preview;

TEST(PreviewLanes, StoreLightFillsTheRecordsFields) {
  LightSample light;
  std::memset(&light, 0xff, sizeof light);
  pv::storeLight(light, pv::f4{1, 2, 3, 4}, pv::f4{5, 6, 7, 8}, pv::f4{9, 0, 99, 99});
  EXPECT_EQ(light.color.r, 1);
  EXPECT_EQ(light.color.b, 3);
  EXPECT_EQ(light.altColor.r, 4);
  EXPECT_EQ(light.altColor.b, 6);
  EXPECT_EQ(light.direction.x, 7);
  EXPECT_EQ(light.direction.z, 9);
  EXPECT_EQ(light.flag, 0);
  EXPECT_EQ(light.reserved[0] | light.reserved[1] | light.reserved[2], 0);
}

TEST(PreviewLanes, PicksTransposesMasksAndRounding) {
  const pv::f4 a{0, 1, 2, 3}, b{4, 5, 6, 7};
  const auto same = [](pv::f4 x, pv::f4 y) { return x[0] == y[0] && x[1] == y[1] && x[2] == y[2] && x[3] == y[3]; };
  EXPECT_TRUE(same(pv::pick<1, 2, 4, 6>(a, b), pv::f4{1, 2, 4, 6}));  // one shuffle
  EXPECT_TRUE(same(pv::pick<1, 2, 3, 4>(a, b), pv::f4{1, 2, 3, 4}));  // any other
  EXPECT_TRUE(same(pv::broadcast<2>(a), pv::splat(2.0f)));
  pv::f4 r0{0, 1, 2, 3}, r1{10, 11, 12, 13}, r2{20, 21, 22, 23}, r3{30, 31, 32, 33};
  pv::transpose(r0, r1, r2, r3);
  EXPECT_TRUE(same(r0, pv::f4{0, 10, 20, 30}));
  EXPECT_TRUE(same(r3, pv::f4{3, 13, 23, 33}));
  EXPECT_EQ(pv::laneMask(pv::f4{1, -1, 2, 0} > 0.0f), 0b0101);
  const pv::i4 n = pv::roundToInt(pv::f4{0.5f, 1.5f, -2.5f, std::nanf("")});
  EXPECT_EQ(n[0], 0);
  EXPECT_EQ(n[1], 2);
  EXPECT_EQ(n[2], -2);
  EXPECT_EQ(n[3], INT32_MIN);
}

}  // namespace
