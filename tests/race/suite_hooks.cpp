// The race suite runs the game's libraries below the front ends as the game
// does: every layer's share of the lower layers' hooks registered (as src/app
// registers them) before any test, and the vehicle slots made new by
// CleanSituation.
#include "game_sound/object_sounds.h"
#include "race/race_hooks.h"
#include "scene/scene_hooks.h"
#include "sim/sim_hooks.h"
#include "sim/vehicle_slots.h"

namespace {

const bool kRaceSuiteHooks = [] {
  registerSimHooks();
  registerSceneHooks();
  registerGameSoundHooks();
  registerRaceHooks();
  CleanSituation::renewVehicleSlots = renewVehicleSlotsAsBuilt;
  return true;
}();

}  // namespace
