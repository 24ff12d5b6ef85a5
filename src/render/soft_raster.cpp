#include "render/soft_raster.h"

#include <algorithm>
#include <cmath>

#include "foundation/system/clock.h"
#include "render/mini3d.h"
#include "render/screen.h"

namespace {

// Screen positions are kept within this many pixels of the origin, so that
// 16.16 positions and the row loop stay in range.
constexpr float kMaxScreenCoordinate = 16384.0f;

// How near (in pixels) a clipped corner must come to a view edge to be
// taken as lying on it: far above the rounding of a cut (about 1e-4 at
// 640 pixels), far below anything a picture shows.
constexpr float kEdgeSnap = 1.0f / 256.0f;

constexpr double kScaleX = 65536.0;
constexpr double kScaleLevel = 65535.0;
constexpr double kScaleUV = 16777216.0;       // 2^24
constexpr double kScaleDepth = 2147483648.0;  // 2^31

// Truncates toward zero; values beyond the 32-bit range saturate, not-a-number gives 0.
int32_t toFixed(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return int32_t(value);
}

// Truncates toward zero and keeps the low 32 bits: texture coordinates wrap
// as the texture repeats.
int32_t toFixedWrapped(double value) {
  if (!(value == value) || std::fabs(value) >= 9.0e18) return 0;
  return int32_t(uint32_t(uint64_t(int64_t(value))));
}

double level(float value) { return std::clamp(double(value), 0.0, 1.0); }

bool onScreenPlane(const STLVertex& v) {
  return std::isfinite(v.sx) && std::isfinite(v.sy) && std::fabs(v.sx) <= kMaxScreenCoordinate &&
         std::fabs(v.sy) <= kMaxScreenCoordinate;
}

// Start and step of one interpolated value of an edge.
template <typename Convert>
void interpolate(int32_t& start, int32_t& step, double a0, double a1, double g, double inverse, double scale,
                 Convert convert) {
  start = convert((a0 + (a1 - a0) * g) * scale);
  step = convert((a1 - a0) * inverse * scale);
}

// ---------------------------------------------------------------- clipping

// Signed distance of a vertex inside one of the five view planes (inside >= 0,
// the near plane of a perspective view strictly > 0).
double planeDistance(const STLVertex& v, int plane, const SRasterView& view) {
  const double sideX = view.orthographic ? view.halfWidth : v.z;
  const double sideY = view.orthographic ? view.halfHeight : v.z;
  switch (plane) {
    case 0:
      return sideX - v.x;
    case 1:
      return v.x + sideX;
    case 2:
      return sideY - v.y;
    case 3:
      return v.y + sideY;
    default:
      return double(v.z) - view.nearZ;
  }
}

bool inside(double distance, int plane, const SRasterView& view) {
  return plane == 4 && !view.orthographic ? distance > 0 : distance >= 0;
}

STLVertex lerpVertex(const STLVertex& a, const STLVertex& b, float t) {
  STLVertex out = a;
  auto mix = [t](float p, float q) { return p + (q - p) * t; };
  out.x = mix(a.x, b.x);
  out.y = mix(a.y, b.y);
  out.z = mix(a.z, b.z);
  out.u = mix(a.u, b.u);
  out.v = mix(a.v, b.v);
  out.b = mix(a.b, b.b);
  out.g = mix(a.g, b.g);
  out.r = mix(a.r, b.r);
  out.a = mix(a.a, b.a);
  out.fog = mix(a.fog, b.fog);
  out.projectiveW = mix(a.projectiveW, b.projectiveW);
  return out;
}

// One Sutherland-Hodgman pass; returns the vertices kept (at most kMaxClippedVertices).
int clipAgainst(const STLVertex* in, int count, STLVertex* out, int plane, const SRasterView& view) {
  int kept = 0;
  auto emit = [&](const STLVertex& v) {
    if (kept < kMaxClippedVertices) out[kept++] = v;
  };
  for (int i = 0; i < count; ++i) {
    const STLVertex& prev = in[(i + count - 1) % count];
    const STLVertex& cur = in[i];
    const double dp = planeDistance(prev, plane, view), dc = planeDistance(cur, plane, view);
    const bool prevIn = inside(dp, plane, view), curIn = inside(dc, plane, view);
    if (prevIn && curIn) {
      emit(cur);
    } else if (prevIn != curIn) {
      emit(lerpVertex(prev, cur, float(dp / (dp - dc))));
      if (curIn) emit(cur);
    }
  }
  return kept;
}

}  // namespace

// ---------------------------------------------------------------- edges and scan loop

int cullsPrimitive(const STLVertex& p0, const STLVertex& p1, const STLVertex& p2, int cullingMode) {
  const double a = (double(p1.sx) - p0.sx) * (double(p2.sy) - p1.sy);
  const double b = (double(p1.sy) - p0.sy) * (double(p2.sx) - p1.sx);
  if (cullingMode == kCullModeA) return a <= b;
  if (cullingMode == kCullModeB) return a >= b;
  return 0;
}

void resetEdgeTable(SEdgeTable& table) {
  table.count = 0;
  table.lowestRow = kScreenRowTableMin;
  table.highestRow = 0;
}

void addEdge(SEdgeTable& table, const STLVertex& p, const STLVertex& q) {
  const STLVertex& a = q.sy < p.sy ? q : p;
  const STLVertex& b = q.sy < p.sy ? p : q;
  const double y0 = a.sy, y1 = b.sy;
  const int32_t firstRow = toFixed(y0), endRow = toFixed(y1);
  if (firstRow == endRow || table.count >= kMaxRasterEdges) return;
  table.lowestRow = std::min(table.lowestRow, firstRow);
  table.highestRow = std::max(table.highestRow, endRow);

  const double dy = y1 - y0;
  const double inverse = dy >= 1.0 ? 1.0 / dy : 0.0;
  // Every edge starts with its values at the bottom of its first row
  // (y = first row + 1). An edge shorter than a row reaches that line too
  // (it ends below it), so it takes them there as well, not at its top: a
  // sliver of a far tile then holds its own depth, not its far corner's.
  // It never steps.
  const double g = (double(firstRow) + 1.0 - y0) * (dy >= 1.0 ? inverse : 1.0 / dy);
  SScanEdge& e = table.edges[table.count++];
  e.firstRow = firstRow;
  e.endRow = endRow;
  interpolate(e.x, e.xStep, a.sx, b.sx, g, inverse, kScaleX, toFixed);
  e.x = int32_t(uint32_t(e.x) + 0x8000u);
  interpolate(e.red, e.redStep, level(a.r), level(b.r), g, inverse, kScaleLevel, toFixed);
  interpolate(e.green, e.greenStep, level(a.g), level(b.g), g, inverse, kScaleLevel, toFixed);
  interpolate(e.blue, e.blueStep, level(a.b), level(b.b), g, inverse, kScaleLevel, toFixed);
  interpolate(e.u, e.uStep, a.u, b.u, g, inverse, kScaleUV, toFixedWrapped);
  interpolate(e.v, e.vStep, a.v, b.v, g, inverse, kScaleUV, toFixedWrapped);
  interpolate(e.z, e.zStep, a.rhw, b.rhw, g, inverse, kScaleDepth, toFixed);
  interpolate(e.fog, e.fogStep, level(a.fog), level(b.fog), g, inverse, kScaleLevel, toFixed);
  interpolate(e.alpha, e.alphaStep, level(a.a), level(b.a), g, inverse, kScaleLevel, toFixed);
}

SScanEdge* findEdgeStartingAt(SEdgeTable& table, int row, const SScanEdge* excluded) {
  for (int i = 0; i < table.count; ++i)
    if (table.edges[i].firstRow == row && &table.edges[i] != excluded) return &table.edges[i];
  return nullptr;
}

void scanEdges(SEdgeTable& table, SpanRoutine filler) {
  SScanEdge* left = findEdgeStartingAt(table, table.lowestRow, nullptr);
  SScanEdge* right = left ? findEdgeStartingAt(table, table.lowestRow, left) : nullptr;
  if (!left || !right || !filler) return;
  for (int row = table.lowestRow; row < table.highestRow; ++row) {
    if (row >= left->endRow && !(left = findEdgeStartingAt(table, row, right))) return;
    if (row >= right->endRow && !(right = findEdgeStartingAt(table, row, left))) return;
    filler(row, *left, *right);
    advanceScanEdge(*left);
    advanceScanEdge(*right);
  }
}

SpanRoutine currentSpanFiller() {
  if (gMmxAvailable) return gScreenBpp == 32 ? fillSpan32 : fillSpan16;
  return gScreenBpp == 32 ? fillSpanPlain32 : fillSpanPlain16;
}

// ---------------------------------------------------------------- primitives

void CMini3D::rasteriseTriangle(const STLVertex& a, const STLVertex& b, const STLVertex& c, int cullingMode) {
  if (!onScreenPlane(a) || !onScreenPlane(b) || !onScreenPlane(c)) return;
  if (cullsPrimitive(a, b, c, cullingMode)) return;
  SEdgeTable table;
  resetEdgeTable(table);
  addEdge(table, a, b);
  addEdge(table, b, c);
  addEdge(table, c, a);
  scanEdges(table, currentSpanFiller());
}

void CMini3D::rasterisePolygon(const STLVertex* vertices, int count, int cullingMode) {
  if (!vertices || count < 3) return;
  count = std::min(count, kMaxRasterEdges);
  for (int i = 0; i < count; ++i)
    if (!onScreenPlane(vertices[i])) return;
  if (cullsPrimitive(vertices[0], vertices[1], vertices[2], cullingMode)) return;
  SEdgeTable table;
  resetEdgeTable(table);
  for (int i = 0; i < count; ++i) addEdge(table, vertices[i], vertices[(i + 1) % count]);
  scanEdges(table, currentSpanFiller());
}

void projectVertex(STLVertex& v, const SRasterView& view) {
  v.rhw = v.z != 0.0f ? 1.0f / v.z : 0.0f;
  if (view.orthographic) {
    v.sx = v.x + view.centreX;
    v.sy = view.centreY - v.y;
  } else {
    v.sx = v.x * view.halfWidth * v.rhw + view.centreX;
    v.sy = v.y * -view.halfHeight * v.rhw + view.centreY;
  }
}

int clipPolygonToView(const STLVertex* vertices, int count, STLVertex* out, const SRasterView& view) {
  if (!vertices || !out || count < 3) return 0;
  STLVertex buffers[2][kMaxClippedVertices];
  count = std::min(count, kMaxClippedVertices);
  std::copy(vertices, vertices + count, buffers[0]);
  int from = 0;
  for (int plane = 0; plane < 5; ++plane) {
    count = clipAgainst(buffers[from], count, buffers[1 - from], plane, view);
    from = 1 - from;
    if (count < 3) return 0;
  }
  // A corner cut onto a side plane lies on the view's edge: the rounding of
  // the cut must not carry it past the edge, onto the row or column outside
  // the view (a frame drawn round a small view lies there), nor keep it a
  // hair short of it: rows are taken by truncation, so a ground cut at the
  // bottom plane that ended at 479.9999 would leave the view's last row
  // unpainted.
  const float left = std::min(view.centreX - view.halfWidth, view.centreX + view.halfWidth);
  const float right = std::max(view.centreX - view.halfWidth, view.centreX + view.halfWidth);
  const float top = std::min(view.centreY - view.halfHeight, view.centreY + view.halfHeight);
  const float bottom = std::max(view.centreY - view.halfHeight, view.centreY + view.halfHeight);
  for (int i = 0; i < count; ++i) {
    // A perspective view with its near plane at or behind the eye keeps nothing there.
    if (!view.orthographic && !(buffers[from][i].z > 0.0f)) return 0;
    out[i] = buffers[from][i];
    projectVertex(out[i], view);
    if (out[i].sx < left + kEdgeSnap) out[i].sx = left;
    if (out[i].sx > right - kEdgeSnap) out[i].sx = right;
    if (out[i].sy < top + kEdgeSnap) out[i].sy = top;
    if (out[i].sy > bottom - kEdgeSnap) out[i].sy = bottom;
  }
  return count;
}

void CMini3D::clipRasterisePolygon(const STLVertex* vertices, int count, int cullingMode, const SRasterView& view) {
  STLVertex clipped[kMaxClippedVertices];
  const int kept = clipPolygonToView(vertices, count, clipped, view);
  if (kept >= 3) rasterisePolygon(clipped, kept, cullingMode);
}
