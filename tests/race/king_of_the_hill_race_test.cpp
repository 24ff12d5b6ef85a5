// A king-of-the-hill round on the generated sample level: the level made a
// king-of-the-hill arena (a hill round the player's grid place and an
// outer zone round that), raced on the scripted clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/system/entry_point.h"
#include "gfx2d/draw2d.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "race/situation_file.h"
#include "race/track_list.h"
#include "race/sample_race.h"
#include "render/screen.h"
#include "scene/ai_life.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/box.h"
#include "world/level.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

class KingOfTheHillRace : public SampleInstallSuite {
 protected:
  KingOfTheHillRace() : inDir(sInstall->path()) {
    openTestWindow();
    gScreenBpp = 32;
    initVideo();
    EXPECT_EQ(setScreenResolution(640, 480, 32), 1);
    startRaceWorld();
  }
  ~KingOfTheHillRace() override {
    setRaceTickSource(nullptr);
    gQuitRequested = 0;
    gFrameTime = 0;
    stopRaceWorld();
    leaveUndrawnFrames();
    kill2d();
  }
  // A named trigger box of the given size at a point.
  static void addZone(const char* name, const CVector& centre, const CVector& size) {
    CBox* box = createBox("CTriggerBox", 0);
    box->setName(nullptr);
    box->wPos = centre;
    box->props->size = size;
    std::snprintf(static_cast<CTriggerBox*>(box)->name, 8, "%s", name);
    box->objectIndex = int16_t(gSituation.boxCount);
    gSituation.boxes[gSituation.boxCount++] = box;
  }
  ScopedCurrentFolder inDir;
  CleanSituation clean;
};

TEST_F(KingOfTheHillRace, ThePlayerOnTheHillGainsAndATruckThatLeavesBothZonesPays) {
  // The arena: the sample circuit's situation as king of the hill, the hill
  // 40 ft square round the grid place the player starts from (the second:
  // the computer driver takes the first, 30 ft ahead and off the hill), the
  // outer zone 200 ft square round it.
  gSituation.load("sample.sit", 0);
  raceType = kRaceTypeKing;
  const CVector grid = gSituation.vehicles[1].wPos;
  addZone("HILL", grid, CVector(40, 40, 40));
  addZone("OUTZONE", grid, CVector(200, 60, 200));
  writeSituationFile(&gSituation, "sample_k.sit");
  CleanSituation::clear();

  STrackInfo track;
  std::strcpy(track.fileName, "sample_k.sit");
  CInStreamFile file;
  ASSERT_TRUE(file.openInDir("world", track.fileName, false));
  char reason[kTrackReasonSize] = "";
  ASSERT_TRUE(readTrackHeader(&file, &track, reason, sizeof reason)) << reason;
  file.close();
  ASSERT_EQ(track.raceType, kRaceTypeKing);
  gRace.computerDrivers = 1;
  const int wildlife = gAILife.isEnabled();
  gAILife.setEnabled(0);
  drawNoFrames();

  // From a second after the start the other truck stands far outside both
  // zones; six seconds after the start the player leaves the race.
  int startedAt = 0, vehicles = 0;
  float player = 0.0f, other = 0.0f, otherBeforeLeaving = 1.0f;
  bool zonesFound = false, playerOnHill = false;
  gScript = SClockScript{};
  gScript.act = [&](int read) {
    if (read == 1) return;
    zonesFound = gSituation.hillZone.object && gSituation.outerZone.object;
    vehicles = gSituation.vehicleCount;
    if (!startedAt && isRaceStarted()) startedAt = read;
    if (read == 2) playerOnHill = gHillZoneState[0] == 2;
    if (!startedAt || vehicles < 2) {
      if (read > 60 * 10) gQuitRequested = 1;
      return;
    }
    CVehicle& away = gSituation.vehicles[1];
    if (read == startedAt + 60) otherBeforeLeaving = away.lapTimes[0];
    if (read >= startedAt + 60) {
      away.wPos = grid + CVector(0, 0, 400);
      away.wPos.y = groundHeightAt(away.wPos.z, away.wPos.x) + 3.0f;
      away.simData->wvel = away.simData->bvel = away.simData->rates = CVector();
    }
    if (read == startedAt + 6 * 60) {
      player = gSituation.vehicles[0].lapTimes[0];
      other = away.lapTimes[0];
      gQuitRequested = 1;
    }
  };
  setRaceTickSource(scriptedTicks);
  runRaceSession(&track);
  setRaceTickSource(nullptr);
  gAILife.setEnabled(wildlife);

  EXPECT_TRUE(zonesFound) << "the level's HILL and OUTZONE trigger boxes";
  ASSERT_EQ(vehicles, 2);
  ASSERT_GT(startedAt, 0);
  EXPECT_TRUE(playerOnHill) << "the player starts on the hill";
  // About six seconds on the hill: 10 points for each whole second.
  EXPECT_TRUE(player == 50.0f || player == 60.0f) << player;
  // The other truck stood in the outer zone (nothing gained or lost), then
  // left both zones: 50, and 1 for each whole second outside.
  EXPECT_EQ(otherBeforeLeaving, 0.0f);
  EXPECT_LE(other, -54.0f);
  EXPECT_GE(other, -56.0f);
  EXPECT_EQ(other, std::floor(other));
}

}  // namespace
