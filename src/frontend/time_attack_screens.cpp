// States 176 to 191: the time-attack menu, the stored hot laps to race
// against or to watch, the free-roam set-up and the four actions they hand
// to the loop (a time-attack run, a hot lap's viewing, a single race, a
// free-roam run); with the hot-lap list and the controller count.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/input/control_records.h"
#include "foundation/io/streams.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_services.h"
#include "frontend/front_end_state.h"
#include "frontend/race_setup.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "frontend/time_attack.h"
#include "race/hot_lap.h"
#include "race/overlay.h"
#include "race/race.h"
#include "race/replay.h"

namespace {

// Tracks of this race type are stepped past when the free-roam set-up is first visited.
constexpr int kFreeRoamMissionTrack = 6;
constexpr int kHotLapNameWidth = 230;  // pixels of the main font for the driver and truck columns

// Gives the index of the selected item within ui.items by pointer subtraction, so the result can
// be compared with the kItem values. With nothing selected it is -1, which lands in the default
// case of both choosers that use it.
int timeAttackItem(const CSinglePlayerUI& ui) {
  const CListItem* chosen = ui.selectedItem();
  return chosen ? int(chosen - ui.items) : -1;
}

// Reads the header of a stored hot lap; false when it cannot be opened or is short.
bool readHotLapHeader(const char* name, SReplayHeader& header) {
  CInStreamFile in;
  if (!in.openInDir("hotlap", name, true)) return false;
  // The result is held back so that the file is closed whether or not the header was whole.
  const bool read = header.read(&in);
  in.close();
  return read;
}

// Copies the page's settings into gFreeRoamChoice, from which buildFreeRoamSetup restores them on
// later visits. While a random race is on, the track, time of day and weather are left as they
// were, so the conditions last picked by hand are not overwritten by randomly drawn ones.
void storeFreeRoamChoice(CSinglePlayerUI& ui) {
  gFreeRoamChoice.twoPlayer = ui.twoPlayerMode;
  if (!ui.randomRace) {
    gFreeRoamChoice.track = ui.chosenTrack;
    gFreeRoamChoice.timeOfDay = ui.chosenTimeOfDay;
    gFreeRoamChoice.weather = ui.chosenWeather;
  }
  gFreeRoamChoice.randomRace = ui.randomRace;
}

}  // namespace

void fillHotLapList(CSinglePlayerUI& ui) {
  CFileFinder finder;
  // find gives the first match and open steps to the next one; a continue in the body still goes
  // through that step, so one bad file does not end the list.
  for (bool more = finder.find("hotlap\\*.hot"); more; more = finder.open()) {
    SReplayHeader header;
    // A file that cannot be opened or holds no whole header is left out.
    if (!readHotLapHeader(finder.name, header)) {
      debugPrintf("CSinglePlayerUI::changeState - Can't open %s, left out\n", finder.name);
      continue;
    }
    bool known = false;
    // The search stops at the first track whose display name matches, ignoring case. A lap driven
    // on a track that is not installed gets no row, since there would be nothing to race it on.
    for (int i = 0; i < gRace.trackCount && !known; ++i)
      known = sameTextNoCase(header.trackName, gRace.tracks[i].displayName);
    if (!known) continue;
    char time[kTimeTextSize];
    COverlay::printTimeFast(header.time, time, 0);
    char driver[kListItemTitleSize];
    // The file name is added before the text is cut to the column, so it tells apart several laps
    // by one driver, but a long driver name can push it out of sight.
    formatText(driver, sizeof driver, "%s (%s)", header.driverName, finder.name);
    char driverCut[64];
    ui.fitText(driver, driverCut, sizeof driverCut, kHotLapNameWidth);
    char truckCut[64];
    ui.fitText(header.truckName, truckCut, sizeof truckCut, kHotLapNameWidth);
    char title[kListItemTitleSize];
    formatText(title, sizeof title, "%s\t%s\t%s\t%s", header.trackName, time, driverCut, truckCut);
    // The row's data is the whole file name, untouched by the cutting above; the choosers open the
    // file by this and not by the visible title.
    ui.list.addItem(title, "", "", 1, finder.name);
  }
  finder.close();
}

// Slots of type 0 or 4 are passed over and the rest are counted: slots of types 4, 1, 0 and 2 give
// 2.
int countPluggedControllers() {
  int count = 0;
  for (int slot = 0; slot < kControlRecordCount; ++slot) {
    const int type = gControlRecords[slot].type;
    if (type != 0 && type != 4) ++count;
  }
  return count;
}

// ---------------------------------------------------------------- actions 176, 177, 189, 191

void buildTimeAttackAction(CSinglePlayerUI&) {
  // An action adds no rows. It records the state and backdrop to resume with, and carries the
  // player's ghost setting over to the hot lap.
  gResumeState = 37;
  gResumeBackdrop = kBackdropScene;
  gRefreshTruckOnRebuild = 0;
  gHotLap.showGhost = gGhostEnabled;
}

void buildViewHotLapAction(CSinglePlayerUI&) {
  // A viewing resumes at the list of laps to watch, so another one can be picked at once.
  gResumeState = 181;
  gResumeBackdrop = kBackdropPicture;
  gRefreshTruckOnRebuild = 1;
  gHotLap.showGhost = gGhostEnabled;
}

void buildSingleRaceAction(CSinglePlayerUI&) {
  gResumeState = 37;
  gResumeBackdrop = kBackdropScene;
  gRefreshTruckOnRebuild = 0;
}

void buildFreeRoamAction(CSinglePlayerUI&) {
  gResumeState = 190;
  gResumeBackdrop = kBackdropScene;
  gRefreshTruckOnRebuild = 0;
}

// ---------------------------------------------------------------- 178 to 188

void buildHotLapLoadFailed(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  messageScreen(ui, "Unable to load hot lap.", {"Ok"});
}

void chooseGoToTimeAttack(CSinglePlayerUI& ui) { ui.changeState(179); }

void buildTimeAttackMenu(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  gGameMode = kModeTimeAttack;
  ui.resultsShown = 0;
  ui.list.showWith(4, 4);
  ui.list.setArea(1, ui.leftMargin, 280, 640 - ui.leftMargin, 400);
  ui.list.addItemFrom(ui.item(kItemNewHotLap));
  ui.list.addItemFrom(ui.item(kItemRaceHotLap));
  ui.list.addItemFrom(ui.item(kItemViewHotLap));
  // gCurrentState is read here as the screen being left. The row follows from it, so that coming
  // back from a list or a failed load selects the entry that led there: 180 gives row 1, 181 gives
  // row 2. gHotLapGhostRace also gives row 1, because after a race against a ghost the state left
  // need not be one of the hot-lap screens.
  const int from = gCurrentState;
  int row = 0;
  if (from == 178 || from == 180 || from == 185 || gHotLapGhostRace) row = 1;
  else if (from == 181 || from == 184) row = 2;
  ui.list.setSelection(row);
}

void chooseTimeAttackMenu(CSinglePlayerUI& ui) {
  switch (timeAttackItem(ui)) {
    case kItemNewHotLap:
      // Cleared so that the next visit to this menu does not select the ghost-race row.
      gHotLapGhostRace = 0;
      ui.changeState(21);
      break;
    case kItemRaceHotLap:
      // Only the presence of a matching file is tested, not its contents, so the list that opens
      // can still turn out empty if no header is readable or no track is known.
      if (filesExist("hotlap\\*.hot")) {
        ui.changeState(180);
        gHotLapGhostRace = 1;
      } else {
        ui.changeState(182);
      }
      break;
    case kItemViewHotLap:
      gHotLapGhostRace = 0;
      ui.changeState(filesExist("hotlap\\*.hot") ? 181 : 182);
      break;
    default: break;
  }
}

// Lists the stored laps on a page with weather and time of day set back to 0. Both the remembered
// choices and the applied conditions are reset, so that the two agree.
void buildHotLapList(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  ui.chosenWeather = 0;
  ui.chosenTimeOfDay = 0;
  applyWeather(ui, 0);
  applyTimeOfDay(ui, 0);
  ui.list.showWith(1, 4);
  ui.list.numbered = 0;
  ui.list.font = ui.mainFont;
  ui.list.setLinesPerRow(2);
  fillHotLapList(ui);
  ui.list.setSelection(0);
}

void chooseRaceHotLap(CSinglePlayerUI& ui) {
  // An empty list has no selected row and so no file name to read.
  if (ui.list.getRowCount() == 0) return;
  const char* name = ui.list.getSelectedData();
  SReplayHeader header;
  // The header is read again although the list was built from it: the title holds only display
  // text, and the file may have gone since. A failure leads to the "Unable to load" screen with no
  // track or file name changed yet.
  if (!readHotLapHeader(name, header)) {
    debugPrintf("CSinglePlayerUI::changeState - Can't open %s\n", name);
    ui.changeState(178);
    return;
  }
  for (int i = 0; i < gRace.trackCount; ++i)
    if (std::strcmp(gRace.tracks[i].displayName, header.trackName) == 0) {
      // The race and the page each hold a track number, and both must name the lap's track before
      // the next screen is built.
      gRace.setCurrentTrack(i);
      ui.chosenTrack = i;
    }
  gGameMode = kModeTimeAttack;
  // Both names are set to the same file, and while the list still holds the selected row, because
  // changeState moves on to another screen.
  copyText(gSaveFileName, sizeof gSaveFileName, name);
  copyText(gHotLapFileName, sizeof gHotLapFileName, name);
  ui.changeState(25);
  gGhostEnabled = 1;
}

void chooseViewHotLap(CSinglePlayerUI& ui) {
  // As with racing a lap, an empty list leaves the player on the page. The header is not read
  // again here; the choice goes straight to the viewing action.
  if (ui.list.getRowCount() == 0) return;
  copyText(gSaveFileName, sizeof gSaveFileName, ui.list.getSelectedData());
  copyText(gHotLapFileName, sizeof gHotLapFileName, ui.list.getSelectedData());
  ui.changeState(177);
  gGhostEnabled = 1;
}

void buildNoHotLaps(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  messageScreen(ui, "No time attack files found.", {"Ok"});
}

void buildHotLapLocations(CSinglePlayerUI& ui) { buildMemoryLocations(ui); }

void chooseHotLapLocation(CSinglePlayerUI& ui) {
  gMemoryUnitRow = ui.list.getSelection();
  const int row = gMemoryUnitRow;
  // The row is checked against the list's bounds before rows is indexed. A disabled row does
  // nothing, though its number has already been remembered in gMemoryUnitRow.
  if (row >= 0 && row < ui.list.getRowCount() && ui.list.rows[row].isEnabled())
    ui.changeState(gCurrentState == 184 ? 187 : 186);
}

void buildVersusCheck(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  messageScreen(ui, "You need two controllers plugged into the Dreamcast to play Versus.", {"Ok"});
}

// ---------------------------------------------------------------- 190: free roam

void buildFreeRoamSetup(CSinglePlayerUI& ui) {
  gGameMode = kModeFreeRoam;
  gUIBackdrop = kBackdropPicture;
  // The first visit starts from the track and conditions chosen elsewhere and stores them; later
  // visits restore what was stored. firstVisit is cleared only once the stored choice has been
  // filled.
  if (gFreeRoamChoice.firstVisit) {
    // Each pass moves at most one track on, wrapping at the end. With five tracks, track 3 chosen
    // and 3 and 4 both of the mission type, the choice goes 3, 4, 0 and stays at 0. Bounding the
    // passes by the track count ends the search even if no track qualifies.
    for (int i = 0; i < gRace.trackCount; ++i) {
      const bool mission = ui.chosenTrack >= 0 && ui.chosenTrack < gRace.trackCount &&
                           gRace.tracks[ui.chosenTrack].raceType == kFreeRoamMissionTrack;
      if (mission)
        ui.chosenTrack = ui.chosenTrack + 1 >= gRace.trackCount ? 0 : ui.chosenTrack + 1;
      else if (ui.chosenTrack >= 0 && ui.chosenTrack < gRace.trackCount)
        gRace.setCurrentTrack(ui.chosenTrack);
    }
    ui.randomRace = 0;
    applyWeather(ui, ui.chosenWeather);
    applyTimeOfDay(ui, ui.chosenTimeOfDay);
    if (ui.chosenTrack >= 0 && ui.chosenTrack < gRace.trackCount) gRace.setCurrentTrack(ui.chosenTrack);
    gFreeRoamChoice.weather = ui.chosenWeather;
    gFreeRoamChoice.timeOfDay = ui.chosenTimeOfDay;
    gFreeRoamChoice.track = ui.chosenTrack;
    gFreeRoamChoice.firstVisit = 0;
    ui.twoPlayerMode = 0;
  } else {
    ui.randomRace = gFreeRoamChoice.randomRace;
    applyWeather(ui, gFreeRoamChoice.weather);
    applyTimeOfDay(ui, gFreeRoamChoice.timeOfDay);
    if (gFreeRoamChoice.track >= 0 && gFreeRoamChoice.track < gRace.trackCount)
      gRace.setCurrentTrack(gFreeRoamChoice.track);
    ui.chosenTrack = gFreeRoamChoice.track;
    ui.chosenWeather = gFreeRoamChoice.weather;
    ui.chosenTimeOfDay = gFreeRoamChoice.timeOfDay;
    ui.twoPlayerMode = gFreeRoamChoice.twoPlayer;
  }
  // The slider is set along with the count so that a later set-up page does not show drivers that
  // are not there.
  gComputerDrivers = 0;
  ui.driversSlider.setValue(0.0f);
  // Two local players are asked for as written; the race object refuses a second one.
  if (ui.twoPlayerMode) setLocalPlayerCount(2);
  ui.localPlayer = 0;
  ui.list.showWith(4, 4);
  ui.list.font = ui.mainFont;
  ui.list.rowSpacing = 2;
  ui.list.controlWidth = 128;
  for (int item : {kItemContinue, kItemRandomRace, kItemTrack, kItemWeather, kItemTimeOfDay})
    ui.list.addItemFrom(ui.item(item));
  const int from = gCurrentState;
  // The row numbers follow the order in which the items were just added: track is 2, weather 3 and
  // time of day 4. Returning from one of those lists selects the row it was opened from.
  ui.list.setSelection(from == 22 || from == 33 ? 2 : from == 23 ? 3 : from == 24 ? 4 : 0);
  loadTrackPicture(ui);
}

void chooseFreeRoamSetup(CSinglePlayerUI& ui) {
  switch (timeAttackItem(ui)) {
    case kItemContinue:
      if (ui.randomRace) {
        // The conditions are drawn before state 25 is entered, so that it finds them settled. The
        // random flag and player mode are stored before that change too.
        drawRandomRaceConditions(ui);
        gFreeRoamChoice.randomRace = ui.randomRace;
        gFreeRoamChoice.twoPlayer = ui.twoPlayerMode;
      }
      ui.changeState(25);
      break;
    case kItemRandomRace: ui.randomRace = !ui.randomRace; break;
    default: openConditionList(ui, timeAttackItem(ui)); break;
  }
  // Runs after each choice, including a mere toggle, so leaving the page by any route keeps what
  // was set.
  storeFreeRoamChoice(ui);
}
