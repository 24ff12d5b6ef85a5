// The current point transform: a rotation and an offset loaded once and then
// applied to many points (course markers, particles, in-game pages).
#pragma once

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"

// Start-up and shutdown hook; the transform needs no set-up.
inline void initPointTransform() {}

// Current rotation = rotation, current offset = offset.
void setPointTransform(const CMatrix& rotation, const CVector& offset);
// Current rotation = rotation (or its transpose), offset zero.
void setPointRotation(const CMatrix& rotation);
void setPointRotationTransposed(const CMatrix& rotation);
// Current rotation · p + current offset.
CVector transformPointCurrent(const CVector& p);
// Current rotation · p.
CVector rotatePointCurrent(const CVector& p);
