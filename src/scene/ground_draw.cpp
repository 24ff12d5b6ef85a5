// Drawing the terrain: a window of tiles around the camera, each tile as a
// mesh of one of three levels of detail by its distance from the followed
// vehicle, sorted by texture and drawn in batches, with a detail texture
// near the vehicle; beyond the window a coarse background of 256 meshes
// under one overview picture of the level.
//
// Tile meshes are cached in 1024 slots and rebuilt only when the level of
// detail of the tile or of an edge neighbour changes. A shared edge is split
// the same way from both sides: a near tile next to a coarser one takes the
// coarser edge's heights, a middle or far tile next to a finer one adds the
// finer edge's vertices. Everything works in fixed tables; nothing is
// allocated per frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/picking.h"
#include "render/simple_model.h"
#include "render/texture_cache.h"
#include "render/texture_list.h"
#include "sim/vehicle.h"
#include "world/ground.h"
#include "scene/ground_draw_internal.h"
#include "scene/scrub.h"
#include "world/vegetation.h"
#include "world/situation.h"
#include "scene/view.h"
#include "world/water.h"
#include "world/weather.h"

STextureRef gOverviewTexture = {kTextureRefKind, 0, ""};
STileMeshCache gTileMeshCache[kGroundCacheSlots];
STerrainFrame gTerrainFrame;

uint32_t gTileList[kMaxTileList];

// Where a tile is drawn: across the world's edge from a camera near the other edge.
float tileOrigin(int tile, int cameraTile, int visible) {
  float origin = float(tile) * kGroundTileSize;
  if (tile < visible && cameraTile > kGroundTiles - visible) origin += kWorldSize;
  if (tile > kGroundTiles - visible && cameraTile < visible) origin -= kWorldSize;
  return origin;
}

namespace {

constexpr int kMaxWindowTiles = 40;                   // the largest view range
constexpr int kGridRow = 2 * kMaxWindowTiles + 2;     // corners per row of the clip-code grid
constexpr int kMeshTiles = 16;                        // tiles of a background mesh each way
constexpr int kMeshSide = kMeshTiles + 1;             // its vertices each way
constexpr int kMeshTriangles = kMeshTiles * kMeshTiles * 2;
constexpr float kShadowScale = 0.35f;

uint16_t gNearTiles[kMaxNearTiles];
uint8_t gClipGrid[kGridRow * kGridRow];
uint16_t gBatchIndices[kTerrainBatchLimit * 3];
int gBatchVertices = 0;
int gBatchTriangles = 0;
CSimpleModel gBackground[kMeshTiles][kMeshTiles];
CVector gBackgroundMin[kMeshTiles][kMeshTiles];
CVector gBackgroundMax[kMeshTiles][kMeshTiles];

// The near tile's 32 triangles: fans around its vertices 6, 8, 16 and 18.
constexpr uint16_t kNearTriangles[kCacheTriangles * 3] = {
    0,  5,  6,  0,  6,  1,  1,  6,  2,  2,  6,  7,  7,  8,  2,  2,  8,  3,  3,  8,  4,  4,  8,  9,
    9,  8,  14, 14, 8,  13, 13, 8,  12, 12, 8,  7,  7,  6,  12, 12, 6,  11, 11, 6,  10, 10, 6,  5,
    10, 15, 16, 10, 16, 11, 11, 16, 12, 12, 16, 17, 17, 18, 12, 12, 18, 13, 13, 18, 14, 14, 18, 19,
    19, 18, 24, 24, 18, 23, 23, 18, 22, 22, 18, 17, 17, 16, 22, 22, 16, 21, 21, 16, 20, 20, 16, 15};

SVertex* batchVertices() { return static_cast<SVertex*>(gGroundCaches.blocks[0]); }

int cacheSlot(int tileX, int tileZ) { return (tileZ & 31) * 32 + (tileX & 31); }
int cacheKey(int tileX, int tileZ) { return (tileX & 255) + (tileZ & 255) * 256; }

// Brings a tile difference into -128 .. 128.
int tileOffset(int d) {
  if (d > 128) d -= 256;
  if (d < -128) d += 256;
  return d;
}

bool shadowBit(int cx, int cz) {
  cx &= kHeightCells - 1;
  cz &= kHeightCells - 1;
  return gGroundShadowMap[cz * 128 + cx / 8] >> (cx & 7) & 1;
}

// The lighting normal of a terrain vertex: the terrain normal, shortened
// in cast shadow at midday, on darkened tiles and under water.
CVector lightingNormal(const CGround& g, float x, float z, float y, int cellX, int cellZ, bool darkened) {
  CVector n = g.groundNormal(CVector(x, 0.0f, z));
  if (gWeather.timeOfDay == kTimeMidday && shadowBit(cellX, cellZ)) n *= kShadowScale;
  if (darkened) n *= kShadowScale;
  const float water = getWaterLevel();
  if (y < water) n *= 1.0f - std::min(water - y, 50.0f) / 50.0f;
  return n;
}

// ---------------------------------------------------------------- tile meshes

struct SMeshBuild {
  const CGround& g;
  int tileX, tileZ;      // masked
  float originX, originZ;  // where the tile is drawn (shifted across the world's edge)
  bool darkened;
  float uv[4][2];        // texture coordinates of the corners (x0,z0) (x1,z0) (x0,z1) (x1,z1)
  SVertex* out;
  uint16_t* indices;
  int vertexCount = 0;
  int triangleCount = 0;

  // Raw height sample (column c, row r; 0..4 in 8-foot steps) of the tile.
  int sample(int c, int r) const {
    const SGroundTile& t = g.tileAt(tileX + (c >> 2), tileZ + (r >> 2));
    return t.heights[(r & 3) * 4 + (c & 3)];
  }

  // A vertex at ox, oz feet into the tile (multiples of 8) with a raw height.
  int add(int ox, int oz, float raw) {
    const float fx = float(ox) / 32.0f, fz = float(oz) / 32.0f;
    SVertex& v = out[vertexCount];
    v.x = originX + float(ox);
    v.z = originZ + float(oz);
    v.y = raw * g.heightScale;
    const CVector n = lightingNormal(g, float(tileX * 32 + ox), float(tileZ * 32 + oz), v.y, tileX * 4 + ox / 8,
                                     tileZ * 4 + oz / 8, darkened);
    v.nx = n.x;
    v.ny = n.y;
    v.nz = n.z;
    const float u0 = uv[0][0] + (uv[1][0] - uv[0][0]) * fx, v0 = uv[0][1] + (uv[1][1] - uv[0][1]) * fx;
    const float u1 = uv[2][0] + (uv[3][0] - uv[2][0]) * fx, v1 = uv[2][1] + (uv[3][1] - uv[2][1]) * fx;
    v.u = u0 + (u1 - u0) * fz;
    v.v = v0 + (v1 - v0) * fz;
    return vertexCount++;
  }

  void triangle(int a, int b, int c) {
    uint16_t* t = indices + triangleCount * 3;
    t[0] = uint16_t(a);
    t[1] = uint16_t(b);
    t[2] = uint16_t(c);
    ++triangleCount;
  }

  int neighbourLod(int dx, int dz) const { return g.tileAt(tileX + dx, tileZ + dz).lod; }
};

// Texture coordinates of a tile's corners.
void cornerCoordinates(const SGroundTile& tile, float uv[4][2]) {
  if (gSituation.version >= 3) {
    const float lo = 1.0f / 32.0f, hi = 31.0f / 32.0f;
    const float c[4][2] = {{lo, hi}, {hi, hi}, {lo, lo}, {hi, lo}};
    std::memcpy(uv, c, sizeof c);
    return;
  }
  // Older situations: texel coordinates, turned and mirrored by the top bits.
  // The tile's texture is selected before its mesh is built.
  float lo = 0.025f, hi = 255.975f;
  if (gTextureSize != 256) {
    lo = gSituation.version == 1 ? 2.0f : 8.0f;
    hi = 256.0f - lo;
  }
  lo /= 256.0f;
  hi /= 256.0f;
  // Around the ring: 0 (x0,z0), 1 (x1,z0), 2 (x1,z1), 3 (x0,z1).
  float ring[4][2] = {{lo, hi}, {hi, hi}, {hi, lo}, {lo, lo}};
  const int r = tile.texture >> 14 & 3;
  if (r) {
    float turned[4][2];
    for (int i = 0; i < 4; ++i) {
      turned[i][0] = ring[(i + r) & 3][0];
      turned[i][1] = ring[(i + r) & 3][1];
    }
    std::memcpy(ring, turned, sizeof ring);
  }
  // Corner order of the mesh: (x0,z0) (x1,z0) (x0,z1) (x1,z1).
  float c[4][2] = {{ring[0][0], ring[0][1]}, {ring[1][0], ring[1][1]}, {ring[3][0], ring[3][1]},
                   {ring[2][0], ring[2][1]}};
  auto swap = [&c](int a, int b) {
    std::swap(c[a][0], c[b][0]);
    std::swap(c[a][1], c[b][1]);
  };
  if (tile.texture & 0x2000) {
    swap(0, 1);
    swap(2, 3);
  }
  if (tile.texture & 0x1000) {
    swap(0, 2);
    swap(1, 3);
  }
  std::memcpy(uv, c, sizeof c);
}

void buildNear(SMeshBuild& b) {
  const int lod = b.g.tileAt(b.tileX, b.tileZ).lod;
  // Heights of the 5 x 5 samples; an edge next to a coarser tile takes the
  // coarser edge's heights at 8 and 24 feet.
  float h[5][5];
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) h[r][c] = float(b.sample(c, r));
  auto average = [](float& a, float first, float second) { a = (first + second) * 0.5f; };
  if (b.neighbourLod(0, -1) < lod) {
    average(h[0][1], h[0][0], h[0][2]);
    average(h[0][3], h[0][2], h[0][4]);
  }
  if (b.neighbourLod(0, 1) < lod) {
    average(h[4][1], h[4][0], h[4][2]);
    average(h[4][3], h[4][2], h[4][4]);
  }
  if (b.neighbourLod(-1, 0) < lod) {
    average(h[1][0], h[0][0], h[2][0]);
    average(h[3][0], h[2][0], h[4][0]);
  }
  if (b.neighbourLod(1, 0) < lod) {
    average(h[1][4], h[0][4], h[2][4]);
    average(h[3][4], h[2][4], h[4][4]);
  }
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) b.add(c * 8, r * 8, h[r][c]);
  for (int t = 0; t < kCacheTriangles; ++t)
    b.triangle(kNearTriangles[t * 3], kNearTriangles[t * 3 + 1], kNearTriangles[t * 3 + 2]);
}

// An edge of a middle or far tile: the sample columns and rows along it.
struct SEdge {
  int dx, dz;          // neighbour
  int c0, r0, dc, dr;  // the edge's first sample and its step per 8 feet
};
// Edges in the middle tile's order: low z, high x, low x, high z.
constexpr SEdge kMiddleEdges[4] = {{0, -1, 0, 0, 1, 0}, {1, 0, 4, 0, 0, 1}, {-1, 0, 0, 0, 0, 1}, {0, 1, 0, 4, 1, 0}};

void buildMiddle(SMeshBuild& b) {
  const int lod = b.g.tileAt(b.tileX, b.tileZ).lod;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) b.add(c * 16, r * 16, float(b.sample(c * 2, r * 2)));
  // Plain triangles and the four with m and n, per edge in the order above.
  static const int kPlain[4][6] = {{0, 4, 1, 1, 4, 2}, {2, 4, 5, 5, 4, 8}, {3, 4, 0, 6, 4, 3}, {7, 4, 6, 8, 4, 7}};
  static const int kSplit[4][12] = {{0, 4, -1, 4, 1, -1, 1, 4, -2, 4, 2, -2},
                                    {2, 4, -1, 4, 5, -1, 5, 4, -2, 4, 8, -2},
                                    {4, 0, -1, 3, 4, -1, 6, 4, -2, 4, 3, -2},
                                    {7, 4, -1, 4, 6, -1, 8, 4, -2, 4, 7, -2}};
  for (int e = 0; e < 4; ++e) {
    const SEdge& edge = kMiddleEdges[e];
    if (b.neighbourLod(edge.dx, edge.dz) > lod) {
      auto at = [&](int k) { return float(b.sample(edge.c0 + edge.dc * k, edge.r0 + edge.dr * k)); };
      const int m = b.add((edge.c0 + edge.dc) * 8, (edge.r0 + edge.dr) * 8, (at(0) + at(2)) * 0.5f);
      const int n = b.add((edge.c0 + edge.dc * 3) * 8, (edge.r0 + edge.dr * 3) * 8, (at(2) + at(4)) * 0.5f);
      const int* t = kSplit[e];
      auto pick = [m, n](int i) { return i == -1 ? m : i == -2 ? n : i; };
      for (int k = 0; k < 4; ++k) b.triangle(pick(t[k * 3]), pick(t[k * 3 + 1]), pick(t[k * 3 + 2]));
    } else {
      const int* t = kPlain[e];
      b.triangle(t[0], t[1], t[2]);
      b.triangle(t[3], t[4], t[5]);
    }
  }
}

// Edges in the far tile's order: low z, high x, high z, low x.
constexpr SEdge kFarEdges[4] = {{0, -1, 0, 0, 1, 0}, {1, 0, 4, 0, 0, 1}, {0, 1, 0, 4, 1, 0}, {-1, 0, 0, 0, 0, 1}};

void buildFar(SMeshBuild& b) {
  const int lod = b.g.tileAt(b.tileX, b.tileZ).lod;
  b.add(0, 0, float(b.sample(0, 0)));
  b.add(32, 0, float(b.sample(4, 0)));
  b.add(0, 32, float(b.sample(0, 4)));
  b.add(32, 32, float(b.sample(4, 4)));
  bool finer = false;
  for (const SEdge& e : kFarEdges) finer = finer || b.neighbourLod(e.dx, e.dz) > lod;
  if (!finer) {
    if (((b.tileX ^ b.tileZ) & 1) == 0) {
      b.triangle(0, 3, 1);
      b.triangle(0, 2, 3);
    } else {
      b.triangle(0, 2, 1);
      b.triangle(2, 3, 1);
    }
    return;
  }
  b.add(16, 16, float(b.sample(2, 2)));
  static const int kPlain[4][3] = {{0, 4, 1}, {1, 4, 3}, {3, 4, 2}, {2, 4, 0}};
  static const int kSplit[4][6] = {{0, 4, -1, 4, 1, -1}, {1, 4, -1, 4, 3, -1}, {4, 2, -1, 3, 4, -1}, {2, 4, -1, 4, 0, -1}};
  for (int e = 0; e < 4; ++e) {
    const SEdge& edge = kFarEdges[e];
    if (b.neighbourLod(edge.dx, edge.dz) > lod) {
      const int c = edge.c0 + edge.dc * 2, r = edge.r0 + edge.dr * 2;
      const int m = b.add(c * 8, r * 8, float(b.sample(c, r)));
      const int* t = kSplit[e];
      auto pick = [m](int i) { return i < 0 ? m : i; };
      b.triangle(pick(t[0]), pick(t[1]), pick(t[2]));
      b.triangle(pick(t[3]), pick(t[4]), pick(t[5]));
    } else {
      b.triangle(kPlain[e][0], kPlain[e][1], kPlain[e][2]);
    }
  }
}

// Builds the tile's mesh into its cache slot.
void buildTileMesh(const CGround& g, int tileX, int tileZ) {
  const int slot = cacheSlot(tileX, tileZ);
  const SGroundTile& tile = g.tileAt(tileX, tileZ);
  SMeshBuild b{g,
               tileX,
               tileZ,
               tileOrigin(tileX, g.cameraTileX, g.visibleTilesX),
               tileOrigin(tileZ, g.cameraTileZ, g.visibleTilesZ),
               tile.shadowTexture == kDarkenedTile,
               {},
               static_cast<SVertex*>(gGroundCaches.tileVertices[slot]),
               gTileMeshCache[slot].indices};
  cornerCoordinates(tile, b.uv);
  switch (tile.lod) {
    case 2: buildNear(b); break;
    case 1: buildMiddle(b); break;
    default: buildFar(b); break;
  }
  gTileMeshCache[slot].vertexCount = b.vertexCount;
  gTileMeshCache[slot].triangleCount = b.triangleCount;
  gGroundCaches.tileKeys[slot] = cacheKey(tileX, tileZ);
}

// ---------------------------------------------------------------- the batch

void flushBatch() {
  if (gBatchTriangles > 0) CMini3D::polyList(batchVertices(), gBatchVertices, gBatchIndices, gBatchTriangles);
  gBatchVertices = 0;
  gBatchTriangles = 0;
}

// count indices moved up by base, eight at a time where they can be.
using Index8 = uint16_t __attribute__((vector_size(16)));
void offsetIndices(uint16_t* out, const uint16_t* indices, int count, int base) {
  const uint16_t b = uint16_t(base);
  const Index8 bases = {b, b, b, b, b, b, b, b};
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    Index8 block;
    std::memcpy(&block, indices + i, sizeof block);
    block += bases;
    std::memcpy(out + i, &block, sizeof block);
  }
  for (; i < count; ++i) out[i] = uint16_t(indices[i] + b);
}

void appendMesh(const SVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount) {
  if (gBatchVertices + vertexCount >= kTerrainBatchLimit || gBatchTriangles + triangleCount >= kTerrainBatchLimit)
    flushBatch();
  std::memcpy(batchVertices() + gBatchVertices, vertices, sizeof(SVertex) * size_t(vertexCount));
  offsetIndices(gBatchIndices + gBatchTriangles * 3, indices, triangleCount * 3, gBatchVertices);
  gBatchVertices += vertexCount;
  gBatchTriangles += triangleCount;
}

// ---------------------------------------------------------------- background

// A background mesh (its index wrapped into 0..15, the world shifted the
// other way) when its box is in view. The object's origin must be the
// world's when it is called, and is again when it returns.
void drawBackgroundMesh(int j, int i) {
  CVector shift;
  if (j < 0) j += kMeshTiles, shift.x = -kWorldSize;
  else if (j >= kMeshTiles) j -= kMeshTiles, shift.x = kWorldSize;
  if (i < 0) i += kMeshTiles, shift.z = -kWorldSize;
  else if (i >= kMeshTiles) i -= kMeshTiles, shift.z = kWorldSize;
  if (j < 0 || j >= kMeshTiles || i < 0 || i >= kMeshTiles) return;
  CSimpleModel& mesh = gBackground[i][j];
  if (mesh.vertexCount == 0) return;
  const bool shifted = shift.x != 0.0f || shift.z != 0.0f;
  if (shifted) CMini3D::setPosition(shift);
  const CVector& lo = gBackgroundMin[i][j];
  const CVector& hi = gBackgroundMax[i][j];
  const CClipView view;
  int all = 0xFF, any = 0;
  for (int k = 0; k < 8; ++k) {
    const int code = view.clipCode(CVector(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z));
    all &= code;
    any |= code;
  }
  if (all == 0) {
    if (any & kTerrainNearBit) CMini3D::enableClipping();
    mesh.renderOptimized();
    CMini3D::disableClipping();
  }
  if (shifted) CMini3D::setPosition(CVector());
}

// The mesh's vertices from the heights: tile corners two feet under the surface.
void buildBackgroundVertices(const CGround& g, int mx, int mz) {
  CSimpleModel& mesh = gBackground[mz][mx];
  SVertex* v = mesh.vertices;
  CVector lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
  for (int r = 0; r < kMeshSide; ++r)
    for (int c = 0; c < kMeshSide; ++c) {
      const int tx = mx * kMeshTiles + c, tz = mz * kMeshTiles + r;
      const float x = float(tx) * kGroundTileSize, z = float(tz) * kGroundTileSize;
      const float y = float(g.tileAt(tx, tz).heights[0]) * g.heightScale - 2.0f;
      const bool darkened = g.tileAt(tx, tz).shadowTexture == kDarkenedTile;
      const CVector n = lightingNormal(g, x, z, y, tx * 4, tz * 4, darkened);
      v[r * kMeshSide + c] = SVertex{x, y, z, n.x, n.y, n.z, x / kWorldSize, z / kWorldSize};
      lo = CVector(std::min(lo.x, x), std::min(lo.y, y), std::min(lo.z, z));
      hi = CVector(std::max(hi.x, x), std::max(hi.y, y), std::max(hi.z, z));
    }
  gBackgroundMin[mz][mx] = lo;
  gBackgroundMax[mz][mx] = hi;
  mesh.geometryChanged();
}

}  // namespace

// ---------------------------------------------------------------- set-up

// ---------------------------------------------------------------- the terrain draw's life

namespace {

constexpr int kBlockSizes[4] = {500, 500, 25, 25600};
constexpr int kCacheSlotVertices = 25;

// The terrain's init and kill, the draw's share: the vertex blocks and the
// tile caches' vertices, the scrub table and the background meshes.
void initTerrainDraw() {
  for (int i = 0; i < 4; ++i) gGroundCaches.blocks[i] = CMini3D::alloc32(kBlockSizes[i]);
  auto* cacheVertices = static_cast<uint8_t*>(gGroundCaches.blocks[3]);
  for (int i = 0; i < kGroundCacheSlots; ++i)
    gGroundCaches.tileVertices[i] = cacheVertices + size_t(i) * kCacheSlotVertices * 32;
  initScrubTable();
  initBackgroundMeshes();
}

void killTerrainDraw() {
  for (void*& block : gGroundCaches.blocks) {
    CMini3D::free32(block);
    block = nullptr;
  }
  for (void*& slot : gGroundCaches.tileVertices) slot = nullptr;
  freeBackgroundMeshes();
}

}  // namespace

STerrainDrawHooks terrainDrawLife() {
  STerrainDrawHooks hooks;
  hooks.init = initTerrainDraw;
  hooks.kill = killTerrainDraw;
  hooks.terrainLoaded = [] { gGround->rebuildBackgroundMeshes(); };
  return hooks;
}

void CGround::loadTextures() {
  if (textureList) textureList->selectAll();
  if (gDetailTexture.name[0]) CMini3D::cacheTextureAtFullSize(gDetailTexture, gDetailTexture.name);
  if (bigVisFlag) {
    char name[kTextureNameSize];
    formatText(name, sizeof name, "big_%s.raw", gGroundBaseName);
    CMini3D::cacheTextureAtFullSize(gOverviewTexture, name);
  }
  // The trees: from the level's vegetation file, else generated.
  char name[kMaxPathLength];
  formatText(name, sizeof name, "%s.veg", gSituation.baseName);
  CInStreamFile file;
  if (isPlainFileName(name) && file.openInDir("data", name, false)) {
    char path[kMaxPathLength];
    formatText(path, sizeof path, "data\\%s", name);
    readVegetation(&file, path);
  } else {
    generateTrees();
    setupTrees();
  }
  loadWaterTextures();
}

void initBackgroundMeshes() {
  for (int mz = 0; mz < kMeshTiles; ++mz)
    for (int mx = 0; mx < kMeshTiles; ++mx) {
      CSimpleModel& mesh = gBackground[mz][mx];
      mesh.resize(kMeshSide * kMeshSide, 1, kMeshTriangles);
      uint16_t* f = mesh.faces;
      for (int r = 0; r < kMeshTiles; ++r)
        for (int c = 0; c < kMeshTiles; ++c) {
          const uint16_t v = uint16_t(kMeshSide * r + c);
          const uint16_t t[6] = {v, uint16_t(v + kMeshSide), uint16_t(v + 1), uint16_t(v + kMeshSide),
                                 uint16_t(v + kMeshSide + 1), uint16_t(v + 1)};
          std::memcpy(f, t, sizeof t);
          f += 6;
        }
      std::memset(mesh.vertices, 0, sizeof(SVertex) * kMeshSide * kMeshSide);
      mesh.geometryChanged();
      gBackgroundMin[mz][mx] = gBackgroundMax[mz][mx] = CVector();
    }
}

void freeBackgroundMeshes() {
  for (auto& row : gBackground)
    for (CSimpleModel& mesh : row) mesh.freeMemory();
}

void CGround::rebuildBackgroundMeshes() {
  if (!tiles) return;
  if (gBackground[0][0].vertexCount == 0) initBackgroundMeshes();
  for (int mz = 0; mz < kMeshTiles; ++mz)
    for (int mx = 0; mx < kMeshTiles; ++mx) buildBackgroundVertices(*this, mx, mz);
}

// ---------------------------------------------------------------- drawing

void CGround::drawBackground(int all) {
  if (!bigVisFlag) return;
  setVisibleTiles(23);
  CMini3D::setPosition(CVector());
  CMini3D::selectTexture(gOverviewTexture, 0);
  const int mx = cameraTileX / kMeshTiles, mz = cameraTileZ / kMeshTiles;
  const int hx = (cameraTileX / 8) & 1, hz = (cameraTileZ / 8) & 1;
  const int w = int(gBigGroundVis) / 16;
  for (int i = mz - w; i <= mz + w; ++i)
    for (int j = mx - w; j <= mx + w; ++j) {
      const bool byTiles = j >= mx - (1 - hx) && j <= mx + hx && i >= mz - (1 - hz) && i <= mz + hz;
      if (all || !byTiles) drawBackgroundMesh(j, i);
    }
}

void CGround::drawNearby(int skipTrees) {
  const CVector camera = CMini3D::getCameraPosition();
  const int mx = int(clampToWorldReach(camera.x) / 512.0f), mz = int(clampToWorldReach(camera.z) / 512.0f);
  CMini3D::setPosition(CVector());
  CMini3D::selectTexture(gOverviewTexture, 0);
  for (int i = mz - 1; i <= mz + 1; ++i)
    for (int j = mx - 1; j <= mx + 1; ++j) drawBackgroundMesh(j, i);
  if (!skipTrees) drawTrees(1);
}

int CGround::getCachedTileMesh(int tileX, int tileZ, SVertex* vertexOut, int* vertexCountOut, uint16_t* indexOut,
                               int* triangleCountOut) const {
  const int slot = cacheSlot(tileX, tileZ);
  if (gGroundCaches.tileKeys[slot] != cacheKey(tileX, tileZ) || !gGroundCaches.tileVertices[slot]) return 0;
  const STileMeshCache& mesh = gTileMeshCache[slot];
  if (vertexOut)
    std::memcpy(vertexOut, gGroundCaches.tileVertices[slot], sizeof(SVertex) * size_t(mesh.vertexCount));
  if (indexOut) std::memcpy(indexOut, mesh.indices, sizeof(uint16_t) * 3 * size_t(mesh.triangleCount));
  if (vertexCountOut) *vertexCountOut = mesh.vertexCount;
  if (triangleCountOut) *triangleCountOut = mesh.triangleCount;
  return 1;
}

void CGround::addTerrainLight(const CVector& position, const CVector& angles, float range, float spread, float red,
                              float green, float blue) {
  if (gWeather.lightingMode != 2) return;
  CMini3D::setPosition(CVector());
  if (!CMini3D::isSphereVisible(position, range)) return;
  CMini3D::addDynamicLight(position, angles, range, spread, red, green, blue);
}

namespace {

// The remainder of d by the world's size: d itself within half a world of
// zero (where the remainder is exactly d), without the library call.
float aroundTheWorld(float d) { return std::fabs(d) < kWorldSize * 0.5f ? d : std::remainder(d, kWorldSize); }

// The detail texture over the near tiles, fading out from 64 to 96 feet
// from the followed vehicle.
void drawDetailPass(int nearCount) {
  CMini3D::selectTexture(gDetailTexture, 0);
  CMini3D::enableAlphaBlending();
  CMini3D::setTextureClamp(0, 0, 0);
  auto* batch = static_cast<SLitVertex*>(gGroundCaches.blocks[0]);
  int vertices = 0, triangles = 0;
  auto flush = [&]() {
    if (triangles > 0) CMini3D::polyListD3DL(batch, vertices, gBatchIndices, triangles);
    vertices = triangles = 0;
  };
  for (int n = 0; n < nearCount; ++n) {
    const int tileX = gNearTiles[n] & 0xFF, tileZ = gNearTiles[n] >> 8;
    const int slot = cacheSlot(tileX, tileZ);
    if (gGroundCaches.tileKeys[slot] != cacheKey(tileX, tileZ)) continue;
    const STileMeshCache& mesh = gTileMeshCache[slot];
    const auto* source = static_cast<const SVertex*>(gGroundCaches.tileVertices[slot]);
    uint8_t alpha[kCacheVertices];
    bool any = false;
    for (int i = 0; i < mesh.vertexCount; ++i) {
      const float dx = aroundTheWorld(source[i].x - gTerrainFrame.vehicleX);
      const float dz = aroundTheWorld(source[i].z - gTerrainFrame.vehicleZ);
      const float d = std::sqrt(dx * dx + dz * dz) - 64.0f;
      alpha[i] = d <= 0.0f ? 255 : d < 32.0f ? uint8_t(int((32.0f - d) * 255.0f / 32.0f)) : 0;
      any = any || alpha[i];
    }
    if (!any) continue;
    if (vertices + mesh.vertexCount >= kTerrainBatchLimit || triangles + mesh.triangleCount >= kTerrainBatchLimit)
      flush();
    for (int i = 0; i < mesh.vertexCount; ++i)
      batch[vertices + i] = SLitVertex{source[i].x,
                                       source[i].y,
                                       source[i].z,
                                       0,
                                       uint32_t(alpha[i]) << 24 | 0xFFFFFFu,
                                       0,
                                       (source[i].x - source[0].x) / 32.0f,
                                       (source[i].z - source[0].z) / 32.0f};
    offsetIndices(gBatchIndices + triangles * 3, mesh.indices, mesh.triangleCount * 3, vertices);
    vertices += mesh.vertexCount;
    triangles += mesh.triangleCount;
  }
  flush();
  CMini3D::disableAlphaBlending();
}

}  // namespace

void CGround::drawTerrain() {
  if (!tiles || !textureList) return;
  if (gWeather.lightingMode != 0) CMini3D::resetDynamicLights();
  CMini3D::setTextureClamp(1, 1, 0);
  CMini3D::setPosition(CVector());
  CMini3D::setLightConstants(1.0f, 0.0f, 1.0f);
  CMini3D::disableClipping();

  const CVector camera = CMini3D::getCameraPosition();
  auto tileOf = [](float v, uint32_t mask) {
    const double fixed = std::isfinite(v) ? std::clamp(double(v) * 256.0, -2147483648.0, 2147483647.0) : 0.0;
    return int(int32_t(fixed) / (32 * 256)) & int(mask);
  };
  cameraTileX = tileOf(camera.x, xMask);
  cameraTileZ = tileOf(camera.z, zMask);
  const SViewState* view = gCurrentView;
  const CVector followed = view && view->vehicle ? view->vehicle->wPos : camera;
  gTerrainFrame.vehicleX = followed.x;
  gTerrainFrame.vehicleZ = followed.z;
  gTerrainFrame.vehicleTileX = tileOf(followed.x, xMask);
  gTerrainFrame.vehicleTileZ = tileOf(followed.z, zMask);
  gTerrainFrame.tilesListed = 0;
  gTerrainFrame.nearTiles = 0;
  gTerrainFrame.meshesBuilt = 0;
  const int mode = view ? view->mode : 0;

  if (mode == kViewBlimpCam) {
    drawBackground(1);
    return;
  }
  drawBackground(0);

  // The tile window: a square pyramid along the camera, visibleTilesZ tiles deep.
  const int visX = std::min(visibleTilesX, kMaxWindowTiles), visZ = std::min(visibleTilesZ, kMaxWindowTiles);
  const float* m = CMini3D::getTransform();
  int loX = 0, hiX = 0, loZ = 0, hiZ = 0;
  for (int k = 0; k < 4; ++k) {
    const float cx = (k & 1 ? 1.0f : -1.0f) * float(visZ) * 32.0f, cy = (k & 2 ? 1.0f : -1.0f) * float(visZ) * 32.0f;
    const float cz = float(visZ) * 32.0f;
    const int ox = int((m[0] * cx + m[1] * cy + m[2] * cz) / 32.0f);
    const int oz = int((m[8] * cx + m[9] * cy + m[10] * cz) / 32.0f);
    loX = std::min(loX, ox);
    hiX = std::max(hiX, ox);
    loZ = std::min(loZ, oz);
    hiZ = std::max(hiZ, oz);
  }
  windowMinX = loX - 2;
  windowMaxX = hiX + 2;
  windowMinZ = loZ - 2;
  windowMaxZ = hiZ + 2;
  const int firstX = std::max(-visX, windowMinX), lastX = std::min(windowMaxX, visX);
  const int firstZ = std::max(-visZ, windowMinZ), lastZ = std::min(windowMaxZ, visZ);
  auto gridAt = [visX, visZ](int dx, int dz) -> uint8_t& { return gClipGrid[(dz + visZ) * kGridRow + (dx + visX)]; };
  const CClipView clipView;
  for (int dz = firstZ; dz <= lastZ + 1; ++dz)
    for (int dx = firstX; dx <= lastX + 1; ++dx) {
      const int tx = cameraTileX + dx, tz = cameraTileZ + dz;
      const float y = float(tileAt(tx, tz).heights[0]) * heightScale;
      gridAt(dx, dz) = uint8_t(clipView.clipCode(CVector(float(tx) * tileSize, y, float(tz) * tileSize)));
    }

  // The tiles in view with their level of detail.
  const int near2 = nearRadius * nearRadius, mid2 = midRadius * midRadius;
  const bool detailed = gSituation.version >= 3;
  int listed = 0, nearCount = 0;
  for (int dz = firstZ; dz <= lastZ && listed < kMaxTileList; ++dz)
    for (int dx = firstX; dx <= lastX && listed < kMaxTileList; ++dx) {
      if (gridAt(dx, dz) & gridAt(dx + 1, dz) & gridAt(dx, dz + 1) & gridAt(dx + 1, dz + 1)) continue;
      const int tx = (cameraTileX + dx) & int(xMask), tz = (cameraTileZ + dz) & int(zMask);
      const int ox = tileOffset(tx - gTerrainFrame.vehicleTileX), oz = tileOffset(tz - gTerrainFrame.vehicleTileZ);
      const int d2 = ox * ox + oz * oz;
      const int lod = !detailed ? 0 : d2 < near2 ? 2 : d2 < mid2 ? 1 : 0;
      SGroundTile& tile = tileAt(tx, tz);
      tile.lod = uint8_t(lod);
      if (lod == 2 && nearCount < kMaxNearTiles) gNearTiles[nearCount++] = uint16_t(tz << 8 | tx);
      if (tx < visibleTilesX || tx > kGroundTiles - visibleTilesX || tz < visibleTilesZ ||
          tz > kGroundTiles - visibleTilesZ)
        tile.lastLod = 255;
      if (tile.lastLod != lod) {
        tile.lastLod = uint8_t(lod);
        gGroundCaches.tileKeys[cacheSlot(tx, tz)] = -1;
        gGroundCaches.tileKeys[cacheSlot(tx - 1, tz)] = -1;
        gGroundCaches.tileKeys[cacheSlot(tx + 1, tz)] = -1;
        gGroundCaches.tileKeys[cacheSlot(tx, tz - 1)] = -1;
        gGroundCaches.tileKeys[cacheSlot(tx, tz + 1)] = -1;
      }
      const uint32_t texture =
          tile.shadowTexture != kNoShadowTexture && tile.shadowTexture != kDarkenedTile ? tile.shadowTexture : tile.texture;
      gTileList[listed++] = texture << 16 | uint32_t(tz) << 8 | uint32_t(tx);
    }
  gTerrainFrame.tilesListed = listed;
  gTerrainFrame.nearTiles = nearCount;
  std::sort(gTileList, gTileList + listed, std::greater<uint32_t>());

  // By texture, in batches.
  gBatchVertices = gBatchTriangles = 0;
  uint32_t current = 0xFFFFFFFFu;
  for (int i = 0; i < listed; ++i) {
    const uint32_t texture = gTileList[i] >> 16;
    const int tx = int(gTileList[i] & 0xFF), tz = int(gTileList[i] >> 8 & 0xFF);
    if (texture != current) {
      flushBatch();
      textureList->select(int(texture));
      current = texture;
    }
    const int slot = cacheSlot(tx, tz);
    if (gGroundCaches.tileKeys[slot] != cacheKey(tx, tz)) {
      buildTileMesh(*this, tx, tz);
      ++gTerrainFrame.meshesBuilt;
    }
    const STileMeshCache& mesh = gTileMeshCache[slot];
    appendMesh(static_cast<const SVertex*>(gGroundCaches.tileVertices[slot]), mesh.vertexCount, mesh.indices,
               mesh.triangleCount);
  }
  flushBatch();

  // Also for an old situation, whose near list is empty: the pass's
  // texture wrapping is what the passes after the terrain find.
  if (gDriverActive && drawDetailTexture && gDetailTexture.name[0] && mode != kViewSkyCam) drawDetailPass(nearCount);
}
