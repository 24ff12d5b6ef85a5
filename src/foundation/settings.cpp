/*
 * Moves the game's options between an INI file and the globals and subsystem objects that use
 * them. readSettings and writeSettings visit the same sections in the same order, and
 * writeSettings adds the player profiles at the end. All helpers share gSettings and its currently
 * selected section, so each selects its section before touching a key. Variables are handed to the
 * getters by reference while already holding a usable value, which therefore stands unless the
 * getter changes it. gGround must exist before either entry point is called.
 */
#include "foundation/settings.h"

#include <climits>
#include <cmath>

#include "foundation/controller_manager.h"
#include "foundation/text_format.h"
#include "foundation/truck_force.h"
#include "net/net_game.h"
#include "race/key_bindings.h"
#include "race/race.h"
#include "sound/sound.h"
#include "world/ai_life.h"
#include "world/ground.h"
#include "world/weather.h"

CIniFile gSettings(".\\system\\stone.ini");

// Graphics
int groundShadowFlag = 1;
int airShadowFlag = 1;
int gamePIXX = 320;
int gamePIXY = 240;
int gameBPP = 32;
int useDirect3D = 0;
int reflectionFlag = 1;
int truckReflectionFlag = 1;
int waterWakeFlag = 1;
int lensFlareFlag = 1;
int headlightFlag = 1;
int useRandomWeather = 0;
// The buffer holds 256 bytes, but readGraphics limits what it takes from the file to
// kRendererPathRead.
char rendererDLLPath[256] = "fwrgl";
int useAGPFlag = 0;
int currentBoard = 0;
float gBigGroundVis = 80.0f;
float gBigObjectVis = 32.0f;
int drawDetailTexture = 1;
int useBumpMappedWater = 1;
int bigVisFlag = 1;
int rearViewFlag = 0;
// Game
int showDemoFlag = 1;
int detailLevel = 2;
int partsFlag = 1;
int defaultOpponents = 3;
int gViewPan = 1;
int smokeEffectFlag = 1;
int tireTrackFlag = 1;
int stickyView = 0;
int stickyViewP = 0;
int stickyViewH = 0;
int showInfoOverlay = 1;
int truckDetailFlag = 1;
int firstTimeFlag = 0;
int gUnitFlag = 0;
int gMapRotateFlag = 1;
int gComputerDrivers = 3;
int useRedBookAudio = 1;
// Room for six characters and the terminator; readGame passes this size as the limit.
char gLanguage[7] = "";

namespace {

constexpr int kRendererPathRead = 64;  // at most 63 characters are taken

// The nearest integer of a scaled setting, kept within the int range.
int roundToInt(double value) {
  // NaN fails both range comparisons below and would reach lround, so it is caught first.
  if (std::isnan(value)) return 0;
  // The range is checked while the value is still a double, because converting an out-of-range
  // result to int would not keep its value. Halves round away from zero: 2.5 gives 3 and -2.5
  // gives -3.
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(std::lround(value));
}

int clampInt(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// A force-feedback strength (0..1) is stored as a percentage.
float readStrength(const char* key, float current) {
  // The current strength is the starting value, so 0.75 goes in as 75. The result is clamped
  // before scaling back: a stored 130 becomes 1.0 and -5 becomes 0.
  int percent = roundToInt(static_cast<double>(current) * 100.0);
  gSettings.getInt(key, percent);
  return static_cast<float>(clampInt(percent, 0, 100)) / 100.0f;
}

// The Graphics copy of firstTimeFlag goes back through storedFirstTime instead of into the global,
// so that readGame can combine it with the Game copy.
void readGraphics(int& storedFirstTime) {
  gSettings.setSection("Graphics");
  gSettings.getInt("groundShadowFlag", groundShadowFlag);
  gSettings.getInt("airShadowFlag", airShadowFlag);
  gSettings.getInt("gamePIXX", gamePIXX);
  gSettings.getInt("gamePIXY", gamePIXY);
  gSettings.getInt("gameBPP", gameBPP);
  gSettings.getInt("useDirect3D", useDirect3D);
  gSettings.getInt("reflectionFlag", reflectionFlag);
  gSettings.getInt("truckReflectionFlag", truckReflectionFlag);
  gSettings.getInt("waterWakeFlag", waterWakeFlag);
  gSettings.getInt("lensFlareFlag", lensFlareFlag);
  gSettings.getInt("headlightFlag", headlightFlag);
  gSettings.getInt("useRandomWeather", useRandomWeather);
  gSettings.getString("rendererDLLPath", rendererDLLPath, kRendererPathRead);
  gSettings.getInt("useAGPFlag", useAGPFlag);
  gSettings.getInt("currentBoard", currentBoard);
  // The ground object owns this value, so it is fetched, offered to the getter and handed back
  // through the setter.
  int tiles = gGround->getVisibleTiles();
  gSettings.getInt("visibleTiles", tiles);
  gGround->setVisibleTiles(tiles);
  gSettings.getFloat("gBigGroundVis", gBigGroundVis);
  gSettings.getFloat("gBigObjectVis", gBigObjectVis);
  gSettings.getInt("drawDetailTexture", drawDetailTexture);
  gSettings.getInt("useBumpMappedWater", useBumpMappedWater);
  gSettings.getInt("bigVisFlag", bigVisFlag);
  gSettings.getInt("rearViewFlag", rearViewFlag);
  // Earlier versions kept the program's own first-start state here.
  gSettings.getInt("firstTimeFlag", storedFirstTime);
}

// Must run after readGraphics, which supplies storedFirstTime. With 0 there and 1 in the Game
// section, firstTimeFlag ends as 0; with 1 there, the Game value stands.
void readGame(int storedFirstTime) {
  gSettings.setSection("Game");
  gSettings.getInt("showDemoFlag", showDemoFlag);
  gSettings.getInt("detailLevel", detailLevel);
  gSettings.getInt("partsFlag", partsFlag);
  gSettings.getInt("defaultOpponents", defaultOpponents);
  gSettings.getInt("gViewPan", gViewPan);
  gSettings.getInt("smokeEffectFlag", smokeEffectFlag);
  gSettings.getInt("tireTrackFlag", tireTrackFlag);
  gSettings.getInt("stickyView", stickyView);
  gSettings.getInt("stickyViewP", stickyViewP);
  gSettings.getInt("stickyViewH", stickyViewH);
  gSettings.getInt("showInfoOverlay", showInfoOverlay);
  gSettings.getInt("truckDetailFlag", truckDetailFlag);
  gSettings.getInt("firstTimeFlag", firstTimeFlag);
  // Once either copy says the first start is over, it is over.
  if (!storedFirstTime) firstTimeFlag = 0;

  int weather = gWeather.type;
  gSettings.getInt("weather", weather);
  // Only 0 to 3 is accepted; any other number leaves the present weather in place. The time of day
  // below is limited to 0 and 1 in the same way.
  if (weather >= 0 && weather <= 3) gWeather.setWeather(weather);
  int timeOfDay = gWeather.timeOfDay;
  gSettings.getInt("time", timeOfDay);
  if (timeOfDay == 0 || timeOfDay == 1) gWeather.setTimeOfDay(timeOfDay);

  // newAI has to be read before ailife, because it is the starting value for wildlife: unless the
  // ailife key changes it, wildlife follows newAI.
  gSettings.getInt("newAI", newAI);
  int wildlife = newAI;
  gSettings.getInt("ailife", wildlife);
  gAILife.setEnabled(wildlife);

  gSettings.getInt("gUnitFlag", gUnitFlag);
  gSettings.getInt("gMapRotateFlag", gMapRotateFlag);
  gSettings.getInt("gComputerDrivers", gComputerDrivers);
  gSettings.getInt("useRedBookAudio", useRedBookAudio);
  gSettings.getString("language", gLanguage, sizeof gLanguage);
}

void readControl() {
  gSettings.setSection("Control");
  // Reset to 4 before reading, so the fallback is this value and not whatever controller was
  // selected earlier.
  controllerType = 4;
  gSettings.getInt("controllerType", controllerType);
  // The keys after this call are read from whichever section is then selected, so
  // readControllerSettings has to leave Control selected.
  readControllerSettings(gSettings);
  gSettings.getInt("nullZone", nullZone);
  gSettings.getInt("swapBrakeAndThrottle", swapBrakeAndThrottle);
  gSettings.getInt("useThrottleFlag", useThrottleFlag);
  gSettings.getInt("useRSShifter", useRSShifter);
  for (int i = 0; i < kButtonFunctionCount; ++i) {
    char key[32];
    formatText(key, sizeof key, "buttonFunction%d", i);
    gSettings.getInt(key, buttonFunction[i]);
  }
  // Passing 0 loads the defaults without replacing the assignments just read. The call selects
  // Control again, so the reads below still come from the right section.
  readDefaultButtonFunctions(0);

  // Stored as whole tenths: a response of 1.5 is offered as 15, and a stored 15 becomes 1.5 again.
  int response = roundToInt(static_cast<double>(steeringResponse) * 10.0);
  gSettings.getInt("steeringResponse", response);
  steeringResponse = static_cast<float>(response) / 10.0f;

  int forceFeedback = gTruckForce.enabled;
  gSettings.getInt("useForceFeedback", forceFeedback);
  // Any nonzero number in the file is reduced to 1.
  gTruckForce.setEnabled(forceFeedback != 0 ? 1 : 0);
  gTruckForce.setStrength(readStrength("forceFeedbackStrength", gTruckForce.strength));
  gTruckForce.setSpringStrength(
      readStrength("forceFeedbackSpringStrength", gTruckForce.springStrength));
}

void readKeys() {
  gSettings.setSection("Keys");
  // keys holds pointers to the live binding variables, so each value read takes effect in place;
  // names supplies the matching INI key.
  for (int i = 0; i < gKeyBindings.count; ++i)
    gSettings.getInt(gKeyBindings.names[i], *gKeyBindings.keys[i]);
  readDefaultKeyBindings(0);
}

// The key names must match those in readGraphics letter for letter, or a value saved here is not
// found again. The same holds for the other write and read pairs.
void writeGraphics() {
  gSettings.setSection("Graphics");
  gSettings.setInt("groundShadowFlag", groundShadowFlag);
  gSettings.setInt("airShadowFlag", airShadowFlag);
  gSettings.setInt("gamePIXX", gamePIXX);
  gSettings.setInt("gamePIXY", gamePIXY);
  gSettings.setInt("gameBPP", gameBPP);
  gSettings.setInt("useDirect3D", useDirect3D);
  gSettings.setInt("reflectionFlag", reflectionFlag);
  gSettings.setInt("truckReflectionFlag", truckReflectionFlag);
  gSettings.setInt("waterWakeFlag", waterWakeFlag);
  gSettings.setInt("lensFlareFlag", lensFlareFlag);
  gSettings.setInt("headlightFlag", headlightFlag);
  gSettings.setInt("useRandomWeather", useRandomWeather);
  gSettings.setString("rendererDLLPath", rendererDLLPath);
  gSettings.setInt("useAGPFlag", useAGPFlag);
  gSettings.setInt("currentBoard", currentBoard);
  gSettings.setInt("visibleTiles", gGround->getVisibleTiles());
  gSettings.setInt("drawDetailTexture", drawDetailTexture);
  gSettings.setInt("useBumpMappedWater", useBumpMappedWater);
  gSettings.setInt("bigVisFlag", bigVisFlag);
  gSettings.setFloat("gBigGroundVis", gBigGroundVis);
  gSettings.setFloat("gBigObjectVis", gBigObjectVis);
}

void writeGame() {
  gSettings.setSection("Game");
  gSettings.setInt("showDemoFlag", showDemoFlag);
  gSettings.setInt("detailLevel", detailLevel);
  gSettings.setInt("defaultOpponents", defaultOpponents);
  gSettings.setInt("partsFlag", partsFlag);
  gSettings.setInt("gViewPan", gViewPan);
  gSettings.setInt("smokeEffectFlag", smokeEffectFlag);
  gSettings.setInt("tireTrackFlag", tireTrackFlag);
  gSettings.setInt("stickyView", stickyView);
  gSettings.setInt("stickyViewP", stickyViewP);
  gSettings.setInt("stickyViewH", stickyViewH);
  gSettings.setInt("showInfoOverlay", showInfoOverlay);
  // Weather, time and wildlife are taken from the objects that own them, so changes made during
  // play are saved too.
  gSettings.setInt("weather", gWeather.type);
  gSettings.setInt("time", gWeather.timeOfDay);
  gSettings.setInt("newAI", newAI);
  gSettings.setInt("ailife", gAILife.isEnabled());
  gSettings.setInt("gUnitFlag", gUnitFlag);
  gSettings.setInt("gMapRotateFlag", gMapRotateFlag);
  gSettings.setInt("gComputerDrivers", gComputerDrivers);
  gSettings.setInt("useRedBookAudio", useRedBookAudio);
  gSettings.setInt("truckDetailFlag", truckDetailFlag);
  gSettings.setInt("firstTimeFlag", firstTimeFlag);
  gSettings.setString("language", gLanguage);
  // Runs while Game is still the selected section, so it has to stay ahead of the next setSection
  // call.
  gRace.writeRaceSettings(gSettings);
}

void writeControl() {
  gSettings.setSection("Control");
  gSettings.setInt("controllerType", controllerType);
  writeControllerSettings(gSettings);
  gSettings.setInt("nullZone", nullZone);
  gSettings.setInt("swapBrakeAndThrottle", swapBrakeAndThrottle);
  gSettings.setInt("useThrottleFlag", useThrottleFlag);
  gSettings.setInt("useRSShifter", useRSShifter);
  for (int i = 0; i < kButtonFunctionCount; ++i) {
    char key[32];
    formatText(key, sizeof key, "buttonFunction%d", i);
    gSettings.setInt(key, buttonFunction[i]);
  }
  // Rounding to tenths limits what survives a save: 1.26 is written as 13 and comes back as 1.3.
  gSettings.setInt("steeringResponse", roundToInt(static_cast<double>(steeringResponse) * 10.0));
  gSettings.setInt("useForceFeedback", gTruckForce.enabled ? 1 : 0);
  // Written as a percentage, the form readStrength expects: 0.5 becomes 50.
  gSettings.setInt("forceFeedbackStrength",
                   roundToInt(static_cast<double>(gTruckForce.strength) * 100.0));
  gSettings.setInt("forceFeedbackSpringStrength",
                   roundToInt(static_cast<double>(gTruckForce.springStrength) * 100.0));
}

// Only the live bindings are written; the "_default" entries read by readDefaultKeyBindings are
// left out.
void writeKeys() {
  gSettings.setSection("Keys");
  for (int i = 0; i < gKeyBindings.count; ++i)
    gSettings.setInt(gKeyBindings.names[i], *gKeyBindings.keys[i]);
}

}  // namespace

// Selects its own section, so it can be called outside readSettings, and leaves Control selected
// afterwards. A nonzero copy also overwrites the live assignments, which resets the buttons to
// their defaults.
void readDefaultButtonFunctions(int copy) {
  gSettings.setSection("Control");
  for (int i = 0; i < kButtonFunctionCount; ++i) {
    char key[32];
    formatText(key, sizeof key, "defButtonFunction%d", i);
    gSettings.getInt(key, defButtonFunction[i]);
    if (copy) buttonFunction[i] = defButtonFunction[i];
  }
}

// Counterpart of readDefaultButtonFunctions for the keyboard, with the same meaning of copy; it
// leaves Keys selected.
void readDefaultKeyBindings(int copy) {
  gSettings.setSection("Keys");
  for (int i = 0; i < gKeyBindings.count; ++i) {
    // The suffix takes 8 characters and the terminator one, so binding names of up to 55
    // characters fit whole.
    char key[64];
    formatText(key, sizeof key, "%s_default", gKeyBindings.names[i]);
    gSettings.getInt(key, gKeyBindings.defaults[i]);
    if (copy) *gKeyBindings.keys[i] = gKeyBindings.defaults[i];
  }
}

void readSettings() {
  // Starts at 1 so that, when the Graphics section gives no value, the Game section alone decides
  // firstTimeFlag.
  int storedFirstTime = 1;
  readGraphics(storedFirstTime);
  readGame(storedFirstTime);
  readControl();
  readKeys();
  // Sound receives the file name and a section name instead of gSettings, so no section is
  // selected for it here.
  gSound.loadSettings(gSettings.getFilename(), "Sound");
  gSettings.setSection("Network");
  gNetGame.readSettings(gSettings);
}

void writeSettings() {
  writeGraphics();
  writeGame();
  writeControl();
  writeKeys();
  gSound.saveSettings(gSettings.getFilename(), "Sound");
  gSettings.setSection("Network");
  gNetGame.writeSettings(gSettings);
  // gRace writes its profiles through gSettings, so Players must be selected first.
  gSettings.setSection("Players");
  gRace.writeProfiles(gSettings);
}
