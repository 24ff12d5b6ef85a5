#include "race/race_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "foundation/system/random_number.h"
#include "gfx2d/draw2d.h"
#include "net/net_game.h"
#include "net/net_protocol.h"
#include "platform/platform.h"
#include "race/game_menus.h"
#include "race/event_script.h"
#include "race/game_message.h"
#include "race/key_bindings.h"
#include "ui/bit_font.h"
#include "ui/draw_surface.h"
#include "ui/editor_tools.h"
#include "ui/fonts.h"
#include "ui/key_state.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/track_list.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/model.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "world/angle_helpers.h"
#include "world/sim_data.h"
#include "sim/simulation.h"
#include "sim/truck_damage.h"
#include "sim/vehicle.h"
#include "sim/vehicle_stats.h"
#include "race/sample_race.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "race/replay.h"
#include "world/ground.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/water.h"
#include "world/world_test_support.h"
#include "scene/ai_life.h"
#include "scene/display_list.h"
#include "scene/mirror.h"
#include "render/driver_binding.h"
#include "scene/ripple.h"
#include "scene/skid.h"
#include "scene/truck_shadow.h"
#include "world/env_light.h"
#include "world/model_manager.h"
#include "world/object_path.h"
#include "render/model_3d.h"
#include "sim/truck_models.h"
#include "scene/view.h"
#include "world/weather.h"

namespace {

constexpr int32_t kFrame60th = kTicksPerSecond60th / 18;  // 1092 in 1/65536 s

// ---------------------------------------------------------------- the frame clock

TEST(FrameClock, ElapsedTicksBecomeTheFrameTime) {
  struct Case {
    const char* why;
    int32_t last, now;
    int32_t frameTime;
  } cases[] = {
      {"1/60 s", 1000, 1000 + kTicksPerSecond60th, kFrame60th},
      {"a 2-s stall counts as a quarter second", 0, 2 * 1179648, 16384},
      {"exactly a quarter second", 0, 16384 * 18, 16384},
      {"one unit less than 18 ticks is nothing", 0, 17, 0},
      {"a clock that goes backwards counts as 0", 5000, 4000, 0},
      {"the tick count wrapping past 2^31", INT32_MAX - 17, INT32_MIN + 18, 2},
  };
  gInGameMenuMode = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    measureFrameTime(c.last, c.now);
    EXPECT_EQ(gFrameTime, c.frameTime);
    EXPECT_EQ(gRealFrameTime, c.frameTime);
  }
}

TEST(FrameClock, PausingMenusStopTheFrameTimeButNotTheRealOne) {
  for (int mode = 0; mode <= 12; ++mode) {
    SCOPED_TRACE(mode);
    const bool pauses = mode == 1 || mode == 2 || mode >= 8;
    EXPECT_EQ(isPausingMenuMode(mode), pauses);
    gInGameMenuMode = mode;
    measureFrameTime(0, kTicksPerSecond60th);
    EXPECT_EQ(gRealFrameTime, kFrame60th);
    EXPECT_EQ(gFrameTime, pauses ? 0 : kFrame60th);
  }
  // The last pausing mode left the game paused: the tests after this one
  // find it running.
  gInGameMenuMode = 0;
  gGamePaused = 0;
}

TEST(FrameClock, AStallIsSimulatedAsFourSubStepsOfAQuarterSecondScaled) {
  CleanSituation clean;
  gInGameMenuMode = 0;
  measureFrameTime(0, 2 * 1179648);
  ASSERT_EQ(gFrameTime, 16384);
  simulateFrame(gSimList);
  // 0.25 s x 1.25 = 0.3125 s of simulation, more than 0.1 s: four equal sub-steps.
  EXPECT_FLOAT_EQ(gSimList.dt, 0.078125f);
  gFrameTime = 0;
}

// ---------------------------------------------------------------- races on the sample level

class SampleRace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sInstall = new TempDir;
    for (const char* tool : {"make_sample_install", "make_sample_level", "make_sample_truck"}) {
      const SRun run = runTool(tool, quoted(sInstall->path()));
      if (run.exitCode != 0) ADD_FAILURE() << tool << " failed: " << run.output;
    }
    ASSERT_TRUE(plat::startWindowSystem());
    if (!gMainWindow) gMainWindow = plat::createWindow("Dunecrest2", windowProc);
    ASSERT_NE(gMainWindow, nullptr);
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
  }

  SampleRace() : inDir(sInstall->path()) {
    // Whatever a test before left: no network game, no menu, no key held.
    gNetGame.role = 0;
    gInGameMenuMode = 0;
    clearKeyTables();
    gAppActive = 1;
    gPauseWhenInactive = 0;
    gScreenBpp = 32;
    initVideo();
    EXPECT_EQ(setScreenResolution(640, 480, 32), 1);
    startRaceWorld();
    gScript = SClockScript{};
    setRaceTickSource(scriptedTicks);
    std::strcpy(track.fileName, "sample.sit");
  }
  ~SampleRace() override {
    setRaceTickSource(nullptr);
    gQuitRequested = 0;
    gNetGame.role = 0;
    gRace.roaming = 0;
    gInGameMenuMode = 0;
    gFrameTime = 0;
    stopRaceWorld();
    leaveUndrawnFrames();
    kill2d();
  }

  // Frames the race ran (each reads the clock once after the load's reading).
  static int framesRun() { return gScript.reads - 1; }

  static TempDir* sInstall;
  ScopedCurrentFolder inDir;
  CleanSituation clean;
  STrackInfo track;
};
TempDir* SampleRace::sInstall = nullptr;

TEST_F(SampleRace, LoadsRunsAndEndsOneFrameAfterTheEndTimerWithAnEmptyWorld) {
  int vehicles = -1, control = -1, codeWhileRacing = -1, running = -1;
  bool playerIsFirstVehicle = false;
  gScript.act = [&](int read) {
    if (read != 2) return;
    vehicles = gSituation.vehicleCount;
    control = gSituation.vehicles[0].control;
    playerIsFirstVehicle = gPlayerVehicle == &gSituation.vehicles[0] && gMainView.vehicle == gPlayerVehicle;
    codeWhileRacing = gRaceEndCode;
    running = gRaceRunning;
    // Three frames of end timer: it runs out at the end of frame 3, whatever
    // the race-over countdown holds.
    gRaceEndTimer = 3 * kFrame60th;
    gRaceOverTimer = 0x7FFFFFFF;
  };
  runRaceSession(&track);

  EXPECT_EQ(vehicles, 2) << "the player and one computer driver";
  EXPECT_EQ(control, 1);
  EXPECT_TRUE(playerIsFirstVehicle);
  EXPECT_EQ(codeWhileRacing, kRaceRacing);
  EXPECT_EQ(running, 1);
  EXPECT_EQ(framesRun(), 4);
  EXPECT_EQ(gRaceEndCode, kRaceFinished);
  EXPECT_EQ(gRaceClock, 4 * kFrame60th);
  EXPECT_EQ(gRaceEndTimer, 0);
  EXPECT_EQ(gRaceOver, 0);
  EXPECT_EQ(gRaceOverTimer, kRaceOverCountdown);
  // Torn down: nothing runs or is simulated and the models are released; the
  // objects (and the mission's results with them) stay until the next load.
  EXPECT_EQ(gRaceRunning, 0);
  EXPECT_EQ(gSimList.count, 0);
  EXPECT_EQ(gPlayerVehicle, nullptr);
  EXPECT_EQ(gSituation.vehicleCount, 2);
  EXPECT_EQ(gObjectModels->count, 0);
}

TEST_F(SampleRace, ThePauseMenuStopsRaceTimeWhileRealTimeRuns) {
  struct SSeen {
    int32_t raceClock, frameTime, realFrameTime;
    float simClock, messageAge;
    CVector position;
  };
  std::vector<SSeen> seen(1);  // seen[read]
  gScript.act = [&](int read) {
    if (read == 1) {
      seen.push_back({});
      return;
    }
    seen.push_back({gRaceClock, gFrameTime, gRealFrameTime, racetime, gGameMessages.getMessage(0)->age,
                    gSituation.vehicles[0].wPos});
    if (read == 2) gGameMessages.addMessage(kMessageRace, "posted", nullptr);
    // Read n is frame n - 1's: the menu is open for the clock of frames 3 to 7.
    if (read == 4) triggerInGameMenu(1);
    if (read == 9) triggerInGameMenu(0);
    if (read == 12) gQuitRequested = 1;
  };
  gGameMessages.addMessage(kMessageGeneral, "before the race", nullptr);
  runRaceSession(&track);
  ASSERT_EQ(seen.size(), 13u);
  EXPECT_EQ(gRaceEndCode, kRaceLeft);

  EXPECT_GT(seen[4].simClock, 0.0f) << "the simulation ran before the pause";
  EXPECT_GT(seen[4].messageAge, 0.0f);
  for (int read = 5; read <= 9; ++read) {
    SCOPED_TRACE(read);
    EXPECT_EQ(seen[read].frameTime, 0);
    EXPECT_EQ(seen[read].realFrameTime, kFrame60th);
    EXPECT_EQ(seen[read].raceClock, seen[5].raceClock);
    EXPECT_EQ(seen[read].simClock, seen[5].simClock);
    EXPECT_EQ(seen[read].messageAge, seen[5].messageAge);
    EXPECT_EQ(seen[read].position.x, seen[5].position.x);
    EXPECT_EQ(seen[read].position.y, seen[5].position.y);
    EXPECT_EQ(seen[read].position.z, seen[5].position.z);
  }
  EXPECT_EQ(seen[4].raceClock, 2 * kFrame60th) << "frames 1 and 2 counted";
  // After the menu closed, time runs again.
  EXPECT_EQ(seen[11].raceClock, seen[9].raceClock + 2 * kFrame60th);
  EXPECT_GT(seen[11].simClock, seen[9].simClock);
  EXPECT_GT(seen[11].messageAge, seen[9].messageAge);
}

// The weather the race set-up chose holds through the load: in rain every
// contact of the race grips at 0.8 of the dry value, and in clear weather at
// the full value.
TEST_F(SampleRace, RainChosenBeforeTheRaceLowersTheGripOfItsContacts) {
  struct Case {
    int weather;
    float grip;
  };
  for (const Case& c : {Case{kWeatherRain, 0.8f}, Case{kWeatherClear, 1.0f}}) {
    SCOPED_TRACE(c.weather);
    gWeather.setWeather(c.weather);  // as the race set-up's weather list does
    gSimGrip = 0.5f;
    int weatherSeen = -1;
    float gripSeen = -1.0f;
    gScript = SClockScript{};
    gScript.act = [&](int read) {
      if (read != 3) return;
      weatherSeen = gWeather.type;
      gripSeen = gSimGrip;
      gQuitRequested = 1;
    };
    runRaceSession(&track);
    gQuitRequested = 0;
    EXPECT_EQ(weatherSeen, c.weather) << "the sample level allows the weather";
    EXPECT_FLOAT_EQ(gripSeen, c.grip);
  }
  gWeather.setWeather(kWeatherClear);
}

// The menu key pauses a single-player race: the paused flag is up from the
// frame clock after the pause menu opened until the one after it closed.
TEST_F(SampleRace, ThePauseMenuOpenedWithTheMenuKeyPausesTheGame) {
  std::vector<int32_t> paused(1), menu(1);  // [read]
  gScript.act = [&](int read) {
    paused.push_back(gGamePaused);
    menu.push_back(gInGameMenuMode);
    if (read == 2 || read == 4) gKeyDown[keyEscape] = 1;  // opens the menu, then closes it
    if (read == 6) gQuitRequested = 1;
  };
  gGamePaused = 1;  // whatever a race before left
  runRaceSession(&track);
  ASSERT_EQ(paused.size(), 7u);
  EXPECT_EQ(paused[1], 0) << "the load starts unpaused";
  EXPECT_EQ(paused[2], 0);
  EXPECT_EQ(menu[3], kMenuPause) << "frame 2 read the key";
  EXPECT_EQ(paused[3], 0) << "frame 2's clock was read before";
  EXPECT_EQ(paused[4], 1);
  EXPECT_EQ(menu[5], kMenuNone) << "frame 4 read the key again";
  EXPECT_EQ(paused[5], 1);
  EXPECT_EQ(paused[6], 0);
  EXPECT_EQ(gGamePaused, 0);
}

// What both views tracked in the last update (the previous mode, vehicle and
// outside mode, the camera's movement) is forgotten when the next race
// loads; the chase camera's swing and the inertia camera's pull are kept.
// The first view then tracks what the load's own update of it gave: its mode
// and the player's truck (vehicle 0), and no movement.
TEST_F(SampleRace, TheLoadForgetsWhatBothViewsTracked) {
  for (SViewState* view : {&gMainView, &gSecondView}) {
    view->lastMode = kViewChaseNear;
    view->lastVehicleIndex = 1;
    view->lastOutsideMode = kViewChaseFar;
    view->displacement = CVector(1.0f, 2.0f, 3.0f);
    view->velocity = CVector(4.0f, 5.0f, 6.0f);
    view->panHeading = 12000;
    view->lastPanHeading = 11000;
    view->inertiaPull = 0.5f;
  }
  std::vector<int> kept;
  int mode = -2;
  gScript.act = [&](int read) {
    if (read != 1) return;
    mode = gMainView.mode;
    for (const SViewState* view : {&gMainView, &gSecondView})
      kept.insert(kept.end(), {view->lastMode, view->lastVehicleIndex, view->lastOutsideMode,
                               int(view->displacement.length()), int(view->velocity.length()), view->panHeading,
                               view->lastPanHeading, int(view->inertiaPull * 100.0f)});
    gQuitRequested = 1;
  };
  runRaceSession(&track);
  ASSERT_EQ(kept.size(), 16u);
  EXPECT_EQ(std::vector<int>(kept.begin(), kept.begin() + 5), (std::vector<int>{mode, 0, mode, 0, 0}));
  EXPECT_EQ(kept[7], 50) << "the inertia camera's pull is kept";
  EXPECT_EQ(std::vector<int>(kept.begin() + 8, kept.end()),
            (std::vector<int>{-1, -1, -1, 0, 0, 12000, 11000, 50}));
}

// Whatever slot a view followed in the race before (the camera key watches
// another truck), the load points both views at the player's truck, and the
// first drawn frame follows it: the in-race display is drawn only for the
// view whose camera is on the player's own truck.
TEST_F(SampleRace, TheLoadPointsBothViewsAtThePlayersTruck) {
  for (SViewState* view : {&gMainView, &gSecondView}) view->vehicleIndex = 1;
  int player = -1;
  std::vector<int> followed;
  bool viewVehicleIsPlayers = false;
  gScript.act = [&](int read) {
    if (read != 2) return;
    player = int(gPlayerVehicle - gSituation.vehicles);
    for (const SViewState* view : {&gMainView, &gSecondView})
      followed.insert(followed.end(), {view->vehicleIndex, int(view->vehicle - gSituation.vehicles)});
    viewVehicleIsPlayers = gViewVehicle == gPlayerVehicle;
    gQuitRequested = 1;
  };
  runRaceSession(&track);
  ASSERT_EQ(player, 0);
  EXPECT_EQ(followed, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_TRUE(viewVehicleIsPlayers);
}

// Flat shadows: the load renders every truck's silhouette from above once,
// so that the shadows under the trucks show it from the first frame.
TEST_F(SampleRace, TheLoadRendersEveryTrucksShadowSilhouette) {
  std::vector<bool> silhouettes;
  gScript.act = [&](int read) {
    if (read != 2) return;
    for (int i = 0; i < gSituation.vehicleCount; ++i) {
      const uint32_t* image = cachedShadowImage(i);
      int dark = 0;
      for (int t = 0; image && t < kShadowTextureSize * kShadowTextureSize; ++t) dark += (image[t] >> 24) >= 0x80;
      silhouettes.push_back(dark > 0);
    }
    gQuitRequested = 1;
  };
  runRaceSession(&track);
  EXPECT_EQ(silhouettes, std::vector<bool>(2, true)) << "the player's truck and the computer driver's";
}

// A frame no one will see (the renderer that draws nothing is bound)
// gathers no scene: no display list, no truck in view, nothing of the world
// handed to the driver (only the race's own gauges and messages); the
// camera still follows the player's truck. The software renderer's frames
// gather it all.
TEST_F(SampleRace, AFrameThatWillNotBeShownGathersNoScene) {
  // Read 60: on the grid, the computer's truck beside the player's in view.
  // Read 300: after the 3 s start countdown, under way.
  constexpr int kGrid = 60, kRead = 300;
  struct Seen {
    int listed = -1, inView = -1, triangles = -1;
    float travelled = 0.0f, cameraToTruck = -1.0f;
  };
  auto race = [&](bool shown) {
    Seen seen;
    if (!shown) drawNoFrames();
    gScript = SClockScript{};
    CVector start;
    gScript.act = [&](int read) {
      gKeyDown[keyAccelerate] = 1;
      const CVehicle& truck = gSituation.vehicles[0];
      if (read == 2) start = truck.wPos;
      if (read == kGrid) {
        // What the frame before this reading gathered and handed on.
        seen.listed = gDisplayList.count;
        seen.inView = 0;
        for (int i = 0; i < gSituation.vehicleCount; ++i) seen.inView += gSituation.vehicles[i].visibleInView;
        seen.triangles = CMini3D::statTriangles;
      }
      if (read != kRead) return;
      seen.travelled = (truck.wPos - start).length();
      seen.cameraToTruck = (gMainView.position - truck.wPos).length();
      gQuitRequested = 1;
    };
    runRaceSession(&track);
    gQuitRequested = 0;
    gKeyDown[keyAccelerate] = 0;
    leaveUndrawnFrames();
    EXPECT_EQ(framesRun(), kRead - 1);
    return seen;
  };
  const Seen drawn = race(true);
  const Seen undrawn = race(false);
  EXPECT_GT(drawn.listed, 0);
  EXPECT_GT(drawn.inView, 0);
  EXPECT_EQ(undrawn.listed, 0);
  EXPECT_EQ(undrawn.inView, 0);
  EXPECT_LT(undrawn.triangles * 100, drawn.triangles) << undrawn.triangles << " of " << drawn.triangles;
  for (const Seen& seen : {drawn, undrawn}) {
    EXPECT_GT(seen.travelled, 20.0f) << "the player's truck drove off";
    EXPECT_LT(seen.cameraToTruck, 30.0f) << "the camera follows it";
  }
}

TEST_F(SampleRace, ScriptedKeysReachThePlayersTruck) {
  // Accelerator and right turn held from the first frame; 40 frames of 1/60 s.
  drawNoFrames();
  float throttle = -1.0f, steering = -1.0f;
  int32_t mask = 0;
  gScript.act = [&](int read) {
    gKeyDown[keyAccelerate] = 1;
    gKeyDown[keyTurnRight] = 1;
    if (read == 2) mask = gScanCodeMask;
    if (read == 41) {
      throttle = gSituation.vehicles[0].eng.Throttle;
      steering = gSituation.vehicles[0].faxle.steering_angle;
      gQuitRequested = 1;
    }
  };
  runRaceSession(&track);
  EXPECT_EQ(mask, 0x1FF) << "the race keeps the extended keys";
  EXPECT_EQ(throttle, 1.0f) << "full throttle after 0.57 s";
  EXPECT_GT(steering, 0.2f) << "steering to the right";
  EXPECT_LT(steering, 0.45f);
}

// The driver's head turns with the steering while the race's frames put his
// truck in view; in frames no one sees the truck is out of view and the head
// rests, whatever the wheels do.
TEST_F(SampleRace, TheDriversHeadTurnsWithTheSteeringOnlyWhileHisTruckIsInView) {
  constexpr int kRead = 60;
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "drawn frames" : "frames no one sees");
    if (!shown) drawNoFrames();
    gScript = SClockScript{};
    float steering = 0.0f, yaw = -1.0f;
    int32_t inView = -1;
    gScript.act = [&](int read) {
      // Watched from behind: a truck watched from its own cockpit is not drawn.
      if (read == 1) gMainView.mode = kViewChaseNear;
      gKeyDown[keyTurnRight] = 1;
      if (read != kRead) return;
      const CVehicle& v = gSituation.vehicles[0];
      steering = v.faxle.steering_angle;
      yaw = v.driverHead.angles.y;
      inView = v.visibleInView;
      gQuitRequested = 1;
    };
    runRaceSession(&track);
    gQuitRequested = 0;
    gKeyDown[keyTurnRight] = 0;
    leaveUndrawnFrames();
    EXPECT_GT(steering, 0.2f) << "the wheels are turned";
    EXPECT_EQ(inView, shown ? 1 : 0);
    // The head turns as far as the wheels, up to 25 degrees.
    EXPECT_FLOAT_EQ(yaw, shown ? std::min(steering, 0.4363f) : 0.0f);
  }
}

// The player's truck on the sample level under held keys, at 1/60 s a frame:
// through the 3 s start countdown and 4 s more on the accelerator it drives
// off and shifts up; a second with the right turn held turns it; then the
// brake slows it.
TEST_F(SampleRace, HeldKeysDriveSteerShiftAndBrakeTheTruck) {
  constexpr int kDriven = 420, kTurned = kDriven + 60, kBraked = kTurned + 120;
  CVector start, driven;
  float drivenSpeed = 0.0f, drivenHeading = 0.0f, turnedHeading = 0.0f, brakedSpeed = 0.0f;
  int startGear = 0, drivenGear = 0;
  drawNoFrames();
  gScript.act = [&](int read) {
    const CVehicle& v = gSituation.vehicles[0];
    if (read == 2) {
      start = v.wPos;
      startGear = v.xm.gear;
    }
    gKeyDown[keyAccelerate] = read <= kTurned;
    gKeyDown[keyTurnRight] = read > kDriven && read <= kTurned;
    gKeyDown[keyBrake] = read > kTurned;
    if (read == kDriven) {
      driven = v.wPos;
      drivenSpeed = v.simData->bvel.z;
      drivenGear = v.xm.gear;
      drivenHeading = v.wOrient.y;
    }
    if (read == kTurned) turnedHeading = v.wOrient.y;
    if (read == kBraked) {
      brakedSpeed = v.simData->bvel.z;
      gQuitRequested = 1;
    }
  };
  runRaceSession(&track);
  ASSERT_GE(framesRun(), kBraked - 1);
  const CVector moved = driven - start;
  EXPECT_GT(std::hypot(moved.x, moved.z), 40.0f) << "driven off";
  EXPECT_GT(drivenSpeed, 20.0f);
  EXPECT_GT(drivenGear, startGear) << "shifted up";
  EXPECT_GT(std::fabs(wrapAnglePi(turnedHeading - drivenHeading)), 0.1f) << "turned";
  EXPECT_LT(brakedSpeed, drivenSpeed * 0.5f) << "braked";
}

// Free roaming on the sample level: 5 s after the start the truck drives
// off; some 30 ft on, the helicopter key puts it where the level placed the
// race's first vehicle (not the player's place on the grid), 10 ft above the
// ground, still. The statistics
// take the key's mark: the fall that follows, on full throttle, adds
// neither air time, nor hang time, nor full-throttle time (the frame that
// lands, on the ground, counts again).
TEST_F(SampleRace, TheHelicopterPutsTheTruckAtTheLevelsFirstPlaceAndItsFallIsNotCounted) {
  constexpr int kLimit = 60 * 40;
  enum { kWaiting, kDriving, kPressed, kFalling, kLanded, kDone } phase = kWaiting;
  gRace.roaming = 1;
  drawNoFrames();
  CVector start, placed;
  float startHeading = 0.0f, placedHeading = 0.0f, placedAbove = 0.0f;
  float throttleTimeBefore = -1.0f, throttleTimeLanded = -1.0f, hangTimeBefore = -1.0f, hangTimeLanded = -1.0f;
  float airTimeInFall = 0.0f, speedAfter = -1.0f;
  int fallFrames = 0;
  // How far the springs push the truck in its first frame up there depends
  // on the random numbers the race has drawn: start them as a fresh run does,
  // whatever the tests before this one drew.
  seedRandomNumbers(1);
  gScript.act = [&](int read) {
    CVehicle& v = gSituation.vehicles[0];
    if (read == 2) {
      start = v.wPos;
      startHeading = v.wOrient.y;
    }
    const CVector away = v.wPos - start;
    switch (phase) {
      case kWaiting:
        if (isRaceStarted() && racetime - raceStartTime > 5.5f) phase = kDriving;
        break;
      case kDriving:
        gKeyDown[keyAccelerate] = 1;
        if (std::hypot(away.x, away.z) > 30.0f) {
          gKeyDown[keyHelicopter] = 1;  // taken by the next frame's driving controls
          phase = kPressed;
        }
        break;
      case kPressed:
        gKeyDown[keyAccelerate] = 1;
        if (gKeyDown[keyHelicopter]) break;
        placed = v.wPos;
        placedHeading = v.wOrient.y;
        placedAbove = v.wPos.y - groundHeightAt(v.wPos.z, v.wPos.x);
        speedAfter = v.simData->wvel.length();
        throttleTimeBefore = v.stats.fullThrottleTime;
        hangTimeBefore = v.stats.longestAirTime;
        phase = kFalling;
        break;
      case kFalling:
        gKeyDown[keyAccelerate] = 1;
        airTimeInFall = std::max(airTimeInFall, v.stats.airTime);
        if (isOnGround(&v)) phase = kLanded;
        else ++fallFrames;
        break;
      case kLanded:
        // The statistics have seen the landing by the next frame.
        throttleTimeLanded = v.stats.fullThrottleTime;
        hangTimeLanded = v.stats.longestAirTime;
        phase = kDone;
        gQuitRequested = 1;
        break;
      case kDone: break;
    }
    if (read >= kLimit) gQuitRequested = 1;
  };
  runRaceSession(&track);
  ASSERT_EQ(phase, kDone) << "the truck drove off, was lifted back and landed";
  // The sample level places its first vehicle at x 3900 on the first
  // straight's line (z 3696) facing along it (+x); the player starts from
  // the grid's second place, 30 ft behind and 10 ft to the side.
  EXPECT_NEAR(start.x, 3870.0f, 0.5f);
  EXPECT_NEAR(placed.x, 3900.0f, 0.5f);
  EXPECT_NEAR(placed.z, 3696.0f, 0.5f);
  EXPECT_NEAR(wrapAnglePi(placedHeading - 1.5707964f), 0.0f, 1e-3f);
  EXPECT_NEAR(wrapAnglePi(startHeading - 1.5707964f), 0.0f, 1e-3f);
  EXPECT_GT(placedAbove, 9.0f) << "10 ft up, a frame's fall later";
  EXPECT_LE(placedAbove, 10.0f + 0.01f) << "the springs may push it up a little in its first frame";
  EXPECT_LT(speedAfter, 10.0f) << "still, but for a frame's fall";
  EXPECT_GT(fallFrames, 10) << "a fall, not a drop onto the ground";
  EXPECT_EQ(airTimeInFall, 0.0f);
  EXPECT_EQ(hangTimeLanded, hangTimeBefore) << "no hang time from the key";
  // The frames on the ground after the fall count again.
  EXPECT_LE(throttleTimeLanded - throttleTimeBefore, 2.0f / 60.0f + 1e-4f) << "no full-throttle time in the fall";
}

// The player's truck set 150 ft in front of the sample level's fence and
// facing it, with the accelerator held: it hits the fence at speed and
// lands hard. The damage code of the hull points that struck rises; every
// light with a cone within 3 ft of a struck hull point is knocked, the
// others keep their design aim, and none strays 10 degrees from it.
TEST_F(SampleRace, DrivingIntoTheFenceDamagesTheTruckAndKnocksItsLights) {
  constexpr int kLimit = 600;
  constexpr float kTenDegrees = 10.0f * 3.14159265f / 180.0f + 1e-4f;
  int hitFrame = 0;
  uint32_t damage = 0;
  float speed = 0.0f;
  CVehicle* truck = nullptr;
  std::vector<truckLightStruct> lights;
  std::vector<CVector> zones;
  int bushguard = 0;
  drawNoFrames();
  gScript.act = [&](int read) {
    CVehicle& v = gSituation.vehicles[0];
    if (read == 2) {
      // Onto the fence's middle panel, from the circuit's side.
      const float x = 4096.0f, z = 3656.0f + 150.0f;
      v.wPos = CVector(x, gGround->groundHeight(CVector(x, 0.0f, z)) + 2.0f, z);
      v.wOrient = CVector(0.0f, 3.14159265f, 0.0f);
      v.orientation.setAngles(v.wOrient);
    }
    gKeyDown[keyAccelerate] = 1;
    if (!hitFrame) speed = std::max(speed, v.simData->bvel.z);
    if (!hitFrame && v.damageCode) hitFrame = read;
    if ((hitFrame && read == hitFrame + 30) || read >= kLimit) {
      truck = &v;
      damage = v.damageCode;
      bushguard = v.bushguard;
      lights.assign(v.lights, v.lights + std::min(v.numberOfLights, int(kMaxTruckLights)));
      for (int zone = 0; zone <= 12; ++zone) zones.push_back(v.props->scrapePoints[zone]);
      gQuitRequested = 1;
    }
  };
  runRaceSession(&track);
  ASSERT_NE(hitFrame, 0) << "no damage in " << kLimit << " frames";
  ASSERT_NE(truck, nullptr);
  EXPECT_GT(speed, 30.0f) << "at speed when it struck";
  EXPECT_NE(damage, 0u);
  EXPECT_EQ(damage >> 24, 0u);
  ASSERT_FALSE(lights.empty());
  for (size_t i = 0; i < lights.size(); ++i) {
    SCOPED_TRACE(i);
    const truckLightStruct& l = lights[i];
    bool near = false;
    for (int zone = 1; zone <= 12; ++zone) {
      const CVector d = l.designPos - zones[size_t(zone)];
      if (getZoneDamage(damage, zone) > 0 && d.x * d.x + d.y * d.y + d.z * d.z < 9.0f) near = true;
    }
    const bool knockable = near && l.coneLength > 0.0f && !(l.type == 0 && bushguard);
    const bool knocked = l.heading != l.designHeading || l.pitch != l.designPitch;
    EXPECT_EQ(knocked, knockable) << "damage code " << damage;
    EXPECT_LE(std::fabs(wrapAnglePi(l.heading - l.designHeading)), kTenDegrees);
    EXPECT_LE(std::fabs(wrapAnglePi(l.pitch - l.designPitch)), kTenDegrees);
  }
}

TEST_F(SampleRace, TheEndDecidesTheInstantReplay) {
  struct Case {
    const char* why;
    std::function<void()> end;
    int32_t code;
    bool replay;
  } cases[] = {
      {"closing the window", [] { gQuitRequested = 1; }, kRaceLeft, false},
      {"the end timer", [] { gRaceEndTimer = 1; }, kRaceFinished, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    gScript = SClockScript{};
    gQuitRequested = 0;
    gMainView.mode = 0;
    bool viewed = false;
    gScript.act = [&](int read) {
      if (gVcrActive) {
        // The viewer's frame: leave it with Escape.
        viewed = true;
        gKey->press(keyEscape);
        return;
      }
      if (read != 2) return;
      gSituation.vehicles[0].finished = 1;
      c.end();
    };
    runRaceSession(&track);
    EXPECT_EQ(gRaceEndCode, c.code);
    EXPECT_EQ(viewed, c.replay) << "the instant replay runs in the viewer";
    EXPECT_EQ(gVcrActive, 0) << "and ends with Escape";
  }
}

// Nothing may load a model while the race's frames run: every frame of the
// race and of its instant replay has the real-time flag up, and the load,
// the step between the race and the replay, and what follows the race see
// it down, however the loop ends.
TEST_F(SampleRace, TheRealTimeFlagIsUpInTheFramesOfTheRaceAndItsReplayOnly) {
  enum Phase { kLoad, kRaceFrame, kBetween, kReplayFrame, kPhases };
  struct Case {
    const char* why;
    std::function<void(int read)> race;  // acts at each read of a race frame
    bool quitInReplay;
    bool replay;
  } cases[] = {
      {"closing the window", [](int read) { gQuitRequested = read == 3; }, false, false},
      {"the network-failure page dismissed",
       [](int read) {
         if (read == 2) triggerInGameMenu(2);
         if (read == 3) gKey->press(keyEscape);
       },
       false, false},
      {"the finish, the replay left with Escape",
       [](int read) {
         if (read != 2) return;
         gSituation.vehicles[0].finished = 1;
         gRaceEndTimer = 1;
       },
       false, true},
      {"the finish, the window closed in the replay",
       [](int read) {
         if (read != 2) return;
         gSituation.vehicles[0].finished = 1;
         gRaceEndTimer = 1;
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    gScript = SClockScript{};
    gQuitRequested = 0;
    std::vector<int> seen[kPhases];
    gScript.act = [&](int read) {
      const Phase phase = read == 1                        ? kLoad
                          : gVcrActive                     ? kReplayFrame
                          : gRaceEndCode == kRaceRacing    ? kRaceFrame
                                                           : kBetween;
      seen[phase].push_back(gRealTimeFlag);
      if (phase == kReplayFrame) {
        if (c.quitInReplay) gQuitRequested = 1;
        else gKey->press(keyEscape);
      } else if (phase == kRaceFrame) {
        c.race(read);
      }
    };
    runRaceSession(&track);
    const int after = gRealTimeFlag;
    if (c.quitInReplay) {
      // The viewer leaves a closing program without ending its viewing.
      gVcrActive = gVcrPlayback = 0;
      gReplayState = 0;
      gReplayRecording = 1;
      gReplayEffectsHeld = 0;
    }
    gQuitRequested = 0;

    EXPECT_EQ(seen[kLoad], std::vector<int>{0});
    ASSERT_GE(seen[kRaceFrame].size(), 2u);
    EXPECT_EQ(seen[kRaceFrame], std::vector<int>(seen[kRaceFrame].size(), 1));
    if (c.replay) {
      EXPECT_EQ(seen[kBetween], std::vector<int>{0}) << "the viewer starts its clock after the race loop ended";
      ASSERT_FALSE(seen[kReplayFrame].empty());
      EXPECT_EQ(seen[kReplayFrame], std::vector<int>(seen[kReplayFrame].size(), 1));
    } else {
      EXPECT_TRUE(seen[kReplayFrame].empty());
    }
    EXPECT_EQ(after, 0);
  }
}

// The water of the sample level rises and falls by half its tide height of
// 0.5 ft over a tide period of 60 s. In the race's first two seconds the
// tide has only begun to rise; outside the race the water stands at the
// level it was left at, however often it is drawn.
TEST_F(SampleRace, TheTideRunsWithTheRaceOnly) {
  constexpr int kOneSecond = 61, kTwoSeconds = 121;
  float base = 0.0f, oneSecond = 0.0f, twoSeconds = 0.0f;
  gScript.act = [&](int read) {
    if (read == 1) base = getBaseWaterLevel();
    if (read == kOneSecond) oneSecond = getWaterLevel();
    if (read == kTwoSeconds) {
      twoSeconds = getWaterLevel();
      gQuitRequested = 1;
    }
  };
  runRaceSession(&track);
  ASSERT_NE(base, 0.0f) << "the sample level has its lake";
  EXPECT_GT(oneSecond, base) << "the tide rises in the race";
  EXPECT_GT(twoSeconds, oneSecond);
  EXPECT_LE(twoSeconds, base + 0.25f);

  // Outside the race the water's sheets are laid at that level.
  const float left = getWaterLevel();
  gFrameTime = kFrame60th;
  for (int i = 0; i < 120; ++i) gGround->updateWater();
  EXPECT_EQ(getWaterLevel(), left);
}

// The water height the world answers is the tide's level in every frame of
// the race loop, the race's and its replay's alike, and the level's base
// once the loop has ended.
TEST_F(SampleRace, TheWaterHeightIsTheTidesInTheRaceAndItsReplay) {
  constexpr int kTwoSeconds = 121;
  int32_t inRace = 0, inReplay = 0, replayTide = 0;
  bool replayed = false;
  gScript.act = [&](int read) {
    if (gVcrActive) {
      if (!replayed) {
        replayed = true;
        inReplay = getWaterHeight();
        replayTide = int32_t(getWaterLevel() * 256.0f);
      }
      gKey->press(keyEscape);
      return;
    }
    if (read != kTwoSeconds) return;
    inRace = getWaterHeight();
    EXPECT_EQ(inRace, int32_t(getWaterLevel() * 256.0f));
    gSituation.vehicles[0].finished = 1;
    gRaceEndTimer = 1;
  };
  runRaceSession(&track);
  const int32_t base = int32_t(getBaseWaterLevel() * 256.0f);
  ASSERT_NE(inRace, base) << "the tide has moved the water by at least 1/256 ft";
  ASSERT_TRUE(replayed);
  EXPECT_EQ(inReplay, replayTide);
  EXPECT_NE(inReplay, base) << "the replay runs in the race loop's time";
  EXPECT_EQ(getWaterHeight(), base);
}

// A level script's water test reads the water as the world answers it: in
// the race the tide's level, once the race is over the level's base, however
// far the tide had moved it.
TEST_F(SampleRace, AScriptsWaterTestReadsTheTideInTheRaceAndTheBaseLevelAfterIt) {
  constexpr int kTwoSeconds = 121;
  // The range of one 1/256 ft step holding the level.
  auto rangeAround = [](float level) {
    const double low = std::floor(double(level) * 256.0) / 256.0;
    char condition[96];
    std::snprintf(condition, sizeof condition, "waterLevelInRange(%.8f, %.8f)", low, low + 1.0 / 256.0);
    return std::string(condition);
  };
  std::string tideRange;
  int inRace = -1;
  gScript.act = [&](int read) {
    if (read != kTwoSeconds) return;
    tideRange = rangeAround(getWaterLevel());
    inRace = gEventManager.evaluateCondition(tideRange.c_str(), 0);
    gQuitRequested = 1;
  };
  runRaceSession(&track);
  EXPECT_EQ(inRace, 1) << tideRange << ": " << gEventManager.getError();
  const std::string baseRange = rangeAround(getBaseWaterLevel());
  ASSERT_NE(tideRange, baseRange) << "the tide has moved the water by at least 1/256 ft";
  EXPECT_EQ(gEventManager.evaluateCondition(baseRange.c_str(), 0), 1) << baseRange;
  EXPECT_EQ(gEventManager.evaluateCondition(tideRange.c_str(), 0), 0) << tideRange;
}

// The editor toolkit's dialogs may be opened in a race with its font's
// texture acceleration switched on through the toolkit; the teardown switches
// it off through the toolkit too, so the toolkit's own record of the switch
// reads off once the race is over.
TEST_F(SampleRace, TheTeardownSwitchesTheEditorFontsAccelerationOffThroughTheToolkit) {
  int duringRace = -1;
  gScript.act = [&](int read) {
    if (read != 2) return;
    CEditorTools::setAcceleration(1);
    duringRace = CEditorTools::getAcceleration();
    gQuitRequested = 1;
  };
  runRaceSession(&track);
  EXPECT_EQ(duringRace, 1);
  EXPECT_EQ(CEditorTools::getAcceleration(), 0);
  if (gEdFont) {
    EXPECT_EQ(gEdFont->accelerated, 0);
  }
}

// The world wraps: a truck a few feet across the edge from the camera is
// drawn beside it, one world width from where it is kept, and stays so
// drawn through the race's frames.
TEST_F(SampleRace, ATruckAcrossTheWorldsEdgeIsDrawnOneWorldWidthOver) {
  constexpr float kX = 4096.0f, kNear = 20.0f;
  auto place = [](CVehicle& v, float z) {
    v.wPos = CVector(kX, gGround->groundHeight(CVector(kX, 0.0f, z)) + 2.0f, z);
    // Facing -z, towards the edge.
    v.wOrient = CVector(0.0f, 3.14159265f, 0.0f);
    v.orientation.setAngles(v.wOrient);
  };
  std::vector<CVector> kept, drawn;
  std::vector<int> shown;
  gScript.act = [&](int read) {
    if (read == 1) setViewMode(gMainView, kViewChaseNear);
    if (read == 2) {
      place(gSituation.vehicles[0], kNear + 40.0f);
      place(gSituation.vehicles[1], kWorldSize - kNear);
    }
    // A second for the chase camera to swing round behind the player.
    if (read < 60) return;
    kept.push_back(gSituation.vehicles[1].wPos);
    drawn.push_back(gSituation.vehicles[1].drawPosition);
    shown.push_back(gSituation.vehicles[1].visibleInView);
    if (read == 62) gQuitRequested = 1;
  };
  runRaceSession(&track);
  ASSERT_EQ(drawn.size(), 3u);
  for (size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE(i);
    // The frame moved the truck a little after drawing it.
    EXPECT_NEAR(drawn[i].z, kept[i].z - kWorldSize, 1.0f);
    EXPECT_NEAR(drawn[i].x, kept[i].x, 1.0f);
    EXPECT_EQ(shown[i], 1) << "in view ahead of the player";
  }
}

// A race in rain: the 400 drops start parked over the world's origin and
// fall at 120 ft/s; each that has landed and splashed is put back at 66 to
// 100 ft over the ground within 200 ft of the camera. Two seconds into the
// race every drop has done so at least once: none is left at the origin and
// all of them fall round the camera.
TEST_F(SampleRace, InRainTheDropsFallRoundTheCamera) {
  constexpr int kTwoSeconds = 121;
  gWeather.setWeather(kWeatherRain);
  int parked = -1, nearCamera = -1, falling = -1;
  gScript.act = [&](int read) {
    if (read != kTwoSeconds) return;
    parked = nearCamera = falling = 0;
    const CVector camera = gMainView.position;
    for (int i = 0; i < kRainDrops; ++i) {
      const SPrecip& d = gWeather.drop(i);
      parked += d.x == 0.0f && d.z == 0.0f;
      // 200 ft each way round the camera and where its movement takes it.
      nearCamera += std::fabs(d.x - camera.x) <= 250.0f && std::fabs(d.z - camera.z) <= 250.0f;
      falling += d.state == 0;
    }
    gQuitRequested = 1;
  };
  runRaceSession(&track);
  gWeather.setWeather(kWeatherClear);
  EXPECT_EQ(parked, 0);
  EXPECT_EQ(nearCamera, kRainDrops);
  EXPECT_GT(falling, kRainDrops / 2) << "a drop splashes for one frame only";
}

// The level's lights run on the race's clock: the load starts the clock
// from 0 and puts the built-in lights back as they are made; every frame
// then moves the clock by the frame time, which the blinking reads, and
// turns a spinning light by its speed (the sample's beacon on the barrel,
// 3 radians a second) for the frame time.
TEST_F(SampleRace, TheLevelsLightsSpinAndBlinkOnTheRaceClock) {
  constexpr int kHalfSecond = 31;  // 30 frames, the first of no time
  gEnvLight.clock = 123456;        // what the last race left
  gEnvLight.trainFront.heading = 1.0f;
  int64_t clockAtLoad = -1, clock = -1;
  int32_t raceClock = -1;
  float trainHeading = -1.0f, speed = 0.0f, turned = 0.0f, start = 0.0f;
  int spinner = -1;
  gScript.act = [&](int read) {
    if (read == 1) {
      clockAtLoad = gEnvLight.clock;
      trainHeading = gEnvLight.trainFront.heading;
      for (int i = 0; i < gEnvLight.count && spinner < 0; ++i)
        if (gEnvLight.lights[i].headingSpinSpeed > 0.0f) spinner = i;
      if (spinner >= 0) {
        speed = gEnvLight.lights[spinner].headingSpinSpeed;
        start = gEnvLight.lights[spinner].angles.y;
      }
    }
    if (read != kHalfSecond) return;
    clock = gEnvLight.clock;
    raceClock = gRaceClock;
    if (spinner >= 0) turned = wrapAnglePi(gEnvLight.lights[spinner].angles.y - start);
    gQuitRequested = 1;
  };
  runRaceSession(&track);
  EXPECT_EQ(clockAtLoad, 0);
  EXPECT_EQ(trainHeading, 0.0f);
  EXPECT_EQ(clock, int64_t(kHalfSecond - 2) * kFrame60th);
  EXPECT_EQ(clock, raceClock);
  ASSERT_GE(spinner, 0) << "the sample level has a spinning light";
  EXPECT_FLOAT_EQ(speed, 3.0f);
  EXPECT_NEAR(turned, wrapAnglePi(speed * float(clock) / 65536.0f), 1e-3f);
}

// The instant replay runs the lights on its own clock, and leaves the
// texture cache as it finds it: only the race freezes it (a replay from the
// menus finds it emptied and unfrozen, as the viewer finds it here).
TEST_F(SampleRace, TheReplayViewerRunsTheLightsAndLeavesTheTextureCacheAsItFindsIt) {
  drawNoFrames();
  std::vector<int64_t> clocks;
  int frozenBetween = -1, frozenInViewer = -1;
  gScript.act = [&](int read) {
    if (gVcrActive) {
      if (clocks.empty()) frozenInViewer = isTextureCacheFrozen();
      clocks.push_back(gEnvLight.clock);
      if (clocks.size() == 10) gKey->press(keyEscape);
      return;
    }
    if (read == 2) {
      gSituation.vehicles[0].finished = 1;
      gRaceEndTimer = 1;
    } else if (gRaceEndCode != kRaceRacing && read > 1) {
      // The race loop has ended; the viewer starts.
      CMini3D::resetTextureCache();
      frozenBetween = isTextureCacheFrozen();
    }
  };
  runRaceSession(&track);
  EXPECT_EQ(frozenBetween, 0);
  EXPECT_EQ(frozenInViewer, 0) << "the viewer freezes nothing";
  ASSERT_EQ(clocks.size(), 10u);
  EXPECT_EQ(clocks.back() - clocks.front(), 9 * kFrame60th) << "one frame time a viewer frame";
}

// The birds fly in a live race only: the race draws its flocks, the replay
// viewer that follows it none.
TEST_F(SampleRace, TheBirdsAreDrawnInTheLiveRaceButNotInItsReplay) {
  int liveFlocksDrawn = -1, replayFlocksDrawn = -1, viewerFrames = 0;
  auto flocksDrawn = [] {
    int n = 0;
    for (const CBoidGroup& flock : gAILife.groups) n += flock.drawn;
    return n;
  };
  gScript.act = [&](int read) {
    if (gVcrActive) {
      if (viewerFrames++ == 0) {
        for (CBoidGroup& flock : gAILife.groups) flock.drawn = 0;
      } else if (viewerFrames == 10) {
        replayFlocksDrawn = flocksDrawn();
        gKey->press(keyEscape);
      }
      return;
    }
    if (read == 30) {
      liveFlocksDrawn = flocksDrawn();
      gSituation.vehicles[0].finished = 1;
      gRaceEndTimer = 1;
    }
  };
  runRaceSession(&track);
  EXPECT_EQ(liveFlocksDrawn, kBoidGroupCount) << "the live race draws every flock";
  EXPECT_EQ(replayFlocksDrawn, 0) << "the replay none";
}

// A treasure is paid once, in the race that runs over it: 100 to 2500 to the
// player, a message, and the treasure gone. The replay of a run over a
// treasure pays nothing: the money, the messages and the treasure stay.
TEST_F(SampleRace, ATreasureIsPaidInTheRaceButNotInItsReplay) {
  gRace.setMyMoney(0, 1000);
  CTreasure* liveChest = nullptr;
  CTreasure* replayChest = nullptr;
  int moneyBefore = -1, moneyAfter = -1, messagesBefore = -1, messagesAfter = -1;
  int replayMoneyBefore = -1, replayMoneyAfter = -1, replayMessagesBefore = -1, replayMessagesAfter = -1;
  bool liveTaken = false, liveAtOrigin = false, replayKept = false;
  CVector replayPlace;
  int viewerFrames = 0;
  gScript.act = [&](int read) {
    if (gVcrActive) {
      ++viewerFrames;
      if (viewerFrames == 2) {
        replayMoneyBefore = gRace.getMyMoney(0);
        replayMessagesBefore = gGameMessages.getCount();
        // Kept out of the level's objects, which the playback moves as recorded.
        replayPlace = gPlayerVehicle->wPos;
        replayChest = static_cast<CTreasure*>(createBox("CTreasure", 0));
        replayChest->setName(nullptr);
        replayChest->wPos = replayPlace;
        gSituation.treasure = replayChest;
      } else if (viewerFrames == 10) {
        replayMoneyAfter = gRace.getMyMoney(0);
        replayMessagesAfter = gGameMessages.getCount();
        replayKept = gSituation.treasure == replayChest && replayChest->wPos == replayPlace;
        gKey->press(keyEscape);
      }
      return;
    }
    if (read == 20) {
      moneyBefore = gRace.getMyMoney(0);
      messagesBefore = gGameMessages.getCount();
      liveChest = addBox<CTreasure>("CTreasure", gPlayerVehicle->wPos + CVector(0, 0, 5));
      gSituation.treasure = liveChest;
    } else if (read == 30) {
      moneyAfter = gRace.getMyMoney(0);
      messagesAfter = gGameMessages.getCount();
      liveTaken = gSituation.treasure == nullptr;
      liveAtOrigin = liveChest->wPos == CVector();
      gSituation.vehicles[0].finished = 1;
      gRaceEndTimer = 1;
    }
  };
  runRaceSession(&track);
  EXPECT_TRUE(liveTaken) << "the race frame takes the treasure";
  EXPECT_TRUE(liveAtOrigin);
  EXPECT_GE(moneyAfter - moneyBefore, 100);
  EXPECT_LE(moneyAfter - moneyBefore, 2500);
  EXPECT_EQ(messagesAfter, messagesBefore + 1);
  ASSERT_GE(viewerFrames, 10) << "the replay was watched";
  EXPECT_EQ(replayMoneyAfter, replayMoneyBefore) << "the replay pays nothing";
  EXPECT_EQ(replayMessagesAfter, replayMessagesBefore);
  EXPECT_TRUE(replayKept) << "the replay leaves the treasure where it is";
  delete replayChest;
}

// The load hands every texture the cache holds to the driver again, those
// cached before the race with the level's.
int gKeptUploads = 0;
APIDLLupdateTexture_fn gPassedUpload = nullptr;
int32_t countKeptUpload(const STextureRef* ref, int32_t size, const uint8_t* indices, const uint8_t* palette,
                        const uint8_t* opacity, int32_t slot) {
  if (ref && std::strcmp(ref->name, "KEPT.RAW") == 0) ++gKeptUploads;
  return gPassedUpload ? gPassedUpload(ref, size, indices, palette, opacity, slot) : 1;
}

TEST_F(SampleRace, TheLoadHandsTheCachedTexturesToTheDriverAgain) {
  drawNoFrames();
  STextureRef kept = {kTextureRefKind, 0, "KEPT.RAW"};
  makeCheckerTexture(kept);
  gPassedUpload = gDriverTable.APIDLLupdateTexture;
  gDriverTable.APIDLLupdateTexture = countKeptUpload;
  gKeptUploads = 0;
  int atLoad = -1, frozen = -1;
  gScript.act = [&](int read) {
    if (read != 1) return;
    atLoad = gKeptUploads;
    frozen = isTextureCacheFrozen();
    gQuitRequested = 1;
  };
  runRaceSession(&track);
  gDriverTable.APIDLLupdateTexture = gPassedUpload;
  EXPECT_EQ(atLoad, 1);
  EXPECT_EQ(frozen, 1);
  EXPECT_EQ(isTextureCacheFrozen(), 0) << "the teardown empties and unfreezes it";
}

// Object paths move only while the race runs: the sample level's boat stands
// still while the race is held (the freeze code) and goes on after.
TEST_F(SampleRace, TheBoatStandsStillWhileTheRaceIsHeld) {
  constexpr int kHold = 30, kRelease = 60, kEnd = 70;
  std::vector<CVector> boat(kEnd + 1);
  CBox* object = nullptr;
  gScript.act = [&](int read) {
    if (read == 1) object = gObjectPaths.pathCount > 0 ? gObjectPaths.paths[0].object : nullptr;
    if (!object || read > kEnd) return;
    boat[size_t(read)] = object->wPos;
    if (read == kHold) gRaceRunning = 0;
    if (read == kRelease) gRaceRunning = 1;
    if (read == kEnd) gQuitRequested = 1;
  };
  runRaceSession(&track);
  ASSERT_NE(object, nullptr) << "the sample level's boat is on a path";
  EXPECT_GT((boat[kHold] - boat[2]).length(), 1.0f) << "it moved before";
  // Read kHold + 1 is that of the first held frame.
  for (int read = kHold + 1; read <= kRelease; ++read) {
    SCOPED_TRACE(read);
    EXPECT_EQ((boat[size_t(read)] - boat[kHold]).length(), 0.0f);
  }
  EXPECT_GT((boat[kEnd] - boat[kRelease]).length(), 0.1f) << "it moves on";
}

// The race's frames count in the program's frame number as the UI's do, so
// the drawing surface's marching outlines move on once a race frame.
TEST_F(SampleRace, EveryRaceFrameAdvancesTheFrameNumberOnce) {
  std::vector<uint32_t> number(6);
  gScript.act = [&](int read) {
    if (read > 5) return;
    number[size_t(read)] = gFrameNumber;
    if (read == 5) gQuitRequested = 1;
  };
  runRaceSession(&track);
  ASSERT_GE(framesRun(), 4);
  // Read n + 1 is taken at the end of frame n: two frames lie between reads 2 and 4.
  EXPECT_EQ(number[4] - number[2], 2u);
  for (int read = 3; read <= 5; ++read) EXPECT_EQ(number[size_t(read)] - number[size_t(read) - 1], 1u) << read;
}

// A race's trucks leave their tyres' traces: with the accelerator held and
// then the wheel turned hard at speed, the tyres spin and slide, and the
// skid marks lay finished quads behind them; driven into the lake, the
// player's truck throws spray from its wheels, beside it, not at the
// world's origin.
TEST_F(SampleRace, SkiddingTyresLayTreadMarksAndWheelsInTheWaterThrowSprayBesideTheTruck) {
  constexpr int kTurn = 300, kStraight = 420, kLake = 450, kEnd = 570;
  constexpr float kLakeCentre = 4096.0f, kRim = 235.0f, kEntrySpeed = 35.0f;
  const int tracks = tireTrackFlag, effects = smokeEffectFlag;
  tireTrackFlag = smokeEffectFlag = 1;
  int skidding = 0, inUse = 0, sprays = 0;
  float farthestSpray = 0.0f;
  gScript.act = [&](int read) {
    CVehicle& v = gSituation.vehicles[0];
    // Watched from behind: a truck watched from its own cockpit is not drawn, and its wheels leave no trace.
    if (read == 1) gMainView.mode = kViewChaseNear;
    gKeyDown[keyAccelerate] = read >= 2;
    gKeyDown[keyTurnRight] = read >= kTurn && read < kStraight;
    for (int i = 0; i < gSituation.vehicleCount; ++i)
      for (const SWheelRecord& r : gSituation.vehicles[i].wheelRecords) {
        skidding += r.skidding != 0;
        inUse += r.inUse != 0;
      }
    if (read == kLake) {
      // On the lake's sandy rim, heading for its middle (-x).
      const float x = kLakeCentre + kRim, z = kLakeCentre;
      v.wPos = CVector(x, gGround->groundHeight(CVector(x, 0.0f, z)) + 6.0f, z);
      v.wOrient = CVector(0.0f, 1.5f * 3.14159265f, 0.0f);
      v.orientation.setAngles(v.wOrient);
      v.simData->bvel = CVector(0.0f, 0.0f, kEntrySpeed);
      v.simData->wvel = v.orientation.multiply(v.simData->bvel);
    }
    if (read > kLake) {
      // Sprays thrown in the last two frames: they are still young.
      for (const SWaterSpray& spray : gRipple.sprays) {
        if (!spray.inUse || spray.age > 1.2f) continue;
        ++sprays;
        const CVector d = spray.position - v.wPos;
        farthestSpray = std::max(farthestSpray, std::hypot(d.x, d.z));
      }
    }
    if (read == kEnd) gQuitRequested = 1;
  };
  runRaceSession(&track);
  int quads = 0;
  for (const CSkidList& list : gSkid.lists) quads += list.wrapped ? kSkidQuads : list.next;
  tireTrackFlag = tracks;
  smokeEffectFlag = effects;
  for (int key : {keyAccelerate, keyTurnRight}) gKeyDown[key] = 0;
  EXPECT_GT(inUse, 0) << "tyres on the ground";
  EXPECT_GT(skidding, 0) << "tyres that spin or slide";
  EXPECT_GT(quads, 0) << "finished skid-mark quads";
  EXPECT_GT(sprays, 0) << "spray from the wheels in the water";
  // A spray stands beside its wheel: half the truck's length and its size (at most 6 ft) away.
  EXPECT_LT(farthestSpray, 20.0f);
}

// The load places the first view's camera once before the first frame, over
// the whole screen: at the player's truck, not where the last race left it.
TEST_F(SampleRace, TheLoadPlacesTheFirstViewsCameraAtThePlayer) {
  gMainView.position = CVector(10.0f, 500.0f, 10.0f);
  float distance = -1.0f;
  gScript.act = [&](int read) {
    if (read != 1) return;
    distance = (gMainView.position - gPlayerVehicle->wPos).length();
    gQuitRequested = 1;
  };
  runRaceSession(&track);
  EXPECT_LT(distance, 30.0f);
}

// The grid's set-up lets go of the truck models every vehicle slot holds
// before the race's trucks are set up: a level whose load set up its own
// trucks (the sample level places eight) keeps none in the slots the two
// drivers of the race leave over.
TEST_F(SampleRace, TheGridsSetUpReleasesTheLevelsOwnTruckModels) {
  gSituation.setupTrucks = 1;
  std::vector<int> slotsWithModels;
  bool playerHasModels = false;
  int vehicles = 0;
  gScript.act = [&](int read) {
    if (read != 1) return;
    vehicles = gSituation.vehicleCount;
    for (int i = 0; i < kMaxVehicles; ++i) {
      const CVehicle& v = gSituation.vehicles[i];
      if (v.truckModels[0] || v.truckModels[1] || v.truckModels[2]) slotsWithModels.push_back(i);
    }
    playerHasModels = gPlayerVehicle->truckModels[2] != nullptr;
    gQuitRequested = 1;
  };
  runRaceSession(&track);
  gSituation.setupTrucks = 0;
  EXPECT_EQ(vehicles, 2);
  EXPECT_TRUE(playerHasModels);
  for (int slot : slotsWithModels) EXPECT_LT(slot, vehicles) << "slot " << slot << " kept the level's truck";
}

// Projected shadows: before the first frame the load clears every truck's
// shadow render texture once, in vehicle order.
std::vector<int> gShadowTargetsBegun;
TEST_F(SampleRace, TheLoadBlanksEveryTrucksProjectedShadowOnce) {
  const int savedShadows = airShadowFlag;
  const SDriverTable savedTable = gDriverTable;
  airShadowFlag = 2;
  gShadowTargetsBegun.clear();
  // A driver entry that counts the render targets begun and refuses them,
  // so nothing is drawn into them.
  gDriverTable.APIDLLbeginRenderToTexture = [](int32_t index) -> int32_t {
    gShadowTargetsBegun.push_back(index);
    return 0;
  };
  std::vector<int> beforeFirstFrame;
  gScript.act = [&](int read) {
    if (read != 1) return;
    beforeFirstFrame = gShadowTargetsBegun;
    gQuitRequested = 1;
  };
  runRaceSession(&track);
  gDriverTable = savedTable;
  airShadowFlag = savedShadows;
  EXPECT_EQ(beforeFirstFrame, (std::vector<int>{0, 1})) << "the player's truck and the computer driver's";
}

// The race turns the first player's mirror on as it starts, where mirrors
// are allowed; the second player's mirror is off on a screen that is not
// split. With mirrors not allowed the first player's flag is left alone.
TEST_F(SampleRace, TheRaceStartsWithTheFirstPlayersMirrorOn) {
  const int savedRearView = rearViewFlag, savedBigVis = bigVisFlag;
  struct Case {
    int rearView;
    int player0Before;
    int player0, player1, shown;
  } cases[] = {
      {1, 0, 1, 0, 1},
      {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rearView);
    rearViewFlag = c.rearView;
    bigVisFlag = 1;
    gMirror->player0On = c.player0Before;
    gMirror->player1On = 1;
    gScript = SClockScript{};
    int player0 = -1, player1 = -1, shown = -1;
    gScript.act = [&](int read) {
      if (read != 2) return;
      player0 = gMirror->player0On;
      player1 = gMirror->player1On;
      shown = gMirror->isEnabled(0);
      gQuitRequested = 1;
    };
    runRaceSession(&track);
    gQuitRequested = 0;
    EXPECT_EQ(player0, c.player0);
    EXPECT_EQ(player1, c.player1);
    EXPECT_EQ(shown, c.shown);
  }
  gMirror->disable(0);
  gMirror->disable(1);
  rearViewFlag = savedRearView;
  bigVisFlag = savedBigVis;
}

// A frame that stalls two seconds: a race on one machine counts a quarter
// second of it; a network race counts it whole, so that each machine's race
// clock keeps to the real one (the machines agree on their clocks only at
// the start) and the race time of a loaded machine's truck is not cut short.
TEST_F(SampleRace, ANetworkRaceCountsALongFrameWhole) {
  constexpr int32_t kStall = 2 * 1179648;  // 2 s of ticks
  struct Case {
    const char* why;
    int role;
    int32_t frameTime;
  } cases[] = {
      {"single player: a quarter second", 0, 16384},
      {"hosting: all of it", 1, (kStall + kTicksPerSecond60th) / 18},
      {"network client: all of it", 2, (kStall + kTicksPerSecond60th) / 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    gScript = SClockScript{};
    gNetGame.role = c.role;
    gNetGame.linkState = c.role != 0 ? 2 : 0;
    gSyncRequestAcked = c.role == 2 ? 5 : 0;
    int32_t frameTime = -1;
    float before = 0.0f, after = 0.0f;
    gScript.act = [&](int read) {
      if (read == 3) {  // the end of the second frame, which stalls
        gScript.now += kStall;
        before = racetime;
      }
      if (read == 4) {  // the third frame simulated the second's time
        frameTime = gFrameTime;
        after = racetime;
        gQuitRequested = 1;
      }
    };
    runRaceSession(&track);
    gQuitRequested = 0;
    gNetGame.linkState = gNetGame.state = 0;
    gSyncRequestAcked = 0;
    EXPECT_EQ(frameTime, c.frameTime);
    EXPECT_NEAR(after - before, float(c.frameTime) / 65536.0f, 1e-3f);
  }
}

TEST_F(SampleRace, StartCountdownAndMenuKeyByKindOfRace) {
  struct Case {
    const char* why;
    int role, roaming;
    float countdown;
    int menu;
  } cases[] = {
      {"single player", 0, 0, 3.0f, 1},
      {"roaming", 0, 1, 0.0f, 1},
      {"hosting", 1, 0, 7.0f, 4},
      {"network client", 2, 0, 7.0f, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    gScript = SClockScript{};
    gNetGame.role = c.role;
    // A network game whose link is up and whose meeting points were all
    // reached (no other machine takes part).
    gNetGame.linkState = c.role != 0 ? 2 : 0;
    gSyncRequestAcked = c.role == 2 ? 5 : 0;
    gRace.roaming = c.roaming;
    float countdown = -1.0f;
    int menu = -1, owner = -5;
    gScript.act = [&](int read) {
      if (read == 2) {
        countdown = gStartCountdown;
        gKeyDown[keyEscape] = 1;
      }
      if (read == 3) {
        menu = gInGameMenuMode;
        owner = gInGameMenuOwner;
        gQuitRequested = 1;
      }
    };
    runRaceSession(&track);
    gQuitRequested = 0;
    gNetGame.linkState = gNetGame.state = 0;
    gSyncRequestAcked = 0;
    EXPECT_EQ(countdown, c.countdown);
    EXPECT_EQ(menu, c.menu);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(gInGameMenuMode, 0) << "the teardown closes the menu";
  }
}

}  // namespace
