// The terrain queries: height, normal, surface, vegetation, line of sight and
// shadow. Every position is wrapped into the world first, so any input reads
// a valid tile.
//
// The surface is made of triangles over the 8-foot height cells; each cell is
// split by a diagonal chosen by a checkerboard rule: from (cx, cz) to
// (cx+1, cz+1) when cx and cz have the same parity, otherwise from (cx+1, cz)
// to (cx, cz+1).
#include <cmath>

#include "render/model_3d.h"
#include "render/picking.h"
#include "render/texture_list.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/situation.h"
#include "world/water.h"

namespace {

constexpr float kCellSize = 8.0f;
constexpr float kNormalY = 256.0f;  // 8 feet across a cell at 32 raw to the foot

// x or z brought into [0, 8192): far positions by floor, non-finite ones to 0.
inline float wrapCoordinate(float v) {
  if (v >= 0.0f && v < kWorldSize) return v;
  // Within one world size outside: one step, as most callers need.
  if (v >= kWorldSize && v < 2.0f * kWorldSize) return v - kWorldSize;
  if (v < 0.0f && v >= -kWorldSize) {
    const float w = v + kWorldSize;
    return w >= kWorldSize ? w - kWorldSize : w;
  }
  if (!std::isfinite(v)) return 0.0f;
  const double d = double(v);
  const float w = float(d - double(kWorldSize) * std::floor(d / double(kWorldSize)));
  return w >= kWorldSize ? w - kWorldSize : w;
}

// The height cell under a point, its four corners and the point's fractions.
struct SCell {
  int h00, h10, h01, h11;
  float fx, fz;
  bool sameParity;
  // Which of the cell's two triangles holds the point.
  bool firstTriangle() const { return sameParity ? fx > fz : (1.0f - fx) > fz; }
};

// The tile index of a point (wrapped), for the per-tile queries.
inline int tileIndex(const CGround& g, const CVector& position) {
  const int tx = int(wrapCoordinate(position.x) / g.tileSize) & int(g.xMask);
  const int tz = int(wrapCoordinate(position.z) / g.tileSize) & int(g.zMask);
  return tz * g.width + tx;
}

}  // namespace

float farOffset(float d) {
  const float w = wrapCoordinate(d);
  return w >= kWorldSize / 2.0f ? w - kWorldSize : w;
}

CVector nextTo(const CVector& p, const CVector& ref) {
  const CVector d = wrappedDifference(p, ref);
  auto worlds = [](float wrapped, float raw) {
    const float k = std::round((wrapped - raw) / kWorldSize);
    return std::isfinite(k) ? k * kWorldSize : 0.0f;
  };
  return {p.x + worlds(d.x, p.x - ref.x), p.y, p.z + worlds(d.z, p.z - ref.z)};
}

namespace {

SCell cellAt(const CGround& g, const CVector& position) {
  const float x = wrapCoordinate(position.x);
  const float z = wrapCoordinate(position.z);
  const int cx = int(x) >> 3;
  const int cz = int(z) >> 3;
  auto sample = [&g](int sx, int sz) -> int { return g.tileAt(sx >> 2, sz >> 2).heights[(sz & 3) * 4 + (sx & 3)]; };
  SCell c;
  c.h00 = sample(cx, cz);
  c.h10 = sample(cx + 1, cz);
  c.h01 = sample(cx, cz + 1);
  c.h11 = sample(cx + 1, cz + 1);
  c.fx = x / kCellSize - float(cx);
  c.fz = z / kCellSize - float(cz);
  c.sameParity = ((cx ^ cz) & 1) == 0;
  return c;
}

float rawHeight(const SCell& c) {
  if (c.sameParity) {
    if (c.fx > c.fz) return float(c.h00) + float(c.h10 - c.h00) * c.fx + float(c.h11 - c.h10) * c.fz;
    return float(c.h00) + float(c.h01 - c.h00) * c.fz + float(c.h11 - c.h01) * c.fx;
  }
  if ((1.0f - c.fx) > c.fz) return float(c.h10) + float(c.h00 - c.h10) * (1.0f - c.fx) + float(c.h01 - c.h00) * c.fz;
  return float(c.h10) + float(c.h01 - c.h11) * (1.0f - c.fx) + float(c.h11 - c.h10) * c.fz;
}

// The un-normalised normal (x, 256, z) of the point's triangle.
CVector rawNormal(const SCell& c) {
  const bool first = c.firstTriangle();
  float nx, nz;
  if (c.sameParity) {
    nx = first ? float(c.h00 - c.h10) : float(c.h01 - c.h11);
    nz = first ? float(c.h10 - c.h11) : float(c.h00 - c.h01);
  } else {
    nx = first ? float(c.h00 - c.h10) : float(c.h01 - c.h11);
    nz = first ? float(c.h00 - c.h01) : float(c.h10 - c.h11);
  }
  return {nx, kNormalY, nz};
}

CVector normalized(const CVector& v) {
  const float length = v.length();
  return length > 0.0f ? v / length : CVector();
}

}  // namespace

// Without a loaded terrain (the front end's showroom) the ground is flat at 0.
float CGround::groundHeight(const CVector& position) const {
  if (!tiles) return 0.0f;
  return rawHeight(cellAt(*this, position)) * heightScale;
}

int32_t CGround::groundHeightFixed(uint32_t z, uint32_t x) const {
  const int cx = int(x >> 11), cz = int(z >> 11);
  const int64_t fx = (x & 0x7FF) << 5, fz = (z & 0x7FF) << 5;
  auto sample = [this](int sx, int sz) -> int64_t { return tileAt(sx >> 2, sz >> 2).heights[(sz & 3) * 4 + (sx & 3)]; };
  const int64_t h00 = sample(cx, cz), h10 = sample(cx + 1, cz), h01 = sample(cx, cz + 1), h11 = sample(cx + 1, cz + 1);
  int64_t h;
  if (((cx ^ cz) & 1) == 0) {
    if (fx > fz) h = h00 + (((h10 - h00) * fx) >> 16) + (((h11 - h10) * fz) >> 16);
    else h = h00 + (((h01 - h00) * fz) >> 16) + (((h11 - h01) * fx) >> 16);
  } else {
    const int64_t gx = 0x10000 - fx;
    if (gx > fz) h = h10 + (((h00 - h10) * gx) >> 16) + (((h01 - h00) * fz) >> 16);
    else h = h10 + (((h01 - h11) * gx) >> 16) + (((h11 - h10) * fz) >> 16);
  }
  return int32_t(h * heightScaleFixed);
}

CVector CGround::groundNormal(const CVector& position) const { return normalized(rawNormal(cellAt(*this, position))); }

void CGround::groundHeightAndNormal(const CVector& position, CVector* normalOut, float* heightOut,
                                    int withObjects) const {
  const SCell cell = cellAt(*this, position);
  float height = rawHeight(cell) * heightScale;
  CVector normal = rawNormal(cell);
  if (withObjects) {
    const CVector point = wrapPosition(position);
    gSituation.findNearCollisionObjects(point);
    const CVector start(point.x, position.y + 5.0f, point.z);
    const CVector down(0.0f, -10.0f, 0.0f);
    for (int i = 0; i < gSituation.nearCollisionCount; ++i) {
      const CCollide* object = gSituation.nearCollisionObjects[i];
      const propsStruct* props = object->props;
      if (!props || !props->model) continue;
      const CVector offset(nearestOffset(start.x - object->wPos.x), start.y - object->wPos.y,
                           nearestOffset(start.z - object->wPos.z));
      const float reach = props->boundRadius + 5.0f;
      if (std::fabs(offset.x) > reach || std::fabs(offset.y - 5.0f) > reach || std::fabs(offset.z) > reach) continue;
      SRayHit hit;
      const float t = props->model->rayIntersect(object->orientation.multiplyTransposed(offset),
                                                 object->orientation.multiplyTransposed(down), 0.0f, &hit, 1.0f);
      if (!(t >= 0.0f && t <= 1.0f)) continue;
      const float hitHeight = start.y - 10.0f * t;
      if (hitHeight <= height) continue;
      height = hitHeight;
      normal = object->orientation.multiply(CVector(hit.normal[0], hit.normal[1], hit.normal[2]));
    }
  }
  *heightOut = height;
  *normalOut = normalized(normal);
}

CVector CGround::wrapPosition(const CVector& position) const {
  return {wrapCoordinate(position.x), position.y, wrapCoordinate(position.z)};
}

const char* surfaceTypeName(int surfaceType) {
  static const char* const kSurfaceTypeNames[] = {
      "Default", "Cement", "Dirt",  "Water (Not used)", "Mud",  "Sand",  "Grass",       "Gravel",
      "Ice",     "Snow",   "Metal", "Wood",             "Rock", "Water2 (Not used)", "Train track"};
  constexpr int kNames = int(sizeof kSurfaceTypeNames / sizeof kSurfaceTypeNames[0]);
  const int index = surfaceType / 100;
  return surfaceType >= 0 && index < kNames ? kSurfaceTypeNames[index] : "";
}

int CGround::getSurfaceType(const CVector& position) const {
  // A water level of 0 means the level has no water.
  const float water = getWaterLevel();
  if (water != 0.0f && position.y <= water) return kWaterSurfaceCode;
  if (!textureList) return 0;
  const int texture = tiles[tileIndex(*this, position)].texture & 0xFFF;
  return texture < textureList->count ? textureList->surfaceTypes[texture] : 0;
}

uint32_t CGround::surfaceProperties(const CVector& position) const {
  const int code = getSurfaceType(position);
  const int variant = code % 100;
  const int surfaceClass = code - variant;
  uint32_t grip = 0;
  switch (surfaceClass) {
    case 100: grip = 10; break;
    case 200: case 500: grip = 13; break;
    case 300: grip = 1; break;
    case 400: case 600: case 700: case 900: grip = 5; break;
    default: break;
  }
  return grip | ((uint32_t(variant / 2) & 0xFF) << 8) | (uint32_t(surfaceClass) << 16);
}

int CGround::vegetationLevel(const CVector& position) const {
  if (!textureList) return 0;
  const int texture = tiles[tileIndex(*this, position)].texture & 0xFFF;
  return texture < textureList->count ? textureList->scrubTypes[texture] : 0;
}

int CGround::lineBlocked(const CVector& from, const CVector& to) const {
  constexpr double kMaxSamples = 65536.0;  // a segment of 256k feet; longer ones are sampled more sparsely
  const CVector d = to - from;
  const double samples = std::sqrt(double(d.x) * d.x + double(d.z) * d.z) * 0.25;
  if (!std::isfinite(samples) || !std::isfinite(from.y) || !std::isfinite(d.y)) return 0;
  const int n = int(samples < kMaxSamples ? samples : kMaxSamples);
  if (n == 0) return 0;
  const CVector step = d / float(n);
  for (int i = 1; i < n; ++i) {
    const CVector point = from + step * float(i);
    if (groundHeight(point) > point.y) return 1;
  }
  return 0;
}

int CGround::isInShadow(const CBox* object) const {
  const int cx = int(wrapCoordinate(object->wPos.x) / kCellSize) & (kHeightCells - 1);
  const int cz = int(wrapCoordinate(object->wPos.z) / kCellSize) & (kHeightCells - 1);
  return (gGroundShadowMap[cz * 128 + cx / 8] >> (cx & 7)) & 1;
}
