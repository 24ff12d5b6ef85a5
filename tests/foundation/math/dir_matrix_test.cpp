/*
 * Checks the 3x3 rotation matrix and its conversions to and from angles and directions. Expected
 * rotations are built independently, as products of elementary turns, and compared over the shared
 * kAngles set, which includes angles at pi and a pitch just short of the pole. Vectors are (pitch,
 * heading, roll), and the forward direction is +z, so a matrix's column 2 is where it looks. Later
 * tests cover inversion, the fatal singular case, the skew matrix, the range check and turning a
 * direction into angles.
 */
#include "foundation/math/dir_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/math_expect.h"

namespace {

// The elementary right-handed rotation about axis 0 (x), 1 (y) or 2 (z).
CMatrix elementary(int axis, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;  // the plane turned: y-z, z-x, x-y
  // Only four entries are written below; the axis's own row and column rely on a new CMatrix being
  // the identity.
  CMatrix r;
  r.m[a][a] = c;
  r.m[a][b] = -s;
  r.m[b][a] = s;
  r.m[b][b] = c;
  return r;
}

CMatrix fromAngles(const CVector& a) {
  CMatrix m;
  m.setAngles(a);
  return m;
}

// (pitch, heading, roll) with pitch inside (-pi/2, pi/2), heading and roll in (-pi, pi].
const CVector kAngles[] = {
    {0, 0, 0},          {0.3f, 0, 0},        {0, 1.2f, 0},       {0, 0, -2.5f},
    {0.4f, -1.1f, 2.0f}, {-1.5f, 3.0f, -3.0f}, {1.2f, kPi, 0.1f}, {-0.7f, -2.9f, kPi},
    {1.5707f, 0.2f, 0.3f},
};

TEST(DirMatrix, IsNinePackedFloatsAndStartsAsIdentity) {
  EXPECT_EQ(sizeof(CMatrix), 36u);
  CMatrix m;
  expectNear(m, elementary(0, 0), 0);
  EXPECT_EQ(fromAngles({0, 0, 0}), CMatrix{});
}

TEST(DirMatrix, AnglesMeanHeadingTimesPitchTimesRoll) {
  for (const CVector& a : kAngles) {
    SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
    // A vector is multiplied on the right, so roll acts on it first, then pitch, then heading.
    const CMatrix want = elementary(1, a.y) * elementary(0, a.x) * elementary(2, a.z);
    expectNear(fromAngles(a), want, 1e-6f);
  }
}

TEST(DirMatrix, RotationsAreRightHandedAndLookAlongPlusZ) {
  struct Case {
    CVector angles, in, out;
  } cases[] = {
      {{0, kPi / 2, 0}, {0, 0, 1}, {1, 0, 0}},   // heading +90: forward becomes +x
      {{kPi / 2, 0, 0}, {0, 1, 0}, {0, 0, 1}},   // about x: y turns to z
      {{kPi / 2, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // a positive pitch lowers the nose
      {{0, 0, kPi / 2}, {1, 0, 0}, {0, 1, 0}},   // about z: x turns to y
      {{0, kPi / 2, 0}, {1, 0, 0}, {0, 0, -1}},  // about y: x turns to -z
  };
  for (const Case& c : cases) expectNear(fromAngles(c.angles).multiply(c.in), c.out, 1e-6f);

  for (const CVector& a : kAngles) {  // column 2 is the forward direction
    const CVector forward = fromAngles(a).multiply({0, 0, 1});
    expectNear(forward,
               {std::sin(a.y) * std::cos(a.x), -std::sin(a.x), std::cos(a.y) * std::cos(a.x)},
               1e-6f);
  }
}

TEST(DirMatrix, GetAnglesInvertsSetAngles) {
  for (const CVector& a : kAngles) {
    SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
    const CVector back = fromAngles(a).getAngles();
    // Same rotation whatever representation came back; same numbers away from +-pi.
    expectNear(fromAngles(back), fromAngles(a), 2e-4f);
    // Plain numbers are compared only where they are unique. At pi a heading or roll may come back
    // as -pi, and close to a pitch of pi/2 heading and roll trade off against each other, so there
    // only the matrices must agree.
    if (std::fabs(std::fabs(a.y) - kPi) > 1e-3f && std::fabs(std::fabs(a.z) - kPi) > 1e-3f &&
        std::fabs(a.x) < 1.5f)
      expectNear(back, a, 1e-4f);
  }
}

TEST(DirMatrix, AtThePolesTheRollFoldsIntoTheHeading) {
  // At a pitch of pi/2 heading and roll turn about the same line, so only their difference
  // survives: 0.7 - 0.2 = 0.5, reported as heading with roll zero.
  CMatrix m = fromAngles({kPi / 2, 0.7f, 0.2f});
  m.m[1][2] = -1.0f;  // exactly straight
  const CVector a = m.getAngles();
  EXPECT_FLOAT_EQ(a.x, 1.5707964f);
  EXPECT_EQ(a.z, 0.0f);
  EXPECT_NEAR(a.y, 0.7f - 0.2f, 1e-5f);

  // At the opposite pole the two add up instead, giving 0.7 + 0.2 = 0.9.
  m = fromAngles({-kPi / 2, 0.7f, 0.2f});
  m.m[1][2] = 1.0f;
  const CVector b = m.getAngles();
  EXPECT_FLOAT_EQ(b.x, -1.5707964f);
  EXPECT_EQ(b.z, 0.0f);
  EXPECT_NEAR(b.y, 0.7f + 0.2f, 1e-5f);
}

TEST(DirMatrix, RotationAndItsInverseGiveTheIdentity) {
  for (const CVector& a : kAngles) {
    SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
    const CMatrix r = fromAngles(a);
    // transpose and invert work in place, so each gets its own copy and r stays usable for the
    // products.
    CMatrix t = r;
    t.transpose();
    CMatrix inv = r;
    inv.invert();
    expectNear(r * t, CMatrix{}, 1e-6f);
    expectNear(inv * r, CMatrix{}, 1e-6f);
    expectNear(inv, t, 1e-6f);
    EXPECT_NEAR(r.determinant(), 1.0f, 1e-6f);
    const CVector v(0.3f, -2, 5);
    expectNear(r.multiplyTransposed(r.multiply(v)), v, 1e-5f);
    EXPECT_FALSE(r.isOutOfRange());
  }
}

TEST(DirMatrix, InvertHandlesAGeneralMatrix) {
  CMatrix m;
  // This is no rotation, so transposing it would not pass for inverting it. Its determinant is 2 *
  // (15 - 0) - 1 * (0 + 4) = 26.
  const float values[3][3] = {{2, 1, 0}, {0, 3, -1}, {4, 0, 5}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.m[i][j] = values[i][j];
  CMatrix inv = m;
  inv.invert();
  expectNear(m * inv, CMatrix{}, 1e-6f);
  EXPECT_FLOAT_EQ(m.determinant(), 2 * 15 - 1 * 4);
}

// The report names the matrix module's own source, "core/dirmat".
TEST(DirMatrixDeathTest, InvertOfASingularMatrixIsFatal) {
  // The threadsafe style runs the test binary again for the child process instead of continuing
  // from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CMatrix m;
  // Clearing the last row of the identity brings the determinant to zero.
  m.m[2][0] = m.m[2][1] = m.m[2][2] = 0;
  EXPECT_EXIT(m.invert(), testing::ExitedWithCode(1), "CMatrix::invert - Singular matrix\n\nFile: dirmat\n");
}

TEST(DirMatrix, SkewMatrixMultipliesAsTheCrossProduct) {
  // The second pair is z cross x, which is +y; swapped operands would give -y.
  const CVector pairs[][2] = {{{1, 2, 3}, {-1, 0.5f, 4}}, {{0, 0, 1}, {1, 0, 0}}};
  for (const auto& p : pairs) {
    CMatrix s;
    s.setSkew(p[0]);
    expectNear(s.multiply(p[1]), cross(p[0], p[1]), 1e-6f);
  }
}

TEST(DirMatrix, OutOfRangeBoundIsOnePointZeroOne) {
  struct Case {
    float value;
    bool out;
  } cases[] = {{1.01f, false}, {-1.01f, false}, {1.0f, false}, {1.02f, true}, {-1.02f, true}};
  for (const Case& c : cases) {
    CMatrix m;
    // One bad entry in an otherwise identity matrix must be enough, and exactly 1.01 still passes.
    m.m[1][2] = c.value;
    EXPECT_EQ(m.isOutOfRange(), c.out) << c.value;
  }
}

TEST(DirMatrix, VectorToAnglesTurnsPlusZOntoTheDirection) {
  struct Case {
    CVector dir, angles;
  } cases[] = {
      {{0, 5, 0}, {-1.5707964f, 0, 0}},
      {{0, -5, 0}, {1.5707964f, 0, 0}},
      {{0, 0, 0}, {1.5707964f, 0, 0}},
      {{-0.0f, 2, -0.0f}, {-1.5707964f, 0, 0}},
      {{0, 0, 3}, {0, 0, 0}},
      {{2, 0, 0}, {0, kPi / 2, 0}},
      {{1, 0, 1}, {0, kPi / 4, 0}},
      {{0, 1, 1}, {-kPi / 4, 0, 0}},
  };
  // Straight up is pitch -pi/2, because a positive pitch lowers the nose. The zero vector gives
  // the same answer as straight down, and negative zeros must not disturb the heading.
  for (const Case& c : cases) expectNear(vectorToAngles(c.dir), c.angles, 1e-6f);

  const CVector dirs[] = {{1, 2, 3}, {-4, -1, 0.5f}, {0.1f, -9, -0.2f}, {7, 0, -7}};
  for (const CVector& d : dirs) {
    const CVector a = vectorToAngles(d);
    EXPECT_EQ(a.z, 0.0f);
    // Length must not matter, so the turned +z is compared with the direction scaled to length
    // one.
    expectNear(fromAngles(a).multiply({0, 0, 1}), d / d.length(), 1e-6f);
  }
}

}  // namespace
