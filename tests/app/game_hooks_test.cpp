// The game's answers to the engine's hooks.
#include "app/game_hooks.h"

#include <gtest/gtest.h>

#include "foundation/input/truck_force.h"
#include "race/in_play.h"
#include "race/level_indicator.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "sim/vehicle.h"
#include "support/temp_dir.h"
#include "ui/ui_services.h"
#include "world/situation.h"
#include "world/water.h"
#include "world/weather.h"

namespace {

class TruckForceInput : public ::testing::Test {
 protected:
  ~TruckForceInput() override {
    gPlayerVehicle = nullptr;
    gLiveRaceFlag = gRealTimeFlag = gRaceModeFlag = gSceneRunningFlag = gReplayState = 0;
    gWeather.type = 0;
    setWaterLevel(0.0f, true);
  }
};

TEST_F(TruckForceInput, CarriesTheRaceFlagsWeatherAndTheWaterTheRaceUses) {
  setWaterLevel(2.0f, true);
  setWaterLevel(3.5f, false);  // the tide moved the level during the race
  gWeather.type = 4;
  gRaceModeFlag = 1;
  gSceneRunningFlag = 1;
  gReplayState = 2;

  STruckForceInput input;
  gLiveRaceFlag = gRealTimeFlag = 0;
  readTruckForceInput(input);
  EXPECT_EQ(input.waterHeight, 512) << "the base level outside the race loop";
  EXPECT_FALSE(input.truckPresent);

  // A race frame: the race loop raises both flags.
  gLiveRaceFlag = gRealTimeFlag = 1;
  readTruckForceInput(input);
  EXPECT_EQ(input.waterHeight, 896) << "the current level in a race frame";
  EXPECT_EQ(input.liveRace, 1);
  EXPECT_EQ(input.raceMode, 1);
  EXPECT_EQ(input.sceneRunning, 1);
  EXPECT_EQ(input.replayState, 2);
  EXPECT_EQ(input.weather, 4);
}

TEST_F(TruckForceInput, CopiesThePlayersTruckAndEveryWheel) {
  CVehicle truck;
  truck.wPos = CVector(1.0f, 2.0f, 3.0f);
  ASSERT_NE(truck.simData, nullptr);
  truck.simData->bvel = CVector(0.0f, 0.0f, 40.0f);
  truck.ffCrash = CVector(6000.0f, 0.0f, 0.0f);
  truck.ffGround = CVector(0.0f, 10.0f, 0.0f);
  truck.ffStackCancel = CVector(0.0f, 0.0f, -5.0f);
  truck.ffHold = 0.25f;
  for (int i = 0; i < 4; ++i) {
    truck.wheel(i).on_gnd = i & 1;
    truck.wheel(i).terrainType = uint32_t(200 + 100 * i) << 16;
    truck.wheel(i).maxCF = 1.0f + i;
    truck.wheel(i).ipos = CVector(float(i), -0.5f, 0.0f);
    truck.wheel(i).radius = 1.5f;
    truck.wheel(i).htUnderSurf = 0.1f * i;
  }
  gPlayerVehicle = &truck;

  STruckForceInput input;
  readTruckForceInput(input);
  ASSERT_TRUE(input.truckPresent);
  EXPECT_EQ(input.position.y, 2.0f);
  EXPECT_EQ(input.bodyVelocity.z, 40.0f);
  EXPECT_EQ(input.ffCrash.x, 6000.0f);
  EXPECT_EQ(input.ffGround.y, 10.0f);
  EXPECT_EQ(input.ffStackCancel.z, -5.0f);
  EXPECT_EQ(input.ffHold, 0.25f);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(input.tire[i].on_gnd, i & 1);
    EXPECT_EQ(input.tire[i].terrainType >> 16, uint32_t(200 + 100 * i));
    EXPECT_EQ(input.tire[i].grip, 1.0f + i);
    EXPECT_EQ(input.tire[i].ipos.x, float(i));
    EXPECT_EQ(input.tire[i].radius, 1.5f);
    EXPECT_FLOAT_EQ(input.tire[i].htUnderSurf, 0.1f * i);
  }
}

// A new screen mode shows the loading indicator once: a sequence of one
// step, shown twice without a name, then ended. The game and the tools
// (which register the game's libraries alone) both show it.
TEST(ScreenModeChange, ShowsTheLoadingIndicatorOnce) {
  for (void (*registration)() : {registerGameLibraryHooks, registerGameHooks}) {
    SCOPED_TRACE(registration == registerGameHooks ? "the game" : "the tools");
    setUiServices(SUiServices());
    registration();
    ASSERT_NE(uiServices().showLevelIndicator, nullptr);
    gLevelIndicator.start(24);
    gLevelIndicator.step("Loading world database");
    uiServices().showLevelIndicator();
    EXPECT_EQ(gLevelIndicator.totalSteps, 1);
    EXPECT_EQ(gLevelIndicator.stepsDone, 1);
    EXPECT_EQ(gLevelIndicator.active, 0);
    EXPECT_STREQ(gLevelIndicator.lastStepName, "Start level indicator") << "the steps have no names";
  }
  registerGameHooks();
}

// The simulation dump's "MipMap" reads [Textures] mipMapFlag of the
// renderer settings, the value the setup screen writes there.
TEST(SimDataDump, ReadsTheMipMapMaskOfTheRendererSettings) {
  TempDir dir;
  ScopedCurrentFolder inDir(dir.path());
  setMipMapFlagReader(nullptr);
  registerGameLibraryHooks();
  ASSERT_NE(mipMapFlagReader(), nullptr);
  dir.write("system/render.ini", "[Textures]\nmipMapFlag=65535\n");
  EXPECT_EQ(mipMapFlagReader()(), 65535);
  dir.write("system/render.ini", "[Textures]\nmipMapFlag=0\n");
  EXPECT_EQ(mipMapFlagReader()(), 0);
  registerGameHooks();
}

// The help window's "no more tutorials" reaches the player's profile
// through the service the game registers (the UI's own tests register a
// stand-in that records the call).
TEST(TutorialSwitch, TheUiServiceTurnsTheLocalPlayersTutorialsOff) {
  const int keptProfiles = gRace.profileCount, keptLocal = gRace.localPlayerCount;
  const int keptCurrent = gRace.localPlayerProfile;
  const SProfile kept = gRace.profiles[0];
  gRace.profileCount = 1;
  gRace.initProfileRecord(1, gRace.profiles[0]);
  gRace.localPlayerCount = 1;
  gRace.localPlayerProfile = 0;
  setUiServices(SUiServices());
  registerGameHooks();
  ASSERT_NE(uiServices().setTutorialsOn, nullptr);
  for (const int on : {0, 1, 0}) {
    uiServices().setTutorialsOn(0, on);
    EXPECT_EQ(gRace.profiles[0].networkTutorialsOn, on);
  }
  gRace.profiles[0] = kept;
  gRace.profileCount = keptProfiles;
  gRace.localPlayerCount = keptLocal;
  gRace.localPlayerProfile = keptCurrent;
}

}  // namespace
