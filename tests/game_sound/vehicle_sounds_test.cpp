// A vehicle's engine banks, gear sound and horn, frame by frame at 1/60 s
// from a zeroed record.
#include "game_sound/vehicle_sounds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/system/clock.h"
#include "game_sound/race_sounds.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/situation.h"
#include "sound/sfx.h"
#include "sound/sound_fixtures.h"
#include "world/water.h"
#include "world/weather.h"

namespace {

// Steps the engine, gear, horn, water and tyre sounds of one vehicle and compares volumes, pitches
// and start requests with worked values. The engine tests drive a bare SEngineSfx with revolutions
// and load; the vehicle tests drive a whole CVehicleSfx without a device, where a start shows only
// as a rise in the asks counter. The water, skid and spin tests use a recording device, so there
// the slots themselves can be read. Updates compare a frame with the one before, which is why some
// tests call storePrevious() between them. Vehicle 0, the race clock, the weather and the camera
// hooks are shared globals that the fixtures or tests restore.
constexpr int32_t kSixtieth = 65536 / 60;

struct SEngineCase {
  const char* what;
  float rev, load;
  float vol[kEngineBanks];  // after enough frames
};

class EngineSounds : public ::testing::Test {
 protected:
  // The engine starts zeroed on each run, so the first frames show the rise from silence. The
  // preset supplies the numbers that the expected values rest on, and the heard flag selects the
  // behaviour under test.
  void SetUp() override {
    keptFrameTime = gFrameTime;
    gFrameTime = kSixtieth;
    engine = SEngineSfx{};
    engine.setPreset(kSelectedEnginePreset);
    engine.setFlags(SEngineSfx::kHeard);
  }
  void TearDown() override { gFrameTime = keptFrameTime; }
  // Runs whole frames, volumes before pitches, with the inputs held still. State carries over
  // between calls, so a test can let the engine settle and then change the inputs.
  void frames(int count, float rev, float load) {
    for (int i = 0; i < count; ++i) {
      engine.updateVolumes(rev, load);
      engine.updatePitches(rev, load);
    }
  }
  SEngineSfx engine;
  int32_t keptFrameTime = 0;
};

TEST_F(EngineSounds, TheIdleBankRisesATenthAFrameToThreeQuarters) {
  // The frame time is in whole 1/65536 s (1092 for a sixtieth), so a step
  // of 0.1 comes out 0.09998.
  const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.75f, 0.75f};
  for (float volume : expected) {
    frames(1, 0.05f, 0.0f);
    EXPECT_NEAR(engine.bankVol[0], volume, 2e-4);
  }
  EXPECT_NEAR(engine.bankVol[1], 0.21f, 1e-5);
  EXPECT_NEAR(engine.bankVol[2], 0.01f, 1e-6);
  EXPECT_NEAR(engine.bankVol[3], 0.01f, 1e-6);
  // The pitch follows the revolutions: 0.3 + 0.95 x 0.05 = 0.3475 at no load.
  EXPECT_NEAR(engine.bankPitch[1], 0.3475f, 1e-5);
  EXPECT_NEAR(engine.bankPitch[0], 0.5f, 1e-6) << "the idle pitch is constant";
}

TEST_F(EngineSounds, BanksFollowTheBandAndLoad) {
  // The cases share one engine, so each starts from the levels of the one before; 120 frames give
  // the volumes time to arrive. Rising from 0.01 to 0.75 at 0.1 a frame takes eight.
  const SEngineCase cases[] = {
      {"band 2, full load", 0.95f, 1.0f, {0.01f, 0.39f, 0.01f, 0.09f}},
      {"band 2, half load: bank 3 follows bank 2", 0.95f, 0.5f, {0.01f, 0.33f, 0.01f, 0.01f}},
      {"band 1", 0.5f, 0.0f, {0.01f, 0.24f, 0.01f, 0.01f}},
      {"the redline is band 0 again", 1.0f, 0.0f, {0.75f, 0.21f, 0.01f, 0.01f}},
  };
  for (const SEngineCase& c : cases) {
    SCOPED_TRACE(c.what);
    frames(120, c.rev, c.load);
    for (int bank = 0; bank < kEngineBanks; ++bank) EXPECT_NEAR(engine.bankVol[bank], c.vol[bank], 1e-5) << bank;
  }
}

TEST_F(EngineSounds, PitchesSlewAtMostAQuarterHundredthPerThirtiethOfASecond) {
  // One frame already brings 0.3, far more than a step of 0.0125, so this frame is used up before
  // the limit is measured.
  frames(1, 0.0f, 0.0f);
  EXPECT_NEAR(engine.bankPitch[1], 0.3f, 1e-6);
  frames(1, 1.0f, 1.0f);
  EXPECT_NEAR(engine.bankPitch[1], 0.3125f, 5e-5) << "0.0125 in a sixtieth";
  // From 0.3125 to the target of 1.25 x 1.2 = 1.5 takes 95 steps of 0.0125, so 600 frames leave
  // ample room. Full load is what brings in the factors 1.2 and 1.1.
  frames(600, 1.0f, 1.0f);
  EXPECT_NEAR(engine.bankPitch[1], (0.95f + 0.3f) * 1.2f, 1e-4);
  EXPECT_NEAR(engine.bankPitch[3], (0.1f + 0.7f) * 1.1f, 1e-4);
}

TEST_F(EngineSounds, AnotherPresetKeepsPresetSevensNumbersWithItsOwnSamples) {
  engine.setPreset(9);
  EXPECT_STREQ(engine.bankSample[0], "1000 rpm.wav");
  EXPECT_FLOAT_EQ(engine.bandVol[0][0], 2.5f);
  // The name checked afterwards is the one preset 9 loaded: a number above 9 must leave the
  // samples of the last preset in place.
  engine.setPreset(12);
  EXPECT_STREQ(engine.bankSample[0], "1000 rpm.wav") << "above 9 only the handles and levels clear";
}

// A vehicle in slot 0 heard (or not) through view 1.
class VehicleSounds : public EngineSounds {
 protected:
  void SetUp() override {
    EngineSounds::SetUp();
    // These two are static so that the capture-free hook can read them. They outlive a test, so
    // each SetUp has to put them back to unheard and mode 0.
    gHeardVehicle = nullptr;
    gViewMode = 0;
    SGameSoundHooks hooks;
    hooks.viewCamera = [](int view, SListenerCamera& out) {
      out.vehicle = view == 1 ? gHeardVehicle : nullptr;
      out.mode = gViewMode;
      return view == 1;
    };
    setGameSoundHooks(hooks);
    keptStart = raceStartTime;
    truck.eng.redline = 4800.0f;
    truck.xm.gear = 4;
    // start() ends the process when the record has no vehicle, so the pointer is set first.
    record = CVehicleSfx{};
    record.vehicle = &truck;
    record.start();
  }
  void TearDown() override {
    raceStartTime = keptStart;
    setGameSoundHooks(SGameSoundHooks{});
    // Vehicle 0 is shared, and a horn left on would sound in the next test's updates.
    truck.hornOn = 0;
    EngineSounds::TearDown();
  }
  static inline const CVehicle* gHeardVehicle = nullptr;
  static inline int gViewMode = 0;
  CVehicle& truck = CSituation::vehicles[0];
  CVehicleSfx record;
  float keptStart = 0.0f;
};

TEST_F(VehicleSounds, AnUnheardTruckIdlesUntilTheRaceClockRuns) {
  struct Case {
    const char* what;
    float start, now, rpm;
  };
  // The race time is the clock less the start: 5 - 10 = -5, 10 - 10 = 0 and 12 - 10 = 2. The
  // truck's own 4000 rpm is taken over only in the last case; otherwise the record uses 1000. A
  // start time of 0 means no start yet, whatever the clock says.
  const Case cases[] = {
      {"before the start", 0.0f, 5.0f, 1000.0f},
      {"in the countdown: the race time is below 0", 10.0f, 5.0f, 1000.0f},
      {"at the start: a race time of 0", 10.0f, 10.0f, 1000.0f},
      {"the clock runs", 10.0f, 12.0f, 4000.0f},
  };
  const float keptClock = racetime;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    raceStartTime = c.start;
    racetime = c.now;
    truck.eng.rpm = 4000.0f;
    record.update();
    EXPECT_FLOAT_EQ(record.rpm, c.rpm);
  }
  racetime = keptClock;
}

TEST_F(VehicleSounds, AnUnheardTruckBeforeTheStartIdles) {
  raceStartTime = 0.0f;
  truck.eng.rpm = 4000.0f;
  truck.eng.Throttle = 1.0f;
  for (int i = 0; i < 10; ++i) {
    // With no device the start never yields a playing sound, so each update asks once more. A
    // difference of exactly 1 shows that the other banks are not asked for.
    const uint32_t asks = lastStartedSfx().asks;
    record.update();
    EXPECT_EQ(lastStartedSfx().asks - asks, 1u) << "only the second bank (no device: asked again)";
    EXPECT_STREQ(lastStartedSfx().name, "eng_stock3.wav");
  }
  // This is the level the engine test expects in band 1 at no load, even though the throttle here
  // is fully open: before the start the truck's own controls are ignored.
  EXPECT_NEAR(record.engine.bankVol[1], 0.24f, 1e-5);
  EXPECT_NEAR(record.engine.bankPitch[1], 0.4425f, 1e-5);
  EXPECT_FLOAT_EQ(record.rpm, 1000.0f);
  EXPECT_STREQ(truck.props->soundEffectWavName, "abmetal.wav") << "impacts on a truck";
}

TEST_F(VehicleSounds, ARedlineAtOrBelowIdleGivesNoRevolutions) {
  gHeardVehicle = &truck;
  // The engine turns at 3000 rpm, far above both redlines. The fraction must come out as 0, not as
  // a value above 1 or a negative one that would upset the choice of band.
  for (float redline : {800.0f, 500.0f}) {
    SCOPED_TRACE(redline);
    truck.eng.redline = redline;
    truck.eng.rpm = 3000.0f;
    record.update();
    EXPECT_FLOAT_EQ(record.revFraction, 0.0f);
  }
}

TEST_F(VehicleSounds, AGearChangeSoundsAboutHalfASecondLaterFromTheVehicleCameras) {
  struct Case {
    int mode;
    float started;
    bool sounds;
  } cases[] = {{0, 1.0f, true}, {1, 1.0f, true}, {2, 1.0f, false}, {0, 0.0f, false}};
  gHeardVehicle = &truck;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " started " << c.started);
    gViewMode = c.mode;
    raceStartTime = c.started;
    // Storing the old gear before raising it is what makes the next updateGears() see a change.
    // Storing again after each frame makes the same change count once.
    record.storePrevious();
    // The gear is not reset between cases: it starts at 4, so the first case shifts into 5 and
    // plays 2ndgear.wav, the second into 6 and plays 3rdgear.wav.
    truck.xm.gear += 1;
    int frame = 0, soundedAt = -1;
    for (; frame < 40; ++frame) {
      const uint32_t asks = lastStartedSfx().asks;
      record.updateGears();
      record.storePrevious();
      if (lastStartedSfx().asks != asks && soundedAt < 0) soundedAt = frame;
    }
    if (c.sounds) {
      // 30000/65536 s is 27.5 frames of 1/60 s: the 28th frame (index 27).
      EXPECT_EQ(soundedAt, 27);
      EXPECT_STREQ(lastStartedSfx().name, truck.xm.gear == 6 ? "3rdgear.wav" : "2ndgear.wav");
    } else {
      EXPECT_EQ(soundedAt, -1);
    }
    // The timer has to be back at 0 after the forty frames even when the camera mode or the
    // missing start keeps the sound silent, or a leftover delay would reach the next case.
    EXPECT_EQ(record.upshiftTimer, 0);
  }
}

TEST_F(VehicleSounds, TheHornLoopsWhileHeld) {
  truck.hornOn = 1;
  // Nobody hears this truck, since SetUp clears gHeardVehicle, and the horn is asked for all the
  // same. It is the last request of the update, after the engine's, which is why lastStartedSfx()
  // shows it.
  record.update();
  EXPECT_STREQ(lastStartedSfx().name, "horn1.wav");
  EXPECT_FLOAT_EQ(lastStartedSfx().options.volume, 1.5f);
  EXPECT_EQ(lastStartedSfx().options.flags & kSfxLoop, kSfxLoop);
  EXPECT_FLOAT_EQ(lastStartedSfx().options.refDist, 60.0f);
  EXPECT_FLOAT_EQ(lastStartedSfx().options.minDist, 20.0f);
  EXPECT_FLOAT_EQ(lastStartedSfx().options.maxDist, 3000.0f);
}

}  // namespace

namespace {

// A heard truck wading, heard through the recording device.
class WaterSounds : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    useRecordingDevice();
    for (const char* name : {"water-cont.wav", "water_splash_01.wav"}) writeWav16(name, std::vector<int16_t>(4096, 100));
    SGameSoundHooks hooks;
    hooks.viewCamera = [](int view, SListenerCamera& out) {
      out.vehicle = &CSituation::vehicles[0];
      return view == 1;
    };
    setGameSoundHooks(hooks);
    keptWeather = gWeather.type;
    keptWater = getWaterLevel();
    gCameraUnderWater = 0;
    CVehicle& truck = CSituation::vehicles[0];
    truck.wPos = {0.0f, 0.0f, 0.0f};
    // The four tyres share one depth, -1.0 - 1.5 = -2.5 ft, so a water level of -2 wets them and
    // -3 leaves them dry.
    for (tireStruct& tyre : truck.wheels()) {
      tyre.ipos = {0.0f, -1.0f, 0.0f};
      tyre.radius = 1.5f;  // bottoms at -2.5 ft
    }
    record = CVehicleSfx{};
    record.vehicle = &truck;
    record.sync();
  }
  void TearDown() override {
    killAllSfx();
    gWeather.type = keptWeather;
    setWaterLevel(keptWater, false);
    gCameraUnderWater = 0;
    setGameSoundHooks(SGameSoundHooks{});
    SoundTest::TearDown();
  }
  CVehicleSfx record;
  int32_t keptWeather = 0;
  float keptWater = 0.0f;
};

TEST_F(WaterSounds, WadingIsSilentUnderWaterButKeepsPlaying) {
  // Clear weather is set on purpose, since snow would keep the tyres from counting as in the
  // water.
  gWeather.type = kWeatherClear;
  setWaterLevel(-2.0f, false);
  record.updateWater();
  ASSERT_EQ(record.inWater, 1);
  ASSERT_EQ(isSfxPlaying(record.splashHandle), 1) << "the entry splash";
  ASSERT_EQ(isSfxPlaying(record.wadeHandle), 1);
  // Without this the second update would again look like an entry into the water.
  record.storePrevious();  // the frame ends in the water
  gCameraUnderWater = 1;
  record.updateWater();
  SfxOptions options;
  ASSERT_EQ(getSfxOptions(record.wadeHandle, &options), 1);
  EXPECT_FLOAT_EQ(options.volume, 0.0f);
  EXPECT_EQ(isSfxPlaying(record.wadeHandle), 1);
}

TEST_F(WaterSounds, SnowMakesWaterInaudibleToTheTyres) {
  setWaterLevel(-2.0f, false);
  gWeather.type = kWeatherSnow;
  record.updateWater();
  EXPECT_EQ(record.inWater, 0);
  EXPECT_EQ(record.wadeHandle, 0u);
  EXPECT_FALSE(isVehicleInWater(record.vehicle));
  // isVehicleInWater() works from the current weather and level, so it changes its answer here
  // without another updateWater().
  gWeather.type = kWeatherRain;
  EXPECT_TRUE(isVehicleInWater(record.vehicle));
  setWaterLevel(-3.0f, false);
  EXPECT_FALSE(isVehicleInWater(record.vehicle)) << "the tyre bottoms are above the water";
}

TEST_F(WaterSounds, TheDrownedEngineSoundsOncePerSubmersion) {
  writeWav16("shut-off.wav", std::vector<int16_t>(64, 100));
  SEngineSfx engine{};
  float at[3] = {}, speed[3] = {};
  int starts = 0;
  // Two frames under water, one above and one under again: the first and the last should start the
  // sound, the second should not.
  const int32_t frames[] = {SEngineSfx::kHeard | SEngineSfx::kIntakeUnderWater, SEngineSfx::kHeard | SEngineSfx::kIntakeUnderWater,
                            SEngineSfx::kHeard, SEngineSfx::kHeard | SEngineSfx::kIntakeUnderWater};
  for (int32_t flags : frames) {
    const uint32_t asks = lastStartedSfx().asks;
    engine.setFlags(flags);
    engine.updateSounds(at, speed);
    // Other engine sounds may raise the counter too, so the name is checked as well.
    if (lastStartedSfx().asks != asks && std::string(lastStartedSfx().name) == "shut-off.wav") ++starts;
    if (!(flags & SEngineSfx::kIntakeUnderWater)) {
      EXPECT_EQ(engine.shutOffHandle, 0u) << "surfacing kills it";
    }
  }
  EXPECT_EQ(starts, 2) << "once per submersion";
}

}  // namespace

namespace {

TEST_F(WaterSounds, ASkidBeginsOnlyWhenAllFourTyresWereQuiet) {
  writeWav16("skid_01.wav", std::vector<int16_t>(4096, 100));
  CVehicle& truck = *record.vehicle;
  for (tireStruct& tyre : truck.wheels()) {
    tyre.on_gnd = 1;
    tyre.corneringCF = 0.5f;
  }
  record.speedMph = 30.0f;
  // The volume is checked with skidVol at full, leaving 30 mph x 0.02 = 0.6 as the part that comes
  // from speed.
  record.skidVol = 1.0f;
  truck.wheel(0).corneringCF = 1.0f;
  record.updateSkid();
  ASSERT_EQ(isSfxPlaying(record.skidHandle), 1);
  EXPECT_STREQ(lastStartedSfx().name, "skid_01.wav");
  EXPECT_FLOAT_EQ(lastStartedSfx().options.volume, 30.0f * 0.02f);
  killSfx(record.skidHandle);
  // The sound was killed by hand while wheel 0 still skids, so the tyres' state, not an idle
  // handle, must prevent a restart.
  truck.wheel(1).corneringCF = 1.0f;
  record.updateSkid();
  EXPECT_EQ(isSfxPlaying(record.skidHandle), 0) << "another tyre was still skidding";
  truck.wheel(0).corneringCF = 0.98f;
  truck.wheel(1).corneringCF = 0.98f;
  record.updateSkid();
  EXPECT_EQ(truck.wheel(0).noise, 1) << "between 0.975 and 1 the noise holds (the tyre's own flag)";
  for (tireStruct& tyre : truck.wheels()) tyre.corneringCF = 0.5f;
  record.updateSkid();
  EXPECT_FLOAT_EQ(record.skidVol, 0.01f) << "the skid ended";
  // A negative coefficient counts by its size, so a slide to the other side skids as well.
  truck.wheel(3).corneringCF = -1.0f;
  record.updateSkid();
  EXPECT_EQ(isSfxPlaying(record.skidHandle), 1) << "four quiet tyres, then one skids";
  record.speedMph = 20.0f;
  killSfx(record.skidHandle);
  // Clearing lastNoise makes the four tyres look quiet again while wheel 3 is still at -1. That
  // leaves the speed as the one reason for silence.
  for (tireStruct& tyre : truck.wheels()) tyre.lastNoise = 0;
  record.updateSkid();
  EXPECT_EQ(isSfxPlaying(record.skidHandle), 0) << "no skid at 25 mph or less";
}

// The wheel-spin loop follows the tyres' own spin figure, slipRatio.
TEST_F(WaterSounds, ASpinningTyreStartsTheSpinLoop) {
  writeWav16("skid_01.wav", std::vector<int16_t>(4096, 100));
  CVehicle& truck = *record.vehicle;
  truck.simData->bvel = CVector(0, 0, 5.0f / 0.681818f);  // 5 mph: any spin above 0.01 counts
  // The wheels turn but do not slip, which must not be enough to start the loop. One slipping tyre
  // then is.
  for (tireStruct& tyre : truck.wheels()) {
    tyre.on_gnd = 1;
    tyre.rotationrate = 5.0f;
    tyre.slipRatio = 0.0f;
  }
  record.updateSpin();
  EXPECT_EQ(isSfxPlaying(record.spinHandle), 0) << "no tyre spins";
  truck.wheel(2).slipRatio = 50.0f;
  record.updateSpin();
  ASSERT_EQ(isSfxPlaying(record.spinHandle), 1);
  EXPECT_FLOAT_EQ(lastStartedSfx().options.volume, 0.1f);
  EXPECT_FLOAT_EQ(record.spinVol, 0.1f);
  killSfx(record.spinHandle);
}

// The check runs in a child process because start() exits. The line number in the message is left
// open, so edits to the source do not break the match.
TEST(VehicleSoundsDeathTest, AStartWithoutAVehicleNamesTheSoundObjectsModule) {
  EXPECT_EXIT(CVehicleSfx{}.start(), ::testing::ExitedWithCode(1),
              "CVehicleSfx::start - no vehicle pointer\n\nFile: trucksfx\nLine: [0-9]+");
}

}  // namespace
