/*
 * Keeps a 3D view in fixed-point integers and carries points through it to screen positions.
 * setFixedViewMatrix turns angles into a rotation, fits it to the window and zoom, and derives the
 * inverse. The push calls save parts of the global view on a stack and alter it, and the matching
 * pops restore them. The vertex functions subtract the eye, multiply by the view matrix, then
 * store either screen co-ordinates or a clip code. All of this works on shared globals, so the
 * order of calls matters.
 */
#include "foundation/math/fixed_point.h"

#include <cmath>
#include <limits>

#include "foundation/math/dir_matrix.h"
#include "foundation/system/fatal_error.h"

int32_t g3DZoom = kFixedOne;
SFixedVector gCameraFixedPos;
SFixedVector gCameraFixedAngles;
SFixedVector gFixedEye;
SFixedVector gFixedLight;
// Elements 0, 3, 6 yield camera x, elements 1, 4, 7 camera y and elements 2, 5, 8 camera z.
int32_t gFixedViewMatrix[9] = {kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0, kFixedOne};
int32_t gFixedInverseViewMatrix[9] = {kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0, kFixedOne};
SFixedVertex gFixedVertices[kFixedVertexCount];

namespace {

// The window used until the 2D layer registers its own.
int32_t gOwnScreen[10];
// Holds pointers, not values: each use reads the current numbers, so the integers a registered
// screen points at must outlive their use here.
SFixedScreen gScreen = {&gOwnScreen[0], &gOwnScreen[1], &gOwnScreen[2], &gOwnScreen[3],
                        &gOwnScreen[4], &gOwnScreen[5], &gOwnScreen[6], &gOwnScreen[7],
                        &gOwnScreen[8], &gOwnScreen[9], nullptr};

void openViewport(int left, int top, int right, int bottom) {
  if (gScreen.setViewport) gScreen.setViewport(left, top, right, bottom);
}

}  // namespace

void setFixedScreen(const SFixedScreen& screen) { gScreen = screen; }

namespace {

// The module's own name in its fatal reports.
constexpr const char* kFixedPointModule = "matrix";

constexpr int kStackSlots = 10;
// 256 steps for a full turn plus one closing entry, so that tableLookup can read entry i + 1 when
// i is 255.
constexpr int kTableSize = 257;
// pi rounded to single precision, as the tables were made with.
constexpr long double kTablePi = 3.1415927410125732L;
constexpr double kAngleUnitsPerRadian = 32768.0 / 3.14159265358979323846;

int32_t gSinTable[kTableSize];
int32_t gCosTable[kTableSize];
// Fills the tables during static initialisation. Initialisers in other source files may run
// earlier and would then read zeros.
[[maybe_unused]] const bool gTablesBuilt = (initSineTables(), true);

struct SMatrixSlot {
  int32_t view[9];
  SFixedVector eye;
  SFixedVector light;
};
SMatrixSlot gMatrixStack[kStackSlots];
// Index of the next free slot. Pushes save first and raise the depth afterwards, so the tenth
// nested push still writes within the array, to slot 9, before it ends in the fatal error.
int gMatrixDepth = 0;

// What push3DWindow saves. The view matrix and gFixedEye are not part of it.
struct SWindowSlot {
  int32_t scaleX, scaleY, centreX, centreY;
  int32_t zoom;
  int32_t clipLeft, clipTop, clipRight, clipBottom;
  SFixedVector viewer;
  SFixedVector angles;
  SFixedVector light;
};
SWindowSlot gWindowStack[kStackSlots];
int gWindowCount = 0;

// Truncation toward zero into 32 bits, saturated (NaN gives 0).
int32_t truncToInt32(double v) {
  // NaN is the one value that differs from itself. It must be caught first, because converting it
  // to an integer is undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

int32_t tableLookup(const int32_t* table, int32_t angle) {
  // Only the low 16 bits count, so angles wrap at 65536 to a turn and negative ones work too.
  // Angle 0x4080 gives i = 64 and f = 128, halfway between entries 64 and 65.
  const int i = (angle >> 8) & 0xFF;
  const int32_t f = angle & 0xFF;
  return table[i] + ((table[i + 1] - table[i]) * f) / 256;
}

// Differences and sums wrap in 32 bits, as the integer registers did.
int32_t wrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

SFixedVector wrapSub(const SFixedVector& a, const SFixedVector& b) {
  return {wrapSub(a.x, b.x), wrapSub(a.y, b.y), wrapSub(a.z, b.z)};
}

// r(k)·v.x + r(k+3)·v.y + r(k+6)·v.z, each product rounded by itself.
int32_t columnDot(const int32_t* r, int k, const SFixedVector& v) {
  return int32_t(int64_t(fixedMul(r[k], v.x)) + fixedMul(r[k + 3], v.y) + fixedMul(r[k + 6], v.z));
}

// The same with the three products summed in 64 bits and shifted once.
int32_t columnDotWide(const int32_t* r, int k, const SFixedVector& v) {
  return int32_t((int64_t(r[k]) * v.x + int64_t(r[k + 3]) * v.y + int64_t(r[k + 6]) * v.z) >> 16);
}

void saveMatrixSlot() {
  SMatrixSlot& s = gMatrixStack[gMatrixDepth];
  for (int i = 0; i < 9; ++i) s.view[i] = gFixedViewMatrix[i];
  s.eye = gFixedEye;
  s.light = gFixedLight;
}

void raiseMatrixDepth(const char* overflowMessage) {
  if (++gMatrixDepth > kStackSlots - 1) FATAL_ERROR_IN(kFixedPointModule, "%s", overflowMessage);
}

void lowerMatrixDepth(const char* underflowMessage) {
  if (--gMatrixDepth < 0) FATAL_ERROR_IN(kFixedPointModule, "%s", underflowMessage);
}

// Turns the view by the rotation r about the pivot offset d = E - pivot.
void turnView(const int32_t r[9], const SFixedVector& d) {
  // Eye and light move into the turned axes, while the matrix below is extended to take points
  // given in those axes. Both use the same r, so a point fixed in the outer space keeps its camera
  // position, apart from rounding.
  gFixedEye = {columnDot(r, 0, d), columnDot(r, 1, d), columnDot(r, 2, d)};
  const SFixedVector v = gFixedLight;
  gFixedLight = {columnDot(r, 0, v), columnDot(r, 1, v), columnDot(r, 2, v)};
  // A copy is needed because each new element draws on three old ones that the loop would already
  // have overwritten.
  int32_t old[9];
  for (int i = 0; i < 9; ++i) old[i] = gFixedViewMatrix[i];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      gFixedViewMatrix[i + 3 * j] =
          int32_t(int64_t(fixedMul(old[i], r[j])) + fixedMul(old[i + 3], r[j + 3]) +
                  fixedMul(old[i + 6], r[j + 6]));
}

// Worked out without branches: whether a point is inside is not something
// a branch predictor can guess.
uint32_t clipCode(int32_t x, int32_t y, int32_t z) {
  // Negated in 64 bits, since the lowest 32-bit value has no positive counterpart. A result of 0
  // means z is positive and x and y lie within -z to z.
  const int64_t negZ = -int64_t(z);
  return uint32_t(x > z) * kClipXAboveZ | uint32_t(x < negZ) * kClipXBelowNegZ | uint32_t(y > z) * kClipYAboveZ |
         uint32_t(y < negZ) * kClipYBelowNegZ | uint32_t(z <= 0) * kClipBehind;
}

// screenX doubles as the holder of the clip code, so test it for kClipOutside before using it as a
// position. screenY and invZ keep their former values.
void markOutside(SFixedVertex& v, uint32_t code) { v.screenX = int32_t(code | kClipOutside); }

// Perspective projection of a record's camera co-ordinates (z non-zero).
void projectRecord(SFixedVertex& v) {
  v.invZ = 0x7FFFFFFF / v.z;
  // The product is formed in 64 bits and the quotient truncated toward zero. With x = 32768, z =
  // 65536, scale 320 and centre 320 the result is 160 + 320 = 480.
  v.screenX = int32_t(int64_t(v.x) * *gScreen.scaleX / v.z + *gScreen.centreX);
  v.screenY = int32_t(int64_t(v.y) * *gScreen.scaleY / v.z + *gScreen.centreY);
}

void cameraRecord(SFixedVertex& record, const SFixedVector& d) {
  const int32_t* e = gFixedViewMatrix;
  record.x = columnDotWide(e, 0, d);
  record.y = columnDotWide(e, 1, d);
  record.z = columnDotWide(e, 2, d);
  // The camera co-ordinates are stored even for a point that turns out to be outside.
  const uint32_t code = clipCode(record.x, record.y, record.z);
  if (code != 0)
    markOutside(record, code);
  else
    projectRecord(record);
}

SFixedVertex* listVertex(int i) {
  return i >= 0 && i < kFixedVertexCount ? &gFixedVertices[i] : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- numbers

int32_t fixedDiv(int32_t a, int32_t b) {
  // Division by zero saturates according to the sign of a, and 0 / 0 gives 0.
  if (b == 0)
    return a > 0 ? std::numeric_limits<int32_t>::max()
                 : a < 0 ? std::numeric_limits<int32_t>::min() : 0;
  return int32_t((int64_t(a) * kFixedOne) / b);
}

int32_t fixedFromFloat(float f) { return truncToInt32(double(f) * 65536.0); }

int32_t fixedAngleFromRadians(float radians) {
  // Half a turn is 32768 units. The result is not reduced to one turn; the table lookup does that.
  return truncToInt32(double(radians) * kAngleUnitsPerRadian);
}

float radiansFromFixedAngle(int32_t angle) { return float(angle / kAngleUnitsPerRadian); }

// ---------------------------------------------------------------- sine tables

void initSineTables() {
  for (int i = 0; i < kTableSize; ++i) {
    // One step is 1/256 of a turn, that is pi / 128. The stored values are truncated toward zero,
    // not rounded.
    const long double a = i * kTablePi / 128.0L;
    gSinTable[i] = int32_t(65536.0L * std::sin(a));
    gCosTable[i] = int32_t(65536.0L * std::cos(a));
  }
}

int32_t fixedSin(int32_t angle) { return tableLookup(gSinTable, angle); }
int32_t fixedCos(int32_t angle) { return tableLookup(gCosTable, angle); }

// Same layout as CMatrix::setAngles stored row by row, with a as pitch, b as roll and c as
// heading. Note the order: heading comes last here but second in a CVector of angles.
void fixedRotationMatrix(int32_t a, int32_t b, int32_t c, int32_t r[9]) {
  const int32_t sa = fixedSin(a), ca = fixedCos(a);
  const int32_t sb = fixedSin(b), cb = fixedCos(b);
  const int32_t sc = fixedSin(c), cc = fixedCos(c);
  const int32_t sbsa = fixedMul(sb, sa), cbsa = fixedMul(cb, sa);
  r[0] = fixedMul(cb, cc) + fixedMul(sbsa, sc);
  r[1] = fixedMul(sb, -cc) + fixedMul(cbsa, sc);
  r[2] = fixedMul(ca, sc);
  r[3] = fixedMul(ca, sb);
  r[4] = fixedMul(ca, cb);
  r[5] = -sa;
  r[6] = fixedMul(sbsa, cc) + fixedMul(cb, -sc);
  r[7] = fixedMul(sb, sc) + fixedMul(cbsa, cc);
  r[8] = fixedMul(ca, cc);
}

// ---------------------------------------------------------------- view state

void setFixedViewAngles(int32_t a, int32_t b, int32_t c) {
  gCameraFixedAngles = {a, b, c};
  setFixedViewMatrix(a, b, c);
}

SFixedVector getFixedViewAngles() { return gCameraFixedAngles; }

void setFixedViewerPosition(int32_t x, int32_t y, int32_t z) { gCameraFixedPos = {x, y, z}; }

SFixedVector getFixedViewerPosition() { return gCameraFixedPos; }

void setFixedViewMatrix(int32_t a, int32_t b, int32_t c) {
  int32_t* e = gFixedViewMatrix;
  fixedRotationMatrix(a, b, c, e);
  const int64_t width = *gScreen.width, height = *gScreen.height;

  // Aspect of the projection scales; the sign mirrors x.
  if (*gScreen.scaleX != 0 && height != 0) {
    const int64_t ratio = int64_t(kFixedOne) * *gScreen.scaleY / *gScreen.scaleX;
    // With equal scales in a 640 x 480 window this is -640 * 3 / (480 * 4) = -1 in fixed point, so
    // x is only mirrored.
    const int32_t k = int32_t(width * -ratio * 3 / (height * 4));
    e[0] = fixedMul(e[0], k);
    e[3] = fixedMul(e[3], k);
    e[6] = fixedMul(e[6], k);
  }

  // The clip window's share of a 640 x 480 screen, and the zoom.
  if (width != 0 && height != 0 && g3DZoom != 0) {
    const int64_t across = int64_t(*gScreen.clipRight - *gScreen.clipLeft) * 640 / width * 3 * kFixedOne;
    const int64_t down = int64_t(*gScreen.clipBottom - *gScreen.clipTop) * 480 / height;
    if (down != 0) {
      // A clip span of 640 x 480 in a window of that size gives a factor of 1; halving the
      // horizontal span gives one half.
      const int64_t j = across / down / 4;
      // Only the camera x and y elements are scaled, so depth stays unscaled. A larger g3DZoom
      // makes x and y smaller.
      for (int i : {0, 1, 3, 4, 6, 7}) e[i] = int32_t(e[i] * j / g3DZoom);
    }
  }
  // The push and pop calls do not refresh the inverse, so after them it still belongs to the
  // matrix set here.
  computeFixedInverse();
}

void computeFixedInverse() {
  CMatrix m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] = float(gFixedViewMatrix[3 * r + c]) / 65536.0f;
  const float det = m.determinant();
  // A singular view yields an all-zero inverse. CMatrix::invert would end in a fatal error
  // instead, which is why the steps are spelled out here.
  if (det == 0.0f) {
    for (int32_t& v : gFixedInverseViewMatrix) v = 0;
    return;
  }
  const CMatrix inv = m.adjugate().scaled(1.0f / det);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      gFixedInverseViewMatrix[3 * r + c] = truncToInt32(double(inv.m[r][c]) * 65536.0);
}

// ---------------------------------------------------------------- stacks

void fixedPushMatrix() {
  saveMatrixSlot();
  raiseMatrixDepth("Matrix unbalance");
}

// Undoes fixedPushMatrix, fixedPushRotation or fixedPushLookAt. The depth drops first because it
// points one past the slot last saved.
void fixedPopMatrix() {
  lowerMatrixDepth("Matrix unbalance2");
  const SMatrixSlot& s = gMatrixStack[gMatrixDepth];
  for (int i = 0; i < 9; ++i) gFixedViewMatrix[i] = s.view[i];
  gFixedEye = s.eye;
  gFixedLight = s.light;
}

void fixedPushRotation(int32_t a, int32_t b, int32_t c, int32_t px, int32_t py, int32_t pz) {
  saveMatrixSlot();
  const SFixedVector d = wrapSub(gFixedEye, SFixedVector{px, py, pz});
  // Without a turn only the eye moves; matrix and light stay as they are.
  if (a == 0 && b == 0 && c == 0) {
    gFixedEye = d;
  } else {
    int32_t r[9];
    fixedRotationMatrix(a, b, c, r);
    turnView(r, d);
  }
  raiseMatrixDepth("Matrix unbalance");
}

void fixedPushLookAt(int32_t x, int32_t y, int32_t z) {
  saveMatrixSlot();
  const int32_t pitch = truncToInt32(-std::atan2(double(y), double(z)) * kAngleUnitsPerRadian);
  const int32_t yaw = truncToInt32(std::atan2(double(x), double(z)) * kAngleUnitsPerRadian);
  int32_t r[9];
  fixedRotationMatrix(pitch, 0, yaw, r);
  // The pivot is the current origin, so the eye itself serves as the offset.
  turnView(r, gFixedEye);
  raiseMatrixDepth("Matrix unbalance");
}

void fixedPushTranslation(int32_t x, int32_t y, int32_t z) {
  // Only the eye is saved, and the slot keeps whatever matrix and light it held before. Pair this
  // with fixedPopTranslation, because fixedPopMatrix would load those stale values.
  gMatrixStack[gMatrixDepth].eye = gFixedEye;
  gFixedEye = wrapSub(gFixedEye, SFixedVector{x, y, z});
  raiseMatrixDepth("Matrix unbalance3");
}

void fixedPopTranslation() {
  lowerMatrixDepth("Matrix unbalance4");
  gFixedEye = gMatrixStack[gMatrixDepth].eye;
}

int fixedMatrixDepth() { return gMatrixDepth; }

void push3DWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
  gWindowStack[gWindowCount] = {*gScreen.scaleX, *gScreen.scaleY, *gScreen.centreX, *gScreen.centreY,
                                g3DZoom,     *gScreen.clipLeft,   *gScreen.clipTop,     *gScreen.clipRight,
                                *gScreen.clipBottom, gCameraFixedPos, gCameraFixedAngles, gFixedLight};
  if (++gWindowCount >= kStackSlots) FATAL_ERROR_IN(kFixedPointModule, "Too many 3D windows");
  // Right and bottom are inclusive: x = 10 with width 100 ends at 109.
  openViewport(x, y, x + width - 1, y + height - 1);
  g3DZoom = kFixedOne;
}

void pop3DWindow() {
  if (--gWindowCount < 0) FATAL_ERROR_IN(kFixedPointModule, "3D Window unbalance");
  const SWindowSlot& s = gWindowStack[gWindowCount];
  // The viewport is reopened first, so the saved scales and centres have the last word whatever
  // the callback writes. The view matrix is not rebuilt from the restored angles and zoom.
  openViewport(s.clipLeft, s.clipTop, s.clipRight, s.clipBottom);
  *gScreen.scaleX = s.scaleX;
  *gScreen.scaleY = s.scaleY;
  *gScreen.centreX = s.centreX;
  *gScreen.centreY = s.centreY;
  g3DZoom = s.zoom;
  gCameraFixedPos = s.viewer;
  gCameraFixedAngles = s.angles;
  gFixedLight = s.light;
}

int fixed3DWindowCount() { return gWindowCount; }

// ---------------------------------------------------------------- vertex list

SFixedVector transformPointFixed(const SFixedVector& p) {
  const SFixedVector d = wrapSub(p, gFixedEye);
  const int32_t* e = gFixedViewMatrix;
  return {columnDot(e, 0, d), columnDot(e, 1, d), columnDot(e, 2, d)};
}

int32_t pointDepthFixed(const SFixedVector& p) {
  // Equals the z of transformPointFixed without the work for x and y.
  return columnDot(gFixedViewMatrix, 2, wrapSub(p, gFixedEye));
}

void transformVertexFixed(SFixedVertex& record, const SFixedVector& p) {
  cameraRecord(record, wrapSub(p, gFixedEye));
}

void transformViewerPointFixed(SFixedVertex& record, const SFixedVector& p) {
  // Measured from the viewer position instead of gFixedEye, so translations pushed on the stack
  // have no effect, while pushed rotations still do through the matrix.
  cameraRecord(record, wrapSub(p, gCameraFixedPos));
}

void transformListVertex(int i, const SFixedVector& p) {
  if (SFixedVertex* v = listVertex(i)) transformVertexFixed(*v, p);
}

// Works on camera co-ordinates already in the record. A point at or behind the eye plane gets
// kClipBehind alone, without the side bits that cameraRecord would add.
void clipProjectListVertex(int i) {
  SFixedVertex* v = listVertex(i);
  if (!v) return;
  if (v->z <= 0) {
    markOutside(*v, kClipBehind);
    return;
  }
  const uint32_t code = clipCode(v->x, v->y, v->z);
  if (code != 0)
    markOutside(*v, code);
  else
    projectRecord(*v);
}

void projectVertex(int i) {
  SFixedVertex* v = listVertex(i);
  if (!v) return;
  // No side test is made here: anything with a non-zero z is projected, even a point behind the
  // eye.
  if (v->z == 0)
    markOutside(*v, kClipBehind);
  else
    projectRecord(*v);
}

int32_t projectedHeightFixed(int32_t h) {
  const SFixedVector c = transformPointFixed({0, h, 0});
  // No height can be projected for a point at or behind the eye plane, so -1 is returned.
  if (c.z <= 0) return -1;
  return truncToInt32(double(*gScreen.scaleY) * -double(h) / c.z / g3DZoom);
}

// ---------------------------------------------------------------- roots and lengths

int32_t fixedDistance(const SFixedVector& p, const SFixedVector& q) {
  // Each difference keeps its low 21 bits, sign-extended.
  auto cut = [](int32_t a, int32_t b) {
    // Differences wrap outside -1048576 to 1048575: one of 2097152 counts as 0.
    return double(int32_t(uint32_t(wrapSub(a, b)) << 11) >> 11);
  };
  const double dx = cut(p.x, q.x), dy = cut(p.y, q.y), dz = cut(p.z, q.z);
  return truncToInt32(std::sqrt(dx * dx + dy * dy + dz * dz));
}

int32_t fixedLength(const SFixedVector& v) {
  const double x = v.x, y = v.y, z = v.z;
  // The length can exceed 32 bits when the components are extreme; it then saturates.
  return truncToInt32(std::sqrt(x * x + y * y + z * z));
}

int32_t integerSqrt(int32_t n) {
  if (n < 1) FATAL_ERROR_IN(kFixedPointModule, "sqrt out of domain!");
  int32_t g = n / 200 + 2;
  // Newton's method with a fixed number of steps and no convergence test. For n = 100 g runs 2,
  // 26, 14, 10 and stays there. It never falls below 1, so the division is defined.
  for (int step = 0; step < 6; ++step) g = (g + n / g) / 2;
  return g;
}

SFixedVector normalizeFixedVector(const SFixedVector& v) {
  // A zero vector gives a sum of 0, which integerSqrt treats as a fatal error; normalizeToFixed
  // returns zeros for it.
  const int64_t sum = int64_t(v.x) * v.x + int64_t(v.y) * v.y + int64_t(v.z) * v.z;
  // Sums beyond 32 bits take the exact root instead of wrapping.
  const int64_t length = sum <= std::numeric_limits<int32_t>::max()
                             ? integerSqrt(int32_t(sum))
                             : int64_t(std::sqrt(double(sum)));
  // Doubling after the division makes every component even, and a vector along one axis, such as
  // (100, 0, 0), comes out as 65534.
  auto scale = [length](int32_t c) { return int32_t(int64_t(c) * 0x7FFF / length * 2); };
  return {scale(v.x), scale(v.y), scale(v.z)};
}

SFixedVector normalizeToFixed(const SFixedVector& v) {
  const double x = v.x, y = v.y, z = v.z;
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length == 0.0) return {};
  // Rounds to the nearest integer on a scale of 65535, so (0, 0, 5) gives z = 65535.
  auto scale = [length](double c) { return truncToInt32(std::nearbyint(c / length * 65535.0)); };
  return {scale(x), scale(y), scale(z)};
}
