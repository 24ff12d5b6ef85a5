// The race's answers to the simulation (race_hooks.h): the time limit of a
// race at its start, as the simulation's start of the race takes it; the
// views the race sounds hear through, and the rain and thunder heard at the
// listener's camera.
#include "race/race_hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/system/clock.h"
#include "game_sound/race_sounds.h"
#include "game_sound/world_sounds.h"
#include "race/mission.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "render/mini3d.h"
#include "scene/view.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/sound_fixtures.h"
#include "world/level.h"
#include "sim/simulation.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/water.h"
#include "world/weather.h"
#include "world/world_test_support.h"

namespace {

class RaceTimeLimit : public ::testing::Test {
 protected:
  ~RaceTimeLimit() override {
    racetime = raceStartTime = 0.0f;
    raceType = 0;
    gRaceEndTimer = 0;
    gRace.raceTimeLimit = 300;
    gMissionManager = CMissionManager();
  }
  CleanSituation clean;
};

TEST_F(RaceTimeLimit, TimeLimitedRacesGetTheirTimeAtTheStart) {
  struct Case {
    int type;
    int missionActive, missionMinutes;
    int32_t timeLeft;  // 1/65536 s; -1 untouched
  };
  const Case cases[] = {
      {2, 0, 0, -1},              // circuit: no limit
      {4, 0, 0, 300 * 65536},     // king of the hill: the race's limit as it starts
      {5, 1, 9, 9 * 60 * 65536},  // bomb tag during a mission: the mission's
      {6, 1, 7, 7 * 60 * 65536},  // a mission with a limit
      {6, 1, 0, -1},              // a mission without one
      {6, 0, 7, -1},              // no mission running
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " mission " << c.missionActive << "/" << c.missionMinutes);
    raceStartTime = 0.0f;
    racetime = 1.0f;
    raceType = c.type;
    gMissionManager.active = c.missionActive;
    gMissionManager.missionCount = 1;
    gMissionManager.missions[0].timeLimit = c.missionMinutes;
    gRaceEndTimer = -1;
    startRace();
    EXPECT_EQ(gRaceEndTimer, c.timeLeft);
  }
}

// The runner sets a time-limited race's limit to its laps in minutes; the
// start of the race takes that limit (a two-lap bomb tag: two minutes).
TEST_F(RaceTimeLimit, TheStartTakesTheLimitTheRunnerSet) {
  for (int laps : {1, 2, 7}) {
    SCOPED_TRACE(laps);
    raceStartTime = 0.0f;
    racetime = 1.0f;
    raceType = kRaceTypeBombTag;
    gRace.raceTimeLimit = laps * kLapTimeLimitSeconds;
    gRaceEndTimer = -1;
    startRace();
    EXPECT_EQ(gRaceEndTimer, laps * 60 * 65536) << "the race ends when its time is up";
  }
}

TEST(RaceTypes, KingOfTheHillAndBombTagAreTimeLimitedWithoutAMission) {
  for (int type = -1; type <= 7; ++type)
    EXPECT_EQ(isTimeLimitedRaceType(type), type == 4 || type == 5 ? 1 : 0) << type;
}

}  // namespace

namespace {

// The race sounds hear through the race's own views (the sound tests
// register stand-ins for this hook): view 1 is the main view, view 2 the
// second, with their modes, places, motion and followed vehicles; split
// screen is the race's several local players.
TEST(RaceSoundCameras, ViewOneIsTheMainViewAndViewTwoTheSecond) {
  const SViewState keptMain = gMainView, keptSecond = gSecondView;
  const int keptSplit = gRace.severalLocalPlayers;
  gMainView.mode = kViewCockpit;
  gMainView.position = CVector(1.0f, 2.0f, 3.0f);
  gMainView.velocity = CVector(0.0f, 0.0f, 40.0f);
  gMainView.angles = CVector(0.1f, 0.2f, 0.3f);
  gMainView.vehicle = &gSituation.vehicles[0];
  gSecondView.mode = kViewChaseFar;
  gSecondView.position = CVector(4.0f, 5.0f, 6.0f);
  gSecondView.vehicle = &gSituation.vehicles[1];
  SListenerCamera camera;
  ASSERT_TRUE(listenerViewCamera(1, camera));
  EXPECT_EQ(camera.mode, kViewCockpit);
  EXPECT_EQ(camera.position, CVector(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(camera.velocity, CVector(0.0f, 0.0f, 40.0f));
  EXPECT_EQ(camera.angles, CVector(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(camera.vehicle, &gSituation.vehicles[0]);
  ASSERT_TRUE(listenerViewCamera(2, camera));
  EXPECT_EQ(camera.mode, kViewChaseFar);
  EXPECT_EQ(camera.position, CVector(4.0f, 5.0f, 6.0f));
  EXPECT_EQ(camera.vehicle, &gSituation.vehicles[1]);
  EXPECT_FALSE(listenerViewCamera(3, camera));
  for (const int several : {0, 1}) {
    gRace.severalLocalPlayers = several;
    EXPECT_EQ(isSplitScreenSound(), several == 1);
  }
  gMainView = keptMain;
  gSecondView = keptSecond;
  gRace.severalLocalPlayers = keptSplit;
}

}  // namespace

namespace {

// The rain and thunder of a race frame, heard through the recording device.
class RaceWeatherSounds : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    useRecordingDevice();
    for (const char* name : {"rain4.wav", "thundr9b.wav"}) writeWav16(name, std::vector<int16_t>(22050, 100));
    keptMain = gMainView;
    keptSecond = gSecondView;
    keptWeather = gWeather.type;
    keptWater = getWaterLevel();
    keptFrameTime = gFrameTime;
    keptCamera = CMini3D::getCameraPosition();
    gSound.clearContinuousSounds();
    gSound.clearIntermittentSounds();
    resetWorldSoundState();
    gVcrPlayback = 0;
  }
  void TearDown() override {
    gWeather.stopSounds();
    killAllSfx();
    gMainView = keptMain;
    gSecondView = keptSecond;
    gWeather.type = keptWeather;
    gPrevWeatherType = keptWeather;
    gCameraUnderWater = gPrevCameraUnderWater = 0;
    gListenerView = 1;
    gRace.severalLocalPlayers = 0;
    setWaterLevel(keptWater, false);
    gFrameTime = keptFrameTime;
    CMini3D::setCameraPosition(keptCamera);
    SoundTest::TearDown();
  }
  // The playing sound of the sample, or null.
  static const SfxSlot* playing(const char* sample) {
    for (const SfxSlot& slot : gSfxSlots)
      if (slot.inUse() && slot.sample && std::strcmp(slot.sample->name, sample) == 0) return &slot;
    return nullptr;
  }
  CleanSituation clean;
  SViewState keptMain, keptSecond;
  int32_t keptWeather = 0, keptFrameTime = 0;
  float keptWater = 0.0f;
  CVector keptCamera;
};

// The weather is heard at the listener's view camera, not at whatever camera
// the frame's drawing (the rear-view mirror at the truck's eye point) left in
// the 3D front end: with the listener above the water, the rain plays at its
// own pitch and the thunder that is due rolls.
TEST_F(RaceWeatherSounds, RainAndThunderFollowTheListenersCamera) {
  struct Case {
    const char* name;
    int splitScreen;
    float mainHeight, secondHeight;  // the views' camera heights
    float drawnHeight;               // the camera the frame's drawing left behind
  };
  const Case cases[] = {
      {"one view, the mirror's camera under water", 0, 20.0f, 20.0f, 5.0f},
      {"split screen, the second view heard last", 1, 5.0f, 20.0f, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gWeather.type = kWeatherRain;
    gPrevWeatherType = kWeatherRain;
    gCameraUnderWater = gPrevCameraUnderWater = 0;
    setWaterLevel(10.0f, false);
    gRace.severalLocalPlayers = c.splitScreen;
    gMainView.position = CVector(0.0f, c.mainHeight, 0.0f);
    gSecondView.position = CVector(0.0f, c.secondHeight, 0.0f);
    CMini3D::setCameraPosition(CVector(0.0f, c.drawnHeight, 0.0f));
    gWeather.stopSounds();
    killAllSfx();
    gFrameTime = 2500000;  // longer than the longest thunder wait: thunder is due
    updateRaceSounds();
    EXPECT_EQ(gCameraUnderWater, 0);
    const SfxSlot* rain = playing("rain4.wav");
    ASSERT_NE(rain, nullptr);
    EXPECT_FLOAT_EQ(rain->options.volume, 0.25f);
    EXPECT_FLOAT_EQ(rain->options.frequency, 1.0f) << "the rain keeps its pitch above the water";
    EXPECT_NE(playing("thundr9b.wav"), nullptr) << "thunder rolls above the water";
  }
}

}  // namespace
