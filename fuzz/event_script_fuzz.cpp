// Fuzz target for event scripts: the input is a script's text, parsed and
// checked (check-only) against a small level made here: named objects, two
// vehicles, four checkpoints, lights, a path and a mission of three
// objectives. A script that loads is then run for a few frames with its
// flags updated, in a child process, since run-time lookups that fail (a
// light, an objective, a vehicle the race does not have) end the program
// with their fatal errors as they are meant to; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/game_hooks.h"
#include "foundation/io/streams.h"
#include "fuzz_fork.h"
#include "race/event_script.h"
#include "race/game_message.h"
#include "race/mission.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "world/box.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "world/object_path.h"
#include "world/situation.h"
#include "world/water.h"

namespace {

template <class T>
T* addNamed(const char* className, const char* name, const CVector& position) {
  CBox* object = createBox(className, 0);
  object->setName(nullptr);
  object->wPos = position;
  object->props->boundRadius = 10.0f;
  object->props->minCorner = CVector(-5.0f, -5.0f, -5.0f);
  object->props->maxCorner = CVector(5.0f, 5.0f, 5.0f);
  object->objectIndex = int16_t(gSituation.boxCount);
  gSituation.boxes[gSituation.boxCount++] = object;
  T* named = static_cast<T*>(object);
  std::strncpy(named->name, name, sizeof named->name - 1);
  return named;
}

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);
  registerGameLibraryHooks();
  gGround->init();
  gSituation.init();
  addNamed<CTriggerBox>("CTriggerBox", "MARKER", CVector(100.0f, 0.0f, 100.0f));
  addNamed<CTriggerBox>("CTriggerBox", "SECRET", CVector(200.0f, 0.0f, 100.0f));
  addNamed<CFlyingObject>("CFlyingObject", "FLAG", CVector(110.0f, 0.0f, 100.0f));
  gSituation.vehicleCount = 2;
  gSituation.vehicles[0].wPos = CVector(100.0f, 0.0f, 104.0f);
  checkpointCount = 4;
  gEnvLight.count = 2;
  gObjectPaths.pathCount = 1;
  resetWater();
  gMissionManager.missionCount = 2;
  std::strcpy(gMissionManager.missions[0].fileName, "gates.msn");
  std::strcpy(gMissionManager.missions[1].fileName, "gates2.msn");
  gMissionManager.missions[0].objectiveCount = 3;
  gMissionManager.missions[1].objectiveCount = 1;
  gMissionManager.active = 1;
  gFrameTime = 65536 / 60;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  prepare();
  gEventScript.clear();
  gEventManager.clearFlags();
  gMissionManager.resetLevelState();
  CInStreamMemory in;
  in.open(data, int32_t(size));
  char error[kEventErrorSize];
  if (gEventScript.parse(&in, error, sizeof error) != 0) return 0;
  if (gEventScript.resolveLabels(error, sizeof error) >= 0) return 0;
  runInChild([] {
    for (int frame = 0; frame < 3; ++frame) {
      if (gEventScript.run()) break;
      gEventManager.updateFlags(1.0f / 60.0f);
    }
  });
  return 0;
}
