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
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "foundation/config/settings.h"
#include "race/game_message.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "race/track_list.h"
#include "foundation/io/streams.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/driver_binding.h"
#include "render/model.h"
#include "render/no_driver.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "foundation/system/clock.h"
#include "support/gl_driver.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "world/course.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "scene/mirror.h"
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

// Runs the sample level's race on the scripted clock (gScript says what
// happens at each clock read) until it ends or a read asks to quit.
inline void runScriptedSampleRace() {
  setRaceTickSource(scriptedTicks);
  STrackInfo track;
  std::strcpy(track.fileName, "sample.sit");
  runRaceSession(&track);
  setRaceTickSource(nullptr);
}

// The sample level becomes the race object's one track, with its header read
// from the install's world folder (where the listing leaves a newer situation
// out), raced over the laps given.
inline void useSampleLevelAsOnlyTrack(int laps) {
  STrackInfo& track = gRace.tracks[0];
  track = STrackInfo{};
  std::strcpy(track.fileName, "sample.sit");
  CInStreamFile file;
  ASSERT_TRUE(file.openInDir("world", track.fileName, false));
  char reason[kTrackReasonSize] = "";
  ASSERT_TRUE(readTrackHeader(&file, &track, reason, sizeof reason)) << reason;
  file.close();
  gRace.trackCount = 1;
  gRace.setCurrentTrack(0);
  gRace.setLapCount(laps);
}

// What useSampleLevelAsOnlyTrack changes (the race object's list, its
// current track with the race type it brings, the laps), given back at the
// end of a case so that a later race starts as in a fresh program.
struct SavedRaceSelection {
  SavedRaceSelection() : first(gRace.tracks[0]) {}
  ~SavedRaceSelection() {
    gRace.tracks[0] = first;
    gRace.trackCount = trackCount;
    gRace.setCurrentTrack(current);
    gRace.setLapCount(laps);
    raceType = type;
  }
  STrackInfo first;
  int trackCount = gRace.trackCount, current = gRace.getCurrentTrack(), laps = lapCount, type = raceType;
};

// The computer drivers' count the cases found, given back when the race's world stops.
inline int gComputerDriversBeforeRaceWorld = 0;

// After the screen is set: the 3D front end, the map's vertex block, the world's drawing, the race
// object and an empty message list; the remembered view is Hood. The player races one computer
// driver unless a case chooses otherwise.
inline void startRaceWorld() {
  gComputerDriversBeforeRaceWorld = gComputerDrivers;
  gComputerDrivers = 1;
  mini3d::resetModuleState();
  initTexture(512);
  CMini3D::init();
  initModelVertexPool();
  CCourse::init();
  initVisuals();
  gGround->init();
  gWeather.init();
  gEnvLight.init();
  gRace.init();
  gRace.substituteCount = 0;  // the first substitute driver of a run, whatever races ran before
  gGameMessages.clear();
  stickyView = 0;
}

inline void stopRaceWorld() {
  gComputerDrivers = gComputerDriversBeforeRaceWorld;
  gRace.substituteCount = 0;
  gWeather.kill();
  gEnvLight.kill();
  gGround->kill();
  killVisuals();
  CCourse::kill();
  killModelVertexPool();
  killTexture();
  CMini3D::kill();
  mini3d::resetModuleState();
}

// The screen as the game sets it for a race (32 bits a pixel), switched to
// the renderer driver when one is named, and the race's world on it.
inline void startRaceScreen(const char* driver, int width, int height) {
  ASSERT_NO_FATAL_FAILURE(openTestWindow());
  // As at start-up: the processor decides which span fillers the software
  // renderer uses.
  detectProcessor();
  gScreenBpp = 32;
  initVideo();
  ASSERT_EQ(setScreenResolution(width, height, 32), 1);
  if (driver) {
    ASSERT_NO_FATAL_FAILURE(loadTestDriver(driver));
    CMini3D::enableAcceleration();
    ASSERT_EQ(gDriverActive, 1);
  }
  startRaceWorld();
}

// For races whose frames no one looks at, after the screen is set: the
// renderer that draws nothing takes over the frame, so that a frame costs
// what the race does besides drawing. Undone by leaveUndrawnFrames before
// the screen goes.
inline void drawNoFrames() {
  bindNoDriver();
  EXPECT_EQ(APIsetVideoMode(640, 480, 32), 1);
  EXPECT_EQ(gDriverActive, 1);
}
inline void leaveUndrawnFrames() {
  if (!gDriverBound) return;
  APIrestoreVideoMode();
  APIkill();
  useDirect3D = 0;
}

// A suite over one sample install, written by the makers into a temporary
// folder before its first test and removed after its last.
class SampleInstallSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sInstall = new TempDir;
    for (const char* tool : {"make_sample_install", "make_sample_level", "make_sample_truck"}) {
      const SRun run = runTool(tool, quoted(sInstall->path()));
      ASSERT_EQ(run.exitCode, 0) << tool << " failed: " << run.output;
    }
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
  }
  inline static TempDir* sInstall = nullptr;
};
