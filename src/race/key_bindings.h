// The key bindings of the race: 46 named variables, each holding the key code
// that triggers its function, with their default codes. A binding's index is
// also its function number (controller buttons are given functions by it).
#pragma once

constexpr int kKeyBindingCount = 46;
constexpr int kKeyBindingCodeLimit = 600;  // binding codes run 0..599 (the key table's size)

// Function numbers (binding indexes) that the controls name.
enum : int {
  kFnAccelerate = 0,
  kFnBrake = 1,
  kFnTurnRight = 2,
  kFnTurnLeft = 3,
  kFnUpShift = 8,
  kFnDownShift = 9,
  kFnHorn = 22,
  kFnHelicopter = 23,
  kFnEBrake = 32,
  kFnShiftToGearP = 34,
  kFnShiftToGear6 = 42,
  kFnWinch = 43,
  kFnLookBack = 44,
};

extern int keyAccelerate, keyBrake, keyTurnRight, keyTurnLeft;
extern int keyViewLeft, keyViewRight, keyViewForward, keyViewBack;
extern int keyUpShift, keyDownShift, keyAutoStage, keyNextView, keyCockpitView;
extern int keyFinder, keyDashboard, keyMap, keyNames, keyChat, keyViewNextChat, keyViewPrevChat;
extern int keyPitboard, keyCamera, keyHorn, keyHelicopter, keyNextCDTrack, keyPrevCDTrack;
extern int keyCrashDamage, keyPause, keyEscape, keyControl, keyRadio, keyHeadlights, keyEBrake;
extern int keyDriveMode, keyShiftToGearP, keyShiftToGearR, keyShiftToGearN;
extern int keyShiftToGear1, keyShiftToGear2, keyShiftToGear3, keyShiftToGear4, keyShiftToGear5,
    keyShiftToGear6;
extern int keyWinch, keyLookBack, keyNone;

// The binding table, walked in index order by the settings reader and writer.
struct SKeyBindings {
  int count;                             // kKeyBindingCount
  const char* names[kKeyBindingCount];   // variable name, also the settings key
  int* keys[kKeyBindingCount];           // the binding variables
  int defaults[kKeyBindingCount];        // default key codes
};

extern SKeyBindings gKeyBindings;

// The key code bound to a function number (a binding's index); -1 for a
// number outside 0..45.
int keyForFunction(int function);

class CIniFile;
// The Keys section of the settings file: every binding by its name, then the
// defaults ("<name>_default"). A stored code outside 0..599 is refused and
// the binding keeps its value.
void readKeyBindingSettings(CIniFile& ini);
void writeKeyBindingSettings(CIniFile& ini);
// Reads the default key bindings again from the settings file's Keys section;
// with copy set the current bindings become equal to them.
void readDefaultKeyBindings(int copy);
