// The sim list of a frame: what the simulation steps (situation.h's
// buildSimList, which the simulation carries out for the world's situation).
#include <algorithm>
#include <cmath>

#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "sim/simulation.h"
#include "sim/tree_collision.h"
#include "sim/vehicle.h"
#include "world/box_properties.h"
#include "world/ground.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

float boundRadius(const CBox* object) { return object->props ? object->props->boundRadius : 0.0f; }

// An object that wants a place on the list this frame, with its ground
// distance (squared) to the nearest vehicle, the short way round the world.
struct SSimCandidate {
  CBox* object;
  float distance2;
  bool physics;  // a physics candidate (it holds a simulation record while listed)
  bool kept;
};

SSimCandidate gCandidates[kMaxBoxes + kTreeCollisionBoxes];
int gCandidateCount = 0;
int gLastLeftOff = 0;  // candidates left off the list the frame before (for the debug line)

float nearestVehicleDistance2(const CSituation& situation, const CBox* object) {
  float best = INFINITY;
  for (int v = 0; v < situation.vehicleCount; ++v) {
    const CVector d = wrappedDifference(object->wPos, situation.vehicles[v].wPos);
    best = std::min(best, d.x * d.x + d.z * d.z);
  }
  return std::isfinite(best) ? best : 0.0f;  // no vehicle, or no sense of near: list order decides
}

// The distance is worked out only when the list is full and someone must wait.
void offer(CBox* object, bool physics) { gCandidates[gCandidateCount++] = {object, 0.0f, physics, true}; }

}  // namespace

void CSituation::buildSimList() {
  for (int i = 0; i < vehicleCount; ++i) wrapIntoWorld(&vehicles[i]);
  gSimList.count = 0;
  debugCount = 0;
  for (int i = 0; i < vehicleCount; ++i) addToSimList(kSimKindVehicle, &vehicles[i]);

  // What wants a place: the moving physics candidates and those within reach
  // of a vehicle, then the tree collision boxes.
  gCandidateCount = 0;
  simDataStruct* idle = gBoxProperties.idleRecord();
  for (int i = 0; i < physicsCandidateCount; ++i) {
    CBox* object = physicsCandidates[i];
    bool listed = object->isDynamic == 1 && object->simData->wvel.lengthSquared() > 0.01f;
    for (int v = 0; !listed && v < vehicleCount; ++v) {
      const CVehicle& vehicle = vehicles[v];
      const float reach = 10.0f + boundRadius(object) + boundRadius(&vehicle);
      const CVector d = wrappedDifference(object->wPos, vehicle.wPos);
      listed = std::fabs(d.z) <= reach && std::fabs(d.x) <= reach;
    }
    if (listed) {
      offer(object, true);
    } else if (object->simData != idle) {
      gBoxProperties.releaseSimData(object->simData);
      object->simData = idle;
    }
  }
  placeTreeCollisionBoxes(*this);
  for (int i = 0; i < treeCollisionBoxesInUse(); ++i) offer(treeCollisionBox(i), false);

  // A full list is normal in a crowd: the places left go to the candidates
  // nearest a vehicle; the others sit this frame out as if out of reach.
  const int room = kMaxSimObjects - gSimList.count;
  const int leftOff = std::max(0, gCandidateCount - room);
  if (leftOff > 0) {
    for (int i = 0; i < gCandidateCount; ++i)
      gCandidates[i].distance2 = nearestVehicleDistance2(*this, gCandidates[i].object);
    // The cut: the distance of the last candidate that still gets a place.
    static float distances[kMaxBoxes + kTreeCollisionBoxes];
    for (int i = 0; i < gCandidateCount; ++i) distances[i] = gCandidates[i].distance2;
    float cut = -1.0f;
    if (room > 0) {
      std::nth_element(distances, distances + (room - 1), distances + gCandidateCount);
      cut = distances[room - 1];
    }
    // Those nearer than the cut all fit; of those exactly at it, the earlier ones.
    int atCut = room;
    for (int i = 0; i < gCandidateCount; ++i) atCut -= gCandidates[i].distance2 < cut ? 1 : 0;
    for (int i = 0; i < gCandidateCount; ++i) {
      SSimCandidate& c = gCandidates[i];
      c.kept = c.distance2 < cut;
      if (!c.kept && c.distance2 == cut && atCut > 0) c.kept = true, --atCut;
      // Left off: its record goes back first, so that the pool has one for each that is kept.
      if (!c.kept && c.physics && c.object->simData != idle) {
        gBoxProperties.releaseSimData(c.object->simData);
        c.object->simData = idle;
      }
    }
    if (leftOff != gLastLeftOff)
      debugPrintf("CSituation::buildSimList - the sim list is full: %d objects left off this frame\n", leftOff);
  } else if (gLastLeftOff > 0) {
    debugPrintf("CSituation::buildSimList - the sim list has room again\n");
  }
  gLastLeftOff = leftOff;
  for (int i = 0; i < gCandidateCount; ++i) {
    const SSimCandidate& c = gCandidates[i];
    if (!c.kept) continue;
    addToSimList(kSimKindObject, c.object);
    if (c.physics && c.object->simData == idle) c.object->simData = gBoxProperties.allocSimData(0);
  }
  gCandidateCount = 0;

  if (gWorldActive && raceStartTime > 0.0f && gReplayState != 1 && gReplayState != 2) {
    const float t = static_cast<float>(gFrameTime) / 65536.0f;
    for (int i = 0; i < trainCount; ++i) {
      CTrain* train = trains[i];
      train->wPos.x += t * train->trainVelocity.x;
      train->wPos.z += t * train->trainVelocity.z;
      if (version < 3) train->wPos.y = gGround->groundHeight(train->wPos) + 0.5f * train->props->size.y;
      wrapIntoWorld(train);
    }
  }
}
