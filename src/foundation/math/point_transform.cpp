/*
 * Keeps one rotation and one offset in file-level variables; the setters replace both together,
 * and every later transform call reads them.
 */
#include "foundation/math/point_transform.h"

namespace {

CMatrix gPointRotation;
CVector gPointOffset;

}  // namespace

void setPointTransform(const CMatrix& rotation, const CVector& offset) {
  gPointRotation = rotation;
  gPointOffset = offset;
}

void setPointRotation(const CMatrix& rotation) { setPointTransform(rotation, gZeroVector); }

void setPointRotationTransposed(const CMatrix& rotation) {
  CMatrix t = rotation;
  // For a pure rotation the transpose is the inverse rotation.
  t.transpose();
  setPointTransform(t, gZeroVector);
}

CVector transformPointCurrent(const CVector& p) {
  return gPointRotation.multiply(p) + gPointOffset;
}

CVector rotatePointCurrent(const CVector& p) { return gPointRotation.multiply(p); }
