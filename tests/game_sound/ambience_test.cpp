// The ambience of a level's location: the loops by time of day, the
// wildlife calls and the surf on the beach levels' shores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/clock.h"
#include "foundation/system/random_number.h"
#include "game_sound/race_sounds.h"
#include "game_sound/world_sounds.h"
#include "render/texture_list.h"
#include "sim/vehicle.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/sound_fixtures.h"
#include "world/ground.h"
#include "world/situation.h"
#include "world/water.h"
#include "world/weather.h"

namespace {

// Puts a level name and a time of day into the game's globals, runs setupAmbience over them, and
// checks the entries it leaves in gSound.ambient. Other tests then call updateAmbience, one call
// standing for one frame, and read what reached the recording device through lastStartedSfx. The
// base fixture holds the frame length, the random seed and the globals to restore. Shore builds on
// it with ground, water and a placed truck, since the surf depends on where the listening vehicle
// stands. Setup has to come before any update, and a sample file must be written before the update
// that starts it.
class Ambience : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    useRecordingDevice();
    std::strcpy(keptName, gSituation.baseName);
    keptTime = gWeather.timeOfDay;
    keptFrameTime = gFrameTime;
    // One sixtieth of a second in 16.16 fixed point: 65536 / 60 truncates to 1092. The countdown
    // check below relies on this exact step.
    gFrameTime = 65536 / 60;
    // Wildlife calls draw their sample number and first wait at random; a fixed seed makes each
    // test draw the same ones on every run.
    seedRandomNumbers(3);
  }
  void TearDown() override {
    // Sounds are killed while the ambient entries still hold their handles; the entries and both
    // counts are then emptied so the next test finds no leftovers.
    killAllSfx();
    for (C3DSoundEffect& sound : gSound.ambient) sound.reset();
    gSound.ambientLoopCount = gSound.wildlifeCallCount = 0;
    std::strcpy(gSituation.baseName, keptName);
    gWeather.timeOfDay = keptTime;
    gFrameTime = keptFrameTime;
    // Also drops the camera hook that Shore installs, as its TearDown ends by calling this one.
    setGameSoundHooks(SGameSoundHooks{});
    SoundTest::TearDown();
  }
  // The name and time go in first because setupAmbience takes no arguments and reads both from the
  // globals.
  void setup(const char* level, int timeOfDay) {
    std::strcpy(gSituation.baseName, level);
    gWeather.timeOfDay = timeOfDay;
    setupAmbience();
  }
  // "name volume" of each used entry, loops then calls; "+name" for the uncounted entry after them.
  static std::string entries() {
    std::string out;
    const int used = gSound.ambientLoopCount + gSound.wildlifeCallCount;
    for (int i = 0; i < kMaxAmbientSounds; ++i) {
      const C3DSoundEffect& sound = gSound.ambient[i];
      // Entries past both counts are shown only when they carry a name. That is how the surf
      // appears: it sits right after the counted entries, so with one parrot call it is entry 1,
      // and with no loops or calls it is entry 0.
      if (i >= used && !sound.sampleName[0]) continue;
      if (!out.empty()) out += ", ";
      if (i >= used) out += "+";
      out += sound.sampleName;
      // Volume is printed for loops alone, so a call's text is just its sample name.
      if (i < gSound.ambientLoopCount) out += " " + testing::PrintToString(sound.volume);
    }
    return out;
  }
  char keptName[256] = {};
  int32_t keptTime = 0, keptFrameTime = 0;
};

// The table mixes upper and lower case and adds trailing characters to show that levels match by
// the beginning of their name, whatever the case. The same location can change with the hour:
// SHTARTC has an eagle at midday and none is listed at dusk. An unlisted name such as mylevel
// gives no entries.
TEST_F(Ambience, LoopsAndCallsByLocationAndTimeOfDay) {
  struct Case {
    const char* level;
    int timeOfDay;
    const char* expected;
  } cases[] = {
      {"alaska2", kTimeMidday, "a-forest-day4.wav 0.5"},
      {"ALASKA", kTimeDusk, "a-forest-nite3.wav 0.25"},
      {"aspen1", kTimeMidday, "a-forest-day8.wav 0.4"},
      {"CASTLE3", kTimeNight, "a-country-dusk.wav 0.2"},
      {"isLand2x", kTimeMidday, "a-jungle-day10.wav 1, +seashore-amb.wav"},
      {"bajbeach2", kTimeDusk, "parrot, +seashore-amb.wav"},
      {"THERIVEx", kTimeMidday, "a-swamp-day1.wav 0.4"},
      {"river1", kTimeDusk, "a-country-dusk.wav 0.2"},
      {"SHTBAJA", kTimeDusk, "a-surf-2.wav 0.4, a-country-dusk.wav 0.2, coyote-howl"},
      {"SHTARTC", kTimeMidday, "bear, elk-cry, eagle"},
      {"SHTARTC", kTimeDusk, "bear, elk-cry"},
      {"dvalley", kTimeMidday, "coyote-howl.wav"},
      {"OILFLD", kTimeDusk, ""},
      {"ZONA", kTimeMidday, "vulture"},
      {"thehill", kTimeMidday, ""},
      {"mylevel", kTimeMidday, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.timeOfDay);
    setup(c.level, c.timeOfDay);
    const std::string got = entries();
    // Calls carry drawn numbers: compare their names' beginnings.
    std::string expected = c.expected;
    // Walks the comma-separated parts of the expected text and looks for each in the result,
    // starting after the previous match so that order counts. For "a-jungle-day10.wav 1,
    // +seashore-amb.wav" the first part is found at 0 and ends at 20, and the second is then found
    // at 22. A part like "bear" matches whichever numbered bear sample was drawn.
    size_t at = 0, from = 0;
    bool same = true;
    while (from < expected.size()) {
      const size_t end = expected.find(", ", from);
      const std::string part = expected.substr(from, end == std::string::npos ? std::string::npos : end - from);
      const size_t found = got.find(part, at);
      same = same && found != std::string::npos;
      if (!same) break;
      at = found + part.size();
      from = end == std::string::npos ? expected.size() : end + 2;
    }
    // An empty expectation skips the loop and leaves same true, so the second condition is what
    // demands an empty result there.
    EXPECT_TRUE(same && (expected.empty() == got.empty())) << got;
  }
}

TEST_F(Ambience, WildlifeCallsWaitHalfAMinuteOrMoreAndRepeat) {
  setup("SHTARTC1", kTimeMidday);
  ASSERT_EQ(gSound.ambientLoopCount, 0);
  ASSERT_EQ(gSound.wildlifeCallCount, 3);
  for (int i = 0; i < 3; ++i) {
    const C3DSoundEffect& call = gSound.ambient[i];
    SCOPED_TRACE(call.sampleName);
    EXPECT_EQ(call.mode, C3DSoundEffect::kAmbientOnce);
    EXPECT_EQ(call.minInterval, 90 * 65536);
    EXPECT_EQ(call.intervalRange, 90 * 65536);
    // The first wait is a whole number of seconds, from 30 to 89, held in 16.16 fixed point.
    EXPECT_EQ(call.countdown % 65536, 0);
    EXPECT_GE(call.countdown, 30 * 65536);
    EXPECT_LE(call.countdown, 89 * 65536);
  }
  const std::string bear = gSound.ambient[0].sampleName;
  EXPECT_TRUE(bear == "bear1.wav" || bear == "bear2.wav" || bear == "bear3.wav" || bear == "bear4.wav") << bear;
  // One call is due now and the other has a second left, so a single update shows both the start
  // and the plain countdown.
  gSound.ambient[0].countdown = 0;
  gSound.ambient[1].countdown = 65536;
  // Written only now because the bear's number is drawn during setup.
  writeWav16(bear, std::vector<int16_t>(64, 100));
  updateAmbience();
  EXPECT_STREQ(lastStartedSfx().name, bear.c_str());
  EXPECT_EQ(lastStartedSfx().options.flags, kSfxNonPositional);
  EXPECT_GE(gSound.ambient[0].countdown, 90 * 65536) << "reloaded";
  // One frame has passed: 65536 - 1092 = 64444, and the call has not started.
  EXPECT_EQ(gSound.ambient[1].countdown, 65536 - 65536 / 60);
}

TEST_F(Ambience, LoopsStartAgainWhenTheyStop) {
  writeWav16("a-forest-day4.wav", std::vector<int16_t>(64, 100));
  setup("YUKON", kTimeMidday);
  ASSERT_EQ(gSound.ambientLoopCount, 1);
  updateAmbience();
  const SfxHandle first = gSound.ambient[0].handle;
  ASSERT_EQ(isSfxPlaying(first), 1);
  EXPECT_EQ(lastStartedSfx().options.flags, kSfxNonPositional | kSfxLoop);
  EXPECT_FLOAT_EQ(lastStartedSfx().options.volume, 0.5f);
  killSfx(first);
  updateAmbience();
  EXPECT_EQ(isSfxPlaying(gSound.ambient[0].handle), 1);
  // The restart is a new sound with a new handle, so the old handle cannot be mistaken for it.
  EXPECT_NE(gSound.ambient[0].handle, first);
}

// The beach: a truck heard through view 1 on flat terrain beside the water.
class Shore : public Ambience {
 protected:
  void SetUp() override {
    Ambience::SetUp();
    writeWav16("seashore-amb.wav", std::vector<int16_t>(4096, 100));
    // The ground must exist before groundHeightAt is asked below.
    gGround->init();
    keptWater = getWaterLevel();
    SGameSoundHooks hooks;
    // Only view 1 reports a camera, and it names the truck; no position is filled in because these
    // tests need just the vehicle.
    hooks.viewCamera = [](int view, SListenerCamera& out) {
      out.vehicle = &CSituation::vehicles[0];
      return view == 1;
    };
    setGameSoundHooks(hooks);
    // The terrain type sits in the upper 16 bits. Type 300 is sand, so every tyre starts on a
    // shore surface and a test need change only the one it is about.
    for (tireStruct& tyre : truck.wheels()) tyre.terrainType = 300u << 16;
    keptPosition = truck.wPos;
    truck.wPos = {4000.0f, 0.0f, 4000.0f};
    // Tests set the water relative to this height, so they hold whatever the terrain's level is.
    ground = groundHeightAt(4000.0f, 4000.0f);
  }
  // The truck is one of the situation's shared vehicles, so its position and tyres are put back by
  // hand; the base teardown comes last.
  void TearDown() override {
    setWaterLevel(keptWater, false);
    truck.wPos = keptPosition;
    for (tireStruct& tyre : truck.wheels()) tyre.terrainType = 0;
    gGround->kill();
    Ambience::TearDown();
  }
  CVehicle& truck = CSituation::vehicles[0];
  float keptWater = 0.0f, ground = 0.0f;
  CVector keptPosition;
};

// The water must lie less than 20 ft from the ground either way: 19 and -19 pass, 20 and -20 fail.
// Every tyre must also be on a shore surface, so a single tyre on type 600 is enough to refuse,
// even with the water exactly at ground level.
TEST_F(Shore, ATruckOnSandNearTheWaterIsOnTheShore) {
  struct Case {
    const char* what;
    float waterAboveGround;
    int rearRightType;
    bool onShore;
  } cases[] = {
      {"sand at the water", 0.0f, 300, true},
      {"shallows, gravel", 19.0f, 1300, true},
      {"gravel", -19.0f, 500, true},
      {"20 ft above the water", -20.0f, 300, false},
      {"20 ft below", 20.0f, 300, false},
      {"one tyre on grass", 0.0f, 600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setWaterLevel(ground + c.waterAboveGround, false);
    truck.wheel(2).terrainType = uint32_t(c.rearRightType) << 16;
    EXPECT_EQ(isVehicleOnShore(&truck), c.onShore);
  }
}

TEST_F(Shore, TheSurfPlaysOnTheShoreOfABeachLevelAndFadesAway) {
  setWaterLevel(ground, false);
  setup("BAJBEACx", kTimeDusk);  // seven characters name the beach, not the parrots' location
  // With nothing counted, the surf takes entry 0, which the reference below relies on.
  ASSERT_EQ(gSound.ambientLoopCount + gSound.wildlifeCallCount, 0);
  updateAmbience();
  C3DSoundEffect& surf = gSound.ambient[0];
  ASSERT_EQ(isSfxPlaying(surf.handle), 1);
  EXPECT_STREQ(lastStartedSfx().name, "seashore-amb.wav");
  EXPECT_FLOAT_EQ(lastStartedSfx().options.volume, 10.0f);
  EXPECT_EQ(lastStartedSfx().options.flags, kSfxNonPositional | kSfxLoop);
  const SfxHandle playing = surf.handle;
  updateAmbience();
  EXPECT_EQ(surf.handle, playing) << "not restarted";
  truck.wPos.y = 0.0f;
  setWaterLevel(ground + 30.0f, false);  // the beach is under water: off the shore
  updateAmbience();
  // Leaving the shore does not cut the surf off: its slot, found as the handle modulo the slot
  // count, is given a fade of 3 instead.
  EXPECT_FLOAT_EQ(gSfxSlots[surf.handle % kMaxSfxSlots].fadeTime, 3.0f);
  EXPECT_FLOAT_EQ(gSfxSlots[surf.handle % kMaxSfxSlots].fadeKill, 1.0f);
}

}  // namespace
