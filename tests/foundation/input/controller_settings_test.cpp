/*
 * Checks the controller settings file, which holds calibration per device and, in a second part,
 * the bindings of axis, hat and button slots. Virtual joysticks are attached, initControllers
 * builds the model and reads the file, and releaseControllers writes it back, so a round trip is a
 * release followed by a new start. Entries are matched by full device name and element name; those
 * of absent devices are kept as pending and written out again. Other tests feed hand-written,
 * damaged or foreign files to readControllerSettingsFile, whose false result does not mean that
 * nothing was applied.
 */
#include "foundation/input/controller_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "controller_test_support.h"
#include "foundation/config/ini_file.h"

namespace {

using namespace controller_test;
using Joystick::gBindings;
using Joystick::kRoleRudder;
using Joystick::kRoleThrottle;
using Joystick::kRoleX;
using Joystick::kRoleY;

using ControllerSettings = ControllerFixture;

// Builds one slot of the bindings part as the writer lays it out. The tests use it both to make
// input and to search the output, so a change of layout has to be made here too.
std::string entry(const char* slot, const std::string& deviceName, const char* element) {
  return std::string(slot) + "\n  Interface: DirectInput\n  Device: " + deviceName + "\n  Element: " + element + "\n";
}

// The form of an empty slot: the writer lists it with "undefined" in all three fields and does not
// leave it out.
std::string undefinedEntry(const char* slot) {
  return std::string(slot) + "\n  Interface: undefined\n  Device: undefined\n  Element: undefined\n";
}

TEST_F(ControllerSettings, IsWrittenInItsLayout) {
  ScopedVirtualJoystick joystick(stick("Layout Stick", 1, 1, 0));
  ASSERT_TRUE(initControllers());
  // The name is asked from the device because the file identifies it by getName, which need not
  // equal the plain name given to the stick.
  std::string name = device("Layout Stick")->getName();
  ASSERT_TRUE(writeControllerSettingsFile());
  // The bindings part has a fixed shape whatever is attached: four axis slots, one hat and 32
  // buttons. This stick fills only Axis 0 and Button 0.
  std::string expected =
      "Begin Controller Settings\nVersion: 65536\n\n"
      "*** Begin Interface\nName: DirectInput\nVersion: 65536\n\n"
      "*** Begin Device\nName: " + name + "\nVersion: 65536\n\n"
      "*** Begin Axis\nName: X Axis\nVersion: 65536\nmin: 0\nmax: 65535\ncenter: 32767\n"
      "nullzone: 0.050000\nminzone: 0\nmaxzone: 65535\nswap: 0\n--- End Axis (X Axis)\n\n"
      "*** Begin Button\nName: Button 1\nVersion: 65536\nmin: 0\nmax: 1\ncenter: 0\n--- End Button (Button 1)\n\n"
      "--- End Device (" + name + ")\n\n"
      "--- End Interface (DirectInput)\n\n"
      "\nBegin Compatibility Settings\n" +
      entry("Axis 0", name, "X Axis") + undefinedEntry("Axis 1") + undefinedEntry("Axis 2") +
      undefinedEntry("Axis 3") + undefinedEntry("Hat 0") + entry("Button 0", name, "Button 1");
  // Starts at 1 because Button 0 is already in the text above.
  for (int i = 1; i < 32; ++i) expected += undefinedEntry(("Button " + std::to_string(i)).c_str());
  expected += "End Compatibility Settings\nEnd Controller Settings\n";
  EXPECT_EQ(file(), expected);
}

TEST_F(ControllerSettings, CalibrationAndBindingsRoundTrip) {
  ScopedVirtualJoystick joystick(stick("Round Stick", 4, 4, 1));
  ASSERT_TRUE(initControllers());
  Joystick::SAxis* x = axis("Round Stick", "X Axis");
  // Each value differs from the one a fresh axis would have, so after the restart it can only have
  // come from the file.
  x->setMin(100);
  x->setMax(60000);
  x->setCenter(30000);
  x->nullZone = 0.25f;
  x->swap = 1;
  x->maxZone = 61000;
  gControllerManager.bindAxis(kRoleRudder, axis("Round Stick", "X Rotation"));
  gControllerManager.bindButton(5, button("Round Stick", "Button 3"));
  gControllerManager.bindButton(9, button("Round Stick", "Hat Switch Left"));  // unbinds the hat
  ASSERT_TRUE(releaseControllers());  // writes the file

  // Wiped so that the bindings found below come from the new start and not from memory.
  gBindings = Joystick::SBindings();
  ASSERT_TRUE(initControllers());  // a new model, read from the file
  // The pointer has to be looked up again, since the old model ended with releaseControllers.
  x = axis("Round Stick", "X Axis");
  EXPECT_EQ(x->min, 100);
  EXPECT_EQ(x->max, 60000);
  EXPECT_EQ(x->center, 30000);
  EXPECT_EQ(x->nullZone, 0.25f);
  EXPECT_EQ(x->swap, 1);
  EXPECT_EQ(x->maxZone, 61000);
  EXPECT_EQ(gControllerManager.getAxisForRole(kRoleRudder), axis("Round Stick", "X Rotation"));
  EXPECT_EQ(gControllerManager.getButtonForFunction(5), button("Round Stick", "Button 3"));
  EXPECT_EQ(gControllerManager.getButtonForFunction(9), button("Round Stick", "Hat Switch Left"));
  EXPECT_EQ(gControllerManager.getHatBinding(0), nullptr);
  EXPECT_EQ(gControllerManager.getButtonForFunction(0), button("Round Stick", "Button 1")) << "automatic, kept";

  // Calibration maps the raw range onto the record's: the swapped X axis
  // reads 60000 - raw, so raw 0 is fully right and raw 60000 fully left.
  joystick.axis(0, -32768);
  // The virtual axis runs from -32768, which is raw 0. Swapped, that reads 60000 - 0 = 60000, the
  // calibrated maximum, hence 1.
  updateControllers();
  EXPECT_FLOAT_EQ(gControlRecords[0].steer, 1.0f);
  // Raw 60000 reads 0 after the swap. That is below the minimum of 100, and a value beyond the
  // calibration reads as the full -1.
  joystick.axis(0, 60000 - 32768);
  updateControllers();
  EXPECT_FLOAT_EQ(gControlRecords[0].steer, -1.0f);
  // Raw 30000 reads 60000 - 30000 = 30000, which is exactly the centre.
  joystick.axis(0, 30000 - 32768);
  updateControllers();
  EXPECT_FLOAT_EQ(gControlRecords[0].steer, 0.0f);
}

TEST_F(ControllerSettings, AnUnpluggedDevicesBlockAndBindingsSurviveARewrite) {
  ScopedVirtualJoystick stays(stick("Stays Stick", 2, 2, 0));
  // Held by pointer so that the test can unplug it halfway while the other stick stays attached.
  auto away = std::make_unique<ScopedVirtualJoystick>(stick("Away Wheel", 2, 3, 0));
  ASSERT_TRUE(initControllers());
  std::string awayName = device("Away Wheel")->getName();
  // 123 is a value no fresh axis has, so it marks the block as this device's saved calibration.
  axis("Away Wheel", "Y Axis")->setMin(123);
  gControllerManager.bindButton(7, button("Away Wheel", "Button 2"));
  gControllerManager.bindAxis(kRoleRudder, axis("Away Wheel", "X Axis"));
  ASSERT_TRUE(releaseControllers());
  std::string first = file();
  ASSERT_NE(first.find("Name: " + awayName), std::string::npos);

  away.reset();  // unplugged
  ASSERT_TRUE(initControllers());
  EXPECT_EQ(device("Away Wheel"), nullptr);
  // The slots are empty for now, but the file's entries for them are kept aside; the release below
  // must write those and not "undefined".
  EXPECT_EQ(gControllerManager.getButtonForFunction(7), nullptr);
  EXPECT_EQ(gControllerManager.getAxisForRole(kRoleRudder), nullptr);
  ASSERT_TRUE(releaseControllers());
  std::string second = file();
  // Cuts the wheel's block out of the first file, up to its end line, so that it can be searched
  // for unchanged in the second.
  std::string awayBlock = first.substr(first.find("*** Begin Device\nName: " + awayName));
  awayBlock = awayBlock.substr(0, awayBlock.find("--- End Device"));
  EXPECT_NE(second.find(awayBlock), std::string::npos) << second;
  EXPECT_NE(second.find(entry("Button 7", awayName, "Button 2")), std::string::npos);
  EXPECT_NE(second.find(entry("Axis 3", awayName, "X Axis")), std::string::npos);

  // Rewritten once more unchanged, then plugged back in: all of it returns.
  ASSERT_TRUE(initControllers());
  // A second pass with the wheel still away shows that keeping its entries works from a file that
  // was itself rewritten, not just once.
  ASSERT_TRUE(releaseControllers());
  EXPECT_EQ(file(), second);
  ScopedVirtualJoystick back(stick("Away Wheel", 2, 3, 0));
  ASSERT_TRUE(initControllers());
  EXPECT_EQ(axis("Away Wheel", "Y Axis")->min, 123);
  EXPECT_EQ(gControllerManager.getButtonForFunction(7), button("Away Wheel", "Button 2"));
  EXPECT_EQ(gControllerManager.getAxisForRole(kRoleRudder), axis("Away Wheel", "X Axis"));
}

TEST_F(ControllerSettings, ABindingMadeWhileTheDeviceIsAwayReplacesTheKeptOne) {
  ScopedVirtualJoystick stays(stick("Stays Stick", 2, 2, 0));
  // The named device was never attached, so its entry cannot be resolved and has to wait in
  // pendingBindings.
  writeFile("Begin Controller Settings\nVersion: 65536\nBegin Compatibility Settings\n" +
            entry("Button 4", "Gone Wheel (1-2-3-4-5-6-7-8-9-A-B)", "Button 9") + "End Compatibility Settings\n");
  ASSERT_TRUE(initControllers());
  ASSERT_EQ(gControllerManager.pendingBindings.size(), 1u);
  // Changing a slot while its device is away overrides the kept entry, even when the change is to
  // empty it. Otherwise the old binding would come back with the next write.
  gControllerManager.clearButtonFunction(4);
  ASSERT_TRUE(releaseControllers());
  EXPECT_NE(file().find(undefinedEntry("Button 4")), std::string::npos);
}

TEST_F(ControllerSettings, AFileWithoutItsHeaderAppliesOnlyItsBindings) {
  ScopedVirtualJoystick joystick(stick("Header Stick", 2, 3, 0));
  ASSERT_TRUE(initControllers());
  std::string name = device("Header Stick")->getName();
  // The opening line and its version are left out on purpose, while the interface block and the
  // bindings part are well formed.
  writeFile("*** Begin Interface\nName: DirectInput\nVersion: 65536\n*** Begin Device\nName: " + name +
            "\nVersion: 65536\n*** Begin Axis\nName: X Axis\nVersion: 65536\nmin: 5\n--- End Device\n"
            "--- End Interface\nBegin Compatibility Settings\n" +
            entry("Button 6", name, "Button 2") + "End Compatibility Settings\n");
  // The result is false although Button 6 is bound: calibration needs the accepted version first,
  // the bindings part does not.
  EXPECT_FALSE(readControllerSettingsFile());
  EXPECT_EQ(gControllerManager.getButtonForFunction(6), button("Header Stick", "Button 2"));
  EXPECT_EQ(axis("Header Stick", "X Axis")->min, 0) << "no interface block without an accepted version";
}

TEST_F(ControllerSettings, AnotherVersionStopsReadingAtItsLine) {
  ScopedVirtualJoystick joystick(stick("Version Stick", 2, 3, 0));
  ASSERT_TRUE(initControllers());
  std::string name = device("Version Stick")->getName();
  // The version 65537 stands between two bindings parts. What precedes it has been applied by
  // then, and nothing after it is read.
  writeFile("Begin Compatibility Settings\n" + entry("Button 8", name, "Button 1") +
            "End Compatibility Settings\nBegin Controller Settings\nVersion: 65537\n"
            "*** Begin Interface\nName: DirectInput\nVersion: 65536\n*** Begin Device\nName: " + name +
            "\nVersion: 65536\n*** Begin Axis\nName: X Axis\nVersion: 65536\nmin: 5\n--- End Device\n"
            "--- End Interface\nBegin Compatibility Settings\n" +
            entry("Button 9", name, "Button 1") + "End Compatibility Settings\n");
  EXPECT_FALSE(readControllerSettingsFile());
  EXPECT_EQ(gControllerManager.getButtonForFunction(8), button("Version Stick", "Button 1")) << "read before";
  EXPECT_EQ(gControllerManager.getButtonForFunction(9), nullptr) << "after the version line";
  EXPECT_EQ(axis("Version Stick", "X Axis")->min, 0);
}

TEST_F(ControllerSettings, EntriesThatMatchNothingOrLieOutsideTheTablesAreHandled) {
  ScopedVirtualJoystick joystick(stick("Entry Stick", 2, 3, 0));
  ASSERT_TRUE(initControllers());
  std::string name = device("Entry Stick")->getName();
  Joystick::SButton* b1 = button("Entry Stick", "Button 1");
  // Button 1 is known to sit in slot 0, so the later change to Button 3 can be put down to the
  // file.
  ASSERT_EQ(gControllerManager.getButtonForFunction(0), b1);
  writeFile("Begin Controller Settings\nVersion: 65536\nBegin Compatibility Settings\n" +
            entry("Button 5", name, "Buton 2") +        // misspelt: slot 5 emptied
            entry("Button 40", name, "Button 2") +      // outside the tables: ignored
            entry("Button -1", name, "Button 2") + entry("Axis 4", name, "X Axis") +
            entry("Hat 1", name, "X Axis") + entry("Axis 2147483648", name, "X Axis") +
            "Button x\n" + entry("Button 0", name, "Button 3") +  // no number: not an entry
            "Button 1\n  Interface: DirectInput\n  Element: Button 2\n" +  // a line missing: abandoned
            entry("Axis 0", name, "Y Axis") + "End Compatibility Settings\n");
  // Slot 5 is filled first, because only then does the misspelt entry show that it empties the
  // slot and does not just leave it alone.
  gControllerManager.bindButton(5, b1);
  EXPECT_TRUE(readControllerSettingsFile());
  EXPECT_EQ(gControllerManager.getButtonForFunction(5), nullptr);
  EXPECT_EQ(gControllerManager.getButtonForFunction(0), button("Entry Stick", "Button 3"));
  // Slot 1 keeps its automatic binding: the entry without its device line is dropped whole, and
  // reading goes on with Axis 0.
  EXPECT_EQ(gControllerManager.getButtonForFunction(1), button("Entry Stick", "Button 2")) << "abandoned entry";
  EXPECT_EQ(gControllerManager.getAxisForRole(kRoleX), axis("Entry Stick", "Y Axis"));
  // Axis 0 now names the Y axis too. One axis may serve two roles, and giving it to the X slot
  // does not take it from the Y slot.
  EXPECT_EQ(gControllerManager.getAxisForRole(kRoleY), axis("Entry Stick", "Y Axis")) << "untouched";
  // Entries wait only for absent devices. A wrong element name on an attached device is not kept.
  EXPECT_TRUE(gControllerManager.pendingBindings.empty()) << "the device is attached";
}

TEST_F(ControllerSettings, ADeviceWithAnotherIdentityLosesItsCalibrationAndBindings) {
  ScopedVirtualJoystick joystick(stick("Renamed Stick", 2, 3, 0));
  ASSERT_TRUE(initControllers());
  std::string name = device("Renamed Stick")->getName();
  // The same product name with another identity in brackets. The match is on the whole string, so
  // this counts as a different device.
  std::string other = "Renamed Stick (1-2-3-4-5-6-7-8-9-A-B)";
  writeFile("Begin Controller Settings\nVersion: 65536\n*** Begin Interface\nName: DirectInput\nVersion: 65536\n"
            "*** Begin Device\nName: " + other + "\nVersion: 65536\n*** Begin Axis\nName: X Axis\nVersion: 65536\n"
            "min: 5\n--- End Device\n--- End Interface\nBegin Compatibility Settings\n" +
            entry("Button 2", other, "Button 1") + "End Compatibility Settings\nEnd Controller Settings\n");
  EXPECT_TRUE(readControllerSettingsFile());
  EXPECT_EQ(axis("Renamed Stick", "X Axis")->min, 0);
  // With three buttons, slot 2 was filled automatically. An entry that matches no attached device
  // empties it and does not fall back to the like-named stick.
  EXPECT_EQ(gControllerManager.getButtonForFunction(2), nullptr);
}

TEST_F(ControllerSettings, MalformedFilesNeverStopTheProgram) {
  ScopedVirtualJoystick joystick(stick("Robust Stick", 2, 3, 1));
  ASSERT_TRUE(initControllers());
  std::string name = device("Robust Stick")->getName();
  const std::string header = "Begin Controller Settings\nVersion: 65536\n*** Begin Interface\nName: DirectInput\n"
                             "Version: 65536\n";
  // The cases run from an empty file through overlong lines and a zero byte, which needs the
  // explicit length of 8, to files that break off at each level of nesting.
  const std::string cases[] = {
      "",
      std::string(5000, 'x'),
      std::string("\0\1\2\3\n\n\r\n", 8),
      header,
      header + "*** Begin Device\n",
      header + "*** Begin Device\nName: " + name + "\n",
      header + "*** Begin Device\nName: " + name + "\nVersion: 65536\n*** Begin Axis\nName: X Axis\n",
      header + "*** Begin Device\nName: " + name + "\nVersion: 65536\n*** Begin Axis\nName: X Axis\nVersion: "
               "65536\nmin: 99999999999999999999\nmax: -99999999999999999999\ncenter: 1\nnullzone: nan\n",
      header + "*** Begin Device\nName: Somebody Else\nVersion: 1\nmin: 1\n",
      header + "*** Begin Device\nName: " + std::string(3000, 'n') + "\nVersion: 65536\n--- End Device\n",
      "Begin Compatibility Settings\nAxis 0\n",
      "Begin Controller Settings\n",
      "Begin Controller Settings\nVersion: 99999999999999999999999\n",
  };
  // The result of the read is ignored, since it differs between cases. What counts is that a frame
  // can run on whatever was read and that the next write gives a proper header again. The state
  // carries over from case to case.
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    writeFile(text);
    readControllerSettingsFile();
    updateControllers();
    EXPECT_TRUE(writeControllerSettingsFile());
    EXPECT_EQ(file().rfind("Begin Controller Settings\nVersion: 65536\n", 0), 0u);
  }
  // Picks the case with oversized numbers by its position, so a case added ahead of it shifts this
  // index.
  writeFile(cases[7]);
  readControllerSettingsFile();
  Joystick::SAxis* x = axis("Robust Stick", "X Axis");
  EXPECT_EQ(x->min, 2147483647) << "held to the int range";
  // The lowest int is written as a subtraction because 2147483648 does not fit an int as a
  // literal.
  EXPECT_EQ(x->max, -2147483647 - 1);
  EXPECT_TRUE(std::isnan(x->nullZone)) << "a number as the scan reads it";
}

// The null zone is read as a floating-point number, whatever its value; the
// lines after it are read on.
TEST_F(ControllerSettings, ANullZoneThatIsNoFiniteNumberIsReadAndTheAxisGoesOn) {
  ScopedVirtualJoystick joystick(stick("Zone Stick", 2, 1, 0));
  ASSERT_TRUE(initControllers());
  const std::string name = device("Zone Stick")->getName();
  for (const char* zone : {"inf", "nan", "-inf", "1e39", "0.5"}) {
    SCOPED_TRACE(zone);
    Joystick::SAxis* x = axis("Zone Stick", "X Axis");
    // Put back for each text, because reading changes the same axis in place and values left by
    // the last round would hide a line that was skipped.
    x->nullZone = 0.05f;
    x->minZone = 0;
    x->maxZone = 65535;
    x->swap = 0;
    writeFile("Begin Controller Settings\nVersion: 65536\n*** Begin Interface\nName: DirectInput\nVersion: 65536\n"
              "*** Begin Device\nName: " + name + "\nVersion: 65536\n*** Begin Axis\nName: X Axis\nVersion: 65536\n"
              "min: 0\nmax: 65535\ncenter: 32767\nnullzone: " + zone + "\nminzone: 100\nmaxzone: 60000\nswap: 1\n"
              "--- End Axis (X Axis)\n--- End Device (" + name + ")\n--- End Interface (DirectInput)\n"
              "End Controller Settings\n");
    EXPECT_TRUE(readControllerSettingsFile());
    // strtof gives the reference: "1e39" is too large for a float and becomes infinity, like
    // "inf".
    const float expected = std::strtof(zone, nullptr);
    // NaN is unequal even to itself, so EXPECT_EQ could never pass for it.
    if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(x->nullZone));
    else
      EXPECT_EQ(x->nullZone, expected);
    // These three lines follow the null zone in the file, so they show that an odd number there
    // does not end the reading of the axis.
    EXPECT_EQ(x->minZone, 100);
    EXPECT_EQ(x->maxZone, 60000);
    EXPECT_EQ(x->swap, 1);
  }
}

TEST_F(ControllerSettings, NothingIsWrittenBeforeTheControllersStart) {
  // Without initControllers there is no model to save. Writing one anyway could replace a user's
  // settings with an empty file.
  EXPECT_FALSE(writeControllerSettingsFile());
  EXPECT_FALSE(std::filesystem::exists(dir.file("control.txt")));
  EXPECT_FALSE(readControllerSettingsFile()) << "no file";
}

TEST_F(ControllerSettings, TheSettingsKeyNamesAPlainFileOnly) {
  dir.write("stone.ini", "[Control]\ncontrolSettingsFile=..\\..\\secret.txt\n");
  CIniFile ini;
  ini.setFilename((dir.path() + "/stone.ini").c_str());
  ini.setSection("Control");
  readControllerSettings(ini);
  char name[64];
  gControllerManager.getFileName(name, sizeof name);
  // The path with parent folders was refused, so the default name is still in use.
  EXPECT_STREQ(name, "control.txt");

  dir.write("stone.ini", "[Control]\ncontrolSettingsFile=pads.txt\n");
  readControllerSettings(ini);
  gControllerManager.getFileName(name, sizeof name);
  EXPECT_STREQ(name, "pads.txt");

  // A name that is not plain is ignored: the name in use stays.
  dir.write("stone.ini", "[Control]\ncontrolSettingsFile=C:\\pads.txt\n");
  readControllerSettings(ini);
  gControllerManager.getFileName(name, sizeof name);
  EXPECT_STREQ(name, "pads.txt");
  dir.write("stone.ini", "[Control]\ncontrolSettingsFile=pads.txt\n");

  // Writing needs started controllers, so a stick is attached and initialised before the settings
  // are stored.
  ScopedVirtualJoystick joystick(stick("Named Stick", 1, 1, 0));
  ASSERT_TRUE(initControllers());
  // Does two things: it writes the settings file under the name in use and stores that name under
  // the key in the ini file.
  writeControllerSettings(ini);
  EXPECT_TRUE(std::filesystem::exists(dir.file("pads.txt")));
  char stored[64];
  ini.getString("controlSettingsFile", stored, sizeof stored);
  EXPECT_STREQ(stored, "pads.txt");
}

}  // namespace
