#include "foundation/config/settings.h"

#include <climits>
#include <cmath>

#include "foundation/input/controller_manager.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "foundation/input/truck_force.h"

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
// The name held until the settings or the setup list name a driver: no
// driver bears it, so a hardware renderer must be chosen to be used.
char rendererDLLPath[256] = "fwrd3d.dll";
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
char gLanguage[7] = "";

namespace {

SSettingsHooks gHooks;

void callHook(CIniFile& ini, void (*hook)(CIniFile&)) {
  if (hook) hook(ini);
}

// The nearest integer of a scaled setting, kept within the int range.
int roundToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(std::lround(value));
}

int clampInt(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// A force-feedback strength (0..1) is stored as a percentage.
float readStrength(CIniFile& ini, const char* key, float current) {
  int percent = roundToInt(static_cast<double>(current) * 100.0);
  ini.getInt(key, percent);
  return static_cast<float>(clampInt(percent, 0, 100)) / 100.0f;
}

// A plain setting: a key and the one variable it is read into and written
// from. Tables list them in the writer's order.
// A number outside low..high (or one that accepts refuses) is refused: the
// variable keeps the value it held, and that is what the writer writes back.
struct SSettingKey {
  const char* key;
  int* intValue = nullptr;
  float* floatValue = nullptr;
  char* text = nullptr;
  int textSize = 0;      // for text: at most textSize - 1 characters are read
  bool written = true;   // false: read, never written
  bool read = true;      // false: written, never read
  double low = -HUGE_VAL;
  double high = HUGE_VAL;
  bool (*accepts)(int value) = nullptr;
};

bool isScreenDepth(int bpp) { return bpp == 8 || bpp == 16 || bpp == 32; }

void refuse(const char* key) { debugPrintf("settings: the stored %s is not allowed; the current value is kept\n", key); }

// Reads an int key; the variable changes only to an allowed value.
void readIntFrom(CIniFile& ini, const char* key, int& variable, double low, double high, bool (*accepts)(int)) {
  int value = variable;
  ini.getInt(key, value);
  if (value == variable) return;
  if (value < low || value > high || (accepts && !accepts(value))) {
    refuse(key);
    return;
  }
  variable = value;
}

void readInt(CIniFile& ini, const char* key, int& variable, double low, double high, bool (*accepts)(int) = nullptr) {
  readIntFrom(ini, key, variable, low, high, accepts);
}

// Reads a float key; not-a-number, the infinities and values outside
// low..high are refused.
void readFloat(CIniFile& ini, const char* key, float& variable, double low, double high) {
  float value = variable;
  ini.getFloat(key, value);
  if (value == variable) return;
  if (!std::isfinite(value) || value < low || value > high) {
    refuse(key);
    return;
  }
  variable = value;
}

void readKey(CIniFile& ini, const SSettingKey& s) {
  if (!s.read) return;
  if (s.intValue) readInt(ini, s.key, *s.intValue, s.low, s.high, s.accepts);
  if (s.floatValue) readFloat(ini, s.key, *s.floatValue, s.low, s.high);
  if (s.text) ini.getString(s.key, s.text, s.textSize);
}

void writeKey(CIniFile& ini, const SSettingKey& s) {
  if (!s.written) return;
  if (s.intValue) ini.setInt(s.key, *s.intValue);
  if (s.floatValue) ini.setFloat(s.key, *s.floatValue);
  if (s.text) ini.setString(s.key, s.text);
}

template <size_t N>
void readKeys(CIniFile& ini, const SSettingKey (&table)[N]) {
  for (const SSettingKey& s : table) readKey(ini, s);
}

template <size_t N>
void readKeys(CIniFile& ini, const SSettingKey* const (&table)[N]) {
  for (const SSettingKey* s : table) readKey(ini, *s);
}

template <size_t N>
void writeKeys(CIniFile& ini, const SSettingKey (&table)[N]) {
  for (const SSettingKey& s : table) writeKey(ini, s);
}

template <size_t N>
void writeKeys(CIniFile& ini, const SSettingKey* const (&table)[N]) {
  for (const SSettingKey* s : table) writeKey(ini, *s);
}

// Graphics: these keys, then visibleTiles, then the rest in the order of
// the section's reader or of its writer.
const SSettingKey kGraphicsKeys[] = {
    {.key = "groundShadowFlag", .intValue = &groundShadowFlag, .low = 0, .high = 1},
    {.key = "airShadowFlag", .intValue = &airShadowFlag, .low = 0, .high = 2},
    {"gamePIXX", &gamePIXX},
    {"gamePIXY", &gamePIXY},
    {.key = "gameBPP", .intValue = &gameBPP, .accepts = isScreenDepth},
    {"useDirect3D", &useDirect3D},
    {"reflectionFlag", &reflectionFlag},
    {.key = "truckReflectionFlag", .intValue = &truckReflectionFlag, .low = 0, .high = 3},
    {"waterWakeFlag", &waterWakeFlag},
    {.key = "lensFlareFlag", .intValue = &lensFlareFlag, .low = 0, .high = 1},
    {"headlightFlag", &headlightFlag},
    {"useRandomWeather", &useRandomWeather},
    {"rendererDLLPath", nullptr, nullptr, rendererDLLPath, 64},  // at most 63 characters
    {"useAGPFlag", &useAGPFlag},
    {"currentBoard", &currentBoard},
};
const SSettingKey kBigGroundVis = {.key = "gBigGroundVis", .floatValue = &gBigGroundVis, .low = 24, .high = 80};
const SSettingKey kBigObjectVis = {.key = "gBigObjectVis", .floatValue = &gBigObjectVis, .low = 24, .high = 80};
const SSettingKey kDrawDetailTexture = {"drawDetailTexture", &drawDetailTexture};
const SSettingKey kUseBumpMappedWater = {"useBumpMappedWater", &useBumpMappedWater};
const SSettingKey kBigVisFlag = {"bigVisFlag", &bigVisFlag};
// The setup screen's first-start state is written in Graphics but read from Game.
const SSettingKey kFirstTimeFlag = {.key = "firstTimeFlag", .intValue = &firstTimeFlag};
const SSettingKey kRearViewFlag = {"rearViewFlag", &rearViewFlag};  // read, never written
const SSettingKey* const kGraphicsReadAfterView[] = {&kBigGroundVis,       &kBigObjectVis, &kDrawDetailTexture,
                                                     &kUseBumpMappedWater, &kBigVisFlag,   &kRearViewFlag};
const SSettingKey* const kGraphicsWrittenAfterView[] = {&kDrawDetailTexture, &kUseBumpMappedWater, &kFirstTimeFlag,
                                                        &kBigVisFlag,        &kBigGroundVis,       &kBigObjectVis};

// Game: the keys before weather, time, newAI and ailife and those after them,
// each in the order of the section's reader or of its writer; the writer adds
// the race settings.
const SSettingKey kShowDemoFlag = {"showDemoFlag", &showDemoFlag};
const SSettingKey kDetailLevel = {.key = "detailLevel", .intValue = &detailLevel, .low = 0, .high = 2};
const SSettingKey kPartsFlag = {"partsFlag", &partsFlag};
const SSettingKey kDefaultOpponents = {"defaultOpponents", &defaultOpponents};
const SSettingKey kViewPan = {"gViewPan", &gViewPan};
const SSettingKey kSmokeEffectFlag = {.key = "smokeEffectFlag", .intValue = &smokeEffectFlag, .low = 0, .high = 1};
const SSettingKey kTireTrackFlag = {.key = "tireTrackFlag", .intValue = &tireTrackFlag, .low = 0, .high = 1};
const SSettingKey kStickyView = {"stickyView", &stickyView};
const SSettingKey kStickyViewP = {"stickyViewP", &stickyViewP};
const SSettingKey kStickyViewH = {"stickyViewH", &stickyViewH};
const SSettingKey kShowInfoOverlay = {"showInfoOverlay", &showInfoOverlay};
const SSettingKey kTruckDetailFlag = {.key = "truckDetailFlag", .intValue = &truckDetailFlag, .low = 0, .high = 1};
const SSettingKey kUnitFlag = {"gUnitFlag", &gUnitFlag};
const SSettingKey kMapRotateFlag = {"gMapRotateFlag", &gMapRotateFlag};
const SSettingKey kComputerDrivers = {"gComputerDrivers", &gComputerDrivers};
const SSettingKey kUseRedBookAudio = {"useRedBookAudio", &useRedBookAudio};
const SSettingKey kLanguage = {"language", nullptr, nullptr, gLanguage, sizeof gLanguage};
const SSettingKey* const kGameReadBeforeWorld[] = {
    &kShowDemoFlag, &kDetailLevel,  &kPartsFlag,   &kDefaultOpponents, &kViewPan,         &kSmokeEffectFlag, &kTireTrackFlag,
    &kStickyView,   &kStickyViewP,  &kStickyViewH, &kShowInfoOverlay,  &kTruckDetailFlag, &kFirstTimeFlag};
const SSettingKey* const kGameReadAfterWorld[] = {&kUnitFlag, &kMapRotateFlag, &kComputerDrivers, &kUseRedBookAudio,
                                                  &kLanguage};
const SSettingKey* const kGameWrittenBeforeWorld[] = {
    &kShowDemoFlag, &kDetailLevel, &kDefaultOpponents, &kPartsFlag, &kViewPan,        &kSmokeEffectFlag,
    &kTireTrackFlag, &kStickyView, &kStickyViewP,      &kStickyViewH, &kShowInfoOverlay};
const SSettingKey* const kGameWrittenAfterWorld[] = {&kUnitFlag,        &kMapRotateFlag,   &kComputerDrivers,
                                                     &kUseRedBookAudio, &kTruckDetailFlag, &kLanguage};

// Control: controllerType and the controller manager's keys, this table, the
// button functions, then steering response and force feedback.
const SSettingKey kControlKeys[] = {
    // The controls divide by 1 - nullZone / 65536: a full-travel dead zone is refused.
    {.key = "nullZone", .intValue = &nullZone, .low = 0, .high = kNullZoneLimit - 1},
    {"swapBrakeAndThrottle", &swapBrakeAndThrottle},
    {"useThrottleFlag", &useThrottleFlag},
    {"useRSShifter", &useRSShifter},
};

void buttonFunctionKey(char (&key)[32], const char* prefix, int index) {
  formatText(key, sizeof key, "%s%d", prefix, index);
}

void readGraphics(CIniFile& ini) {
  ini.setSection("Graphics");
  readKeys(ini, kGraphicsKeys);
  callHook(ini, gHooks.readViewRange);
  readKeys(ini, kGraphicsReadAfterView);
}

void readGame(CIniFile& ini) {
  ini.setSection("Game");
  readKeys(ini, kGameReadBeforeWorld);
  callHook(ini, gHooks.readWorld);
  readKeys(ini, kGameReadAfterWorld);
}

void readDefaultButtonFunctionsFrom(CIniFile& ini, int copy);

void readControl(CIniFile& ini) {
  ini.setSection("Control");
  controllerType = 4;
  readInt(ini, "controllerType", controllerType, 1, 4);
  readControllerSettings(ini);
  readKeys(ini, kControlKeys);
  for (int i = 0; i < kButtonFunctionCount; ++i) {
    char key[32];
    buttonFunctionKey(key, "buttonFunction", i);
    readInt(ini, key, buttonFunction[i], 0, kButtonFunctionLimit - 1);
  }
  readDefaultButtonFunctionsFrom(ini, 0);

  // The response factor is kept in tenths, 0 to 2.
  int response = roundToInt(static_cast<double>(steeringResponse) * 10.0);
  readInt(ini, "steeringResponse", response, 0, 20);
  steeringResponse = static_cast<float>(response) / 10.0f;

  int forceFeedback = gTruckForce.enabled;
  ini.getInt("useForceFeedback", forceFeedback);
  gTruckForce.setEnabled(forceFeedback != 0 ? 1 : 0);
  gTruckForce.setStrength(readStrength(ini, "forceFeedbackStrength", gTruckForce.strength));
  gTruckForce.setSpringStrength(
      readStrength(ini, "forceFeedbackSpringStrength", gTruckForce.springStrength));
}

void writeGraphics(CIniFile& ini) {
  ini.setSection("Graphics");
  writeKeys(ini, kGraphicsKeys);
  callHook(ini, gHooks.writeViewRange);
  writeKeys(ini, kGraphicsWrittenAfterView);
}

void writeGame(CIniFile& ini) {
  ini.setSection("Game");
  writeKeys(ini, kGameWrittenBeforeWorld);
  callHook(ini, gHooks.writeWorld);
  writeKeys(ini, kGameWrittenAfterWorld);
  callHook(ini, gHooks.writeRaceSettings);
}

void writeControl(CIniFile& ini) {
  ini.setSection("Control");
  ini.setInt("controllerType", controllerType);
  writeControllerSettings(ini);
  writeKeys(ini, kControlKeys);
  for (int i = 0; i < kButtonFunctionCount; ++i) {
    char key[32];
    buttonFunctionKey(key, "buttonFunction", i);
    ini.setInt(key, buttonFunction[i]);
  }
  ini.setInt("steeringResponse", roundToInt(static_cast<double>(steeringResponse) * 10.0));
  ini.setInt("useForceFeedback", gTruckForce.enabled ? 1 : 0);
  ini.setInt("forceFeedbackStrength",
                   roundToInt(static_cast<double>(gTruckForce.strength) * 100.0));
  ini.setInt("forceFeedbackSpringStrength",
                   roundToInt(static_cast<double>(gTruckForce.springStrength) * 100.0));
}

// The default button functions of the Control section.
void readDefaultButtonFunctionsFrom(CIniFile& ini, int copy) {
  ini.setSection("Control");
  for (int i = 0; i < kButtonFunctionCount; ++i) {
    char key[32];
    buttonFunctionKey(key, "defButtonFunction", i);
    readInt(ini, key, defButtonFunction[i], 0, kButtonFunctionLimit - 1);
    if (copy) buttonFunction[i] = defButtonFunction[i];
  }
}

}  // namespace

void readDefaultButtonFunctions(int copy) { readDefaultButtonFunctionsFrom(gSettings, copy); }

void readSettingInt(CIniFile& ini, const char* key, int& variable, int low, int high, bool (*accepts)(int value)) {
  readIntFrom(ini, key, variable, low, high, accepts);
}

void setSettingsHooks(const SSettingsHooks& hooks) { gHooks = hooks; }
const SSettingsHooks& settingsHooks() { return gHooks; }

void readSettings(CIniFile& ini) {
  // The file is read once for all the keys.
  ini.beginUpdate();
  readGraphics(ini);
  readGame(ini);
  readControl(ini);
  ini.setSection("Keys");
  callHook(ini, gHooks.readKeys);
  ini.setSection("Sound");
  callHook(ini, gHooks.readSound);
  ini.setSection("Network");
  callHook(ini, gHooks.readNetwork);
  ini.endUpdate();
}

int writeSettings(CIniFile& ini) {
  // Every key goes into the file's text in memory; the file is replaced once.
  ini.beginUpdate();
  writeGraphics(ini);
  writeGame(ini);
  writeControl(ini);
  ini.setSection("Keys");
  callHook(ini, gHooks.writeKeys);
  ini.setSection("Sound");
  callHook(ini, gHooks.writeSound);
  ini.setSection("Network");
  callHook(ini, gHooks.writeNetwork);
  ini.setSection("Players");
  callHook(ini, gHooks.writePlayers);
  return ini.endUpdate();
}
