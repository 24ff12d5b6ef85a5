#include "scene/scene_hooks.h"

#include "scene/ai_life.h"
#include "scene/box_draw.h"
#include "scene/display_list.h"
#include "scene/ground_draw_internal.h"
#include "scene/particle.h"
#include "scene/running_gear.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/situation.h"

namespace {

// The wildlife's bird model and the particles go with the level's models,
// and so does the drive-shaft model, which the object-model cache held.
void releaseLevel() {
  gAILife.releaseModel();
  gParticles->kill();
  gRunningGear.driveShaft = nullptr;
}

// The display grid pointed at the objects just destroyed.
void afterReset(int keepObjects) {
  if (keepObjects) return;
  gDisplayList.buildGrid();
  gDisplayList.count = 0;
}

void objectRemoved(CBox* object) { gDisplayList.forget(object); }

const SSituationListener kListener = [] {
  SSituationListener l;
  l.releaseLevel = releaseLevel;
  l.afterReset = afterReset;
  l.objectRemoved = objectRemoved;
  return l;
}();

}  // namespace

void registerSceneHooks() {
  setBoxDrawHooks(boxDrawHooks());
  setTerrainDrawHooks(terrainDrawLife());
  addSituationListener(&kListener);
}
