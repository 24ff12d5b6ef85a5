// Internals of the terrain draw shared by its modules (tiles, trees, water)
// and read by their tests and benchmarks.
#pragma once

#include <cstdint>

#include "world/ground.h"

constexpr int kMaxTileList = 7000;       // tiles listed in one frame
constexpr int kMaxNearTiles = 1024;      // near tiles of the detail pass
constexpr int kTerrainBatchLimit = 500;  // vertices, and triangles, of one batch (a batch holds at most 499)
constexpr int kCacheVertices = 25;       // vertices of a cached tile mesh
constexpr int kCacheTriangles = 32;      // triangles of a cached tile mesh
constexpr int kTerrainNearBit = 16;      // the clip code's bit of a point in front of the near plane

// One slot of the tile-mesh cache (its vertices are the slot's 25 of the
// cache block; its key is in gGroundCaches.tileKeys).
struct STileMeshCache {
  int32_t vertexCount;
  int32_t triangleCount;
  uint16_t indices[kCacheTriangles * 3];
};
extern STileMeshCache gTileMeshCache[kGroundCacheSlots];

// What the last terrain draw did.
struct STerrainFrame {
  float vehicleX, vehicleZ;  // the followed vehicle
  int32_t vehicleTileX, vehicleTileZ;
  int32_t tilesListed;   // tiles in view
  int32_t nearTiles;     // of them near (level of detail 2)
  int32_t meshesBuilt;   // meshes that were not in the cache
};
extern STerrainFrame gTerrainFrame;
// The tiles the last terrain draw listed (gTerrainFrame.tilesListed of them),
// sorted: drawn texture << 16 | tile z << 8 | tile x.
extern uint32_t gTileList[kMaxTileList];
// Where a tile's western (or southern) edge is drawn, in feet along its axis:
// across the world's edge from a camera near the other edge.
float tileOrigin(int tile, int cameraTile, int visible);

// The background meshes' triangle lists (at start-up) and their blocks (at shutdown).
void initBackgroundMeshes();
void freeBackgroundMeshes();
// The terrain draw's share of the terrain's init and kill, as the world's
// terrain takes it (registerSceneHooks registers it).
STerrainDrawHooks terrainDrawLife();
// The terrain's overview texture: "big_%s.raw" of the level's base name.
extern STextureRef gOverviewTexture;
