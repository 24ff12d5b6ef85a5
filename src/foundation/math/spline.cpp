/*
 * Evaluates cardinal splines in two steps: computeSplineWeights turns t and tension into value and
 * slope weights, and the remaining functions form weighted sums of four control values with them.
 * One set of weights can therefore serve floats, integers and points alike, with no state kept
 * between calls.
 */
#include "foundation/math/spline.h"

#include <cmath>

namespace {

float blend(const float k[4], float p0, float p1, float p2, float p3) {
  return k[0] * p0 + k[1] * p1 + k[2] * p2 + k[3] * p3;
}

// Integers are blended in double precision, so values beyond 2^24 keep every digit.
int blendInt(const float k[4], int p0, int p1, int p2, int p3) {
  const double sum = double(k[0]) * p0 + double(k[1]) * p1 + double(k[2]) * p2 + double(k[3]) * p3;
  // lrint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5 gives 4.
  return int(std::lrint(sum));
}

CVector blendPoint(const float k[4], const CVector& p0, const CVector& p1, const CVector& p2,
                   const CVector& p3) {
  return {blend(k, p0.x, p1.x, p2.x, p3.x), blend(k, p0.y, p1.y, p2.y, p3.y),
          blend(k, p0.z, p1.z, p2.z, p3.z)};
}

}  // namespace

SSplineWeights computeSplineWeights(float t, float tension) {
  // s scales the end tangents: the slope is s·(p2 - p0) at t = 0 and s·(p3 - p1) at t = 1. Tension
  // 1 makes both zero.
  const float s = (1.0f - tension) * 0.5f;
  const float t2 = t * t, t3 = t2 * t;
  SSplineWeights w;
  // At t = 0.5 and tension 0 the weights are -1/16, 9/16, 9/16, -1/16, so the values 0, 10, 10, 0
  // give 11.25: the curve can overshoot its control values.
  w.point[0] = -s * t3 + 2.0f * s * t2 - s * t;
  w.point[1] = (2.0f - s) * t3 + (s - 3.0f) * t2 + 1.0f;
  w.point[2] = (s - 2.0f) * t3 + (3.0f - 2.0f * s) * t2 + s * t;
  w.point[3] = s * t3 - s * t2;
  // Term-by-term derivatives of the point weights, so a change to one set must be carried into the
  // other.
  w.slope[0] = -3.0f * s * t2 + 4.0f * s * t - s;
  w.slope[1] = 3.0f * (2.0f - s) * t2 + 2.0f * (s - 3.0f) * t;
  w.slope[2] = 3.0f * (s - 2.0f) * t2 + 2.0f * (3.0f - 2.0f * s) * t + s;
  w.slope[3] = 3.0f * s * t2 - 2.0f * s * t;
  return w;
}

float splineFloat(const SSplineWeights& w, float p0, float p1, float p2, float p3) {
  return blend(w.point, p0, p1, p2, p3);
}

int splineInt(const SSplineWeights& w, int p0, int p1, int p2, int p3) {
  return blendInt(w.point, p0, p1, p2, p3);
}

CVector splinePoint(const SSplineWeights& w, const CVector& p0, const CVector& p1,
                    const CVector& p2, const CVector& p3) {
  return blendPoint(w.point, p0, p1, p2, p3);
}

float splineFloatSlope(const SSplineWeights& w, float p0, float p1, float p2, float p3) {
  return blend(w.slope, p0, p1, p2, p3);
}

int splineIntSlope(const SSplineWeights& w, int p0, int p1, int p2, int p3) {
  // The slope is per unit of t and loses its fraction here.
  return blendInt(w.slope, p0, p1, p2, p3);
}

CVector splinePointSlope(const SSplineWeights& w, const CVector& p0, const CVector& p1,
                         const CVector& p2, const CVector& p3) {
  return blendPoint(w.slope, p0, p1, p2, p3);
}
