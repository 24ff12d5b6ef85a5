/*
 * Hands the cockpit gauges and the legacy renderer small functions that read the race and the
 * player's truck afresh on each call, so a new truck or frame time needs no new registration.
 */
#include "app/engine_hooks.h"

#include "gfx2d/cockpit_utils.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "render/legacy/legacy_renderer.h"
#include "sim/vehicle.h"
#include "ui/base_ui.h"

namespace {

int localDashSetting() { return gRace.localPlayerCount > 0 ? gRace.getMyDash(0) : 0; }

// Without a truck it returns false and leaves out unwritten.
bool playerTruckGauges(SGaugeReadings& out) {
  if (!gPlayerTruck) return false;
  out.engineSpeed = gPlayerTruck->engineSpeed;
  out.speed = gPlayerTruck->speed;
  out.gearIndex = gPlayerTruck->gearIndex;
  return true;
}

}  // namespace

void registerEngineHooks() {
  SCockpitHooks cockpit;
  cockpit.dashSetting = localDashSetting;
  cockpit.playerGauges = playerTruckGauges;
  setCockpitHooks(cockpit);

  SLegacyRendererHooks legacy;
  legacy.raceLoopActive = [] { return int(raceLoopActive); };
  legacy.frameTime = [] { return gFrameTime; };
  setLegacyRendererHooks(legacy);
}
