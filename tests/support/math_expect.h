// Comparisons of the game's vectors, matrices and transforms within a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <numbers>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"
#include "foundation/math/xform.h"


// EXPECT and not ASSERT, so one call reports each component that is off.
inline void expectNear(const CVector& got, const CVector& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// Compares the 3 x 3 elements; a failure shows both indices, so 0,2 stands for m[0][2].
inline void expectNear(const CMatrix& got, const CMatrix& want, float tolerance) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.m[i][j], want.m[i][j], tolerance) << i << "," << j;
}

// Here j runs to 3, so the fourth column is held to the same tolerance as the rest.
inline void expectNear(const CXform& got, const CXform& want, float tolerance) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(got.m[i][j], want.m[i][j], tolerance) << i << "," << j;
}
