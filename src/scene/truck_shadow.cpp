/*
 * Lays truck shadows over the terrain tiles and single-part objects around a truck, either from a
 * silhouette taken from above or from a picture of the truck taken along the light. Both kinds go
 * through drawGroundShadow, which fills gFrame before the vertex helpers read it and sets
 * shadowDrawn once a shadow has been laid. markTruckShadows turns that flag into a mark in
 * gRefresh, and renderTruckShadows draws new pictures for the marked trucks and clears the marks.
 * A projected shadow therefore shows the picture made after an earlier frame, and
 * blankTruckShadows prepares the textures before the first one.
 */
#include "scene/truck_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/math/dir_matrix.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/texture_cache.h"
#include "sim/vehicle.h"
#include "world/box.h"
#include "scene/display_list.h"
#include "world/ground.h"
#include "world/situation.h"
#include "scene/truck_draw.h"
#include "scene/view.h"
#include "world/weather.h"
#include "world/visual_setup.h"

namespace {

constexpr float kShadowCameraZoom = 8.0f;
constexpr float kShadowCameraDistance = 100.0f;
constexpr float kCacheScale = 8.0f;    // K while silhouettes are laid on the ground
constexpr float kRenderScale = 12.0f;  // K while renderTruckShadows runs
// At kCacheScale the edge of this square lands on the edge of the texture: 0.5 + 8 x 16 / 256 is 1
// and 0.5 - 8 x 16 / 256 is 0.
constexpr float kFootprint = 16.0f;    // half the side of the shadow's square, feet
constexpr float kMinimumRadius = 16.0f;  // pixels of the 8-ft sphere
constexpr int kMaxReceiverVertices = 200;
constexpr int kMaxBatchTriangles = 999;
constexpr int kTileVertices = 25;
constexpr int kTileTriangles = 32;
constexpr uint32_t kGroundShadowColour = 0x70FFFFFFu;
constexpr uint32_t kShowroomShadowColour = 0xA0FFFFFFu;

// The shadow frame and texture scale of the shadow being drawn.
struct SShadowFrame {
  CMatrix rotation;
  CVector origin;
  float scale = kCacheScale;
};
SShadowFrame gFrame;
// Indexed by place in gSituation.vehicles, whereas the render texture a mark leads to is chosen by
// vehicleSlot, which can be another number.
int32_t gRefresh[kMaxVehicles] = {};
STextureRef gShadowTextures[kSilhouetteTextures];
std::vector<uint32_t> gCachedImages[kSilhouetteTextures];

// The reference gets its kind and name on first use and is the same object afterwards. The slot is
// not checked, so callers keep it within 0 to kSilhouetteTextures - 1.
STextureRef& shadowTexture(int slot) {
  STextureRef& ref = gShadowTextures[slot];
  if (!ref.name[0]) {
    ref.kind = kTextureRefKind;
    formatText(ref.name, sizeof ref.name, "TRUCK%dSH.RAW", slot);
  }
  return ref;
}

// Silhouette texture coordinates of a world point.
void shadowCoordinates(const CVector& world, float& u, float& v) {
  const CVector p = world - gFrame.origin;
  const CMatrix& r = gFrame.rotation;
  const CVector c0(r.m[0][0], r.m[1][0], r.m[2][0]);
  const CVector c1(r.m[0][1], r.m[1][1], r.m[2][1]);
  u = 0.5f + gFrame.scale * dot(p, c0) / 256.0f;
  v = 0.5f - gFrame.scale * dot(p, c1) / 256.0f;
}

// True only when all three corners lie beyond the same edge. A triangle with corners beyond
// different edges may still cross the silhouette, so it is kept.
bool outsideTexture(const SLitVertex* p, const uint16_t* t) {
  const SLitVertex &a = p[t[0]], &b = p[t[1]], &c = p[t[2]];
  return (a.u > 0.99f && b.u > 0.99f && c.u > 0.99f) || (a.v > 0.99f && b.v > 0.99f && c.v > 0.99f) ||
         (a.u < 0.01f && b.u < 0.01f && c.u < 0.01f) || (a.v < 0.01f && b.v < 0.01f && c.v < 0.01f);
}

// world decides the texture coordinates and at the vertex position. They differ for an object's
// part, whose vertices stay in model axes under a pushed transform.
SLitVertex litVertex(const CVector& world, const CVector& at, uint32_t colour) {
  float u = 0.0f, v = 0.0f;
  shadowCoordinates(world, u, v);
  return SLitVertex{at.x, at.y, at.z, 0, colour, 0, u, v};
}

// The showroom's shadow square for the software renderer, which steps
// texture coordinates evenly across the screen: spread over one square 40 ft
// across, seen from 20 ft, they would put the silhouette several feet nearer
// the camera than the truck. In squares of 5 ft it lies under the truck.
void drawShowroomGrid() {
  constexpr int kSide = 8, kRow = kSide + 1;
  constexpr float kStep = 40.0f / kSide;
  static uint16_t indices[kSide * kSide * 6];
  // Doubles as the not-yet-built test: the first square writes 0, 9, 10, so the second index is
  // non-zero once the table is filled.
  if (indices[1] == 0)
    for (int j = 0, n = 0; j < kSide; ++j)
      for (int i = 0; i < kSide; ++i) {
        // Corners as the square's: +x +z, -x +z, -x -z, +x -z; triangles (0, 3, 2) and (0, 2, 1).
        const int c[4] = {j * kRow + i, j * kRow + i + 1, (j + 1) * kRow + i + 1, (j + 1) * kRow + i};
        for (int k : {0, 3, 2, 0, 2, 1}) indices[n++] = uint16_t(c[k]);
      }
  SLitVertex grid[kRow * kRow];
  for (int j = 0; j < kRow; ++j)
    for (int i = 0; i < kRow; ++i) {
      const CVector corner(20.0f - kStep * float(i), 0.1f, 20.0f - kStep * float(j));
      grid[j * kRow + i] = litVertex(corner, corner, kShowroomShadowColour);
    }
  CMini3D::polyListD3DL(grid, kRow * kRow, indices, kSide * kSide * 2);
}

void drawShowroomQuad(int projected) {
  static const CVector kCorners[4] = {{20, 0.1f, 20}, {-20, 0.1f, 20}, {-20, 0.1f, -20}, {20, 0.1f, -20}};
  static const uint16_t kQuad[6] = {0, 3, 2, 0, 2, 1};
  CMini3D::enableClipping();
  // The projected kind hands over fixed coordinates, as the shadow projection is already set; the
  // flat kind works out its own through litVertex.
  if (projected) {
    static const float kUV[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    SVertex quad[4];
    for (int i = 0; i < 4; ++i)
      quad[i] = SVertex{kCorners[i].x, kCorners[i].y, kCorners[i].z, 0, 1, 0, kUV[i][0], kUV[i][1]};
    CMini3D::polyList(quad, 4, kQuad, 2);
  } else if (gDriverActive) {
    SLitVertex quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = litVertex(kCorners[i], kCorners[i], kShowroomShadowColour);
    CMini3D::polyListD3DL(quad, 4, kQuad, 2);
  } else {
    drawShowroomGrid();
  }
  CMini3D::disableClipping();
}

// The mesh vertices are already world positions, so the flat kind uses the same point for texture
// and position. A tile for which no mesh is returned is passed over.
void drawTile(int tileX, int tileZ, int projected) {
  SVertex vertices[kTileVertices];
  uint16_t indices[kTileTriangles * 3];
  int vertexCount = 0, triangleCount = 0;
  if (!gGround->getCachedTileMesh(tileX, tileZ, vertices, &vertexCount, indices, &triangleCount)) return;
  if (vertexCount <= 0 || vertexCount > kTileVertices || triangleCount <= 0 || triangleCount > kTileTriangles) return;
  if (projected) {
    CMini3D::polyList(vertices, vertexCount, indices, triangleCount);
    return;
  }
  SLitVertex lit[kTileVertices];
  for (int i = 0; i < vertexCount; ++i) {
    const CVector p(vertices[i].x, vertices[i].y, vertices[i].z);
    lit[i] = litVertex(p, p, kGroundShadowColour);
  }
  // The driver gets the whole tile and relies on the texture clamp set in drawGroundShadow. The
  // software renderer gets one triangle at a time, so that those wholly beyond one edge are left
  // out.
  if (gDriverActive) CMini3D::polyListD3DL(lit, vertexCount, indices, triangleCount);
  else
    for (int t = 0; t < triangleCount; ++t)
      if (!outsideTexture(lit, indices + t * 3)) CMini3D::polyListD3DL(lit, vertexCount, indices + t * 3, 1);
}

// Objects that take the shadow: in this frame's list, not trees, one part.
const CSimpleModel* receiverPart(const CBox* object, const SDisplayEntry** entry) {
  if (!object || boxCast<CTree>(object) || !object->props) return nullptr;
  const C3DModel* model = object->props->model;
  if (!model || model->partCount != 1 || !model->parts[0]) return nullptr;
  // An object missing from the display list has no entry to take a transform from, so it gets no
  // shadow; *entry is written only when a part is returned.
  const int index = gDisplayList.findEntry(object);
  if (index < 0) return nullptr;
  *entry = &gDisplayList.entries[index];
  return model->parts[0];
}

// textureMatrix is read only for the projected kind; for the flat kind the caller's array holds
// nothing. The clipping state found on entry is put back at the end.
void drawReceivers(CVehicle* v, int projected, const float* textureMatrix) {
  const int clipping = CMini3D::getClipping();
  for (int i = 0; i < gSituation.selfShadowingCount; ++i) {
    CBox* object = gSituation.selfShadowingObjects ? gSituation.selfShadowingObjects[i] : nullptr;
    const SDisplayEntry* entry = nullptr;
    const CSimpleModel* part = receiverPart(object, &entry);
    if (!part || part->vertexCount <= 0 || part->faceCount <= 0 || part->frameCount <= 0) continue;
    if (!projected) {
      // The short way round the world's edge: a truck driven across it still
      // stands over the object it reaches.
      const CVector d = wrappedDifference(v->wPos, object->wPos);
      if (d.length() > v->props->boundRadius + object->props->boundRadius) continue;
      const CVector local = object->orientation.multiplyTransposed(d);
      // local is the truck's offset in the object's own axes, as the transpose of a rotation is
      // its inverse. The truck must be at least half the object's height above its position: with
      // a size.y of 10 ft, a truck 4 ft up is skipped.
      if (local.y < object->props->size.y * 0.5f) continue;
      if (part->vertexCount > kMaxReceiverVertices) continue;
      // Coordinates from where the object is drawn, as the shadow's origin is
      // where the truck is drawn (one world width over near the edge).
      SLitVertex lit[kMaxReceiverVertices];
      for (int k = 0; k < part->vertexCount; ++k) {
        const SVertex& s = part->vertices[k];
        const CVector p(s.x, s.y, s.z);
        lit[k] = litVertex(object->orientation.multiply(p) + object->drawPosition, p, kGroundShadowColour);
      }
      CMini3D::pushTransform(entry->transform);
      // One list, with the software renderer too: only terrain tiles leave
      // out their triangles beyond the silhouette.
      CMini3D::polyListD3DL(lit, part->vertexCount, part->faces, part->faceCount);
      CMini3D::popMatrix();
      continue;
    }
    CMini3D::setPosition(object->drawPosition);
    CMini3D::pushTransform(entry->transform);
    CMini3D::setShadowProjection(textureMatrix, kShadowCameraDistance, kShadowCameraDistance + 1024.0f);
    // Only the triangles that face the light, in batches.
    const CVector light = object->orientation.multiplyTransposed(gWeather.getLightDirection());
    uint16_t batch[kMaxBatchTriangles * 3];
    int count = 0;
    for (int t = 0; t < part->faceCount; ++t) {
      const uint16_t* f = part->faces + t * 3;
      if (f[0] >= part->vertexCount || f[1] >= part->vertexCount || f[2] >= part->vertexCount) continue;
      const SVertex &a = part->vertices[f[0]], &b = part->vertices[f[1]], &c = part->vertices[f[2]];
      const CVector n = cross(CVector(b.x - a.x, b.y - a.y, b.z - a.z), CVector(c.x - a.x, c.y - a.y, c.z - a.z));
      // Only the sign counts, so n is not normalised. The light vector points the way the light
      // travels: with light (0, -1, 0) an upward normal gives a negative product and is kept, a
      // downward one is dropped. A triangle without area gives 0 and is dropped too.
      if (dot(n, light) >= 0.0f) continue;
      std::memcpy(batch + count * 3, f, sizeof(uint16_t) * 3);
      // A full batch goes out at once and the count restarts, so the copy above cannot run past
      // the array.
      if (++count == kMaxBatchTriangles) {
        CMini3D::polyList(part->vertices, part->vertexCount, batch, count);
        count = 0;
      }
    }
    if (count > 0) CMini3D::polyList(part->vertices, part->vertexCount, batch, count);
    CMini3D::popMatrix();
  }
  if (clipping) CMini3D::enableClipping();
  else CMini3D::disableClipping();
}

// The shared steps of both kinds of ground shadow.
void drawGroundShadow(CVehicle* v, int projected) {
  // Cleared before the early returns, so that markTruckShadows does not mark a truck whose shadow
  // was left out.
  v->shadowDrawn = 0;
  // cacheTruckShadows draws the truck itself into a memory target, and a shadow must not end up in
  // that picture.
  if (CMini3D::memoryTargetActive || airShadowFlag == 0) return;
  // Silhouettes exist for the first eight vehicles only; the others cast none.
  if (!projected && vehicleSlot(v) >= kSilhouetteTextures) return;
  CMini3D::setPosition(v->drawPosition);
  if (CMini3D::projectedRadius(8.0f, nullptr) < kMinimumRadius) return;

  const CVector light = gWeather.getLightDirection();
  // litVertex reads this frame for the flat kind: pitched a quarter turn and turned by the truck's
  // heading, it makes the silhouette turn with the truck while ignoring its pitch and roll.
  gFrame.rotation.setAngles(projected ? vectorToAngles(light) : CVector(-1.5707964f, v->wOrient.y, 0.0f));
  gFrame.origin = v->drawPosition;
  const float height = v->wPos.y - gGround->groundHeight(v->wPos);
  // Only x and z of the corners are used below, so the drop matters where the light is slanted:
  // the square shifts sideways, further the higher the truck is.
  const CVector drop = projected ? light * height : CVector(0.0f, -height, 0.0f);
  int firstX = 1 << 30, lastX = -(1 << 30), firstZ = 1 << 30, lastZ = -(1 << 30);
  for (int corner = 0; corner < 4; ++corner) {
    const CVector p = v->drawPosition + drop +
                      CVector(corner & 1 ? kFootprint : -kFootprint, 0.0f, corner & 2 ? kFootprint : -kFootprint);
    // floor and not a plain cast, so that a small negative coordinate gives tile -1 rather than 0.
    const int tx = int(std::floor(clampToWorldReach(p.x) / kGroundTileSize));
    const int tz = int(std::floor(clampToWorldReach(p.z) / kGroundTileSize));
    firstX = std::min(firstX, tx);
    lastX = std::max(lastX, tx);
    firstZ = std::min(firstZ, tz);
    lastZ = std::max(lastZ, tz);
  }

  float textureMatrix[16];
  const int fog = CMini3D::fogEnabled;
  if (projected) {
    if (!CMini3D::selectRenderTexture(vehicleSlot(v))) return;
    getShadowTextureMatrix(v, textureMatrix);
    CMini3D::setZBufferMode(0x4C0);
    CMini3D::setMultiTextureBlend(8);
    CMini3D::setPosition(CVector());
    CMini3D::setShadowProjection(textureMatrix, kShadowCameraDistance - 10.0f, kShadowCameraDistance + 1024.0f);
    CMini3D::enableLighting(1);
    CMini3D::setSrcBlend(2);
    CMini3D::setDestBlend(2);
    CMini3D::enableAlphaBlending();
    CMini3D::disableFog();
  } else {
    CMini3D::selectTexture(shadowTexture(vehicleSlot(v)), 0);
    CMini3D::enableAlphaBlending();
  }
  // Without clamping, coordinates beyond 0 to 1 would repeat the silhouette across the tile.
  CMini3D::setTextureClamp(1, 1, 0);
  // The position was the truck's for the size test; the tile vertices drawn next are in world
  // coordinates, so it goes back to the origin.
  CMini3D::setPosition(CVector());

  if (frontEndShowsTruck()) {
    drawShowroomQuad(projected);
  } else if (gGround->tiles) {
    for (int tz = firstZ; tz <= lastZ; ++tz)
      for (int tx = firstX; tx <= lastX; ++tx) drawTile(tx, tz, projected);
  }
  drawReceivers(v, projected, textureMatrix);

  if (projected) {
    if (fog) CMini3D::enableFog();
    CMini3D::setSrcBlend(0);
    CMini3D::setDestBlend(0);
    CMini3D::disableAlphaBlending();
    CMini3D::enableLighting(1);
    CMini3D::setZBufferMode(192);
    CMini3D::setMultiTextureBlend(0);
  } else {
    CMini3D::disableAlphaBlending();
  }
  v->shadowDrawn = 1;
}

// The shadow camera: from 100 ft against the light, looking along it.
void placeShadowCamera(const CVehicle* v) {
  // The picture is taken around wPos, where renderTruckShadows places the truck, while
  // getShadowTextureMatrix works around drawPosition. Both stand the same distance back along the
  // light, so the two agree.
  const CVector light = gWeather.getLightDirection();
  CMini3D::setViewport(0.0f, 0.0f, float(kShadowRenderSize - 1), float(kShadowRenderSize - 1));
  CMini3D::setZoom(kShadowCameraZoom);
  CMini3D::setCameraPosition(v->wPos - light * kShadowCameraDistance);
  CMini3D::setCameraMatrix(vectorToAngles(light));
}

}  // namespace

int vehicleSlot(const CVehicle* v) {
  // The vehicle's own number, which it keeps when a qualifier moves it into
  // an eliminated truck's place; its place in the list when it has none.
  if (v->objectIndex >= 0 && v->objectIndex < kMaxVehicles) return v->objectIndex;
  const std::ptrdiff_t index = v - gSituation.vehicles;
  return index >= 0 && index < kMaxVehicles ? int(index) : 0;
}

const uint32_t* cachedShadowImage(int slot) {
  return slot >= 0 && slot < kSilhouetteTextures && !gCachedImages[slot].empty() ? gCachedImages[slot].data()
                                                                                  : nullptr;
}

int shadowRefreshMark(int slot) { return slot >= 0 && slot < kMaxVehicles ? gRefresh[slot] : 0; }

void drawTruckShadow(CVehicle* v) {
  if (airShadowFlag == 2) {
    drawTruckShadowProjected(v);
    return;
  }
  drawGroundShadow(v, 0);
}

void drawTruckShadowProjected(CVehicle* v) { drawGroundShadow(v, 1); }

void downsampleShadowImage(uint32_t* out, const uint32_t* in) {
  constexpr uint32_t m = 0x7F7F7F7Fu;
  // Each value is halved before the sum so that no channel can carry into the next, and the mask
  // drops the bit shifted in from the neighbouring channel. Four pixels of 255 give 127 + 127 =
  // 254 per row and again 254 for the result.
  const auto h = [](uint32_t a, uint32_t b) { return ((a >> 1) & m) + ((b >> 1) & m); };
  for (int y = 0; y < kShadowTextureSize; ++y)
    for (int x = 0; x < kShadowTextureSize; ++x) {
      const uint32_t* upper = in + size_t(2 * y) * kShadowCacheSize + 2 * x;
      const uint32_t* lower = upper + kShadowCacheSize;
      out[size_t(y) * kShadowTextureSize + x] = ((h(lower[0], lower[1]) >> 1) & m) + ((h(upper[0], upper[1]) >> 1) & m);
    }
}

void cacheTruckShadows() {
  if (airShadowFlag == 2) return;
  gFrame.scale = kCacheScale;
  std::vector<uint32_t> work;
  try {
    work.resize(size_t(kShadowCacheSize) * kShadowCacheSize);
  } catch (const std::bad_alloc&) {
    return;
  }
  float left = 0, top = 0, right = 0, bottom = 0;
  CMini3D::getViewport(&left, &top, &right, &bottom);
  for (int i = 0; i < gSituation.vehicleCount && i < kSilhouetteTextures; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    uint32_t* image = new (std::nothrow) uint32_t[size_t(kShadowTextureSize) * kShadowTextureSize];
    if (!image) FATAL_ERROR_IN(kVisualErrorFile, "cacheTruckShadows - Out of memory");
    // The work image is shared by the trucks, so the previous silhouette is wiped. If the memory
    // target cannot be started, this blank image is what gets stored.
    std::fill(work.begin(), work.end(), 0u);
    if (CMini3D::beginMemoryTarget32(kShadowCacheSize, kShadowCacheSize, work.data(), 1)) {
      CMini3D::setZoom(kCacheScale);
      CMini3D::setCameraPosition(v.wPos + CVector(0.0f, kShadowCameraDistance, 0.0f));
      CMini3D::setCameraMatrix(vectorToAngles(CVector(0.0f, -1.0f, 0.0f)));
      CMini3D::setPosition(v.wPos);
      prepareTruckPose(&v, 0);
      drawTruck(&v);
      CMini3D::endMemoryTarget();
    }
    downsampleShadowImage(image, work.data());
    // cachedShadowImage hands out this copy; it is replaced at the next caching, and until the
    // first one the slot is empty and gives null.
    gCachedImages[i].assign(image, image + size_t(kShadowTextureSize) * kShadowTextureSize);
    CMini3D::updateTextureBGRA(shadowTexture(i), kShadowTextureSize, image, 1);
  }
  // The viewport comes back; zoom and camera stay the last picture's, set
  // again by whoever draws next.
  CMini3D::setViewport(left, top, right, bottom);
}

void markTruckShadows() {
  for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i) {
    const CVehicle& v = gSituation.vehicles[i];
    // Marks are only added here; they stay until renderTruckShadows clears them.
    if (v.visibleInView && v.shadowDrawn) gRefresh[i] = 1;
  }
}

void clearShadowTarget() {
  SD3DTLVertex quad[4];
  const float corners[4][2] = {{0, 0}, {float(kShadowRenderSize), 0}, {float(kShadowRenderSize), float(kShadowRenderSize)},
                               {0, float(kShadowRenderSize)}};
  for (int i = 0; i < 4; ++i) quad[i] = SD3DTLVertex{corners[i][0], corners[i][1], 1.0f, 1.0f, 0xFFFFFFFFu, 0, 0, 0};
  static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  CMini3D::selectWhiteTexture();
  // The square is already in screen coordinates, so the camera has no effect on it. The depth mode
  // is 0 just for this square and goes to 192 for what is drawn after it.
  CMini3D::setZBufferMode(0);
  CMini3D::polyListD3DTL(quad, 4, kQuad, 2);
  CMini3D::setZBufferMode(192);
}

void drawShadowCaster(CVehicle* v) {
  CMini3D::selectWhiteTexture();
  // These detail fields and the gTruckPose flags are overwritten and not restored, so later
  // drawing that needs other values has to set them itself.
  v->bodyDetail = 0;
  v->wheelDetail = gCurrentView && gCurrentView->vehicle == v ? 2 : 1;
  gTruckPose.far = 1;
  gTruckPose.bodyDetailed = 0;
  prepareTruckPose(v, 1);
  static const int kOrder[4] = {1, 3, 0, 2};
  for (int wheel : kOrder) {
    C3DModel* model = gTruckPose.wheelModel[(wheel & 1) ? 0 : 1];
    if (!model) continue;
    const CVector& a = gTruckPose.wheelAngles[wheel];
    // The turn about x is nested inside the y and z turns, so the wheel turns about its own axle
    // wherever that points. Each wheel needs both pops.
    CMini3D::pushRotation(CVector(0.0f, a.y, a.z), gTruckPose.wheelPosition[wheel]);
    CMini3D::pushRotation(CVector(a.x, 0.0f, 0.0f), CVector());
    for (int p = 0; p < model->partCount; ++p)
      if (model->parts[p]) model->parts[p]->renderOptimized();
    CMini3D::popMatrix();
    CMini3D::popMatrix();
  }
  if (v->lowBodyPart) v->lowBodyPart->renderOptimized();
  if (v->lowBedCoverPart) v->lowBedCoverPart->renderOptimized();
}

void renderTruckShadows() {
  gFrame.scale = kRenderScale;
  for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i) {
    if (!gRefresh[i]) continue;
    CVehicle& v = gSituation.vehicles[i];
    // A truck whose texture cannot be started is passed over, and its mark is cleared below all
    // the same.
    if (!CMini3D::beginRenderToTexture(vehicleSlot(&v))) continue;
    CMini3D::clearZBuffer();
    CMini3D::beginScene();
    placeShadowCamera(&v);
    clearShadowTarget();
    CMini3D::setPosition(v.wPos);
    CMini3D::pushRotation(v.wOrient, CVector());
    // No directional light and an even ambient of 0.75, so the truck comes out in one flat tone
    // whichever way its faces point.
    CMini3D::setLightVector(CVector(), 0.0f);
    CMini3D::setAmbientLight(0.75f);
    CMini3D::disableFog();
    CMini3D::disableAlphaBlending();
    CMini3D::enableLighting(1);
    drawShadowCaster(&v);
    CMini3D::popMatrix();
    CMini3D::endScene();
    CMini3D::endRenderToTexture();
  }
  for (int32_t& mark : gRefresh) mark = 0;
  gFrame.scale = kCacheScale;
}

void blankTruckShadows() {
  if (airShadowFlag != 2) return;
  for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i) {
    if (!CMini3D::beginRenderToTexture(vehicleSlot(&gSituation.vehicles[i]))) continue;
    CMini3D::clearZBuffer();
    CMini3D::beginScene();
    placeShadowCamera(&gSituation.vehicles[i]);
    CMini3D::setViewport(0.0f, 0.0f, 127.0f, 127.0f);
    clearShadowTarget();
    CMini3D::endScene();
    CMini3D::endRenderToTexture();
  }
}

void getShadowTextureMatrix(const CVehicle* v, float out[16]) {
  const CVector light = gWeather.getLightDirection();
  // From where the truck is drawn, as the ground and objects the shadow falls
  // on are: a truck driven across the world's edge is one world width off.
  const CVector eye = v->drawPosition - light * kShadowCameraDistance;
  CMatrix r;
  r.setAngles(vectorToAngles(light));
  // Row vectors: a world point p maps to (p - E) x R, scaled by the zoom.
  for (int i = 0; i < 16; ++i) out[i] = 0.0f;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) out[row * 4 + col] = r.m[row][col] * kShadowCameraZoom;
  for (int col = 0; col < 3; ++col) {
    float t = 0.0f;
    for (int k = 0; k < 3; ++k) t += eye[k] * r.m[k][col];
    // The translation that sends the camera point itself to zero: for p = E the first three rows
    // give 8 (E x R), and this takes the same amount away. The last column is 0, 0, 0, 1, so w
    // remains 1.
    out[12 + col] = -t * kShadowCameraZoom;
  }
  out[15] = 1.0f;
}
