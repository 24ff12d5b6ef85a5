// The world's sounds heard through the recording device: the four nearest
// object loops, repeating sounds, a trigger box, the bird call, debris past
// the camera, the train horn and the stop under water.
#include "game_sound/world_sounds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/clock.h"
#include "game_sound/race_sounds.h"
#include "sim/vehicle.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/sound_fixtures.h"
#include "world/box.h"
#include "world/box_properties.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

// Drives the sounds that belong to the level and not to a vehicle, one update function at a time.
// The tests place a camera, flocks and particles in a scene object, which the hooks hand to the
// sound code through gWorldScene, and fill the global sound lists directly. Distances to the
// camera then decide what starts, fades or stays silent, and the results are read from the slots
// or from the last start request. The sound lists, situation, trigger boxes and world sound state
// are global, so they are cleared around each test. Time passes only through repeated calls, each
// worth 1092/65536 s.
constexpr int32_t kWorldFrame = 65536 / 60;

// Stands in for the render and weather side: the hooks read positions from here and count the
// weather calls here.
struct SWorldScene {
  CVector camera;
  CVector flocks[4];
  bool flockActive[4] = {};
  CVector particles[300];
  int particleKind[300] = {};
  int weatherStops = 0, weatherUpdates = 0;
};
// The hooks are capture-free lambdas and cannot hold the fixture, so they reach its scene through
// this pointer.
SWorldScene* gWorldScene = nullptr;

class WorldSounds : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    useRecordingDevice();
    for (const char* name : {"loop.wav", "near.wav", "gong.wav", "bird1.wav", "roc_undercar05.wav", "fw-horn.wav",
                             "call.wav"})
      writeWav16(name, std::vector<int16_t>(8192, 100));
    gWorldScene = &scene;
    // The particles are parked 5000 ft away; left at the origin they would lie right at the camera
    // and rattle.
    for (CVector& p : scene.particles) p = {-5000.0f, 0.0f, 0.0f};
    SGameSoundHooks hooks;
    hooks.viewCamera = [](int view, SListenerCamera& out) {
      out.mode = 2;
      out.position = gWorldScene->camera;
      return view == 1;
    };
    hooks.startWeatherSounds = [] { ++gWorldScene->weatherUpdates; };
    hooks.stopWeatherSounds = [] { ++gWorldScene->weatherStops; };
    hooks.flock = [](int i, CVector& position, CVector& velocity) {
      position = gWorldScene->flocks[i];
      velocity = {1.0f, 2.0f, 3.0f};
      return gWorldScene->flockActive[i];
    };
    hooks.particle = [](int i, CVector& position, int& kind) {
      position = gWorldScene->particles[i];
      kind = gWorldScene->particleKind[i];
      return true;
    };
    setGameSoundHooks(hooks);
    keptFrameTime = gFrameTime;
    gFrameTime = kWorldFrame;
    gSound.clearContinuousSounds();
    gSound.clearIntermittentSounds();
    resetWorldSoundState();
    gCameraUnderWater = gPrevCameraUnderWater = 0;
    // Equal types mean no weather change is pending, which would hold back the weather sounds in
    // updateWorldSounds().
    gPrevWeatherType = gWeather.type;
    keptTrainCount = gSituation.trainCount;
    std::strcpy(keptName, gSituation.baseName);
    keptVehicleCount = gSituation.vehicleCount;
  }
  void TearDown() override {
    killAllSfx();
    // A loop keeps the address of its place, which is a local array in these tests, so the list
    // must be empty before anything updates it again.
    gSound.clearContinuousSounds();
    gSound.clearIntermittentSounds();
    for (C3DSoundEffect& sound : gSound.ambient) sound.reset();
    resetWorldSoundState();
    gSituation.trainCount = keptTrainCount;
    std::strcpy(gSituation.baseName, keptName);
    gSituation.vehicleCount = keptVehicleCount;
    gTriggerBoxSoundCount = 0;
    gFrameTime = keptFrameTime;
    // The hooks go before the pointer they dereference, so a call between the two lines cannot
    // read through null.
    setGameSoundHooks(SGameSoundHooks{});
    gWorldScene = nullptr;
    SoundTest::TearDown();
  }
  // A slot index is the handle modulo the slot count. Nothing here checks that the slot still
  // belongs to that handle, so use it on a sound known to be playing.
  static const SfxSlot& slotOf(SfxHandle handle) { return gSfxSlots[handle % kMaxSfxSlots]; }
  // The sound the call started, or "" when none.
  template <typename Action>
  static std::string started(Action action) {
    const uint32_t asks = lastStartedSfx().asks;
    action();
    return lastStartedSfx().asks == asks ? std::string() : std::string(lastStartedSfx().name);
  }
  SWorldScene scene;
  int32_t keptFrameTime = 0;
  int keptTrainCount = 0, keptVehicleCount = 0;
  char keptName[256] = {};
};

TEST_F(WorldSounds, TheFourNearestLoopsPlayAndTheOneLeftBehindFadesOut) {
  float places[5][3] = {{100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {400, 0, 0}, {500, 0, 0}};
  // The five loops stand 100 ft apart in list order, so from a camera at the origin the fifth is
  // the one left out.
  for (auto& place : places) gSound.addContinuousSound("loop.wav", place, nullptr, 1.5f, 1.0f, 60.0f, 1);
  updateContinuousSounds();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(isSfxPlaying(gSound.continuous[i].handle), i < 4 ? 1 : 0) << i;
  const SfxOptions& options = lastStartedSfx().options;
  EXPECT_FLOAT_EQ(options.refDist, 60.0f);
  EXPECT_FLOAT_EQ(options.minDist, 30.0f);
  // The minimum distance is half the reference distance, and the maximum is 60 x 1.5 x 40 = 3600
  // ft, with 1.5 being the loop's volume.
  EXPECT_FLOAT_EQ(options.maxDist, 60.0f * 1.5f * 40.0f);
  EXPECT_EQ(options.flags & kSfxLoop, kSfxLoop);

  // From here the distances are 500, 400, 300, 200 and 100 ft, so the fifth loop takes the first
  // one's place among the four.
  scene.camera = {600.0f, 0.0f, 0.0f};  // now the first is the farthest
  updateContinuousSounds();
  EXPECT_EQ(isSfxPlaying(gSound.continuous[4].handle), 1);
  // A reference, so the checks after the next update see the slot as it is then.
  const SfxSlot& left = slotOf(gSound.continuous[0].handle);
  EXPECT_EQ(isSfxPlaying(gSound.continuous[0].handle), 1) << "fading, not cut";
  EXPECT_FLOAT_EQ(left.fadeTime, 0.25f);
  EXPECT_FLOAT_EQ(left.fadeTarget, 0.0f);
  EXPECT_FLOAT_EQ(left.fadeKill, 1.0f);
  // Shortening the fade by hand makes a restart visible: it would set the time back to 0.25.
  gSfxSlots[gSound.continuous[0].handle % kMaxSfxSlots].fadeTime = 0.1f;  // the fade runs on
  updateContinuousSounds();
  EXPECT_FLOAT_EQ(left.fadeTime, 0.1f) << "asked again, the running fade is not restarted";
}

TEST_F(WorldSounds, EqualDistancesKeepTheEarlierEntries) {
  float place[3] = {100, 0, 0};
  // With six equal distances a later entry must not push out an earlier one, or loops at the same
  // spot would swap from frame to frame.
  for (int i = 0; i < 6; ++i) gSound.addContinuousSound("loop.wav", place, nullptr, 1.5f, 1.0f, 60.0f, 1);
  updateContinuousSounds();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(isSfxPlaying(gSound.continuous[i].handle), i < 4 ? 1 : 0) << i;
}

TEST_F(WorldSounds, ANonPositionalLoopStartsOnlyWithinItsDistance) {
  float place[3] = {61, 0, 0};
  gSound.addContinuousSound("loop.wav", place, nullptr, 1.0f, 1.0f, 60.0f, 0);
  updateContinuousSounds();
  EXPECT_EQ(gSound.continuous[0].handle, 0u);
  // The loop reads the array it was given, so moving the place by hand is enough; 61 and 59 ft lie
  // on either side of the 60 ft limit.
  place[0] = 59.0f;
  updateContinuousSounds();
  ASSERT_EQ(isSfxPlaying(gSound.continuous[0].handle), 1);
  EXPECT_EQ(lastStartedSfx().options.flags, kSfxLoop | kSfxNonPositional);
}

TEST_F(WorldSounds, AnObjectsVelocityComesFromItsMoveUnlessItJumped) {
  float place[3] = {0, 0, 0};
  gSound.addContinuousSound("loop.wav", place, nullptr, 1.5f, 1.0f, 60.0f, 1);
  C3DSoundEffect& sound = gSound.continuous[0];
  EXPECT_EQ(sound.velocitySource, sound.velocity) << "the sound follows its own estimate";
  place[2] = 10.0f;  // 10 ft in a frame
  updateContinuousSounds();
  // 10 x 65536 / 1092 is about 600 ft/s, under the 1000 ft/s limit. The next move of 20 ft would
  // give about 1200, which is taken as a jump: the position follows but the velocity stays.
  const float speed = 10.0f * 65536.0f / float(kWorldFrame);
  EXPECT_NEAR(sound.velocity[2], speed, 1e-2);
  place[2] = 30.0f;  // 20 ft in a frame: above 1000 ft/s
  updateContinuousSounds();
  EXPECT_NEAR(sound.velocity[2], speed, 1e-2) << "a jump keeps the last estimate";
  EXPECT_FLOAT_EQ(sound.position[2], 30.0f);
}

TEST_F(WorldSounds, RepeatingSoundsWaitTheirTurnWithinReach) {
  const float place[3] = {50, 0, 0};
  // Equal shortest and longest intervals of one second remove the random part, which makes the
  // frame count below exact.
  gSound.addIntermittentSoundAt("call.wav", place, 1.0f, 1.0f, 1.0f, 1.0f, 60.0f, 1);
  C3DSoundEffect& sound = gSound.intermittent[0];
  EXPECT_EQ(sound.mode, C3DSoundEffect::kPositionalOnce);
  EXPECT_EQ(sound.minInterval, 65536);
  EXPECT_EQ(sound.intervalRange, 0);
  EXPECT_EQ(sound.countdown, 65536) << "no random part";
  int frames = 0;
  while (!isSfxPlaying(sound.handle) && frames < 100) {
    updateIntermittentSounds();
    ++frames;
  }
  // Sixty frames take off 60 x 1092 = 65520 and leave 16, which is not yet below 0; the 61st frame
  // is the one that sounds. The full second is then loaded again.
  EXPECT_EQ(frames, 61) << "the countdown falls below 0 after a second";
  EXPECT_EQ(sound.countdown, 65536);
  killSfx(sound.handle);
  scene.camera = {200.0f, 0.0f, 0.0f};  // 150 ft: out of reach
  // A hundred frames would be enough to run out the one-second countdown, so an unchanged value
  // shows that it stands still.
  for (int i = 0; i < 100; ++i) updateIntermittentSounds();
  EXPECT_EQ(sound.countdown, 65536) << "out of reach it does not count";
}

TEST_F(WorldSounds, ATriggerBoxSoundsOncePerLevel) {
  CTriggerBox box(1);
  box.wPos = {20.0f, 0.0f, 0.0f};
  box.props->minCorner = {-2.0f, -2.0f, -2.0f};
  box.props->maxCorner = {2.0f, 2.0f, 2.0f};
  box.props->boundRadius = 3.0f;
  std::strcpy(box.props->soundEffectWavName, "gong.wav");
  gTriggerBoxSounds[0] = &box;
  gTriggerBoxSoundCount = 1;
  CVehicle& truck = CSituation::vehicles[0];
  CVehicle* keptPlayer = gPlayerVehicle;
  gPlayerVehicle = &truck;
  const CVector keptPosition = truck.wPos;
  const float keptRadius = truck.props->boundRadius;
  truck.props->boundRadius = 10.0f;
  truck.wPos = {0.0f, 0.0f, 0.0f};
  // The centres are 20 ft apart and the radii add up to 10 + 3 = 13, so the two do not even come
  // near each other.
  EXPECT_EQ(started(updateTriggerBoxSounds), "") << "the truck's outline is outside the box";
  // Subtracting the point's offset from the box centre puts outline point 5 exactly there. The
  // truck's own centre need not be inside.
  truck.wPos = {20.0f - truck.props->scrapePoints[5].x, -truck.props->scrapePoints[5].y,
                -truck.props->scrapePoints[5].z};  // one outline point at the box's centre
  EXPECT_EQ(started(updateTriggerBoxSounds), "gong.wav");
  EXPECT_EQ(lastStartedSfx().options.flags & kSfxNonPositional, kSfxNonPositional);
  EXPECT_STREQ(box.props->soundEffectWavName, "");
  killAllSfx();
  // The truck has not moved and the sound was killed, so neither a departure nor a running sound
  // explains the silence: the cleared name does.
  EXPECT_EQ(started(updateTriggerBoxSounds), "") << "once per level";
  truck.wPos = keptPosition;
  truck.props->boundRadius = keptRadius;
  gPlayerVehicle = keptPlayer;
}

// The choice falls on the nearest flock among the active ones, by squared distance: 100 ft gives
// 10000 and 200 ft gives 40000, both within 100000, while 400 ft gives 160000.
TEST_F(WorldSounds, TheNearestActiveFlockCallsWhileItStaysNear) {
  scene.flocks[0] = {100.0f, 0.0f, 0.0f};
  scene.flocks[1] = {50.0f, 0.0f, 0.0f};  // nearest, but not active
  scene.flocks[2] = {200.0f, 0.0f, 0.0f};
  scene.flocks[3] = {400.0f, 0.0f, 0.0f};  // beyond 100000 squared feet
  scene.flockActive[0] = scene.flockActive[2] = scene.flockActive[3] = true;
  EXPECT_EQ(started(updateBirdSound), "bird1.wav");
  // A copy, because the source pointer is still needed after later updates.
  const SfxOptions options = lastStartedSfx().options;
  EXPECT_FLOAT_EQ(options.volume, 0.9f);
  ASSERT_NE(options.positionSource, nullptr);
  EXPECT_FLOAT_EQ(static_cast<const float*>(options.positionSource)[0], 100.0f);
  const SfxHandle call = lastStartedSfx().handle;
  scene.flocks[0] = {120.0f, 0.0f, 0.0f};
  updateBirdSound();
  EXPECT_FLOAT_EQ(static_cast<const float*>(options.positionSource)[0], 120.0f) << "it follows the flock";
  EXPECT_EQ(isSfxPlaying(call), 1);
  // 317 x 317 = 100489 is just past the limit, which lies near 316.2 ft.
  scene.flocks[0] = {317.0f, 0.0f, 0.0f};
  updateBirdSound();
  EXPECT_EQ(isSfxPlaying(call), 0) << "out of reach";
  for (bool& active : scene.flockActive) active = false;
  for (int i = 0; i < 700; ++i) EXPECT_EQ(started(updateBirdSound), "") << "no active flock";
}

TEST_F(WorldSounds, DebrisPastTheCameraRattles) {
  // Each call looks at half of the 300 particles, so index 200 is reached by the second call.
  // Index 100 sits on the camera in the first half and is passed over for its kind.
  scene.particles[200] = {0.5f, -1.0f, 1.0f};  // bounds included
  scene.particles[100] = {0.0f, 0.0f, 0.0f};
  scene.particleKind[100] = 2;  // skipped
  EXPECT_EQ(started(updateDebrisSound), "") << "the first half of the particles";
  EXPECT_EQ(started(updateDebrisSound), "roc_undercar05.wav");
  const SfxOptions& options = lastStartedSfx().options;
  EXPECT_TRUE(options.volume >= 0.5f && options.volume <= 1.0f) << options.volume;
  // With r as the random number the volume is 0.5 + r / 2 and the pitch 0.8 + r, so a volume of
  // 0.75 goes with a pitch of 1.3.
  EXPECT_NEAR(options.frequency - 0.8f, (options.volume - 0.5f) * 2.0f, 1e-5) << "one random number for both";
  scene.particles[200].x = 1.01f;
  // Four calls go through both halves twice, so the particle at 1.01 ft has been looked at.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(started(updateDebrisSound), "");
  // The test is per axis, not by distance: this corner is about 1.73 ft away and still counts as
  // near.
  EXPECT_TRUE(isNearViewCamera({1.0f, 1.0f, -1.0f}));
  EXPECT_FALSE(isNearViewCamera({0.0f, 1.001f, 0.0f}));
}

TEST_F(WorldSounds, ATrainSoundsItsHornForAVehicleAhead) {
  CTrain train(1);
  train.trainFlags = 1;  // moving
  train.trainVelocity = {0.0f, 0.0f, 40.0f};
  train.wPos = {0.0f, 0.0f, 0.0f};
  gSituation.trains[0] = &train;
  gSituation.trainCount = 1;
  gSituation.vehicleCount = 1;
  CVehicle& truck = CSituation::vehicles[0];
  const CVector kept = truck.wPos;
  // The distance is weighted by direction, as the worked cases show, so the horn reaches much
  // farther ahead than beside or behind. From 100 ft behind, 100 x 2.2 / 0.2 = 1100, and the horn
  // stays silent. The last case is close and ahead, but on a level without the horn.
  struct Case {
    const char* level;
    CVector at;
    bool horn;
  } cases[] = {
      {"THEHILL2", {0.0f, 0.0f, 300.0f}, true},   // 300 x 2.2 / 2.2 = 300 ahead
      {"thehill", {300.0f, 0.0f, 0.0f}, false},  // 300 x 2.2 / 1.2 = 550 beside
      {"THEHILL", {0.0f, 0.0f, -100.0f}, false},  // behind: 100 x 2.2 / 0.2
      {"THEHILL", {0.0f, 0.0f, 349.0f}, true},
      {"OTHER", {0.0f, 0.0f, 100.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // The wait after a horn is part of this state; without the reset it would silence the
    // following cases.
    resetWorldSoundState();
    std::strcpy(gSituation.baseName, c.level);
    truck.wPos = c.at;
    EXPECT_EQ(started(updateTrainHorn), c.horn ? "fw-horn.wav" : "");
    if (!c.horn) continue;
    const SfxOptions& options = lastStartedSfx().options;
    EXPECT_FLOAT_EQ(options.volume, 2.0f);
    EXPECT_EQ(options.positionSource, &train.wPos.x);
    EXPECT_FLOAT_EQ(options.velocity[2], 40.0f);
    killAllSfx();
    // 110 frames are about 1.83 s, just short of the shortest wait, so the random part of the wait
    // cannot break the check.
    for (int i = 0; i < 110; ++i) EXPECT_EQ(started(updateTrainHorn), "") << "at least two seconds to the next";
  }
  truck.wPos = kept;
  // The train is a local object, so the global list must let go of its address before the test
  // returns.
  gSituation.trains[0] = nullptr;
}

TEST_F(WorldSounds, UnderWaterTheWeatherStopsUntilTheSecondFrameAfterSurfacing) {
  float place[3] = {10, 0, 0};
  gSound.addContinuousSound("loop.wav", place, nullptr, 1.5f, 1.0f, 60.0f, 1);
  gSound.ambient[0].setName("call.wav");
  gSound.ambient[0].mode = C3DSoundEffect::kAmbientLoop;
  gSound.ambient[0].start();
  ASSERT_EQ(isSfxPlaying(gSound.ambient[0].handle), 1);
  // The update looks at this frame and the previous one. Frame 0 is under water, frame 1 is dry
  // but follows a wet one, and only in frame 2 are both dry, so the loops come back there.
  const int underWater[] = {1, 0, 0};
  const bool managed[] = {false, false, true};
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    gCameraUnderWater = underWater[frame];
    const int stops = scene.weatherStops;
    updateWorldSounds();
    // Must follow the update: it turns the current camera state into the previous one for the next
    // pass.
    storePreviousRaceSoundFrame();
    EXPECT_EQ(scene.weatherStops - stops, managed[frame] ? 0 : 1);
    EXPECT_EQ(isSfxPlaying(gSound.continuous[0].handle), managed[frame] ? 1 : 0);
  }
  EXPECT_EQ(isSfxPlaying(gSound.ambient[0].handle), 0) << "the ambience was killed";
  EXPECT_EQ(scene.weatherUpdates, 1);
  // The previous type is not stored again before the next update, so that update sees a change,
  // and the weather sounds must not be started in that frame.
  gWeather.type = gPrevWeatherType + 1;  // the weather changed
  updateWorldSounds();
  EXPECT_EQ(scene.weatherUpdates, 1);
  gWeather.type = gPrevWeatherType;
}

}  // namespace
