// Camera, projection, viewport and the transform stack of the 3D front end.
#include <cmath>
#include <cstring>

#include "foundation/math/fixed_point.h"
#include "foundation/system/fatal_error.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/source_modules.h"

using namespace mini3d;

namespace {

constexpr float kZoomScaleDivisor = 18.0f;
// Viewport coordinates are kept within this many pixels of the origin, so
// that no projected position outgrows the rasteriser's fixed point.
constexpr float kViewportLimit = 16384.0f;

float limitViewportValue(float v) {
  // Only a NaN differs from itself. It would pass both range tests below unchanged, so it is
  // turned into 0 here. Infinities end at the limits, and 20000 becomes 16384.
  if (!(v == v)) return 0.0f;
  if (v > kViewportLimit) return kViewportLimit;
  if (v < -kViewportLimit) return -kViewportLimit;
  return v;
}

// a x b of two row-major 3x3 matrices.
void multiply3(const float* a, const float* b, float* out) {
  // The result is built in a local array, so out may be the same array as a or b.
  float r[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  std::memcpy(out, r, sizeof r);
}

// Row vector v times a row-major 3x3 matrix.
void rowTimes(const float* v, const float* m, float* out) {
  float r[3];
  for (int j = 0; j < 3; ++j) r[j] = v[0] * m[j] + v[1] * m[3 + j] + v[2] * m[6 + j];
  std::memcpy(out, r, sizeof r);
}

// The inverse by cofactors; a singular matrix gives zeros.
void invert3(const float* m, float* out) {
  // These three cofactors serve twice: they give the determinant along the first row, and divided
  // by it they form the first column of the inverse.
  const float c0 = m[4] * m[8] - m[5] * m[7];
  const float c1 = m[5] * m[6] - m[3] * m[8];
  const float c2 = m[3] * m[7] - m[4] * m[6];
  const float det = m[0] * c0 + m[1] * c1 + m[2] * c2;
  if (det == 0.0f || !std::isfinite(det)) {
    std::memset(out, 0, 9 * sizeof(float));
    return;
  }
  const float k = 1.0f / det;
  out[0] = c0 * k;
  out[1] = (m[2] * m[7] - m[1] * m[8]) * k;
  out[2] = (m[1] * m[5] - m[2] * m[4]) * k;
  out[3] = c1 * k;
  out[4] = (m[0] * m[8] - m[2] * m[6]) * k;
  out[5] = (m[2] * m[3] - m[0] * m[5]) * k;
  out[6] = c2 * k;
  out[7] = (m[1] * m[6] - m[0] * m[7]) * k;
  out[8] = (m[0] * m[4] - m[1] * m[3]) * k;
}

void matrixToFloats(const CMatrix& matrix, float* out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i * 3 + j] = matrix.m[i][j];
}

// Raises the stack depth; beyond the last record is fatal.
SViewTransform& pushRecord() {
  // With 10 records the base is index 0, so nine pushes fit and the tenth is fatal.
  if (gStackDepth + 1 >= kMini3DStackDepth) FATAL_ERROR_IN(kMini3DModule, "Matrix unbalance");
  ++gStackDepth;
  gCurrent = &gStack[gStackDepth];
  return *gCurrent;
}

}  // namespace

// Derives M from R and T, so it must run after either changes. R carries the projection scales in
// its x and y columns; multiplying by the inverse scales leaves the plain rotation the driver
// expects. This holds only while gCamera's scales are those folded into R.
void mini3d::rebuildMatrix(SViewTransform& r) {
  const float sx = gCamera.invScaleX, sy = gCamera.invScaleY;
  float unscaled[9];
  for (int i = 0; i < 3; ++i) {
    unscaled[i * 3] = r.R[i * 3] * sx;
    unscaled[i * 3 + 1] = r.R[i * 3 + 1] * sy;
    unscaled[i * 3 + 2] = r.R[i * 3 + 2];
    r.M[i * 4] = unscaled[i * 3];
    r.M[i * 4 + 1] = unscaled[i * 3 + 1];
    r.M[i * 4 + 2] = unscaled[i * 3 + 2];
    r.M[i * 4 + 3] = 0.0f;
  }
  float t[3];
  rowTimes(r.T, unscaled, t);
  // From c = (v - T) x R the constant part is -(T x R). With no rotation and T = (0, 0, -10) the
  // fourth row becomes (0, 0, 10): the object's origin lies 10 in front of the eye.
  r.M[12] = -t[0];
  r.M[13] = -t[1];
  r.M[14] = -t[2];
  r.M[15] = 1.0f;
}

SRasterView mini3d::rasterView() {
  SRasterView v;
  v.halfWidth = gViewport.halfWidth;
  // The viewport stores the half height negated; the raster view takes it positive.
  v.halfHeight = -gViewport.negHalfHeight;
  v.centreX = gViewport.centreX;
  v.centreY = gViewport.centreY;
  v.nearZ = gCamera.nearZ;
  v.orthographic = gCamera.orthographic;
  return v;
}

// ---------------------------------------------------------------- camera and projection

void CMini3D::setCameraPosition(const CVector& position) { gCamera.position = position; }

// Only stored: the projection scales change at the next setCameraFromMatrix.
void CMini3D::setZoom(float zoom) { gCamera.zoom = zoom; }

void CMini3D::setZoomScaled(float value) { gCamera.zoom = value / kZoomScaleDivisor; }

float CMini3D::getZoomScaled() { return gCamera.zoom / kZoomScaleDivisor; }

void CMini3D::setCameraMatrix(const CVector& angles) {
  CMatrix m;
  m.setAngles(angles);
  // The angles are read back from the matrix, so getCameraAngles returns them in the form
  // getAngles gives, which need not be the caller's numbers.
  gCamera.angles = m.getAngles();
  setCameraFromMatrix(m);
}

void CMini3D::setCameraFromMatrix(const CMatrix& matrix) {
  // Writes the current record only. Children take their scaled rotation from the parent when
  // pushed, so set the camera before pushing objects.
  SViewTransform& r = *gCurrent;
  matrixToFloats(matrix, r.R);
  gCamera.scaleX = gCamera.zoom;
  // The corners are inclusive, hence the + 1. For 0..639 by 0..479 and zoom 1 this is 640 / 480 =
  // 1.333, which puts the top and bottom of the view on y = +-z. A zoom of 0 would make the
  // inverse scales infinite.
  gCamera.scaleY = gCamera.zoom * (gViewport.right - gViewport.left + 1.0f) / (gViewport.bottom - gViewport.top + 1.0f);
  gCamera.invScaleX = 1.0f / gCamera.scaleX;
  gCamera.invScaleY = 1.0f / gCamera.scaleY;
  for (int row = 0; row < 3; ++row) {
    r.R[row * 3] *= gCamera.scaleX;
    r.R[row * 3 + 1] *= gCamera.scaleY;
  }
  // Inverted after scaling, so the inverse undoes the projection scales together with the
  // rotation.
  invert3(r.R, gCamera.inverse);
  rebuildMatrix(r);
  for (int i = 0; i < 9; ++i) {
    gFixedViewMatrix[i] = fixedFromFloat(r.R[i]);
    gFixedInverseViewMatrix[i] = fixedFromFloat(gCamera.inverse[i]);
  }
}

void CMini3D::setPosition(const CVector& origin) {
  SViewTransform& r = *gCurrent;
  // T is the eye relative to the object: camera x 10 and origin x 4 give 6. The camera position is
  // read now, so a later setCameraPosition does not move this record.
  r.T[0] = gCamera.position.x - origin.x;
  r.T[1] = gCamera.position.y - origin.y;
  r.T[2] = gCamera.position.z - origin.z;
  rebuildMatrix(r);
}

CVector CMini3D::getCameraPosition() { return gCamera.position; }

CVector CMini3D::getCameraAngles() { return gCamera.angles; }

CVector CMini3D::getPosition() { return CVector(gCurrent->T[0], gCurrent->T[1], gCurrent->T[2]); }

// The pointer leads into the stack record itself; a later push into the same slot overwrites what
// it shows.
const float* CMini3D::getTransform() { return gCurrent->M; }

const SViewTransform& CMini3D::currentTransform() { return *gCurrent; }

void CMini3D::setNearFar(float nearZ, float farZ) {
  // setViewport passes both distances to the driver, so set them before it.
  gCamera.nearZ = nearZ;
  gCamera.farZ = farZ;
}

void CMini3D::setOrthographic(int flag) { gCamera.orthographic = flag; }

// ---------------------------------------------------------------- viewport

void CMini3D::setViewport(float left, float top, float right, float bottom) {
  // The corner pixels belong to the picture: (0, 0, 639, 479) is the whole
  // 640 x 480 screen, to the far edges of its last column and row, and the
  // driver is handed that rectangle's far corner (its width is x2 - x1).
  float farRight = right + 1.0f, farBottom = bottom + 1.0f;
  // A memory target's coordinates are already bitmap pixels, so the resolution factor is left out.
  if (!memoryTargetActive) {
    left *= resolutionFactor;
    top *= resolutionFactor;
    right *= resolutionFactor;
    bottom *= resolutionFactor;
    // The far edge is scaled after its + 1: at factor 2, 639 gives 1280, while scaling first would
    // give 1279 and lose part of the last column.
    farRight *= resolutionFactor;
    farBottom *= resolutionFactor;
  }
  SViewport& v = gViewport;
  v.left = limitViewportValue(left);
  v.top = limitViewportValue(top);
  v.right = limitViewportValue(right);
  v.bottom = limitViewportValue(bottom);
  farRight = limitViewportValue(farRight);
  farBottom = limitViewportValue(farBottom);
  // For the full 640 x 480 screen at factor 1 this gives half sizes 320 and -240 and the centre
  // (320, 240). The camera's y scale also depends on these corners but is not recomputed here, so
  // set the camera matrix again afterwards.
  v.halfWidth = (farRight - v.left) * 0.5f;
  v.negHalfHeight = -(farBottom - v.top) * 0.5f;
  v.centreX = v.left + v.halfWidth;
  v.centreY = v.top - v.negHalfHeight;
  if (!memoryTargetActive && driverHas(gDriverTable.APIDLLsetViewport))
    gDriverTable.APIDLLsetViewport(v.left, v.top, farRight, farBottom, gCamera.nearZ, gCamera.farZ);
  resetDynamicLights();
}

void CMini3D::getViewport(float* left, float* top, float* right, float* bottom) {
  // Undoes the scaling of setViewport; a factor of 0 cannot be divided out, so the stored values
  // are then returned as they are. Values that were limited come back limited.
  const float k = memoryTargetActive || resolutionFactor == 0.0f ? 1.0f : 1.0f / resolutionFactor;
  if (left) *left = gViewport.left * k;
  if (top) *top = gViewport.top * k;
  if (right) *right = gViewport.right * k;
  if (bottom) *bottom = gViewport.bottom * k;
}

// ---------------------------------------------------------------- transform stack

void CMini3D::pushMatrix(const CMatrix& matrix, const CVector& pivot) {
  // Taken before pushRecord moves gCurrent; afterwards gCurrent is the child.
  const SViewTransform& parent = *gCurrent;
  SViewTransform& r = pushRecord();
  float m[9], mt[9];
  matrixToFloats(matrix, m);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) mt[i * 3 + j] = m[j * 3 + i];
  // A child point v lies at matrix x v + pivot in the parent. Put into c = (p - T) x R, this gives
  // the child R = transpose x parent R and T = (parent T - pivot) x matrix. The transpose stands
  // in for the inverse, so matrix must be a pure rotation. Unrotated, parent T z -10 and pivot z 5
  // give -15.
  multiply3(mt, parent.R, r.R);
  const float d[3] = {parent.T[0] - pivot.x, parent.T[1] - pivot.y, parent.T[2] - pivot.z};
  rowTimes(d, m, r.T);
  // The light is a direction, so it is turned into the child's axes and the pivot plays no part.
  rowTimes(parent.L, m, r.L);
  rebuildMatrix(r);
}

void CMini3D::pushRotation(const CVector& angles, const CVector& pivot) {
  CMatrix m;
  m.setAngles(angles);
  pushMatrix(m, pivot);
}

void CMini3D::pushTranslation(const CVector& pivot) {
  const SViewTransform& parent = *gCurrent;
  SViewTransform& r = pushRecord();
  // The axes stay parallel to the parent's, so rotation and light carry over and only the eye
  // position shifts.
  r = parent;
  r.T[0] -= pivot.x;
  r.T[1] -= pivot.y;
  r.T[2] -= pivot.z;
  rebuildMatrix(r);
}

void CMini3D::pushTransform(const SViewTransform& record) {
  const SViewTransform copy = record;  // the record may be one of the stack's own
  SViewTransform& r = pushRecord();
  r = copy;
  // M is made anew with the present inverse scales, so the record should come from the same zoom
  // and viewport proportions.
  rebuildMatrix(r);
}

void CMini3D::pushCurrent() {
  const SViewTransform& parent = *gCurrent;
  SViewTransform& r = pushRecord();
  // R and T are unchanged, so the copied M still fits and needs no rebuild.
  r = parent;
}

void CMini3D::popMatrix() {
  // The base record at depth 0 cannot be popped.
  if (gStackDepth - 1 < 0) FATAL_ERROR_IN(kMini3DModule, "Matrix unbalance2");
  --gStackDepth;
  // Pushes do not alter the parent's record, so going back to it needs no recalculation.
  gCurrent = &gStack[gStackDepth];
}

void CMini3D::popTranslation() { popMatrix(); }
