#include "scene/display_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/config/settings.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/object_path.h"
#include "sim/vehicle.h"
#include "world/situation.h"

CDisplayList gDisplayList;

namespace {

constexpr float kHalfWorld = kWorldSize / 2.0f;
constexpr float kFadeStart = 2.0f;   // projected radius below which nothing is drawn
constexpr float kFullSize = 3.0f;    // projected radius from which an object is fully opaque
constexpr float kMaxFadeReach = 64.0f;

float clampUnit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The display-grid cell of a coordinate inside the world (0..31).
int gridCell(float coordinate) {
  const int cell = static_cast<int>(coordinate / kDisplayCellSize);
  return std::clamp(cell, 0, kDisplayGridSize - 1);
}

// The display-grid cell of the camera, trunc(coordinate / 256), also for a
// camera outside the world. The clamp only keeps the number in range: two
// worlds out nothing is within reach of a shift by one world.
int cameraCell(float coordinate) {
  if (!std::isfinite(coordinate)) return 0;
  const float cell = std::trunc(coordinate / kDisplayCellSize);
  return static_cast<int>(std::clamp(cell, -2.0f * kDisplayGridSize, 3.0f * kDisplayGridSize));
}

int wrapCell(int cell) { return ((cell % kDisplayGridSize) + kDisplayGridSize) % kDisplayGridSize; }

// drawPosition = wPos, moved by one world width on x and z where that
// brings it within half a world of the camera.
void placeNearCamera(CBox* object, const CVector& camera) {
  object->drawPosition = object->wPos;
  float dx = camera.x - object->wPos.x;
  float dz = camera.z - object->wPos.z;
  if (dx > kHalfWorld) object->drawPosition.x += kWorldSize;
  else if (dx < -kHalfWorld) object->drawPosition.x -= kWorldSize;
  if (dz > kHalfWorld) object->drawPosition.z += kWorldSize;
  else if (dz < -kHalfWorld) object->drawPosition.z -= kWorldSize;
}

float sortOffset(const CBox* object) {
  if (boxCast<CTree>(object)) return kAlphaSortOffset;
  const C3DModel* model = object->props ? object->props->model : nullptr;
  if (!model) return 0.0f;
  float offset = 0.0f;
  for (int i = 0; i < model->partCount && i < kMaxModelParts; ++i)
    if (model->parts[i] && model->parts[i]->material.transparent) offset += kAlphaSortOffset;
  return offset;
}

// Greater depth first; a depth that is not a number sorts last.
int compareDepths(const void* a, const void* b) {
  const float da = (*static_cast<SDisplayEntry* const*>(a))->depth;
  const float db = (*static_cast<SDisplayEntry* const*>(b))->depth;
  const bool na = std::isnan(da), nb = std::isnan(db);
  if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
  if (da > db) return -1;
  return da == db ? 0 : 1;
}

}  // namespace

void CDisplayList::buildGrid() {
  for (auto& row : grid)
    for (CBox*& head : row) head = nullptr;
  movingCount = 0;
  for (int i = 0; i < gSituation.boxCount; ++i) {
    CBox* object = gSituation.boxes[i];
    if (!object || !object->props) continue;
    if (!object->props->staticName[0] && !boxCast<CGroundBox>(object)) continue;
    if (boxCast<CCheckpoint>(object)) continue;
    // Trains and objects that a path moves are found wherever they are.
    if (object->mass <= 0.0f && !boxCast<CTrain>(object) && !gObjectPaths.isPathObject(object)) {
      // Static objects lie inside the world; one that does not is filed
      // by its wrapped position.
      const CVector p = gGround->wrapPosition(object->wPos);
      CBox** link = &grid[gridCell(p.z)][gridCell(p.x)];
      while (*link) link = &(*link)->gridNext;
      *link = object;
      object->gridNext = nullptr;
    } else if (movingCount < kMaxMovingObjects) {
      movingObjects[movingCount++] = object;
    }
  }
}

void CDisplayList::beginFrame() {
  count = 0;
  camera = CMini3D::getCameraPosition();
  const int tiles = gGround->getVisibleTiles();
  viewRange = float(tiles) * gGround->tileSize;
  if (bigVisFlag) viewRange = gBigObjectVis * 32.0f;
  viewRangeSquared = viewRange * viewRange;
  fogEnd = CMini3D::getFogEnd();
  fadeEnd = tiles <= 20 && !bigVisFlag ? fogEnd : viewRange;
}

void CDisplayList::build() {
  beginFrame();

  for (int i = 0; i < movingCount; ++i) {
    CBox* object = movingObjects[i];
    placeNearCamera(object, camera);
    const float dx = camera.x - object->drawPosition.x;
    const float dz = camera.z - object->drawPosition.z;
    if (boxCast<CFlyingObject>(object) ||
        (dx >= -viewRange && dx <= viewRange && dz >= -viewRange && dz <= viewRange))
      object->addToDisplayList();
  }

  // The cells within the view range of the camera's cell, one more each way;
  // a range wider than the world visits each cell once. The camera's cell is
  // taken where the camera stands, also just outside the world (the mirror's
  // eye of a truck at the edge), so that the shift of each visited column and
  // row puts its objects next to that camera.
  const int n = static_cast<int>(std::clamp(viewRange / kDisplayCellSize, 0.0f, float(kDisplayGridSize)));
  const int cameraRow = cameraCell(camera.z), cameraColumn = cameraCell(camera.x);
  const int firstRow = cameraRow - n - 1, lastRow = std::min(cameraRow + n + 1, firstRow + kDisplayGridSize - 1);
  const int firstColumn = cameraColumn - n - 1;
  const int lastColumn = std::min(cameraColumn + n + 1, firstColumn + kDisplayGridSize - 1);
  for (int row = firstRow; row <= lastRow; ++row) {
    const float shiftZ = row > kDisplayGridSize - 1 ? kWorldSize : row < 0 ? -kWorldSize : 0.0f;
    for (int column = firstColumn; column <= lastColumn; ++column) {
      const float shiftX = column > kDisplayGridSize - 1 ? kWorldSize : column < 0 ? -kWorldSize : 0.0f;
      for (CBox* object = grid[wrapCell(row)][wrapCell(column)]; object; object = object->gridNext) {
        object->drawPosition = CVector(object->wPos.x + shiftX, object->wPos.y, object->wPos.z + shiftZ);
        object->addToDisplayList();
      }
    }
  }

  for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i) {
    CVehicle& vehicle = gSituation.vehicles[i];
    placeNearCamera(&vehicle, camera);
    vehicle.addToDisplayList();
  }
}

int CDisplayList::add(CBox* object) {
  const propsStruct* props = object ? object->props : nullptr;
  if (!props) return kDisplayRejected;
  const bool flying = boxCast<CFlyingObject>(object) != nullptr;
  float d2 = 0.0f;
  if (!flying) {
    const float dx = camera.x - object->drawPosition.x;
    const float dz = camera.z - object->drawPosition.z;
    d2 = dx * dx + dz * dz;
    if (d2 > viewRangeSquared) return kDisplayRejected;
  }

  CMini3D::setPosition(object->drawPosition);
  const float p = CMini3D::projectedRadius(props->boundRadius, nullptr);
  if (p < kFadeStart) return kDisplayRejected;
  float fade = p > kFullSize || flying ? 1.0f : p - kFadeStart;
  const float reach = std::min(props->boundRadius, kMaxFadeReach);
  const float d = std::sqrt(d2);
  if (d > fadeEnd - reach) fade = reach > 0.0f ? 1.0f - (d - (fadeEnd - reach)) / reach : 0.0f;
  const bool room = count < kDisplayListSize;
  if (room) entries[count].fade = clampUnit(fade);

  CMini3D::pushMatrix(object->orientation, CVector());
  const CVector& lo = props->minCorner;
  const CVector& hi = props->maxCorner;
  int all = ~0, any = 0;
  for (int corner = 0; corner < 8; ++corner) {
    const CVector point(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z);
    const int code = CMini3D::clipCode(point);
    all &= code;
    any |= code;
  }
  if (all == 0 && room) entries[count].transform = CMini3D::currentTransform();
  CMini3D::popMatrix();

  if (all != 0) return kDisplayOutside;
  if (!room) return kDisplayRejected;
  SDisplayEntry& entry = entries[count];
  entry.object = object;
  entry.clip = any & 0x10 ? 1 : 0;
  order[count] = &entry;
  ++count;
  return kDisplayAdded;
}

void CDisplayList::sort() {
  CMini3D::setPosition(CVector());
  for (int i = 0; i < count; ++i) {
    SDisplayEntry& entry = entries[i];
    const CBox* object = entry.object;
    // The object is drawn at its drawPosition (wrapped next to the camera),
    // so that is where its depth is measured.
    entry.depth = CMini3D::getDepth(object->drawPosition) + (object->props ? object->props->boundRadius : 0.0f) +
                  sortOffset(object);
    order[i] = &entry;
  }
  std::qsort(order, size_t(count), sizeof order[0], compareDepths);
}

void CDisplayList::draw() {
  CMini3D::setTextureClamp(1, 1, 0);
  for (int i = 0; i < count; ++i) {
    SDisplayEntry& entry = *order[i];
    if (entry.clip == 1) CMini3D::enableClipping();
    else CMini3D::disableClipping();
    CMini3D::setOpacity(1.0f);
    currentTransform = &entry.transform;
    currentFade = entry.fade;
    entry.object->draw();
  }
  CMini3D::disableClipping();
}

int CDisplayList::findEntry(const CBox* object) {
  for (int i = 0; i < count; ++i) {
    if (entries[i].object != object) continue;
    if (entries[i].clip) CMini3D::enableClipping();
    else CMini3D::disableClipping();
    return i;
  }
  return -1;
}

void CDisplayList::forget(const CBox* object) {
  for (auto& row : grid)
    for (CBox*& head : row)
      for (CBox** link = &head; *link;) {
        if (*link == object) *link = (*link)->gridNext;
        else link = &(*link)->gridNext;
      }
  int kept = 0;
  for (int i = 0; i < movingCount; ++i)
    if (movingObjects[i] != object) movingObjects[kept++] = movingObjects[i];
  movingCount = kept;
  // This frame's list is made again by the next build.
  for (int i = 0; i < count; ++i)
    if (entries[i].object == object) count = 0;
}
