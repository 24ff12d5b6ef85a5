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
#include "sim/tree_collision.h"
#include "sim/winch.h"
#include "world/ground.h"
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
    raceType = 0;  // the race type its tests set is no other test's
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
  SavedRaceSelection selection;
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
  gComputerDrivers = 1;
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

// ---------------------------------------------------------------- the winch's aim at a tree

// On the sample circuit a few frames in: the first tree the last frame
// drew (the frames are drawn in software: one that will not be shown draws
// no trees), with the player's truck 20 ft before it. A ray at the trunk hooks
// the tree; one through the widened trunk box beside the trunk places the
// tree's stand-in box but hooks nothing; one beside the widened box does
// neither with this tree.
TEST_F(KingOfTheHillRace, TheWinchTestsATreeByItsWidenedBoxThenItsModel) {
  ASSERT_NO_FATAL_FAILURE(useSampleLevelAsOnlyTrack(1));
  const int wildlife = gAILife.isEnabled();
  gAILife.setEnabled(0);
  int trees = -1;
  CBox* atTrunk = nullptr;
  CBox* besideTrunk = reinterpret_cast<CBox*>(1);
  CBox* besideBox = reinterpret_cast<CBox*>(1);
  CVector standAt, centre, anchorAt;
  CBox* stand = nullptr;
  float trunk = 0.0f, boxHalfWidth = 0.0f;
  bool standMovedOutside = true;
  gScript = SClockScript{};
  gScript.act = [&](int read) {
    if (read != 20) return;
    gQuitRequested = 1;
    trees = gGround->getDrawnTreeCount();
    if (trees <= 0) return;
    const int kind = gGround->getDrawnTreeKind(0);
    const CMatrix turn = gGround->getDrawnTreeOrientation(0);
    CVector offset, lo, hi;
    getTreeBoxCentre(&gSituation, kind, &offset);
    getTreeBoxCorners(&gSituation, kind, &lo, &hi);
    boxHalfWidth = hi.x;
    // Half way up the trunk (the tree's base point lies a little under the ground).
    centre = gGround->getDrawnTreePosition(0) + turn.multiply(offset + CVector(0, 0.5f * hi.y, 0));
    // The truck 20 ft before the trunk, facing it.
    CVehicle& v = gSituation.vehicles[0];
    v.orientation = turn;
    v.wPos = centre - turn.multiply(CVector(0, 0, 20));
    gWinch.mountPoint = CVector();
    gWinch.maxLength = 50.0f;
    const CVector back = turn.multiply(CVector(0, 0, -30)), ray = turn.multiply(CVector(0, 0, 60));
    gWinch.aimAlong(centre + back, ray);
    atTrunk = gWinch.anchor;
    anchorAt = gWinch.anchorPoint;
    stand = gWinch.treeBox;
    // The sample tree: a trunk of half width 0.5 under a cone of radius 2.5,
    // scaled by kind; beside the trunk but inside the widened (doubled) box.
    CVector lowest, highest;
    gGround->getDrawnTreeModel(0)->getBoundingBox(lowest, highest);
    trunk = highest.x / 2.5f * 0.5f;
    gWinch.aimAlong(centre + back + turn.multiply(CVector(0.5f * (trunk + 2.0f * hi.x), 0, 0)), ray);
    besideTrunk = gWinch.anchor;
    standAt = gWinch.treeBox ? gWinch.treeBox->wPos : CVector();
    if (gWinch.treeBox) gWinch.treeBox->wPos = CVector();
    gWinch.aimAlong(centre + back + turn.multiply(CVector(2.5f * hi.x, 0, 0)), ray);
    besideBox = gWinch.anchor;
    // (Other trees of the grove may lie on this ray: the stand-in may go to them, not to this one.)
    const CVector third = gWinch.treeBox ? gWinch.treeBox->wPos : CVector();
    standMovedOutside = std::fabs(third.x - centre.x) + std::fabs(third.z - centre.z) < 1e-3f;
  };
  setRaceTickSource(scriptedTicks);
  STrackInfo track = gRace.tracks[0];
  runRaceSession(&track);
  setRaceTickSource(nullptr);
  gAILife.setEnabled(wildlife);
  gWinch = CWinch();

  ASSERT_GT(trees, 0) << "the frames drew trees near the start";
  ASSERT_NE(atTrunk, nullptr);
  EXPECT_EQ(atTrunk, stand) << "the tree's stand-in box is the anchor";
  ASSERT_LT(trunk, 2.0f * boxHalfWidth) << "the trunk lies inside the widened box";
  EXPECT_NEAR((anchorAt - centre).length(), trunk, 0.05f) << "where the ray meets the trunk's face";
  EXPECT_EQ(besideTrunk, nullptr) << "a hit of the widened box alone hooks nothing";
  EXPECT_LT(std::fabs(standAt.x - centre.x) + std::fabs(standAt.z - centre.z), 1e-3f)
      << "but places the stand-in at the tree";
  EXPECT_EQ(besideBox, nullptr);
  EXPECT_FALSE(standMovedOutside);
}
