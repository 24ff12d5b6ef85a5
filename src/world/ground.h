// The terrain: a height field of 256 x 256 tiles over a world of 8192 feet
// square that wraps at its edges (x and z modulo 8192, tile indices modulo
// 256). Each tile is 32 feet on a side and carries a 4 x 4 block of height
// samples 8 feet apart, a texture index into the level's texture list, a
// shadow entry and level-of-detail bookkeeping.
//
// Heights are raw unsigned 16-bit values, 32 raw to the foot; the terrain
// files give one sample per tile (word 0) and the other fifteen are refined
// from them. The queries are plain arithmetic on the tile records: no
// allocation, no files; any position, however far outside the world or not
// finite, reads a valid tile.
//
// The terrain is the world's data: its tiles, files, queries and trees. What
// draws it (the terrain, water, scrub and tree passes, the textures, the
// vegetation file that the tree set-up reads with them) is defined by the
// scene in the files each section names, and the world calls none of it;
// the scene's share of init and kill comes through the terrain draw hooks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math/spline.h"
#include "foundation/math/vector.h"
#include "render/texture_cache.h"

constexpr const char* kGroundErrorFile = "core/ground";  // the module its fatal reports name

class C3DModel;
class CBox;
class CInStream;
class COutStream;
class CTextureList;
struct CMatrix;
struct SVertex;

constexpr int kGroundTiles = 256;                 // tiles each way
constexpr float kGroundTileSize = 32.0f;          // feet
constexpr float kWorldSize = 8192.0f;             // feet each way
// No place in the world lies farther than eight worlds from the origin on
// any axis: what a file gives beyond that is no place at all.
constexpr float kWorldReach = 8.0f * kWorldSize;
constexpr int kHeightCells = 1024;                // 8-foot height cells each way
constexpr uint16_t kNoShadowTexture = 0x8000;     // shadow entry: no shadow
constexpr uint16_t kDarkenedTile = 0x4000;        // shadow entry: vertex lighting darkened
constexpr int kMaxRefinedHeight = 0xFFE0;         // refined samples stay within 0 .. 65504
constexpr int kShadowMapBytes = 131072;           // one bit per height cell
constexpr int kGroundCacheSlots = 1024;           // tile-mesh and scrub cache slots
constexpr int kWaterSurfaceCode = 1300;           // surface code at or below the water surface

constexpr int kTreeMeshes = 16;               // tree meshes each way, 512 feet each
constexpr int kMaxMeshTrees = 100;            // trees of one mesh
constexpr int kTreeKinds = 4;                 // a tree's kind is its index in its mesh & 3
constexpr uint8_t kStandingTree = 255;        // knocked-tree slot of a tree that stands

// Every coordinate of p lies within the world's reach (false for one that is not finite).
inline bool withinWorldReach(const CVector& p) {
  return p.x >= -kWorldReach && p.x <= kWorldReach && p.y >= -kWorldReach && p.y <= kWorldReach &&
         p.z >= -kWorldReach && p.z <= kWorldReach;
}

// A coordinate taken no farther from the origin than the world's reach (0 for
// one that is not finite): what the drawing may turn into whole numbers
// (1/256 feet, tiles, meshes) without leaving the integers' range.
inline float clampToWorldReach(float v) {
  return v >= -kWorldReach && v <= kWorldReach ? v : v > 0.0f ? kWorldReach : v < 0.0f ? -kWorldReach : 0.0f;
}

// A difference of x or z brought within half a world of zero: the shorter
// way round the wrapping world (a non-finite difference gives 0).
float farOffset(float d);  // the same for a difference not already within half a world
inline float nearestOffset(float d) { return d >= -kWorldSize / 2.0f && d < kWorldSize / 2.0f ? d : farOffset(d); }
// a - b with x and z taken the shorter way round the world, y as it is.
inline CVector wrappedDifference(const CVector& a, const CVector& b) {
  return {nearestOffset(a.x - b.x), a.y - b.y, nearestOffset(a.z - b.z)};
}
// p moved by whole worlds on x and z so that it lies next to ref, the shorter
// way round the wrapping world (p as it is when it already does).
CVector nextTo(const CVector& p, const CVector& ref);

// The trees of one 512-foot mesh.
struct STreeGrid {
  int32_t count;
  CVector positions[kMaxMeshTrees];  // y is the base height before the kind's bias
  uint8_t headings[kMaxMeshTrees];   // turn about y in 1/256 of a turn
  uint8_t simSlots[kMaxMeshTrees];   // position in the knocked-tree list, kStandingTree while standing
};

// One tile: 19 words.
struct SGroundTile {
  uint16_t heights[16];    // index row * 4 + column (row along z); word 0 is the corner at lowest x, z
  uint16_t texture;        // low 12 bits the texture index, top 4 orientation flags (old situations)
  uint16_t shadowTexture;  // a shadow texture index, kNoShadowTexture or kDarkenedTile
  uint8_t lod;             // detail chosen this frame (0 far, 1 middle, 2 near)
  uint8_t lastLod;         // detail of the cached mesh (255 forces a rebuild)
};
static_assert(sizeof(SGroundTile) == 38);

class CGround {
 public:
  // ---- life
  // Allocates the tile records (zeroed) and takes the level texture list;
  // the terrain draw reserves its vertex blocks (the hooks below).
  void init();
  void kill();

  // ---- files (in the folder "data")
  // The terrain of a level: heights (".raw"), texture list (".tex"), texture
  // indices (".clr"), shadow entries (".sdw", optional) and shadow bits
  // (".rtd", optional), named after terrainName. Fatal on a missing or
  // malformed height or index file; tryLoad returns false with the message.
  void load(const char* terrainName);
  bool tryLoad(const char* terrainName, char* error, size_t errorSize);
  // The terrain block of a light level, read from the level stream.
  void readTerrainBlock(CInStream* stream);
  bool tryReadTerrainBlock(CInStream* stream, char* error, size_t errorSize);
  // Writes the terrain block (heights scaled between their extremes, texture
  // index low bytes, then high bits); false when the stream fails.
  bool writeTerrainBlock(COutStream* stream) const;
  // Computes the 15 refined samples of every tile from word 0: a cubic
  // spline from situation version 3 on, planar triangles before.
  void refineHeights(int situationVersion);

  // ---- settings
  void setDetailTexture(const char* name);  // "det7.raw" for the situation "shtartc"
  void setScrubTexture(const char* name);
  // Clamps the view range (in tiles) to minVisibleTiles..maxVisibleTiles and
  // stores it with its square and the clip-grid row length 2n + 2.
  void setVisibleTiles(int tiles);
  int getVisibleTiles() const { return visibleTilesX; }
  void setMidRadius(int radius);
  void setNearRadius(int radius);
  // Loads the level texture list's textures, the detail and overview
  // textures, the trees (the vegetation file, or generated) and the water's
  // textures (the scene's: scene/ground_draw.cpp).
  void loadTextures();

  // ---- drawing (the scene's: scene/ground_draw.cpp), per view
  // The terrain pass of the scene: background meshes, then the tiles of the
  // view in three levels of detail sorted by texture, then the detail texture.
  void drawTerrain();
  // The reduced terrain of the mirror and secondary views: the 3 x 3
  // background meshes around the camera, then (unless skipTrees) the near trees.
  void drawNearby(int skipTrees);
  // The background meshes in range (all of them, or leaving the 2 x 2
  // around the camera to the tiles); only while bigVisFlag is on.
  void drawBackground(int all);
  // The cached mesh of a tile: its vertices and triangle indices copied out
  // (at most 25 and 32 x 3) and 1, or 0 when the cache does not hold it.
  int getCachedTileMesh(int tileX, int tileZ, SVertex* vertexOut, int* vertexCountOut, uint16_t* indexOut,
                        int* triangleCountOut) const;
  // A dynamic light offered to the terrain: passed to the 3D front end only
  // in the night lighting mode 2 and when it reaches into the view.
  void addTerrainLight(const CVector& position, const CVector& angles, float range, float spread, float red,
                       float green, float blue);
  // The background meshes' vertices from the current heights.
  void rebuildBackgroundMeshes();

  // ---- water (the scene's: scene/ground_water.cpp)
  // The water style (configured by "%s.wat" or "default.wat", else classic) and its textures.
  void loadWaterTextures();
  // Tide, surface animation and the configured style's sheets.
  void updateWater();
  // The water pass of the scene (nothing without water).
  void drawWater();

  // ---- scrub (the scene's: scene/scrub.cpp)
  // The scrub pass of the scene over the tiles the terrain draw listed.
  void drawScrub();
  // Presses the scrub down under every vehicle (once a frame).
  void crushVegetation();

  // ---- queries
  float groundHeight(const CVector& position) const;
  // Height in 1/256 foot at z and x in 1/256 foot (wrapped by the masks).
  int32_t groundHeightFixed(uint32_t z, uint32_t x) const;
  // Unit normal of the terrain triangle under the position.
  CVector groundNormal(const CVector& position) const;
  // Height and unit normal; withObjects includes the complex collision
  // objects near the point.
  void groundHeightAndNormal(const CVector& position, CVector* normalOut, float* heightOut, int withObjects) const;
  // x and z brought into the world (non-finite values become 0); y unchanged.
  CVector wrapPosition(const CVector& position) const;
  // The water code at or below the water surface, else the texture's surface code.
  int getSurfaceType(const CVector& position) const;
  // Packed: grip class in the low byte, variant / 2 in the next, class in the high word.
  uint32_t surfaceProperties(const CVector& position) const;
  // The vegetation level (0..3) of the tile's texture.
  int vegetationLevel(const CVector& position) const;
  // 1 when the terrain rises above the segment at a sample every 4 feet.
  int lineBlocked(const CVector& from, const CVector& to) const;
  // The shadow bit of the height cell under the object.
  int isInShadow(const CBox* object) const;

  // ---- trees: 16 x 16 meshes, mesh (mx, mz) covering x in [512 mx, 512 mx + 512), z likewise
  int getMeshCount() const { return kTreeMeshes; }
  // The trees of mesh row mz, column mx; an index outside 0..15 is fatal.
  STreeGrid& getMeshTreeGrid(int mz, int mx);
  // The knocked-tree slot of one tree (kStandingTree while it stands); a tree
  // index outside the mesh's count is fatal.
  int getMeshTreeSlot(int mz, int mx, int index) const;
  void setMeshTreeSlot(int mz, int mx, int index, int slot);
  // The vertical offset of a tree kind's model base from its stored position.
  float getTreeBase(int kind) const;
  float getTreeSizeX(int kind) const;
  float getTreeSizeY(int kind) const;
  // The near model of a tree kind.
  C3DModel* getTreeModel(int kind) const;
  // The mesh (row mz, column mx) of a world position; outside 0..15 is fatal.
  void getMeshIndices(const CVector& position, int* outZ, int* outX) const;
  // A mesh's tree positions and count.
  const CVector* getMeshTrees(int mz, int mx, int* outCount);

  // ---- the trees' file, set-up and draw (the scene's: scene/tree_draw.cpp)
  // The vegetation file: the tree and scrub settings and the trees of every
  // mesh, then setupTrees. A malformed file (a number that is not finite or
  // lies outside its range among them) is reported with its name and the
  // trees are generated instead; tryRead gives the reason.
  void readVegetation(CInStream* stream, const char* fileName = nullptr);
  bool tryReadVegetation(CInStream* stream, char* error, size_t errorSize);
  // Writes the vegetation file (version 6); false when the stream fails.
  bool writeVegetation(COutStream* stream) const;
  // Random trees with the current settings (none on the level "vesk").
  void generateTrees();
  // Sizes, tree shadows, mesh boxes, the four models, collision shapes,
  // standing trees and the scrub sizes.
  void setupTrees();
  // The tree pass of the scene: billboards far off, models near, cross-faded;
  // nearOnly limits it to the 3 x 3 meshes around the camera without models.
  void drawTrees(int nearOnly);
  // The trees drawn as models this frame, entry i in draw order.
  int getDrawnTreeCount() const;
  int getDrawnTreeKind(int i) const;
  CVector getDrawnTreePosition(int i) const;
  CMatrix getDrawnTreeOrientation(int i) const;
  C3DModel* getDrawnTreeModel(int i) const;

  SGroundTile& tileAt(int x, int z) const { return tiles[(z & zMask) * width + (x & xMask)]; }

  // ---- fields
  int32_t width = kGroundTiles;
  int32_t depth = kGroundTiles;
  int32_t tileSizeFixed = 32;
  float tileSize = kGroundTileSize;
  int32_t heightScaleFixed = 8;
  float heightScale = 1.0f / 32.0f;
  uint32_t xMask = kGroundTiles - 1;
  uint32_t zMask = kGroundTiles - 1;
  SGroundTile* tiles = nullptr;
  CTextureList* textureList = nullptr;
  int32_t cameraTileX = 0;
  int32_t cameraTileZ = 0;
  int32_t windowMinX = 0, windowMaxX = 0, windowMinZ = 0, windowMaxZ = 0;
  int32_t cornerIndex[4] = {};
  int32_t minVisibleTiles = 10;
  int32_t maxVisibleTiles = 40;
  int32_t visibleTilesX = 20;
  int32_t visibleTilesZ = 20;
  int32_t visibleTilesSquared = 400;
  int32_t clipGridRowLength = 42;  // corners per row of the clip-code grid
  int32_t optionFlag = 0;
  int32_t midRadius = 10;
  int32_t nearRadius = 5;
  uint8_t classicWater = 1;
  float waterCycleSpeedU = 0.0f, waterCycleSpeedV = 0.0f;
  float waterScaleU = 0.0f, waterScaleV = 0.0f;
  float waterOffsetU = 0.0f, waterOffsetV = 0.0f;
  float waterSpecAlpha = 0.0f;
  char waterBumpName[24] = {};

 private:
  bool readTextureIndices(const char* terrainName, char* error, size_t errorSize);
  void readShadowEntries(const char* terrainName);
  void readShadowBits(const char* stem);
  int textureCount() const;
};

extern CGround* gGround;  // the terrain

// The name of a surface code (its hundreds index the names: 200 "Dirt",
// 1300 "Water2 (Not used)"); "" for a code past the list.
const char* surfaceTypeName(int surfaceType);

// The terrain draw's share of the terrain's life: init runs it after the
// tile caches are emptied (the draw's vertex blocks, the scrub table, the
// background meshes), kill after the tiles are freed, and a terrain's load
// last (the background meshes follow the new heights). The scene registers
// them (registerSceneHooks); without them nothing is reserved for drawing.
struct STerrainDrawHooks {
  void (*init)() = nullptr;
  void (*kill)() = nullptr;
  void (*terrainLoaded)() = nullptr;
};
void setTerrainDrawHooks(const STerrainDrawHooks& hooks);
const STerrainDrawHooks& terrainDrawHooks();

// ---- the module's state beside the terrain object

// The shadow bit map: bit (cx & 7) of byte cz * 128 + cx / 8 is set when
// height cell (cx, cz) lies in a cast shadow.
extern uint8_t gGroundShadowMap[kShadowMapBytes];
extern STextureRef gDetailTexture;     // "DETAIL.RAW" at start; at most 15 characters
extern char gScrubTextureName[kTextureNameSize];    // "defscrub.raw"
extern char gFarTreeTextureName[kTextureNameSize];  // "deftree4.raw"
extern char gGroundBaseName[80];       // terrain file name without folder and extension
// Spline weights at 0.25, 0.5 and 0.75 (tension 0).
extern SSplineWeights gGroundSplineWeights[3];

// Tree meshes by row (z) and column (x), and each kind's base offset (-28 at start).
extern STreeGrid gTreeGrids[kTreeMeshes][kTreeMeshes];
extern float gTreeBiasY[kTreeKinds];

// The terrain draw's caches: keys (-1 empty) and each tile slot's 25
// vertices. The terrain empties the keys whenever its tiles change; the
// scene's terrain draw owns the blocks and fills the caches.
struct SGroundCaches {
  int32_t tileKeys[kGroundCacheSlots];
  void* tileVertices[kGroundCacheSlots];
  int32_t scrubKeys[kGroundCacheSlots];
  void* blocks[4];  // 500, 500, 25 and 25600 vertices
};
extern SGroundCaches gGroundCaches;

// ---- the ground colour map: one picture pixel per tile ("DT_" pictures in "art")

class CGroundColor {
 public:
  // 0 without a picture; else the pixel (clamped) at column trunc(x) / 32,
  // row trunc(z) / 32, each modulo 2^21.
  uint32_t getColor(const CVector& position) const;

  int32_t loaded = 0;  // 1 while a picture is loaded
};
extern CGroundColor* gGroundColor;

// Loads "DT_" + the situation file name with its extension ".TIF" from the
// folder "art"; the colour map's flag tells whether it loaded.
void loadTrackImage(CGroundColor* groundColor, const char* situationFileName);
