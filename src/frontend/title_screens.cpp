// States 0 to 20: the start, the title screen, the main menu, the exit
// question, the replay list, the three actions they lead to (leave the
// program, multiplayer, play a replay file) and a few screens nothing
// enters.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/hot_lap.h"
#include "race/overlay.h"
#include "race/race.h"
#include "race/replay.h"
#include "sound/sound.h"
#include "render/model.h"

// A message screen: the text as the list's header over centred answers,
// the first selected. A message that fills in values is translated once, as
// its format, before it is filled; its filled text is never looked up again.
void shownMessageScreen(CSinglePlayerUI& ui, const char* shownText, std::initializer_list<const char*> answers) {
  // The header is shown exactly as passed, while the answers are still translated here. Callers
  // with a fixed message go through messageScreen, which translates the header first.
  ui.list.showWith(1, 1);
  ui.list.setHeaderText(shownText);
  for (const char* answer : answers) ui.list.addItem(translateMessage(answer), "", "", 1, "");
  ui.list.setSelection(0);
}

void messageScreen(CSinglePlayerUI& ui, const char* message, std::initializer_list<const char*> answers) {
  shownMessageScreen(ui, translateMessage(message), answers);
}

// Whether a file search over the pattern finds a file.
bool filesExist(const char* pattern) {
  // Matches names only and opens nothing. The menus use it to choose between a list and a "none
  // found" message, so a list can still come out empty when the files it finds are unreadable.
  CFileFinder finder;
  const bool found = finder.find(pattern);
  finder.close();
  return found;
}

namespace {

// Compares without regard to case. With no tracks loaded nothing matches, and the replay list
// stays empty.
bool isListedTrack(const char* trackName) {
  for (int i = 0; i < gRace.trackCount; ++i)
    if (sameTextNoCase(trackName, gRace.tracks[i].displayName)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- shared choices

void chooseGoToTitle(CSinglePlayerUI& ui) { ui.changeState(kStateTitle); }
void chooseGoToMainMenu(CSinglePlayerUI& ui) { ui.changeState(kStateMainMenu); }
void chooseBack(CSinglePlayerUI& ui) { ui.back(); }

// ---------------------------------------------------------------- 0 to 14

void buildStart(CSinglePlayerUI& ui) {
  // This state shows nothing of its own: it passes on at once, to 148 while the local player's
  // profile still has its default name and to the title otherwise.
  const int profile = gRace.getLocalPlayerProfile(0);
  ui.changeState(gRace.hasDefaultProfileName(profile) ? 148 : kStateTitle);
}

void buildLoseProfilesNotice(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropScene;
  messageScreen(ui,
                "You will lose all profiles and high scores during this session unless you select to save a "
                "profile from Profiles on the Main Menu.",
                {"Ok"});
}

void buildBlackBackdrop(CSinglePlayerUI&) { gUIBackdrop = 0; }

void buildClearResults(CSinglePlayerUI& ui) { ui.resultsShown = 0; }

void buildNotAvailable(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  messageScreen(ui, "Not available in this version", {"Ok"});
}

void buildExitQuestion(CSinglePlayerUI& ui) {
  messageScreen(ui, "Are you sure you want to exit Dunecrest?", {"Yes", "No"});
}

void chooseExitQuestion(CSinglePlayerUI& ui) {
  // Row 0 is "Yes", from the order of the answers in buildExitQuestion; the two must be changed
  // together.
  ui.changeState(ui.list.selection == 0 ? kStateLeave : kStateMainMenu);
}

void buildTitle(CSinglePlayerUI& ui) {
  ui.localPlayer = 0;
  gUIBackdrop = kBackdropPicture;
  ui.list.visible = 1;
  ui.list.setPlacement(2);
  ui.list.setYOffsetUp(48);
  ui.list.setTitleAlignment(1);
  // The prompt is an ordinary list with a single row, selected at once, so confirming it works
  // like choosing in a menu.
  ui.list.addItem(translateMessage("Press ENTER"), "", "", 1, "");
  ui.list.setSelection(0);
  ui.hideScreenText = 1;
  gGameMode = kModeMainMenu;
}

void buildMultiplayerAction(CSinglePlayerUI&) {
  // The session resumes at the main menu, whose builder then finds gReturnedFromMultiplayer set by
  // the choice and selects the multiplayer row.
  gResumeState = kStateMainMenu;
  gResumeBackdrop = kBackdropPicture;
  gRefreshTruckOnRebuild = 1;
}

void buildNoModem(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  messageScreen(ui, "No modem detected.\n\nYou need a modem installed to play a network game.", {"Ok"});
}

void buildMemoryUnitQuestion(CSinglePlayerUI& ui) {
  ui.list.showWith(1, 1);
  ui.list.setYOffset(50);
  ui.list.font = ui.mainFont;
  // "Yes" has to stay the first row, since the chooser tests for selection 0. No header is set
  // here.
  ui.list.addItem(translateMessage("Yes"), "", "", 1, "");
  ui.list.addItem(translateMessage("No"), "", "", 1, "");
  ui.list.setSelection(0);
}

void chooseMemoryUnitQuestion(CSinglePlayerUI& ui) {
  if (ui.list.selection == 0) {
    // Set before the state change, so that state 143 is entered with it already in place.
    gMemoryUnitReturn = 1;
    ui.changeState(143);
  } else {
    ui.changeState(42);
  }
}

// ---------------------------------------------------------------- 15 to 19: replays

void buildReplayList(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  gGameMode = kModeReplays;
  CComponentList& list = ui.list;
  list.showWith(1, 4);
  list.setLinesPerRow(2);
  list.font = ui.mainFont;

  CFileFinder finder;
  // open steps to the next match, also after a continue, so a file that is left out does not stop
  // the search.
  for (bool more = finder.find("replay\\*.rpl"); more; more = finder.open()) {
    // A file that cannot be opened or read is left out: the list shows the
    // replays that can be played.
    CInStreamFile in;
    if (!in.openInDir("replay", finder.name, true)) {
      debugPrintf("replay list: cannot open %s, left out\n", finder.name);
      continue;
    }
    SReplayHeader header;
    const bool read = header.read(&in);
    // Closed before the result is tested, so an unreadable header does not leave the file open.
    in.close();
    if (!read) {
      debugPrintf("replay list: %s has no readable header, left out\n", finder.name);
      continue;
    }
    // A replay of a track that is not installed is left out without a log line, as this is no
    // fault of the file.
    if (!isListedTrack(header.trackName)) continue;
    char time[kTimeTextSize];
    COverlay::printTimeFast(header.time, time, 0);
    char title[kListItemTitleSize];
    // Tabs separate four columns: track with file name, time, driver and truck. The file name in
    // brackets tells apart replays with the same track and driver.
    formatText(title, sizeof title, "%s (%s)\t%s\t%s\t%s", header.trackName, finder.name, time, header.driverName,
               header.truckName);
    // The file name is the row's data, which chooseReplayList later hands on for playing.
    list.addPlainItem(title, finder.name);
  }
  list.setSelection(0);
  finder.close();
}

void chooseReplayList(CSinglePlayerUI& ui) {
  // The list can be empty even though the menu found replay files, when none had a readable header
  // and a known track. There is then no data to copy, and the player stays here.
  if (ui.list.getRowCount() == 0) return;
  // The name is copied while the list still holds the row, ahead of the state change.
  copyText(gReplayFileName, sizeof gReplayFileName, ui.list.getSelectedData());
  ui.changeState(kStatePlayReplay);
}

void buildNoReplays(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  messageScreen(ui, "No replay files found.", {"Ok"});
}

void buildPlayReplayAction(CSinglePlayerUI&) {
  // After playing, or trying to, the player is brought back to the list and not to the main menu.
  gResumeState = kStateReplayList;
  gResumeBackdrop = kBackdropPicture;
  gRefreshTruckOnRebuild = 1;
}

void buildReplayFailed(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropScene;
  messageScreen(ui, "Unable to load replay.", {"Ok"});
}

void buildReplayDevices(CSinglePlayerUI&) {
  gUIBackdrop = kBackdropPicture;
  gGameMode = kModeReplays;
}

void chooseReplayDevices(CSinglePlayerUI& ui) {
  gMemoryUnitRow = ui.list.selection;
  // The row must exist and be enabled before the page moves on; otherwise the player stays, with
  // the row number already remembered.
  if (ui.list.selection < ui.list.getRowCount() && ui.list.rows[ui.list.selection].enabled)
    ui.changeState(kStateReplayList);
}

// ---------------------------------------------------------------- 20: the main menu

void buildMainMenu(CSinglePlayerUI& ui) {
  ui.localPlayer = 0;
  // "Random Race" belongs to the set-up pages, whose memory keeps it for the
  // next visit: the menus reached from here name the current track.
  ui.randomRace = 0;
  // Coming from state 48, the hot lap is set back to its start.
  if (gCurrentState == 48) gHotLap.rewind();
  gUIBackdrop = kBackdropPicture;
  CComponentList& list = ui.list;
  list.showWith(4, 4);
  list.rowSpacing = 6;
  list.setVisibleRows(10);
  // The order fixes the row numbers used below, from 0 for the quick race to 9 for the exit, and
  // matches the ten visible rows. An item added in the middle shifts the numbers after it.
  for (int item : {kItemQuickRace, kItemTimeAttack, kItemFreeRoam, kItemCareer, kItemMultiplayer, kItemReplay,
                   kItemRankings, kItemProfiles, kItemOptions, kItemExit})
    list.addItemFrom(ui.item(item));

  // gCurrentState is read as the screen being left, so the menu opens on the entry that led there:
  // from the rankings, state 111, row 6 is selected.
  const int from = gCurrentState;
  int row = 0;
  if (from == 21 && gGameMode == kModeQuickRace) {
    row = 0;
  } else if (from == 190) {
    row = 2;
  } else if (from == 179) {
    // A main menu built from the main menu means row 3, unless the multiplayer flag is set. That
    // case has to fall through to the next test, because a multiplayer session also resumes in
    // this state.
    row = 1;
  } else if (from == 48 || from == 49 || (from == kStateMainMenu && !gReturnedFromMultiplayer)) {
    row = 3;
  } else if (gReturnedFromMultiplayer) {
    // The flag serves one return only; left set, it would select the multiplayer row again on
    // later visits.
    gReturnedFromMultiplayer = 0;
    row = 4;
  } else if (from == kStateReplayList || from == kStateNoReplays) {
    row = 5;
  } else if (from == 111) {
    row = 6;
  } else if (from == 136) {
    // Settings are written on the way back from the profiles, and likewise from the options below,
    // so changes made on those pages are saved once, when the player leaves them.
    writeSettings();
    row = 7;
  } else if (from == 112) {
    writeSettings();
    row = 8;
  } else if (from == kStateExitQuestion) {
    row = 9;
  }
  list.setSelection(row);

  // A player without a truck of the kind counted here is given truck type 0, so that the pages
  // reached from this menu have one to show.
  if (gRace.getMyTruckCount(ui.localPlayer, 1) < 1) gRace.setMyTruckType(ui.localPlayer, 0);
  // The mode is changed last because the row choice above still reads the one left by the previous
  // screen.
  gGameMode = kModeMainMenu;
}

void chooseMainMenu(CSinglePlayerUI& ui) {
  const CListItem* chosen = ui.selectedItem();
  if (!chosen) return;
  // The distance from the start of ui.items is the item's number, which the kItem cases are
  // compared with. This holds for visible rows in any order, unlike a row number.
  const int item = int(chosen - ui.items);
  switch (item) {
    case kItemQuickRace: ui.changeState(21); break;
    case kItemTimeAttack: ui.changeState(179); break;
    case kItemFreeRoam: ui.changeState(190); break;
    case kItemCareer:
      // Set before entering the career, so that whatever returns to the front end from there comes
      // back to state 48.
      gResumeState = 48;
      gResumeBackdrop = kBackdropScene;
      ui.resultsShown = 0;
      ui.changeState(48);
      gSound.changeMenuBGM("ui-3.wav");
      break;
    case kItemMultiplayer:
      // Raised before the change of state, to be read and cleared by buildMainMenu when the player
      // returns.
      gReturnedFromMultiplayer = 1;
      ui.changeState(kStateMultiplayer);
      break;
    case kItemReplay: ui.changeState(filesExist("replay\\*.rpl") ? kStateReplayList : kStateNoReplays); break;
    case kItemRankings: ui.changeState(111); break;
    case kItemProfiles: ui.changeState(136); break;
    case kItemOptions: ui.changeState(112); break;
    case kItemExit: ui.changeState(kStateExitQuestion); break;
    default: break;
  }
}
