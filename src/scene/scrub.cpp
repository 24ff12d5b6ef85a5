#include "scene/scrub.h"

#include <algorithm>
#include <cmath>

#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/model.h"
#include "render/picking.h"
#include "render/texture_list.h"
#include "sim/vehicle.h"
#include "scene/effect_support.h"
#include "world/ground.h"
#include "scene/ground_draw_internal.h"
#include "world/situation.h"
#include "world/vegetation.h"
#include "scene/view.h"
#include "world/water.h"

SScrubPoint gScrubTable[kScrubTableSize];
float gScrubHeights[kGroundCacheSlots][kScrubPoints];
int32_t gDenseScrub = 0;

namespace {

constexpr int kFlushVertices = 496;
constexpr int kFlushTriangles = 498;
constexpr float kInset = 1.0f / 128.0f;
constexpr float kMinProjectedRadius = 2.0f;

STextureRef gScrubRef{kTextureRefKind, 0, ""};
uint16_t gScrubIndices[(kTerrainBatchLimit / 4 + 1) * 6];

int scrubSlot(int tileX, int tileZ) { return (tileZ & 31) * 32 + (tileX & 31); }
int scrubKey(int tileX, int tileZ) { return (tileX & 255) + (tileZ & 255) * 256; }

// Visits the table in its fill order: point, then tile column block, then row block.
template <class F>
void forTable(F visit) {
  for (int p = 0; p < kScrubPoints; ++p)
    for (int j = 0; j < 8; ++j)
      for (int m = 0; m < 8; ++m) visit(gScrubTable[p + 32 * m + 256 * j]);
}

int levelOf(uint16_t texture) {
  const CTextureList* list = gGround->textureList;
  const int index = texture & 0xFFF;
  return list && index < list->count ? list->scrubTypes[index] : 0;
}

void fillSlot(int tileX, int tileZ) {
  const int slot = scrubSlot(tileX, tileZ);
  gGroundCaches.scrubKeys[slot] = scrubKey(tileX, tileZ);
  // Every point's height, so a change of the dense-scrub cheat finds them all.
  for (int p = 0; p < kScrubPoints; ++p) {
    const SScrubPoint& s = scrubPoint(tileX, tileZ, p);
    const CVector at(float(tileX & 255) * kGroundTileSize + s.x, 0.0f, float(tileZ & 255) * kGroundTileSize + s.z);
    gScrubHeights[slot][p] = gGround->groundHeight(at) - gTreeSettings.vegBias[s.kind] * s.size * 0.5f;
  }
}

}  // namespace

void initScrubTable() {
  // The tables are the same in every run; the numbers drawn after them go on
  // from where the sequence stood before, not from the tables' seed.
  const int next = randomNumber();
  seedRandomNumbers(kScrubTableSeed);
  forTable([](SScrubPoint& s) {
    s.x = float(randomNumber()) * 32.0f / 32767.0f;
    s.z = float(randomNumber()) * 32.0f / 32767.0f;
    s.size = 2.0f + float(randomNumber()) * 2.0f / 32767.0f;
    s.kind = randomNumber() & 3;
  });
  seedRandomNumbers(uint32_t(next));
}

void redrawScrubKinds() {
  forTable([](SScrubPoint& s) {
    s.kind = randomNumber() & 3;
    const float lo = gTreeSettings.vegMinSize[s.kind], hi = gTreeSettings.vegMaxSize[s.kind];
    s.size = lo + float(randomNumber()) * (hi - lo) / 32767.0f;
  });
}

int scrubPointCount(int level) {
  const int c = 1 << level;
  return gDenseScrub ? std::min(c * 4, kScrubPoints) : c;
}

void CGround::drawScrub() {
  if (!tiles || !textureList || (gCurrentView && gCurrentView->mode == kViewBlimpCam)) return;
  auto* batch = static_cast<SLitVertex*>(gGroundCaches.blocks[0]);
  if (!batch) return;
  if (gScrubRef.name[0] == 0 || !sameTextNoCase(gScrubRef.name, gScrubTextureName)) {
    formatText(gScrubRef.name, sizeof gScrubRef.name, "%s", gScrubTextureName);
    gScrubRef.handle = 0;
  }
  if (gScrubIndices[1] == 0)
    for (int q = 0; q <= kTerrainBatchLimit / 4; ++q) {
      const int b = q * 4;
      const int quad[6] = {b, b + 2, b + 1, b, b + 3, b + 2};
      for (int k = 0; k < 6; ++k) gScrubIndices[q * 6 + k] = uint16_t(quad[k]);
    }
  const int grey = int(std::clamp(gTreeSettings.scrubColor * 255.0f, 0.0f, 255.0f));
  const uint32_t colour = 0xFF000000u | uint32_t(grey) << 16 | uint32_t(grey) << 8 | uint32_t(grey);
  CMini3D::setPosition(CVector());
  CMini3D::selectTexture(gScrubRef, 0);
  CMini3D::setTextureClamp(0, 0, 0);
  CMini3D::enableAlphaBlending();
  CMini3D::setAlphaRef(245);
  CVector right, up;
  cameraRightUp(&right, &up);
  const float water = getWaterLevel();
  const float fogEnd = CMini3D::getFogEnd();
  const CClipView view;

  int vertices = 0;
  auto flush = [&] {
    if (vertices > 3) CMini3D::polyListD3DL(batch, vertices, gScrubIndices, vertices / 2);
    vertices = 0;
  };
  for (int i = 0; i < gTerrainFrame.tilesListed && i < kMaxTileList; ++i) {
    const uint32_t entry = gTileList[i];
    const int tx = int(entry & 0xFF), tz = int(entry >> 8 & 0xFF);
    const int level = levelOf(uint16_t(entry >> 16));
    if (level == 0) continue;
    if (level > 3) FATAL_ERROR_IN(kGroundErrorFile, "Bad scrub type : %d on tile : %d,%d,%x", level, tx, tz, entry);
    // The slot's mesh is this tile's, or that of a listed tile 32 tiles away
    // drawn after it; either tells whether the scrub is far enough to show.
    const int meshSlot = scrubSlot(tx, tz);
    const auto* cached = static_cast<const SVertex*>(gGroundCaches.tileVertices[meshSlot]);
    if (!cached || gGroundCaches.tileKeys[meshSlot] < 0) continue;
    const SVertex& first = *cached;
    const CVector corner(first.x, first.y, first.z);
    if (view.projectedRadius(4.5f, corner) < kMinProjectedRadius) continue;
    const int count = scrubPointCount(level);
    if (gGroundCaches.scrubKeys[meshSlot] != scrubKey(tx, tz)) fillSlot(tx, tz);
    // Across the world's edge the points move with the tile's drawn mesh;
    // when the slot holds the other tile's, with where this tile is drawn.
    float shiftX, shiftZ;
    if (gGroundCaches.tileKeys[meshSlot] == scrubKey(tx, tz)) {
      shiftX = first.x < 0.0f ? -kWorldSize : first.x >= kWorldSize ? kWorldSize : 0.0f;
      shiftZ = first.z < 0.0f ? -kWorldSize : first.z >= kWorldSize ? kWorldSize : 0.0f;
    } else {
      shiftX = tileOrigin(tx, cameraTileX, visibleTilesX) - float(tx) * kGroundTileSize;
      shiftZ = tileOrigin(tz, cameraTileZ, visibleTilesZ) - float(tz) * kGroundTileSize;
    }
    for (int p = 0; p < count; ++p) {
      const SScrubPoint& s = scrubPoint(tx, tz, p);
      const float height = gScrubHeights[meshSlot][p];
      if (water != 0.0f && height <= water) continue;
      const CVector centre(float(tx) * kGroundTileSize + s.x + shiftX, height,
                           float(tz) * kGroundTileSize + s.z + shiftZ);
      const float depth = view.depth(centre);
      if (depth < 1.0f || depth > fogEnd) continue;
      const CVector r = right * s.size, u = up * s.size;
      const float u0 = (s.kind & 1 ? 0.5f : 0.0f) + kInset, u1 = u0 + 0.5f - 2.0f * kInset;
      const float v0 = (s.kind & 2 ? 0.5f : 0.0f) + kInset, v1 = v0 + 0.5f - 2.0f * kInset;
      const CVector corners[4] = {centre - r + u, centre + r + u, centre + r - u, centre - r - u};
      const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
      for (int k = 0; k < 4; ++k)
        batch[vertices + k] = SLitVertex{corners[k].x, corners[k].y, corners[k].z, 0, colour, 0, us[k], vs[k]};
      vertices += 4;
      // The block holds 500 vertices: a batch goes out once it has passed 496.
      if (vertices > kFlushVertices || vertices / 2 > kFlushTriangles) flush();
    }
  }
  flush();  // blending stays on for the water effects drawn next
}

void CGround::crushVegetation() {
  if (!tiles) return;
  const bool cockpit = gMainView.mode == kViewCockpit;
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    CVehicle& vehicle = gSituation.vehicles[i];
    if (cockpit && gMainView.vehicle == &vehicle) continue;
    // A truck's own position is not brought back into the world when it
    // drives across the edge: its tile is that of the wrapped position.
    const CVector place = wrapPosition(vehicle.wPos);
    const int tx = int(place.x / kGroundTileSize) & 255;
    const int tz = int(place.z / kGroundTileSize) & 255;
    const int slot = scrubSlot(tx, tz);
    // A vehicle on a tile without cached scrub ends the pass for this frame.
    if (gGroundCaches.scrubKeys[slot] != scrubKey(tx, tz)) break;
    const int level = levelOf(tileAt(tx, tz).texture);
    if (level == 0) continue;
    const int count = scrubPointCount(std::min(level, 3));
    for (int p = 0; p < count; ++p) {
      const SScrubPoint& s = scrubPoint(tx, tz, p);
      // The scrub's foot on the ground, tested against the vehicle's box.
      CVector at(float(tx) * kGroundTileSize + s.x, 0.0f, float(tz) * kGroundTileSize + s.z);
      at.y = groundHeight(at);
      // Tested where it lies next to the truck, the short way round the world.
      if (!vehicle.containsPoint(nextTo(at, vehicle.wPos))) continue;
      gScrubHeights[slot][p] = at.y + gTreeSettings.vegBias[s.kind] * s.size * 0.25f;
    }
  }
}
