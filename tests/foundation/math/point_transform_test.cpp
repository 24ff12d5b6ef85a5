/*
 * Loads a matrix and offset into the shared current transform, then checks that points sent
 * through it match the same products worked out directly with CMatrix.
 */
#include "foundation/math/point_transform.h"

#include <gtest/gtest.h>

#include "support/math_expect.h"

namespace {

void expectNear(const CVector& got, const CVector& want) { expectNear(got, want, 1e-5f); }

TEST(PointTransform, AppliesTheLoadedRotationAndOffsetToEveryPoint) {
  initPointTransform();
  CMatrix m;
  m.setAngles({0.3f, -1.2f, 0.5f});
  const CVector offset(10, -20, 30);
  setPointTransform(m, offset);
  const CVector points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, 8}};
  for (const CVector& p : points) {
    expectNear(transformPointCurrent(p), m.multiply(p) + offset);
    expectNear(rotatePointCurrent(p), m.multiply(p));
  }

  // The offset loaded above must no longer show in the results.
  setPointRotation(m);
  for (const CVector& p : points) expectNear(transformPointCurrent(p), m.multiply(p));

  setPointRotationTransposed(m);
  for (const CVector& p : points) {
    expectNear(transformPointCurrent(p), m.multiplyTransposed(p));
    expectNear(transformPointCurrent(m.multiply(p)), p);
  }
  // The loaded transform outlives the test, so a default matrix and zero offset replace it.
  setPointTransform(CMatrix{}, gZeroVector);
}

}  // namespace
