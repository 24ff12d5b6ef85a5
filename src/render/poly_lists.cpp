// The draw lists of the 3D front end: triangles of untransformed, pre-lit
// and pre-transformed vertices, line strips and points. With an active
// driver that exports the matching entry the arrays go to the driver as they
// are; otherwise the front end transforms the vertices into work vertices
// (the driver interface's 64-byte STLVertex, its word at offset 16 holding
// the clip code), lights or colours them, fogs them, clips the triangles
// against the view frustum, projects them, and hands the result to the
// driver's pre-transformed entry or to the software rasteriser.
//
// Work buffers: one software vertex list with room for kMaxListVertices
// vertices of the call followed by a separate batch area for the projected
// triangles that clipping produces, and the batch's index list. Triangles
// naming a vertex outside the call's vertices are dropped.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/math/fixed_point.h"
#include "foundation/system/fatal_error.h"
#include "gfx2d/draw2d.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/render_target.h"
#include "render/soft_raster.h"
#include "render/source_modules.h"

using namespace mini3d;

namespace {

// Batch of projected triangles: kept below the OpenGL driver's 5000-vertex
// limit so that every driver takes a whole batch.
constexpr int kBatchVertexRoom = 4998;
constexpr int kBatchIndexRoom = 4998;
constexpr int kListRoom = kMaxListVertices + kBatchVertexRoom;
// User-clip buffers: work vertices and indices.
constexpr int kUserClipVertexRoom = 10000;
constexpr int kUserClipIndexRoom = 30000;
// Pre-transformed vertices that one driver call scales by the resolution factor.
constexpr int kScaledTLRoom = 1024;
// Marks a work vertex whose values are not finite numbers; its triangles are dropped.
constexpr uint32_t kClipInvalid = 0x100;

STLVertex* gList = nullptr;  // the software vertex list (kListRoom vertices)
uint16_t gBatchIndices[kBatchIndexRoom];
int gBatchVertices = 0;
int gBatchIndexCount = 0;
STLVertex* gUserClipVertices = nullptr;
uint16_t* gUserClipIndices = nullptr;

inline uint32_t& workClipCode(STLVertex& v) { return v.unused16; }
inline uint32_t workClipCode(const STLVertex& v) { return v.unused16; }

STLVertex* batchStart() { return gList + kMaxListVertices; }

void ensureList() {
  if (gList) return;
  gList = static_cast<STLVertex*>(std::aligned_alloc(64, sizeof(STLVertex) * kListRoom));
  if (!gList) FATAL_ERROR_IN(kMini3DModule, "CMini3D::allocVertexList - Out of memory!");
}

void checkListCount(int count) {
  if (count > kMaxListVertices) FATAL_ERROR_IN(kMini3DModule, "CMini3D::polyList - Too many verticies : %d", count);
}

// Colour word 0xAARRGGBB into the work vertex's levels.
void colourFromWord(STLVertex& w, uint32_t colour) {
  w.b = float(colour & 0xFF) / 255.0f;
  w.g = float(colour >> 8 & 0xFF) / 255.0f;
  w.r = float(colour >> 16 & 0xFF) / 255.0f;
  w.a = float(colour >> 24) / 255.0f;
}

float fogAmount(float z) {
  if (!CMini3D::fogEnabled || !(z > gState.fogStart)) return 0.0f;
  if (z >= gState.fogEnd) return 1.0f;
  return unitClamp((z - gState.fogStart) * gState.fogScale);
}

bool finite(float v) { return std::isfinite(v); }

// Clip code of a camera-space point: perspective views test the sides
// against |z|, orthographic views against the half sizes.
uint32_t frustumCode(float x, float y, float z, const SRasterView& view) {
  const float sideX = view.orthographic ? view.halfWidth : std::fabs(z);
  const float sideY = view.orthographic ? view.halfHeight : std::fabs(z);
  uint32_t code = 0;
  if (x > sideX) code |= kClipXAboveZ;
  if (x < -sideX) code |= kClipXBelowNegZ;
  if (y > sideY) code |= kClipYAboveZ;
  if (y < -sideY) code |= kClipYBelowNegZ;
  if (view.orthographic ? z < view.nearZ : z <= view.nearZ) code |= kClipBehind;
  return code;
}

// Clip code of a camera-space work vertex and, when it is inside, its
// projection; values that are not finite numbers mark it invalid.
void recode(STLVertex& w, const SRasterView& view) {
  w.rhw = 0.0f;
  w.sx = w.sy = 0.0f;
  if (!finite(w.x) || !finite(w.y) || !finite(w.z)) {
    workClipCode(w) = kClipInvalid | kClipBehind;
    return;
  }
  uint32_t code = frustumCode(w.x, w.y, w.z, view);
  if (code == 0) {
    projectVertex(w, view);
    if (!finite(w.sx) || !finite(w.sy) || !finite(w.rhw)) code = kClipInvalid | kClipBehind;
  }
  workClipCode(w) = code;
}

// A point of the current object into a work vertex: d = p - T, camera
// coordinates d x R, clip code and projection.
void transformInto(float px, float py, float pz, STLVertex& w, const SRasterView& view) {
  const float* R = gCurrent->R;
  const float* T = gCurrent->T;
  const float dx = px - T[0], dy = py - T[1], dz = pz - T[2];
  w.x = dx * R[0] + dy * R[3] + dz * R[6];
  w.y = dx * R[1] + dy * R[4] + dz * R[7];
  w.z = dx * R[2] + dy * R[5] + dz * R[8];
  recode(w, view);
}

// Clip code of a pre-transformed vertex brought back into camera space.
uint32_t preTransformedCode(const STLVertex& w) {
  uint32_t code = 0;
  if (w.x > w.z) code |= kClipXAboveZ;
  if (w.x < -w.z) code |= kClipXBelowNegZ;
  if (w.y > w.z) code |= kClipYAboveZ;
  if (w.y < -w.z) code |= kClipYBelowNegZ;
  if (w.z <= 0.0f) code |= kClipBehind;
  return code;
}

// Whether every index of the call names one of its vertices. Every list
// passes through here, so the indices are compared eight at a time and the
// rest one by one.
using Index8 = uint16_t __attribute__((vector_size(16)));

bool indicesInRange(const uint16_t* indices, int triangleCount, int vertexCount) {
  const int n = triangleCount * 3;
  if (n <= 0 || vertexCount > 0xFFFF) return true;  // a 16-bit index always names one of them
  if (vertexCount <= 0) return false;
  const uint16_t limit = uint16_t(vertexCount);
  const Index8 limits = {limit, limit, limit, limit, limit, limit, limit, limit};
  Index8 outside8 = {};
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    Index8 block;
    std::memcpy(&block, indices + i, sizeof block);
    outside8 |= (Index8)(block >= limits);
  }
  uint16_t outside = 0;
  for (int k = 0; k < 8; ++k) outside |= outside8[k];
  for (; i < n; ++i) outside |= uint16_t(indices[i] >= limit);
  return outside == 0;
}

bool usableCall(const void* vertices, int vertexCount, const uint16_t* indices, int triangleCount) {
  return vertices && indices && vertexCount > 0 && triangleCount > 0;
}

// The step every draw starts with: the transform to the driver, the flag
// word, and the span state for the software path.
uint32_t beginDraw() {
  CMini3D::sendTransform();
  const uint32_t flags = CMini3D::polygonFlags();
  setSpanState(flags);
  return flags;
}

// Every call of the three triangle lists counts, one that draws nothing too.
void countDraw(int vertexCount, int triangleCount) {
  ++CMini3D::statListDraws;
  CMini3D::statVertices += vertexCount;
  CMini3D::statTriangles += triangleCount;
}

// ---------------------------------------------------------------- batch

void rasteriseBatch() {
  const STLVertex* v = batchStart();
  for (int i = 0; i + 2 < gBatchIndexCount; i += 3)
    CMini3D::rasteriseTriangle(v[gBatchIndices[i]], v[gBatchIndices[i + 1]], v[gBatchIndices[i + 2]],
                               CMini3D::cullingMode);
}

void flushBatch(uint32_t flags) {
  if (gBatchIndexCount >= 3 && gBatchVertices >= 3) {
    if (driverHas(gDriverTable.APIDLLpolyListTL))
      gDriverTable.APIDLLpolyListTL(batchStart(), gBatchVertices, gBatchIndices, gBatchIndexCount / 3, flags);
    else
      rasteriseBatch();
  }
  gBatchVertices = 0;
  gBatchIndexCount = 0;
}

void appendTriangle(const STLVertex& a, const STLVertex& b, const STLVertex& c, uint32_t flags) {
  if (cullsPrimitive(a, b, c, CMini3D::cullingMode)) return;
  if (gBatchVertices + 3 > kBatchVertexRoom || gBatchIndexCount + 3 > kBatchIndexRoom) flushBatch(flags);
  STLVertex* out = batchStart() + gBatchVertices;
  out[0] = a;
  out[1] = b;
  out[2] = c;
  for (int k = 0; k < 3; ++k) gBatchIndices[gBatchIndexCount++] = uint16_t(gBatchVertices++);
}

// Clips one triangle against the frustum and appends what is left.
void clipTriangle(const STLVertex& a, const STLVertex& b, const STLVertex& c, uint32_t flags, const SRasterView& view) {
  const uint32_t ca = workClipCode(a), cb = workClipCode(b), cc = workClipCode(c);
  if ((ca | cb | cc) & kClipInvalid) return;
  if (ca & cb & cc) return;
  if ((ca | cb | cc) == 0) {
    appendTriangle(a, b, c, flags);
    return;
  }
  const STLVertex triangle[3] = {a, b, c};
  STLVertex clipped[kMaxClippedVertices];
  const int n = clipPolygonToView(triangle, 3, clipped, view);
  if (n < 3) return;
  for (int i = 0; i < n; ++i) {
    if (!finite(clipped[i].sx) || !finite(clipped[i].sy) || !finite(clipped[i].rhw)) return;
    workClipCode(clipped[i]) = 0;  // inside now, and projected
  }
  for (int i = 1; i + 1 < n; ++i) appendTriangle(clipped[0], clipped[i], clipped[i + 1], flags);
}

// Submits a list of work vertices: clipped through the batch when any clip
// code is set or an index is out of range, else in one step.
int submit(STLVertex* work, int count, const uint16_t* indices, int triangleCount, uint32_t anyCode, bool indicesValid,
           uint32_t flags) {
  const SRasterView view = rasterView();
  if (flags & kPolyProjectedTexture) generateProjectedTexture(work, count);
  if (anyCode != 0 || !indicesValid) {
    for (int t = 0; t < triangleCount; ++t) {
      const uint16_t i0 = indices[t * 3], i1 = indices[t * 3 + 1], i2 = indices[t * 3 + 2];
      if (i0 >= count || i1 >= count || i2 >= count) continue;
      clipTriangle(work[i0], work[i1], work[i2], flags, view);
    }
    flushBatch(flags);
    return 1;
  }
  if (driverHas(gDriverTable.APIDLLpolyListTL))
    return gDriverTable.APIDLLpolyListTL(work, count, indices, triangleCount, flags);
  for (int t = 0; t < triangleCount; ++t)
    CMini3D::rasteriseTriangle(work[indices[t * 3]], work[indices[t * 3 + 1]], work[indices[t * 3 + 2]],
                               CMini3D::cullingMode);
  return 1;
}

// ---------------------------------------------------------------- user clip plane

void ensureUserClipBuffers() {
  if (gUserClipVertices) return;
  gUserClipVertices = static_cast<STLVertex*>(std::aligned_alloc(64, sizeof(STLVertex) * kUserClipVertexRoom));
  gUserClipIndices = new (std::nothrow) uint16_t[kUserClipIndexRoom];
  if (!gUserClipVertices || !gUserClipIndices)
    FATAL_ERROR_IN(kMini3DModule, "CMini3D::userClipPolyList - Out of memory");
}

// The user plane in camera space: a camera point c is at world c x inverse + camera position.
void cameraSpacePlane(float plane[4]) {
  const float* n = gUserClip.plane;
  const float* inv = gCamera.inverse;
  for (int i = 0; i < 3; ++i) plane[i] = inv[i * 3] * n[0] + inv[i * 3 + 1] * n[1] + inv[i * 3 + 2] * n[2];
  plane[3] = n[0] * gCamera.position.x + n[1] * gCamera.position.y + n[2] * gCamera.position.z + n[3];
}

STLVertex lerpWork(const STLVertex& p, const STLVertex& q, float t) {
  STLVertex r = p;
  r.x = p.x + (q.x - p.x) * t;
  r.y = p.y + (q.y - p.y) * t;
  r.z = p.z + (q.z - p.z) * t;
  r.u = p.u + (q.u - p.u) * t;
  r.v = p.v + (q.v - p.v) * t;
  r.b = p.b + (q.b - p.b) * t;
  r.g = p.g + (q.g - p.g) * t;
  r.r = p.r + (q.r - p.r) * t;
  r.a = p.a + (q.a - p.a) * t;
  r.fog = p.fog + (q.fog - p.fog) * t;
  return r;
}

int userClipPolyList(STLVertex* work, int count, const uint16_t* indices, int triangleCount, uint32_t flags) {
  ensureUserClipBuffers();
  const SRasterView view = rasterView();
  float plane[4];
  cameraSpacePlane(plane);
  int vertices = 0, indexCount = 0;
  uint32_t anyCode = 0;
  for (int t = 0; t < triangleCount; ++t) {
    const uint16_t* tri = indices + t * 3;
    if (tri[0] >= count || tri[1] >= count || tri[2] >= count) continue;
    // The part of the triangle on the kept side, the plane itself included:
    // a corner on the plane stays as it is, an edge emits its crossing only
    // where its ends lie strictly on opposite sides. One triangle keeps at
    // most four corners (a crossing pair needs an inside-to-outside edge,
    // and a triangle has at most one).
    STLVertex kept[4];
    int n = 0;
    float distance[3];
    bool strictlyInside = false, invalid = false;
    for (int e = 0; e < 3; ++e) {
      const STLVertex& p = work[tri[e]];
      invalid = invalid || (workClipCode(p) & kClipInvalid);
      distance[e] = plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
      strictlyInside = strictlyInside || distance[e] > 0.0f;
    }
    if (invalid || !strictlyInside) continue;
    for (int e = 0; e < 3; ++e) {
      const STLVertex& p = work[tri[e]];
      const STLVertex& q = work[tri[(e + 1) % 3]];
      const float dp = distance[e], dq = distance[(e + 1) % 3];
      if (dp >= 0.0f) kept[n++] = p;
      if ((dp > 0.0f && dq < 0.0f) || (dp < 0.0f && dq > 0.0f)) {
        // An edge that crosses the plane and yet runs parallel to it in
        // floating point (distances too large to compare) has no crossing.
        const float t = dp / (dp - dq);
        if (!(t >= 0.0f && t <= 1.0f)) FATAL_ERROR_IN(kMini3DModule, "Bad clip!");
        kept[n++] = lerpWork(p, q, t);
      }
    }
    if (n < 3) continue;
    if (vertices + n > kUserClipVertexRoom || indexCount + (n - 2) * 3 > kUserClipIndexRoom) {
      submit(gUserClipVertices, vertices, gUserClipIndices, indexCount / 3, anyCode, true, flags);
      vertices = indexCount = 0;
      anyCode = 0;
    }
    for (int i = 0; i < n; ++i) {
      STLVertex& w = gUserClipVertices[vertices + i];
      w = kept[i];
      recode(w, view);
      anyCode |= workClipCode(w);
    }
    for (int i = 1; i + 1 < n; ++i) {
      gUserClipIndices[indexCount++] = uint16_t(vertices);
      gUserClipIndices[indexCount++] = uint16_t(vertices + i);
      gUserClipIndices[indexCount++] = uint16_t(vertices + i + 1);
    }
    vertices += n;
  }
  if (indexCount > 0) submit(gUserClipVertices, vertices, gUserClipIndices, indexCount / 3, anyCode, true, flags);
  return 1;
}

// Software path shared by the two lists of untransformed vertices.
int submitOrUserClip(int count, const uint16_t* indices, int triangleCount, uint32_t anyCode, bool indicesValid,
                     uint32_t flags) {
  if (gUserClip.enabled) return userClipPolyList(gList, count, indices, triangleCount, flags);
  return submit(gList, count, indices, triangleCount, anyCode, indicesValid, flags);
}

// ---------------------------------------------------------------- lines and points

// A float screen coordinate as an integer, kept within the 2D layer's reach.
int pixelCoordinate(float v) {
  if (!(v == v)) return 0;
  if (v > 1.0e6f) return 1000000;
  if (v < -1.0e6f) return -1000000;
  return int(v);
}

// The palette index nearest a colour word (the 2D layer draws in palette colours).
int paletteIndexOf(uint32_t colour) {
  const uint32_t r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
  return gQuickColorMap[(r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3)];
}

void draw2DLine(float x1, float y1, float x2, float y2, uint32_t colour) {
  const int saved = gCurrentColor;
  gCurrentColor = paletteIndexOf(colour);
  drawClippedLine(pixelCoordinate(x1), pixelCoordinate(y1), pixelCoordinate(x2), pixelCoordinate(y2));
  gCurrentColor = saved;
}

void plot2D(float x, float y, uint32_t colour) {
  if (!(x >= gViewport.left && x <= gViewport.right && y >= gViewport.top && y <= gViewport.bottom)) return;
  const int saved = gCurrentColor;
  gCurrentColor = paletteIndexOf(colour);
  putPixel(int(x), int(y));
  gCurrentColor = saved;
}

// Signed distance of a camera point outside side plane k (x = z, x = -z, y = z, y = -z); positive outside.
float outside(const STLVertex& v, int k) {
  switch (k) {
    case 0:
      return v.x - v.z;
    case 1:
      return -v.x - v.z;
    case 2:
      return v.y - v.z;
    default:
      return -v.y - v.z;
  }
}

// Moves the end p of the segment p-q onto every side plane it lies beyond.
void pullOntoPlanes(STLVertex& p, const STLVertex& q) {
  for (int k = 0; k < 4; ++k) {
    const float dp = outside(p, k);
    if (!(dp > 0.0f)) continue;
    const float dq = outside(q, k);
    if (!(dq < dp)) return;  // q lies at least as far out: nothing to meet
    const float t = dp / (dp - dq);
    p.x += (q.x - p.x) * t;
    p.y += (q.y - p.y) * t;
    p.z += (q.z - p.z) * t;
  }
}

// Within the four side planes (with a little room for rounding) and in front of the eye.
bool insideSides(const STLVertex& v) {
  const float slack = 1.0e-4f * std::fabs(v.z) + 1.0e-6f;
  return v.z > 0.0f && v.x <= v.z + slack && -v.x <= v.z + slack && v.y <= v.z + slack && -v.y <= v.z + slack;
}

SD3DTLVertex lineEnd(const STLVertex& w, const SLitVertex& source) {
  const SViewport& vp = gViewport;
  float sx = w.x * vp.halfWidth / w.z + vp.centreX;
  float sy = w.y * vp.negHalfHeight / w.z + vp.centreY;
  if (sx > vp.right - 1.0f) sx = vp.right - 1.0f;
  if (sy > vp.bottom - 1.0f) sy = vp.bottom - 1.0f;
  if (sx < vp.left) sx = vp.left;
  if (sy < vp.top) sy = vp.top;
  return SD3DTLVertex{sx, sy, w.z, 1.0f / w.z, source.color, source.unused20, source.u, source.v};
}

// The corners of a quad drawn as two triangles (six indices), in order
// round it: the first triangle's corners with the fourth put into the edge
// that the second triangle shares with it. False when the two triangles make
// no quad.
bool quadCorners(const uint16_t* six, int order[4]) {
  const int a = six[0], b = six[1], c = six[2];
  if (a == b || b == c || a == c) return false;
  auto inSecond = [six](int k) { return six[3] == k || six[4] == k || six[5] == k; };
  int d = -1, fresh = 0;
  for (int k = 3; k < 6; ++k)
    if (six[k] != a && six[k] != b && six[k] != c) {
      d = six[k];
      ++fresh;
    }
  const int shared = int(inSecond(a)) + inSecond(b) + inSecond(c);
  if (fresh != 1 || shared != 2) return false;
  order[0] = a, order[1] = b, order[2] = c, order[3] = d;  // shared edge a-c
  if (!inSecond(a)) {                                      // shared edge b-c: a, b, d, c
    order[2] = d;
    order[3] = c;
  } else if (!inSecond(c)) {  // shared edge a-b: a, d, b, c
    order[1] = d;
    order[2] = b;
    order[3] = c;
  }
  return true;
}

// Whether the triangles, taken in pairs, are quads that share no vertex
// with one another (a single quad, or a row of buttons or glyphs).
bool isListOfQuads(const uint16_t* indices, int triangleCount) {
  if (triangleCount < 2 || triangleCount % 2 != 0) return false;
  static int32_t used[kMaxListVertices];  // the pass that last took each vertex
  static int32_t pass = 0;
  if (++pass == INT32_MAX) {
    std::memset(used, 0, sizeof used);
    pass = 1;
  }
  for (int q = 0; q < triangleCount / 2; ++q) {
    int order[4];
    if (!quadCorners(indices + q * 6, order)) return false;
    for (int k : order) {
      if (used[k] == pass) return false;
      used[k] = pass;
    }
  }
  return true;
}

}  // namespace

void mini3d::freeListBuffers() {
  std::free(gList);
  gList = nullptr;
  std::free(gUserClipVertices);
  gUserClipVertices = nullptr;
  delete[] gUserClipIndices;
  gUserClipIndices = nullptr;
  gBatchVertices = gBatchIndexCount = 0;
}

void CMini3D::transformVertex(const CVector& position, STLVertex& work) {
  transformInto(position.x, position.y, position.z, work, rasterView());
}

bool CMini3D::projectInFront(const CVector& position, STLVertex& work) {
  const SRasterView view = rasterView();
  transformInto(position.x, position.y, position.z, work, view);
  const uint32_t sides = kClipXAboveZ | kClipXBelowNegZ | kClipYAboveZ | kClipYBelowNegZ;
  const uint32_t code = workClipCode(work);
  if (code & ~sides) return false;
  if (code != 0) projectVertex(work, view);
  return finite(work.sx) && finite(work.sy);
}

// ---------------------------------------------------------------- triangles

int CMini3D::polyList(const SVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount) {
  if (memoryTargetActive) return memoryTargetPolyList(vertices, vertexCount, indices, triangleCount);
  const uint32_t flags = beginDraw();
  countDraw(vertexCount, triangleCount);
  if (!usableCall(vertices, vertexCount, indices, triangleCount)) return 0;
  updateDynamicLights(0);
  const bool indicesValid = indicesInRange(indices, triangleCount, vertexCount);
  // A driver that lights its untransformed vertices itself and cannot switch
  // that off would light what is drawn with lighting off: then the vertices
  // take this path, unlit, as in the software renderer.
  const bool driverLightsAsAsked = lightingEnabled || driverHas(gDriverTable.APIDLLenableLighting);
  if (indicesValid && driverLightsAsAsked && driverHas(gDriverTable.APIDLLpolyList))
    return gDriverTable.APIDLLpolyList(vertices, vertexCount, indices, triangleCount, flags);
  ensureList();
  checkListCount(vertexCount);
  const SRasterView view = rasterView();
  uint32_t anyCode = 0;
  float colour[4];
  for (int i = 0; i < vertexCount; ++i) {
    const SVertex& s = vertices[i];
    STLVertex& w = gList[i];
    transformInto(s.x, s.y, s.z, w, view);
    w.u = s.u;
    w.v = s.v;
    if (!finite(s.u) || !finite(s.v)) workClipCode(w) = kClipInvalid | kClipBehind;
    if (lightingEnabled) {
      lightVertex(s, colour);
      w.b = colour[0];
      w.g = colour[1];
      w.r = colour[2];
      w.a = colour[3];
    } else {
      w.b = w.g = w.r = w.a = 1.0f;
    }
    w.fog = fogAmount(w.z);
    w.projectiveW = 0.0f;
    w.unused60 = 0;
    anyCode |= workClipCode(w);
  }
  return submitOrUserClip(vertexCount, indices, triangleCount, anyCode, indicesValid, flags);
}

int CMini3D::polyListD3DL(const SLitVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount) {
  if (memoryTargetActive) {
    // The silhouette needs positions only.
    if (!vertices || vertexCount <= 0) return 0;
    std::vector<SVertex> positions(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) positions[size_t(i)] = SVertex{vertices[i].x, vertices[i].y, vertices[i].z, 0, 0, 0, 0, 0};
    return memoryTargetPolyList(positions.data(), vertexCount, indices, triangleCount);
  }
  const uint32_t flags = beginDraw();
  countDraw(vertexCount, triangleCount);
  if (!usableCall(vertices, vertexCount, indices, triangleCount)) return 0;
  const bool indicesValid = indicesInRange(indices, triangleCount, vertexCount);
  if (indicesValid && driverHas(gDriverTable.APIDLLpolyListD3DL))
    return gDriverTable.APIDLLpolyListD3DL(vertices, vertexCount, indices, triangleCount, flags);
  ensureList();
  checkListCount(vertexCount);
  const SRasterView view = rasterView();
  uint32_t anyCode = 0;
  for (int i = 0; i < vertexCount; ++i) {
    const SLitVertex& s = vertices[i];
    STLVertex& w = gList[i];
    transformInto(s.x, s.y, s.z, w, view);
    w.u = s.u;
    w.v = s.v;
    if (!finite(s.u) || !finite(s.v)) workClipCode(w) = kClipInvalid | kClipBehind;
    colourFromWord(w, s.color);
    w.fog = fogAmount(w.z);
    w.projectiveW = 0.0f;
    w.unused60 = 0;
    anyCode |= workClipCode(w);
  }
  return submitOrUserClip(vertexCount, indices, triangleCount, anyCode, indicesValid, flags);
}

int CMini3D::polyListD3DTL(const SD3DTLVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount) {
  if (memoryTargetActive) return memoryTargetPolyListTL(vertices, vertexCount, indices, triangleCount);
  const uint32_t flags = beginDraw();
  countDraw(vertexCount, triangleCount);
  if (!usableCall(vertices, vertexCount, indices, triangleCount)) return 0;
  const bool indicesValid = indicesInRange(indices, triangleCount, vertexCount);
  if (indicesValid && driverHas(gDriverTable.APIDLLpolyListD3DTL)) {
    // The driver takes screen pixels: the resolution factor is applied here,
    // as the software path applies it.
    if (resolutionFactor != 1.0f && vertexCount <= kScaledTLRoom) {
      static SD3DTLVertex scaled[kScaledTLRoom];
      for (int i = 0; i < vertexCount; ++i) {
        scaled[i] = vertices[i];
        scaled[i].sx *= resolutionFactor;
        scaled[i].sy *= resolutionFactor;
      }
      return gDriverTable.APIDLLpolyListD3DTL(scaled, vertexCount, indices, triangleCount, flags);
    }
    return gDriverTable.APIDLLpolyListD3DTL(vertices, vertexCount, indices, triangleCount, flags);
  }
  ensureList();
  checkListCount(vertexCount);
  // Overlay pictures lie half a pixel left of their first column (a picture
  // of the whole 640-wide overlay spans -0.5 .. 639.5), and the software
  // rasteriser takes a column when its middle lies inside the edges. For it,
  // positions across are scaled about the middle of the first column:
  // scaled about 0, such a picture would stop (f - 1) / 2 pixels short of
  // the middle of the screen's last column and leave that column out. Rows
  // are taken by the edges' whole parts, which the scaling keeps as they are
  // at 640 x 480. A driver's rasteriser gets the positions as they scale.
  const float f = resolutionFactor, centring = gDriverActive ? 0.0f : 0.5f * (f - 1.0f);
  const SViewport& vp = gViewport;
  uint32_t anyCode = 0;
  for (int i = 0; i < vertexCount; ++i) {
    const SD3DTLVertex& s = vertices[i];
    STLVertex& w = gList[i];
    const float sx = f * s.sx + centring, sy = f * s.sy;
    w.x = (sx - vp.centreX) * s.z / vp.halfWidth;
    w.y = (sy - vp.centreY) * s.z / vp.negHalfHeight;
    w.z = s.z;
    w.rhw = s.rhw;
    w.sx = sx;
    w.sy = sy;
    w.u = s.u;
    w.v = s.v;
    colourFromWord(w, s.diffuse);
    w.fog = 0.0f;
    w.projectiveW = 0.0f;
    w.unused60 = 0;
    uint32_t code = preTransformedCode(w);
    if (!finite(w.x) || !finite(w.y) || !finite(w.z) || !finite(sx) || !finite(sy) || !finite(s.rhw) || !finite(s.u) ||
        !finite(s.v))
      code = kClipInvalid | kClipBehind;
    workClipCode(w) = code;
    anyCode |= code;
  }
  if (!gDriverActive && indicesValid && isListOfQuads(indices, triangleCount)) {
    // Each quad is one four-sided polygon: split into its two triangles,
    // each spread over its own span, a picture drawn pixel for texel would
    // break along the diagonal they share.
    int result = 1;
    for (int q = 0; q < triangleCount / 2; ++q) {
      int order[4];
      quadCorners(indices + q * 6, order);
      const STLVertex polygon[4] = {gList[order[0]], gList[order[1]], gList[order[2]], gList[order[3]]};
      const uint32_t code = workClipCode(polygon[0]) | workClipCode(polygon[1]) | workClipCode(polygon[2]) |
                            workClipCode(polygon[3]);
      if (code & kClipInvalid)
        result = 0;
      else if (code)
        clipRasterisePolygon(polygon, 4, cullingMode, rasterView());
      else
        rasterisePolygon(polygon, 4, cullingMode);
    }
    return result;
  }
  return submit(gList, vertexCount, indices, triangleCount, anyCode, indicesValid, flags);
}

// ---------------------------------------------------------------- lines

void CMini3D::lineListD3DL(const SLitVertex* vertices, int count) {
  const uint32_t flags = beginDraw();
  if (!vertices || count < 2) return;
  if (driverHas(gDriverTable.APIDLLlineListD3DL)) {
    gDriverTable.APIDLLlineListD3DL(vertices, count, flags);
    return;
  }
  if (gDriverActive && !gDriverTable.APIDLLlineListD3DTL) return;
  const SRasterView view = rasterView();
  STLVertex previous;
  transformInto(vertices[0].x, vertices[0].y, vertices[0].z, previous, view);
  for (int i = 0; i + 1 < count; ++i) {
    STLVertex current;
    transformInto(vertices[i + 1].x, vertices[i + 1].y, vertices[i + 1].z, current, view);
    STLVertex a = previous, b = current;
    previous = current;
    const uint32_t ca = workClipCode(a), cb = workClipCode(b);
    if ((ca | cb) & kClipInvalid) return;
    if (ca & cb) continue;
    if (ca | cb) {
      pullOntoPlanes(a, b);
      pullOntoPlanes(b, a);
      if (!insideSides(a) || !insideSides(b)) return;  // the rest of the strip is not drawn
    }
    SD3DTLVertex ends[2] = {lineEnd(a, vertices[i]), lineEnd(b, vertices[i + 1])};
    if (gDriverActive)
      gDriverTable.APIDLLlineListD3DTL(ends, 2, flags);
    else
      draw2DLine(ends[0].sx, ends[0].sy, ends[1].sx, ends[1].sy, vertices[i].color);
  }
}

void CMini3D::lineListD3DTL(SD3DTLVertex* vertices, int count) {
  const uint32_t flags = beginDraw();
  if (!vertices || count < 2) return;
  if (gDriverActive) {
    if (gDriverTable.APIDLLlineListD3DTL) gDriverTable.APIDLLlineListD3DTL(vertices, count, flags);
    return;
  }
  for (int i = 0; i + 1 < count; ++i)
    draw2DLine(vertices[i].sx, vertices[i].sy, vertices[i + 1].sx, vertices[i + 1].sy, vertices[i].diffuse);
}

// ---------------------------------------------------------------- points

void CMini3D::dotListD3DL(const SLitVertex* vertices, int count) {
  const uint32_t flags = beginDraw();
  if (!vertices || count < 1) return;
  if (driverHas(gDriverTable.APIDLLdotListD3DL)) {
    gDriverTable.APIDLLdotListD3DL(vertices, count, flags);
    return;
  }
  if (gDriverActive && !gDriverTable.APIDLLdotListD3DTL) return;
  const SRasterView view = rasterView();
  for (int i = 0; i < count; ++i) {
    STLVertex w;
    transformInto(vertices[i].x, vertices[i].y, vertices[i].z, w, view);
    if (workClipCode(w) != 0) continue;
    SD3DTLVertex point = {w.sx, w.sy, w.z, w.rhw, vertices[i].color, 0, vertices[i].u, vertices[i].v};
    if (gDriverActive)
      gDriverTable.APIDLLdotListD3DTL(&point, 1, flags);
    else
      plot2D(point.sx, point.sy, point.diffuse);
  }
}

void CMini3D::dotListD3DTL(SD3DTLVertex* vertices, int count) {
  const uint32_t flags = beginDraw();
  if (!vertices || count < 1) return;
  if (gDriverActive) {
    if (gDriverTable.APIDLLdotListD3DTL) gDriverTable.APIDLLdotListD3DTL(vertices, count, flags);
    return;
  }
  for (int i = 0; i < count; ++i) plot2D(vertices[i].sx, vertices[i].sy, vertices[i].diffuse);
}

// ---------------------------------------------------------------- user clip plane

void CMini3D::setUserClipPlane(float a, float b, float c, float d) {
  gUserClip.plane[0] = a;
  gUserClip.plane[1] = b;
  gUserClip.plane[2] = c;
  gUserClip.plane[3] = d;
}

void CMini3D::enableUserClip() { gUserClip.enabled = 1; }

void CMini3D::disableUserClip() { gUserClip.enabled = 0; }
