// Integer 3D mathematics of the legacy software renderer: 16.16 fixed-point
// numbers, angles of 65536 units per turn with interpolated sine tables, the
// view matrix and its stack, the 3D-window stack, the transform and
// projection of points into the shared vertex list, and integer roots.
//
// Fixed point: signed 32-bit, 0x10000 = 1.0; a product is the 64-bit product
// shifted right by 16 (rounding toward minus infinity), low 32 bits kept.
// Angles: only the low 16 bits count; 0x4000 = 90 degrees.
//
// The view matrix e0..e8 maps a point p, with d = p - E (E the eye offset),
// to camera space: x = e0·dx + e3·dy + e6·dz, y = e1·dx + e4·dy + e7·dz,
// z = e2·dx + e5·dy + e8·dz. The camera looks along +z; the view volume is
// |x| <= z, |y| <= z, z > 0.
//
// Main thread only; the state below is plain shared variables.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- numbers

constexpr int32_t kFixedOne = 0x10000;

struct SFixedVector {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;

  bool operator==(const SFixedVector&) const = default;
};

// a·b in 16.16.
inline int32_t fixedMul(int32_t a, int32_t b) { return int32_t((int64_t(a) * b) >> 16); }
// a/b in 16.16, truncated toward zero; b = 0 gives the largest value of a's
// sign (0 for a = 0).
int32_t fixedDiv(int32_t a, int32_t b);
// float to 16.16, truncated toward zero and saturated.
int32_t fixedFromFloat(float f);
inline float fixedToFloat(int32_t f) { return float(f) * (1.0f / 65536.0f); }
// Radians to angle units (radians × 32768 / π, truncated) and back.
int32_t fixedAngleFromRadians(float radians);
float radiansFromFixedAngle(int32_t angle);

// ---------------------------------------------------------------- sine tables

// Fills the 257-entry sine and cosine tables (done once at static
// initialisation as well; calling it again rebuilds the same values).
void initSineTables();
// Interpolated table lookups: 65536 = 1.0.
int32_t fixedSin(int32_t angle);
int32_t fixedCos(int32_t angle);
// The rotation r0..r8 of three angles (a, b, c), every entry 16.16:
//   r0 = cb·cc + (sb·sa)·sc   r1 = sb·(-cc) + (cb·sa)·sc   r2 = ca·sc
//   r3 = ca·sb                r4 = ca·cb                   r5 = -sa
//   r6 = (sb·sa)·cc + cb·(-sc) r7 = sb·sc + (cb·sa)·cc      r8 = ca·cc
void fixedRotationMatrix(int32_t a, int32_t b, int32_t c, int32_t r[9]);

// ---------------------------------------------------------------- screen values

// The screen window the module projects into: the screen size, the clip
// window (inclusive), the projection values (16.16) and the function that
// opens a window and sets its projection. They belong to the 2D layer, which
// registers where they live (connectFixedScreen); until then the module
// works on a zero-sized window of its own whose opening does nothing.
struct SFixedScreen {
  int32_t* width;
  int32_t* height;
  int32_t* clipLeft;
  int32_t* clipTop;
  int32_t* clipRight;
  int32_t* clipBottom;
  int32_t* scaleX;
  int32_t* scaleY;
  int32_t* centreX;
  int32_t* centreY;
  void (*setViewport)(int left, int top, int right, int bottom);
};
void setFixedScreen(const SFixedScreen& screen);

// The 3D zoom (16.16): 1.0 at start and in every new 3D window; the race
// loop writes it too.
extern int32_t g3DZoom;

// ---------------------------------------------------------------- view state

// The viewer P in world units × 256 (the camera writes it whenever the view
// is set; the terrain drawing reads it).
extern SFixedVector gCameraFixedPos;
// The view angles as given to setFixedViewAngles: pitch, bank, heading.
extern SFixedVector gCameraFixedAngles;
// The eye offset E: the viewer relative to the current model origin.
extern SFixedVector gFixedEye;
// The light vector V (16.16), turned with the view by the rotating pushes.
extern SFixedVector gFixedLight;
// The view matrix e0..e8 and its inverse in the same layout (16.16).
extern int32_t gFixedViewMatrix[9];
extern int32_t gFixedInverseViewMatrix[9];

// Stores the view angles and rebuilds the view matrix.
void setFixedViewAngles(int32_t a, int32_t b, int32_t c);
SFixedVector getFixedViewAngles();
void setFixedViewerPosition(int32_t x, int32_t y, int32_t z);
SFixedVector getFixedViewerPosition();
// View matrix from three angles, fitted to the screen window and the zoom,
// then its inverse.
void setFixedViewMatrix(int32_t a, int32_t b, int32_t c);
// The inverse view matrix from the view matrix (a singular one gives zeros).
void computeFixedInverse();

// ---------------------------------------------------------------- stacks

// Ten slots shared by the matrix and translation pushes; a push beyond them
// or a pop below them is a fatal error.
void fixedPushMatrix();  // saves view matrix, E and V
void fixedPopMatrix();   // restores them
// Push, then turn the view by three angles about the pivot (px, py, pz).
void fixedPushRotation(int32_t a, int32_t b, int32_t c, int32_t px, int32_t py, int32_t pz);
// Push, then turn the view toward the direction (x, y, z).
void fixedPushLookAt(int32_t x, int32_t y, int32_t z);
// Saves E alone and subtracts the offset from it; the pop restores E alone.
void fixedPushTranslation(int32_t x, int32_t y, int32_t z);
void fixedPopTranslation();
int fixedMatrixDepth();

// Saves the projection state (clip window, projection values, zoom, P, view
// angles, V), opens the window (x, y, width, height) through the 2D layer
// with zoom 1.0; ten slots, fatal beyond them. The pop restores all of it.
void push3DWindow(int32_t x, int32_t y, int32_t width, int32_t height);
void pop3DWindow();
int fixed3DWindowCount();

// ---------------------------------------------------------------- vertex list

// One vertex of the shared list, twelve signed 32-bit words.
struct SFixedVertex {
  int32_t x = 0, y = 0, z = 0;  // camera space
  int32_t invZ = 0;             // 0x7FFFFFFF / z
  // Screen x; or, outside the view volume, the clip code | kClipOutside;
  // kVertexUnprojected for a vertex made by a clipper and not yet projected.
  int32_t screenX = 0;
  int32_t screenY = 0;
  int32_t u = 0, v = 0;               // texture, 8.24 (0x1000000 = one texture size)
  int32_t red = 0, green = 0, blue = 0;  // intensity (in red) or colour
  int32_t colour = 0;                 // the stream's vertex colour value
};
static_assert(sizeof(SFixedVertex) == 48, "SFixedVertex is twelve words");

// Clip code bits.
constexpr uint32_t kClipXAboveZ = 0x01;   // x > z
constexpr uint32_t kClipXBelowNegZ = 0x02;  // x < -z
constexpr uint32_t kClipYAboveZ = 0x04;   // y > z
constexpr uint32_t kClipYBelowNegZ = 0x08;  // y < -z
constexpr uint32_t kClipBehind = 0x10;    // z <= 0
constexpr uint32_t kClipOutside = 0x80000000u;
constexpr int32_t kVertexUnprojected = -1;

// Slots 0..97 for the renderer's vertices, 98 and 99 scratch for the line
// clipper. Operations given an index outside 0..99 do nothing.
constexpr int kFixedVertexCount = 100;
extern SFixedVertex gFixedVertices[kFixedVertexCount];

// Camera-space vector of p (each of the nine products rounded by itself).
SFixedVector transformPointFixed(const SFixedVector& p);
// Camera z of p only.
int32_t pointDepthFixed(const SFixedVector& p);
// p - E into a record, with clip code and projection (the three products of
// a coordinate summed in 64 bits, then shifted once).
void transformVertexFixed(SFixedVertex& record, const SFixedVector& p);
// The same for p - P: a world point seen from the viewer.
void transformViewerPointFixed(SFixedVertex& record, const SFixedVector& p);
// transformVertexFixed into list vertex i.
void transformListVertex(int i, const SFixedVector& p);
// Clip code and projection of list vertex i from its camera co-ordinates;
// z <= 0 marks it kClipOutside | kClipBehind alone.
void clipProjectListVertex(int i);
// Projection of list vertex i without a clip test (z = 0 marks it behind).
void projectVertex(int i);
// Screen height of a vertical extent h standing at the current model origin;
// -1 when it lies behind the eye.
int32_t projectedHeightFixed(int32_t h);

// ---------------------------------------------------------------- roots and lengths

// Euclidean distance; each difference is first cut to a signed 21-bit value.
int32_t fixedDistance(const SFixedVector& p, const SFixedVector& q);
int32_t fixedLength(const SFixedVector& v);
// Six Newton steps from n / 200 + 2; n < 1 is a fatal error.
int32_t integerSqrt(int32_t n);
// A vector of length about 0xFFFE (each component (c × 0x7FFF / L) × 2); the
// zero vector is a fatal error through integerSqrt.
SFixedVector normalizeFixedVector(const SFixedVector& v);
// A vector of length 65535 rounded to integers; zero stays zero.
SFixedVector normalizeToFixed(const SFixedVector& v);
