/*
 * Passes each stage of a race frame on to the smoke, skid, ripple, particle, weather and ground
 * code; settings flags are read on every call, so an effect switched off is skipped, not cleared.
 */
#include "scene/effects_frame.h"

#include "foundation/config/settings.h"
#include "world/ground.h"
#include "world/object_path.h"
#include "scene/particle.h"
#include "scene/ripple.h"
#include "sim/vehicle.h"
#include "world/situation.h"
#include "world/weather.h"
#include "scene/skid.h"
#include "scene/smoke.h"

void loadEffectTextures() {
  loadSmokeTextures();
  CSkid::loadTextures();
  CRipple::loadTextures();
  gParticles->loadTextures();
}

// Leaves gParticles and gWeather untouched.
void clearEffects() {
  clearSmokePuffs(&gSmokePuffs);
  gSkid.clear();
  gRipple.clear();
}

void updateEffectsEarly(bool pathsMove) {
  // drawEffectsAfterWater makes the same test, so without tiles scrub is neither crushed nor
  // drawn.
  if (gGround->tiles) gGround->crushVegetation();
  if (pathsMove) gObjectPaths.update();
}

void updateEffects(float seconds) {
  if (smokeEffectFlag) updateSmokePuffs(&gSmokePuffs, seconds);
  if (tireTrackFlag) gSkid.update();
  gWeather.updatePrecipitation(seconds);
  if (smokeEffectFlag) gRipple.update(seconds);
  gParticles->update(seconds);
}

void throwVehicleDebris(float seconds) {
  for (int i = 0; i < gSituation.vehicleCount; ++i) gParticles->throwLeaves(seconds, &gSituation.vehicles[i]);
}

// Not gated by tireTrackFlag, which holds back only the update.
void drawEffectsAfterObjects() { gSkid.draw(); }

void drawEffectsAfterWater() {
  if (gGround->tiles) gGround->drawScrub();
  if (smokeEffectFlag) gRipple.draw();
}

void drawEffectsAfterLights() {
  gParticles->draw();
  if (smokeEffectFlag) drawSmokePuffs(&gSmokePuffs);
}
