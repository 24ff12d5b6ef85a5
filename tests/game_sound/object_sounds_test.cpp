// The impact sounds of struck objects: one at a time, by name, strength and
// distance from the listener cameras, heard through the recording device.
#include "game_sound/object_sounds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game_sound/race_sounds.h"
#include "sim/sim_hooks.h"
#include "sim/vehicle.h"
#include "sound/sfx.h"
#include "sound/sound_fixtures.h"
#include "world/box.h"
#include "world/box_properties.h"
#include "world/situation.h"

namespace {

// Strikes objects with playObjectHitSound and checks whether a sound was started, which one, and
// with what options. The hit helper compares the start counter before and after the call, so a
// refused hit reads as an empty string even when an older sound is still the last one started. Two
// fake cameras, at 0 and 1000 ft along x, decide which objects are near enough to be heard. The
// sound code remembers the last object and strength between calls, so tests clear that memory with
// resetObjectHitSound wherever a new hit must not be judged against an old one.
class ImpactSounds : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    useRecordingDevice();
    for (const char* name : {"crate.wav", "stump.wav", "decay-tree.wav", "foliage2.wav", "foliage3.wav", "roll2.wav",
                             "cocone.wav", "abmetal.wav"})
      writeWav16(name, std::vector<int16_t>(4096, 100));
    SGameSoundHooks hooks;
    hooks.viewCamera = [](int view, SListenerCamera& out) {
      // Both cameras answer at all times; whether view 2 counts is left to the split-screen hook.
      out.position = view == 1 ? CVector{0.0f, 0.0f, 0.0f} : CVector{1000.0f, 0.0f, 0.0f};
      return view == 1 || view == 2;
    };
    hooks.splitScreen = [] { return gSplitScreen; };
    setGameSoundHooks(hooks);
    resetObjectHitSound();
    // The flag is static and outlives the fixture, so a test that turned it on would otherwise
    // affect the next one.
    gSplitScreen = 0;
    keptPlayer = gPlayerVehicle;
  }
  void TearDown() override {
    killAllSfx();
    resetObjectHitSound();
    setGameSoundHooks(SGameSoundHooks{});
    gPlayerVehicle = keptPlayer;
    SoundTest::TearDown();
  }
  static void name(CBox& object, const char* sound) { std::strcpy(object.props->soundEffectWavName, sound); }
  // The sound the hit started, or "" when none started.
  static std::string hit(const CBox& object, float strength) {
    // Comparing names would miss a restart of the same sample, so the count of start requests is
    // used.
    const uint32_t asks = lastStartedSfx().asks;
    playObjectHitSound(&object, strength);
    return lastStartedSfx().asks == asks ? std::string() : std::string(lastStartedSfx().name);
  }
  // Static because the hook lambdas capture nothing and so cannot reach a fixture member.
  static inline int gSplitScreen = 0;
  CVehicle* keptPlayer = nullptr;
};

// For an ordinary object the strength is capped at 1, the volume is (5 * strength + 0.8) * 2 and
// the frequency 1 + strength / 4. Strength 0.5 gives 6.6 and 1.125; strength 2 counts as 1 and
// gives 11.6 and 1.25. Special names choose a sample instead of naming one, and a tree's choice
// depends on strength. Foliage, rolling objects and cones have fixed volumes.
TEST_F(ImpactSounds, StrengthNameAndVolume) {
  struct Case {
    const char* sound;
    float strength;
    const char* played;  // "" nothing
    float volume, frequency;
  } cases[] = {
      {"crate.wav", 0.29f, "", 0, 0},
      {"crate.wav", 0.5f, "crate.wav", (5 * 0.5f + 0.8f) * 2, 1.125f},
      {"crate.wav", 2.0f, "crate.wav", (5 * 1.0f + 0.8f) * 2, 1.25f},
      {"IAMATREE", 0.5f, "decay-tree.wav", (5 * 0.5f + 0.8f) * 2, 1.125f},
      {"iamatree", 2.0f, "stump.wav", (5 * 1.0f + 0.8f) * 2, 1.25f},
      {"IAMFOLIAGE", 0.6f, "foliage", 0.25f * 2, 1.0f},
      {"IAMROLLING", 0.6f, "roll2.wav", 10.0f * 2, 1.0f},
      {"COCONE.WAV", 0.6f, "COCONE.WAV", 6.0f * 2, 1.15f},
      {"", 1.0f, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sound << " " << c.strength);
    CCollide object(1);
    name(object, c.sound);
    const std::string played = hit(object, c.strength);
    // Foliage picks one of two samples, so either is accepted.
    if (std::string(c.played) == "foliage") EXPECT_TRUE(played == "foliage2.wav" || played == "foliage3.wav") << played;
    else EXPECT_EQ(played, c.played);
    // After a refused hit the last started sound belongs to an earlier case, so its options say
    // nothing about this one.
    if (played.empty()) continue;
    const SfxOptions& options = lastStartedSfx().options;
    EXPECT_FLOAT_EQ(options.volume, c.volume);
    EXPECT_FLOAT_EQ(options.frequency, c.frequency);
    EXPECT_FLOAT_EQ(options.refDist, 40.0f);
    EXPECT_FLOAT_EQ(options.minDist, 25.0f);
    EXPECT_FLOAT_EQ(options.maxDist, 3000.0f);
    EXPECT_EQ(options.positionSource, &object.wPos.x) << "follows the object";
    // The sound reads its position from inside the local object, so it is stopped before that
    // object goes out of scope.
    killAllSfx();
    resetObjectHitSound();  // the next case's object may take this one's address
  }
}

TEST_F(ImpactSounds, ThePlayersTruckIsQuieter) {
  CVehicle& truck = CSituation::vehicles[0];
  gPlayerVehicle = &truck;
  name(truck, "abmetal.wav");
  EXPECT_EQ(hit(truck, 0.5f), "abmetal.wav");
  // The player's own truck gets 1.8 at strength 0.5, where a crate gets 6.6.
  EXPECT_FLOAT_EQ(lastStartedSfx().options.volume, (0.5f + 0.4f) * 2);
}

TEST_F(ImpactSounds, OnlyObjectsNearAListenerCameraSound) {
  CCollide object(1);
  name(object, "crate.wav");
  object.wPos = {317.0f, 0.0f, 0.0f};  // 100489 squared feet from view 1
  EXPECT_EQ(hit(object, 1.0f), "");
  // 316 squared is 99856, inside the reach, while the 317 ft above falls outside it.
  object.wPos = {316.0f, 0.0f, 0.0f};
  EXPECT_EQ(hit(object, 1.0f), "crate.wav");
  killAllSfx();
  // Without the reset, the hit at 316 ft would still be remembered and the silence expected next
  // could come from that instead of from the distance.
  resetObjectHitSound();
  object.wPos = {700.0f, 0.0f, 0.0f};  // 300 ft from view 2
  EXPECT_EQ(hit(object, 1.0f), "");
  // The object is 700 ft from view 1 but 300 ft from view 2, or 90000 squared feet, so it is heard
  // once the second camera counts.
  gSplitScreen = 1;
  EXPECT_EQ(hit(object, 1.0f), "crate.wav") << "the nearer of the two cameras";
}

// The steps build on each other, so nothing is reset between them. While a sound plays, its own
// object is refused even at a greater strength, and another object must hit harder than the last
// 0.8. The 0.9 hit then becomes the strength to compare with.
TEST_F(ImpactSounds, OneImpactAtATime) {
  CCollide first(1), second(1);
  name(first, "crate.wav");
  name(second, "crate.wav");
  ASSERT_EQ(hit(first, 0.8f), "crate.wav");
  const SfxHandle firstSound = lastStartedSfx().handle;
  ASSERT_EQ(isSfxPlaying(firstSound), 1);
  EXPECT_EQ(hit(first, 1.0f), "") << "the same object is not restarted while its sound plays";
  EXPECT_EQ(hit(second, 0.5f), "") << "a weaker hit does not replace it";
  EXPECT_EQ(hit(second, 0.9f), "crate.wav") << "a stronger one does";
  EXPECT_EQ(isSfxPlaying(firstSound), 0) << "the previous impact is killed";
  // Stopping the sound does not clear the remembered strength: half of 0.9 is 0.45, so 0.44 is
  // refused and 0.45 is just enough.
  killAllSfx();
  EXPECT_EQ(hit(second, 0.44f), "") << "below half the last strength after it ended";
  EXPECT_EQ(hit(second, 0.45f), "crate.wav");
}

TEST_F(ImpactSounds, AnImpactsOptionsAreItsOwn) {
  CCollide object(1);
  name(object, "crate.wav");
  ASSERT_EQ(hit(object, 0.5f), "crate.wav");
  // A plain start right after an impact shows that the volume and the position source were set for
  // the impact alone.
  startSfx("after.wav");
  EXPECT_FLOAT_EQ(lastStartedSfx().options.volume, 1.0f) << "the next sound starts at full volume";
  EXPECT_EQ(lastStartedSfx().options.positionSource, nullptr);
  startSfx("before.wav");
  // A null object is ignored, so the marker sound started just before remains the last one.
  playObjectHitSound(nullptr, 1.0f);
  EXPECT_STREQ(lastStartedSfx().name, "before.wav");
}

TEST_F(ImpactSounds, TheSimulationsImpactsAreTheGameSoundsOnceTheGameRegistersThem) {
  // The contact code asks through its hook (sim_hooks.h); before the game's
  // registration nothing sounds, after it a tree's crown rustles.
  CCollide tree(1);
  name(tree, "IAMFOLIAGE");
  // The hook is emptied first so that the silent half of the test does not depend on what ran
  // earlier.
  setObjectHitSoundHook(nullptr);
  uint32_t asks = lastStartedSfx().asks;
  objectHitSound(&tree, 0.6f);
  EXPECT_EQ(lastStartedSfx().asks, asks);
  registerGameSoundHooks();
  asks = lastStartedSfx().asks;
  objectHitSound(&tree, 0.6f);
  ASSERT_NE(lastStartedSfx().asks, asks);
  const std::string played = lastStartedSfx().name;
  EXPECT_TRUE(played == "foliage2.wav" || played == "foliage3.wav") << played;
  // Hooks belong to the whole program, not the fixture, and TearDown does not clear these two.
  setObjectHitSoundHook(nullptr);
  setVehicleSfxEventHook(nullptr);
}

}  // namespace
