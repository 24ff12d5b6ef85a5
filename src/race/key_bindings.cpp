/*
 * Holds the race's live key codes as plain variables and ties each one to its settings name and
 * default code through a single index-ordered table. Reading and writing settings walk that table
 * and go through its pointers, so a loaded code lands directly in the variable that the race code
 * reads. Defaults are stored under separate keys and stay apart from the live codes until a caller
 * asks for them to be copied over.
 */
#include "race/key_bindings.h"

#include "foundation/config/settings.h"
#include "foundation/input/controller_manager.h"
#include "foundation/system/text_format.h"

// Current bindings; they start at the defaults except three view keys, which
// start on the grey keys beside the keypad.
int keyAccelerate = 328, keyBrake = 336, keyTurnRight = 333, keyTurnLeft = 331;
int keyViewLeft = 338, keyViewRight = 339, keyViewForward = 74, keyViewBack = 78;
int keyUpShift = 30, keyDownShift = 44, keyAutoStage = 31, keyNextView = 47, keyCockpitView = 327;
int keyFinder = 33, keyDashboard = 32, keyMap = 15, keyNames = 49, keyChat = 20,
    keyViewNextChat = 52, keyViewPrevChat = 51;
int keyPitboard = 24, keyCamera = 37, keyHorn = 57, keyHelicopter = 35, keyNextCDTrack = 88,
    keyPrevCDTrack = 87;
int keyCrashDamage = 45, keyPause = 25, keyEscape = 1, keyControl = 29, keyRadio = 19,
    keyHeadlights = 38, keyEBrake = 18;
int keyDriveMode = 5, keyShiftToGearP = 532, keyShiftToGearR = 533, keyShiftToGearN = 534;
int keyShiftToGear1 = 535, keyShiftToGear2 = 536, keyShiftToGear3 = 537, keyShiftToGear4 = 538,
    keyShiftToGear5 = 539, keyShiftToGear6 = 540;
// 599 is the highest code the settings reader accepts, one below kKeyBindingCodeLimit.
int keyWinch = 17, keyLookBack = 48, keyNone = 599;

// The three lists run in parallel and the position is the function number, so a new or moved entry
// must change in all of them and in the kFn numbers. Index 22, for example, is "keyHorn", &keyHorn
// and 57, matching kFnHorn.
SKeyBindings gKeyBindings = {
    kKeyBindingCount,
    {"keyAccelerate",   "keyBrake",        "keyTurnRight",    "keyTurnLeft",     "keyViewLeft",
     "keyViewRight",    "keyViewForward",  "keyViewBack",     "keyUpShift",      "keyDownShift",
     "keyAutoStage",    "keyNextView",     "keyCockpitView",  "keyFinder",       "keyDashboard",
     "keyMap",          "keyNames",        "keyChat",         "keyViewNextChat", "keyViewPrevChat",
     "keyPitboard",     "keyCamera",       "keyHorn",         "keyHelicopter",   "keyNextCDTrack",
     "keyPrevCDTrack",  "keyCrashDamage",  "keyPause",        "keyEscape",       "keyControl",
     "keyRadio",        "keyHeadlights",   "keyEBrake",       "keyDriveMode",    "keyShiftToGearP",
     "keyShiftToGearR", "keyShiftToGearN", "keyShiftToGear1", "keyShiftToGear2", "keyShiftToGear3",
     "keyShiftToGear4", "keyShiftToGear5", "keyShiftToGear6", "keyWinch",        "keyLookBack",
     "keyNone"},
    {&keyAccelerate,   &keyBrake,        &keyTurnRight,    &keyTurnLeft,     &keyViewLeft,
     &keyViewRight,    &keyViewForward,  &keyViewBack,     &keyUpShift,      &keyDownShift,
     &keyAutoStage,    &keyNextView,     &keyCockpitView,  &keyFinder,       &keyDashboard,
     &keyMap,          &keyNames,        &keyChat,         &keyViewNextChat, &keyViewPrevChat,
     &keyPitboard,     &keyCamera,       &keyHorn,         &keyHelicopter,   &keyNextCDTrack,
     &keyPrevCDTrack,  &keyCrashDamage,  &keyPause,        &keyEscape,       &keyControl,
     &keyRadio,        &keyHeadlights,   &keyEBrake,       &keyDriveMode,    &keyShiftToGearP,
     &keyShiftToGearR, &keyShiftToGearN, &keyShiftToGear1, &keyShiftToGear2, &keyShiftToGear3,
     &keyShiftToGear4, &keyShiftToGear5, &keyShiftToGear6, &keyWinch,        &keyLookBack,
     &keyNone},
    {328, 336, 333, 331, 82,  83,  74,  78,  30,  44,  31,  47,  71,  33,  32,  15,
     49,  20,  52,  51,  24,  37,  57,  35,  88,  87,  45,  25,  1,   29,  19,  38,
     18,  5,   532, 533, 534, 535, 536, 537, 538, 539, 540, 17,  48,  599},
};

static_assert(kButtonFunctionLimit == kKeyBindingCount, "a button function is a binding index");

// Follows the table's pointer, so the result is the current binding and not the default: 22 gives
// whatever keyHorn holds now.
int keyForFunction(int function) {
  if (function < 0 || function >= gKeyBindings.count) return -1;
  return *gKeyBindings.keys[function];
}

namespace {

// The "<name>_default" keys of the Keys section.
void readDefaultKeyBindingsFrom(CIniFile& ini, int copy) {
  ini.setSection("Keys");
  for (int i = 0; i < gKeyBindings.count; ++i) {
    // The longest name has 15 characters; with "_default" and the closing zero it needs 24 bytes.
    char key[64];
    formatText(key, sizeof key, "%s_default", gKeyBindings.names[i]);
    readSettingInt(ini, key, gKeyBindings.defaults[i], 0, kKeyBindingCodeLimit - 1);
    // Without copy only the table's defaults change and the live bindings stay as they are.
    if (copy) *gKeyBindings.keys[i] = gKeyBindings.defaults[i];
  }
}

}  // namespace

void readKeyBindingSettings(CIniFile& ini) {
  // No section is selected before this loop, so the caller must already have chosen the one
  // holding the bindings; the defaults pass afterwards selects "Keys" itself.
  for (int i = 0; i < gKeyBindings.count; ++i) readSettingInt(ini, gKeyBindings.names[i], *gKeyBindings.keys[i], 0, kKeyBindingCodeLimit - 1);
  readDefaultKeyBindingsFrom(ini, 0);
}

void writeKeyBindingSettings(CIniFile& ini) {
  // Writes into the section the caller has selected, and only the live codes; the defaults are not
  // written.
  for (int i = 0; i < gKeyBindings.count; ++i) ini.setInt(gKeyBindings.names[i], *gKeyBindings.keys[i]);
}

void readDefaultKeyBindings(int copy) { readDefaultKeyBindingsFrom(gSettings, copy); }
