/*
 * Checks quaternion conversions, products and interpolation against the matrix and transform
 * routines, or against values worked out by hand. Two shared tables, one of angle triples and one
 * of unit quaternions, feed the loops, and pairs from the second table exercise multiplication and
 * slerp. Because a quaternion and its negative rotate alike, many results are compared up to sign
 * or turned into transforms first. Exact comparison is kept for results that must match bit for
 * bit, such as slerp at its two ends.
 */
#include "foundation/math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/math_expect.h"

namespace {

// q and -q are the same rotation.
void expectSameRotation(const CQuaternion& got, const CQuaternion& want, float tolerance) {
  // A negative dot product means the two lie in opposite hemispheres, so got is flipped before the
  // components are compared. A tolerance of 0 then demands equality apart from that sign.
  const float sign = quaternionDot(got, want) < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(got.w * sign, want.w, tolerance);
  EXPECT_NEAR(got.x * sign, want.x, tolerance);
  EXPECT_NEAR(got.y * sign, want.y, tolerance);
  EXPECT_NEAR(got.z * sign, want.z, tolerance);
}

float length(const CQuaternion& q) { return std::sqrt(quaternionDot(q, q)); }

// Divides by the length, so at least one argument must be nonzero.
CQuaternion unit(float w, float x, float y, float z) {
  const float n = std::sqrt(w * w + x * x + y * y + z * z);
  return {w / n, x / n, y / n, z / n};
}

// The x angles stay within 1.5, short of the pole at pi/2 (about 1.571), and y and z stay within
// pi. Outside those ranges the same rotation can come back as a different triple, and the angle
// round trip would fail.
const CVector kQuaternionAngles[] = {
    {0, 0, 0},           {0.3f, 0, 0},          {0, 1.2f, 0},      {0, 0, -2.5f},
    {0.4f, -1.1f, 2.0f}, {-1.5f, 3.0f, -3.0f}, {1.2f, 2.5f, 0.1f}, {-0.7f, -2.9f, 2.2f},
};

// Unit quaternions whose matrices take each branch of the conversion:
// trace > 0, x largest, y largest, z largest.
const CQuaternion kQuaternions[] = {
    unit(1, 0.1f, -0.2f, 0.3f), unit(0.1f, 1, 0.2f, -0.3f), unit(0.1f, -0.2f, 1, 0.3f),
    unit(-0.1f, 0.3f, 0.2f, 1), unit(0.5f, 0.5f, 0.5f, 0.5f), CQuaternion{},
    unit(0, 0, 0, 1),           unit(0, 1, 1, 0),
};

TEST(Quaternion, IsFourPackedFloatsScalarFirst) {
  EXPECT_EQ(sizeof(CQuaternion), 16u);
  CQuaternion q{2, 3, 4, 5};
  EXPECT_EQ(q.w, 2);
  // Starts from 2, 3, 4, 5 so that a component the call fails to write would show.
  setIdentityQuaternion(q);
  const CQuaternion identity{1, 0, 0, 0};
  EXPECT_EQ(q, identity);
}

TEST(Quaternion, FromAnglesIsTheSameRotationAsTheMatrix) {
  for (const CVector& a : kQuaternionAngles) {
    SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
    const CQuaternion q = quaternionFromAngles(a);
    EXPECT_NEAR(length(q), 1.0f, 1e-6f);
    expectNear(quaternionToRotationXform(q), xformFromAngles(gZeroVector, a), 1e-6f);
    // Product of the elementary quaternions: heading, then pitch, then roll.
    const CQuaternion product = multiplyQuaternions(
        multiplyQuaternions(quaternionRotationZ(a.z), quaternionRotationX(a.x)),
        quaternionRotationY(a.y));
    expectSameRotation(product, q, 1e-6f);
    // Zero tolerance: the inverse must hold exactly the same magnitudes as q, with the vector part
    // negated relative to the scalar.
    expectSameRotation(inverseQuaternionFromAngles(a), {q.w, -q.x, -q.y, -q.z}, 0);
  }
}

TEST(Quaternion, AnglesComeBackForPitchInsideThePoles) {
  for (const CVector& a : kQuaternionAngles) {
    SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
    // The tolerance is wider than for the matrices because angles are poorly conditioned near the
    // pole: at a pitch of -1.5 the cosine is only about 0.07, which magnifies rounding error.
    expectNear(quaternionToAngles(quaternionFromAngles(a)), a, 2e-4f);
    // Undoing the rotation reverses the order of the three turns, so the inverse angles are not
    // simply -a. Comparing transforms accepts any triple that describes the right rotation.
    const CVector inv = inverseQuaternionToAngles(quaternionFromAngles(a));
    expectNear(xformFromAngles(gZeroVector, inv),
               inverse(xformFromAngles(gZeroVector, a)), 2e-4f);
  }
}

TEST(Quaternion, MatrixRoundTripGivesBackTheQuaternionUpToSign) {
  for (const CQuaternion& q : kQuaternions) {
    SCOPED_TRACE(testing::Message() << q.w << " " << q.x << " " << q.y << " " << q.z);
    // A nonzero translation is put in first, to show that the conversion writes just the rotation
    // part.
    CXform x = translationXform({1, 2, 3});
    quaternionToXform(q, x);
    expectNear(getXformTranslation(x), {1, 2, 3}, 0);  // translation untouched
    expectSameRotation(quaternionFromXform(x), q, 1e-6f);
  }
}

TEST(Quaternion, TraceExactlyZeroTakesTheLargestDiagonalBranch) {
  // 120 degrees about (1, 1, 1): a permutation matrix with a zero diagonal.
  const CQuaternion q{0.5f, 0.5f, 0.5f, 0.5f};
  // Each diagonal term is 1 - 2 * (0.25 + 0.25) = 0 with no rounding, so a trace > 0 test fails
  // and the three diagonal entries tie for largest.
  const CXform x = quaternionToRotationXform(q);
  EXPECT_EQ(x.m[0][0] + x.m[1][1] + x.m[2][2], 0.0f);
  expectSameRotation(quaternionFromXform(x), q, 1e-6f);
}

TEST(Quaternion, NonUnitQuaternionsStillGiveRotations) {
  const CQuaternion q = unit(0.3f, -0.4f, 0.5f, 0.6f);
  // Scaling by 3 makes the squared length 9, which the conversion has to divide out; otherwise the
  // matrix would scale as well as rotate.
  const CQuaternion big{q.w * 3, q.x * 3, q.y * 3, q.z * 3};
  expectNear(quaternionToRotationXform(big), quaternionToRotationXform(q), 1e-6f);
}

TEST(Quaternion, MultiplyAppliesTheFirstThenTheSecond) {
  for (const CQuaternion& a : kQuaternions)
    for (const CQuaternion& b : kQuaternions) {
      // Both products take a before b. The table holds pairs that do not commute, so reversing the
      // order in just one of the two routines would fail here.
      const CXform want =
          multiplyXforms(quaternionToRotationXform(a), quaternionToRotationXform(b));
      expectNear(quaternionToRotationXform(multiplyQuaternions(a, b)), want, 1e-5f);
      CQuaternion c = a;
      concatQuaternion(c, b);
      EXPECT_EQ(c, multiplyQuaternions(a, b));
    }
}

TEST(Quaternion, InverseUndoesTheRotation) {
  for (const CQuaternion& q : kQuaternions) {
    const CQuaternion inv = inverseQuaternion(q);
    expectSameRotation(multiplyQuaternions(q, inv), CQuaternion{}, 1e-6f);
    expectNear(quaternionToRotationXform(inv), inverse(quaternionToRotationXform(q)), 1e-5f);
  }
}

TEST(Quaternion, AxisAngleRoundTrip) {
  // The axes are unit length, (0, 0.6, 0.8) included, since the axis read back is compared with
  // them directly.
  struct Case {
    float angle;
    CVector axis;
  } cases[] = {{0.5f, {1, 0, 0}}, {2.0f, {0, 0.6f, 0.8f}}, {kPi, {0, 1, 0}}, {-1.0f, {0, 0, 1}}};
  for (const Case& c : cases) {
    const CQuaternion q = quaternionFromAxisAngle(c.angle, c.axis);
    float angle;
    CVector axis;
    quaternionToAxisAngle(q, &angle, &axis);
    // A negative angle comes back positive about the reversed axis.
    const float sign = c.angle < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(angle, std::fabs(c.angle), 1e-5f);
    expectNear(axis, c.axis * sign, 1e-5f);
    // Both outputs are optional; this call just has to accept two null pointers.
    quaternionToAxisAngle(q, nullptr, nullptr);
  }
  // The identity has no axis, so a zero vector is expected. The -1 and 9s would remain visible if
  // either output were left unwritten.
  float angle = -1;
  CVector axis(9, 9, 9);
  quaternionToAxisAngle(CQuaternion{}, &angle, &axis);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis, CVector(0, 0, 0));
  // With w = -1 the angle is 2 * acos(-1) = 2 pi. It is not folded to 0, although the rotation is
  // the same as the identity.
  quaternionToAxisAngle({-1, 0, 0, 0}, &angle, nullptr);
  EXPECT_FLOAT_EQ(angle, 2 * kPi);
  expectNear(quaternionToRotationXform(quaternionRotationY(0.7f)), rotationXformY(0.7f), 1e-6f);
  expectNear(quaternionToRotationXform(quaternionRotationX(0.7f)), rotationXformX(0.7f), 1e-6f);
  expectNear(quaternionToRotationXform(quaternionRotationZ(0.7f)), rotationXformZ(0.7f), 1e-6f);
}

// The rotation angle between two unit quaternions.
float angleBetween(const CQuaternion& a, const CQuaternion& b) {
  // The dot product is the cosine of half the angle, hence the doubling. fabs treats q and -q as
  // equal, and min stops rounding just above 1 from making acos return a not-a-number.
  return 2 * std::acos(std::min(1.0f, std::fabs(quaternionDot(a, b))));
}

TEST(Slerp, KeepsUnitLengthAndMovesEvenlyAlongTheShortArc) {
  for (const CQuaternion& a : kQuaternions)
    for (const CQuaternion& b : kQuaternions) {
      const float total = angleBetween(a, b);
      // Skips pairs with almost no arc to divide, and pairs about 180 degrees apart, where both
      // ways round are equally long and the short arc is not defined.
      if (total < 1e-3f || total > kPi - 1e-3f) continue;
      for (float t : {0.1f, 0.25f, 0.5f, 0.9f}) {
        SCOPED_TRACE(testing::Message() << "t " << t);
        const CQuaternion q = slerpQuaternions(a, b, t);
        EXPECT_NEAR(length(q), 1.0f, 1e-5f);
        // acos is steep near 1: an error of 6e-8 in the dot product can shift the angle by about 2
        // * sqrt(1.2e-7), or 7e-4, so the bound is looser than the one on length.
        EXPECT_NEAR(angleBetween(a, q), t * total, 2e-3f);
        EXPECT_NEAR(angleBetween(q, b), (1 - t) * total, 2e-3f);
        // Same path whichever sign b is given in.
        expectSameRotation(slerpQuaternions(a, {-b.w, -b.x, -b.y, -b.z}, t), q, 1e-6f);
      }
    }
}

TEST(Slerp, GoesTheShortWayRound) {
  // Heading 170 degrees to heading -170 degrees: 20 degrees through 180, not 340 through 0.
  const CQuaternion a = quaternionFromAngles({0, 170 * kPi / 180, 0});
  const CQuaternion b = quaternionFromAngles({0, -170 * kPi / 180, 0});
  // Confirms the case under test: the dot product is cos(170 degrees), about -0.985, so slerp has
  // to negate one end to take the short way.
  ASSERT_LT(quaternionDot(a, b), 0.0f);
  const CVector mid = quaternionToAngles(slerpQuaternions(a, b, 0.5f));
  // Halfway is exactly 180 degrees, which may be reported as pi or -pi. A quarter of the way is
  // 170 + 5 = 175 degrees, clear of that jump.
  EXPECT_NEAR(std::fabs(mid.y), kPi, 1e-3f);
  const CVector near = quaternionToAngles(slerpQuaternions(a, b, 0.25f));
  EXPECT_NEAR(near.y, 175 * kPi / 180, 1e-3f);
}

TEST(Slerp, EndsAndDegenerateInputs) {
  const CQuaternion a = unit(1, 0.2f, 0.3f, -0.1f), b = unit(0.2f, 1, 0, 0.4f);
  // Values of t outside 0 to 1 are clamped, and the ends are returned unchanged rather than
  // recomputed.
  EXPECT_EQ(slerpQuaternions(a, b, 0), a);
  EXPECT_EQ(slerpQuaternions(a, b, -1), a);
  EXPECT_EQ(slerpQuaternions(a, b, 1), b);
  EXPECT_EQ(slerpQuaternions(a, b, 2), b);

  // The same rotation with opposite sign. Averaging without the sign flip would cancel to zero
  // here instead of giving a.
  const CQuaternion minusA{-a.w, -a.x, -a.y, -a.z};
  const CQuaternion half = slerpQuaternions(a, minusA, 0.5f);
  EXPECT_FLOAT_EQ(half.w, a.w);
  EXPECT_FLOAT_EQ(half.x, a.x);
  EXPECT_FLOAT_EQ(half.y, a.y);
  EXPECT_FLOAT_EQ(half.z, a.z);

  // Nearly equal (dot 0.999995): the plain average, not renormalised.
  const CQuaternion p{1, 0, 0, 0};
  const float c = 0.999995f;
  const CQuaternion q{c, std::sqrt(1 - c * c), 0, 0};
  ASSERT_GT(quaternionDot(p, q), 0.99999f);
  const CQuaternion avg = slerpQuaternions(p, q, 0.5f);
  EXPECT_FLOAT_EQ(avg.w, 0.5f * (p.w + q.w));
  EXPECT_FLOAT_EQ(avg.x, 0.5f * q.x);
  // The average of two unit vectors falls slightly inside the sphere: sqrt((1 + 0.999995) / 2) is
  // about 0.99999875.
  EXPECT_LT(length(avg), 1.0f);
  EXPECT_NEAR(length(avg), 1.0f, 1e-5f);
}

// The weights are sin((1 - t)·w)/sin w and sin(t·w)/sin w with
// w = atan2(sqrt(1 - c²), c); each keeps its relative precision when it is
// tiny, near either end.
TEST(Slerp, WeightsFollowTheSineFormulaEvenWhenTiny) {
  struct SCase {
    float c;  // cosine of the half angle between the two
    float t;
  };
  const SCase cases[] = {
      {0.44451216f, 0.99999923f}, {0.44451216f, 7.7e-7f}, {0.1f, 0.9999995f},
      {0.9f, 0.999999f},          {0.0f, 0.9999990f},     {0.5f, 0.5f},
      {0.99998f, 0.3f},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(testing::Message() << "c " << k.c << " t " << k.t);
    const float s = std::sqrt(1.0f - k.c * k.c);
    const CQuaternion a{k.c, s, 0, 0};
    const CQuaternion b{1, 0, 0, 0};
    // The reference is computed in double, so that 1 - t and the small sines add no error of their
    // own at this scale.
    const double omega = std::atan2(std::sqrt(1.0 - double(k.c) * k.c), double(k.c));
    const double wa = std::sin((1.0 - double(k.t)) * omega) / std::sin(omega);
    const double wb = std::sin(double(k.t) * omega) / std::sin(omega);
    const CQuaternion q = slerpQuaternions(a, b, k.t);
    const double x = wa * s;         // only a has an x
    const double w = wa * k.c + wb;  // b is (1, 0, 0, 0)
    // The bound is relative because x can be tiny. For c = 0.44451216 and t = 0.99999923 it is
    // about 8.6e-7, so an absolute tolerance of 1e-6 would accept zero.
    EXPECT_NEAR(q.x, x, 0.01 * std::fabs(x));
    EXPECT_NEAR(q.w, w, 0.01 * std::fabs(w));
  }
}

TEST(Slerp, InterpolatesTransforms) {
  const CXform a = xformFromAngles({0, 0, 0}, {0, 0, 0});
  const CXform b = xformFromAngles({10, -4, 2}, {0, 1.0f, 0});
  EXPECT_EQ(interpolateXforms(a, b, 0), a);
  EXPECT_EQ(interpolateXforms(a, b, 1), b);
  // Translation is blended linearly while rotation follows slerp: halfway, (10, -4, 2) becomes (5,
  // -2, 1) and the turn of 1 radian becomes 0.5.
  expectNear(interpolateXforms(a, b, 0.5f), xformFromAngles({5, -2, 1}, {0, 0.5f, 0}), 1e-6f);
  expectNear(interpolateXforms(a, b, 0.25f), xformFromAngles({2.5f, -1, 0.5f}, {0, 0.25f, 0}),
             1e-6f);
}

}  // namespace
