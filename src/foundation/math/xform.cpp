/*
 * Builds, combines, inverts, reads and repairs 3x4 transforms, which are plain values with no
 * shared state behind them. Builders start from the identity or go through xformFromMatrix; the
 * two angle readers pick matrix elements and leave the trigonometry to anglesFromTerms.
 * Composition runs left to right: in multiplyXforms(a, b) a acts first, and planeReflectionXform
 * depends on that order.
 */
#include "foundation/math/xform.h"

#include <cmath>

#include "foundation/system/fatal_error.h"

namespace {

constexpr const char kXformModule[] = "core/xform";  // the source name fatal reports give

CVector row(const CXform& x, int i) { return {x.m[i][0], x.m[i][1], x.m[i][2]}; }

void setRow(CXform& x, int i, const CVector& v) {
  x.m[i][0] = v.x;
  x.m[i][1] = v.y;
  x.m[i][2] = v.z;
}

// 1/|row i|, or 0 for a zero row.
float rowScale(const CXform& x, int i) {
  const float len = row(x, i).length();
  return len > 0.0f ? 1.0f / len : 0.0f;
}

// Angles read with the pole thresholds of the transform module. The caller
// names the elements: v is the sine of the pitch, the two pairs are the
// atan2 arguments of the general and of the polar heading, and the last
// pair those of the roll.
struct SAngleTerms {
  float sinPitch;
  float headingY, headingX;
  float poleHeadingY, poleHeadingX;
  float rollY, rollX;
};

// Past a sine of ±0.99999, about 89.74 degrees, heading and roll turn about the same axis and
// cannot be told apart. Pitch then becomes a quarter turn, the whole remaining turn goes to
// heading through the pole pair, and roll is 0.
CVector anglesFromTerms(const SAngleTerms& a) {
  constexpr float kPole = 0.99999f;
  float pitch;
  if (a.sinPitch < -kPole) {
    pitch = -kHalfPi;
  } else if (a.sinPitch > kPole) {
    pitch = kHalfPi;
  } else {
    pitch = std::asin(a.sinPitch);
    if (!(std::sqrt(1.0f - a.sinPitch * a.sinPitch) < 1e-7f))
      return {pitch, std::atan2(a.headingY, a.headingX), std::atan2(a.rollY, a.rollX)};
  }
  return {pitch, std::atan2(a.poleHeadingY, a.poleHeadingX), 0.0f};
}

CXform diagonalXform(float sx, float sy, float sz) {
  CXform x;
  x.m[0][0] = sx;
  x.m[1][1] = sy;
  x.m[2][2] = sz;
  return x;
}

// A coordinate c on the chosen axis becomes 2d - c: with d = 5, 3 lands on 7 and 5 stays where it
// is.
CXform mirrorXform(int axis, float d) {
  CXform x;
  x.m[axis][axis] = -1.0f;
  x.m[axis][3] = 2.0f * d;
  return x;
}

}  // namespace

void concatXform(CXform& x, const CXform& b) { x = multiplyXforms(x, b); }

double xformDeterminant(const CXform& x) {
  // Widened to double before multiplying, so that products that nearly cancel lose less precision.
  const double a = x.m[0][0], b = x.m[0][1], c = x.m[0][2];
  const double d = x.m[1][0], e = x.m[1][1], f = x.m[1][2];
  const double g = x.m[2][0], h = x.m[2][1], i = x.m[2][2];
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

bool isXformMirrored(const CXform& x) { return xformDeterminant(x) < 0.0; }

CXform inverse(const CXform& x) {
  const float det = float(xformDeterminant(x));
  // The test sees the value narrowed to float, so a determinant too small for a float also counts
  // as singular: a uniform scale of 1e-16 gives 1e-48, which becomes 0.
  if (det == 0.0f) FATAL_ERROR_IN(kXformModule, "inverse() - Singular matrix");
  const CMatrix r = xformRotation(x).adjugate().scaled(1.0f / det);
  // With scale 2 and t = (2, 0, 0), r is half the identity and the new translation is (-1, 0, 0).
  return xformFromMatrix(-r.multiply(getXformTranslation(x)), r);
}

void invertXform(CXform& x) { x = inverse(x); }

void setIdentityXform(CXform& x) { x = CXform{}; }

void setIdentityRotation(CXform& x) { x = translationXform(getXformTranslation(x)); }

void clearTranslation(CXform& x) { x.m[0][3] = x.m[1][3] = x.m[2][3] = 0.0f; }

CXform xformFromMatrix(const CVector& position, const CMatrix& rotation) {
  CXform x;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) x.m[i][j] = rotation.m[i][j];
  x.m[0][3] = position.x;
  x.m[1][3] = position.y;
  x.m[2][3] = position.z;
  return x;
}

CXform xformFromAngles(const CVector& position, const CVector& angles) {
  CMatrix r;
  r.setAngles(angles);
  return xformFromMatrix(position, r);
}

CXform worldToLocalFromMatrix(const CVector& position, const CMatrix& rotation) {
  // The transpose is the inverse only for an orthonormal rotation; a scaled one needs inverse()
  // instead.
  CMatrix r = rotation;
  r.transpose();
  return xformFromMatrix(-r.multiply(position), r);
}

CXform worldToLocalFromAngles(const CVector& position, const CVector& angles) {
  CMatrix r;
  r.setAngles(angles);
  return worldToLocalFromMatrix(position, r);
}

CXform rotationXformX(float angle) { return xformFromAngles(gZeroVector, {angle, 0.0f, 0.0f}); }
CXform rotationXformY(float angle) { return xformFromAngles(gZeroVector, {0.0f, angle, 0.0f}); }
CXform rotationXformZ(float angle) { return xformFromAngles(gZeroVector, {0.0f, 0.0f, angle}); }

CXform translationXform(const CVector& t) { return xformFromMatrix(t, CMatrix{}); }
CXform uniformScaleXform(float s) { return diagonalXform(s, s, s); }
CXform scaleXform(const CVector& s) { return diagonalXform(s.x, s.y, s.z); }
CXform mirrorXformX(float d) { return mirrorXform(0, d); }
CXform mirrorXformY(float d) { return mirrorXform(1, d); }
CXform mirrorXformZ(float d) { return mirrorXform(2, d); }

CXform planeReflectionXform(const CVector& n, float d) {
  // The plane's point nearest the origin. Dividing by the squared length lets n have any length
  // but zero: n = (0, 0, 2) and d = 6 give (0, 0, 3), where n·p is 6 again.
  const CVector onPlane = n * (d / n.lengthSquared());
  const CXform toPlane = worldToLocalFromAngles(onPlane, vectorToAngles(n));
  return multiplyXforms(multiplyXforms(toPlane, mirrorXformZ(0.0f)), inverse(toPlane));
}

CVector getXformAngles(const CXform& x) {
  const float s0 = rowScale(x, 0), s1 = rowScale(x, 1), s2 = rowScale(x, 2);
  const auto& r = x.m;
  // The heading pairs mix rows 0 and 2, so each element needs its own row's scale. The roll pair
  // lies in row 1, and atan2 ignores a common positive factor.
  return anglesFromTerms({-r[1][2] * s1, r[0][2] * s0, r[2][2] * s2, -r[2][0] * s2, r[0][0] * s0,
                          r[1][0], r[1][1]});
}

CVector getInverseXformAngles(const CXform& x) {
  const float s0 = rowScale(x, 0), s1 = rowScale(x, 1), s2 = rowScale(x, 2);
  const auto& r = x.m;
  // The object's rotation is the transpose of x, so the same terms are read with the indices
  // swapped. Here it is the roll pair that spans two rows and needs scales.
  return anglesFromTerms(
      {-r[2][1] * s2, r[2][0], r[2][2], -r[0][2], r[0][0], r[0][1] * s0, r[1][1] * s1});
}

CVector getXformTranslation(const CXform& x) { return {x.m[0][3], x.m[1][3], x.m[2][3]}; }

CVector getInverseXformTranslation(const CXform& x) { return getXformTranslation(inverse(x)); }

CMatrix xformRotation(const CXform& x) {
  CMatrix r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = x.m[i][j];
  return r;
}

void normalizeXformRows(CXform& x) {
  for (int i = 0; i < 3; ++i) {
    const float len2 = row(x, i).lengthSquared();
    if (len2 > 0.0f && len2 != 1.0f) setRow(x, i, row(x, i) / std::sqrt(len2));
  }
}

float xformOrthoError(const CXform& x) {
  // Normalising a copy leaves x alone and makes scale irrelevant; rows (1, 0, 0), (0.6, 0.8, 0),
  // (0, 0, 1) give 0.36.
  CXform n = x;
  normalizeXformRows(n);
  const float d01 = dot(row(n, 0), row(n, 1));
  const float d12 = dot(row(n, 1), row(n, 2));
  const float d20 = dot(row(n, 2), row(n, 0));
  return d01 * d01 + d12 * d12 + d20 * d20;
}

void orthonormalizeXform(CXform& x, bool keepLengths) {
  struct D3 {
    double v[3];
  };
  auto crossD = [](const D3& a, const D3& b) {
    return D3{{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2],
               a.v[0] * b.v[1] - a.v[1] * b.v[0]}};
  };
  auto normalizeD = [](D3 a) {
    const double len = std::sqrt(a.v[0] * a.v[0] + a.v[1] * a.v[1] + a.v[2] * a.v[2]);
    if (len > 0.0)
      for (double& c : a.v) c /= len;
    return a;
  };

  D3 rows[3];
  double lengths[3];
  for (int i = 0; i < 3; ++i) {
    const float len = row(x, i).length();
    // A zero row gets length 1, which keeps the division below defined.
    lengths[i] = len > 0.0f ? len : 1.0;
    for (int j = 0; j < 3; ++j) rows[i].v[j] = x.m[i][j] / lengths[i];
  }
  for (int step = 0; step < 10; ++step) {
    D3 next[3];
    for (int i = 0; i < 3; ++i) {
      // For right-handed orthonormal rows the cross product is the row itself, so they stay put;
      // others are pulled towards perpendicular. All three rows are computed from the old ones, so
      // none is favoured.
      D3 c = crossD(rows[(i + 1) % 3], rows[(i + 2) % 3]);
      for (int j = 0; j < 3; ++j) c.v[j] += 0.5 * rows[i].v[j];
      next[i] = normalizeD(c);
    }
    for (int i = 0; i < 3; ++i) rows[i] = next[i];
  }
  // Leaves row 0 perpendicular to both others. It also keeps the determinant from coming out
  // negative, so a mirrored input loses its mirroring.
  rows[0] = crossD(rows[1], rows[2]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      x.m[i][j] = float(keepLengths ? rows[i].v[j] * lengths[i] : rows[i].v[j]);
}
