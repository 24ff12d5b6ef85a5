/*
 * Runs one view's passes in a fixed order, leaving out terrain, trees and water when the ground
 * has no tiles.
 */
#include "scene/world_scene.h"

#include "scene/ai_life.h"
#include "scene/display_list.h"
#include "scene/effects_frame.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "world/race_state.h"
#include "scene/truck_shadow.h"
#include "world/weather.h"

void drawWorldScene(int withSky) {
  gWeather.updateFogColor();
  if (withSky) gWeather.draw();
  // gGround must be set before this call, since it is read without a test; only its tiles may be
  // missing.
  if (gGround->tiles) gGround->drawTerrain();
  gWeather.drawSunGlare();
  if (gGround->tiles) gGround->drawTrees(0);
  gDisplayList.build();
  gDisplayList.sort();
  gDisplayList.draw();
  markTruckShadows();
  drawEffectsAfterObjects();
  if (gGround->tiles) gGround->drawWater();
  drawEffectsAfterWater();
  gWeather.drawPrecipitation();
  gEnvLight.draw();
  drawEffectsAfterLights();
  // The birds fly only in a live race: a replay shows none.
  if (gReplayState == 0) gAILife.draw();
}
