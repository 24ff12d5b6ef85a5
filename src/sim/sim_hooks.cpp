/*
 * Keeps the function pointers through which the simulation calls upward, and hooks the
 * simulation's own routines into the world layer.
 */
#include "sim/sim_hooks.h"

#include "sim/box_motion.h"
#include "sim/vehicle.h"
#include "sim/truck_models.h"
#include "world/situation.h"

namespace {

SSimRaceHooks gRaceHooks;
void (*gObjectHitSound)(const CBox*, float) = nullptr;
void (*gVehicleSfxEvent)(CVehicle*, int) = nullptr;

}  // namespace

// Replaces the whole set: a member left unset in the new hooks becomes null, even if an earlier
// call had filled it.
void setSimRaceHooks(const SSimRaceHooks& hooks) { gRaceHooks = hooks; }
// Callers must test a member for null before calling it.
const SSimRaceHooks& simRaceHooks() { return gRaceHooks; }

void setObjectHitSoundHook(void (*hook)(const CBox* object, float strength)) { gObjectHitSound = hook; }

void objectHitSound(const CBox* object, float strength) {
  if (gObjectHitSound) gObjectHitSound(object, strength);
}

void setVehicleSfxEventHook(void (*hook)(CVehicle* vehicle, int code)) { gVehicleSfxEvent = hook; }

void vehicleSfxEvent(CVehicle* vehicle, int code) {
  if (gVehicleSfxEvent) gVehicleSfxEvent(vehicle, code);
}

void registerSimHooks() {
  registerVehicleClass();
  setBoxMotionHooks(boxMotionHooks());
  setVehicleModelReleaseHook(releaseTruckModels);
}
