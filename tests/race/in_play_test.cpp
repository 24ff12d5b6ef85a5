/*
 * Drives a race one frame at a time with scripted input and checks the globals it leaves behind:
 * the race clock, controls, display flags, profile settings, messages and sounds. A test presses
 * keys on gKey or queues characters with type(), and nothing is acted on until it calls
 * inPlayFrameStep(), handleRaceKeys() or checkTypedCodes(). InPlay's constructor puts the shared
 * globals into a known state before each test. It also makes a temporary folder the current one,
 * which is where the simulation dump writes simData.txt. RaceMuteKey builds on it by putting a
 * recording device behind the sound system.
 */
#include "race/in_play.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/system/input_state.h"
#include "net/net_game.h"
#include "one_profile.h"
#include "race/game_frame.h"
#include "race/game_menus.h"
#include "race/game_message.h"
#include "race/key_bindings.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/race_loop.h"
#include "render/texture_list.h"
#include "world/sim_data.h"
#include "sim/simulation.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/sound_fixtures.h"
#include "sound/sound_internal.h"
#include "sound/sound_output.h"
#include "support/temp_dir.h"
#include "support/scoped_message_table.h"
#include "ui/key_state.h"
#include "world/ground.h"
#include "world/situation.h"
#include "scene/scrub.h"
#include "scene/view.h"
#include "world/world_test_support.h"

namespace {

// The frame clock counts 65536 units to the second, so 1024 is a frame of 1/64 second. The keypad
// test replaces it with a longer frame to get round distances.
constexpr int32_t kInPlayFrame = 1024;

// One truck, the player's, on an empty course; a scripted key table, typed
// characters and frame clock.
class InPlay : public ::testing::Test {
 protected:
  InPlay() : inDir(dir.path()) {
    gGround->init();
    // A fresh default profile: the race object keeps the ones it holds, and
    // the keys here change the profile's display settings.
    clearProfilesAndTrucks();
    gRace.init();
    gGameMessages.clear();
    // The same truck has to be known in three places: slot 0 of the situation, the player's
    // vehicle and the truck the main view watches. v points into the situation and owns nothing.
    v = &gSituation.vehicles[0];
    gSituation.vehicleCount = 1;
    gPlayerVehicle = v;
    v->control = 1;
    gMainView.vehicle = v;
    gSimList.count = 0;
    clearKeyTables();
    clearTypedKeys();
    clearTypedCodeHistory();
    gFrameTime = kInPlayFrame;
    // 0 means no menu is open. The tests of keys depend on it, since an open menu keeps the frame
    // step and handleRaceKeys() from reading them.
    gInGameMenuMode = 0;
    gRaceRunning = 1;
    gCheatMode = 0;
    gShowNames = 0;
    gDebugReadout = 0;
    gNormalDisplay = 1;
    gShowNetStats = 0;
    gDenseScrub = 0;
    gNetGame.role = 0;
    racetime = 0.0f;
    raceType = 2;  // a circuit race: the race clock runs with the simulation
  }
  // The body runs before the members are destroyed, so the situation and the temporary folder
  // still exist here. A test that changes a global which neither this nor the constructor sets,
  // such as the team count or the texture list, has to put it back itself.
  ~InPlay() override {
    clearKeyTables();
    clearTypedKeys();
    gFrameTime = 0;
    gRaceRunning = 0;
    gCheatMode = 0;
    gDenseScrub = 0;
    gNetGame.role = 0;
    raceType = 0;
    racetime = raceStartTime = 0.0f;
    gMainView.vehicle = nullptr;
    clearProfilesAndTrucks();
    gGround->kill();
  }
  // Only queues the characters; checkTypedCodes() has to be called afterwards for a code to take
  // effect. The cast keeps characters above 127 from turning negative where char is signed.
  static void type(const std::string& text) {
    for (char c : text) pushTypedKey(static_cast<unsigned char>(c));
  }
  static std::string word(int code) {
    // Room for the longest word the first test allows, 20 letters, and its terminating zero.
    char text[32];
    typedCodeWord(code, text, sizeof text);
    return text;
  }

  // inDir is built from dir.path(), so dir must be declared before it. Members are destroyed in
  // reverse order, so inDir also goes while the folder still exists.
  TempDir dir;
  ScopedCurrentFolder inDir;
  CleanSituation clean;
  CVehicle* v = nullptr;
};

TEST_F(InPlay, NineDistinctCodeWordsOfCapitalLettersKeptOutOfPlainView) {
  for (int code = 1; code <= kTypedCodeCount; ++code) {
    SCOPED_TRACE(code);
    const std::string w = word(code);
    // Checked first because an empty word would pass the letter loop below without a single letter
    // being looked at.
    ASSERT_FALSE(w.empty());
    EXPECT_LE(w.size(), 20u);
    for (char c : w) EXPECT_TRUE(c >= 'A' && c <= 'Z');
    // Comparing with the lower codes only is enough: each pair is met once, when the higher code
    // of the two has its turn.
    for (int other = 1; other < code; ++other) EXPECT_NE(word(other), w);
  }
  EXPECT_EQ(word(0), "");
  EXPECT_EQ(word(10), "");
}

TEST_F(InPlay, FrozenTheTruckTakesNoControlsAndTheSimulationStopsButTheKeysWork) {
  // A step with the race running comes first, to show that the clock does move. Without it, an
  // unchanged clock after the freeze would prove nothing.
  inPlayFrameStep();
  EXPECT_GT(racetime, 0.0f) << "running, the simulation advances";
  const float clock = racetime;
  gRaceRunning = 0;
  gKey->press(keyAccelerate);
  gKey->press(keyNames);
  gKey->press(keyMap);
  inPlayFrameStep();
  EXPECT_EQ(racetime, clock) << "frozen, it does not";
  EXPECT_EQ(v->eng.Throttle, 0.0f) << "nor are the controls read";
  EXPECT_EQ(gShowNames, 1) << "the display toggles still work";
  // The map is on in a fresh profile, so one toggle leaves 0.
  EXPECT_EQ(gRace.getMyMap(0), 0);
  type(word(1));
  checkTypedCodes();
  EXPECT_EQ(gDebugReadout, 1) << "and the typed codes";
}

TEST_F(InPlay, FrozenTheKeypadMovesAndTurnsTheWatchedTruck) {
  gRaceRunning = 0;
  // 65536 / 4 is 16384 units. Each distance below is a speed times 0.25 s: 128 ft/s moves the
  // truck 32 ft, from z = 100 to 132.
  gFrameTime = 65536 / 4;  // a quarter second
  v->wPos = CVector(100.0f, 10.0f, 100.0f);
  gKey->press(0x48);  // keypad 8: forward, 128 ft/s
  inPlayFrameStep();
  EXPECT_FLOAT_EQ(v->wPos.z, 132.0f);
  gKey->release(0x48);
  // Shift raises the speed to 8 * 128 = 1024 ft/s, which is 256 ft in this frame. The forward key
  // was released before, so the truck is only asked to climb.
  gKey->press(0x2A);  // Shift: 8 times faster
  gKey->press(0x10);  // Q: up
  inPlayFrameStep();
  EXPECT_FLOAT_EQ(v->wPos.y, 10.0f + 256.0f);
  clearKeyTables();
  gKey->press(0x51);  // keypad 3: heading up by pi/2 a second
  inPlayFrameStep();
  // A quarter second at pi/2 a second turns the heading by about 0.3927 radians.
  EXPECT_NEAR(v->wOrient.y, 1.5708f / 4.0f, 1e-5f);
  // Turned, forward follows the heading.
  clearKeyTables();
  // The heading is set outright, not reached by turning, so the expected direction is exact. At
  // heading 0 forward was +z; at pi/2 it is +x, so the 32 ft go to x and z stays.
  v->wOrient = CVector(0.0f, 1.5707964f, 0.0f);
  const CVector before = v->wPos;
  gKey->press(0x48);
  inPlayFrameStep();
  EXPECT_NEAR(v->wPos.x, before.x + 32.0f, 1e-3f);
  EXPECT_NEAR(v->wPos.z, before.z, 1e-3f);
}

TEST_F(InPlay, DisplayKeysToggleOnceAPressAndTheDashboardWaitsForTheControlKey) {
  gKey->press(keyDashboard);
  inPlayFrameStep();
  EXPECT_EQ(gRace.getMyDash(0), 2) << "1 to 2";
  // Pressing again without a release counts as a new press, which lets the tests tap a key
  // repeatedly with press() alone.
  gKey->press(keyDashboard);
  inPlayFrameStep();
  EXPECT_EQ(gRace.getMyDash(0), 0) << "2 wraps to 0";
  gKey->press(keyDashboard);
  gKey->press(keyControl);
  inPlayFrameStep();
  EXPECT_EQ(gRace.getMyDash(0), 0) << "nothing while the control key is held";
  // Drops the held control key, and with it the dashboard press it blocked, so that neither
  // reaches the next steps.
  clearKeyTables();
  for (int* key : {&keyFinder, &keyPitboard, &keyNames}) gKey->press(*key);
  inPlayFrameStep();
  // A second toggle here would put gShowNames back to 0, so the check for 1 below also shows that
  // one press acts once.
  inPlayFrameStep();  // the presses were consumed
  EXPECT_EQ(gRace.getMyFinder(0), 0);
  EXPECT_EQ(gRace.getMyOverlay(0), 0);
  EXPECT_EQ(gShowNames, 1);
}

TEST_F(InPlay, TheFreezeKeyNeedsCheatModeAndTheControlKey) {
  gKey->press(0x15);  // Y
  gKey->press(keyControl);
  inPlayFrameStep();
  EXPECT_EQ(gRaceRunning, 1) << "no cheat mode";
  gCheatMode = 1;
  // Y is not pressed again: the step without cheat mode left the press in place, and this step
  // acts on it.
  inPlayFrameStep();
  EXPECT_EQ(gRaceRunning, 0);
  EXPECT_EQ(gRace.getMileageFrozen(), 1);
  EXPECT_EQ(gKey->isDown(0x15), 0) << "Y cleared";
  // Only Y needs a new press, because the freeze cleared it while the control key is still down
  // from the start of the test.
  gKey->press(0x15);
  inPlayFrameStep();
  EXPECT_EQ(gRaceRunning, 1);
}

TEST_F(InPlay, NoKeysWhileAMenuIsOpenButTheSimulationGoesOn) {
  gInGameMenuMode = 6;  // the chat line does not pause
  gKey->press(keyAccelerate);
  gKey->press(keyNames);
  inPlayFrameStep();
  EXPECT_GT(racetime, 0.0f);
  // Throttle staying at 0 shows the accelerator was not read, although the clock above shows that
  // the simulation ran in the same step.
  EXPECT_EQ(v->eng.Throttle, 0.0f);
  EXPECT_EQ(gShowNames, 0);
  gKey->press(keyHeadlights);
  // The race keys have a handler of their own, so it is checked separately for the same rule about
  // open menus.
  handleRaceKeys();
  EXPECT_EQ(v->lightsMode, 0);
}

TEST_F(InPlay, TypedCodesToggleEachTimeAndFireAtTheEndOfLongerText) {
  type(word(2));
  checkTypedCodes();
  EXPECT_EQ(gNormalDisplay, 0);
  type(word(2));
  checkTypedCodes();
  EXPECT_EQ(gNormalDisplay, 1) << "typed twice, toggled twice";
  // The word is recognised by the last characters typed, so anything may stand before it.
  type("hello " + word(3));
  checkTypedCodes();
  EXPECT_EQ(gShowNetStats, 1) << "a longer text ending with the word";
  std::string lower = word(3);
  // The shift from capital to small letter works only for A to Z, which the first test guarantees
  // for every code word.
  for (char& c : lower) c = char(c - 'A' + 'a');
  type(lower);
  checkTypedCodes();
  EXPECT_EQ(gShowNetStats, 0) << "the case of the typing does not matter";
  // Code 4: the dense scrub, four times the points of a tile (a level-3 tile shows 32, not 8).
  type(word(4));
  checkTypedCodes();
  EXPECT_EQ(gDenseScrub, 1);
  EXPECT_EQ(scrubPointCount(3), 32);
  type(word(4));
  checkTypedCodes();
  EXPECT_EQ(gDenseScrub, 0);
  EXPECT_EQ(scrubPointCount(3), 8);
  const std::string w = word(1);
  // Puts an x before the last letter, so a word ABCD would be typed as ABCxD. The last letter is
  // right but the ones before it no longer line up.
  type(w.substr(0, w.size() - 1) + "x" + w.back());
  checkTypedCodes();
  EXPECT_EQ(gDebugReadout, 0) << "a wrong letter inside breaks the word";
  EXPECT_FALSE(isTypedKeyWaiting()) << "every typed character is taken";
}

TEST_F(InPlay, CheatCodesNeedCodeFiveAndNoNetworkGame) {
  // An amount other than the million that code 6 gives, so that both the refusal here and the gift
  // later can be seen.
  gRace.setMyMoney(0, 100);
  type(word(6) + word(7));
  checkTypedCodes();
  EXPECT_EQ(gRace.getMyMoney(0), 100) << "codes 6 to 9 wait for code 5";
  EXPECT_EQ(gAllMissionsAvailable, 0);

  gNetGame.role = 2;
  type(word(5));
  checkTypedCodes();
  EXPECT_EQ(gCheatMode, 0) << "code 5 does nothing in a network game";
  // Makes another sound the last one started, so that finding the click afterwards proves the code
  // played it.
  startSfx("marker.wav");
  type(word(1));
  checkTypedCodes();
  EXPECT_EQ(gDebugReadout, 1) << "codes 1 to 4 still work";
  EXPECT_STREQ(lastStartedSfx().name, "chkclick.wav") << "code 1 clicks";
  gNetGame.role = 0;

  // The constructor turned the names off, so they are turned on here to let code 5 be seen
  // clearing them.
  gShowNames = 1;
  setNextSfxVol(1.0f);
  startSfx("marker.wav");
  type(word(5));
  checkTypedCodes();
  EXPECT_EQ(gCheatMode, 1);
  EXPECT_STREQ(lastStartedSfx().name, "chkclick.wav") << "code 5 clicks";
  EXPECT_EQ(gShowNames, 0) << "the display is cleared";
  EXPECT_EQ(gRace.getMyMap(0), 0);
  EXPECT_EQ(gRace.getMyFinder(0), 0);
  EXPECT_EQ(gRace.getMyOverlay(0), 0);
  EXPECT_EQ(gRace.getMyDash(0), 0);
  EXPECT_EQ(gRace.getMileageFrozen(), 1);

  // Words 6 and 7 have to be typed afresh: what was typed before cheat mode was refused, not saved
  // up for later.
  type(word(6));
  checkTypedCodes();
  EXPECT_EQ(gRace.getMyMoney(0), 1000000);
  EXPECT_EQ(v->hornOn, 1);
  // Messages are numbered from 0 in the order they were posted, so count - 1 is the newest.
  const SGameMessage* message = gGameMessages.getMessage(gGameMessages.getCount() - 1);
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->text, "You now have $1,000,000!");
  EXPECT_EQ(message->type, 0x80u);
  type(word(7));
  checkTypedCodes();
  EXPECT_EQ(gAllMissionsAvailable, 1);
  type(word(9));
  checkTypedCodes();
  EXPECT_EQ(v->ap.autopilot, 1);
  // The fixture does not reset this flag, so it is put back here for the tests that follow.
  gAllMissionsAvailable = 0;
}

// Code 8 gives the profile the best standing with every racing team before
// its message and horn.
TEST_F(InPlay, CodeEightBefriendsEveryTeam) {
  const int teams = gRace.teamCount;
  gRace.teamCount = 3;
  // The teams start at 0, -0.25 and -0.5. All differ from the 1.0 expected below, so a team the
  // code skipped would show.
  for (int t = 0; t < 3; ++t) gRace.setMyTeamRating(0, t, -0.25f * float(t));
  // Set directly in place of typing code 5, which would also clear the display and play a click.
  gCheatMode = 1;
  type(word(8));
  checkTypedCodes();
  for (int t = 0; t < 3; ++t) EXPECT_EQ(gRace.getMyTeamRating(0, t), 1.0f) << "team " << t;
  const SGameMessage* message = gGameMessages.getMessage(gGameMessages.getCount() - 1);
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->text, "Everyone wants to be your friend.");
  EXPECT_EQ(v->hornOn, 1);
  gRace.teamCount = teams;
}

// The clicks of codes 1 and 5 are heard alike wherever the camera is and
// play once, with flags 1 whatever the next sound was to have (a pending
// loop flag does not make the click loop); the next sound's options are as
// they were before.
TEST_F(InPlay, CodeClicksPlayNonPositionalAndLeaveTheNextSoundAsItWas) {
  // Three sets of pending flags with two codes make six rounds, and the click must come out the
  // same in each.
  for (int pending : {0, int(kSfxLoop), int(kSfxLoop | kSfxNonPositional)}) {
    for (int code : {1, 5}) {
      SCOPED_TRACE(testing::Message() << "code " << code << ", pending flags " << pending);
      setNextSfxFlags(pending);
      setNextSfxVol(0.5f);
      type(word(code));
      checkTypedCodes();
      EXPECT_STREQ(lastStartedSfx().name, "chkclick.wav");
      EXPECT_EQ(lastStartedSfx().options.flags, 1);
      // Starting an ordinary sound is how the pending options are read back: it takes whatever
      // flags and volume the click left for the next one.
      startSfx("marker.wav");
      EXPECT_EQ(lastStartedSfx().options.flags, pending) << "the options are restored";
      EXPECT_EQ(lastStartedSfx().options.volume, 0.5f);
    }
  }
  // The next sound's options outlive the test and the fixture does not touch them, so they are set
  // back to no flags and full volume.
  setNextSfxFlags(0);
  setNextSfxVol(1.0f);
  gDebugReadout = 0;
}

TEST_F(InPlay, TheSimulationDumpAppendsOrPostsAMessage) {
  v->xm.maxGear = 9;  // every gear named in the gear-ratio line
  gKey->press(0x1D);
  gKey->press(0x24);  // left Ctrl + J
  inPlayFrameStep();
  const std::string text = dir.read("simData.txt");
  // Position 0 means the file opens with this line, so nothing was written before it.
  EXPECT_EQ(text.find("\nSTART " + std::string(60, '#') + "\n"), 0u);
  EXPECT_NE(text.find("\n>>> Sim data   Build date: "), std::string::npos);
  EXPECT_NE(text.find("**********************CONTROLS*************************************\n"), std::string::npos);
  EXPECT_NE(text.find("control\nplayer\n"), std::string::npos);
  EXPECT_NE(text.find("Front Right on Ground?\n"), std::string::npos);
  EXPECT_NE(text.find("Rear  Left bforce\n"), std::string::npos);
  EXPECT_NE(text.find("\nxm.gear_ratio[] - Park/Reverse/Neutral/1st/2nd/3rd/4th/5th/6th\n"), std::string::npos);
  EXPECT_NE(text.find("\nEND " + std::string(60, '#') + "\n"), std::string::npos);
  dumpSimData();
  // No frame is stepped between the two dumps, so the second describes the same state and is
  // expected to have the same length.
  EXPECT_EQ(dir.read("simData.txt").size(), 2 * text.size()) << "appended";

  // A folder in the file's place: the race goes on with a message.
  std::filesystem::remove(std::filesystem::path(dir.path()) / "simData.txt");
  // A file cannot be opened for writing where a folder has its name, which forces the failure. The
  // file from the dumps above had to be removed first, since the name was taken.
  std::filesystem::create_directory(std::filesystem::path(dir.path()) / "simData.txt");
  const int before = gGameMessages.getCount();
  dumpSimData();
  ASSERT_EQ(gGameMessages.getCount(), before + 1);
  // The count taken before the dump is also the index of the message the dump adds.
  EXPECT_STREQ(gGameMessages.getMessage(before)->text, "Unable to create simData.txt");
}

// The dump's failure message goes through the message table; a translation
// that asks for other values than the text is not used as its format.
TEST_F(InPlay, TheDumpsFailureMessageIsTranslatedWhenItsTranslationFitsTheText) {
  std::filesystem::create_directory(std::filesystem::path(dir.path()) / "simData.txt");
  const struct {
    const char* translation;
    const char* shown;
  } cases[] = {{"Creation impossible : %s", "Creation impossible : simData.txt"},
               {"Creation impossible : %s %s", "Unable to create simData.txt"},
               {"Creation impossible : %d", "Unable to create simData.txt"}};
  // The text supplies one string. A translation with two %s would read a value that was never
  // passed, and one with %d would read a string as a number, so both fall back to the English
  // text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.translation);
    const ScopedMessageTable table(std::vector<SMessagePair>{{"Unable to create %s", c.translation}});
    const int before = gGameMessages.getCount();
    dumpSimData();
    ASSERT_EQ(gGameMessages.getCount(), before + 1);
    EXPECT_STREQ(gGameMessages.getMessage(before)->text, c.shown);
  }
}

// The graphics line reports the renderer settings' mip-map mask through the
// registered reader: any size mip-mapped is On.
TEST_F(InPlay, TheSimulationDumpReportsTheMipMapMaskTheReaderGives) {
  int (*const registered)() = mipMapFlagReader();
  const struct {
    int (*reader)();
    const char* shown;
  } cases[] = {
      {[] { return 65535; }, "On"}, {[] { return 256; }, "On"}, {[] { return 0; }, "Off"}, {nullptr, "Off"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // The dump appends, so a line left from the round before could satisfy the search. In the
    // first round there is no file, and remove() then just returns false.
    std::filesystem::remove(std::filesystem::path(dir.path()) / "simData.txt");
    setMipMapFlagReader(c.reader);
    dumpSimData();
    EXPECT_NE(dir.read("simData.txt").find("  MipMap: " + std::string(c.shown) + "  Detail: "), std::string::npos);
  }
  // The reader is shared by the whole program, so the one found at the start is registered again.
  setMipMapFlagReader(registered);
}

// The garage section gives the player's tuning in hundredths (rounded; the
// front/rear pairs as 100 - v and v) and the shocks and suspension travel
// as fractions; the track section names the surface under the truck.
TEST_F(InPlay, TheSimulationDumpGivesTheTuningAndNamesTheSurface) {
  // A truck model that comes with every part that frees a setting.
  const char* const codes[] = {"RaceSprings", "Racegearbox", "BrakeBiasController", "RaceTransferCase"};
  gPartsCatalogue.clear();
  gPartsCatalogue.partCount = 4;
  gRace.truckCount = 1;
  STruckInfo& model = gRace.trucks[0];
  model = STruckInfo{};
  std::strcpy(model.fileName, "tuned.trk");
  model.stockPartCount = 4;
  // Part i of the catalogue gets code i, and the model lists it among its stock parts by that
  // index.
  for (int i = 0; i < 4; ++i) {
    std::strcpy(gPartsCatalogue.parts[i].code, codes[i]);
    model.stockParts[i] = i;
  }
  SProfile& profile = gRace.currentProfile(0);
  // The profile drives model 0 and has no parts of its own, so the settings are freed by the
  // model's stock parts alone.
  profile.truckType = 0;
  profile.stockTruck.truckIndex = 0;
  profile.stockTruck.partCount = 0;
  gRace.setMySprings(0, 0.3f);
  gRace.setMyTransferGear(0, 0.71f);
  gRace.setMyBrakeBalance(0, 0.64f);
  gRace.setMyTorqueSplit(0, 0.2f);
  // 0.456 is 45.6 hundredths and is shown as 46, which tells rounding from cutting off.
  gRace.setMyHandling(0, 0.456f);
  gRace.setMyShocks(0, 0.25f);
  gRace.setMySuspensionTravel(0, 0.8f);
  // Every tile gravel; the truck high above any water.
  const int savedTextures = gTextureList.count;
  const int32_t savedSurface = gTextureList.surfaceTypes[0];
  gTextureList.count = 1;
  gTextureList.surfaceTypes[0] = 700;
  v->wPos = CVector(100.0f, 1000.0f, 200.0f);

  dumpSimData();
  // The dump is already written, so the shared texture list can be put back before the text is
  // checked.
  gTextureList.count = savedTextures;
  gTextureList.surfaceTypes[0] = savedSurface;
  const std::string text = dir.read("simData.txt");
  // Two examples of the pairs: brake balance 0.64 gives 100 - 64 = 36 front and 64 rear, and
  // torque split 0.2 gives 80 and 20.
  EXPECT_NE(text.find("  GType: Gravel\n"), std::string::npos);
  EXPECT_NE(text.find("**********************GARAGE/DASH*************************************\n"
                      "Suspension: 30\n"
                      "Axle Ratio: 71\n"
                      "Brake Balance: F36/64R\n"
                      "Torque Split: F80/20R\n"
                      "Handling Balance: 46\n"
                      "Shocks: 0.25\n"
                      "Suspension Travel: 0.80\n"
                      "dash\n"),
            std::string::npos)
      << text;
}

TEST_F(InPlay, RaceKeysHeadlightsMuteAndChat) {
  gKey->press(keyHeadlights);
  handleRaceKeys();
  // The switch goes from 0 straight to 2 and back to 0.
  EXPECT_EQ(v->lightsMode, 2);
  gKey->press(keyHeadlights);
  handleRaceKeys();
  EXPECT_EQ(v->lightsMode, 0);
  gKey->press(keyHeadlights);
  gKey->press(keyControl);
  handleRaceKeys();
  EXPECT_EQ(v->lightsMode, 0) << "not with the control key";
  clearKeyTables();

  gKey->press(0x1D);
  gKey->press(0x32);  // left Ctrl + M
  handleRaceKeys();
  EXPECT_EQ(isSoundMuted(), 1);
  // Only M is pressed again, as left Ctrl is still held from the first time.
  gKey->press(0x32);
  handleRaceKeys();
  EXPECT_EQ(isSoundMuted(), 0);

  gKey->press(keyChat);
  handleRaceKeys();
  EXPECT_EQ(gInGameMenuMode, 0) << "no chat line without a network game";
  gNetGame.role = 1;
  // The same key now opens the chat line, as mode 6, because a network role is set.
  gKey->press(keyChat);
  handleRaceKeys();
  EXPECT_EQ(gInGameMenuMode, 6);
}

}  // namespace

// The race heard through a recording output device; the sound system is left
// unmuted and without a device afterwards.
class RaceMuteKey : public InPlay {
 protected:
  RaceMuteKey() {
    // Whatever device was there is closed before the recording one takes its place, and the mute
    // is cleared so that each test starts audible.
    closeSoundDevice();
    setSoundMute(0);
    gSoundDevice = &device;
  }
  ~RaceMuteKey() override {
    triggerInGameMenu(0);
    // The sound is stopped while the device is still attached. The device is a member and is
    // destroyed after this body, so the sound system has to let go of it here.
    gSound.stop();
    closeSoundDevice();
    setSoundMute(0);
  }
  static void pressMuteKey() {
    gKey->press(0x1D);  // left Ctrl
    gKey->press(0x32);  // M
    handleRaceKeys();
    // Ctrl is let go again so that it is not held down for the keys a test presses next.
    gKey->release(0x1D);
  }
  CRecordingSoundDevice device;
};

TEST_F(RaceMuteKey, LeftCtrlMUnmutesARaceMutedInTheOptionsAndMutesItAgain) {
  setSoundMute(1);  // the options screen's mute
  // Starting while muted must leave the sound inactive. The unmute below then has to start it, not
  // merely raise a flag.
  gSound.start();
  ASSERT_EQ(isSoundActive(), 0);

  pressMuteKey();
  EXPECT_EQ(isSoundMuted(), 0);
  EXPECT_EQ(isSoundActive(), 1) << "the race is heard again";
  EXPECT_EQ(gSound.started, 1);

  pressMuteKey();
  EXPECT_EQ(isSoundMuted(), 1) << "the key's mute is the one the options show";
  EXPECT_EQ(isSoundActive(), 0);
  EXPECT_EQ(gSound.started, 0);
}

TEST_F(RaceMuteKey, ARaceMutedWithTheKeyStaysSilentWhenTheInGameMenuCloses) {
  gSound.start();
  ASSERT_EQ(gSound.started, 1);
  pressMuteKey();
  ASSERT_EQ(isSoundMuted(), 1);

  // Opening and closing the pause menu is the step under test: resuming the race must respect the
  // mute and not start the sound again.
  triggerInGameMenu(kMenuPause);
  gKey->press(keyEscape);
  EXPECT_TRUE(processInGameMenus());
  ASSERT_EQ(gInGameMenuMode, 0) << "Esc closes the pause menu and resumes the race";
  EXPECT_EQ(isSoundMuted(), 1);
  EXPECT_EQ(isSoundActive(), 0) << "the resumed race starts no sound while muted";
  EXPECT_EQ(gSound.started, 0);

  pressMuteKey();
  EXPECT_EQ(isSoundMuted(), 0);
  EXPECT_EQ(gSound.started, 1) << "the key brings it back";
}
