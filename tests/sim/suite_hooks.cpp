// The simulation suite runs the simulation as the game does: its share of
// the world's hooks registered (as src/app registers it) before any test,
// and the vehicle slots made new by CleanSituation.
#include "sim/sim_hooks.h"
#include "sim/vehicle_slots.h"

namespace {

const bool kSimSuiteHooks = [] {
  registerSimHooks();
  CleanSituation::renewVehicleSlots = renewVehicleSlotsAsBuilt;
  return true;
}();

}  // namespace
