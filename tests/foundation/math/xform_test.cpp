/*
 * Checks the transform functions mostly against each other: building from angles, composing,
 * inverting, mirroring and repairing must agree with applying the same steps to points one at a
 * time. Points are transformed as (point, transform), and multiplyXforms(a, b) means a first, then
 * b. Most tests loop over the shared placements or over transforms made by the local helpers. A
 * tolerance of 0 or EXPECT_EQ is used where no rounding is accepted; the other limits follow the
 * size of the numbers involved.
 */
#include "foundation/math/xform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/math_expect.h"

namespace {

struct Placement {
  CVector position, angles;
};
// From no rotation at all to a yaw of half a turn and a roll of minus a quarter turn. The pitch
// (angles.x) stays within 1.4 either way, whose sine is about 0.985, so none of these reaches the
// polar branch of getXformAngles, which has tests of its own.
const Placement kPlacements[] = {
    {{0, 0, 0}, {0, 0, 0}},
    {{10, -3, 250}, {0.2f, 1.0f, -0.4f}},
    {{-4000, 12, 7}, {-1.2f, -2.8f, 3.0f}},
    {{1, 2, 3}, {1.4f, kPi, 0.5f}},
    {{0.5f, 0.5f, -9}, {-0.01f, 0.02f, -kPi / 2}},
};

// A transform that is not a pure rotation: scaled, sheared and moved.
CXform general(float k) {
  // With k = 0.5 the start is position (0.5, -1, 3) and angles (0.15, 1.1, -0.35). The scale and
  // the two shears then spoil the rotation, so an inverse that merely transposed the 3x3 part
  // would fail.
  CXform x = xformFromAngles({k, -2 * k, 3}, {0.3f * k, 1.1f, -0.7f * k});
  x.m[0][0] *= 2.0f;
  x.m[1][2] += 0.3f;
  x.m[2][1] -= 0.6f * k;
  return x;
}

TEST(Xform, IsTwelvePackedFloatsAndStartsAsIdentity) {
  EXPECT_EQ(sizeof(CXform), 48u);
  CXform x;
  EXPECT_EQ(transformPoint({1, 2, 3}, x), CVector(1, 2, 3));
  // Dirties an element outside the 3x3 part; without this x would already be the identity and the
  // reset would prove nothing.
  x.m[0][3] = 5;
  setIdentityXform(x);
  EXPECT_EQ(x, CXform{});
}

TEST(Xform, ObjectToWorldAndBackGiveTheIdentity) {
  for (const Placement& p : kPlacements) {
    const CXform toWorld = xformFromAngles(p.position, p.angles);
    const CXform toLocal = worldToLocalFromAngles(p.position, p.angles);
    // Positions reach 4000, where neighbouring floats are about 0.00024 apart, so a few roundings
    // already use up much of the 2e-3. Both orders are checked because each puts the translation
    // through different arithmetic.
    expectNear(multiplyXforms(toWorld, toLocal), CXform{}, 2e-3f);
    expectNear(multiplyXforms(toLocal, toWorld), CXform{}, 2e-3f);
    // The origin picks up only the translation, so the position must come back exactly; the
    // inverse has to rotate its translation back, which costs rounding.
    expectNear(transformPoint(gZeroVector, toWorld), p.position, 0);
    expectNear(getXformTranslation(toWorld), p.position, 0);
    expectNear(getInverseXformTranslation(toLocal), p.position, 1e-3f);
    const CVector local(3, -1, 2);
    expectNear(transformPoint(transformPoint(local, toWorld), toLocal), local, 2e-3f);
  }
}

TEST(Xform, CompositionMatchesStepByStepApplication) {
  const CXform steps[] = {general(0.5f), general(-1.5f), xformFromAngles({1, 2, 3}, {0.4f, 0, 0}),
                          translationXform({-7, 0, 2}), uniformScaleXform(3),
                          scaleXform({1, -2, 0.5f}), mirrorXformY(4), rotationXformZ(1.0f)};
  const CVector points[] = {{0, 0, 0}, {1, 2, 3}, {-50, 0.25f, 9}};
  // Every ordered pair is tried, including a transform with itself, because composition depends on
  // order and a swapped multiplication could pass with a few chosen pairs.
  for (const CXform& a : steps)
    for (const CXform& b : steps) {
      const CXform ab = multiplyXforms(a, b);
      for (const CVector& p : points) {
        const CVector stepwise = transformPoint(transformPoint(p, a), b);
        // The limit grows with the distance from the origin: a result 99 units out may differ by
        // 0.01, while one at the origin still gets 0.0001.
        expectNear(transformPoint(p, ab), stepwise, 1e-4f * (1 + stepwise.length()));
      }
      // The in-place form must append b after a and match multiplyXforms to the last bit.
      CXform c = a;
      concatXform(c, b);
      EXPECT_EQ(c, ab);
    }
}

TEST(Xform, InverseUndoesAGeneralTransform) {
  for (float k : {0.5f, -1.5f, 2.0f}) {
    const CXform x = general(k);
    const CXform inv = inverse(x);
    expectNear(multiplyXforms(x, inv), CXform{}, 1e-5f);
    expectNear(multiplyXforms(inv, x), CXform{}, 1e-5f);
    CXform y = x;
    invertXform(y);
    EXPECT_EQ(y, inv);
    // The determinant of an inverse is the reciprocal of the original one, so the product is 1
    // whatever the scale and shear in x.
    EXPECT_NEAR(xformDeterminant(x) * xformDeterminant(inv), 1.0, 1e-5);
  }
}

// The report names the transform module's own source, "core/xform".
TEST(XformDeathTest, InverseOfASingularRotationIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CXform x = translationXform({1, 2, 3});
  x.m[1][0] = 2;  // row 1 becomes twice row 0
  x.m[1][1] = 0;
  EXPECT_EQ(xformDeterminant(x), 0.0);
  EXPECT_EXIT(inverse(x), testing::ExitedWithCode(1), "inverse\\(\\) - Singular matrix\n\nFile: xform\n");
}

TEST(Xform, AnglesComeBackThroughBothLayouts) {
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(testing::Message() << p.angles.x << " " << p.angles.y << " " << p.angles.z);
    const CXform toWorld = xformFromAngles(p.position, p.angles);
    CMatrix want;
    want.setAngles(p.angles);
    // Compares the matrices rebuilt from the angles, not the angles themselves, since several
    // triples describe one rotation: a yaw of pi may just as well come back as -pi.
    CMatrix got;
    got.setAngles(getXformAngles(toWorld));
    CMatrix gotInverse;
    gotInverse.setAngles(getInverseXformAngles(worldToLocalFromAngles(p.position, p.angles)));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(got.m[i][j], want.m[i][j], 1e-4f);
        EXPECT_NEAR(gotInverse.m[i][j], want.m[i][j], 1e-4f);
      }
    EXPECT_EQ(xformRotation(toWorld), want);
  }
}

TEST(Xform, AnglesIgnoreRowScales) {
  for (const Placement& p : kPlacements) {
    const CXform x = xformFromAngles(p.position, p.angles);
    CXform scaled = x;
    // Each row gets its own factor. The pitch's sine is read from row 1, so with a pitch of 0.2
    // its 0.199 becomes 0.596 here and would give a wrong angle unless the row's length is divided
    // out.
    const float scales[3] = {2, 3, 4};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) scaled.m[i][j] *= scales[i];
    expectNear(getXformAngles(scaled), getXformAngles(x), 1e-5f);
  }
}

TEST(Xform, NearThePoleTheAnglesTakeThePolarBranch) {
  CXform x = xformFromAngles(gZeroVector, {1.57f, 0.5f, 0.25f});
  x.m[1][2] = -0.999995f;  // sine of the pitch just above the 0.99999 threshold
  const CVector a = getXformAngles(x);
  EXPECT_FLOAT_EQ(a.x, 1.5707964f);
  // At the pole yaw and roll turn about the same line, so only their combination can be recovered:
  // roll is set to 0 and yaw carries the whole turn.
  EXPECT_EQ(a.z, 0.0f);
  EXPECT_FLOAT_EQ(a.y, std::atan2(-x.m[2][0], x.m[0][0]));
}

TEST(Xform, ThePoleThresholdLiesBetweenTheTwoBranches) {
  // Row 1 a unit row whose last element is minus the pitch's sine v and
  // whose first two give a roll of 0.4 away from the poles.
  const struct {
    float v;
    bool pole;
  } cases[] = {{0.99998f, false}, {0.999995f, true}, {-0.99998f, false}, {-0.999995f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    CXform x;
    // Completes the row to unit length. For v = 0.99998 only about 0.0063 is left for the two
    // elements that hold the roll.
    const float rest = std::sqrt(1.0f - c.v * c.v);
    x.m[1][0] = std::sin(0.4f) * rest;
    x.m[1][1] = std::cos(0.4f) * rest;
    x.m[1][2] = -c.v;
    const CVector a = getXformAngles(x);
    if (c.pole) {
      EXPECT_FLOAT_EQ(a.x, c.v > 0 ? 1.5707964f : -1.5707964f);
      EXPECT_EQ(a.z, 0.0f);
    } else {
      // The arcsine is steep here, with a slope of about 158 at 0.99998, so a rounding error of
      // 6e-8 in the sine grows to about 1e-5 in the angle.
      EXPECT_NEAR(a.x, std::asin(c.v), 1e-3f);
      EXPECT_NEAR(a.z, 0.4f, 1e-4f);
    }
  }
}

TEST(Xform, ElementaryBuildersFollowTheAngleConvention) {
  for (float angle : {-2.0f, 0.3f, 1.0f}) {
    expectNear(rotationXformX(angle), xformFromAngles(gZeroVector, {angle, 0, 0}), 0);
    expectNear(rotationXformY(angle), xformFromAngles(gZeroVector, {0, angle, 0}), 0);
    expectNear(rotationXformZ(angle), xformFromAngles(gZeroVector, {0, 0, angle}), 0);
  }
  // Fixes the direction of turning: a positive quarter turn about Y takes +Z to +X. The
  // comparisons above would still pass if both builders turned the wrong way.
  expectNear(rotateVector(rotationXformY(kPi / 2), {0, 0, 1}), {1, 0, 0}, 1e-6f);
  expectNear(transformPoint({1, 1, 1}, translationXform({1, 2, 3})), {2, 3, 4}, 0);
  expectNear(transformPoint({1, 1, 1}, scaleXform({1, 2, 3})), {1, 2, 3}, 0);
  expectNear(transformPoint({1, -1, 2}, uniformScaleXform(2)), {2, -2, 4}, 0);

  CXform x = xformFromAngles({1, 2, 3}, {0.1f, 0.2f, 0.3f});
  clearTranslation(x);
  expectNear(getXformTranslation(x), gZeroVector, 0);
  x = xformFromAngles({1, 2, 3}, {0.1f, 0.2f, 0.3f});
  setIdentityRotation(x);
  EXPECT_EQ(x, translationXform({1, 2, 3}));
  CVector p(1, 0, 0);
  transformPointInPlace(p, translationXform({0, 5, 0}));
  EXPECT_EQ(p, CVector(1, 5, 0));
  CMatrix m;
  m.setAngles({0.1f, 0.2f, 0.3f});
  EXPECT_EQ(xformFromMatrix({4, 5, 6}, m), xformFromAngles({4, 5, 6}, {0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(worldToLocalFromMatrix({4, 5, 6}, m),
            worldToLocalFromAngles({4, 5, 6}, {0.1f, 0.2f, 0.3f}));
}

TEST(Xform, MirrorsReflectAcrossTheirPlanes) {
  // A mirror at plane value c sends a coordinate v to 2c - v: at X = 2, 3 becomes 1; at Y = -1, 1
  // becomes -3.
  struct Case {
    CXform mirror;
    CVector in, out;
  } cases[] = {
      {mirrorXformX(2), {3, 1, 1}, {1, 1, 1}},
      {mirrorXformY(-1), {0, 1, 0}, {0, -3, 0}},
      {mirrorXformZ(0), {4, 5, 6}, {4, 5, -6}},
  };
  for (const Case& c : cases) {
    expectNear(transformPoint(c.in, c.mirror), c.out, 0);
    EXPECT_TRUE(isXformMirrored(c.mirror));
  }
  EXPECT_FALSE(isXformMirrored(xformFromAngles({1, 2, 3}, {0.3f, 0.2f, 0.1f})));
  // A flattened transform (determinant 0) is not a mirror, whatever its signs.
  EXPECT_FALSE(isXformMirrored(scaleXform({1, 0, -1})));
  EXPECT_FALSE(isXformMirrored(scaleXform({0, 0, 0})));
  // The sign of the determinant decides, not its size: -0.001 still counts as mirrored.
  EXPECT_TRUE(isXformMirrored(scaleXform({1, 0.001f, -1})));
}

TEST(Xform, PlaneReflectionMirrorsPointsAcrossTheGivenPlane) {
  // The plane is dot(normal, p) = d with a normal of any length. Normal (0, 0, 3) with d = -6 is
  // the plane z = -2, so a point at z = 3 lands at z = -7.
  struct Case {
    CVector normal;
    float d;
  } cases[] = {{{0, 1, 0}, 2}, {{0, 0, 3}, -6}, {{1, 1, 0}, 1}, {{-1, 2, 2}, 4.5f}};
  const CVector points[] = {{0, 0, 0}, {1, 2, 3}, {-5, 7, 0.5f}};
  for (const Case& c : cases) {
    const CXform r = planeReflectionXform(c.normal, c.d);
    const float len = c.normal.length();
    // Normal and d must be divided by the same length, or the plane itself would move.
    const CVector unit = c.normal / len;
    for (const CVector& p : points) {
      const CVector want = p - unit * (2 * (dot(unit, p) - c.d / len));
      expectNear(transformPoint(p, r), want, 1e-4f);
    }
    // A reflection is its own inverse.
    expectNear(multiplyXforms(r, r), CXform{}, 1e-5f);
    EXPECT_TRUE(isXformMirrored(r));
  }
}

// Adds a small, fixed, non-orthogonal error to every rotation element.
CXform drift(const CXform& x, float amount) {
  CXform d = x;
  // The fourth column gets no noise, which is why the repair test can demand the position back
  // exactly.
  const float noise[3][3] = {{0.7f, -0.3f, 0.9f}, {-0.5f, 0.2f, 0.4f}, {0.1f, 0.8f, -0.6f}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d.m[i][j] += amount * noise[i][j];
  return d;
}

void expectOrthonormal(const CXform& x, float tolerance) {
  CVector rows[3];
  for (int i = 0; i < 3; ++i) rows[i] = {x.m[i][0], x.m[i][1], x.m[i][2]};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(rows[i].length(), 1.0f, tolerance) << i;
    // The index wraps, so the pairs are 0-1, 1-2 and 2-0.
    EXPECT_NEAR(dot(rows[i], rows[(i + 1) % 3]), 0.0f, tolerance) << i;
  }
  // Unit, perpendicular rows could also form a mirror with determinant -1; this rules that out.
  EXPECT_NEAR(xformDeterminant(x), 1.0, tolerance);
}

TEST(Xform, OrthonormalisationRepairsADriftedRotation) {
  for (const Placement& p : kPlacements)
    for (float amount : {1e-4f, 1e-2f, 0.1f}) {
      SCOPED_TRACE(testing::Message() << p.angles.x << " drift " << amount);
      const CXform clean = xformFromAngles(p.position, p.angles);
      CXform x = drift(clean, amount);
      // The error measure behaves like a square, so a drift of 1e-4 gives something near 1e-8 and
      // would not reach this limit.
      if (amount >= 1e-2f) {
        EXPECT_GT(xformOrthoError(x), 1e-6f);
      }
      orthonormalizeXform(x, false);
      // Ten steps shrink the error about 3^10 times: float-exact for small
      // drift, a few millionths left of a 10% drift.
      const float tolerance = amount > 0.05f ? 1e-5f : 1e-6f;
      expectOrthonormal(x, tolerance);
      EXPECT_LT(xformOrthoError(x), 3 * tolerance * tolerance);
      expectNear(getXformTranslation(x), p.position, 0);
      // The repaired rotation stays near the one before the drift.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(x.m[i][j], clean.m[i][j], 2 * amount);
    }
}

TEST(Xform, RepeatedDriftAndRepairStaysOrthonormal) {
  CXform x = xformFromAngles(gZeroVector, {0.3f, 0.2f, 0.1f});
  const CXform step = xformFromAngles(gZeroVector, {0.013f, -0.021f, 0.007f});
  for (int i = 0; i < 2000; ++i) {
    x = multiplyXforms(x, step);
    // Runs after every hundredth product, the last time at i = 1999, so the final check sees a
    // freshly repaired transform.
    if (i % 100 == 99) orthonormalizeXform(x, false);
  }
  expectOrthonormal(x, 1e-5f);
}

TEST(Xform, OrthonormalisationCanKeepRowLengths) {
  CXform x = drift(xformFromAngles(gZeroVector, {0.5f, -0.5f, 1}), 0.01f);
  const float lengths[3] = {2, 3, 0.5f};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) x.m[i][j] *= lengths[i];
  // Taken after drift and scaling, since the drift has already moved the lengths slightly away
  // from 2, 3 and 0.5.
  float before[3];
  for (int i = 0; i < 3; ++i) before[i] = CVector(x.m[i][0], x.m[i][1], x.m[i][2]).length();
  orthonormalizeXform(x, true);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(CVector(x.m[i][0], x.m[i][1], x.m[i][2]).length(), before[i], 1e-5f);
  // The rows still have unequal lengths here, so the error measure must respond to the angles
  // between rows and not to their lengths.
  EXPECT_LT(xformOrthoError(x), 1e-12f);
}

TEST(Xform, NormalizeRowsGivesUnitRowsAndLeavesZeroRows) {
  // Row 1 is all zero and has no direction to normalise, so it must stay as it is instead of being
  // divided by 0. The 9 in row 0 counts neither towards the length nor in the scaling.
  CXform x = scaleXform({2, 0, 0.5f});
  x.m[0][3] = 9;
  normalizeXformRows(x);
  EXPECT_EQ(x.m[0][0], 1.0f);
  EXPECT_EQ(x.m[1][1], 0.0f);
  EXPECT_EQ(x.m[2][2], 1.0f);
  EXPECT_EQ(x.m[0][3], 9.0f);
}

}  // namespace
