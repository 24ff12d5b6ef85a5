// States 144 to 175: the player's profiles. A new profile is named on the
// name entry (148) and replaces the generated one of a fresh install; a
// profile is loaded or deleted from the list of all profiles (157, 170);
// "Save Profile" writes the settings file (164); the served player's own
// profile is renamed on the name entry (174). The storage-device screens of
// the same flows (144 to 147, 152 to 156, 166 to 169) keep their texts but
// list nothing, as no such device exists here.
//
// Profiles change in memory only; the settings file keeps them once "Save
// Profile" or the shutdown writes it.
#include <cstring>

#include "foundation/config/ini_file.h"
#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/garage_screens.h"
#include "frontend/memory_locations.h"
#include "frontend/profile_screens.h"

#include <algorithm>
#include <string>
#include "frontend/race_setup.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/race.h"

char gPendingProfileName[64] = {};
int32_t gPendingProfileIndex = -1;

namespace {

constexpr int kProfileFieldLimit = kProfileNameSize;  // the field holds 19 characters, as a profile does
constexpr int kProfileFieldX = 220, kProfileFieldY = 200, kProfileFieldWidth = 200;

int servedProfile(const CSinglePlayerUI& ui) { return gRace.getLocalPlayerProfile(ui.localPlayer); }

const char* servedProfileName(const CSinglePlayerUI& ui) {
  const int profile = servedProfile(ui);
  return profile >= 0 && profile < gRace.getProfileCount() ? gRace.getProfileName(profile) : "";
}

// Only a fresh install's generated profile exists.
bool onlyGeneratedProfile() {
  return gRace.getProfileCount() <= 1 && gRace.getProfileCount() >= 1 && gRace.hasDefaultProfileName(0);
}

// A message with one placeholder filled by a text.
void messageWithText(CSinglePlayerUI& ui, const char* format, const char* text,
                     std::initializer_list<const char*> answers) {
  char message[kListHeaderSize];  // as long as the list's header holds
  formatText(message, sizeof message, translateFormat(format), text);
  shownMessageScreen(ui, message, answers);
}

// The shown truck follows a change of the served player's profile: its
// current truck, or none while the profile owns no truck of its kind (a new
// profile, or one without career trucks).
void refreshShownTruck(CSinglePlayerUI& ui) {
  if (gRace.localPlayerCount < 1) return;
  const int type = gRace.getMyTruckType(ui.localPlayer);
  if (type >= 0 && type <= 2 && gRace.getMyTruckCount(ui.localPlayer, 3) > 0)
    showCurrentTruck(ui);
  else
    showTruck(ui, -1, 0);
}

// After a profile was loaded or deleted: the shown truck follows and, in the
// career, the shown truck is put at rest in the showroom and the owned-truck
// records become the profile's now served, so that the truck lists do not
// show the last profile's trucks.
void followServedProfile(CSinglePlayerUI& ui) {
  refreshShownTruck(ui);
  if (gGameMode != kModeCareer) return;
  restShowroomTruck(ui);
  refreshOwnedTrucks(ui);
}

// The name entry of the profile screens: 200 wide, centred at (320, 200),
// holding the text given; every character from 32 to 255 but "^".
void openProfileNameEntry(CSinglePlayerUI& ui, const char* text) {
  CTextField3D& field = ui.textField;
  field.setBounds(kProfileFieldX, kProfileFieldY, kProfileFieldWidth, ui.getFontHeight());
  field.setTextAndLimit(text, kProfileFieldLimit);
  field.setCharRangeAllowed(0, 255, 0);
  field.setCharRangeAllowed(32, 255, 1);
  field.setCharAllowed('^', 0);
  field.visible = 1;
  ui.nameEntryActive = 1;
  field.requestFocus();
  field.beginEditing();
}

// A list of every profile's name, in profile order.
void buildProfileList(CSinglePlayerUI& ui, const char* header) {
  gUIBackdrop = profileBackdrop();
  CComponentList& list = ui.list;
  list.showWith(1, 4);
  list.setHeaderText(translateMessage(header));
  list.setVisibleRows(7);
  for (int i = 0; i < gRace.getProfileCount(); ++i) list.addItem(gRace.getProfileName(i), "", "", 1, "");
  list.setSelection(0);
}

// Whether the settings file now holds the profiles as they are in memory:
// the count and the served player's name as the writer stores it (a name
// read with a control character in it is stored without that character).
bool settingsHoldProfiles(const CSinglePlayerUI& ui) {
  const char* file = gSettings.getFilename();
  char stored[256] = {};
  char expected[32];
  formatText(expected, sizeof expected, "%d", gRace.getProfileCount());
  gIni.getProfileString("Players", "profileCount", "", stored, sizeof stored, file);
  if (std::strcmp(stored, expected) != 0) return false;
  const int profile = servedProfile(ui);
  if (profile < 0 || profile >= gRace.getProfileCount()) return true;
  char section[32];
  formatText(section, sizeof section, "Profile_%d", profile);
  stored[0] = 0;
  gIni.getProfileString(section, "name", "", stored, sizeof stored, file);
  return iniStoredValue(gRace.getProfileName(profile)) == stored;
}

// The entry's text as a profile name: as typed, blanks included, without
// the "^" a paste may have brought in (the chat status ends the name with it).
std::string enteredProfileName(const CSinglePlayerUI& ui) {
  std::string name = ui.textField.getFieldText();
  name.erase(std::remove(name.begin(), name.end(), '^'), name.end());
  return name;
}

}  // namespace

int profileBackdrop() {
  if (gGameMode == kModeStart) return kBackdropScene;
  return gGameMode == kModeCareer ? kBackdropShowroomNew : kBackdropPicture;
}

// ---------------------------------------------------------------- the profile menu's rows

int profileMenuNextState(int item) {
  switch (item) {
    case kItemNewProfile: return gRace.getProfileCount() < kMaxProfiles ? 148 : 151;
    case kItemLoadProfile: return onlyGeneratedProfile() ? 161 : 157;
    case kItemSaveProfile: return 164;
    case kItemDeleteProfile: return onlyGeneratedProfile() ? 171 : 170;
    case kItemChangeName: return 174;
    default: return -1;
  }
}

int profileMenuRowAfter(int state) {
  if (state >= 148 && state <= 155) return 0;
  if (state == 157 || (state >= 159 && state <= 161)) return 1;
  if (state == 164 || (state >= 166 && state <= 168)) return 2;
  if ((state >= 170 && state <= 173) || state == 142 || state == 144) return 3;
  if (state == 174 || state == 175) return 4;
  return -1;
}

// ---------------------------------------------------------------- 144 to 147: storage-device files

void buildMemoryFileDeleted(CSinglePlayerUI& ui) {
  messageWithText(ui, "%s was deleted.", gMemoryUnitFileName, {"Ok"});
}

void chooseMemoryFileMessage(CSinglePlayerUI& ui) { ui.changeState(gMemoryUnitReturn ? 143 : 136); }

void buildMemoryFileQuestion(CSinglePlayerUI& ui) {
  messageWithText(ui, "Are you sure you want to delete %s?", gMemoryUnitFileName, {"Yes", "No"});
  ui.list.setSelection(1);
}

void chooseMemoryFileQuestion(CSinglePlayerUI& ui) {
  if (ui.list.getSelection() != 0) {
    ui.changeState(143);
    return;
  }
  ui.changeState(deleteMemoryLocationFile(gMemoryUnitFileName) ? 144 : 146);
}

void buildMemoryFileError(CSinglePlayerUI& ui) {
  messageWithText(ui, "Unable to delete %s", gMemoryUnitFileName, {"OK"});
}

void buildNoMemoryFiles(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  messageScreen(ui, "No DUNECREST 2 files were found in this memory location.", {"Ok"});
}

// ---------------------------------------------------------------- 148 to 151: new profile

void buildProfileName(CSinglePlayerUI& ui) {
  gUIBackdrop = profileBackdrop();
  const int index = ui.localPlayer;
  openProfileNameEntry(ui, index >= 0 && index < gRace.getProfileCount() ? gRace.getProfileName(index) : "");
}

void chooseProfileName(CSinglePlayerUI& ui) {
  // The race object keeps what a profile holds.
  const std::string entered = enteredProfileName(ui);
  const char* name = entered.c_str();
  if (!name[0]) return;
  if (gRace.getProfileCount() >= kMaxProfiles) {
    ui.changeState(151);
    return;
  }
  const bool replacesGenerated = gRace.getProfileCount() == 1 && gRace.hasDefaultProfileName(0);
  const int created = gRace.createProfile(name);
  gRace.selectProfile(ui.localPlayer, created);
  if (replacesGenerated) {
    gRace.deleteProfile(0);
    gRace.setMyTruckType(ui.localPlayer, gGameMode == kModeCareer ? 1 : 0);
  }
  ui.changeState(150);
}

void buildNewProfileQuestion(CSinglePlayerUI& ui) {
  messageScreen(ui,
                "Creating a new profile deletes the current profile and high scores. If needed, save the current "
                "profile before you create a new profile.\n\nWould you like to continue?",
                {"Yes", "No"});
}

void chooseNewProfileQuestion(CSinglePlayerUI& ui) { ui.changeState(ui.list.getSelection() == 0 ? 148 : 136); }

void buildProfileCreated(CSinglePlayerUI& ui) {
  gUIBackdrop = profileBackdrop();
  if (gGameMode == kModeCareer) gRace.setMyTruckType(ui.localPlayer, 1);
  if (gGameMode != kModeStart) refreshShownTruck(ui);
  messageWithText(ui, "You just created the new profile %s!", servedProfileName(ui), {"Ok"});
}

void chooseProfileCreated(CSinglePlayerUI& ui) {
  ui.changeState(gGameMode == kModeStart ? kStateTitle : gGameMode == kModeMainMenu ? kStateMainMenu : 136);
}

void buildTooManyProfiles(CSinglePlayerUI& ui) {
  char message[kListHeaderSize];
  formatText(message, sizeof message,
             translateFormat("You have reached the maximum number of profiles of %d! To add a new profile, delete "
                             "one of the existing profiles."),
             kMaxProfiles);
  shownMessageScreen(ui, message, {"Ok"});
}

// ---------------------------------------------------------------- 152 to 156, 166 to 169: storage places

// The storage places, laid out as the replay's (state 42); coming back from
// a place's screens the row chosen there is selected again.
void buildProfileLocations(CSinglePlayerUI& ui) {
  const int from = gCurrentState;
  buildMemoryLocations(ui);
  fillMemoryLocationList(ui.list);
  if (from == 154 || from == 155 || from == 166 || from == 168) ui.list.setSelection(gMemoryUnitRow);
}

void chooseProfileLocation(CSinglePlayerUI& ui) {
  const bool saving = gCurrentState == 167;
  gMemoryUnitRow = ui.list.getSelection();
  const int row = gMemoryUnitRow;
  // Row 0 (also the selection of the empty list) opens the place's screen.
  if (row == 0)
    ui.changeState(saving ? 168 : 155);
  else if (row > 0 && row < ui.list.getRowCount() && ui.list.rows[row].isEnabled())
    ui.changeState(saving ? 166 : 154);
}

void buildOverwriteProfileFile(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropScene;
  messageWithText(ui, "The file %s already exists, would you like to overwrite it?", gMemoryUnitFileName,
                  {"Yes", "No"});
  ui.list.setSelection(1);
}

// ---------------------------------------------------------------- 157 to 162: load profile

void buildLoadProfileList(CSinglePlayerUI& ui) { buildProfileList(ui, "Select the profile to load:"); }

void chooseLoadProfileList(CSinglePlayerUI& ui) {
  if (ui.list.getRowCount() > 0) ui.changeState(159);
}

void chooseProfileLoaded(CSinglePlayerUI& ui) {
  if (ui.localPlayer == 1 || gGameMode == kModeQuickRace || gGameMode == kModeFreeRoam ||
      gGameMode == kModeTimeAttack)
    ui.changeState(26);
  else if (gGameMode == kModeStart)
    ui.changeState(kStateTitle);
  else if (gGameMode == kModeMainMenu || gGameMode == kModeProfiles)
    ui.changeState(kStateMainMenu);
  else
    ui.changeState(136);
}

void buildProfileLoaded(CSinglePlayerUI& ui) {
  gUIBackdrop = profileBackdrop();
  const int chosen = ui.previousSelection;
  if (chosen < 0 || chosen >= gRace.getProfileCount()) {
    // The list changed under the choice: nothing is loaded.
    messageScreen(ui, "Unable to load profile.", {"Ok"});
    return;
  }
  gRace.selectProfile(ui.localPlayer, chosen);
  if (gGameMode == kModeCareer) gRace.setMyTruckType(ui.localPlayer, 1);
  followServedProfile(ui);
  messageWithText(ui, "You loaded the profile %s!", servedProfileName(ui), {"Ok"});
}

void buildProfileNotLoaded(CSinglePlayerUI& ui) {
  gUIBackdrop = profileBackdrop();
  messageScreen(ui, "Unable to load profile.", {"Ok"});
}

void buildNoProfilesToLoad(CSinglePlayerUI& ui) {
  gUIBackdrop = profileBackdrop();
  messageScreen(ui, "You do not have any profiles to load.", {"Ok"});
}

// ---------------------------------------------------------------- 163 to 165: save profile

void buildSaveProfileQuestion(CSinglePlayerUI& ui) {
  messageScreen(ui, "Would you like to save your profile?", {"Yes", "No"});
}

void chooseSaveProfileQuestion(CSinglePlayerUI& ui) { ui.changeState(ui.list.getSelection() == 0 ? 166 : 38); }

void buildProfileSaved(CSinglePlayerUI& ui) {
  if (gGameMode == kModeStart || ui.resultsShown)
    gUIBackdrop = kBackdropScene;
  else
    gUIBackdrop = gGameMode == kModeCareer ? kBackdropShowroomNew : kBackdropPicture;
  // A write that fails leaves the old file, which may still name the same
  // profiles: the writer's answer counts, then what the file holds.
  if (!writeSettings() || !settingsHoldProfiles(ui)) {
    debugPrintf("Unable to write the profiles into %s\n", gSettings.getFilename());
    ui.changeState(165);
    return;
  }
  messageWithText(ui, "You just saved the profile %s!", servedProfileName(ui), {"Ok"});
}

void chooseProfileSaved(CSinglePlayerUI& ui) {
  if (gGameMode == kModeStart) {
    ui.changeState(kStateTitle);
  } else if (gGameMode != kModeCareer) {
    ui.changeState(gGameMode == kModeMainMenu || gGameMode == kModeProfiles ? kStateMainMenu : 136);
  } else if (ui.resultsShown && gCareerContext == 0) {
    ui.changeState(38);
  } else if (gCareerContext == 2) {
    ui.changeState(208);
  } else if (gCareerContext == 3) {
    ui.changeState(200);
  } else if (gCareerContext == 1) {
    ui.changeState(136);
  }
}

void buildProfileNotSaved(CSinglePlayerUI& ui) { messageScreen(ui, "Unable to save profile.", {"Ok"}); }

void chooseProfileNotSaved(CSinglePlayerUI& ui) {
  ui.changeState(gGameMode == kModeStart ? kStateTitle : gGameMode == kModeMainMenu ? kStateMainMenu : 136);
}

// ---------------------------------------------------------------- 170 to 173: delete profile

void buildDeleteProfileList(CSinglePlayerUI& ui) { buildProfileList(ui, "Select the profile to delete:"); }

void chooseDeleteProfileList(CSinglePlayerUI& ui) {
  const int chosen = ui.list.getSelection();
  if (chosen < 0 || chosen >= gRace.getProfileCount() || chosen >= ui.list.getRowCount()) return;
  const char* name = gRace.getProfileName(chosen);
  formatText(gSaveFileName, sizeof gSaveFileName, "%s%d", name, chosen);
  copyText(gPendingProfileName, sizeof gPendingProfileName, name);
  gPendingProfileIndex = chosen;
  ui.changeState(172);
}

void buildNoProfilesToDelete(CSinglePlayerUI& ui) {
  gUIBackdrop = profileBackdrop();
  messageScreen(ui, "You do not have any profiles to delete.", {"Ok"});
}

void buildDeleteProfileQuestion(CSinglePlayerUI& ui) {
  gUIBackdrop = profileBackdrop();
  // The profile chosen on the list, which "Yes" deletes: the row the pointer
  // may have crossed while the list faded out is not asked about.
  messageWithText(ui, "Are you sure you want to delete the profile %s?", gPendingProfileName, {"Yes", "No"});
}

void chooseDeleteProfileQuestion(CSinglePlayerUI& ui) { ui.changeState(ui.list.getSelection() == 0 ? 173 : 170); }

void buildProfileDeleted(CSinglePlayerUI& ui) {
  gUIBackdrop = profileBackdrop();
  messageWithText(ui, "You just deleted the profile %s!", gPendingProfileName, {"Ok"});

  // The profile chosen on the list, as long as it still bears the name shown
  // there: two profiles whose name and place read alike are told apart.
  const int index = gPendingProfileIndex;
  gPendingProfileIndex = -1;
  if (index >= 0 && index < gRace.getProfileCount() &&
      std::strcmp(gRace.getProfileName(index), gPendingProfileName) == 0) {
    const int served = servedProfile(ui);
    if (index != served) {
      gRace.deleteProfile(index);
    } else if (gRace.getProfileCount() < 2) {
      gRace.resetProfile(index, ui.localPlayer + 1);
    } else {
      gRace.selectProfile(ui.localPlayer, index == 0 ? 1 : 0);
      gRace.deleteProfile(index);
    }
  }
  gRace.setMyTruckType(ui.localPlayer, gGameMode == kModeCareer ? 1 : 0);
  followServedProfile(ui);
}

void chooseProfileDeleted(CSinglePlayerUI& ui) { ui.changeState(onlyGeneratedProfile() ? 148 : 170); }

// ---------------------------------------------------------------- 174, 175: rename

void buildRenameProfile(CSinglePlayerUI& ui) {
  gUIBackdrop = profileBackdrop();
  openProfileNameEntry(ui, servedProfileName(ui));
}

void chooseRenameProfile(CSinglePlayerUI& ui) {
  const std::string entered = enteredProfileName(ui);
  const char* name = entered.c_str();
  if (!name[0]) return;
  gRace.setMyName(ui.localPlayer, name);
  ui.changeState(175);
}

void buildProfileRenamed(CSinglePlayerUI& ui) {
  gUIBackdrop = profileBackdrop();
  messageWithText(ui, "You just renamed your profile to %s!", gRace.currentProfile(ui.localPlayer).name, {"Ok"});
}

void chooseProfileRenamed(CSinglePlayerUI& ui) { ui.changeState(136); }
