// States 28 to 47: the truck colour, tyre and vehicle-settings screens of
// the pre-race menu, the statistics and results after a race, the
// end-of-race menu, and the naming, saving and overwrite question of a
// replay or hot lap, with their messages.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/system/text_format.h"
#include "frontend/end_of_race.h"
#include "frontend/career_screens.h"
#include "frontend/front_end_state.h"
#include "frontend/race_setup.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/category_names.h"
#include "race/hot_lap.h"
#include "race/race.h"
#include "sim/vehicle.h"
#include "sound/sound.h"
#include "world/situation.h"

namespace {

constexpr int kNameLimit = 16;  // characters of a replay or hot-lap name

// Turns the selected item into its position in ui.items, for comparison with the kItem constants;
// -1 means that nothing is selected.
int chosenEndItem(const CSinglePlayerUI& ui) {
  const CListItem* chosen = ui.selectedItem();
  return chosen ? int(chosen - ui.items) : -1;
}

// The lap count and the computer drivers chosen on the race set-up.
void restoreRaceChoices() {
  gRace.setLapCount(gLapCountChoice);
  gComputerDrivers = gComputerDriverChoice;
}

// A local player whose standing with his racing team fell below -0.01 loses it.
bool teamMembershipLost(const CSinglePlayerUI& ui) {
  const int team = gRace.getMyTeam(ui.localPlayer);
  return team > 0 && gRace.getMyTeamRating(ui.localPlayer, team) < -0.01f;
}
// Safe to repeat for the same player: once the team is 0, teamMembershipLost fails its first test.
// Both the save question and the end-of-race menu rely on this, as a player may pass through both
// after one race. A rating of exactly -0.01 still keeps the team.
void applyTeamRule(CSinglePlayerUI& ui) {
  if (teamMembershipLost(ui)) gRace.setMyTeam(ui.localPlayer, 0);
}

// Sets the main font on top of the placement; a screen that wants the small font calls showWith
// directly, as the end-of-race menu does.
void setListLook(CSinglePlayerUI& ui, int placement, int alignment) {
  ui.list.showWith(placement, alignment);
  ui.list.font = ui.mainFont;
}

// Outside the career the tuning screens can be opened before or after a race, and resultsShown
// tells which: the scene stays behind them while results are up, otherwise the picture is used.
int backdropForTuning(const CSinglePlayerUI& ui) {
  if (gGameMode == kModeCareer) return kBackdropCamera;
  return ui.resultsShown ? kBackdropScene : kBackdropPicture;
}

}  // namespace

// Another event of the current series follows the one just run.
bool anotherSeriesEventFollows() { return seriesEventFollows(gCurrentSeries, gCurrentSeriesEvent); }

// The hot-lap recorder's own flag: set when a completed lap beat the ghost's
// best time (any completed lap of a new hot lap); the hot lap it captured is
// what viewing plays and saving writes.
bool raceRecordedNewHotLap(const CSinglePlayerUI&) { return gHotLap.newBest != 0; }

uint32_t swatchColour(const float rgb[3]) {
  uint32_t c[3];
  for (int i = 0; i < 3; ++i) {
    // Clamped before the conversion, since turning a float outside the range of the unsigned type
    // into an integer is undefined. For example 255, 127.9 and -3 become 255, 127 and 0, which
    // gives 0xFFFF7F00.
    const float v = rgb[i] < 0.0f ? 0.0f : rgb[i] > 255.0f ? 255.0f : rgb[i];
    c[i] = uint32_t(v);  // truncated toward zero
  }
  return 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
}

// ---------------------------------------------------------------- 28 to 32

void buildNoCareerTruck(CSinglePlayerUI& ui) {
  messageScreen(ui, "You do not have any career vehicles.", {"Ok"});
  ui.list.font = ui.mainFont;
}
void chooseNoCareerTruck(CSinglePlayerUI& ui) { ui.changeState(26); }

// Fills the list with one swatch per colour, so a row number is also a colour index. The career
// reads the colours of the first vehicle in the situation; the other modes read the truck table
// entry of the player's truck. With no vehicle or an index out of range the list stays empty.
void buildTruckColours(CSinglePlayerUI& ui) {
  ui.list.visible = 1;
  ui.list.setPlacement(4);
  ui.list.setVisibleRows(16);
  gUIBackdrop = gGameMode == kModeCareer ? kBackdropShowroom : kBackdropPicture;
  if (gGameMode == kModeCareer) {
    if (gSituation.vehicleCount > 0) {
      const CVehicle& shown = CSituation::vehicles[0];
      for (int c = 0; c < shown.numColors && c < kMaxTruckColors; ++c) {
        const uint32_t s = swatchColour(shown.colorList[c].rgb);
        // The packed colour is split again into red, green and blue; its top byte, the alpha, is
        // dropped.
        ui.list.addColorItem(int(s >> 16 & 255), int(s >> 8 & 255), int(s & 255));
      }
    }
  } else {
    const int truck = gRace.getMyTruck(ui.localPlayer);
    if (truck >= 0 && truck < gRace.truckCount)
      for (int c = 0; c < gRace.trucks[truck].colourCount && c < kMaxTruckColors; ++c) {
        const uint32_t s = swatchColour(gRace.trucks[truck].colours[c].rgb);
        ui.list.addColorItem(int(s >> 16 & 255), int(s >> 8 & 255), int(s & 255));
      }
  }
  ui.list.setSelection(ui.shownColor);
}

void chooseTruckColours(CSinglePlayerUI& ui) {
  // The row is stored as the colour index without conversion, which holds because the swatches
  // were added in colour order. The career goes back to the dealer's details, which show the truck
  // in this pending colour.
  ui.pendingColor = ui.list.getSelection();
  ui.changeState(gGameMode == kModeCareer ? 76 : 25);
}

void buildTyreTypes(CSinglePlayerUI& ui) {
  gUIBackdrop = backdropForTuning(ui);
  setListLook(ui, 1, 1);
  // The rows are added in the order of the cut values 0 to 3, which lets both the selection below
  // and chooseTyreType use the row as the cut.
  for (int cut = 0; cut < 4; ++cut) ui.list.addItem(tireCutDisplayName(cut), "", "", 1, "");
  ui.list.setSelection(gRace.getMyTireCut(ui.localPlayer));
}

void chooseTyreType(CSinglePlayerUI& ui) {
  gRace.setMyTireCut(ui.localPlayer, ui.list.getSelection());
  ui.changeState(32);
}

void buildVehicleSettings(CSinglePlayerUI& ui) {
  gUIBackdrop = backdropForTuning(ui);
  setListLook(ui, 4, 4);
  ui.list.rowSpacing = 2;
  ui.list.titleColumnX = 360;
  ui.list.controlWidth = 256;
  // The order matters beyond the display: the parts table below addresses rows 5 to 9 by number,
  // from suspension to handling balance, and the final selection uses rows 0, 1 and 3. Moving an
  // entry means changing those numbers too.
  const int rows[] = {kItemLoadSettings, kItemSaveSettings, kItemAcceptSettings, kItemTireType,
                      kItemTransmission, kItemSuspension,   kItemAxleRatio,      kItemBrakeBalance,
                      kItemTorqueSplit,  kItemHandlingBalance, kItemDefaultSettings};
  for (int item : rows) ui.list.addItemFrom(ui.item(item));
  ui.item(kItemSuspension).setControl(&ui.springsSlider);
  ui.item(kItemAxleRatio).setControl(&ui.axleRatioSlider);
  ui.item(kItemBrakeBalance).setControl(&ui.brakeBalanceSlider);
  ui.item(kItemTorqueSplit).setControl(&ui.torqueSplitSlider);
  ui.item(kItemHandlingBalance).setControl(&ui.handlingSlider);
  ui.item(kItemTireType).setName(tireCutDisplayName(gRace.getMyTireCut(ui.localPlayer)));
  ui.item(kItemTransmission).setName(translateMessage(gRace.getMyAutoShift(ui.localPlayer) ? "Automatic" : "Manual"));

  const int p = ui.localPlayer;
  // Ties a row of the list to its slider and to whether the player's truck has the part. Handling
  // balance depends on no part, so its entry is fixed at 1.
  const struct {
    int row;
    CSlider3D* slider;
    int present;
  } parts[] = {{5, &ui.springsSlider, gRace.myTruckHasRaceSprings(p)},
               {6, &ui.axleRatioSlider, gRace.myTruckHasRaceGearbox(p)},
               {7, &ui.brakeBalanceSlider, gRace.myTruckHasBrakeBiasController(p)},
               {8, &ui.torqueSplitSlider, gRace.myTruckHasRaceTransferCase(p)},
               {9, &ui.handlingSlider, 1}};
  // A setting whose part the truck lacks: its row disabled, its slider grey
  // (the grey look keeps the mouse off it; the drawing clears it once
  // another screen shows).
  for (const auto& part : parts) {
    ui.list.enableItem(part.row, part.present ? 1 : 0);
    part.slider->setEnabled(1);
    part.slider->locked = part.present ? 0 : 1;
  }

  // Still the state being left at this point. Returning from the loading states 192 to 195 selects
  // the load row, from the saving states 196 to 199 the save row; any other origin selects the
  // tyre type.
  const int from = gCurrentState;
  ui.list.setSelection(from >= 192 && from <= 195 ? 0 : from >= 196 && from <= 199 ? 1 : 3);
}

void chooseVehicleSettings(CSinglePlayerUI& ui) {
  const int p = ui.localPlayer;
  switch (chosenEndItem(ui)) {
    case kItemTireType: ui.changeState(31); break;
    case kItemTransmission:
      gRace.setMyAutoShift(p, !gRace.getMyAutoShift(p));
      ui.item(kItemTransmission).setName(translateMessage(gRace.getMyAutoShift(p) ? "Automatic" : "Manual"));
      // The screen stays open after the toggle, so the new name is given to the visible row as
      // well as to the item.
      ui.list.setItemName(ui.list.getSelection(), ui.item(kItemTransmission).name);
      break;
    // With at least one settings file in the garage folder the choice goes to 192, otherwise to
    // 194.
    case kItemLoadSettings: ui.changeState(filesExist("garage\\*.stp") ? 192 : 194); break;
    case kItemSaveSettings: ui.changeState(196); break;
    case kItemDefaultSettings:
      // The defaults are tyre cut 1, automatic shifting and all five sliders at half their travel.
      // The loop does not look at the lock, so sliders of parts the truck lacks are centred too.
      gRace.setMyTireCut(p, 1);
      gRace.setMyAutoShift(p, 1);
      for (CSlider3D* s : {&ui.springsSlider, &ui.axleRatioSlider, &ui.brakeBalanceSlider, &ui.torqueSplitSlider,
                           &ui.handlingSlider})
        s->setFraction(0.5f);
      ui.item(kItemTireType).setName(tireCutDisplayName(1));
      ui.item(kItemTransmission).setName(translateMessage("Automatic"));
      break;
    case kItemAcceptSettings: ui.back(); break;
    default: break;
  }
}

// ---------------------------------------------------------------- 34, 35

void buildTrackError(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  messageScreen(ui, "Error loading track.", {"Ok"});
}

void buildSaveProgress(CSinglePlayerUI& ui) {
  ui.resultsShown = 1;
  // Applied before the question is answered, so progress saved from here already includes the loss
  // of the team.
  if (gGameMode == kModeCareer) applyTeamRule(ui);
  messageScreen(ui, "Would you like to save your progress?", {"Yes", "No"});
  ui.list.font = ui.mainFont;
}

void chooseSaveProgress(CSinglePlayerUI& ui) {
  if (ui.list.getSelection() == 0) {
    // Answering yes leaves before a resume state is chosen and keeps resultsShown set; the rest of
    // the function handles no.
    gSaveProgressReturn = 1;
    ui.changeState(167);
    return;
  }
  // Chooses where the menus go on after declining: 21 for a quick race, 179 for a time attack. In
  // the career the context decides: 0 gives 38, 2 gives 208 and 3 gives 200. Another context keeps
  // the gResumeState set earlier.
  if (gGameMode == kModeQuickRace || gGameMode == kModeTimeAttack) {
    gResumeBackdrop = kBackdropPicture;
    gResumeState = gGameMode == kModeQuickRace ? 21 : 179;
    gSound.changeMenuBGM("ui-1.wav");
  } else if (gGameMode == kModeCareer) {
    gResumeBackdrop = kBackdropScene;
    if (gCareerContext == 0) gResumeState = 38;
    else if (gCareerContext == 2) gResumeState = 208;
    else if (gCareerContext == 3) gResumeState = 200;
    gSound.changeMenuBGM(gMenuMusicName);
  }
  ui.resultsShown = 0;
  ui.changeState(gResumeState);
}

// ---------------------------------------------------------------- 36 to 38

void buildPlayerStatistics(CSinglePlayerUI& ui) {
  loadTrackPicture(ui);
  gUIBackdrop = kBackdropScene;
  if (gGameMode == kModeCareer && gCareerContext == 0) {
    setListLook(ui, 4, 4);
    ui.list.setYOffset(250);
  }
}

void choosePlayerStatistics(CSinglePlayerUI& ui) {
  // The way back depends on where the statistics were opened. The race results clear resultsShown
  // and the end-of-race menu sets it, so in the career the flag leads back to the right one of the
  // two; the other modes go to 38 regardless.
  ui.changeState(gGameMode != kModeCareer || ui.resultsShown ? 38 : 37);
}

void buildRaceResults(CSinglePlayerUI& ui) {
  loadTrackPicture(ui);
  // Cleared so that player statistics opened from here in the career lead back to this screen
  // instead of the end-of-race menu.
  ui.resultsShown = 0;
  gUIBackdrop = kBackdropScene;
  // The rows below belong to a career race in context 0; otherwise the screen is left without
  // them.
  if (gGameMode != kModeCareer || gCareerContext != 0) return;
  setListLook(ui, 4, 4);
  CListItem& options = ui.item(kItemRaceOptions);
  // A browse type of 2 is a qualifier: it gets its own title and has no series statistics row. The
  // other types show three rows and shift the offset by half a font height, for instance from 236
  // to 226 with a height of 20.
  if (gSeriesBrowseType == 2) {
    options.setTitle(translateMessage("Qualifier Options"));
    ui.list.setYOffset(236);
  } else {
    options.setTitle(translateMessage("Series Options"));
    ui.list.setYOffset(236 - ui.getFontHeight() / 2);
  }
  ui.list.addItemFrom(options);
  ui.list.addItemFrom(ui.item(kItemPlayerStatistics));
  if (gSeriesBrowseType != 2) ui.list.addItemFrom(ui.item(kItemSeriesStatistics));
  // Selects the row of the screen the player returns from, 36 being the player statistics and 110
  // the series statistics. Row 2 exists just for the types that have the series row.
  ui.list.setSelection(gCurrentState == 36 ? 1 : gCurrentState == 110 ? 2 : 0);
}

void chooseRaceResults(CSinglePlayerUI& ui) {
  const int item = chosenEndItem(ui);
  if (item == kItemPlayerStatistics) {
    ui.changeState(36);
  } else if (item == kItemSeriesStatistics) {
    ui.changeState(110);
  } else {
    // The options row and any other item share this way out.
    backFromRaceResults(ui);
  }
}

void buildEndOfRaceMenu(CSinglePlayerUI& ui) {
  loadTrackPicture(ui);
  // Tells the statistics and tuning screens that they were opened from after a race; the choices
  // that leave for another race clear it.
  ui.resultsShown = 1;
  gUIBackdrop = kBackdropScene;
  const bool career = gGameMode == kModeCareer;
  const bool hotLap = gGameMode == kModeTimeAttack;
  if (career) applyTeamRule(ui);

  // These two items have no fixed text, so title and description are written on each build.
  // chooseEndOfRaceMenu recognises them by their item number, not by the title.
  CListItem& view = ui.item(kItemUntitled1);
  CListItem& save = ui.item(kItemUntitled2);
  view.setTitle(translateMessage(hotLap ? "View Hot Lap" : "View Replay"));
  view.setDescription("");
  save.setTitle(translateMessage(hotLap ? "Save Hot Lap" : "Save Replay"));
  save.setDescription("");
  CListItem& next = ui.item(kItemNextEvent);
  // The title uses the same test as the choice, so text and action agree: another event gives Next
  // Event, a finished qualifier Race Again, and the end of a series Restart Series.
  if (career)
    next.setTitle(translateMessage(anotherSeriesEventFollows() ? "Next Event"
                                   : gSeriesBrowseType == 2   ? "Race Again"
                                                              : "Restart Series"));
  else if (gGameMode == kModeQuickRace)
    next.setTitle(translateMessage("Race Again"));

  // The menu keeps the small font every screen starts with.
  ui.list.showWith(4, 4);
  ui.list.setYOffset(115);
  CListItem& retry = ui.item(kItemRetryRace);
  if (!career) {
    retry.setTitle(translateMessage("Race Again"));
    ui.list.addItemFrom(retry);
  } else {
    const int driver = gRace.findLocalPlayerDriver(ui.localPlayer);
    // The driver index is checked before it is used, and a player without a driver counts as not
    // finished. With 5 laps set, 5 done offers the next event while 4 done offers a retry.
    const bool finished =
        driver >= 0 && driver < gRace.driverCount && gRace.drivers[driver].lapsDone >= gRace.getLapCount();
    if (finished) {
      ui.list.addItemFrom(next);
    } else {
      retry.setTitle(translateMessage("Retry Race"));
      ui.list.addItemFrom(retry);
    }
  }
  ui.list.addItemFrom(ui.item(kItemPlayerStatistics));
  ui.list.addItemFrom(ui.item(kItemBestLapTimes));
  // Replay and hot lap are offered to a single local player. With them the rows run race,
  // statistics, lap times, view, save, exit; without them exit moves up from row 5 to row 3.
  if (gRace.localPlayerCount == 1) {
    ui.list.addItemFrom(view);
    ui.list.addItemFrom(save);
  }
  ui.list.addItemFrom(ui.item(kItemExit));

  // The state being left decides the selected row, so the player comes back to the entry he used:
  // 47 to the lap times in row 2, 39 and 40 to viewing in row 3, 41 to 46 to saving in row 4.
  const int from = gCurrentState;
  int row = 0;
  if (from == 39 || from == 40) row = 3;
  else if (from == 37) row = career ? 0 : gFreshUI ? 0 : 1;
  else if (from == 36) row = 1;
  else if (from == 47) row = 2;
  else if (from >= 41 && from <= 46) row = 4;
  else if (from == 35 || (from >= 163 && from <= 167))
    row = gGameMode == kModeQuickRace ? 4 : hotLap ? 6 : 0;
  // A resume state of 38, as buildViewReplayAction sets it, selects the view row. Changing it to
  // 36 makes this happen once, and clearing gFreshUI keeps the next test from moving the selection
  // back to row 0.
  if (gResumeState == 38) {
    row = 3;
    gResumeState = 36;
    gFreshUI = 0;
  }
  // Overrides the row chosen so far, but for one build, because the flag is cleared here.
  if (gFreshUI) {
    gFreshUI = 0;
    row = 0;
  }
  ui.list.setSelection(row);
}

void chooseEndOfRaceMenu(CSinglePlayerUI& ui) {
  const int item = chosenEndItem(ui);
  const bool hotLap = gGameMode == kModeTimeAttack;
  if (item == kItemNextEvent) {
    restoreRaceChoices();
    if (anotherSeriesEventFollows()) {
      // The event index is kept here and in gRace, so both are updated together; after the event
      // with index 2 both hold 3. When no event follows, both go back to 0.
      ++gCurrentSeriesEvent;
      gRace.setCurrentSeriesEvent(gCurrentSeriesEvent);
      ui.resultsShown = 0;
      ui.back();
    } else {
      gCurrentSeriesEvent = 0;
      gRace.setCurrentSeriesEvent(0);
      if (gSeriesBrowseType == 1) gResumeBackdrop = kBackdropScene;
      ui.resultsShown = 0;
      // A browse type of 1 starts over at 103; the other types go to 25, the state a retry also
      // uses.
      ui.changeState(gSeriesBrowseType == 1 ? 103 : 25);
    }
  } else if (item == kItemRetryRace) {
    restoreRaceChoices();
    gResumeBackdrop = kBackdropScene;
    ui.changeState(25);
    ui.resultsShown = 0;
  } else if (item == kItemUntitled1) {
    // A time attack without a new hot lap has nothing to play and goes to the message in 40. For a
    // replay no such test is made here.
    ui.changeState(hotLap && !raceRecordedNewHotLap(ui) ? 40 : 39);
  } else if (item == kItemUntitled2) {
    restoreRaceChoices();
    // The same test as for viewing, with 43 as the message state and 41 as the naming of the file.
    ui.changeState(hotLap && !raceRecordedNewHotLap(ui) ? 43 : 41);
  } else if (item == kItemPlayerStatistics) {
    // Outside the career this row opens the race results in 37 first, in the career the statistics
    // in 36 directly.
    ui.changeState(gGameMode == kModeTimeAttack || gGameMode == kModeQuickRace ? 37 : 36);
  } else if (item == kItemBestLapTimes) {
    ui.changeState(47);
  } else if (item == kItemExit) {
    restoreRaceChoices();
    if (gGameMode == kModeCareer)
      ui.changeState(101);
    else
      ui.back();
  }
}

// ---------------------------------------------------------------- 39 to 47

void buildViewReplayAction(CSinglePlayerUI&) {
  // Makes the menus resume at the end-of-race menu after the viewing. buildEndOfRaceMenu also
  // reads this value to select the view row.
  gResumeState = 38;
  gResumeBackdrop = kBackdropScene;
  gRefreshTruckOnRebuild = 0;
}

void buildNothingToShow(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropScene;
  messageScreen(ui,
                gGameMode == kModeTimeAttack
                    ? "If you started a new hot lap, you need to finish one lap to have a new hot lap. If you raced "
                      "an existing hot lap, you need to beat the existing hot lap to have a new hot lap."
                    : "Replay does not exist because you did not finish the race.",
                {"Ok"});
}

void chooseGoToEndOfRaceMenu(CSinglePlayerUI& ui) { ui.changeState(38); }

void buildFileName(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropScene;
  CTextField3D& field = ui.textField;
  // Centres a field 200 wide in the area of 448 less the left margin: with a margin of 20 the
  // centre is 214 and the field starts at 114.
  field.setBounds((448 - ui.leftMargin) / 2 - 100, 352, 200, ui.getFontHeight());
  field.setTextAndLimit("", kNameLimit + 1);
  // The order of the three steps matters. First all characters are barred, then those from 32 up
  // are allowed, which leaves out the control characters, and last come the exceptions: the
  // characters Windows does not accept in a file name, and also the semicolon and the comma.
  field.setCharRangeAllowed(0, 255, 0);
  field.setCharRangeAllowed(32, 255, 1);
  for (char c : {'/', '\\', ':', '*', '?', '"', '<', '>', '|', ';', ','}) field.setCharAllowed(uint8_t(c), 0);
  field.visible = 1;
  ui.nameEntryActive = 1;
  // chooseFileName ignores a choice while the field lacks the focus, so the field receives it
  // here.
  field.requestFocus();
  field.beginEditing();
}

void chooseFileName(CSinglePlayerUI& ui) {
  const CTextField3D& field = ui.textField;
  // An empty name or a field without focus leaves the player on the naming screen.
  if (!field.getFieldText()[0] || !field.hasFocus()) return;
  // The mode decides the extension, matching the folder that saveReplayOrHotLap picks. The full
  // name stays in gSaveFileName because the overwrite question and the saved message show it
  // later, and a confirmed overwrite saves under it again.
  if (gGameMode == kModeQuickRace || gGameMode == kModeCareer)
    formatText(gSaveFileName, sizeof gSaveFileName, "%s.rpl", field.getFieldText());
  else if (gGameMode == kModeTimeAttack)
    formatText(gSaveFileName, sizeof gSaveFileName, "%s.hot", field.getFieldText());
  else
    return;
  saveReplayOrHotLap(ui, gSaveFileName);
}

void buildMemoryLocations(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropCamera;
  ui.list.clear();
  showWideList(ui, 9, 3);
  ui.list.setSelection(0);
}

void chooseMemoryLocation(CSinglePlayerUI& ui) {
  gMemoryUnitReturn = 0;
  gMemoryUnitRow = ui.list.getSelection();
  const int row = gMemoryUnitRow;
  // The row is checked against the list and must be enabled before the naming screen follows;
  // otherwise the choice has no effect beyond the remembered row.
  if (row >= 0 && row < ui.list.getRowCount() && ui.list.rows[row].isEnabled()) ui.changeState(41);
}

void buildSaveFailed(CSinglePlayerUI& ui) {
  messageScreen(ui, gGameMode == kModeTimeAttack ? "Unable to save hot lap." : "Unable to save replay.", {"Ok"});
}

void buildSaved(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropScene;
  // The typed name and its extension, shown as "name.rpl".
  char name[sizeof gSaveFileName];
  // Works on a copy, so gSaveFileName keeps its extension.
  copyText(name, sizeof name, gSaveFileName);
  // Cuts at the last dot, so a typed name may contain dots itself: "a.b.rpl" becomes "a.b", and
  // the message adds the extension again.
  if (char* dot = std::strrchr(name, '.')) *dot = 0;
  char text[kListHeaderSize];  // as long as the list's header holds
  formatText(text, sizeof text, translateFormat("You just saved %s.%s"), name,
             gGameMode == kModeTimeAttack ? "hot" : "rpl");
  shownMessageScreen(ui, text, {"Ok"});
}

void buildOverwriteQuestion(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropScene;
  char text[kListHeaderSize];
  formatText(text, sizeof text, translateFormat("The file %s already exists, would you like to overwrite it?"),
             gSaveFileName);
  shownMessageScreen(ui, text, {"Yes", "No"});
  // Starts on No, so confirming without moving the selection does not replace the file.
  ui.list.setSelection(1);
}

void chooseOverwriteQuestion(CSinglePlayerUI& ui) {
  if (ui.list.getSelection() == 0) {
    // Lets the second call pass the test for an existing file. The flag covers that one save,
    // since saveReplayOrHotLap clears it before writing.
    ui.overwriteConfirmed = 1;
    saveReplayOrHotLap(ui, gSaveFileName);
  } else {
    ui.overwriteConfirmed = 0;
    // Declining goes back to the naming screen, where another name can be typed.
    ui.changeState(41);
  }
}

void buildBestLapTimes(CSinglePlayerUI&) {}

// ---------------------------------------------------------------- saving

void saveReplayOrHotLap(CSinglePlayerUI& ui, const char* fileName) {
  const char* folder = gGameMode == kModeQuickRace || gGameMode == kModeCareer ? "replay"
                       : gGameMode == kModeTimeAttack                          ? "hotlap"
                                                                               : nullptr;
  // A mode with neither replay nor hot lap, or a missing or empty name, ends here without a file
  // and without a change of state.
  if (!folder || !fileName || !fileName[0]) return;
  // Done before the test and the writing, so that the folder is there for a first save.
  createFolders(folder);
  char path[300];
  joinPath(path, folder, fileName);
  SFileInfo info = {};
  // getFileInfo takes the path from the structure's own name field, which therefore has to be
  // filled before the call.
  copyText(info.name, sizeof info.name, path);
  if (getFileInfo(&info) && !ui.overwriteConfirmed) {
    ui.changeState(46);
    return;
  }
  // Reset before the result is known, so the next save asks again even when this one fails.
  ui.overwriteConfirmed = 0;
  // The recorder writes the replay, the ghost the hot lap; either says
  // whether its file was written whole.
  const bool saved = gGameMode == kModeTimeAttack ? gHotLap.save(fileName) : gHotLap.CReplay::save(fileName);
  ui.changeState(saved ? 45 : 44);
}
