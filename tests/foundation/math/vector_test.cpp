/*
 * Checks the vector type's layout, arithmetic and in-place operators, together with the scalar
 * helpers for float bit patterns, exact square roots and fast approximate roots. Expected values
 * are mostly worked by hand and held in small tables that each test loops over. Exact comparison
 * is used where the result must be a particular float, and a tolerance where rounding is
 * acceptable. The approximate roots are also swept over a wide range to bound their relative
 * error.
 */
#include "foundation/math/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "support/math_expect.h"

namespace {

// Fixes the size at 12 bytes with no padding, so an added field or virtual function would fail
// here.
TEST(Vector, IsThreePackedFloatsInOrder) {
  EXPECT_EQ(sizeof(CVector), 12u);
  EXPECT_EQ(offsetof(CVector, x), 0u);
  EXPECT_EQ(offsetof(CVector, y), 4u);
  EXPECT_EQ(offsetof(CVector, z), 8u);
  EXPECT_EQ(CVector(), CVector(0, 0, 0));
}

TEST(Vector, ArithmeticMatchesComponentwiseResults) {
  const CVector a(1, -2, 3), b(4, 5, -6);
  // The cross product of a and b, by component: (-2)(-6) - 3*5 = -3, 3*4 - 1*(-6) = 18, 1*5 -
  // (-2)*4 = 13.
  struct Case {
    const char* what;
    CVector got;
    CVector want;
  } cases[] = {
      {"sum", a + b, {5, 3, -3}},
      {"difference", a - b, {-3, -7, 9}},
      {"negation", -a, {-1, 2, -3}},
      {"scale", a * 2.0f, {2, -4, 6}},
      {"scale left", 2.0f * a, {2, -4, 6}},
      {"divide", b / 2.0f, {2, 2.5f, -3}},
      {"cross", cross(a, b), {-3, 18, 13}},
      {"cross x y", cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1}},  // right-handed
      {"cross y z", cross({0, 1, 0}, {0, 0, 1}), {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectNear(c.got, c.want, 1e-6f);
  }
  EXPECT_FLOAT_EQ(dot(a, b), 4 - 10 - 18);
  EXPECT_FLOAT_EQ(a.lengthSquared(), 14);
  EXPECT_FLOAT_EQ(a.length(), std::sqrt(14.0f));
  EXPECT_FLOAT_EQ(distanceSquared(a, b), 9 + 49 + 81);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[1], -2);
  EXPECT_EQ(a[2], 3);
}

TEST(Vector, ScaleAndAddGiveTheProductAndTheSum) {
  const CVector a(1, -2, 3), b(4, 5, -6);
  // Inputs and results are exactly representable in a float, so the tolerance can be zero.
  expectNear(a.scale(-0.5f), {-0.5f, 1, -1.5f}, 0.0f);
  expectNear(a.scale(0.0f), {0, 0, 0}, 0.0f);
  expectNear(a.add(b), {5, 3, -3}, 0.0f);
  expectNear(b.add(a), {5, 3, -3}, 0.0f);
  expectNear(a.add(-a), {0, 0, 0}, 0.0f);
}

// The bit pattern of a float as a signed integer and back, sign bit and all.
TEST(FloatBits, AFloatAndItsBitPatternConvertBothWays) {
  // For example, 0.15625 is 1.25 * 2^-3: the biased exponent is 124 and the fraction 0.25, which
  // gives 0x3E200000.
  const struct Case {
    float value;
    int32_t bits;
  } cases[] = {
      {1.0f, 0x3F800000},
      {-2.0f, static_cast<int32_t>(0xC0000000u)},
      {0.0f, 0},
      {-0.0f, static_cast<int32_t>(0x80000000u)},
      {0.15625f, 0x3E200000},
      {1e-45f, 1},  // the smallest subnormal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(floatBitsToInt(c.value), c.bits);
    // Comparing bits tells -0.0 from 0.0; the float comparison below treats them as equal.
    EXPECT_EQ(floatBitsToInt(intBitsToFloat(c.bits)), c.bits);
    EXPECT_EQ(intBitsToFloat(c.bits), c.value);
  }
  // An exponent of all ones means not-a-number when the fraction is nonzero and infinity when it
  // is zero. Not-a-number never equals itself, so it cannot go in the table.
  EXPECT_TRUE(std::isnan(intBitsToFloat(0x7FC00000)));
  EXPECT_TRUE(std::isinf(intBitsToFloat(static_cast<int32_t>(0xFF800000u))));
  EXPECT_LT(intBitsToFloat(static_cast<int32_t>(0xFF800000u)), 0.0f);
}

// The square root rounded once to single precision: the float nearest the
// true root; a negative value gives a not-a-number.
TEST(FloatSqrt, GivesTheNearestFloatToTheRootOfTheValuePointedAt) {
  // The root of 16777215 lies just below the midpoint between 4095.99976 and 4096, so a small
  // upward error before rounding would give 4096.
  const struct Case {
    float value, root;
  } cases[] = {
      {4.0f, 2.0f},         {0.0f, 0.0f},         {1.0f, 1.0f},
      {2.0f, 1.41421354f},  {0.25f, 0.5f},        {1e30f, 1e15f},
      {3.0f, 1.73205078f},  {16777215.0f, 4095.99976f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const float value = c.value;
    EXPECT_EQ(floatSqrt(&value), c.root);
  }
  const float negative = -4.0f, infinite = INFINITY;
  EXPECT_TRUE(std::isnan(floatSqrt(&negative)));
  EXPECT_EQ(floatSqrt(&infinite), INFINITY);
}

TEST(Vector, InPlaceOperatorsAndSelfAssignment) {
  CVector v(1, 2, 3);
  v += {1, 1, 1};
  EXPECT_EQ(v, CVector(2, 3, 4));
  v -= {2, 2, 2};
  EXPECT_EQ(v, CVector(0, 1, 2));
  v *= 3.0f;
  EXPECT_EQ(v, CVector(0, 3, 6));
  v /= 3.0f;
  expectNear(v, {0, 1, 2}, 1e-6f);
  v[1] = 7;
  EXPECT_EQ(v.y, 7);
  // The alias makes source and destination the same storage; assignment must leave the values
  // intact.
  const CVector& alias = v;
  v = alias;
  expectNear(v, {0, 7, 2}, 1e-6f);
}

TEST(Vector, CrossProductIsPerpendicularToBothFactors) {
  const CVector pairs[][2] = {
      {{1, 2, 3}, {-4, 0.5f, 2}}, {{0.3f, -7, 1}, {2, 2, 2}}, {{100, 0, -1}, {0, 0.01f, 5}}};
  for (const auto& p : pairs) {
    const CVector c = cross(p[0], p[1]);
    EXPECT_NEAR(dot(c, p[0]), 0.0f, 1e-3f);
    EXPECT_NEAR(dot(c, p[1]), 0.0f, 1e-3f);
    // Swapping the factors reverses the direction.
    expectNear(cross(p[1], p[0]), -c, 1e-6f);
  }
}

TEST(Vector, ZeroVectorIsTheOrigin) {
  EXPECT_EQ(gZeroVector, CVector(0, 0, 0));
  const CVector* address = &gZeroVector;
  EXPECT_EQ(address, &gZeroVector);
}

TEST(ApproxRoots, ExactOnEvenPowersOfTwoAndUnrefinedElsewhere) {
  struct Case {
    // These inputs are powers of four, whose roots are powers of two, so the approximation has no
    // error to show.
    float x, sqrtWant, invSqrtWant;
  } cases[] = {
      {4.0f, 2.0f, 0.5f},   {1.0f, 1.0f, 1.0f},      {16.0f, 4.0f, 0.25f},
      {0.25f, 0.5f, 2.0f},  {65536.0f, 256.0f, 1.0f / 256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(approxSqrt(c.x), c.sqrtWant) << c.x;
    EXPECT_EQ(approxInvSqrt(c.x), c.invSqrtWant) << c.x;
  }
  // Halving the bits of 2.0 (0x40000000) and adding kApproxSqrtBias gives 0x3FC00000, which is
  // 1.5; a refinement step would move it towards 1.414.
  EXPECT_EQ(approxSqrt(2.0f), 1.5f);  // no refinement step
  EXPECT_EQ(kApproxSqrtBias, 0x1FC00000u);
  EXPECT_EQ(kApproxInvSqrtBias, 0x5F400000u);
}

TEST(ApproxRoots, StayWithinTheirKnownErrorOverManyOctaves) {
  float worstSqrt = 0, worstInv = 0;
  // Covers about 40 octaves with roughly 70 samples in each.
  for (float x = 1e-6f; x < 1e6f; x *= 1.01f) {
    worstSqrt = std::max(worstSqrt, std::fabs(approxSqrt(x) / std::sqrt(x) - 1.0f));
    worstInv = std::max(worstInv, std::fabs(approxInvSqrt(x) * std::sqrt(x) - 1.0f));
  }
  // At x = 2 the estimate 1.5 is already 6.07 percent too high, so this bound leaves little slack.
  EXPECT_LT(worstSqrt, 0.0610f);
  EXPECT_LT(worstInv, 0.125f);
  EXPECT_FLOAT_EQ(CVector(0, 3, 4).approxLength(), approxSqrt(25.0f));
}

}  // namespace
