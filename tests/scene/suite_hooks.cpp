// The scene suite runs the simulation and the scene as the game does: their
// shares of the lower layers' hooks registered (as src/app registers them)
// before any test, and the vehicle slots made new by CleanSituation.
#include "scene/scene_hooks.h"
#include "sim/sim_hooks.h"
#include "sim/vehicle_slots.h"

namespace {

const bool kSceneSuiteHooks = [] {
  registerSimHooks();
  registerSceneHooks();
  CleanSituation::renewVehicleSlots = renewVehicleSlotsAsBuilt;
  return true;
}();

}  // namespace
