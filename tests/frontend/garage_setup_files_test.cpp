// The garage set-up files and their screens (states 192 to 199): the eight
// lines written for a profile, reading them back into the profile and the
// vehicle-settings sliders, damaged files, the set-up name entry and the
// overwrite question.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/frontend_support.h"
#include "frontend/profile_screens.h"
#include "support/scoped_message_table.h"

namespace {

class GarageSetupFiles : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    gResumeState = kStateMainMenu;
    openMenus();
    std::error_code ignored;
    std::filesystem::remove_all(sFixture->file("garage"), ignored);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(sFixture->file("garage"), ignored);
    FrontEndBench::TearDown();
  }
  static SProfile& profile() { return gRace.currentProfile(0); }
  std::string header() const { return gSingleUI->list.headerText; }
  void typeSetupName(const char* name) {
    CTextField3D& field = ui().textField;
    for (const char* c = name; *c; ++c)
      if (field.isCharAllowed(uint8_t(*c))) field.insertChar(*c);
  }
  void writeSetup(const char* name, const std::string& text) { sFixture->write(std::string("garage/") + name, text); }
};

TEST_F(GarageSetupFiles, ASavedSetupIsTheEightLinesOfTheProfile) {
  // No truck of the list and no race part: the four part settings are the
  // middle (the truck's own torque split), handling balance the profile's.
  SProfile& p = profile();
  p.tireCut = 2;
  p.autoShift = 0;
  p.handling = 0.29f;
  ASSERT_EQ(saveGarageSettings(ui(), "fast.stp"), 1);
  EXPECT_EQ(sFixture->read("garage/fast.stp"),
            "version=1\ntireType=2\ntransmission=0\nsuspension=50\naxleRatio=50\nbrakeBalance=50\n"
            "torqueSplit=50\nhandlingBalance=29\n");
  // Whole hundredths are truncated: 0.756 keeps 75.
  p.handling = 0.756f;
  ASSERT_EQ(saveGarageSettings(ui(), "fast.stp"), 1);
  EXPECT_NE(sFixture->read("garage/fast.stp").find("handlingBalance=75\n"), std::string::npos);
  p.handling = 1.0f;
  ASSERT_EQ(saveGarageSettings(ui(), "fast.stp"), 1);
  EXPECT_NE(sFixture->read("garage/fast.stp").find("handlingBalance=100\n"), std::string::npos);
}

TEST_F(GarageSetupFiles, LoadingSetsTheProfileAndTheSlidersAndClamps) {
  writeSetup("a.stp",
             "version=1\ntireType=3\ntransmission=0\nsuspension=150\naxleRatio=-5\nbrakeBalance=25\n"
             "torqueSplit=60\nhandlingBalance=75\n");
  profile().tireCut = 1;
  profile().autoShift = 1;
  profile().springs = 0.2f;
  ASSERT_EQ(loadGarageSettings(ui(), "a.stp"), 1);
  EXPECT_EQ(gRace.getMyTireCut(0), 3);
  EXPECT_EQ(gRace.getMyAutoShift(0), 0);
  const struct {
    const CSlider3D* slider;
    float value;
  } sliders[] = {{&ui().springsSlider, 100.0f},    {&ui().axleRatioSlider, 0.0f},
                 {&ui().brakeBalanceSlider, 25.0f}, {&ui().torqueSplitSlider, 60.0f},
                 {&ui().handlingSlider, 75.0f}};
  for (const auto& s : sliders) EXPECT_FLOAT_EQ(s.slider->value, s.value);
  // The profile takes the sliders' fractions on the vehicle settings' frames
  // (handling always, the others only with their parts).
  buildFrom(196, 32);
  frame();
  EXPECT_FLOAT_EQ(gRace.getMyHandling(0), 0.75f);
  // The truck has no race springs: their slider moved, the profile's setting did not.
  EXPECT_FLOAT_EQ(profile().springs, 0.2f);
}

TEST_F(GarageSetupFiles, DamagedLinesReadAsTheScanReadsThem) {
  SProfile& p = profile();
  const struct {
    const char* text;
    int tireCut, autoShift;
    float handling;
  } cases[] = {
      // a missing transmission line
      {"version=1\ntireType=0\nsuspension=50\naxleRatio=50\nbrakeBalance=50\ntorqueSplit=50\nhandlingBalance=20\n", 0,
       1, 20.0f},
      // a tyre cut past the four known
      {"version=1\ntireType=7\ntransmission=0\nhandlingBalance=30\n", 2, 0, 30.0f},
      {"version=1\ntireType=-1\ntransmission=0\nhandlingBalance=30\n", 2, 0, 30.0f},
      // a line read as its scan reads it: the number and nothing after it;
      // a key without a number keeps the profile's value; keys of other
      // spelling are not the set-up's
      {"version=1\ntireType=1x\ntransmission=\nHandlingBalance=90\nhandlingBalance=45.5\n", 1, 1, 45.0f},
      {"tireType=3 studded\ntransmission=0;\nhandlingBalance=35 percent\n", 3, 0, 35.0f},
      // blanks before a key (the scan's line end passes over them)
      {"  tireType=0\n\thandlingBalance=25\n", 0, 1, 25.0f},
      // the transmission goes to the profile as it stands (any non-zero
      // value drives the automatic gearbox)
      {"transmission=-3\n", 2, -3, 55.0f},
      // CR LF line ends
      {"tireType=0\r\nhandlingBalance=40\r\n", 0, 1, 40.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    p.tireCut = 2;
    p.autoShift = 1;
    ui().handlingSlider.setValue(55.0f);
    writeSetup("d.stp", c.text);
    ASSERT_EQ(loadGarageSettings(ui(), "d.stp"), 1);
    EXPECT_EQ(p.tireCut, c.tireCut);
    EXPECT_EQ(p.autoShift, c.autoShift);
    EXPECT_FLOAT_EQ(ui().handlingSlider.value, c.handling);
  }
}

TEST_F(GarageSetupFiles, AFileThatCannotBeReadChangesNothing) {
  SProfile& p = profile();
  p.tireCut = 2;
  p.autoShift = 1;
  ui().handlingSlider.setValue(55.0f);
  writeSetup("junk.stp", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11));
  writeSetup("empty.stp", "");
  for (const char* name : {"missing.stp", "junk.stp", "empty.stp"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(loadGarageSettings(ui(), name), 0);
    EXPECT_EQ(p.tireCut, 2);
    EXPECT_EQ(p.autoShift, 1);
    EXPECT_FLOAT_EQ(ui().handlingSlider.value, 55.0f);
  }
  copyText(gSaveFileName, sizeof gSaveFileName, "junk.stp");
  buildFrom(192, 193);
  EXPECT_EQ(ui().requestedState, 195);
  buildFrom(193, 195);
  EXPECT_EQ(header(), "Error loading garage settings");
  choose("Ok");
  EXPECT_EQ(ui().requestedState, 32);
}

TEST_F(GarageSetupFiles, ARoundTripKeepsWholeHundredths) {
  SProfile& p = profile();
  p.handling = 0.756f;
  p.tireCut = 0;
  p.autoShift = 1;
  ASSERT_EQ(saveGarageSettings(ui(), "r.stp"), 1);
  p.handling = 0.1f;
  p.tireCut = 3;
  p.autoShift = 0;
  ASSERT_EQ(loadGarageSettings(ui(), "r.stp"), 1);
  EXPECT_EQ(p.tireCut, 0);
  EXPECT_EQ(p.autoShift, 1);
  EXPECT_FLOAT_EQ(ui().handlingSlider.value, 75.0f);
  buildFrom(196, 32);
  frame();
  EXPECT_FLOAT_EQ(gRace.getMyHandling(0), 0.75f);
  // A fraction that is whole hundredths stays so over many trips.
  p.handling = 0.35f;
  for (int trip = 0; trip < 5; ++trip) {
    ASSERT_EQ(saveGarageSettings(ui(), "r.stp"), 1);
    ASSERT_EQ(loadGarageSettings(ui(), "r.stp"), 1);
    p.handling = ui().handlingSlider.value / 100.0f;
  }
  EXPECT_NE(sFixture->read("garage/r.stp").find("handlingBalance=35\n"), std::string::npos);
}

TEST_F(GarageSetupFiles, TheLoadListShowsTheSetupsByName) {
  buildFrom(32, 192);
  EXPECT_EQ(ui().list.getRowCount(), 0);
  writeSetup("Mud Run.stp", "version=1\ntireType=2\n");
  writeSetup("notes.txt", "not a set-up");
  buildFrom(32, 192);
  ASSERT_EQ(ui().list.getRowCount(), 1);
  EXPECT_EQ(rowTitle(0), "Mud Run");
  EXPECT_STREQ(ui().list.getItemData(0), "Mud Run.stp");
  ui().select();
  EXPECT_STREQ(gSaveFileName, "Mud Run.stp");
  EXPECT_EQ(ui().requestedState, 193);
  buildFrom(192, 193);
  EXPECT_EQ(header(), "You just loaded garage\\Mud Run.stp");
  EXPECT_EQ(gRace.getMyTireCut(0), 2);
  choose("Ok");
  EXPECT_EQ(ui().requestedState, 32);
  buildFrom(32, 194);
  EXPECT_EQ(header(), "No garage settings exist");
  // Back on the vehicle settings the first row is chosen after loading.
  buildFrom(193, 32);
  EXPECT_EQ(ui().list.getSelection(), 0);
}

// Enter on a load list that came up empty (the set-up the vehicle settings
// found went before the list was made): an empty name, which cannot be
// loaded, so the load error follows.
TEST_F(GarageSetupFiles, EnterOnAnEmptyLoadListLeadsToTheLoadError) {
  copyText(gSaveFileName, sizeof gSaveFileName, "old.stp");
  buildFrom(32, 192);
  ASSERT_EQ(ui().list.getRowCount(), 0);
  settle();
  pressAndSettle(kScanEnter);
  EXPECT_STREQ(gSaveFileName, "");
  EXPECT_EQ(gCurrentState, 195);
  EXPECT_EQ(header(), "Error loading garage settings");
}

TEST_F(GarageSetupFiles, TheNameEntryRefusesPathCharactersAndHoldsSixteen) {
  buildFrom(32, 196);
  CTextField3D& field = ui().textField;
  EXPECT_EQ(field.getX(), 220);
  EXPECT_EQ(field.getY(), 128);
  EXPECT_EQ(field.getWidth(), 200);
  EXPECT_STREQ(field.getFieldText(), "");
  for (char c : std::string("/\\:*?\"<>|;,")) EXPECT_FALSE(field.isCharAllowed(uint8_t(c))) << c;
  for (int c : {32, int('a'), int('^'), int('.'), 255}) EXPECT_TRUE(field.isCharAllowed(c)) << c;
  typeSetupName("a/b:c*d?e<f>g|h;i,j\\k\"lmnopqrstuvw");
  EXPECT_STREQ(field.getFieldText(), "abcdefghijklmnop");
  ui().select();
  EXPECT_EQ(ui().requestedState, 197);
  buildFrom(196, 197);
  EXPECT_EQ(header(), "You just saved garage\\abcdefghijklmnop.stp");
  EXPECT_TRUE(std::filesystem::exists(sFixture->file("garage/abcdefghijklmnop.stp")));
  EXPECT_EQ(std::string("abcdefghijklmnop.stp").size(), 20u);
  // An empty name does nothing.
  buildFrom(32, 196);
  ui().requestedState = 196;
  ui().select();
  EXPECT_EQ(ui().requestedState, 196);
}

TEST_F(GarageSetupFiles, OverwritingAsksFirstAndOnlyYesWrites) {
  writeSetup("hill.stp", "old");
  profile().tireCut = 3;
  buildFrom(32, 196);
  typeSetupName("hill");
  buildFrom(196, 197);
  EXPECT_EQ(ui().requestedState, 198);
  EXPECT_STREQ(gSaveFileName, "hill.stp");
  buildFrom(197, 198);
  EXPECT_EQ(header(), "File aready exists, are you sure you want to overwrite hill.stp?");
  EXPECT_EQ(ui().list.getSelection(), 0);
  choose("No");
  EXPECT_EQ(ui().requestedState, 32);
  EXPECT_EQ(sFixture->read("garage/hill.stp"), "old");
  buildFrom(197, 198);
  choose("Yes");
  EXPECT_EQ(ui().requestedState, 197);
  buildFrom(198, 197);
  EXPECT_EQ(header(), "You just saved garage\\hill.stp");
  EXPECT_NE(sFixture->read("garage/hill.stp").find("tireType=3\n"), std::string::npos);
  // Back on the vehicle settings the second row is chosen after saving.
  buildFrom(197, 32);
  EXPECT_EQ(ui().list.getSelection(), 1);
}

TEST_F(GarageSetupFiles, ASetupThatCannotBeWrittenIsSaidSo) {
  // A file where the folder must be: nothing can be written into it.
  sFixture->write("garage", "not a folder");
  EXPECT_EQ(saveGarageSettings(ui(), "x.stp"), 0);
  buildFrom(32, 196);
  typeSetupName("x");
  buildFrom(196, 197);
  EXPECT_EQ(ui().requestedState, 199);
  buildFrom(197, 199);
  EXPECT_EQ(header(), "Error saving the garage settings");
  choose("Ok");
  EXPECT_EQ(ui().requestedState, 32);
  std::filesystem::remove(sFixture->file("garage"));
}

// The messages that name a set-up file are shown whole as the list's header,
// however long their translation.
TEST_F(GarageSetupFiles, ALongTranslationOfAMessageNamingTheFileIsShownWhole) {
  const char* loaded =
      "Die Einstellungen der Werkstatt wurden soeben aus der Datei garage\\%s geladen; alle Schieberegler, die "
      "Reifen und das Getriebe stehen jetzt wieder so, wie sie damals gespeichert worden sind.";
  const char* saved =
      "Die Einstellungen der Werkstatt wurden soeben in der Datei garage\\%s.stp gespeichert; sie lassen sich vor "
      "jedem Rennen wieder laden, solange die Datei im Ordner der Werkstatt liegen bleibt.";
  const char* exists =
      "Eine Datei mit diesem Namen gibt es schon im Ordner der Werkstatt, und wer jetzt weitermacht, ersetzt die "
      "alten Einstellungen darin durch die neuen; soll die Datei %s also wirklich und endgueltig ueberschrieben "
      "werden?";
  const ScopedMessageTable table(std::vector<SMessagePair>{
      {"You just loaded garage\\%s", loaded},
      {"You just saved garage\\%s.stp", saved},
      {"File aready exists, are you sure you want to overwrite %s?", exists}});
  const auto filled = [](std::string text, const std::string& name) {
    return text.replace(text.find("%s"), 2, name);
  };
  writeSetup("a.stp", "version=1\ntireType=2\n");
  // Each message as its state builds it: the file chosen from the load list,
  // the name typed for a new set-up, the file the overwrite question names.
  const struct {
    const char* what;
    int from, to;
    const char* chosenFile;
    const char* typedName;
    std::string expected;
  } cases[] = {
      {"loaded", 192, 193, "a.stp", "", filled(loaded, "a.stp")},
      {"saved", 196, 197, "", "hill", filled(saved, "hill")},
      {"exists", 197, 198, "abcdefghijklmnop.stp", "", filled(exists, "abcdefghijklmnop.stp")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    copyText(gSaveFileName, sizeof gSaveFileName, c.chosenFile);
    buildFrom(32, 196);
    typeSetupName(c.typedName);
    buildFrom(c.from, c.to);
    EXPECT_EQ(header(), c.expected);
  }
  EXPECT_TRUE(std::filesystem::exists(sFixture->file("garage/hill.stp")));
}

}  // namespace
