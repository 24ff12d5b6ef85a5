// The race side of the game's sounds: the listeners placed from the views,
// and the preload of a race's samples with its location rules and trigger
// boxes.
#include "game_sound/race_sounds.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/sound_internal.h"
#include "sound/sound.h"
#include "sound/sound_fixtures.h"
#include "world/box.h"
#include "world/box_properties.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

// Feeds made-up views and world objects to the race's sound code and checks where the listeners
// end up and which samples the preload puts in the cache. The fixture's hooks read their answers
// from SFakeViews, so a test moves a camera, splits the screen or starts a mission by changing
// fields and calling the code again. Preload tests set the level name and fill the situation's box
// list through addObject before preloadRaceSamples, which may rewrite the objects' sound names as
// well as load samples. This function finds a sample by scanning the cache, ignoring case and
// empty entries.
bool isSampleLoaded(const char* name) {
  for (const SfxSample& sample : gSampleCache)
    if (sample.name[0] && strcasecmp(sample.name, name) == 0) return true;
  return false;
}

// The answers the hooks give; views[0] is view 1 and views[1] is view 2.
struct SFakeViews {
  SListenerCamera views[2];
  int split = 0;
  int mission = 0;
};
// The hook lambdas capture nothing, so they reach the running test's views through this pointer.
// It is valid from SetUp until TearDown, which removes the hooks before clearing it.
SFakeViews* gFakeViews = nullptr;

class RaceSounds : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    gFakeViews = &views;
    SGameSoundHooks hooks;
    hooks.viewCamera = [](int view, SListenerCamera& out) {
      // Views count from 1 and the array from 0; the check keeps any other number from indexing
      // outside it.
      if (view != 1 && view != 2) return false;
      out = gFakeViews->views[view - 1];
      return true;
    };
    hooks.splitScreen = [] { return gFakeViews->split; };
    hooks.missionActive = [] { return gFakeViews->mission; };
    setGameSoundHooks(hooks);
    keptBoxCount = gSituation.boxCount;
    std::strcpy(keptName, gSituation.baseName);
    // The list is emptied so that the preload sees only the objects a test adds.
    gSituation.boxCount = 0;
    // With no continuous sounds left over, the first one a test adds is entry 0.
    gSound.clearContinuousSounds();
  }
  void TearDown() override {
    gSituation.boxCount = keptBoxCount;
    std::strcpy(gSituation.baseName, keptName);
    gSound.clearContinuousSounds();
    setGameSoundHooks(SGameSoundHooks{});
    gFakeViews = nullptr;
    SoundTest::TearDown();
  }
  // A world object with an impact sound, in the situation's list.
  CBox& addObject(const char* sound, bool trigger = false) {
    // The fixture owns the object and the situation's list holds a plain pointer to it. Each
    // object has its own allocation, so the reference returned here stays valid when the vector
    // grows, and the object lives until after TearDown has restored the list's count.
    objects.push_back(trigger ? std::unique_ptr<CBox>(new CTriggerBox(1)) : std::unique_ptr<CBox>(new CCollide(1)));
    CBox& object = *objects.back();
    std::strcpy(object.props->soundEffectWavName, sound);
    gSituation.boxes[gSituation.boxCount++] = &object;
    return object;
  }
  SFakeViews views;
  std::vector<std::unique_ptr<CBox>> objects;
  int keptBoxCount = 0;
  char keptName[256] = {};
};

// The truck is at x 10 and the camera at x 100, so the listener's x tells which was used. Modes 0
// and 1 take the vehicle; 2 and 7 take the camera although a vehicle is set.
TEST_F(RaceSounds, TheListenerSitsAtTheVehicleOnlyInTheMountedModes) {
  CVehicle& truck = CSituation::vehicles[0];
  truck.wPos = {10.0f, 20.0f, 30.0f};
  views.views[0].vehicle = &truck;
  views.views[0].position = {100.0f, 5.0f, 0.0f};
  struct Case {
    int mode;
    float x;
  } cases[] = {{0, 10.0f}, {1, 10.0f}, {2, 100.0f}, {7, 100.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    views.views[0].mode = c.mode;
    // Selects the view that updateSoundListener places; other tests can leave it at 2.
    gListenerView = 1;
    updateSoundListener();
    EXPECT_FLOAT_EQ(float(gListeners[0].position[0]), c.x);
  }
}

TEST_F(RaceSounds, SplitScreenSetsTwoListenersFromViewsOneAndTwo) {
  const int keptVehicles = gSituation.vehicleCount;
  // With no vehicles in the race, the update has just the listeners to deal with.
  gSituation.vehicleCount = 0;
  // Mode 5 is not a mounted one, and no vehicle is set, so the camera positions are what the
  // listeners should receive.
  views.views[0].mode = views.views[1].mode = 5;
  views.views[0].position = {1.0f, 2.0f, 3.0f};
  views.views[1].position = {4.0f, 5.0f, 6.0f};
  views.split = 1;
  updateRaceSounds();
  EXPECT_EQ(gListenerCount, 2);
  EXPECT_FLOAT_EQ(float(gListeners[0].position[0]), 1.0f);
  EXPECT_FLOAT_EQ(float(gListeners[1].position[0]), 4.0f);
  // The view number stays at the last one placed, 2 in split screen and 1 again once the screen is
  // whole.
  EXPECT_EQ(gListenerView, 2);
  views.split = 0;
  updateRaceSounds();
  EXPECT_EQ(gListenerCount, 1);
  EXPECT_EQ(gListenerView, 1);
  gSituation.vehicleCount = keptVehicles;
}

// From x 90 the first camera is 90 ft away and the second 10 ft. One screen gives 90 * 90 = 8100
// even though view 2 is nearer; split screen takes the smaller square, 100.
TEST_F(RaceSounds, ImpactReachIsMeasuredFromTheNearerCamera) {
  views.views[0].position = {0.0f, 0.0f, 0.0f};
  views.views[1].position = {100.0f, 0.0f, 0.0f};
  EXPECT_FLOAT_EQ(listenerDistanceSq({90.0f, 0.0f, 0.0f}), 8100.0f);
  views.split = 1;
  EXPECT_FLOAT_EQ(listenerDistanceSq({90.0f, 0.0f, 0.0f}), 100.0f);
}

// A rule can swap an object's sound for another, which rewrites the name on the object itself, or
// skip loading and leave the name alone, as with the bridge at yukon. The last case keeps
// abgate.wav under a level without a rule, showing that ZONA3's swap comes from the location.
TEST_F(RaceSounds, ThePreloadAppliesTheLocationRulesToImpactSounds) {
  struct Case {
    const char* level;
    const char* sound;
    const char* after;  // the object's name afterwards
    const char* loaded; // the sample that must be in the cache, or null
  } cases[] = {
      {"ZONA3", "abgate.wav", "owmetal.wav", "owmetal.wav"},
      {"shtartc", "icecrack.03.wav", "hit-rockwall2.wav", "hit-rockwall2.wav"},
      {"SHTARTC", "ICECRACK.02.WAV", "hit-rockwall2.wav", "hit-rockwall2.wav"},
      {"castle1", "hit-chain.wav", "hit-boulder2.wav", "hit-boulder2.wav"},
      {"yukon", "drive-bridge.wav", "drive-bridge.wav", nullptr},
      {"other", "abgate.wav", "abgate.wav", "abgate.wav"},
  };
  // Every sample exists on disk, so one missing from the cache was skipped by a rule and did not
  // fail to load.
  for (const char* name : {"owmetal.wav", "hit-rockwall2.wav", "hit-boulder2.wav", "drive-bridge.wav", "abgate.wav"})
    writeWav16(name, std::vector<int16_t>(64, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // The cache would otherwise still hold samples from earlier cases and could satisfy a check
    // this case should fail.
    freeAllSamples();
    // Earlier cases' objects stay owned by the fixture but leave the list, so the new one is the
    // only object preloaded.
    gSituation.boxCount = 0;
    std::strcpy(gSituation.baseName, c.level);
    CBox& object = addObject(c.sound);
    preloadRaceSamples();
    EXPECT_STREQ(object.props->soundEffectWavName, c.after);
    if (c.loaded) EXPECT_TRUE(isSampleLoaded(c.loaded));
    else EXPECT_FALSE(isSampleLoaded(c.sound)) << "skipped, not loaded";
  }
}

// Covers both sources of names, world objects and continuous sounds. In each, a sample that cannot
// be loaded is logged and the name becomes empty, while the trigger box with a good sample is
// still collected.
TEST_F(RaceSounds, AMissingSampleIsReportedAndItsNameCleared) {
  std::strcpy(gSituation.baseName, "other");
  writeWav16("gong.wav", std::vector<int16_t>(64, 1));
  CBox& missing = addObject("nothere.wav", true);
  CBox& trigger = addObject("gong.wav", true);
  const float origin[3] = {};
  gSound.addContinuousSoundAt("absent.wav", origin, 1, 1, 20, 1);
  views.mission = 1;
  const std::string log = capturedLog([] { preloadRaceSamples(); });
  EXPECT_NE(log.find("Could not load sample: nothere.wav"), std::string::npos) << log;
  EXPECT_NE(log.find("Could not load sample: absent.wav"), std::string::npos) << log;
  EXPECT_STREQ(missing.props->soundEffectWavName, "");
  EXPECT_STREQ(gSound.continuous[0].sampleName, "");
  ASSERT_EQ(gTriggerBoxSoundCount, 1) << "a trigger box whose sample is missing is not collected";
  // Compared as CBox pointers, the type addObject returns, so both sides are the same kind of
  // address.
  EXPECT_EQ(static_cast<CBox*>(gTriggerBoxSounds[0]), &trigger);
  views.mission = 0;
  // The same boxes are still listed, so the count falling from 1 to 0 shows that each preload
  // starts the collection afresh.
  preloadRaceSamples();
  EXPECT_EQ(gTriggerBoxSoundCount, 0) << "only a mission collects trigger boxes";
}

}  // namespace
