// Races on the sample level for the race tests: the scripted clock they run
// on, and the 3D front end and the world's drawing started and stopped as
// the start-up and shutdown do.
//
// The clock: every reading of the tick count moves it on by 1/60 s (or by
// what the script asks) and first lets the script act; reading 1 is the
// load's, reading n + 1 that of frame n. Install scriptedTicks as the race's
// tick source.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/config/settings.h"
#include "race/game_message.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/model.h"
#include "render/texture_cache.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "world/mirror.h"
#include "world/weather.h"

constexpr int32_t kTicksPerSecond60th = 19661;  // 1/60 s of the tick count (1,179,648 a second)

struct SClockScript {
  int32_t now = 0;
  int32_t step = kTicksPerSecond60th;
  int reads = 0;
  std::function<void(int read)> act;
};
inline SClockScript gScript;

inline int32_t scriptedTicks() {
  ++gScript.reads;
  if (gScript.act) gScript.act(gScript.reads);
  gScript.now += gScript.step;
  return gScript.now;
}

// After the screen is set: the 3D front end, the world's drawing, the race
// object and an empty message list; the remembered view is Hood.
inline void startRaceWorld() {
  mini3d::resetModuleState();
  initTexture(512);
  CMini3D::init();
  initModelVertexPool();
  initVisuals();
  gGround->init();
  gWeather.init();
  gEnvLight.init();
  gRace.init();
  gGameMessages.clear();
  stickyView = 0;
}

inline void stopRaceWorld() {
  gWeather.kill();
  gEnvLight.kill();
  gGround->kill();
  killVisuals();
  killModelVertexPool();
  killTexture();
  CMini3D::kill();
  mini3d::resetModuleState();
}
