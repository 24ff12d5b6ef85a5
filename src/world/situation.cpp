/*
 * Keeps the loaded level's object list, boxes, and everything derived from it. Level set-up runs
 * the build functions, which pick objects out of boxes into smaller arrays, the collision grid and
 * the child arrays. The per-frame and query functions then walk those arrays instead of the whole
 * list. The derived structures hold bare pointers and own none of the objects, so removeObject and
 * reset must drop every such pointer along with the object. An object's objectIndex has to equal
 * its position in boxes, and the checkpoint copies refer to their originals by that index.
 */
#include "world/situation.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/config/settings.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "ui/editor_tools.h"
#include "world/backdrop.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "world/model_manager.h"
#include "world/object_path.h"

// The property-set manager comes first: the situation's inline checkpoints
// take its idle record while they are built.
CBoxPropertiesManager gBoxProperties;
CSituation gSituation;
CVehicle* gPlayerVehicle = nullptr;
SSimList gSimList;
int32_t checkpointCount = 0;
// The constructor of gSituation, defined above, stores this array's address. That works because
// the array has static storage and is already zeroed before any constructor runs.
char gAltitudeFileName[80] = {};

namespace {

// In feet, between the positions of two trains. It is squared where it is used, so the distance
// test needs no square root.
constexpr float kTrainSpacing = 120.0f;
constexpr int kMaxSituationListeners = 8;

const SSituationListener* gListeners[kMaxSituationListeners] = {};
int gListenerCount = 0;
void (*gVehicleModelRelease)() = nullptr;

// One byte per possible object, shared by all the list builders, so a test passed to buildList
// must not build another list itself.
uint8_t gMarks[kMaxBoxes];  // scratch marks while a derived list is built

// Marks the objects that pass the test, then allocates an array of exactly
// that many pointers (none for a count of 0) and fills it in list order.
template <class T, class Test>
void buildList(const CSituation& s, int32_t& count, T**& list, Test test) {
  // The previous array is freed first, so a list can be rebuilt at will. The pointer must
  // therefore be null or come from an earlier build.
  delete[] list;
  list = nullptr;
  count = 0;
  for (int i = 0; i < s.boxCount; ++i) {
    // The test runs once per object and its answer is kept, so the array size and the fill below
    // cannot disagree. Marks 1, 0, 1 give a count of 2 and a list of boxes 0 and 2.
    gMarks[i] = test(s.boxes[i]) ? 1 : 0;
    count += gMarks[i];
  }
  if (count == 0) return;
  list = new (std::nothrow) T*[size_t(count)];
  if (!list) FATAL_ERROR_IN(kSituationErrorFile, "Out of memory");
  int n = 0;
  for (int i = 0; i < s.boxCount; ++i)
    if (gMarks[i]) list[n++] = static_cast<T*>(s.boxes[i]);
}

// Removes one pointer from a list of count entries, keeping the order.
template <class T>
void dropFromList(T** list, int32_t& count, const void* object) {
  // Compacts in place: every match is dropped, the array keeps its size, and slots past the new
  // count keep old pointers. A null list is fine as long as its count is 0.
  int n = 0;
  for (int i = 0; i < count; ++i)
    if (list[i] != object) list[n++] = list[i];
  count = n;
}

// The collision-grid cell of a world coordinate (positive modulo 32).
int collisionCell(float coordinate) {
  // The coordinate goes in as x whichever axis it belongs to, so rows and columns wrap alike. A
  // wrapped value of 600 gives 600 / 256 = 2.34, cell 2; one of 8448 gives 33, which the mask
  // turns into cell 1.
  const CVector wrapped = gGround->wrapPosition(CVector(coordinate, 0.0f, 0.0f));
  return static_cast<int>(wrapped.x / 256.0f) & (kCollisionGridSize - 1);
}

// Appends to an 8-entry child array, allocating it for the first child; a
// full array shows the warning and links nothing.
template <class T>
void appendChild(T**& array, uint8_t& count, T* child, const char* invalid, const char* tooMany) {
  // A count of 0 must go with a null array; an array that already exists at that point is fatal
  // rather than leaked or reused.
  if (count == 0) {
    if (array) FATAL_ERROR_IN(kSituationErrorFile, "%s", invalid);
    array = new (std::nothrow) T*[kMaxChildren]();
    if (!array) FATAL_ERROR_IN(kSituationErrorFile, "Out of memory");
  }
  if (count >= kMaxChildren) {
    CEditorTools::warningBox("%s", tooMany);
    return;
  }
  array[count++] = child;
}

}  // namespace

void addSituationListener(const SSituationListener* listener) {
  // The duplicate test comes before the limit test, so adding a known listener again is harmless
  // even when the table is full.
  for (int i = 0; i < gListenerCount; ++i)
    if (gListeners[i] == listener) return;
  if (gListenerCount >= kMaxSituationListeners) FATAL_ERROR_IN(kSituationErrorFile, "Too many situation listeners");
  gListeners[gListenerCount++] = listener;
}

// The arguments arrive z first and are put back into x, y, z order here.
float groundHeightAt(float z, float x) { return gGround->groundHeight(CVector(x, 0.0f, z)); }
float terrainHeightAt(float z, float x) { return groundHeightAt(z, x); }
CVector groundNormalAt(float z, float x) { return gGround->groundNormal(CVector(x, 0.0f, z)); }

void wrapIntoWorld(CBox* object) {
  const CVector p = gGround->wrapPosition(object->wPos);
  object->wPos.x = p.x;
  object->wPos.z = p.z;
}

// ---------------------------------------------------------------- life cycle

CSituation::CSituation() { altitudeFileName = gAltitudeFileName; }

// Frees just the derived arrays. The objects in boxes are destroyed by reset(0), which kill runs.
CSituation::~CSituation() { freeDerivedLists(); }

// Zeroes the counts without destroying anything, so it belongs before a level is loaded; on a
// filled situation the objects would be lost.
void CSituation::init() {
  createModelCaches();
  version = 0;
  fileName[0] = raceTrackName[0] = description[0] = authorName[0] = trackLogo[0] = baseName[0] = 0;
  altitudeFileName = gAltitudeFileName;
  boxCount = debugCount = trainCount = vehicleCount = 0;
  checkpointCount = 0;
  nearCollisionCount = 0;
  nearCollisionCell = -1;
  loadObjectModels = 1;
  setupTrucks = 0;
  emptyHookSwitch = 1;
  initParticles = 1;
  setupWildlife = 1;
  oldTextureMode = 0;
}

// The reset has to come first, because it releases models through the caches that are freed next.
void CSituation::kill() {
  reset(0);
  freeModelCaches();
}

void CSituation::freeDerivedLists() {
  delete[] physicsCandidates;
  delete[] animatedObjects;
  delete[] linkRoots;
  delete[] selfShadowingObjects;
  // Null pointers and zero counts make a second call harmless, which matters because both reset
  // and the destructor come here.
  physicsCandidates = animatedObjects = selfShadowingObjects = nullptr;
  linkRoots = nullptr;
  physicsCandidateCount = animatedObjectCount = linkRootCount = selfShadowingCount = 0;
}

// There is one hook, so a later call replaces the earlier one, and null switches it off.
void setVehicleModelReleaseHook(void (*hook)()) { gVehicleModelRelease = hook; }

void CSituation::reset(int keepObjects) {
  // The object models first, then the trucks' own models, then the wheel and
  // running-gear models the trucks took from their caches.
  if (gObjectModels) gObjectModels->releaseAll();
  if (gVehicleModelRelease) gVehicleModelRelease();
  for (CModelManager* cache : {gWheelModels, gRunningGearModels})
    if (cache) cache->releaseAll();
  // The listeners let go of their share while the objects still exist; afterReset runs at the end,
  // when they are gone unless keepObjects is set.
  for (int i = 0; i < gListenerCount; ++i)
    if (gListeners[i]->releaseLevel) gListeners[i]->releaseLevel();
  skyLevelReset();
  if (!keepObjects) {
    for (int i = 0; i < boxCount; ++i) delete boxes[i];
    std::memset(boxes, 0, sizeof boxes);
    boxCount = debugCount = trainCount = vehicleCount = 0;
    std::memset(trains, 0, sizeof trains);
    gEnvLight.count = 0;
    gBoxProperties.resetPool();
    gBoxProperties.resetProperties();
    freeDerivedLists();
    treasure = nullptr;
    hillZone = outerZone = SRaceZone{};
    // The grid and the last query pointed at the objects just destroyed, and
    // the checkpoint copies belong to the level that is going.
    std::memset(collisionGrid, 0, sizeof collisionGrid);
    nearCollisionCount = 0;
    nearCollisionCell = -1;
    checkpointCount = 0;
    // All 32 slots are cleared, not just those in use, since the count has already been set to 0.
    for (int i = 0; i < kMaxCheckpoints; ++i) {
      checkpoints[i].props->clear();
      wideCheckpoints[i].props->clear();
    }
    gObjectPaths.reset();
  }
  for (int i = 0; i < gListenerCount; ++i)
    if (gListeners[i]->afterReset) gListeners[i]->afterReset(keepObjects);
}

// ---------------------------------------------------------------- per frame

void CSituation::addToSimList(int kind, CBox* object) {
  // Tested before the write, so the entry that would land past the array is never stored. This
  // function just appends; whoever builds the list for a frame has to empty it first.
  if (gSimList.count >= kMaxSimObjects)
    FATAL_ERROR_IN(kSituationErrorFile, "CSituation::addToSimList - Too many sim objects");
  SSimEntry& entry = gSimList.entries[gSimList.count++];
  entry.kind = kind == kSimKindVehicle ? kSimKindVehicle : kSimKindObject;
  entry.object = object;
}

void CSituation::updateLinkedObjects() {
  // A train with a parent is left to that parent's own move. The link roots have no parent either,
  // so both loops start at the top of a chain.
  for (int i = 0; i < trainCount; ++i)
    if (!trains[i]->parent) trains[i]->moveChildren();
  for (int i = 0; i < linkRootCount; ++i) linkRoots[i]->moveChildren();
}

void CSituation::updateObjects(float dt) {
  for (int i = 0; i < animatedObjectCount; ++i) animatedObjects[i]->animate(dt);
}

// ---------------------------------------------------------------- queries

CBox* CSituation::findObjectByName(const char* name) {
  for (int i = 0; i < boxCount; ++i) {
    // Objects without a name are skipped before the comparison; null is returned when nothing
    // matches.
    const char* own = boxes[i]->getName();
    if (own && sameBoxName(own, name)) return boxes[i];
  }
  return nullptr;
}

void CSituation::findNearCollisionObjects(const CVector& position) {
  const int cx = collisionCell(position.x);
  const int cz = collisionCell(position.z);
  // The list depends on the cell alone: a query from the cell of the last
  // one, with the grid unchanged, finds the list it left.
  const int32_t cell = cz * kCollisionGridSize + cx;
  if (cell == nearCollisionCell) return;
  // Marked invalid while the list is being gathered and set again after the last cell, so a
  // half-filled list is never taken for a finished one.
  nearCollisionCell = -1;
  nearCollisionCount = 0;
  // Rows and columns run past the edge and are masked back: around column 0 they are 30, 31, 0, 1
  // and 2. Five is less than 32, so no cell is visited twice.
  for (int row = cz - 2; row <= cz + 2; ++row) {
    for (int column = cx - 2; column <= cx + 2; ++column) {
      CCollide* object = collisionGrid[row & (kCollisionGridSize - 1)][column & (kCollisionGridSize - 1)];
      for (; object; object = object->collisionNext) {
        if (nearCollisionCount >= kMaxNearCollisionObjects)
          FATAL_ERROR_IN(kSituationErrorFile, "Too many complex collision objects");
        nearCollisionObjects[nearCollisionCount++] = object;
      }
    }
  }
  nearCollisionCell = cell;
}

// ---------------------------------------------------------------- removal

void CSituation::clearLinksTo(CBox* object) { replaceLinksTo(object, nullptr); }

// Rewrites parent pointers alone; the child arrays stay as they are. A null newObject clears the
// links. oldObject must not be null, or every object and light without a parent would match.
void CSituation::replaceLinksTo(CBox* oldObject, CBox* newObject) {
  CLinkableBox* replacement = boxCast<CLinkableBox>(newObject);
  for (int i = 0; i < boxCount; ++i) {
    CLinkableBox* linkable = boxCast<CLinkableBox>(boxes[i]);
    if (linkable && linkable->parent == oldObject) linkable->parent = replacement;
  }
  for (int i = 0; i < gEnvLight.count && i < kMaxEnvLights; ++i)
    if (gEnvLight.lights[i].parent == oldObject) gEnvLight.lights[i].parent = replacement;
}

// Drops every reference that the lists, grid, trains, treasure and parents
// hold to an object that is about to go.
void CSituation::forgetObject(CBox* object) {
  dropFromList(physicsCandidates, physicsCandidateCount, object);
  dropFromList(animatedObjects, animatedObjectCount, object);
  dropFromList(linkRoots, linkRootCount, object);
  dropFromList(selfShadowingObjects, selfShadowingCount, object);
  dropFromList(trains, trainCount, object);
  dropFromList(nearCollisionObjects, nearCollisionCount, object);
  // The grid changes below, so the next query must gather again even from the same cell.
  nearCollisionCell = -1;
  if (treasure == object) treasure = nullptr;
  for (SRaceZone* zone : {&hillZone, &outerZone})
    if (zone->object == object) *zone = SRaceZone{};
  for (auto& row : collisionGrid)
    for (CCollide*& head : row)
      for (CCollide** link = &head; *link; link = &(*link)->collisionNext)
        if (*link == object) {
          *link = (*link)->collisionNext;
          break;
        }
  if (CLinkableBox* linkable = boxCast<CLinkableBox>(object); linkable && linkable->parent) {
    CLinkableBox* parent = linkable->parent;
    if (parent->childBoxes) {
      // The child count is a uint8_t while dropFromList takes an int32_t reference, so it passes
      // through a local.
      int32_t count = parent->childBoxCount;
      dropFromList(parent->childBoxes, count, object);
      parent->childBoxCount = static_cast<uint8_t>(count);
    }
  }
  clearLinksTo(object);
}

void CSituation::removeObjectByPointer(CBox* object) {
  for (int i = 0; i < boxCount; ++i) {
    if (boxes[i] == object) {
      removeObject(i);
      return;
    }
  }
  FATAL_ERROR_IN(kSituationErrorFile, "Invalid object pointer!");
}

void CSituation::removeObject(int index) {
  if (index < 0 || index >= boxCount) FATAL_ERROR_IN(kSituationErrorFile, "Invalid object index!");
  CBox* object = boxes[index];
  // Read before the object is deleted; the checkpoint copies are matched and renumbered with it.
  const int removed = object->objectIndex;
  if (boxCast<CCheckpoint>(object) && checkpointCount > 0) {
    for (int i = 0; i < checkpointCount; ++i) {
      if (checkpoints[i].objectIndex != removed) continue;
      for (int k = i; k + 1 < checkpointCount; ++k) {
        checkpoints[k] = checkpoints[k + 1];
        wideCheckpoints[k] = wideCheckpoints[k + 1];
        // Each moved copy must use the contact array of its own property set, not one belonging to
        // the slot it was copied from.
        checkpoints[k].props->scrapePoints = checkpoints[k].props->scrape;
        wideCheckpoints[k].props->scrapePoints = wideCheckpoints[k].props->scrape;
      }
      --checkpointCount;
      break;
    }
  }
  for (int i = 0; i < checkpointCount; ++i) {
    // Follows the renumbering of boxes below: when object 5 goes, a copy that referred to 9 now
    // refers to 8.
    if (checkpoints[i].objectIndex > removed) --checkpoints[i].objectIndex;
    if (wideCheckpoints[i].objectIndex > removed) --wideCheckpoints[i].objectIndex;
  }
  forgetPathObject(&gObjectPaths, object);
  // Called while the object is still whole and still in the lists, so a listener can look at it
  // before dropping its pointers.
  for (int i = 0; i < gListenerCount; ++i)
    if (gListeners[i]->objectRemoved) gListeners[i]->objectRemoved(object);
  forgetObject(object);
  delete object;
  // Closes the gap by shifting, not by moving the last object in, which keeps file order. The
  // int16_t index is wide enough for 3000 objects.
  for (int i = index; i + 1 < boxCount; ++i) {
    boxes[i] = boxes[i + 1];
    boxes[i]->objectIndex = static_cast<int16_t>(i);
  }
  boxes[--boxCount] = nullptr;
}

// ---------------------------------------------------------------- level set-up

void CSituation::buildPhysicsCandidates() {
  buildList(*this, physicsCandidateCount, physicsCandidates, [](CBox* o) {
    if (boxCast<CTree>(o) || boxCast<CNonCollide>(o) || boxCast<CNonCollideFacing>(o) || boxCast<CCheckpoint>(o) ||
        boxCast<CFlyingObject>(o) || boxCast<CTreasure>(o) || boxCast<CTriggerBox>(o))
      return false;
    // The detail level is applied when the list is built, so a change to it shows only after a
    // rebuild. The collision grid does the same.
    if (o->priority > detailLevel) return false;
    const CCollide* collide = boxCast<CCollide>(o);
    return !(collide && collide->collisionType == 1);
  });
}

void CSituation::buildAnimatedObjects() {
  buildList(*this, animatedObjectCount, animatedObjects, [](CBox* o) { return boxModelFrameCount(*o) > 1; });
}

void CSituation::buildLinkRoots() {
  buildList(*this, linkRootCount, linkRoots, [](CBox* o) {
    const CLinkableBox* l = boxCast<CLinkableBox>(o);
    // A root needs mass because objects without it are treated as fixed, and children of something
    // that stays put need no following. The child counts are taken as they stand at the call.
    return l && !l->parent && l->mass > 0.0f && (l->childBoxCount > 0 || l->childLightCount > 0);
  });
}

void CSituation::buildSelfShadowingObjects() {
  buildList(*this, selfShadowingCount, selfShadowingObjects, [](CBox* o) { return o->castsShadowOnMe(); });
}

void CSituation::buildCollisionGrid() {
  std::memset(collisionGrid, 0, sizeof collisionGrid);
  nearCollisionCell = -1;
  for (int i = 0; i < boxCount; ++i) {
    CCollide* object = boxCast<CCollide>(boxes[i]);
    // The cell is worked out once from the position, so objects that can move, by mass or by
    // isDynamic, stay out; their cell would go stale.
    if (!object || object->mass > 0.0f || object->isDynamic == 1 || !object->props || !object->props->model ||
        object->priority > detailLevel || object->collisionType == 0)
      continue;
    CCollide** link = &collisionGrid[collisionCell(object->wPos.z)][collisionCell(object->wPos.x)];
    while (*link) link = &(*link)->collisionNext;
    *link = object;
    // Clears a link left from an earlier grid, which would otherwise drag that old chain into this
    // cell.
    object->collisionNext = nullptr;
  }
}

void CSituation::buildChildLists() {
  // All counts are zeroed in a pass of their own, because a child may come before its parent in
  // the list and a later zeroing would wipe its entry.
  for (int i = 0; i < boxCount; ++i)
    if (CLinkableBox* l = boxCast<CLinkableBox>(boxes[i])) l->childBoxCount = l->childLightCount = 0;
  for (int i = 0; i < boxCount; ++i) {
    CLinkableBox* l = boxCast<CLinkableBox>(boxes[i]);
    if (l && l->parent)
      appendChild(l->parent->childBoxes, l->parent->childBoxCount, l, "Invalid box pointer", "Too many child boxes");
  }
  for (int i = 0; i < gEnvLight.count && i < kMaxEnvLights; ++i) {
    envLightStruct& light = gEnvLight.lights[i];
    if (light.parent)
      appendChild(light.parent->childLights, light.parent->childLightCount, &light, "Invalid light pointer",
                  "Too many child lights");
  }
}

void CSituation::setTrainDirections() {
  for (int i = 0; i < trainCount; ++i) {
    CTrain* train = trains[i];
    // Starts with both bits set, and each near neighbour can clear one. An isolated train keeps 3,
    // one with neighbours on a single side ends at 1 or 2, and one between two others ends at 0.
    train->trainFlags = 3;
    for (int k = 0; k < trainCount; ++k) {
      if (k == i) continue;
      const CVector offset = wrappedDifference(trains[k]->wPos, train->wPos);  // the short way round
      if (offset.lengthSquared() > kTrainSpacing * kTrainSpacing) continue;
      // The sign of the dot product tells which side of the direction of travel the neighbour is
      // on: positive clears bit 1, zero or negative clears bit 2. A train with zero velocity
      // therefore always loses bit 2 to a near neighbour.
      train->trainFlags &= dot(offset, train->trainVelocity) > 0.0f ? ~1 : ~2;
    }
  }
}
