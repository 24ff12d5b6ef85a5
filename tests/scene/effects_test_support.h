// The scene the effects' tests run in: flat ground at 100 feet without
// water, clear weather at midday, every effect switch on, the program's
// random numbers restarted, the effects' vertex blocks reserved, and the
// world tests' recording driver with the camera at the origin looking along +z.
#pragma once

#include <gtest/gtest.h>

#include "scene/draw_recorder.h"
#include "foundation/config/settings.h"
#include "foundation/system/clock.h"
#include "foundation/system/random_number.h"
#include "world/race_state.h"
#include "sim/simulation.h"
#include "world/ground.h"
#include "scene/ripple.h"
#include "scene/skid.h"
#include "scene/smoke.h"
#include "world/water.h"
#include "world/weather.h"
#include "scene/world_effects.h"
#include "world/world_test_support.h"

constexpr float kEffectsGround = 100.0f;  // feet: the flat ground

class EffectsScene : public WorldDrawTest {
 protected:
  void SetUp() override {
    WorldDrawTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    gGround->init();
    setCorners([](int, int) { return int(kEffectsGround * 32.0f); }, 1);
    setWaterLevel(0.0f, true);
    gWeather.type = kWeatherClear;
    gWeather.timeOfDay = kTimeMidday;
    smokeEffectFlag = tireTrackFlag = waterWakeFlag = 1;
    gReplayState = 0;
    gGamePaused = 0;
    gWorldActive = 1;
    gSimTimeScale = 1.25f;
    gSimList.dt = 0.0f;
    gFrameTime = 0;
    gGroundColor->loaded = 0;
    seedRandomNumbers(1);
    initSmoke();
    initSkidMarks();
    initRipples();
    clearSmokePuffs(&gSmokePuffs);
    gSmokePuffs.spawnCounter = 0;
  }
  void TearDown() override {
    killSmoke();
    killSkidMarks();
    killRipples();
    clearSmokePuffs(&gSmokePuffs);
    gSkid = CSkid{};
    gRipple.clear();
    gRipple.spawnTimer = 0.0f;
    setWaterLevel(0.0f, true);
    gWorldActive = 0;
    gSimList.dt = 0.0f;
    gGround->kill();
    WorldDrawTest::TearDown();
  }

  // The recorded lists' vertices, all of them.
  static int recordedVertices() {
    int n = 0;
    for (const SDrawnList& l : gDrawnLists) n += l.vertexCount();
    return n;
  }

  CleanSituation clean;
};
