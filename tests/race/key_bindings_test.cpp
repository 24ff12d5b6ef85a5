/*
 * Checks the table of key bindings: its names and codes, the restoring of the defaults, and the
 * refusal of stored codes that no key can have. The bindings are globals shared by the whole
 * program, so the fixture saves them all and puts them back. Tests that read settings first call
 * settings() to write the file in a temporary folder and select its section, then call one of the
 * two reading functions.
 */
#include "race/key_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/config/settings.h"
#include "foundation/input/controller_manager.h"
#include "support/temp_dir.h"

namespace {

// The 46 bindings: the value before the settings are read and the default
// that restoring the defaults copies in.
struct SBinding {
  const char* name;
  // The two differ for three bindings only: keyViewLeft, keyViewRight and keyCockpitView start
  // 0x100 above their defaults, such as 0x152 against 0x52.
  int initial, preset;
};
// The row number is the function number, so the order matters as much as the codes. A row too many
// would not compile, and a missing one would leave a null name at the end.
const SBinding kBindings[kKeyBindingCount] = {
    {"keyAccelerate", 0x148, 0x148},   {"keyBrake", 0x150, 0x150},        {"keyTurnRight", 0x14D, 0x14D},
    {"keyTurnLeft", 0x14B, 0x14B},     {"keyViewLeft", 0x152, 0x52},      {"keyViewRight", 0x153, 0x53},
    {"keyViewForward", 0x4A, 0x4A},    {"keyViewBack", 0x4E, 0x4E},       {"keyUpShift", 0x1E, 0x1E},
    {"keyDownShift", 0x2C, 0x2C},      {"keyAutoStage", 0x1F, 0x1F},      {"keyNextView", 0x2F, 0x2F},
    {"keyCockpitView", 0x147, 0x47},   {"keyFinder", 0x21, 0x21},         {"keyDashboard", 0x20, 0x20},
    {"keyMap", 0x0F, 0x0F},            {"keyNames", 0x31, 0x31},          {"keyChat", 0x14, 0x14},
    {"keyViewNextChat", 0x34, 0x34},   {"keyViewPrevChat", 0x33, 0x33},   {"keyPitboard", 0x18, 0x18},
    {"keyCamera", 0x25, 0x25},         {"keyHorn", 0x39, 0x39},           {"keyHelicopter", 0x23, 0x23},
    {"keyNextCDTrack", 0x58, 0x58},    {"keyPrevCDTrack", 0x57, 0x57},    {"keyCrashDamage", 0x2D, 0x2D},
    {"keyPause", 0x19, 0x19},          {"keyEscape", 0x01, 0x01},         {"keyControl", 0x1D, 0x1D},
    {"keyRadio", 0x13, 0x13},          {"keyHeadlights", 0x26, 0x26},     {"keyEBrake", 0x12, 0x12},
    {"keyDriveMode", 0x05, 0x05},      {"keyShiftToGearP", 0x214, 0x214}, {"keyShiftToGearR", 0x215, 0x215},
    {"keyShiftToGearN", 0x216, 0x216}, {"keyShiftToGear1", 0x217, 0x217}, {"keyShiftToGear2", 0x218, 0x218},
    {"keyShiftToGear3", 0x219, 0x219}, {"keyShiftToGear4", 0x21A, 0x21A}, {"keyShiftToGear5", 0x21B, 0x21B},
    {"keyShiftToGear6", 0x21C, 0x21C}, {"keyWinch", 0x11, 0x11},         {"keyLookBack", 0x30, 0x30},
    {"keyNone", 0x257, 0x257},
};

class KeyBindings : public ::testing::Test {
 protected:
  KeyBindings() : inDir(dir.path()) {
    for (int i = 0; i < kKeyBindingCount; ++i) {
      // keys[i] points at the binding's own global variable, so the value is copied through the
      // pointer.
      saved[i] = *gKeyBindings.keys[i];
      savedDefaults[i] = gKeyBindings.defaults[i];
    }
  }
  ~KeyBindings() override {
    for (int i = 0; i < kKeyBindingCount; ++i) {
      *gKeyBindings.keys[i] = saved[i];
      gKeyBindings.defaults[i] = savedDefaults[i];
    }
  }
  // A settings file with these lines under [Keys].
  void settings(const std::string& keys) const {
    dir.write("system/stone.ini", "[Keys]\n" + keys);
    gSettings.setSection("Keys");
  }

  TempDir dir;
  ScopedCurrentFolder inDir;
  int saved[kKeyBindingCount] = {};
  int savedDefaults[kKeyBindingCount] = {};
};

TEST_F(KeyBindings, FortySixBindingsInFunctionOrderWithTheirInitialAndDefaultCodes) {
  ASSERT_EQ(gKeyBindings.count, 46);
  for (int i = 0; i < kKeyBindingCount; ++i) {
    SCOPED_TRACE(kBindings[i].name);
    EXPECT_STREQ(gKeyBindings.names[i], kBindings[i].name);
    EXPECT_EQ(*gKeyBindings.keys[i], kBindings[i].initial);
    EXPECT_EQ(gKeyBindings.defaults[i], kBindings[i].preset);
    EXPECT_EQ(keyForFunction(i), kBindings[i].initial) << "the index is the function number";
  }
  // Valid function numbers run from 0 to 45. The numbers just outside, -1 and 46, give -1.
  EXPECT_EQ(keyForFunction(-1), -1);
  EXPECT_EQ(keyForFunction(46), -1);
}

TEST_F(KeyBindings, RestoringTheDefaultsMovesTheThreeViewKeysToTheKeypad) {
  settings("");
  readDefaultKeyBindings(1);
  EXPECT_EQ(keyViewLeft, 0x52);
  EXPECT_EQ(keyViewRight, 0x53);
  EXPECT_EQ(keyCockpitView, 0x47);
  // Checks the whole table, so a default copied into the wrong binding would show as well.
  for (int i = 0; i < kKeyBindingCount; ++i) EXPECT_EQ(*gKeyBindings.keys[i], kBindings[i].preset) << kBindings[i].name;
}

// Codes 0 to 599 are accepted; 599 is 0x257, the code of keyNone. A refused line leaves the
// binding as it was.
TEST_F(KeyBindings, StoredCodesOutsideTheKeyTableAreRefused) {
  struct Case {
    const char* line;
    int* binding;
    int expected;
  } cases[] = {
      {"keyAccelerate=600\n", &keyAccelerate, 0x148},
      {"keyAccelerate=-1\n", &keyAccelerate, 0x148},
      {"keyAccelerate=2147483647\n", &keyAccelerate, 0x148},
      {"keyAccelerate=599\n", &keyAccelerate, 599},
      {"keyAccelerate=0\n", &keyAccelerate, 0},
      {"keyHorn=514\n", &keyHorn, 514},
      {"keyHorn=58 (Caps Lock)\n", &keyHorn, 58},  // read as "%d" reads it: text after the number ignored
      {"keyHorn=space\n", &keyHorn, 0x39},         // no number: the binding stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Both bindings are set anew for each line, so a code accepted in one case cannot pass for the
    // result of the next.
    keyAccelerate = 0x148;
    keyHorn = 0x39;
    settings(c.line);
    readKeyBindingSettings(gSettings);
    EXPECT_EQ(*c.binding, c.expected);
  }
  // The defaults are checked the same way.
  settings("keyBrake_default=1000\nkeyMap_default=16\n");
  // 1000 is out of range, so keyBrake gets its built-in default 0x150, while 16 replaces the
  // built-in 0x0F of keyMap.
  readDefaultKeyBindings(1);
  EXPECT_EQ(keyBrake, 0x150);
  EXPECT_EQ(keyMap, 16);
}

}  // namespace
