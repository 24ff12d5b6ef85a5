// The heard truck's suspension knocks, the rolling noise of the ground
// under its front tyres and the chassis scrape, on flat terrain whose
// textures carry the surface types and vegetation levels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/system/clock.h"
#include "game_sound/race_sounds.h"
#include "game_sound/vehicle_sounds.h"
#include "render/texture_list.h"
#include "sim/vehicle.h"
#include "sound/sfx.h"
#include "sound/sound_internal.h"
#include "sound/sound_fixtures.h"
#include "world/ground.h"
#include "world/situation.h"
#include "world/water.h"

namespace {

// Checks a truck's ground sounds by standing vehicle 0 on the terrain, writing its tyre, jolt and
// speed values by hand and stepping one part of the sound record at a time. The fixture routes
// playback through a recording device and points a fresh CVehicleSfx at the truck; a test then
// calls an update method and reads back the handles and slot options. The truck, terrain, texture
// list and frame time are globals, so SetUp writes known values into them and TearDown puts the
// kept ones back. Volumes move in steps scaled by gFrameTime, which is held at 1092/65536 s, about
// a sixtieth of a second.
constexpr int32_t kGroundFrame = 65536 / 60;
constexpr float kGroundTruckX = 4000.0f, kGroundTruckZ = 4000.0f;

class GroundSounds : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // Without a device a start leaves no playing sound behind, and the isSfxPlaying checks below
    // could not succeed.
    useRecordingDevice();
    for (const char* name : {"suspension_03_1.wav", "bridge1b.wav", "ground_grass.wav", "ground_snow2.wav",
                             "ground_chassis2.wav"})
      writeWav16(name, std::vector<int16_t>(4096, 100));
    keptFrameTime = gFrameTime;
    gFrameTime = kGroundFrame;
    gGround->init();
    setWaterLevel(0.0f, true);
    gTextureList.count = 2;
    gTextureList.scrubTypes[0] = 0;
    gTextureList.scrubTypes[1] = 2;  // overgrown
    ground = groundHeightAt(kGroundTruckZ, kGroundTruckX);
    keptPosition = truck.wPos;
    truck.wPos = {kGroundTruckX, ground + 2.0f, kGroundTruckZ};
    // A tyre's bottom is wPos.y + ipos.y - radius, here ground + 2.0 - 0.5 - 1.5 = ground, so the
    // tyres just touch. Tests lift the truck by changing wPos.y alone. Wheels 0 and 1 are the
    // front pair at z = 5.
    for (int wheel = 0; wheel < 4; ++wheel) {
      tireStruct& tyre = truck.wheel(wheel);
      tyre.ipos = {wheel % 2 ? -3.0f : 3.0f, -0.5f, wheel < 2 ? 5.0f : -5.0f};
      tyre.radius = 1.5f;  // bottoms on the terrain
      tyre.terrainType = 0;
      // The contact point lies at the tyre's bottom. The rolling loops are placed at the mean of
      // these points, so tests that check a position depend on them.
      tyre.work[0] = truck.wPos + tyre.ipos - CVector(0.0f, 1.5f, 0.0f);
    }
    truck.jolt = {};
    keptSimData = truck.simData;
    // Tests write velocities through simData; pointing it at the truck's own block keeps them out
    // of the block it used before.
    truck.simData = &truck.ownSimData;
    truck.ownSimData.bvel = {};
    truck.ownSimData.wvel = {};
    truck.bridgeRumble[0] = truck.bridgeRumble[1] = 0.0f;
    record = CVehicleSfx{};
    record.vehicle = &truck;
    // The vehicle pointer, position and velocities must be in place before the record reads the
    // truck.
    record.sync();
  }
  void TearDown() override {
    // Sounds go first: the knock's positionSource points into record, which dies with the fixture.
    killAllSfx();
    truck.simData = keptSimData;
    truck.wPos = keptPosition;
    for (tireStruct& tyre : truck.wheels()) tyre.terrainType = 0;
    gTextureList.count = 0;
    gTextureList.scrubTypes[1] = 0;
    gGround->kill();
    gFrameTime = keptFrameTime;
    SoundTest::TearDown();
  }
  // Both front tyres on the type, the tiles under them overgrown or not.
  void frontOn(int type, bool overgrown = false) {
    // The type sits in the upper 16 bits of terrainType, so 1100 is stored as 1100 << 16. The rear
    // tyres keep type 0 and add nothing to the result.
    for (int wheel = 0; wheel < 2; ++wheel) truck.wheel(wheel).terrainType = uint32_t(type) << 16;
    // The whole grid is retextured, so the result does not depend on which tile a tyre stands on.
    // Texture 1 has scrub type 2, texture 0 has none.
    for (int z = 0; z < kGroundTiles; ++z)
      for (int x = 0; x < kGroundTiles; ++x) gGround->tileAt(x, z).texture = overgrown ? 1 : 0;
  }
  // Returns -1 when the handle has no options, which cannot be mistaken for a loop that has faded
  // to 0.
  static float volumeOf(SfxHandle handle) {
    SfxOptions options;
    return getSfxOptions(handle, &options) ? options.volume : -1.0f;
  }
  CVehicle& truck = CSituation::vehicles[0];
  CVehicleSfx record;
  float ground = 0.0f;
  int32_t keptFrameTime = 0;
  simDataStruct* keptSimData = nullptr;
  CVector keptPosition;
};

TEST_F(GroundSounds, AJoltAboveOneKnocksOnce) {
  // sqrt(0.36 + 0.64) lies exactly on the limit and must stay silent; 1.01 is the first value past
  // it.
  truck.jolt = {0.6f, 0.8f, 0.0f};  // length 1.0
  record.updateSuspension();
  EXPECT_EQ(record.suspensionHandle, 0u);
  truck.jolt = {0.0f, 1.01f, 0.0f};
  record.updateSuspension();
  ASSERT_EQ(isSfxPlaying(record.suspensionHandle), 1);
  EXPECT_STREQ(lastStartedSfx().name, "suspension_03_1.wav");
  const float volume = lastStartedSfx().options.volume;
  EXPECT_TRUE(volume > 1.09f && volume < 1.51f) << volume;
  EXPECT_NEAR(volume * 10.0f, float(int(volume * 10.0f + 0.5f)), 1e-3) << "in tenths from 1.1 to 1.5";
  EXPECT_EQ(lastStartedSfx().options.positionSource, record.groundPoint);
  EXPECT_EQ(lastStartedSfx().options.flags & kSfxLoop, 0);
  const SfxHandle first = record.suspensionHandle;
  // The jolt is still 1.01 here, so it is the sound already playing that holds back a second
  // knock.
  record.updateSuspension();
  EXPECT_EQ(record.suspensionHandle, first) << "not restarted while it plays";
}

TEST_F(GroundSounds, TheSurfaceUnderTheFrontTyresChoosesTheRollingLoop) {
  struct Case {
    const char* what;
    int type;
    bool overgrown;
    float mph;
    int group;  // -1 none
    bool chassis;
  } cases[] = {
      {"bridge", 1100, false, 50.0f, 0, false},
      {"wooden deck", 1400, false, 50.0f, 0, false},
      {"overgrown ground is grass and scrapes", 300, true, 50.0f, 1, true},
      {"grass without vegetation is plain ground", 600, false, 50.0f, -1, false},
      {"snow", 700, false, 50.0f, 2, false},
      {"ice", 900, false, 50.0f, 2, false},
      {"mud scrapes only", 200, false, 50.0f, -1, true},
      {"too slow to roll", 700, false, 5.0f, -1, false},
      {"slow enough to roll, not to scrape", 300, true, 8.0f, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frontOn(c.type, c.overgrown);
    record.speedMph = c.mph;
    record.updateSurfaces();
    // The array order matches Case::group, so index 0 is the bridge, 1 the grass and 2 the snow
    // loop.
    const SfxHandle groups[3] = {record.bridgeHandle, record.grassHandle, record.snowHandle};
    for (int g = 0; g < 3; ++g) EXPECT_EQ(isSfxPlaying(groups[g]), g == c.group ? 1 : 0) << "group " << g;
    EXPECT_EQ(isSfxPlaying(record.chassisHandle), c.chassis ? 1 : 0);
    // A loop that loses its surface fades but keeps its slot, so each case needs a silent device
    // and a fresh record or it would hear the one before.
    killAllSfx();
    record = CVehicleSfx{};
    record.vehicle = &truck;
    record.sync();
  }
}

TEST_F(GroundSounds, ATyreOffTheGroundMakesNoRollingNoise) {
  frontOn(1100);
  record.speedMph = 50.0f;
  // The bottom is at 2.31 - 2.0 = 0.31 ft, and at 0.29 ft for the second height, so the two calls
  // straddle the limit.
  truck.wPos.y = ground + 2.31f;  // bottoms just over 0.3 ft above the terrain
  record.updateSurfaces();
  EXPECT_EQ(record.bridgeHandle, 0u);
  truck.wPos.y = ground + 2.29f;
  record.updateSurfaces();
  EXPECT_EQ(isSfxPlaying(record.bridgeHandle), 1);
}

TEST_F(GroundSounds, TheBridgeLoopSitsBetweenItsTyresAndFollowsTheSpeed) {
  frontOn(1100);
  // Uneven contact points show that the mean is taken: x is (3 - 1) / 2 = 1 and z is (5 + 7) / 2 =
  // 6 from the truck. Equal offsets would give the truck's own x.
  truck.wheel(0).work[0] = {kGroundTruckX + 3.0f, ground, kGroundTruckZ + 5.0f};
  truck.wheel(1).work[0] = {kGroundTruckX - 1.0f, ground, kGroundTruckZ + 7.0f};
  truck.simData->bvel = {0.0f, 0.0f, 120.0f};  // 120 ft/s: volume 0.5, pitch 1.0
  record.sync();
  record.updateSurfaces();
  SfxOptions options;
  ASSERT_EQ(getSfxOptions(record.bridgeHandle, &options), 1);
  EXPECT_EQ(options.positionSource, nullptr) << "a fixed place, moved every frame";
  EXPECT_DOUBLE_EQ(options.position[0], kGroundTruckX + 1.0);
  EXPECT_DOUBLE_EQ(options.position[2], kGroundTruckZ + 6.0);
  EXPECT_FLOAT_EQ(options.frequency, 1.0f);
  EXPECT_NEAR(options.volume, 0.025f, 1e-4) << "0.05 a thirtieth of a second toward 0.5";
  EXPECT_FLOAT_EQ(truck.bridgeRumble[0], 0.5f * 10000.0f);
  EXPECT_FLOAT_EQ(truck.bridgeRumble[1], 0.5f * 10000.0f);
  // Forty steps of 0.025 could add 1.0, but 0.475 is missing, so the volume must stop at its
  // target of 0.5.
  for (int i = 0; i < 40; ++i) record.updateSurfaces();
  EXPECT_NEAR(volumeOf(record.bridgeHandle), 0.5f, 1e-4);
  frontOn(300);  // off the bridge: the loop fades and keeps playing
  // One step down gives 0.5 - 0.025 = 0.475; the forty after it reach 0 and must stop there, with
  // the slot still in use.
  record.updateSurfaces();
  EXPECT_NEAR(volumeOf(record.bridgeHandle), 0.475f, 1e-4);
  for (int i = 0; i < 40; ++i) record.updateSurfaces();
  EXPECT_EQ(isSfxPlaying(record.bridgeHandle), 1);
  EXPECT_FLOAT_EQ(volumeOf(record.bridgeHandle), 0.0f);
}

TEST_F(GroundSounds, AnUnheardTruckLosesItsGroundLoops) {
  frontOn(300, true);
  record.speedMph = 50.0f;
  record.updateSurfaces();
  ASSERT_EQ(isSfxPlaying(record.grassHandle), 1);
  ASSERT_EQ(isSfxPlaying(record.chassisHandle), 1);
  record.killHeardSounds();
  EXPECT_EQ(isSfxPlaying(record.grassHandle), 0);
  EXPECT_EQ(isSfxPlaying(record.chassisHandle), 0);
}

TEST_F(GroundSounds, TheOneSurfaceLoopTakesEveryTyreOnItsType) {
  writeWav16("gravel.wav", std::vector<int16_t>(4096, 100));
  truck.simData->bvel = {0.0f, 0.0f, 1.0f};
  SfxHandle handle = 0;
  EXPECT_EQ(record.updateSurfaceType(handle, 300, "gravel.wav"), 0) << "at 2 ft/s or less nothing rolls";
  truck.simData->bvel = {0.0f, 0.0f, 44.0f};  // 30 mph
  record.sync();
  // Wheels 0 to 2 are on the type and wheel 3 is not, so a mean over the wrong set shows up in the
  // position below.
  for (int wheel = 0; wheel < 4; ++wheel) truck.wheel(wheel).terrainType = wheel == 3 ? 0 : 300u << 16;
  ASSERT_EQ(record.updateSurfaceType(handle, 300, "gravel.wav"), 1);
  EXPECT_EQ(record.lastSurfaceType, 300);
  SfxOptions options;
  ASSERT_EQ(getSfxOptions(handle, &options), 1);
  EXPECT_FLOAT_EQ(options.volume, 0.5f + 0.5f * 0.3f) << "any other type";
  EXPECT_FLOAT_EQ(options.frequency, 0.9f + 0.5f * 0.3f);
  // The three x offsets 3, -3 and 3 average to 1, giving 4001; all four tyres would give 4000.
  const float meanX = (truck.wheel(0).work[0].x + truck.wheel(1).work[0].x + truck.wheel(2).work[0].x) / 3.0f;
  EXPECT_NEAR(options.position[0], meanX, 1e-3) << "the three tyres on gravel";
  // A result of 0 leaves the handle as it was, so the caller has to deal with a loop that is still
  // running.
  EXPECT_EQ(record.updateSurfaceType(handle, 800, "gravel.wav"), 0) << "no tyre on snow";
  EXPECT_EQ(isSfxPlaying(handle), 1) << "and the loop is not stopped";
}

TEST_F(GroundSounds, TheWindRisesFromFortyMiles) {
  writeWav16("wind.wav", std::vector<int16_t>(4096, 100));
  SGameSoundHooks hooks;
  hooks.viewCamera = [](int view, SListenerCamera& out) {
    out.vehicle = &CSituation::vehicles[0];
    return view == 1;
  };
  setGameSoundHooks(hooks);
  // Both values rise in a straight line from 40 to 120 mph and then hold: at 80 mph, halfway, 0.2
  // + 0.5 x 0.5 = 0.45 and 0.7 + 0.5 x 0.6 = 1.0. The last case drops back to 40 to show that the
  // running loop also follows downwards.
  const struct {
    float mph, volume, pitch;
  } cases[] = {{80.0f, 0.45f, 1.0f}, {120.0f, 0.7f, 1.3f}, {200.0f, 0.7f, 1.3f}, {40.0f, 0.2f, 0.7f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mph);
    record.speedMph = c.mph;
    record.updateWind();
    SfxOptions options;
    ASSERT_EQ(getSfxOptions(record.windHandle, &options), 1);
    EXPECT_FLOAT_EQ(options.volume, c.volume);
    EXPECT_FLOAT_EQ(options.frequency, c.pitch);
  }
  record.speedMph = 39.0f;
  record.updateWind();
  EXPECT_FLOAT_EQ(gSfxSlots[record.windHandle % kMaxSfxSlots].fadeTime, 0.25f) << "fading out";
  // This fixture's TearDown does not touch the hooks, so the test has to clear its own.
  setGameSoundHooks(SGameSoundHooks{});
  CVehicleSfx empty;
  EXPECT_EQ(empty.startSound("wind.wav"), 0u) << "no vehicle, no sound";
}

TEST(GroundSoundGroups, SurfaceTypesAndGroups) {
  // Type 600 is in the grass group here, yet the fixture test above hears nothing on it without
  // vegetation: the group alone does not decide whether a loop plays.
  const struct {
    int type, group;
  } cases[] = {{1100, 0}, {1400, 0}, {600, 1}, {700, 2}, {800, 2}, {900, 2}, {0, -1}, {200, -1}, {1300, -1}};
  for (const auto& c : cases) EXPECT_EQ(rollingSurfaceGroup(c.type), c.group) << c.type;
}

}  // namespace
