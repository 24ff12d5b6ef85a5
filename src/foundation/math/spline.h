// Cubic cardinal splines through four control values.
//
// The curve runs from the second control value (t = 0) to the third (t = 1);
// the first and fourth shape the tangents. The weights of one t and one
// tension are computed once and applied to any number of channels.
#pragma once

#include "foundation/math/vector.h"

struct SSplineWeights {
  float point[4];  // w0..w3: the value at t
  float slope[4];  // d0..d3: the derivative with respect to t
};

// Weights for parameter t in [0, 1]; tension 0 is the Catmull-Rom spline.
// The point weights always sum to 1, the slope weights to 0.
SSplineWeights computeSplineWeights(float t, float tension);

float splineFloat(const SSplineWeights& w, float p0, float p1, float p2, float p3);
// Rounded to the nearest integer, ties to even.
int splineInt(const SSplineWeights& w, int p0, int p1, int p2, int p3);
CVector splinePoint(const SSplineWeights& w, const CVector& p0, const CVector& p1,
                    const CVector& p2, const CVector& p3);

float splineFloatSlope(const SSplineWeights& w, float p0, float p1, float p2, float p3);
int splineIntSlope(const SSplineWeights& w, int p0, int p1, int p2, int p3);
CVector splinePointSlope(const SSplineWeights& w, const CVector& p0, const CVector& p1,
                         const CVector& p2, const CVector& p3);
