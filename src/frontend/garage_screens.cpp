// The career garage: choosing the current truck, its statistics and parts,
// selling trucks, the racing menu, and the owned-truck records the career
// screens share.
#include "frontend/garage_screens.h"

#include <cstring>
#include <memory>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "frontend/career_screens.h"
#include "frontend/front_end_state.h"
#include "frontend/race_setup.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/category_names.h"
#include "race/part_queries.h"
#include "race/race.h"
#include "race/showroom.h"
#include "sim/parts_catalogue.h"
#include "sim/vehicle.h"
#include "world/race_state.h"
#include "world/situation.h"

int32_t gTruckToSell = 0;

namespace {

constexpr int kCurrentType = 3;

int ownedCount(const CSinglePlayerUI& ui) {
  if (gRace.localPlayerCount < 1) return 0;
  const int n = gRace.getMyTruckCount(ui.localPlayer, kCurrentType);
  return n < 0 ? 0 : n > kMaxCareerTrucks ? kMaxCareerTrucks : n;
}

// The record of an owned truck; an empty one for a slot outside the records.
const STruckInfo& ownedRecord(const CSinglePlayerUI& ui, int slot) {
  static const STruckInfo kNoTruck = {};
  return slot >= 0 && slot < kMaxCareerTrucks ? ui.ownedTrucks[slot] : kNoTruck;
}

void ownedTruckLine(const CSinglePlayerUI& ui, int slot, char* out, int outSize) {
  truckLine(ownedRecord(ui, slot), out, outSize);
}

// The career trucks: what the sell screens list and sell. Selling the last
// one puts the player back in the stock truck, so the current type would
// still count one truck.
int careerCount(const CSinglePlayerUI& ui) {
  if (gRace.localPlayerCount < 1) return 0;
  const int n = gRace.getMyTruckCount(ui.localPlayer, 1);
  return n < 0 ? 0 : n > kMaxCareerTrucks ? kMaxCareerTrucks : n;
}

int currentSlot(const CSinglePlayerUI& ui) { return gRace.getMyCurrentTruck(ui.localPlayer, kCurrentType); }

// The series the career offers, counted by type.
int careerSeriesOfType(int type) { return gRace.countSeriesOfType(type); }

// Whether the series admits the owned truck (its installed parts counted);
// no series chosen admits every truck.
bool seriesAdmitsTruck(int series, const STruckInfo& truck) {
  if (series < 0 || series >= gRace.seriesCount) return true;
  return gRace.isTruckAllowedInSeries(gRace.series[series], truck) != 0;
}

// The make a racing team drives; -1 for no team.
int racingTeamMake(int team) { return team >= 0 && team < gRace.teamCount ? gRace.teams[team].make : -1; }

int garageItemOf(const CSinglePlayerUI& ui) {
  const CListItem* chosen = ui.selectedItem();
  return chosen ? int(chosen - ui.items) : -1;
}

}  // namespace

// ---------------------------------------------------------------- the showroom

// Vehicle 0 of the situation, whichever backdrop the screen shows: a list
// built under the showroom is chosen from after its own backdrop has put the
// showroom's display off, and must find the parts it listed.
CVehicle* showroomVehicle() {
  if (!gShowroomReady || gSituation.vehicleCount < 1) return nullptr;
  return &gSituation.vehicles[0];
}

// ---------------------------------------------------------------- owned trucks

void truckLine(const STruckInfo& truck, char* out, int outSize) {
  formatText(out, size_t(outSize), "%d %s %s %s", truck.modelYear, truckMakeDisplayName(truck.make), truck.name,
             driveTypeDisplayName(truck.driveType));
}

void truckDescription(const STruckInfo& truck, const char* engine, char* out, int outSize) {
  constexpr float kInchesPerFoot = 12.0f;
  char displacement[kMaxMessageLength];  // a translation of any length, whole
  formatText(displacement, sizeof displacement, translateFormat("%.1f L"), double(truck.displacement));
  // Each heading is translated with the line feeds around it, as the message
  // table holds it.
  formatText(out, size_t(outSize), "%s%s%s%s%s%s", translateMessage("\n\nClass\n"),
             truckClassDisplayName(truck.truckClass), translateMessage("\n\nEngine\n"), engine,
             translateMessage("\n\nDisplacement\n"), displacement);
  const struct {
    const char* heading;
    float feet;
  } measures[] = {{"\n\nLength\n", truck.length},       {"\n\nWidth\n", truck.width},
                  {"\n\nHeight\n", truck.height},       {"\n\nWheelbase\n", truck.wheelbase},
                  {"\n\nFront Track\n", truck.frontTrack}, {"\n\nRear Track\n", truck.rearTrack}};
  for (const auto& m : measures) {
    const size_t used = std::strlen(out);
    char measure[kMaxMessageLength];
    formatText(measure, sizeof measure, translateFormat("%5.1f in"), double(m.feet * kInchesPerFoot));
    formatText(out + used, size_t(outSize) - used, "%s%s", translateMessage(m.heading), measure);
  }
}

void truckMessageText(char* out, int outSize, const char* format, const STruckInfo& truck, const char* text,
                      bool textFirst) {
  const char* make = truckMakeDisplayName(truck.make);
  const char* drive = driveTypeDisplayName(truck.driveType);
  const char* extra = text ? text : "";
  if (textFirst)
    formatText(out, size_t(outSize), translateFormat(format), extra, truck.modelYear, make, truck.name, drive);
  else
    formatText(out, size_t(outSize), translateFormat(format), truck.modelYear, make, truck.name, drive, extra);
}

void truckMessage(CSinglePlayerUI& ui, std::initializer_list<const char*> answers, const char* format,
                  const STruckInfo& truck, const char* text, bool textFirst) {
  char message[kListHeaderSize];
  truckMessageText(message, sizeof message, format, truck, text, textFirst);
  shownMessageScreen(ui, message, answers);
}

void refreshOwnedTrucks(CSinglePlayerUI& ui) {
  const int count = ownedCount(ui);
  for (int i = 0; i < count; ++i) {
    const int truck = gRace.getMyTruck(ui.localPlayer, i, kCurrentType);
    if (truck < 0 || truck >= gRace.truckCount) continue;
    // Truck i made current for the moment, to list its installed parts.
    const int current = currentSlot(ui);
    gRace.setMyCurrentTruck(ui.localPlayer, i);
    int parts[kMaxParts];
    int partCount = 0;
    listInstalledParts(gRace, parts, partCount, ui.localPlayer);
    // A vehicle of its own: the truck file with those parts, no models.
    auto vehicle = std::make_unique<CVehicle>();
    vehicle->setName(gRace.trucks[truck].fileName);
    vehicle->setDefaults();
    vehicle->loadDefinition();
    vehicle->applyParts(parts, partCount);
    gRace.fillTruckInfo(ui.ownedTrucks[i], *vehicle);
    copyText(ui.ownedTrucks[i].fileName, sizeof ui.ownedTrucks[i].fileName, gRace.trucks[truck].fileName);
    ui.ownedTrucks[i].teamRequirement = gRace.trucks[truck].teamRequirement;
    gRace.setMyCurrentTruck(ui.localPlayer, current);
  }
}

void applySetupToShowroom(CSinglePlayerUI& ui) {
  CVehicle* vehicle = showroomVehicle();
  if (!vehicle || gRace.localPlayerCount < 1) return;
  gRace.applyMySetupToVehicle(ui.localPlayer, vehicle);
  // The set-up loads the truck's models afresh: they wear the paint texture
  // as it is until they are painted in the truck's colour.
  paintShowroomVehicle(gRace.getMyVehicleColor(ui.localPlayer));
  if (gGameMode != kModeCareer) return;
  const int slot = currentSlot(ui);
  if (slot >= 0 && slot < kMaxCareerTrucks) gRace.fillTruckInfo(ui.ownedTrucks[slot], *vehicle);
}

void restShowroomTruck(CSinglePlayerUI&) {
  // The screens put the truck at rest as they are built, before their first
  // frame switches the showroom's display on: a truck that a race left out
  // on its track comes back to the showroom's floor whether or not it is on
  // show yet.
  if (!gShowroomReady || gSituation.vehicleCount < 1) return;
  CVehicle* vehicle = &gSituation.vehicles[0];
  vehicle->wPos.x = 0.0f;
  vehicle->wPos.z = 0.0f;
  if (vehicle->simData) vehicle->simData->wvel = CVector(0.0f, 0.0f, 0.0f);
  const float sag = 0.35f * vehicle->faxle.maxcompr;
  for (axleStruct* axle : {&vehicle->faxle, &vehicle->raxle}) {
    axle->pivotY = axle->rtire.static_bpos.y + sag;
    axle->rollRate = 0.0f;
    axle->zeroed = 0.0f;
  }
  // The rest height: the front wheels' centres one tyre radius over the floor.
  vehicle->wPos.y = vehicle->faxle.rtire.radius - vehicle->faxle.pivotY;
}

void garageReturn(CSinglePlayerUI& ui) {
  if (gCareerContext == 1)
    ui.changeState(50);
  else if (gCareerContext == 2)
    ui.changeState(213);
  else if (gCareerContext == 3)
    ui.changeState(206);
  else if (gCareerContext == 0 && gGameMode == kModeCareer)
    ui.changeState(25);
}

void chooseGarageReturn(CSinglePlayerUI& ui) { garageReturn(ui); }
void chooseGoToGarageMenu(CSinglePlayerUI& ui) { ui.changeState(50); }

// ---------------------------------------------------------------- 52, 53: the current truck

void buildChooseVehicle(CSinglePlayerUI& ui) {
  gUIBackdrop = gCareerContext == 1 ? kBackdropShowroom : kBackdropScene;
  ui.list.showWith(1, 1);
  ui.list.font = ui.mainFont;
  const int count = ownedCount(ui);
  const int team = gRace.localPlayerCount > 0 ? gRace.getMyTeam(ui.localPlayer) : 0;
  for (int i = 0; i < count; ++i) {
    char line[kListItemTitleSize];
    ownedTruckLine(ui, i, line, sizeof line);
    int enabled = 1;
    if (gCareerContext == 0) {
      enabled = seriesAdmitsTruck(gCurrentSeries, ui.ownedTrucks[i]) ? 1 : 0;
    } else if (gCareerContext == 2 && team != gChosenTeam) {
      const STruckInfo& t = ui.ownedTrucks[i];
      const int teamMake = racingTeamMake(gChosenTeam);
      if (t.teamRequirement != 0 || t.make != teamMake) enabled = 0;
    }
    ui.list.addItem(line, "", "", enabled, "");
  }
  ui.list.setSelection(currentSlot(ui));
}

void chooseChooseVehicle(CSinglePlayerUI& ui) {
  const int row = ui.list.getSelection();
  if (row < 0 || row >= ui.list.getRowCount() || !ui.list.rows[row].isEnabled()) return;
  gRace.setMyCurrentTruck(ui.localPlayer, row);
  garageReturn(ui);
}

void buildOnlyVehicle(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroom;
  messageScreen(ui, ownedCount(ui) >= 1 ? "You are viewing your only vehicle." : "You do not own any vehicles.", {"Ok"});
}

// ---------------------------------------------------------------- 62 to 67: statistics and parts

void buildVehicleStatistics(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroomNew;
  ui.columnText.visible = 1;
  refreshOwnedTrucks(ui);
  ui.list.visible = 0;
}

void buildNoVehicleForStatistics(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroomNew;
  messageScreen(ui, "You need to own a vehicle before you can view vehicle statistics.", {"Ok"});
}

void buildCareerStatistics(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroomNew;
  ui.list.showWith(1, 4);
  ui.list.font = ui.mainFont;
  ui.list.setVisibleRows(13);
  ui.list.rowSpacing = 2;
  ui.list.wide = 1;
  ui.list.setYOffset(12);
  ui.list.addItem(seriesTypeDisplayName(1), "", "", 1, "");
  // One row a series of the type, in list order: its name and its state.
  const auto addSeriesRows = [&ui](int type, auto state) {
    for (int s = 0; s < gRace.seriesCount; ++s) {
      const SSeriesInfo& series = gRace.series[s];
      if (series.type != type) continue;
      char title[kListItemTitleSize], name[kListItemNameSize];
      formatText(title, sizeof title, "  %s", series.displayName);
      state(series, s, gRace.getMySeriesCompleted(ui.localPlayer, s) != 0, name);
      ui.list.addItem(title, "", name, 1, "");
    }
  };
  addSeriesRows(1, [](const SSeriesInfo& series, int s, bool completed, char (&name)[kListItemNameSize]) {
    const int done = completed ? series.eventCount : gRace.getMySeriesProgress(0, s);
    formatText(name, sizeof name, translateFormat("%2d of %2d"), done, series.eventCount);
  });
  ui.list.addItem(translateMessage("Qualifying Events"), "", "", 1, "");
  addSeriesRows(2, [](const SSeriesInfo&, int, bool completed, char (&name)[kListItemNameSize]) {
    copyText(name, sizeof name, completed ? "Complete" : "New");
  });
  ui.list.setSelection(0);
}

void buildPartsOwned(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroomNew;
  ui.list.showWith(1, 4);
  ui.list.font = ui.mainFont;
  ui.list.rowSpacing = 2;
  ui.list.wide = 1;
  CVehicle* shown = showroomVehicle();
  for (int c = 0; c <= 10; ++c) {
    const int n = gRace.countMyPartsOfCategory(ui.localPlayer, c);
    if (n < 1) continue;
    ui.list.addItem(partCategoryDisplayName(c), "", "", 1, "");
    for (int j = 0; j < n; ++j) {
      const SProfilePart part = gRace.getMyPart(ui.localPlayer, j, c);
      if (part.part < 0 || part.part >= gPartsCatalogue.partCount) continue;
      if (shown && !canUsePart(gRace, part.part, shown)) continue;
      char title[kListItemTitleSize];
      formatText(title, sizeof title, "  %s", gPartsCatalogue.parts[part.part].name);
      ui.list.addItem(title, "", part.installed ? translateMessage("Installed") : "", part.installed ? 1 : 0, "");
    }
  }
  ui.list.setSelection(0);
}

void buildNoPartsOwned(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroomNew;
  truckMessage(ui, {"Ok"}, "You do not own any parts for your %d %s %s %s.", ownedRecord(ui, currentSlot(ui)));
}

void buildNoVehicleForParts(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroomNew;
  messageScreen(ui, "You need to own a vehicle before you can view its parts.", {"Ok"});
}

// ---------------------------------------------------------------- 68 to 71: selling

void buildSellList(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroom;
  ui.list.showWith(4, 4);
  ui.list.wide = 1;
  ui.list.font = ui.mainFont;
  const int count = careerCount(ui);
  for (int i = 0; i < count; ++i) {
    char line[kListItemTitleSize], money[kListItemNameSize];
    ownedTruckLine(ui, i, line, sizeof line);
    CRace::formatMoney(gRace.getTruckResaleValue(ui.localPlayer, i), money, sizeof money);
    ui.list.addItem(line, "", money, 1, "");
  }
  ui.list.setSelection(0);
  showCurrentTruck(ui);
  restShowroomTruck(ui);
}

void chooseSellList(CSinglePlayerUI& ui) {
  const int row = ui.list.getSelection();
  if (row < 0 || row >= ui.list.getRowCount()) return;
  gTruckToSell = row;
  ui.changeState(70);
}

void buildNothingToSell(CSinglePlayerUI& ui) { messageScreen(ui, "You do not have any vehicles to sell.", {"Ok"}); }

namespace {
// The resale value of the truck chosen for sale; false when none is chosen.
bool truckForSale(CSinglePlayerUI& ui, char* money, int moneySize) {
  if (gTruckToSell < 0 || gTruckToSell >= careerCount(ui)) return false;
  CRace::formatMoney(gRace.getTruckResaleValue(ui.localPlayer, gTruckToSell), money, moneySize);
  return true;
}
}  // namespace

void buildSellQuestion(CSinglePlayerUI& ui) {
  char money[kListItemNameSize];
  if (!truckForSale(ui, money, sizeof money)) {
    ui.changeState(68);
    return;
  }
  truckMessage(ui, {"Yes", "No"}, "Are you sure you want to sell your %d %s %s %s for %s?", ownedRecord(ui, gTruckToSell),
               money);
  const int truck = gRace.getMyTruck(ui.localPlayer, gTruckToSell, kCurrentType);
  int colour = 0;
  if (truck >= 0 && truck < gRace.truckCount) {
    const int slot = currentSlot(ui);
    gRace.setMyCurrentTruck(ui.localPlayer, gTruckToSell);
    colour = gRace.findClosestTruckColor(truck, gRace.myTruck(ui.localPlayer).colour);
    gRace.setMyCurrentTruck(ui.localPlayer, slot);
  }
  showTruck(ui, truck, colour < 0 ? 0 : colour);
  restShowroomTruck(ui);
}

void chooseSellQuestion(CSinglePlayerUI& ui) {
  ui.changeState(ui.list.getSelection() == 0 ? 71 : 68);
}

void buildSold(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroom;
  char money[kListItemNameSize];
  if (!truckForSale(ui, money, sizeof money)) {
    ui.changeState(50);
    return;
  }
  // The line and the value are those of before the sale.
  truckMessage(ui, {"Ok"}, "You just sold your %d %s %s %s for %s.", ownedRecord(ui, gTruckToSell), money);
  gRace.sellTruck(ui.localPlayer, gTruckToSell);
  refreshOwnedTrucks(ui);
}

void chooseSold(CSinglePlayerUI& ui) { ui.changeState(careerCount(ui) == 0 ? 50 : 68); }

// ---------------------------------------------------------------- 98, 99: racing menu

void buildRacingMenu(CSinglePlayerUI& ui) {
  gCareerContext = 0;
  gUIBackdrop = kBackdropCamera;
  gCurrentSeries = 0;
  ui.list.showWith(4, 4);
  ui.list.setArea(1, 256, 80, 640 - ui.leftMargin, 400);
  if (careerSeriesOfType(0) > 0) ui.list.addItemFrom(ui.item(kItemSeriesType0));
  if (careerSeriesOfType(1) > 0) ui.list.addItemFrom(ui.item(kItemSeriesType1));
  if (careerSeriesOfType(2) > 0) ui.list.addItemFrom(ui.item(kItemQualifyingEvents));
  ui.list.addItemFrom(ui.item(kItemTeam));
  int selection = gSeriesBrowseType == 2 ? 1 : 0;
  if (gCurrentState == 208) selection = 2;  // the state being left
  if (selection >= ui.list.getRowCount()) selection = ui.list.getRowCount() - 1;
  ui.list.setSelection(selection);
  refreshOwnedTrucks(ui);
}

void chooseRacingMenu(CSinglePlayerUI& ui) {
  switch (garageItemOf(ui)) {
    case kItemSeriesType1:
      gSeriesBrowseType = 1;
      ui.changeState(101);
      break;
    case kItemQualifyingEvents:
      gSeriesBrowseType = 2;
      ui.changeState(101);
      break;
    case kItemTeam: ui.changeState(208); break;
    default: break;  // the training row opens nothing
  }
}

void buildNoVehicleToRace(CSinglePlayerUI& ui) {
  messageScreen(ui, "You need to purchase a vehicle before you can race.", {"Ok"});
}
