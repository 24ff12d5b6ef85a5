// The profile screens (states 144 to 175): creating, loading, saving,
// deleting and renaming profiles, the name entry, where each message leads,
// and the storage-device screens that list nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

#include "foundation/config/ini_file.h"
#include "frontend/frontend_support.h"
#include "frontend/memory_locations.h"
#include "frontend/profile_screens.h"
#include "ui/editor_tools.h"
#include "support/scoped_message_table.h"

namespace {

// The profile saves write the race object's profiles into "stone.ini" of a
// folder for as long as this lives; the settings file and hooks are given
// back after, also when a case stops early.
class ProfileSavesIn {
 public:
  explicit ProfileSavesIn(const TempDir& dir) {
    SSettingsHooks hooks;
    hooks.writePlayers = [](CIniFile& ini) { gRace.writeProfiles(ini); };
    setSettingsHooks(hooks);
    std::strcpy(kept, gSettings.getFilename());
    gSettings.setFilename(dir.file("stone.ini").c_str());
  }
  ~ProfileSavesIn() {
    gSettings.setFilename(kept);
    setSettingsHooks(SSettingsHooks{});
  }

 private:
  char kept[256];
};

class ProfileScreens : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    // One truck of the list, which every profile drives.
    gRace.truckCount = 1;
    gRace.trucks[0] = STruckInfo{};
    std::strcpy(gRace.trucks[0].fileName, "ram.trk");
    std::strcpy(gRace.trucks[0].name, "Ram");
    gRace.trucks[0].colourCount = 1;
    gResumeState = kStateMainMenu;
    openMenus();
    gPendingProfileName[0] = 0;
    gPendingProfileIndex = -1;
    gMemoryUnitFileName[0] = 0;
  }
  // Profiles named so, the served player on `served`.
  static void setProfiles(std::initializer_list<const char*> names, int served = 0) {
    gRace.profileCount = 0;
    for (const char* name : names) {
      const int i = gRace.profileCount++;
      gRace.initProfileRecord(1, gRace.profiles[i]);
      std::strcpy(gRace.profiles[i].name, name);
      gRace.profiles[i].nameIsDefault = 0;
    }
    gRace.localPlayerProfile = served;
  }
  static std::string profileNames() {
    std::string names;
    for (int i = 0; i < gRace.getProfileCount(); ++i) names += std::string(i ? "," : "") + gRace.getProfileName(i);
    return names;
  }
  // Types a name into the name entry and presses Enter.
  void enterName(const char* text) {
    ui().textField.setText("");
    for (const char* c = text; *c; ++c) ui().textField.insertChar(*c);
    ui().requestedState = gCurrentState;
    ui().select();
  }
  std::string header() const { return gSingleUI->list.headerText; }
  // Chooses row `row` of a list of profiles built for `state` from `from`, then
  // builds the next state.
  void pickProfile(int listState, int row) {
    ui().list.setSelection(row);
    ui().select();
    buildFrom(listState, ui().requestedState);
  }
};

TEST_F(ProfileScreens, TheNameEntryHoldsNineteenCharactersAndRefusesTheCaret) {
  gGameMode = kModeProfiles;
  buildFrom(136, 148);
  CTextField3D& field = ui().textField;
  EXPECT_TRUE(field.visible);
  EXPECT_EQ(ui().nameEntryActive, 1);
  EXPECT_STREQ(field.getFieldText(), "Tester") << "the served player's profile name to start with";
  EXPECT_EQ(field.getX(), 220);
  EXPECT_EQ(field.getY(), 200);
  EXPECT_EQ(field.getWidth(), 200);
  EXPECT_FALSE(field.isCharAllowed('^'));
  for (int c : {32, int('a'), int('/'), 126, 255}) EXPECT_TRUE(field.isCharAllowed(c)) << c;
  EXPECT_FALSE(field.isCharAllowed(31));
  field.setText("");
  for (int i = 0; i < 25; ++i) field.insertChar('a');
  EXPECT_EQ(std::strlen(field.getFieldText()), size_t(kProfileNameSize - 1));
  EXPECT_EQ(gUIBackdrop, kBackdropPicture);
}

TEST_F(ProfileScreens, TheProfileMenuRowsLeadByTheProfilesThereAre) {
  // A fresh install: its one generated profile can be neither loaded nor deleted.
  gRace.initProfileRecord(1, gRace.profiles[0]);
  EXPECT_EQ(profileMenuNextState(kItemNewProfile), 148);
  EXPECT_EQ(profileMenuNextState(kItemLoadProfile), 161);
  EXPECT_EQ(profileMenuNextState(kItemSaveProfile), 164);
  EXPECT_EQ(profileMenuNextState(kItemDeleteProfile), 171);
  EXPECT_EQ(profileMenuNextState(kItemChangeName), 174);
  EXPECT_EQ(profileMenuNextState(kItemOptions), -1);
  setProfiles({"Ann"});
  EXPECT_EQ(profileMenuNextState(kItemLoadProfile), 157);
  EXPECT_EQ(profileMenuNextState(kItemDeleteProfile), 170);
  gRace.profileCount = kMaxProfiles;
  EXPECT_EQ(profileMenuNextState(kItemNewProfile), 151);
  gRace.profileCount = 1;

  const struct {
    int state, row;
  } back[] = {{148, 0}, {151, 0}, {155, 0}, {156, -1}, {157, 1}, {158, -1}, {159, 1}, {161, 1}, {162, -1},
              {163, -1}, {164, 2}, {165, -1}, {166, 2}, {168, 2}, {169, -1}, {170, 3}, {173, 3}, {142, 3},
              {144, 3},  {143, -1}, {174, 4}, {175, 4}, {20, -1}};
  for (const auto& c : back) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(profileMenuRowAfter(c.state), c.row);
  }
}

TEST_F(ProfileScreens, ABackdropFollowsTheGameMode) {
  for (auto [mode, backdrop] : {std::pair<int, int>{kModeStart, kBackdropScene}, {kModeCareer, kBackdropShowroomNew},
                                {kModeProfiles, kBackdropPicture}, {kModeMainMenu, kBackdropPicture}}) {
    SCOPED_TRACE(mode);
    gGameMode = mode;
    EXPECT_EQ(profileBackdrop(), backdrop);
  }
}

TEST_F(ProfileScreens, AFirstNameReplacesTheGeneratedProfile) {
  gGameMode = kModeStart;
  gRace.initProfileRecord(1, gRace.profiles[0]);
  ASSERT_TRUE(gRace.hasDefaultProfileName(0));
  buildFrom(0, 148);
  EXPECT_STREQ(ui().textField.getFieldText(), "Player 1");
  enterName("Ann");
  EXPECT_EQ(ui().requestedState, 150);
  EXPECT_EQ(profileNames(), "Ann") << "one profile left";
  EXPECT_EQ(gRace.getLocalPlayerProfile(0), 0);
  EXPECT_FALSE(gRace.hasDefaultProfileName(0));
  buildFrom(148, 150);
  EXPECT_EQ(header(), "You just created the new profile Ann!");
  choose("Ok");
  EXPECT_EQ(ui().requestedState, kStateTitle) << "at program start the title follows";
  // At program start a generated profile cannot be left by going back.
  gRace.initProfileRecord(1, gRace.profiles[0]);
  buildFrom(0, 148);
  ui().requestedState = 148;
  ui().back();
  EXPECT_EQ(ui().requestedState, 148);
}

TEST_F(ProfileScreens, ANewProfileIsAddedAndServedWhileOthersExist) {
  gGameMode = kModeProfiles;
  setProfiles({"Ann", "Bob"}, 1);
  buildFrom(136, 148);
  EXPECT_STREQ(ui().textField.getFieldText(), "Ann") << "the profile at the served player's number";
  enterName("Cy");
  EXPECT_EQ(profileNames(), "Ann,Bob,Cy");
  EXPECT_EQ(gRace.getLocalPlayerProfile(0), 2);
  buildFrom(148, 150);
  EXPECT_EQ(header(), "You just created the new profile Cy!");
  for (auto [mode, next] : {std::pair<int, int>{kModeStart, kStateTitle}, {kModeMainMenu, kStateMainMenu},
                            {kModeProfiles, 136}, {kModeCareer, 136}}) {
    SCOPED_TRACE(mode);
    gGameMode = mode;
    buildFrom(148, 150);
    choose("Ok");
    EXPECT_EQ(ui().requestedState, next);
  }
}

// Only an empty field is refused; a name is kept as typed, blanks and all.
TEST_F(ProfileScreens, AnEmptyNameDoesNothingAndBlanksAreKeptAsTyped) {
  gGameMode = kModeProfiles;
  for (int state : {148, 174}) {
    SCOPED_TRACE(state);
    setProfiles({"Ann"});
    buildFrom(136, state);
    enterName("");
    EXPECT_EQ(ui().requestedState, state);
    EXPECT_EQ(profileNames(), "Ann");
  }
  const struct {
    int state;
    const char* typed;
    int next;
    const char* names;
  } cases[] = {{148, "  Cy Two  ", 150, "Ann,  Cy Two  "},
               {148, "   ", 150, "Ann,   "},
               {174, " Dee ", 175, " Dee "},
               {174, "   ", 175, "   "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + " '" + c.typed + "'");
    setProfiles({"Ann"});
    buildFrom(136, c.state);
    enterName(c.typed);
    EXPECT_EQ(ui().requestedState, c.next);
    EXPECT_EQ(profileNames(), c.names);
    EXPECT_STREQ(gRace.currentProfile(0).name, c.state == 148 ? c.typed : c.names) << "the served player's profile";
  }
  // The message after the rename shows the name as kept.
  setProfiles({"Ann"});
  buildFrom(136, 174);
  enterName(" Dee ");
  buildFrom(174, 175);
  EXPECT_EQ(header(), "You just renamed your profile to  Dee !");
}

// A profile name never holds "^", the mark the chat status ends the name
// with: pasted into the entry, which takes any text from the clipboard, it is
// left out of the name the profile keeps.
TEST_F(ProfileScreens, ACaretPastedIntoTheNameIsLeftOut) {
  gGameMode = kModeProfiles;
  const struct {
    int state;
    const char* names;
  } cases[] = {{148, "Ann,BobZed"}, {174, "BobZed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    setProfiles({"Ann"});
    buildFrom(136, c.state);
    CEditorTools::setClipboardText("Bob^Zed");
    ui().textField.setText("");
    ui().textField.paste();
    ui().requestedState = gCurrentState;
    ui().select();
    EXPECT_EQ(profileNames(), c.names);
  }
}

TEST_F(ProfileScreens, TwentyProfilesShowTheLimitAndCreateNothing) {
  gGameMode = kModeProfiles;
  gRace.profileCount = 0;
  for (int i = 0; i < kMaxProfiles; ++i) {
    const int n = gRace.profileCount++;
    gRace.initProfileRecord(1, gRace.profiles[n]);
    std::snprintf(gRace.profiles[n].name, sizeof gRace.profiles[n].name, "P%d", i);
    gRace.profiles[n].nameIsDefault = 0;
  }
  buildFrom(136, 151);
  EXPECT_EQ(header(),
            "You have reached the maximum number of profiles of 20! To add a new profile, delete one of the existing "
            "profiles.");
  EXPECT_EQ(gRace.getProfileCount(), 20);
  choose("Ok");
  EXPECT_EQ(ui().requestedState, 136);
  // A name entry reached anyhow at the limit leads to the same message.
  buildFrom(136, 148);
  enterName("Extra");
  EXPECT_EQ(ui().requestedState, 151);
  EXPECT_EQ(gRace.getProfileCount(), 20);
}

TEST_F(ProfileScreens, LoadingGivesTheServedPlayerTheChosenProfile) {
  gGameMode = kModeProfiles;
  setProfiles({"Ann", "Bob", "Cy"});
  buildFrom(136, 157);
  EXPECT_EQ(header(), "Select the profile to load:");
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
  EXPECT_EQ(ui().list.visibleRows, 7);
  pickProfile(157, 2);
  EXPECT_EQ(gCurrentState, 159);
  EXPECT_EQ(gRace.getLocalPlayerProfile(0), 2);
  EXPECT_EQ(header(), "You loaded the profile Cy!");
  const struct {
    int mode, next;
  } cases[] = {{kModeQuickRace, 26}, {kModeFreeRoam, 26}, {kModeTimeAttack, 26}, {kModeStart, kStateTitle},
               {kModeMainMenu, kStateMainMenu}, {kModeProfiles, kStateMainMenu}, {kModeCareer, 136}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    gGameMode = c.mode;
    choose("Ok");
    EXPECT_EQ(ui().requestedState, c.next);
  }
  // In the career the loaded profile drives its career trucks.
  gGameMode = kModeCareer;
  buildFrom(136, 157);
  pickProfile(157, 1);
  EXPECT_EQ(gRace.getMyTruckType(0), 1);
}

TEST_F(ProfileScreens, BackFromTheProfileListsFollowsTheModeAndTheResults) {
  const struct {
    int mode, resultsShown, next;
  } cases[] = {{kModeQuickRace, 0, 26}, {kModeTimeAttack, 1, 26}, {kModeStart, 1, kStateTitle},
               {kModeCareer, 1, 38},    {kModeProfiles, 1, 38},   {kModeMainMenu, 0, kStateTitle},
               {kModeProfiles, 0, 136}, {kModeCareer, 0, 136}};
  for (int state : {157, 160, 161, 170, 171, 174}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(state) + " mode " + std::to_string(c.mode));
      gGameMode = c.mode;
      buildFrom(136, state);
      ui().resultsShown = c.resultsShown;
      ui().back();
      EXPECT_EQ(ui().requestedState, c.next);
    }
  }
  ui().resultsShown = 0;
}

// A message naming a profile is the language's own sentence around the
// name: the table holds the sentence with its placeholder, so the translation
// is taken for the sentence and the name put into it (one whose placeholders
// differ gives the English sentence).
TEST_F(ProfileScreens, AMessageNamingAProfileIsTranslatedAroundTheName) {
  const ScopedMessageTable table({{"You loaded the profile %s!", "Profil %s geladen!"},
                                  {"Are you sure you want to delete the profile %s?", "Profil %d loeschen?"},
                                  {"Select the profile to load:", "Profil zum Laden waehlen:"},
                                  {"Select the profile to delete:", "Profil zum Loeschen waehlen:"}});
  gGameMode = kModeProfiles;
  setProfiles({"Ann", "Bob", "Cy"});
  buildFrom(136, 157);
  pickProfile(157, 2);
  EXPECT_EQ(header(), "Profil Cy geladen!");
  buildFrom(136, 170);
  pickProfile(170, 0);
  EXPECT_EQ(header(), "Are you sure you want to delete the profile Ann?");
}

TEST_F(ProfileScreens, DeletingAnotherProfileKeepsTheServedOne) {
  gGameMode = kModeProfiles;
  setProfiles({"Ann", "Bob", "Cy"}, 2);
  buildFrom(136, 170);
  EXPECT_EQ(header(), "Select the profile to delete:");
  pickProfile(170, 0);
  EXPECT_STREQ(gSaveFileName, "Ann0");
  EXPECT_STREQ(gPendingProfileName, "Ann");
  EXPECT_EQ(header(), "Are you sure you want to delete the profile Ann?");
  choose("No");
  EXPECT_EQ(ui().requestedState, 170);
  buildFrom(172, 173);
  EXPECT_EQ(header(), "You just deleted the profile Ann!");
  EXPECT_EQ(profileNames(), "Bob,Cy");
  EXPECT_STREQ(gRace.currentProfile(0).name, "Cy");
  choose("Ok");
  EXPECT_EQ(ui().requestedState, 170);
}

TEST_F(ProfileScreens, DeletingTheServedProfileMovesThePlayerFirst) {
  gGameMode = kModeProfiles;
  for (auto [served, expectedNames, expectedServed] :
       {std::tuple{1, "Ann,Cy", "Ann"}, std::tuple{0, "Bob,Cy", "Bob"}}) {
    SCOPED_TRACE(served);
    setProfiles({"Ann", "Bob", "Cy"}, served);
    buildFrom(136, 170);
    pickProfile(170, served);
    buildFrom(172, 173);
    EXPECT_EQ(profileNames(), expectedNames);
    EXPECT_STREQ(gRace.currentProfile(0).name, expectedServed);
  }
}

TEST_F(ProfileScreens, TheLastProfileIsResetAndTheNameEntryFollows) {
  gGameMode = kModeProfiles;
  setProfiles({"Ann"});
  gRace.profiles[0].money = 12345;
  buildFrom(136, 170);
  pickProfile(170, 0);
  buildFrom(172, 173);
  EXPECT_EQ(header(), "You just deleted the profile Ann!");
  ASSERT_EQ(gRace.getProfileCount(), 1);
  EXPECT_STREQ(gRace.getProfileName(0), "Player 1");
  EXPECT_TRUE(gRace.hasDefaultProfileName(0));
  EXPECT_NE(gRace.profiles[0].money, 12345);
  choose("Ok");
  EXPECT_EQ(ui().requestedState, 148);
}

TEST_F(ProfileScreens, ProfilesWhoseNameAndPlaceReadAlikeAreToldApart) {
  // "Player 1" at place 11 and "Player 11" at place 1 both read "Player 111".
  gGameMode = kModeProfiles;
  setProfiles({"Ann", "Player 11", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10", "Player 1"}, 0);
  buildFrom(136, 170);
  pickProfile(170, 11);
  EXPECT_STREQ(gSaveFileName, "Player 111");
  buildFrom(172, 173);
  EXPECT_EQ(gRace.getProfileCount(), 11);
  EXPECT_STREQ(gRace.getProfileName(1), "Player 11") << "the other profile stays";
  EXPECT_STREQ(gRace.getProfileName(10), "C10");
}

TEST_F(ProfileScreens, TheConfirmationNamesTheRowLeftAndAChangedListDeletesNothing) {
  gGameMode = kModeProfiles;
  setProfiles({"Ann", "Bob", "Cy"});
  buildFrom(136, 170);
  pickProfile(170, 1);
  EXPECT_EQ(header(), "Are you sure you want to delete the profile Bob?");
  // The list changes before the answer: the profile at that place is another one now.
  std::strcpy(gRace.profiles[1].name, "Dee");
  ui().list.setSelection(0);
  ui().select();
  buildFrom(172, 173);
  EXPECT_EQ(profileNames(), "Ann,Dee,Cy") << "no profile is taken for another";
}

// A profile clicked on the delete list is the one the question names and
// the one deleted, even when the pointer passes over another row while the
// list fades out.
TEST_F(ProfileScreens, TheQuestionNamesTheProfileThatIsDeletedWhateverThePointerCrossesInTheFade) {
  gGameMode = kModeProfiles;
  setProfiles({"Ann", "Bob", "Cy"}, 2);
  buildFrom(136, 170);
  settle();
  int x = 0, y = 0;
  rowCentre(0, x, y);
  click(x, y);
  frame(0.001);
  ASSERT_EQ(ui().requestedState, 172) << "Ann was chosen";
  rowCentre(1, x, y);
  hover(x, y);  // over Bob while the list still fades
  settle();
  ASSERT_EQ(gCurrentState, 172);
  EXPECT_EQ(header(), "Are you sure you want to delete the profile Ann?");
  choose("Yes");
  settle();
  ASSERT_EQ(gCurrentState, 173);
  EXPECT_EQ(header(), "You just deleted the profile Ann!");
  EXPECT_EQ(profileNames(), "Bob,Cy");
}

// A long translation of a profile message is shown whole, up to the list
// header's 511 characters.
TEST_F(ProfileScreens, ALongTranslationOfAProfileMessageIsShownWhole) {
  const std::string tail(300, 'x');
  const ScopedMessageTable table(std::vector<SMessagePair>{
      {"Are you sure you want to delete the profile %s?", "Delete %s? " + tail},
      {"You have reached the maximum number of profiles of %d! To add a new profile, delete one of the existing "
       "profiles.",
       "At most %d profiles. " + tail}});
  gGameMode = kModeProfiles;
  setProfiles({"Ann", "Bob", "Cy"});
  buildFrom(136, 170);
  pickProfile(170, 1);
  EXPECT_EQ(header(), "Delete Bob? " + tail);
  buildFrom(136, 151);
  EXPECT_EQ(header(), "At most 20 profiles. " + tail);
}

TEST_F(ProfileScreens, RenamingChangesTheServedProfile) {
  gGameMode = kModeProfiles;
  setProfiles({"Ann", "Bob"}, 1);
  buildFrom(136, 174);
  EXPECT_STREQ(ui().textField.getFieldText(), "Bob");
  enterName("Robert");
  EXPECT_EQ(ui().requestedState, 175);
  buildFrom(174, 175);
  EXPECT_EQ(header(), "You just renamed your profile to Robert!");
  EXPECT_EQ(profileNames(), "Ann,Robert");
  choose("Ok");
  EXPECT_EQ(ui().requestedState, 136);
}

TEST_F(ProfileScreens, SavingWritesEveryProfileIntoTheSettingsFile) {
  TempDir dir;
  const ProfileSavesIn saves(dir);

  gGameMode = kModeProfiles;
  setProfiles({"Ann", "Bob"}, 1);
  buildFrom(136, 164);
  EXPECT_EQ(header(), "You just saved the profile Bob!");
  const std::string text = dir.read("stone.ini");
  EXPECT_NE(text.find("profileCount=2"), std::string::npos) << text;
  EXPECT_NE(text.find("name=Ann"), std::string::npos);
  EXPECT_NE(text.find("name=Bob"), std::string::npos);
  choose("Ok");
  EXPECT_EQ(ui().requestedState, kStateMainMenu);

  // Blanks at either end of a name are stored and read back as they are.
  setProfiles({"Ann", " Bob  "}, 1);
  buildFrom(136, 164);
  EXPECT_EQ(header(), "You just saved the profile  Bob  !");
  EXPECT_NE(dir.read("stone.ini").find("name= Bob  \n"), std::string::npos);

  // A settings file that cannot be written is said so.
  gSettings.setFilename(dir.file("missing/folder/stone.ini").c_str());
  std::filesystem::create_directories(dir.file("missing"));
  dir.write("missing/folder", "a file where the folder would be");
  buildFrom(136, 164);
  EXPECT_EQ(ui().requestedState, 165);
  buildFrom(164, 165);
  EXPECT_EQ(header(), "Unable to save profile.");
}

// A name read from a settings file with a control character in it (written
// by hand or by another tool): the file cannot hold that character on its
// line, so the name is stored without it, and the save is reported as made.
TEST_F(ProfileScreens, ANameWithAControlCharacterIsSavedAndSaidSo) {
  TempDir dir;
  const ProfileSavesIn saves(dir);

  gGameMode = kModeProfiles;
  const struct {
    const char* what;
    const char* name;
  } names[] = {{"a TAB", "Ab\tc"}, {"a DEL", "Ab\x7f" "c"}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.what);
    setProfiles({"Ann", n.name}, 1);
    ui().requestedState = 164;
    buildFrom(136, 164);
    EXPECT_EQ(ui().requestedState, 164);
    EXPECT_EQ(header(), std::string("You just saved the profile ") + n.name + "!");
    const std::string text = dir.read("stone.ini");
    EXPECT_NE(text.find("profileCount=2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("name=Ann\n"), std::string::npos) << text;
    EXPECT_NE(text.find("name=Abc\n"), std::string::npos) << text;
  }
}

// A save the disk cannot take (the settings' temporary file lands on a full
// device) leaves the file of the last save, which still names the same
// profiles: the player reads that the profile was not saved.
TEST_F(ProfileScreens, ASaveTheDiskRefusesIsNotReportedAsSaved) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no full device to write to";
  TempDir dir;
  const ProfileSavesIn saves(dir);

  gGameMode = kModeProfiles;
  setProfiles({"Ann", "Bob"}, 1);
  buildFrom(136, 164);
  EXPECT_EQ(header(), "You just saved the profile Bob!");
  const std::string before = dir.read("stone.ini");

  gRace.setMyMoney(0, gRace.getMyMoney(0) + 5000);
  std::filesystem::create_symlink("/dev/full", dir.file("stone.inx"));
  ui().requestedState = 164;
  buildFrom(136, 164);
  EXPECT_EQ(ui().requestedState, 165);
  EXPECT_EQ(dir.read("stone.ini"), before) << "the file of the last save stays whole";
  buildFrom(164, 165);
  EXPECT_EQ(header(), "Unable to save profile.");
}

TEST_F(ProfileScreens, TheSavedMessageLeadsByModeAndCareerContext) {
  const struct {
    int mode, context, resultsShown, next;
  } cases[] = {{kModeStart, 0, 0, kStateTitle},   {kModeMainMenu, 0, 0, kStateMainMenu},
               {kModeProfiles, 0, 0, kStateMainMenu}, {kModeOptions, 0, 0, 136},
               {kModeCareer, 0, 1, 38},           {kModeCareer, 2, 0, 208},
               {kModeCareer, 3, 1, 200},          {kModeCareer, 1, 0, 136},
               {kModeCareer, 0, 0, 164}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " context " + std::to_string(c.context));
    gGameMode = c.mode;
    gCareerContext = c.context;
    ui().resultsShown = c.resultsShown;
    gCurrentState = 164;
    ui().requestedState = 164;
    ui().list.clear();
    ui().list.addItem("Ok", "", "", 1, "");
    ui().list.setSelection(0);
    ui().select();
    EXPECT_EQ(ui().requestedState, c.next);
  }
  ui().resultsShown = 0;
  gCareerContext = 0;
}

TEST_F(ProfileScreens, StorageDeviceScreensListNothingAndDeletionsFail) {
  const struct {
    int state;
    const char* header;
    int selection;
  } messages[] = {{144, " was deleted.", 0},
                  {145, "Are you sure you want to delete ?", 1},
                  {146, "Unable to delete ", 0},
                  {147, "No DUNECREST 2 files were found in this memory location.", 0},
                  {156, "The file  already exists, would you like to overwrite it?", 1}};
  for (const auto& m : messages) {
    SCOPED_TRACE(m.state);
    buildFrom(136, m.state);
    EXPECT_EQ(header(), m.header);
    EXPECT_EQ(ui().list.getSelection(), m.selection);
  }
  buildFrom(143, 145);
  choose("Yes");
  EXPECT_EQ(ui().requestedState, 146) << "no device: the deletion fails";
  // The place lists are empty; Enter takes their row 0, the selection of an empty list.
  const struct {
    int state, next;
  } places[] = {{152, 155}, {167, 168}};
  for (const auto& p : places) {
    SCOPED_TRACE(p.state);
    buildFrom(148, p.state);
    EXPECT_EQ(ui().list.getRowCount(), 0);
    gMemoryUnitRow = 3;
    ui().requestedState = p.state;
    ui().select();
    EXPECT_EQ(ui().requestedState, p.next);
    EXPECT_EQ(gMemoryUnitRow, 0);
  }
  EXPECT_EQ(deleteMemoryLocationFile("x"), 0);
}

// "Yes" to saving the progress after a race opens the (empty) list of places;
// Enter there goes on to the place's screen, and Esc comes back.
TEST_F(ProfileScreens, TheSaveProgressPlaceListLeadsOnAndBack) {
  gGameMode = kModeQuickRace;
  buildFrom(34, 35);
  settle();
  ASSERT_EQ(header(), "Would you like to save your progress?");
  ui().list.setSelection(rowOf("Yes"));
  pressAndSettle(kScanEnter);
  ASSERT_EQ(gCurrentState, 167);
  EXPECT_EQ(ui().list.getRowCount(), 0);
  gMemoryUnitRow = 3;
  pressAndSettle(kScanEnter);
  EXPECT_EQ(gCurrentState, 168);
  EXPECT_EQ(gMemoryUnitRow, 0);
  pressAndSettle(kScanEsc);
  EXPECT_EQ(gCurrentState, 167);
}

}  // namespace
