/*
 * Runs the settings code against real INI files in a temporary folder: a test writes or patches
 * the file, repeats the start-up calls, then checks the module globals, the saved text or the
 * messages to the player. Those globals are shared by the whole program, so the fixture snapshots
 * them on construction and puts them back on destruction, and loops over cases usually restore
 * them before each pass. One table of integer keys feeds the snapshot, the round-trip test and the
 * set of keys a save should write, so these stay in step. The later tests deal with profiles,
 * damaged files and saves stopped halfway.
 */
#include "foundation/config/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_hooks.h"
#include "app/startup.h"
#include "foundation/input/controller_manager.h"
#include "foundation/input/truck_force.h"
#include "net/net_game.h"
#include "race/key_bindings.h"
#include "race/race.h"
#include "support/killed_save.h"
#include "support/scoped_message_table.h"
#include "support/temp_dir.h"
#include "scene/ai_life.h"
#include "world/ground.h"
#include "world/weather.h"

namespace {

// Integer settings that are written under their own name. A key with a
// range of allowed values round-trips a value of its own (none of them the
// initial one); the others any number.
struct IntKey {
  const char* section;
  const char* key;
  // Points at the live global, so reading or assigning through the table acts on the program's own
  // setting.
  int* var;
  bool ranged = false;  // only a few values are allowed
  // Has no effect unless ranged is true; the other keys get a number made up in the round-trip
  // test.
  int value = 0;        // the one to round-trip when ranged
};

// SettingsSnapshot::ints follows this table by index. A row added here is at once expected in a
// saved file, saved and restored around each test, and round-tripped. Settings whose reading and
// writing differ, such as firstTimeFlag (read from Game, written in Graphics) and rearViewFlag
// (read but not written), are therefore kept out and handled by hand.
const IntKey kIntKeys[] = {
    {"Graphics", "groundShadowFlag", &groundShadowFlag, true, 0},
    {"Graphics", "airShadowFlag", &airShadowFlag, true, 2},
    {"Graphics", "gamePIXX", &gamePIXX},
    {"Graphics", "gamePIXY", &gamePIXY},
    {"Graphics", "gameBPP", &gameBPP, true, 16},
    {"Graphics", "useDirect3D", &useDirect3D},
    {"Graphics", "reflectionFlag", &reflectionFlag},
    {"Graphics", "truckReflectionFlag", &truckReflectionFlag, true, 3},
    {"Graphics", "waterWakeFlag", &waterWakeFlag},
    {"Graphics", "lensFlareFlag", &lensFlareFlag, true, 0},
    {"Graphics", "headlightFlag", &headlightFlag},
    {"Graphics", "useRandomWeather", &useRandomWeather},
    {"Graphics", "useAGPFlag", &useAGPFlag},
    {"Graphics", "currentBoard", &currentBoard},
    {"Graphics", "drawDetailTexture", &drawDetailTexture},
    {"Graphics", "useBumpMappedWater", &useBumpMappedWater},
    {"Graphics", "bigVisFlag", &bigVisFlag},
    {"Game", "showDemoFlag", &showDemoFlag},
    {"Game", "detailLevel", &detailLevel, true, 1},
    {"Game", "partsFlag", &partsFlag},
    {"Game", "defaultOpponents", &defaultOpponents},
    {"Game", "gViewPan", &gViewPan},
    {"Game", "smokeEffectFlag", &smokeEffectFlag, true, 0},
    {"Game", "tireTrackFlag", &tireTrackFlag, true, 0},
    {"Game", "stickyView", &stickyView},
    {"Game", "stickyViewP", &stickyViewP},
    {"Game", "stickyViewH", &stickyViewH},
    {"Game", "showInfoOverlay", &showInfoOverlay},
    {"Game", "truckDetailFlag", &truckDetailFlag, true, 0},
    {"Game", "newAI", &newAI},
    {"Game", "gUnitFlag", &gUnitFlag},
    {"Game", "gMapRotateFlag", &gMapRotateFlag},
    {"Game", "gComputerDrivers", &gComputerDrivers},
    {"Game", "useRedBookAudio", &useRedBookAudio},
    {"Game", "lapCount", &lapCount, true, 7},
    {"Control", "controllerType", &controllerType, true, 3},
    {"Control", "nullZone", &nullZone},
    {"Control", "swapBrakeAndThrottle", &swapBrakeAndThrottle},
    {"Control", "useThrottleFlag", &useThrottleFlag},
    {"Control", "useRSShifter", &useRSShifter},
    {"Network", "postEnterLeaveMessages", &gNetGame.postEnterLeaveMessages},
    {"Network", "chatClientListFormat", &gNetGame.chatClientListFormat},
    {"Network", "allowedVehicleClasses", &allowedVehicleClasses},
    {"Network", "allowLateJoin", &allowLateJoin},
};

// Every key the writer puts into an empty file, as "Section/key".
std::set<std::string> expectedWrittenKeys() {
  // The set describes a save made with a single profile, which is what a start from an empty file
  // leaves. A file with more profiles would also hold Profile_1 and later sections.
  std::set<std::string> keys;
  for (const IntKey& k : kIntKeys) keys.insert(std::string(k.section) + "/" + k.key);
  // These are not in the table because they are texts, floats, values held inside objects or, for
  // firstTimeFlag, a key that is read from another section than the one it is written in.
  for (const char* k : {"rendererDLLPath", "visibleTiles", "gBigGroundVis", "gBigObjectVis", "firstTimeFlag"})
    keys.insert(std::string("Graphics/") + k);
  for (const char* k : {"weather", "time", "ailife", "language", "currentTrack"})
    keys.insert(std::string("Game/") + k);
  for (const char* k : {"controlSettingsFile", "steeringResponse", "useForceFeedback",
                        "forceFeedbackStrength", "forceFeedbackSpringStrength"})
    keys.insert(std::string("Control/") + k);
  for (int i = 0; i < 32; ++i) keys.insert("Control/buttonFunction" + std::to_string(i));
  // The names come from the binding table itself, so a new binding is expected in the file without
  // a change here.
  for (int i = 0; i < gKeyBindings.count; ++i) keys.insert(std::string("Keys/") + gKeyBindings.names[i]);
  for (const char* k : {"lanPortNumber", "inetPortRangeLo", "inetPortRangeHi"})
    keys.insert(std::string("Network/") + k);
  // The sound system's keys, for the game's three sound channels.
  for (const char* k : {"DeviceName", "Bits", "Channels", "Hz", "AccelEnabled", "MaxSwLatency", "Mute"})
    keys.insert(std::string("Sound/") + k);
  // Gives SfxChannel0Enabled and SfxChannel0Vol up to SfxChannel2Enabled and SfxChannel2Vol.
  for (int i = 0; i < 3; ++i) {
    keys.insert("Sound/SfxChannel" + std::to_string(i) + "Enabled");
    keys.insert("Sound/SfxChannel" + std::to_string(i) + "Vol");
  }
  keys.insert("Players/profileCount");
  keys.insert("Players/currentProfile");
  for (const char* k :
       {"WARNING", "name", "email", "curTruckType", "curCareerTruck", "stt_0_Name", "stt_0_ColorR",
        "stt_0_ColorG", "stt_0_ColorB", "stt_0_Dirtiness", "stt_0_Odometer", "stt_0_PartCount", "careerTruckCount",
        "customTruckCount", "tireCut", "springs", "shocks", "transferGear", "suspensionTravel", "brakeBalance",
        "torqueSplit", "autoShift", "handling", "finder", "map", "dash", "view1", "view2", "view3", "lastView",
        "networkTutorialsOn", "overlay", "conversionUnits", "aiDifficulty", "raceRecord", "team", "seriesCount",
        "racingTeamCount", "missionCount", "missionULCount", "treasure", "cash"})
    keys.insert(std::string("Profile_0/") + k);
  return keys;
}

// "Section/key" of every value line of an INI text, in file order.
std::vector<std::string> keysInFile(const std::string& text) {
  // A vector rather than a set, so that a key standing twice in the file stays visible: callers
  // compare its size with that of a set built from it.
  std::vector<std::string> keys;
  std::istringstream in(text);
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.front() == '[') {
      // Drops the first and last character, so "[Game]" (6 characters) gives the 4 from index 1,
      // "Game". The line has to end with the closing bracket; anything after it would end up in
      // the section name.
      section = line.substr(1, line.size() - 2);
    } else if (size_t eq = line.find('='); eq != std::string::npos) {
      // Splits at the first '=' only, so a value may contain another one. Lines before the first
      // header get an empty section name.
      keys.push_back(section + "/" + line.substr(0, eq));
    }
  }
  return keys;
}

// Every module value the settings touch, so that each test starts from the
// program's initial values and leaves them as it found them.
struct SettingsSnapshot {
  // One value for each row of kIntKeys, in the same order.
  std::vector<int> ints;
  // One key code for each binding of gKeyBindings, in the same order.
  std::vector<int> keys;
  // The copies use the size of these members in both directions, so they must not be larger than
  // the globals they mirror.
  char renderer[256], language[7];
  float bigGround, bigObject, steering;
  CWeather weather;
  CAILife aiLife;
  CGround ground;
  CRace race;
  CTruckForce force;
  CNetGame net;
  Joystick::CManager controllers;
  int buttons[32], defButtons[32], keyDefaults[kKeyBindingCount];
  // Plain integers that kIntKeys leaves out because they are checked separately or are not written
  // under the section they are read from.
  int rearView, firstTime, lanPort, portLo, portHi;

  // May be called again on the same object: the two vectors are emptied first, otherwise old
  // values would stay in front and the indices would no longer match the tables.
  void take() {
    ints.clear();
    for (const IntKey& k : kIntKeys) ints.push_back(*k.var);
    keys.clear();
    for (int i = 0; i < gKeyBindings.count; ++i) keys.push_back(*gKeyBindings.keys[i]);
    // Copies the whole buffer, not just the text up to its terminator, so that restoring gives
    // back the same bytes.
    std::memcpy(renderer, rendererDLLPath, sizeof renderer);
    std::memcpy(language, gLanguage, sizeof language);
    bigGround = gBigGroundVis;
    bigObject = gBigObjectVis;
    steering = steeringResponse;
    weather = gWeather;
    aiLife = gAILife;
    // gGround is a pointer, so this copies the object it points to. Copying the pointer would save
    // nothing, as the tests change the object in place.
    ground = *gGround;
    race = gRace;
    force = gTruckForce;
    net = gNetGame;
    controllers = gControllerManager;
    std::memcpy(buttons, buttonFunction, sizeof buttons);
    std::memcpy(defButtons, defButtonFunction, sizeof defButtons);
    std::memcpy(keyDefaults, gKeyBindings.defaults, sizeof keyDefaults);
    rearView = rearViewFlag;
    firstTime = firstTimeFlag;
    lanPort = lanPortNumber;
    portLo = inetPortRangeLo;
    portHi = inetPortRangeHi;
  }

  // Needs an earlier take(): the key loop runs to the number of bindings, not to the size of the
  // stored vector. It leaves the snapshot unchanged, so one snapshot can be restored before every
  // case of a loop.
  void restore() const {
    // The network game first: some of its fields are in kIntKeys.
    gNetGame = net;
    for (size_t i = 0; i < ints.size(); ++i) *kIntKeys[i].var = ints[i];
    for (int i = 0; i < gKeyBindings.count; ++i) *gKeyBindings.keys[i] = keys[i];
    std::memcpy(rendererDLLPath, renderer, sizeof renderer);
    std::memcpy(gLanguage, language, sizeof language);
    gBigGroundVis = bigGround;
    gBigObjectVis = bigObject;
    steeringResponse = steering;
    gWeather = weather;
    gAILife = aiLife;
    *gGround = ground;
    gRace = race;
    gTruckForce = force;
    gControllerManager = controllers;
    std::memcpy(buttonFunction, buttons, sizeof buttons);
    std::memcpy(defButtonFunction, defButtons, sizeof defButtons);
    std::memcpy(gKeyBindings.defaults, keyDefaults, sizeof keyDefaults);
    rearViewFlag = rearView;
    firstTimeFlag = firstTime;
    lanPortNumber = lanPort;
    inetPortRangeLo = portLo;
    inetPortRangeHi = portHi;
  }
};

// Gives each test an empty folder of its own as the current folder, and program globals at their
// initial values whatever the test before it did.
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() : cwd(dir.path()) {
    registerGameHooks();  // the game's sections of the file
    // Taken before any settings file is read, so restoring it gives the values the program has
    // without a file.
    initial.take();
    // The settings file lives in the "system" subfolder, which has to exist before a test or the
    // game can write there.
    std::filesystem::create_directories(dir.file("system"));
  }
  ~SettingsTest() override {
    initial.restore();
    // The write permission is not part of the snapshot. A test that leaves a damaged file uncopied
    // turns it off, and a failed ASSERT can end that test before it turns it on again; without
    // this line later tests could not save.
    gSettings.setWritable(true);
  }

  // The tests reach the file through the temporary folder, the game through a path relative to the
  // current folder. Both are the same file only while cwd is in force.
  void writeFile(const std::string& text) { dir.write("system/stone.ini", text); }
  std::string readFile() const { return dir.read("system/stone.ini"); }

  // What the start-up sequence does with the settings file.
  static void startUp() {
    // Covers only the settings outside the race object. The number of laps, the track and the
    // profiles come from the separate calls below, which is why tests of those need startUp() and
    // not this call alone.
    readSettings();
    gRace.init();
    // The section is state of gSettings that the next reader uses, so each setSection has to stand
    // directly before the read it is meant for.
    gSettings.setSection("Game");
    gRace.readRaceSettings(gSettings);
    gSettings.setSection("Players");
    gRace.readProfiles(gSettings);
    resetRaceSelection();
  }

  // Looks at the file on disk and not at the globals, so it shows what was really saved. The
  // default text "<absent>" tells a missing key from one with an empty value.
  std::string stored(const char* section, const char* key) {
    char buf[256];
    gIni.getProfileString(section, key, "<absent>", buf, sizeof buf, gSettings.getFilename());
    return buf;
  }

  // Declared before cwd because members are constructed in this order and cwd needs the folder's
  // path. They are destroyed in reverse, so cwd goes before the folder does.
  TempDir dir;
  ScopedCurrentFolder cwd;
  SettingsSnapshot initial;
};

// Both a missing file and an empty one have to behave like a first start: nothing read changes a
// value, and the first save makes a complete file.
TEST_F(SettingsTest, MissingOrEmptyFileKeepsInitialValuesAndGetsEveryWrittenKey) {
  for (bool present : {false, true}) {
    SCOPED_TRACE(present ? "empty file" : "no file");
    // The second pass would otherwise start from what the first one read and saved, and would not
    // prove anything about the initial values.
    initial.restore();
    // Removing a file that is not there is no error, so this also works on the first pass, before
    // any file exists.
    std::filesystem::remove(dir.file("system/stone.ini"));
    if (present) writeFile("");
    startUp();
    SettingsSnapshot after;
    after.take();
    EXPECT_EQ(after.ints, initial.ints);
    EXPECT_EQ(after.keys, initial.keys);
    EXPECT_STREQ(rendererDLLPath, "fwrd3d.dll") << "a name no driver bears";
    EXPECT_EQ(gBigGroundVis, 80.0f);
    EXPECT_EQ(gGround->getVisibleTiles(), 20);
    EXPECT_EQ(gTruckForce.strength, 0.7f);
    EXPECT_EQ(controllerType, 4);

    writeSettings();
    std::vector<std::string> written = keysInFile(readFile());
    // Putting the keys in a set merges repeated ones, so the set is smaller than the vector
    // exactly when some key was written twice.
    std::set<std::string> unique(written.begin(), written.end());
    EXPECT_EQ(unique.size(), written.size()) << "a key was written twice";
    // Exactly the written keys: never rearViewFlag, the default tables or a
    // Game firstTimeFlag.
    EXPECT_EQ(unique, expectedWrittenKeys());
    EXPECT_EQ(stored("Profile_0", "name"), "Player 1");
    EXPECT_EQ(stored("Control", "controlSettingsFile"), "control.txt");
  }
}

// Sets every setting to something other than its initial value, saves, goes back to the initial
// values and starts again. What comes back can then only have come from the file.
TEST_F(SettingsTest, EveryKeyRoundTrips) {
  int n = 0;
  // The counter advances only for keys without a range: gamePIXX gets 1000, gamePIXY 1001, and
  // after the ranged gameBPP (16) useDirect3D gets 1002. As these numbers all differ, two keys
  // stored under each other's names would show up.
  for (const IntKey& k : kIntKeys) *k.var = k.ranged ? k.value : 1000 + n++;
  // With 46 bindings this gives 200 to 245, all different and below the limit of 600 for a key
  // code.
  for (int i = 0; i < gKeyBindings.count; ++i) *gKeyBindings.keys[i] = 200 + i;
  // Runs from 45 down to 14. Each one is a valid binding index (0 to 45), since an index outside
  // that range would be replaced on reading and the comparison would fail.
  for (int i = 0; i < 32; ++i) buttonFunction[i] = 45 - i;
  std::strcpy(rendererDLLPath, "fwrdx8tl");
  gBigGroundVis = 55.5f;
  gBigObjectVis = 24.25f;
  gGround->setVisibleTiles(33);
  gWeather.setWeather(2);
  gWeather.setTimeOfDay(1);
  gAILife.setEnabled(0);  // differs from newAI
  std::strcpy(gLanguage, "GER");
  gControllerManager.setFileName("pads.txt");
  steeringResponse = 1.7f;
  gTruckForce.setEnabled(0);
  gTruckForce.setStrength(0.53f);
  gTruckForce.setSpringStrength(0.25f);
  lanPortNumber = 2000;
  inetPortRangeLo = 3000;
  inetPortRangeHi = 4000;
  gRace.init();
  gRace.profileCount = 3;
  // The record number passed counts from 1 while the array counts from 0, so profiles[0] is set up
  // as number 1.
  for (int i = 0; i < 3; ++i) gRace.initProfileRecord(i + 1, gRace.profiles[i]);
  std::strcpy(gRace.profiles[0].name, "Ann");
  std::strcpy(gRace.profiles[1].name, "Bob");
  std::strcpy(gRace.profiles[2].name, "Cy");
  // The last valid index for three profiles; an index equal to the count would be read back as 0.
  gRace.localPlayerProfile = 2;
  // Two tracks in "world"; the one the list does not make current at start is chosen.
  std::filesystem::create_directories(dir.file("world"));
  dir.write("world/canyon.sit", "canyon.lvl\n");
  dir.write("world/alpine.sit", "alpine.lvl\n");
  gRace.loadWorldTracks();
  // Stops the test here if the list is shorter, because the next lines use tracks[1].
  ASSERT_EQ(gRace.trackCount, 2);
  // Kept as a copy of the name: restoring gRace below replaces its track list, and the choice is
  // compared by file name after the list has been built again.
  const std::string chosenTrack = gRace.tracks[1].fileName;
  gRace.setCurrentTrack(1);

  SettingsSnapshot chosen;
  // Taken before the save, so that a change made by writing itself would also show as a
  // difference.
  chosen.take();
  writeSettings();
  // Wipes the chosen values from memory. Without it the comparison would pass even if nothing were
  // read from the file.
  initial.restore();
  startUp();

  SettingsSnapshot back;
  back.take();
  for (size_t i = 0; i < std::size(kIntKeys); ++i)
    EXPECT_EQ(back.ints[i], chosen.ints[i]) << kIntKeys[i].key;
  EXPECT_EQ(back.keys, chosen.keys);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(buttonFunction[i], 45 - i) << i;
  EXPECT_STREQ(rendererDLLPath, "fwrdx8tl");
  EXPECT_EQ(gBigGroundVis, 55.5f);
  EXPECT_EQ(gBigObjectVis, 24.25f);
  EXPECT_EQ(gGround->getVisibleTiles(), 33);
  // A value derived from the tile count, 33 * 33 = 1089. It is not stored in the file, so reading
  // has to go through code that updates both.
  EXPECT_EQ(gGround->visibleTilesSquared, 33 * 33);
  EXPECT_EQ(gWeather.type, 2);
  EXPECT_EQ(gWeather.timeOfDay, 1);
  EXPECT_EQ(gAILife.isEnabled(), 0);
  EXPECT_STREQ(gLanguage, "GER");
  ASSERT_NE(gRace.currentTrackInfo(), nullptr);
  EXPECT_EQ(gRace.currentTrackInfo()->fileName, chosenTrack);
  char controlFile[64];
  gControllerManager.getFileName(controlFile, sizeof controlFile);
  EXPECT_STREQ(controlFile, "pads.txt");
  EXPECT_EQ(steeringResponse, 1.7f);
  EXPECT_EQ(gTruckForce.enabled, 0);
  EXPECT_EQ(gTruckForce.strength, 0.53f);
  EXPECT_EQ(gTruckForce.springStrength, 0.25f);
  EXPECT_EQ(lanPortNumber, 2000);
  EXPECT_EQ(inetPortRangeLo, 3000);
  EXPECT_EQ(inetPortRangeHi, 4000);
  ASSERT_EQ(gRace.profileCount, 3);
  EXPECT_STREQ(gRace.profiles[0].name, "Ann");
  EXPECT_STREQ(gRace.profiles[1].name, "Bob");
  EXPECT_STREQ(gRace.profiles[2].name, "Cy");
  EXPECT_EQ(gRace.localPlayerProfile, 2);

  // A second write of the same values changes nothing but the money tokens,
  // whose seed is new at every write.
  const auto withoutTokens = [](const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("cash=", 0) != 0) out += line + "\n";
    return out;
  };
  // Read before the second save, which replaces the file. The texts are compared whole, so keys
  // that changed their order would count as a difference too.
  std::string first = readFile();
  writeSettings();
  EXPECT_EQ(withoutTokens(readFile()), withoutTokens(first));
}

TEST_F(SettingsTest, OutOfRangeValuesAreIgnoredOrClamped) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    // What the file holds for the key after one start and one save.
    const char* writtenBack;
  };
  // Some keys are clamped to the nearest limit: visibleTiles 99 becomes 40 and -3 becomes 10.
  // Others fall back to the initial value: steeringResponse 21 becomes 10, although 15 is accepted
  // and nearer. Values on a limit are kept, as gBigGroundVis 24 is, while 23.9 gives 80. The "nan"
  // row matters because every ordered comparison with NaN is false, so a test for "too small or
  // too large" alone would let it through.
  const Case cases[] = {
      {"Game", "weather", "7", "0"},
      {"Game", "weather", "-1", "0"},
      {"Game", "weather", "3", "3"},
      {"Game", "time", "2", "0"},
      {"Game", "time", "1", "1"},
      {"Control", "forceFeedbackStrength", "150", "100"},
      {"Control", "forceFeedbackStrength", "-20", "0"},
      {"Control", "forceFeedbackSpringStrength", "101", "100"},
      {"Control", "useForceFeedback", "5", "1"},
      {"Control", "steeringResponse", "2147483647", "10"},
      {"Control", "steeringResponse", "21", "10"},
      {"Control", "steeringResponse", "15", "15"},
      {"Control", "controllerType", "9", "4"},
      {"Control", "controllerType", "3", "3"},
      {"Graphics", "gBigGroundVis", "nan", "80"},
      {"Graphics", "gBigGroundVis", "inf", "80"},
      {"Graphics", "gBigObjectVis", "-inf", "32"},
      {"Graphics", "gBigObjectVis", "81", "32"},
      {"Graphics", "gBigGroundVis", "50.5", "50.5"},
      {"Graphics", "gBigObjectVis", "24", "24"},
      {"Graphics", "gBigGroundVis", "24", "24"},
      {"Graphics", "gBigGroundVis", "23.9", "80"},
      {"Graphics", "gameBPP", "24", "32"},
      {"Graphics", "gameBPP", "16", "16"},
      {"Graphics", "airShadowFlag", "3", "1"},
      {"Graphics", "airShadowFlag", "2", "2"},
      {"Graphics", "truckReflectionFlag", "4", "1"},
      {"Graphics", "truckReflectionFlag", "3", "3"},
      {"Graphics", "groundShadowFlag", "-1", "1"},
      {"Game", "detailLevel", "999999", "2"},
      {"Game", "detailLevel", "0", "0"},
      {"Game", "detailLevel", "3", "2"},
      {"Game", "detailLevel", "-1", "2"},
      {"Game", "smokeEffectFlag", "2", "1"},
      {"Graphics", "visibleTiles", "99", "40"},
      {"Graphics", "visibleTiles", "-3", "10"},
      {"Network", "lanPortNumber", "80", "7647"},
      {"Network", "lanPortNumber", "65536", "7647"},
      {"Network", "lanPortNumber", "1024", "1024"},
      // Key codes index the 600-entry key table; button functions name one of the 46 bindings;
      // the dead zone is a fraction of 65536 that the controls divide by one minus.
      {"Keys", "keyAccelerate", "600", "328"},
      {"Keys", "keyAccelerate", "-5", "328"},
      {"Keys", "keyAccelerate", "599", "599"},
      {"Control", "buttonFunction0", "46", "9"},
      {"Control", "buttonFunction0", "-1", "9"},
      {"Control", "buttonFunction0", "45", "45"},
      {"Control", "nullZone", "65536", "0"},
      {"Control", "nullZone", "-1", "0"},
      {"Control", "nullZone", "65535", "65535"},
  };
  // A complete file, so that each case rewrites only its own key.
  writeFile("");
  startUp();
  writeSettings();
  const std::string complete = readFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    // A rejected value falls back to whatever the variable holds, so each case has to start from
    // the initial one. Otherwise gBigGroundVis 23.9 would give the 24 accepted just before it
    // instead of 80.
    initial.restore();
    writeFile(complete);
    // Puts the value straight into the file, past the checks of the settings code, as an edit by
    // hand would. A return of 1 means it was written.
    ASSERT_EQ(gIni.writeProfileString(c.section, c.key, c.value, gSettings.getFilename()), 1);
    startUp();
    writeSettings();
    EXPECT_EQ(stored(c.section, c.key), c.writtenBack);
  }
  // The clamped strength is the full one.
  initial.restore();
  writeFile("[Control]\nforceFeedbackStrength=150\n");
  startUp();
  // The file holds percent and memory a fraction: 150 is limited to 100, and 100 / 100 gives 1.0.
  EXPECT_EQ(gTruckForce.strength, 1.0f);
}

// A percentage is divided by 100 on reading and multiplied by 100 on writing. Some fractions have
// no exact float, so the product can land just below the whole number, and cutting it off would
// lower the setting by one at each run.
TEST_F(SettingsTest, StoredStrengthPercentagesSurviveEveryRun) {
  writeFile("");
  startUp();
  writeSettings();
  // The percentages whose strength, multiplied back and cut toward zero,
  // would lose one on every run; and the ends of the range.
  std::vector<int> percents = {0, 100};
  // The sensitive percentages are found with the same float arithmetic instead of being listed, so
  // the test does not depend on a list made by hand.
  for (int p = 1; p < 100; ++p)
    if (static_cast<int>(static_cast<float>(p) / 100.0f * 100.0f) != p) percents.push_back(p);
  // More than the two ends must have been found, or the loop below would not test rounding at all.
  ASSERT_GT(percents.size(), 2u);
  for (int percent : percents) {
    std::string text = std::to_string(percent);
    ASSERT_EQ(gIni.writeProfileString("Control", "forceFeedbackStrength", text.c_str(),
                                      gSettings.getFilename()), 1);
    // The strength is read here without the race object, so the full start-up is not needed. Nor
    // is a restore, since each pass stores a valid value of its own first.
    readSettings();
    writeSettings();
    EXPECT_EQ(stored("Control", "forceFeedbackStrength"), text);
  }
}

// Profile_0 has no name, while the sections after it do. The lookup has to stop at the end of its
// own section and use the default, and a later save must put each name back in the right section.
TEST_F(SettingsTest, ProfileMissingAKeyLeavesTheOtherProfilesUntouched) {
  const std::string others = "[Profile_1]\nname=Bob\n[Profile_2]\nname=Cy\n";
  writeFile("[Players]\nprofileCount=3\ncurrentProfile=1\n[Profile_0]\ntireCut=2\n" + others);
  startUp();
  ASSERT_EQ(gRace.profileCount, 3);
  EXPECT_STREQ(gRace.profiles[0].name, "Player 1");  // not Bob's name
  // Tells a name filled in by the program from one found in the file.
  EXPECT_EQ(gRace.profiles[0].nameIsDefault, 1);
  EXPECT_STREQ(gRace.profiles[1].name, "Bob");
  EXPECT_EQ(gRace.localPlayerProfile, 1);

  // Changes only the text; the flag for a default name stays as it was read. The name has to be
  // saved all the same.
  std::strcpy(gRace.profiles[0].name, "Ann");
  writeSettings();
  EXPECT_EQ(stored("Profile_0", "name"), "Ann");
  EXPECT_EQ(stored("Profile_1", "name"), "Bob");
  EXPECT_EQ(stored("Profile_2", "name"), "Cy");
}

// The old key is still accepted when a profile is read, but a save has to remove it. Leaving it
// out of the writes would not be enough, because keys already in the file and not written stay
// there.
TEST_F(SettingsTest, ThePresencePasswordOfAnOlderFileIsUsedButNeverWrittenAgain) {
  writeFile("[Players]\nprofileCount=1\ncurrentProfile=0\n[Profile_0]\nname=Ann\ngameSpyPassword=hunter2\n");
  startUp();
  ASSERT_EQ(gRace.profileCount, 1);
  EXPECT_STREQ(gRace.profiles[0].gameSpyPassword, "hunter2");
  writeSettings();
  // The value and the key name are searched for separately, so the value would also be found if it
  // were saved under another key.
  EXPECT_EQ(readFile().find("hunter2"), std::string::npos);
  EXPECT_EQ(readFile().find("gameSpyPassword"), std::string::npos);
  EXPECT_STREQ(gRace.profiles[0].gameSpyPassword, "hunter2") << "kept for the run";
  // A password set during the run must stay out of the file as well, not only the one that was
  // read.
  gRace.setMyGameSpyPassword(0, "changed");
  writeSettings();
  EXPECT_EQ(readFile().find("changed"), std::string::npos);
}

TEST_F(SettingsTest, ProfileCountAndCurrentProfileAreChecked) {
  struct Case {
    const char* players;
    int count;
    int current;
  };
  // The count is limited to 1 to 20, so 25 gives 20 and -4 gives 1. The index has to be below the
  // limited count: 19 is the last one for 20 profiles, while 2 with two profiles, or -1, gives 0.
  const Case cases[] = {
      {"profileCount=25\ncurrentProfile=19\n", 20, 19},
      {"profileCount=2\ncurrentProfile=2\n", 2, 0},
      {"profileCount=-4\ncurrentProfile=-1\n", 1, 0},
      {"", 1, 0},
  };
  // Every profile a count may list is there.
  std::string sections;
  // Makes five sections more than the limit, so a count of 20 comes from the limit and not from
  // sections that are absent.
  for (int i = 0; i < 25; ++i) sections += "[Profile_" + std::to_string(i) + "]\ntireCut=1\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.players);
    initial.restore();
    // Each text in the table is empty or ends with a line break, so the first profile header
    // starts on a line of its own.
    writeFile(std::string("[Players]\n") + c.players + sections);
    startUp();
    EXPECT_EQ(gRace.profileCount, c.count);
    EXPECT_EQ(gRace.localPlayerProfile, c.current);
    EXPECT_STREQ(gRace.currentProfile(0).name, "Player 1");
  }
}

// The setup screen's first-start state is read from Game and written in
// Graphics, after useBumpMappedWater: the next start still reads Game's.
TEST_F(SettingsTest, FirstTimeFlagIsReadFromGameAndWrittenInGraphics) {
  struct Case {
    const char* file;
    int expected;
  };
  // The third and fourth rows give the two sections opposite values, so the result shows which one
  // was used. The last row has the key in Graphics alone, where it is ignored.
  const Case cases[] = {
      {"[Game]\nfirstTimeFlag=1\n", 1},  // a fresh installation, or a file of an earlier version
      {"[Game]\nfirstTimeFlag=0\n", 0},
      {"[Graphics]\nfirstTimeFlag=0\n[Game]\nfirstTimeFlag=1\n", 1},
      {"[Graphics]\nfirstTimeFlag=1\n[Game]\nfirstTimeFlag=0\n", 0},
      {"[Graphics]\nfirstTimeFlag=1\n", 0},  // the initial value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    initial.restore();
    writeFile(c.file);
    startUp();
    EXPECT_EQ(firstTimeFlag, c.expected);
  }
  // The setup screen clears it; the writer puts it in Graphics only.
  initial.restore();
  writeFile("[Game]\nfirstTimeFlag=1\n");
  startUp();
  // Stands in for the setup screen, which is not run here.
  firstTimeFlag = 0;
  writeSettings();
  EXPECT_EQ(stored("Graphics", "firstTimeFlag"), "0");
  EXPECT_EQ(stored("Game", "firstTimeFlag"), "1") << "left as it was";
  const std::vector<std::string> keys = keysInFile(readFile());
  // Gives the position of a key in the file. A key that is not there gives the number of keys, one
  // past the last position.
  const auto at = [&](const char* key) { return std::find(keys.begin(), keys.end(), key) - keys.begin(); };
  // Written between useBumpMappedWater and bigVisFlag (the file lists a
  // section's new keys newest first).
  const auto flag = at("Graphics/firstTimeFlag"), water = at("Graphics/useBumpMappedWater"),
             bigVis = at("Graphics/bigVisFlag");
  // A distance of 1 means direct neighbours. The absolute value is used because the file may list
  // them in either direction.
  EXPECT_EQ(std::abs(flag - water), 1) << readFile();
  EXPECT_EQ(std::abs(flag - bigVis), 1) << readFile();
  // Sets the value opposite to the one in Game, so that the 1 expected below can only come from
  // the file.
  firstTimeFlag = 0;
  startUp();
  EXPECT_EQ(firstTimeFlag, 1) << "the next start reads Game's value";
}

// An INI file that notes the keys of two sections in the order they are
// read and written.
class KeyOrderIni : public CIniFile {
 public:
  using CIniFile::CIniFile;
  // Notes the key and then does the normal read, so the settings get their real values. A key
  // fetched by a route that does not end in this override would be absent from the list.
  void getString(const char* key, char* buffer, int size) override {
    note(reads, key);
    CIniFile::getString(key, buffer, size);
  }
  int setString(const char* key, const char* value) override {
    note(writes, key);
    return CIniFile::setString(key, value);
  }
  // Keys as "Section.key" in call order, with repeated calls kept.
  std::vector<std::string> reads, writes;

 private:
  void note(std::vector<std::string>& keys, const char* key) {
    // The key arrives without its section, so the section set at the moment of the call is used.
    // The note must therefore be made during the call and not afterwards.
    const std::string section = getSection();
    if (section == "Graphics" || section == "Game") keys.push_back(section + "." + key);
  }
};

// Order and repetition both count here, since the lists are compared as vectors. The keys of other
// sections are filtered out and may move without affecting this test.
TEST_F(SettingsTest, GraphicsAndGameKeysAreReadAndWrittenInTheirOrder) {
  KeyOrderIni ini(gSettings.getFilename());
  readSettings(ini);
  writeSettings(ini);
  // The first sixteen Graphics keys, whose order is the same for reading and writing. After them
  // the two orders part, so the rest is listed twice.
  const std::vector<std::string> graphics = {
      "groundShadowFlag", "airShadowFlag",  "gamePIXX",          "gamePIXY",           "gameBPP",
      "useDirect3D",      "reflectionFlag", "truckReflectionFlag", "waterWakeFlag",    "lensFlareFlag",
      "headlightFlag",    "useRandomWeather", "rendererDLLPath", "useAGPFlag",         "currentBoard",
      "visibleTiles"};
  std::vector<std::string> read, written;
  for (const std::string& key : graphics) read.push_back("Graphics." + key), written.push_back("Graphics." + key);
  // Reading takes the two visibility distances first and ends with rearViewFlag. Writing puts the
  // distances last, leaves rearViewFlag out and adds firstTimeFlag.
  for (const char* key : {"gBigGroundVis", "gBigObjectVis", "drawDetailTexture", "useBumpMappedWater", "bigVisFlag",
                          "rearViewFlag"})
    read.push_back(std::string("Graphics.") + key);
  for (const char* key : {"drawDetailTexture", "useBumpMappedWater", "firstTimeFlag", "bigVisFlag", "gBigGroundVis",
                          "gBigObjectVis"})
    written.push_back(std::string("Graphics.") + key);
  // Differs from the write list below in more than order: firstTimeFlag is read here but not
  // written in Game, while currentTrack and lapCount are written but not read, because the race
  // object reads them in a later step of the start-up.
  for (const char* key : {"showDemoFlag", "detailLevel", "partsFlag", "defaultOpponents", "gViewPan",
                          "smokeEffectFlag", "tireTrackFlag", "stickyView", "stickyViewP", "stickyViewH",
                          "showInfoOverlay", "truckDetailFlag", "firstTimeFlag", "weather", "time", "newAI", "ailife",
                          "gUnitFlag", "gMapRotateFlag", "gComputerDrivers", "useRedBookAudio", "language"})
    read.push_back(std::string("Game.") + key);
  for (const char* key : {"showDemoFlag", "detailLevel", "defaultOpponents", "partsFlag", "gViewPan",
                          "smokeEffectFlag", "tireTrackFlag", "stickyView", "stickyViewP", "stickyViewH",
                          "showInfoOverlay", "weather", "time", "newAI", "ailife", "gUnitFlag", "gMapRotateFlag",
                          "gComputerDrivers", "useRedBookAudio", "truckDetailFlag", "language", "currentTrack",
                          "lapCount"})
    written.push_back(std::string("Game.") + key);
  EXPECT_EQ(ini.reads, read);
  EXPECT_EQ(ini.writes, written);
}

TEST_F(SettingsTest, DefaultTablesAreReadButNeverWritten) {
  // Gives the default and the current value different numbers for the same button and the same
  // key, so a mix-up of the two tables would show.
  writeFile("[Control]\ndefButtonFunction3=7\nbuttonFunction3=12\n[Keys]\nkeyBrake_default=99\nkeyBrake=50\n");
  startUp();
  EXPECT_EQ(defButtonFunction[3], 7);
  EXPECT_EQ(buttonFunction[3], 12);
  EXPECT_EQ(gKeyBindings.defaults[1], 99);
  EXPECT_EQ(keyBrake, 50);
  writeSettings();
  // Only the keys that were there already; no other default is added.
  std::vector<std::string> written = keysInFile(readFile());
  std::set<std::string> expected = expectedWrittenKeys();
  // A save keeps keys it does not write, so the two defaults put into the file by hand are still
  // there afterwards.
  expected.insert("Control/defButtonFunction3");
  expected.insert("Keys/keyBrake_default");
  EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), expected);
  // These two calls put the defaults in force: button 3 goes from 12 to the 7 of the file and
  // keyBrake from 50 to 99. keyAccelerate has no default in the file and gets the built-in 328.
  readDefaultButtonFunctions(1);
  readDefaultKeyBindings(1);
  EXPECT_EQ(buttonFunction[3], 7);
  EXPECT_EQ(keyBrake, 99);
  EXPECT_EQ(keyAccelerate, 328);
}

// ---------------------------------------------------------------- a damaged file

// A settings file whose profiles cannot all be read is kept beside the new
// one before anything writes over it, and the player is told why.
TEST_F(SettingsTest, ADamagedFileIsKeptBesideTheNewOneAndThePlayerIsTold) {
  // The file as the game saves it: every setting, Ann (current, with her money) and Bob.
  writeFile("");
  startUp();
  gRace.setMyName(0, "Ann");
  gRace.setMyMoney(0, 43210);
  gRace.createProfile("Bob");
  writeSettings();
  // All damaged texts are made from this one, so each differs from a good file in a single known
  // way.
  const std::string whole = readFile();
  std::string badByte = whole;
  // Index 3 of the header is its 'a', which makes it "[Pl@yers]". The list of profiles can no
  // longer be found, though the profile sections themselves are intact.
  badByte[badByte.find("[Players]") + 3] = '@';
  // Six characters after the start of "name=Bob" leave "name=B", so the file ends in the middle of
  // a value of the second profile.
  const std::string cut = whole.substr(0, whole.find("name=Bob") + 6);
  // Ann's progress in a series, its numbers unreadable: saved as read, it would be lost.
  std::string unreadSeries = whole;
  // The first match belongs to Profile_0, the section with Ann's progress. The replacement
  // announces one series and gives it numbers that cannot be read.
  const size_t seriesAt = unreadSeries.find("seriesCount=0");
  ASSERT_NE(seriesAt, std::string::npos);
  unreadSeries.replace(seriesAt, std::strlen("seriesCount=0"), "seriesCount=1\nSeries_0=lakecup nan nan");
  std::string noise(4096, 0);
  // A fixed seed gives the same bytes on every run. The multiplication overflows on purpose:
  // unsigned arithmetic wraps, and the top 8 of the 32 bits are taken as the byte.
  uint32_t x = 12345;
  for (char& c : noise) c = char((x = x * 1103515245u + 12345u) >> 24);

  struct Case {
    const char* damage;
    std::string text;
    const char* why;  // the line of the message that names the damage
    std::vector<std::string> profiles;
  };
  const Case cases[] = {
      {"a bad byte in the list's header", badByte, "Its list of profiles cannot be read.", {"Player 1"}},
      {"a file cut inside the second profile", cut, "Profile_1 is missing or cut short and was not loaded.", {"Ann"}},
      {"a series entry that cannot be read", unreadSeries, "Profile_0 holds series progress that cannot be read.",
       {"Ann", "Bob"}},
      {"random bytes", noise, "It holds no settings.", {"Player 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    initial.restore();
    // Frees the first copy name, so that each case expects ".bad" and not the next number.
    std::filesystem::remove(dir.file("system/stone.ini.bad"));
    writeFile(c.text);
    readSettings();
    ::testing::internal::CaptureStderr();
    // The check for damage, the copy and the message happen in this call, so standard error is
    // captured around it alone.
    startRaceObject();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("The settings file .\\system\\stone.ini is damaged."), std::string::npos) << told;
    EXPECT_NE(told.find(c.why), std::string::npos) << told;
    EXPECT_NE(told.find("It is kept as .\\system\\stone.ini.bad, and the game writes new settings in its place."),
              std::string::npos)
        << told;
    std::vector<std::string> names;
    for (int i = 0; i < gRace.profileCount; ++i) names.push_back(gRace.profiles[i].name);
    EXPECT_EQ(names, c.profiles);
    // Only the cases where Ann's profile was read can have her money; the others start with a
    // default profile.
    if (c.profiles[0] == "Ann") {
      EXPECT_EQ(gRace.getMyMoney(0), 43210);
    }
    // Checked before the save below: once the settings file is written over, the copy is the only
    // place where the damaged text still exists.
    ASSERT_EQ(dir.read("system/stone.ini.bad"), c.text);
    EXPECT_EQ(writeSettings(), 1);
    const std::string written = readFile();
    EXPECT_NE(written, c.text);
    // The save updates an existing file in place of starting afresh, so readable text keeps its
    // first 64 characters at position 0. For random bytes nothing is carried over and the search
    // must fail.
    EXPECT_EQ(written.find(c.text.substr(0, 64)), c.damage == std::string("random bytes") ? std::string::npos : 0u)
        << "random bytes are not kept in the new file; the readable parts of a file are";
    EXPECT_EQ(dir.read("system/stone.ini.bad"), c.text) << "the kept copy is left alone";
  }

  // A copy kept already stays: the next goes beside it.
  writeFile(cut);
  ::testing::internal::CaptureStderr();
  // The ".bad" left by the last case is still there, so this copy has to take the next free name,
  // ".bad2".
  startRaceObject();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("kept as .\\system\\stone.ini.bad2"), std::string::npos);
  EXPECT_EQ(dir.read("system/stone.ini.bad2"), cut);
  EXPECT_EQ(dir.read("system/stone.ini.bad"), noise);

  // Copies go up to ".bad99": with every number below it taken, that one is used.
  for (int n = 3; n <= 98; ++n) dir.write("system/stone.ini.bad" + std::to_string(n), "taken");
  writeFile(cut);
  ::testing::internal::CaptureStderr();
  startRaceObject();
  // The comma belongs to the message and ends the number, so a name such as ".bad990" would not
  // match.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("kept as .\\system\\stone.ini.bad99,"), std::string::npos);
  EXPECT_EQ(dir.read("system/stone.ini.bad99"), cut);
  EXPECT_EQ(dir.read("system/stone.ini.bad98"), "taken");

  // With nowhere to keep it, the damaged file is not written over this run.
  for (int n = 3; n <= 99; ++n) dir.write("system/stone.ini.bad" + std::to_string(n), "taken");
  writeFile(cut);
  ::testing::internal::CaptureStderr();
  startRaceObject();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("It could not be copied, so the game will not write over it."),
            std::string::npos);
  EXPECT_EQ(writeSettings(), 0);
  EXPECT_EQ(readFile(), cut);
  // The refusal lasts for the rest of the run, so writing is allowed again by hand before the next
  // checks.
  gSettings.setWritable(true);

  // A whole file, or none, is no damage.
  for (const std::string& text : {whole, std::string(), std::string("[Graphics]\ngamePIXX=640\n")}) {
    writeFile(text);
    ::testing::internal::CaptureStderr();
    startRaceObject();
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("system/stone.ini.bad100")));
}

// The damage is told in the language where a translation asks for the same
// values as the English text; a translation that asks for others is not used.
TEST_F(SettingsTest, ADamagedFileIsToldInTheLanguageThatAsksForTheSameValues) {
  writeFile("");
  startUp();
  gRace.setMyName(0, "Ann");
  gRace.createProfile("Bob");
  writeSettings();
  const std::string whole = readFile();
  const std::string cut = whole.substr(0, whole.find("name=Bob") + 6);
  // A translation is looked up by its English text, so these three must match the program's
  // messages character for character.
  const char* const kFile = "The settings file %s is damaged.";
  const char* const kProfile = "Profile_%d is missing or cut short and was not loaded.";
  const char* const kKept = "It is kept as %s, and the game writes new settings in its place.";
  struct Case {
    // Only labels the case in a failure report; the game is not given this text.
    const char* language;
    std::vector<SMessagePair> messages;
    std::vector<std::string> told;
  };
  // In the first case each translation asks for the same kind of value in the same order as the
  // English text. In the second, a %d would receive a text and an extra %d would have no value at
  // all, which is undefined in printf formatting, so the English lines are expected.
  const Case cases[] = {
      {"the same values",
       {{kFile, "Le fichier %s est abime."}, {kProfile, "Le profil %d manque."}, {kKept, "Il est garde sous %s."}},
       {"Le fichier .\\system\\stone.ini est abime.", "Le profil 1 manque.",
        "Il est garde sous .\\system\\stone.ini.bad."}},
      {"other values",
       {{kFile, "Le fichier %d est abime."}, {kProfile, "Le profil %d de %d manque."}, {kKept, "Garde (%d)."}},
       {"The settings file .\\system\\stone.ini is damaged.",
        "Profile_1 is missing or cut short and was not loaded.",
        "It is kept as .\\system\\stone.ini.bad, and the game writes new settings in its place."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // Made inside the loop, so each case has a table of its own for the length of one pass.
    const ScopedMessageTable table(c.messages);
    std::filesystem::remove(dir.file("system/stone.ini.bad"));
    writeFile(cut);
    ::testing::internal::CaptureStderr();
    startRaceObject();
    const std::string told = ::testing::internal::GetCapturedStderr();
    for (const std::string& line : c.told) EXPECT_NE(told.find(line), std::string::npos) << line << " in " << told;
  }
}

// ---------------------------------------------------------------- a save stopped by a kill

// A save that a kill stops after any step of its writing leaves the settings
// file as it was or as the whole save makes it: never some keys new and
// others old. A later save that finishes leaves no temporary file behind.
TEST_F(SettingsTest, ASaveKilledAtAnyStepLeavesTheOldFileOrTheNewOne) {
  struct Case {
    const char* save;
    bool profiles;                 // the file holds a profile already
    // A plain function pointer is enough because the lambdas capture nothing and work on the
    // global race object.
    void (*change)();              // what the player did since the file was read
  };
  const Case cases[] = {
      {"a career event's result", true,
       [] {
         gRace.setMyMoney(0, gRace.getMyMoney(0) + 7500);  // the prize
         gRace.currentProfile(0).raceRecord = 0x1;
         gRace.setMyOdometer(0, 12.5f);
         gRace.setMyDirtiness(0, 0.5f);
       }},
      {"a profile changed", true,
       [] {
         gRace.setMyName(0, "Renamed");
         gRace.setMyTireCut(0, 3);
         gRace.setMyHandling(0, 0.25f);
       }},
      {"the first profile", false, [] { gRace.setMyName(0, "First"); }},
      {"a new profile beside the first", true, [] { gRace.createProfile("Second"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.save);
    initial.restore();
    // The file as the previous run left it: every setting, and the profile when there was one.
    writeFile("");
    startUp();
    if (c.profiles) {
      gRace.setMyName(0, "Player");
      gRace.setMyMoney(0, 20000);
    } else {
      // With no profiles counted, the save below writes no profile sections, as before the first
      // profile was made.
      gRace.profileCount = 0;
    }
    writeSettings();
    std::string before = readFile();
    if (!c.profiles) {
      // Cuts from the list of profiles to the end, so the file has not even an empty list.
      before.erase(before.find("[Players]"));
      writeFile(before);
    }
    // Starts again from the file as a new run would, so the changed state differs from the old
    // file only by what change() does.
    initial.restore();
    startUp();
    c.change();
    // The helper gets the save to repeat, a way to put the old file back, a way to read the
    // result, and the old text to compare with. It returns the number of steps at which a save can
    // be stopped.
    const int steps = killed_save::expectOldOrNewAfterEveryKill(
        [] { writeSettings(); }, [this](const std::string& text) { writeFile(text); }, [this] { return readFile(); },
        before);
    EXPECT_EQ(steps, 4) << "open, write, close, replace: the file is replaced once";
    // Checked once the helper is done: a save stopped early may leave its temporary file, but a
    // later complete one has to use it up.
    EXPECT_FALSE(std::filesystem::exists(dir.file("system/stone.inx"))) << "a temporary file was left";
  }
}

// Runs without the fixture and checks live key variables, so it relies on the other tests having
// put back the values they changed.
TEST(KeyBindings, TableHoldsTheFortySixBindings) {
  ASSERT_EQ(gKeyBindings.count, 46);
  // Sets drop repeated entries, so 46 names and 46 addresses prove that no two bindings share a
  // name or a variable.
  std::set<std::string> names;
  std::set<int*> vars;
  for (int i = 0; i < gKeyBindings.count; ++i) {
    names.insert(gKeyBindings.names[i]);
    vars.insert(gKeyBindings.keys[i]);
  }
  EXPECT_EQ(names.size(), 46u);
  EXPECT_EQ(vars.size(), 46u);
  EXPECT_STREQ(gKeyBindings.names[43], "keyWinch");
  EXPECT_EQ(gKeyBindings.keys[45], &keyNone);
  // The last valid index of the 600-entry key table.
  EXPECT_EQ(gKeyBindings.defaults[45], 599);
  EXPECT_EQ(gKeyBindings.defaults[4], 82);  // keyViewLeft starts elsewhere than its default
  EXPECT_EQ(keyViewLeft, 338);
  // Default button functions name bindings by index.
  EXPECT_EQ(defButtonFunction[0], 9);
  // Follows the default of button 0 into the binding table: the value 9 is an index there, so
  // moving a binding in the table would silently give buttons another function.
  EXPECT_STREQ(gKeyBindings.names[defButtonFunction[0]], "keyDownShift");
  EXPECT_STREQ(gKeyBindings.names[defButtonFunction[31]], "keyWinch");
}

}  // namespace
