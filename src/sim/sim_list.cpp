// The sim list of a frame: what the simulation steps (situation.h's
// buildSimList, which the simulation carries out for the world's situation).
#include <cmath>

#include "foundation/system/clock.h"
#include "sim/simulation.h"
#include "sim/tree_collision.h"
#include "sim/vehicle.h"
#include "world/box_properties.h"
#include "world/ground.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

float boundRadius(const CBox* object) { return object->props ? object->props->boundRadius : 0.0f; }

}  // namespace

void CSituation::buildSimList() {
  for (int i = 0; i < vehicleCount; ++i) wrapIntoWorld(&vehicles[i]);
  gSimList.count = 0;
  debugCount = 0;
  for (int i = 0; i < vehicleCount; ++i) addToSimList(kSimKindVehicle, &vehicles[i]);

  simDataStruct* idle = gBoxProperties.idleRecord();
  for (int i = 0; i < physicsCandidateCount; ++i) {
    CBox* object = physicsCandidates[i];
    bool listed = object->isDynamic == 1 && object->simData->wvel.lengthSquared() > 0.01f;
    for (int v = 0; !listed && v < vehicleCount; ++v) {
      const CVehicle& vehicle = vehicles[v];
      const float reach = 10.0f + boundRadius(object) + boundRadius(&vehicle);
      listed = std::fabs(object->wPos.z - vehicle.wPos.z) <= reach && std::fabs(object->wPos.x - vehicle.wPos.x) <= reach;
    }
    if (listed) {
      addToSimList(kSimKindObject, object);
      if (object->simData == idle) object->simData = gBoxProperties.allocSimData(0);
    } else if (object->simData != idle) {
      gBoxProperties.releaseSimData(object->simData);
      object->simData = idle;
    }
  }
  placeTreeCollisionBoxes(*this);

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
