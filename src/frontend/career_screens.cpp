// The career menu, the garage menu, the series and event lists with their
// entry rules, the vehicle wash, and the showroom truck behind the menus.
#include "frontend/career_screens.h"

#include <algorithm>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_services.h"
#include "frontend/front_end_state.h"
#include "frontend/garage_screens.h"
#include "frontend/menu_text.h"
#include "frontend/race_setup.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/category_names.h"
#include "race/part_queries.h"
#include "race/race.h"
#include "race/showroom.h"
#include "scene/truck_shadow.h"
#include "scene/truck_textures.h"
#include "sim/truck_models.h"
#include "sim/truck_setup.h"
#include "sim/vehicle.h"
#include "sound/sound.h"
#include "world/model_manager.h"
#include "world/situation.h"

namespace {

// Passed as the type argument of getMyTruckCount and getMyCurrentTruck to ask about whichever
// truck type is current.
constexpr int kCurrentTruckType = 3;
constexpr int kNoPartCategory = 11;
// Characters kept of a description line; the buffers add one byte for the terminator.
constexpr int kSeriesDescriptionLength = 1024;

// Turns the selected item's pointer into its index in ui.items, the number the kItem constants are
// compared with. No selection gives -1, which falls to the default case of the menu switches.
int careerItemOf(const CSinglePlayerUI& ui) {
  const CListItem* chosen = ui.selectedItem();
  return chosen ? int(chosen - ui.items) : -1;
}

// Trucks of the current type the local player owns.
int ownedOfCurrentType(int player) {
  // Without a local player the count is 0, so the menus take the same way as for a player who owns
  // nothing.
  if (gRace.localPlayerCount < 1) return 0;
  return std::max(0, gRace.getMyTruckCount(player, kCurrentTruckType));
}

// The series list of gCurrentSeries, or null.
const SSeriesInfo* chosenSeries() {
  // A gCurrentSeries outside the series table gives null, and the criteria and event screens then
  // leave their lists without rows.
  return gCurrentSeries >= 0 && gCurrentSeries < gRace.seriesCount ? &gRace.series[gCurrentSeries] : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the showroom truck

void rebuildShowroomVehicle(const char* fileName, int colour, const int* parts, int partCount) {
  // Only the two showroom backdrops use this vehicle, so a caller must set gUIBackdrop before
  // asking for a truck.
  if (gUIBackdrop != kBackdropShowroom && gUIBackdrop != kBackdropShowroomNew) return;
  // Without a showroom (or a truck file) there is nothing to set up.
  if (!gShowroomReady || !fileName || !fileName[0]) return;
  // The showroom always uses vehicle slot 0. The count must be 1 before the end of this function,
  // because paintShowroomVehicle does nothing while it is below 1.
  gSituation.vehicleCount = 1;
  releaseTruckModels();
  // The wheel and running-gear models the trucks shared go with them.
  releaseTruckModelCaches();
  CVehicle& vehicle = gSituation.vehicles[0];
  vehicle.setName(fileName);
  // No parts given: the truck's stock parts.
  setupTruck(&vehicle, parts, partCount);
  // Each truck shown gets these same fixed settings after its setup; the caller passes only a
  // file, a colour and parts.
  vehicle.setTireCut(1);
  vehicle.setSprings(0.5f);
  vehicle.setShocks(0.5f);
  vehicle.setTransferGear(0.5f);
  vehicle.setHandling(0.5f);
  vehicle.setSuspensionTravel(0.5f);
  vehicle.setBrakeBalance(0.5f);
  vehicle.setTorqueSplit(0.5f);
  vehicle.setAutoShift(1);
  // Painting comes last because it checks the colour against numColors of the vehicle that has
  // just been set up.
  paintShowroomVehicle(colour);
}

void paintShowroomVehicle(int colour) {
  if (gSituation.vehicleCount < 1) return;
  CVehicle& vehicle = gSituation.vehicles[0];
  // With 4 colours, 0 to 3 are taken as given, while 4 or -1 falls back to colour 0.
  vehicle.currentColor = colour >= 0 && colour < vehicle.numColors ? colour : 0;
  // The paint is made from the truck's paint texture in its colour, and the
  // silhouette shadow from the truck as it now stands (no level made them).
  loadTruckTextures();
  cacheTruckShadows();
}

// Shows a truck by its index with stock parts. The record in ui is updated even when
// rebuildShowroomVehicle returns early, for instance under another backdrop; an index outside the
// truck table records an empty file name and showingTruck 0.
void showTruck(CSinglePlayerUI& ui, int truck, int colour, int force) {
  const bool listed = truck >= 0 && truck < gRace.truckCount;
  const char* file = listed ? gRace.trucks[truck].fileName : "";
  // Setting up a truck releases and reloads models, so the same file in the same colour is left
  // alone unless force is set. Parts are not compared here, so a change of parts alone needs force
  // or showCurrentTruck.
  if (!force && std::strcmp(file, ui.shownTruckFile) == 0 && colour == ui.shownColor) return;
  rebuildShowroomVehicle(file, colour, nullptr, 0);
  gShownTruck = truck;
  ui.shownColor = colour;
  // The pending colour is brought level with the shown one, so no colour change is left waiting
  // for the new truck.
  ui.pendingColor = colour;
  copyText(ui.shownTruckFile, sizeof ui.shownTruckFile, file);
  ui.showingTruck = listed ? 1 : 0;
}

namespace {

// The current truck's index, colour and slot as the showroom records them.
void recordCurrentTruck(CSinglePlayerUI& ui, int& truck, int& colour) {
  const int p = ui.localPlayer;
  // None while the type has no truck yet (the custom type before one is chosen).
  truck = gRace.getMyTruckCount(p, 3) > 0 ? gRace.getMyTruck(p) : -1;
  // The colour is asked for only when the index lies in the truck table, and a negative answer
  // becomes 0.
  colour = truck >= 0 && truck < gRace.truckCount ? std::max(0, gRace.getMyVehicleColor(p)) : 0;
  // Slot and type are recorded even when there is no truck; only the truck index, the file name
  // and showingTruck tell that none is shown.
  ui.shownTruckSlot = gRace.getMyCurrentTruck(p);
  ui.shownTruckType = gRace.getMyTruckType(p);
  gShownTruck = truck;
  ui.shownColor = ui.pendingColor = colour;
  copyText(ui.shownTruckFile, sizeof ui.shownTruckFile,
           truck >= 0 && truck < gRace.truckCount ? gRace.trucks[truck].fileName : "");
  ui.showingTruck = truck >= 0 && truck < gRace.truckCount ? 1 : 0;
}

}  // namespace

// Sets up the player's own truck with its installed parts. Unlike showTruck it does not compare
// with what is shown, so a change of parts takes effect even when file and colour stay the same.
void showCurrentTruck(CSinglePlayerUI& ui) {
  if (gRace.localPlayerCount < 1) return;
  int truck = -1, colour = 0;
  // This must come first, as it fills the ui.shownTruckFile that the rebuild below reads. Without
  // a truck that name is empty and the rebuild returns without touching the vehicle.
  recordCurrentTruck(ui, truck, colour);
  int parts[kMaxParts];
  int count = 0;
  listInstalledParts(gRace, parts, count, ui.localPlayer);
  // The count handed on is capped at kMaxParts, the length of the local array.
  rebuildShowroomVehicle(ui.shownTruckFile, colour, parts, std::min(count, kMaxParts));
}

// Brings the recorded truck up to date without setting up the showroom vehicle again. It acts only
// while gRefreshTruckOnRebuild is set, which buildCareerRaceAction clears.
void CSinglePlayerUI::refreshShownTruck() {
  if (!gRefreshTruckOnRebuild || gRace.localPlayerCount < 1) return;
  const int p = localPlayer;
  // Type 1, which the career menu selects, needs at least one truck; without one the player is
  // moved to type 0 before the record is taken.
  if (gRace.getMyTruckType(p) == 1 && gRace.getMyTruckCount(p, 1) < 1) gRace.setMyTruckType(p, 0);
  int truck = -1, colour = 0;
  recordCurrentTruck(*this, truck, colour);
}

// ---------------------------------------------------------------- series rows

void readSeriesDescription(const char* fileName, char* out, int outSize) {
  if (outSize <= 0) return;
  // The result is emptied first, so every early return below leaves a valid empty text.
  out[0] = 0;
  if (!fileName || !isPlainFileName(fileName)) return;
  CInStreamFile file;
  if (!file.openInDir("series", fileName, false)) return;
  char line[kSeriesDescriptionLength + 1] = "";
  // The first line is read only to get past it, so even a result of -1 is accepted there. The
  // second read overwrites it and must return 0 or more before the line is copied out.
  if (streamReadLine(&file, line, sizeof line) >= -1 && streamReadLine(&file, line, sizeof line) >= 0)
    copyText(out, size_t(outSize), line);
  file.close();
}

// The reference stays valid after the call: it is either an entry of ui.ownedTrucks or one static
// empty record. Callers can therefore read its fields without a null check, even with no player or
// no truck.
const STruckInfo& currentTruckRecord(const CSinglePlayerUI& ui) {
  static const STruckInfo kNoTruck = {};
  if (gRace.localPlayerCount < 1) return kNoTruck;
  const int slot = gRace.getMyCurrentTruck(ui.localPlayer, kCurrentTruckType);
  return slot >= 0 && slot < kMaxCareerTrucks ? ui.ownedTrucks[slot] : kNoTruck;
}

bool seriesEventFollows(int series, int event) {
  if (series < 0 || series >= gRace.seriesCount) return false;
  // With 5 events, event 3 has a successor and event 4 has none.
  return event + 1 < gRace.series[series].eventCount;
}

// Rows are matched to series by position: chooseSeriesList turns row n back into the nth series of
// the type. A series the truck may not enter therefore still gets a row, only a disabled one;
// leaving it out would shift every later row.
void addSeriesRows(CSinglePlayerUI& ui, int type) {
  const STruckInfo& truck = currentTruckRecord(ui);
  for (int i = 0; i < gRace.seriesCount; ++i) {
    const SSeriesInfo& s = gRace.series[i];
    if (s.type != type) continue;
    char description[kSeriesDescriptionLength + 1];
    readSeriesDescription(s.instructions, description, sizeof description);
    char purse[32];
    // For type 2 the amount comes from the first event, or is 0 when there are no events; other
    // types show the purse of the series itself.
    CRace::formatMoney(type == 2 ? (s.eventCount > 0 ? s.events[0].purse : 0) : s.purse, purse, sizeof purse);
    // Completion is tested before progress, so a finished series that has been started again still
    // reads "Completed".
    const char* status = gRace.getMySeriesCompleted(ui.localPlayer, i) > 0 ? "Completed"
                         : gRace.getMySeriesProgress(0, i) > 0             ? "In Progress"
                                                                           : "New";
    char name[kListItemNameSize];
    // The purse is right-aligned in nine columns: a purse of 4 characters gets 5 spaces in front,
    // besides the one after the status.
    formatText(name, sizeof name, "%s %9s", translateMessage(status), purse);
    ui.list.addItem(s.displayName, description, name, gRace.isTruckAllowedInSeries(s, truck) ? 1 : 0, "");
  }
}

// ---------------------------------------------------------------- 48, 49: career menu

void buildCareerMenu(CSinglePlayerUI& ui) {
  ui.showroomMode = 1;
  gUIBackdrop = kBackdropCamera;
  ui.selectedPartCategory = kNoPartCategory;
  // The player count is set before the truck type, because the type is only set when there is a
  // local player.
  setLocalPlayerCount(1);
  if (gRace.localPlayerCount > 0) gRace.setMyTruckType(ui.localPlayer, 1);
  gCareerContext = 0;
  gGameMode = kModeCareer;
  ui.list.showWith(4, 4);
  for (int item : {kItemGarage, kItemShopping, kItemRacing, kItemMissions}) ui.list.addItemFrom(ui.item(item));
  // The cursor returns to the entry the player came from. Row numbers follow the order of the
  // items added above: coming from 74 selects row 1, Shopping, and an unlisted state selects row
  // 0.
  const int from = gCurrentState;
  int row = 0;
  if (from == 98 || from == 99) row = 2;
  else if (from == 74) row = 1;
  else if (from == 200 || from == 202) row = 3;
  ui.list.setSelection(row);
  refreshOwnedTrucks(ui);
}

void chooseCareerMenu(CSinglePlayerUI& ui) {
  // Racing and missions each have two targets, and the second of each pair (99 and 202) is for a
  // player without a truck of the current type.
  const bool owns = ownedOfCurrentType(ui.localPlayer) > 0;
  switch (careerItemOf(ui)) {
    case kItemGarage: ui.changeState(50); break;
    case kItemShopping: ui.changeState(74); break;
    case kItemRacing: ui.changeState(owns ? 98 : 99); break;
    case kItemMissions: ui.changeState(owns ? 200 : 202); break;
    default: break;
  }
}

void buildLeaveCareer(CSinglePlayerUI& ui) {
  messageScreen(ui, "Are you sure you want to exit Career?", {"Yes", "No"});
}

void chooseLeaveCareer(CSinglePlayerUI& ui) {
  // Row 0 is "Yes"; any other selection goes back to the career menu.
  if (ui.list.getSelection() != 0) {
    ui.changeState(48);
    return;
  }
  // A career race leaves 37 and the scene backdrop as the place to resume (see
  // buildCareerRaceAction), so leaving the career points both back to the main menu.
  gResumeState = kStateMainMenu;
  gResumeBackdrop = kBackdropPicture;
  ui.resultsShown = 0;
  ui.changeState(kStateMainMenu);
  gSound.changeMenuBGM("ui-1.wav");
}

// ---------------------------------------------------------------- 50: garage menu

void buildGarageMenu(CSinglePlayerUI& ui) {
  ui.showroomMode = 0;
  // The backdrop has to be set before showCurrentTruck, since rebuildShowroomVehicle ignores the
  // call under a non-showroom backdrop.
  gUIBackdrop = kBackdropShowroom;
  gCareerContext = 1;
  if (ownedOfCurrentType(ui.localPlayer) > 0) {
    showCurrentTruck(ui);
    restShowroomTruck(ui);
  }
  ui.list.showWith(4, 4);
  ui.list.rowSpacing = 8;
  for (int item : {kItemChangeVehicle, kItemInstallRemoveParts, kItemVehicleStatistics, kItemCareerStatistics,
                   kItemVehiclePartsOwned, kItemSellVehicle, kItemProfiles, kItemWashVehicle})
    ui.list.addItemFrom(ui.item(item));
  // Each range covers the screens behind one entry, numbered in the order the items are added
  // above: coming from 66 selects row 4, the owned parts. States 52 and 53 need no test, as their
  // entry is row 0. A new or moved item needs these row numbers changed too.
  const int from = gCurrentState;
  int row = 0;
  if (from >= 54 && from <= 60) row = 1;
  else if (from == 62 || from == 63) row = 2;
  else if (from == 64) row = 3;
  else if (from >= 65 && from <= 67) row = 4;
  else if (from >= 68 && from <= 71) row = 5;
  else if (from == 136) row = 6;
  else if (from >= 106 && from <= 108) row = 7;
  ui.list.setSelection(row);
}

void chooseGarageMenu(CSinglePlayerUI& ui) {
  const int owned = ownedOfCurrentType(ui.localPlayer);
  const int parts = gRace.localPlayerCount > 0 ? gRace.getMyPartCount(ui.localPlayer) : 0;
  switch (careerItemOf(ui)) {
    // Changing vehicles needs a second truck to change to, so owning 0 or 1 leads to 53.
    case kItemChangeVehicle: ui.changeState(owned < 2 ? 53 : 52); break;
    // The truck is tested before the parts: no truck gives 54, a truck without parts 55, and a
    // truck with at least one part 56.
    case kItemInstallRemoveParts: ui.changeState(owned < 1 ? 54 : parts >= 1 ? 56 : 55); break;
    case kItemVehicleStatistics: ui.changeState(owned < 1 ? 63 : 62); break;
    case kItemCareerStatistics: ui.changeState(64); break;
    // The same order of tests applies here: no truck gives 67, a truck without parts 66, otherwise
    // 65.
    case kItemVehiclePartsOwned: ui.changeState(owned < 1 ? 67 : parts < 1 ? 66 : 65); break;
    case kItemSellVehicle: ui.changeState(owned < 1 ? 69 : 68); break;
    case kItemProfiles: ui.changeState(136); break;
    case kItemWashVehicle: ui.changeState(ownedOfCurrentType(0) > 0 ? 106 : 107); break;
    default: break;
  }
}

// Adds no list rows; it only prepares the return from the race, which resumes at state 37 over the
// scene. Clearing the refresh flag makes refreshShownTruck return at once.
void buildCareerRaceAction(CSinglePlayerUI&) {
  gResumeState = 37;
  gResumeBackdrop = kBackdropScene;
  gRefreshTruckOnRebuild = 0;
}

// ---------------------------------------------------------------- 100 to 102: series

void buildSeriesExplanation(CSinglePlayerUI& ui) {
  ui.list.showWith(1, 1);
  ui.list.font = ui.mainFont;
  // The whole paragraph is the key handed to translateMessage, so a change of wording or spacing
  // here has to be matched in the message table.
  const char* text =
      gSeriesBrowseType == 2
          ? "A special event is a one-time race that may be specific to certain types or classes of vehicles. Each "
            "event is a single race with varying laps and conditions. All of the criteria of a special event must be "
            "met before you can participate. Special events can be raced as many times as you would like, and you "
            "are awarded a percentage of the total purse based upon finishing position. The money received after "
            "finishing a race can be used to purchase upgrades for your vehicle or to purchase a new vehicle."
          : "A series is a group of races where participants split a purse based upon finishing position. The money "
            "received after finishing a race can be used to purchase upgrades for your vehicle or to purchase a new "
            "vehicle.\n\nEach series has specific criteria for participation. You can read the criteria for any "
            "given series by selecting the series. Each time you complete a race and upgrade your vehicle with the "
            "money you have won, new and more challenging series with higher total purses are available for you to "
            "race.\n\nOnce a series has been started, you must complete the races in order.  After completing a "
            "race, the next race becomes available. Each race in the series has a higher purse than the prior race. "
            "Once you complete a series, you can start that series over even though it is marked as completed.";
  // The screen is a single row: its title is the button and its description carries the
  // explanation.
  ui.list.addItem(translateMessage("Ok"), translateMessage(text), "", 1, "");
  ui.list.setYOffset(128);
  ui.list.setArea(1, ui.leftMargin, 80, 640 - ui.leftMargin, 336);
  ui.list.setSelection(0);
}

void chooseGoToSeriesList(CSinglePlayerUI& ui) { ui.changeState(101); }

void buildSeriesList(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropCamera;
  showWideList(ui, 6, 2);
  CComponentList& list = ui.list;
  // The screens share one list, and buildEventList may have turned numbering on, so it is turned
  // off here.
  list.numbered = 0;
  addSeriesRows(ui, gSeriesBrowseType);
  list.setSelection(0);
  // Looks for the row of the series chosen last, so returning to the list keeps the player's
  // place. If this type does not hold that series, row 0 stays selected.
  for (int n = 0; n < list.getRowCount(); ++n)
    if (gRace.findSeriesOfType(gSeriesBrowseType, n) == gCurrentSeries) {
      list.setSelection(n);
      break;
    }
}

void chooseSeriesList(CSinglePlayerUI& ui) {
  const int row = ui.list.getSelection();
  if (row < 0 || row >= ui.list.getRowCount()) return;
  const int series = gRace.findSeriesOfType(gSeriesBrowseType, row);
  if (series < 0) return;
  // The choice is stored before the state changes, because both target screens find their series
  // through gCurrentSeries.
  gCurrentSeries = series;
  const bool allowed = gRace.isTruckAllowedInSeries(gRace.series[series], currentTruckRecord(ui)) != 0;
  // A series closed to the truck can still be chosen; it leads to the criteria screen, which shows
  // the conditions that are met and those that are not.
  ui.changeState(allowed ? 103 : 102);
}

namespace {

// One condition, indented by two spaces under its heading, with a yes or no for whether it is met.
void criterionRow(CSinglePlayerUI& ui, const char* title, bool met) {
  char line[kListItemTitleSize];
  formatText(line, sizeof line, "  %s", title);
  ui.list.addItem(line, "", yesNoText(ui, met ? 1 : 0), 1, "");
}

void headingRow(CSinglePlayerUI& ui, const char* title) { ui.list.addItem(translateMessage(title), "", "", 1, ""); }

// "  Open" is looked up with its indent, as the message table holds it.
void openRow(CSinglePlayerUI& ui) { ui.list.addItem(translateMessage("  Open"), "", yesNoText(ui, 1), 1, ""); }

// Mask 5 holds bits 0 and 2 but not 1. The range test comes first, because shifting by a negative
// or too large count is undefined in C++.
bool inSet(int mask, int bit) { return bit >= 0 && bit < 31 && (mask >> bit & 1) != 0; }

}  // namespace

// Builds four blocks parted by blank rows: class, model or make, required series, and drive type.
// A block without a restriction shows the single row "Open" with a yes.
void buildSeriesCriteria(CSinglePlayerUI& ui) {
  CComponentList& list = ui.list;
  ui.list.showWith(4, 4);
  list.font = ui.mainFont;
  list.wide = 1;
  list.setVisibleRows(10);
  list.rowSpacing = 2;
  list.setYOffset(30);
  list.nameAlignment = 6;
  const SSeriesInfo* s = chosenSeries();
  if (!s) return;
  const STruckInfo& truck = currentTruckRecord(ui);

  // An empty mask means that all classes may enter, not none; the make and drive type masks are
  // read in the same way.
  if (s->allowedClasses == 0) {
    headingRow(ui, "Classes");
    openRow(ui);
  } else {
    headingRow(ui, "Classes (one of the following)");
    for (int c = 0; c <= 8; ++c)
      if (inSet(s->allowedClasses, c)) criterionRow(ui, truckClassDisplayName(c), truck.truckClass == c);
  }
  list.addItem("", "", "", 1, "");
  // A list of models takes the place of the makes: when a series names models, its make mask is
  // not shown.
  if (s->allowedModelCount > 0) {
    headingRow(ui, "Models (one of the following)");
    // A model admits the truck when its name holds the model's text, as
    // the entry rule reads it.
    for (int i = 0; i < s->allowedModelCount && i < kMaxAllowedModels; ++i)
      criterionRow(ui, s->allowedModels[i], s->allowedModels[i][0] && std::strstr(truck.name, s->allowedModels[i]));
  } else if (s->allowedMakes == 0) {
    headingRow(ui, "Makes");
    openRow(ui);
  } else {
    headingRow(ui, "Makes (one of the following)");
    for (int m = 0; m < kTruckMakeCount; ++m)
      if (inSet(s->allowedMakes, m)) criterionRow(ui, truckMakeName(m), truck.make == m);
  }
  list.addItem("", "", "", 1, "");
  headingRow(ui, "Races Required (all of the following)");
  // The requirements are one flag per series with no count beside them, so whether to show "Open"
  // is known only after the loop.
  bool anyRequired = false;
  for (int i = 0; i < gRace.seriesCount && i < kMaxSeries; ++i)
    if (s->requiredSeries[i]) {
      anyRequired = true;
      criterionRow(ui, gRace.series[i].displayName, gRace.getMySeriesCompleted(0, i) > 0);
    }
  if (!anyRequired) openRow(ui);
  list.addItem("", "", "", 1, "");
  if (s->allowedDriveTypes == 0) {
    headingRow(ui, "Drive Type");
    openRow(ui);
  } else {
    headingRow(ui, "Drive Type (one of the following)");
    for (int d = 0; d < 3; ++d)
      if (inSet(s->allowedDriveTypes, d)) criterionRow(ui, driveTypeDisplayName(d), truck.driveType == d);
  }
  list.setSelection(0);
}

// ---------------------------------------------------------------- 103 to 105: events

void buildEventList(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropCamera;
  CComponentList& list = ui.list;
  ui.list.showWith(4, 4);
  list.font = ui.mainFont;
  list.numbered = gSeriesBrowseType == 2 ? 0 : 1;
  list.setVisibleRows(6);
  list.wide = 1;
  list.rowSpacing = 2;
  list.setYOffset(30);
  list.nameAlignment = 6;
  list.setSelection(0);
  const SSeriesInfo* s = chosenSeries();
  if (!s) return;
  // Progress serves as the index of the one event that is open. With progress 2 only the third row
  // is enabled and selected; once progress is past the last event, each row is closed and row 0 is
  // selected.
  const int next = gRace.getMySeriesProgress(ui.localPlayer, gCurrentSeries);
  int selected = 0;
  for (int e = 0; e < s->eventCount && e < kMaxSeriesEvents; ++e) {
    const SSeriesEvent& event = s->events[e];
    if (event.track < 0 || event.track >= gRace.trackCount) {
      // An event with an invalid track still takes up a row, because chooseEventList uses the row
      // number as the event index.
      list.addItem(translateMessage("Invalid Track!"), "", "", 0, "");
      continue;
    }
    char title[kListItemTitleSize], purse[32];
    // The seven-space indent is used in exactly the case where the list is numbered.
    formatText(title, sizeof title, gSeriesBrowseType == 2 ? "%s" : "       %s", gRace.tracks[event.track].displayName);
    CRace::formatMoney(event.purse, purse, sizeof purse);
    const bool open = e == next;
    list.addItem(title, "", purse, open ? 1 : 0, "");
    if (open) selected = e;
  }
  list.setSelection(selected);
}

void chooseEventList(CSinglePlayerUI& ui) {
  const int row = ui.list.getSelection();
  if (row < 0 || row >= ui.list.getRowCount()) return;
  // The event is noted even when it is closed; the race object below learns only of an open one.
  gCurrentSeriesEvent = row;
  if (!ui.list.rows[row].isEnabled()) {
    ui.changeState(104);
    return;
  }
  // Series and event are both handed to the race object before state 25 is entered.
  gRace.setCurrentSeries(gCurrentSeries);
  gRace.setCurrentSeriesEvent(row);
  ui.changeState(25);
}

void buildClosedEvent(CSinglePlayerUI& ui) { messageScreen(ui, "This event is currently closed.", {"Ok"}); }

void buildRestartSeries(CSinglePlayerUI& ui) {
  messageScreen(ui,
                "You have completed all the events in this series. Would you like to restart this series?",
                {"Yes", "No"});
}

void chooseRestartSeries(CSinglePlayerUI& ui) {
  // "No" returns to the event list (going back from this screen does nothing).
  if (ui.list.getSelection() != 0) {
    ui.changeState(103);
    return;
  }
  // The event index is held twice, in the menu's global and in the race object, and both go back
  // to the first event before state 51 starts the race.
  gCurrentSeriesEvent = 0;
  gRace.setCurrentSeriesEvent(0);
  ui.changeState(51);
}

// ---------------------------------------------------------------- 106 to 110

void buildWashing(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroomNew;
  messageScreen(ui, "Your vehicle is being washed.", {"Ok"});
}

void chooseWashing(CSinglePlayerUI& ui) {
  ui.changeState(50);
  // The wash is not carried out here; this flag only asks for it as the player returns to the
  // garage menu.
  ui.washRequested = 1;
}

void buildNothingToWash(CSinglePlayerUI& ui) { messageScreen(ui, "You do not have any vehicles to wash.", {"Ok"}); }

void buildNoMoneyToWash(CSinglePlayerUI& ui) {
  messageScreen(ui, "You do not have enough money to wash you vehicle.", {"Ok"});
}

// Goes to the same state that buildCareerRaceAction sets as the place to resume after a race.
void chooseGoToResults(CSinglePlayerUI& ui) { ui.changeState(37); }
