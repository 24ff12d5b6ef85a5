// The career's shopping menu and the vehicle dealer: makes, models, a
// model's details in the showroom, the refusals, the purchase and the
// question whether to drive the new truck now.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/garage_screens.h"
#include "frontend/race_setup.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/category_names.h"
#include "race/race.h"
#include "sim/parts_catalogue.h"
#include "sim/vehicle.h"

// The order here is the row order of the make list.
const int kDealerMakes[kDealerMakeCount] = {5, 9, 11, 14, 16, 19, 24, 25, 29};

namespace {

// The count, ownership and lookup calls below share this value, so an index found in
// chooseGetInNow belongs to the same set of trucks that was counted.
constexpr int kDealerType = 3;

bool validShownTruck() { return gShownTruck >= 0 && gShownTruck < gRace.truckCount; }

// Gives the position of the chosen item in ui.items, found by pointer subtraction, or -1 when
// nothing is selected. The choice functions compare it with the kItem constants, so those must
// match the positions in that array.
int dealerItemOf(const CSinglePlayerUI& ui) {
  const CListItem* chosen = ui.selectedItem();
  return chosen ? int(chosen - ui.items) : -1;
}

void dealerList(CSinglePlayerUI& ui) {
  ui.list.showWith(4, 4);
}

// The truck-list entry on show; an empty one when none is.
const STruckInfo& shownEntry() {
  // Static because the function returns a reference, which must stay valid after the call.
  static const STruckInfo kNoEntry = {};
  return validShownTruck() ? gRace.trucks[gShownTruck] : kNoEntry;
}

// The racing team a truck is kept for that the player is not a member of; 0 when none.
int foreignTeamOf(const CSinglePlayerUI& ui, const STruckInfo& truck) {
  // A truck without a team requirement and one kept for the player's own team both give 0, so a
  // nonzero result means that the purchase is refused and names the team to show.
  const int team = truck.teamRequirement;
  if (team == 0) return 0;
  return gRace.getMyTeam(ui.localPlayer) == team ? 0 : team;
}

}  // namespace

// ---------------------------------------------------------------- model queries

bool listDealerModels(CSinglePlayerUI& ui, int make) {
  // Remembered so that the make list can select this make again when the player goes back.
  ui.chosenMake = make;
  bool added = false;
  for (int i = 0; i < gRace.truckCount; ++i) {
    const STruckInfo& t = gRace.trucks[i];
    // These class tests are stricter than hasTrucksOfMake, which looks at the make alone. A make
    // can therefore pass there and still give an empty list here, which the return value reports.
    if (t.make != make || t.quickClass > 1 || t.truckClass == 0) continue;
    char title[kListItemTitleSize], money[kListItemNameSize];
    formatText(title, sizeof title, "%d %s %s", t.modelYear, t.name, driveTypeDisplayName(t.driveType));
    if (t.teamRequirement != 0) {
      char plain[kListItemTitleSize];
      // The title is both source and target of the next format, so it is read from a copy.
      copyText(plain, sizeof plain, title);
      formatText(title, sizeof title, "%s (%s)", plain, racingTeamName(t.teamRequirement));
    }
    CRace::formatMoney(t.price, money, sizeof money);
    // The file name travels as the row's data; findSelectedModel uses it to get from the row back
    // to the truck entry.
    ui.list.addItem(title, "", money, 1, t.fileName);
    added = true;
  }
  return added;
}

// Returns an index into gRace.trucks, matched by the file name in the selected row. The result 0
// stands for the first truck as well as for no match, so a caller has to rule out an empty list
// beforehand, as chooseModelList does.
int findSelectedModel(const CSinglePlayerUI& ui) {
  const int row = ui.list.getSelection();
  if (row < 0 || row >= ui.list.getRowCount()) return 0;
  const char* file = ui.list.rows[row].data;
  for (int i = 0; i < gRace.truckCount; ++i)
    if (std::strcmp(gRace.trucks[i].fileName, file) == 0) return i;
  return 0;
}

bool hasTrucksOfMake(int make) {
  for (int i = 0; i < gRace.truckCount; ++i)
    if (gRace.trucks[i].make == make) return true;
  return false;
}

// ---------------------------------------------------------------- 74: shopping menu

void buildShoppingMenu(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropCamera;
  dealerList(ui);
  ui.list.addItemFrom(ui.item(kItemBuyVehicle));
  ui.list.addItemFrom(ui.item(kItemBuyPart));
  // While a screen is being built gCurrentState still holds the state being left, so coming back
  // from either part screen selects the second row.
  ui.list.setSelection(gCurrentState == 77 || gCurrentState == 78 ? 1 : 0);
}

// The part row leads to 78 when the player has no truck of the dealer type, otherwise to 77.
void chooseShoppingMenu(CSinglePlayerUI& ui) {
  const int item = dealerItemOf(ui);
  if (item == kItemBuyVehicle)
    ui.changeState(72);
  else if (item == kItemBuyPart)
    ui.changeState(gRace.getMyTruckCount(ui.localPlayer, kDealerType) == 0 ? 78 : 77);
}

// ---------------------------------------------------------------- 72, 73: makes

void buildMakeList(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropCamera;
  dealerList(ui);
  int selection = 0;
  for (int i = 0; i < kDealerMakeCount; ++i) {
    ui.list.addItem(truckMakeName(kDealerMakes[i]), "", "", 1, "");
    // Stays at row 0 when the make chosen earlier is not one of the dealer's.
    if (kDealerMakes[i] == ui.chosenMake) selection = i;
  }
  ui.list.setVisibleRows(10);
  ui.list.rowSpacing = 10;
  ui.list.setSelection(selection);
}

void chooseMakeList(CSinglePlayerUI& ui) {
  const int row = ui.list.getSelection();
  if (row < 0 || row >= ui.list.getRowCount()) return;
  // The rows carry no make number, so the make is found by comparing the row's title with the same
  // truckMakeName that filled it.
  for (int make : kDealerMakes)
    if (std::strcmp(ui.list.rows[row].title, truckMakeName(make)) == 0) ui.chosenMake = make;
  ui.changeState(hasTrucksOfMake(ui.chosenMake) ? 75 : 73);
}

void buildNoVehiclesOfMake(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropCamera;
  ui.list.showWith(1, 1);
  ui.list.addItem(translateMessage("Ok"), "", "", 1, "");
  char text[kListHeaderSize];
  formatText(text, sizeof text, translateFormat("There are no vehicles available for %s."),
             truckMakeDisplayName(ui.chosenMake));
  ui.list.setHeaderText(text);
  ui.list.setSelection(0);
}

void chooseGoToMakeList(CSinglePlayerUI& ui) { ui.changeState(72); }

// ---------------------------------------------------------------- 75: models

void buildModelList(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropCamera;
  ui.list.visible = 1;
  ui.list.font = ui.mainFont;
  listDealerModels(ui, ui.chosenMake);
  ui.list.setPlacement(4);
  ui.list.setTitleAlignment(4);
  ui.list.setSelection(0);
  ui.list.wide = 1;
  ui.list.setYOffset(20);
  ui.list.setVisibleRows(11);
  // Coming back from the details, the list selects the row that chooseModelList stored. It is then
  // reset, so the stored row serves one return.
  if (gCurrentState == 76) {
    ui.list.setSelection(ui.modelRow);
    ui.modelRow = 0;
  }
}

void chooseModelList(CSinglePlayerUI& ui) {
  // An empty list offers nothing to choose.
  if (ui.list.getRowCount() == 0) return;
  gShownTruck = findSelectedModel(ui);
  ui.modelRow = ui.list.getSelection();
  const int colours = validShownTruck() ? gRace.trucks[gShownTruck].colourCount : 0;
  // Picks a random starting colour: with 5 colours the remainder is 0 to 4. The test for at least
  // one colour also keeps the division from having a zero divisor.
  ui.pendingColor = colours >= 1 ? randomNumber() % colours : 0;
  ui.changeState(76);
}

// ---------------------------------------------------------------- 76: details

namespace {

void writeTruckDetails(CSinglePlayerUI& ui) {
  const STruckInfo& t = gRace.trucks[gShownTruck];
  char text[2048];
  truckDescription(t, engineLayoutDisplayName(t.engineType), text, sizeof text);
  ui.infoBox.setText(text);
}

}  // namespace

void buildVehicleDetails(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroom;
  // The code below indexes gRace.trucks with gShownTruck, so an index out of range goes back to
  // the model list before anything is shown.
  if (!validShownTruck()) {
    ui.changeState(75);
    return;
  }
  showTruck(ui, gShownTruck, ui.pendingColor, 1);
  restShowroomTruck(ui);
  ui.infoBox.visible = 1;
  ui.infoBox.alignment = 2;
  ui.infoBox.speed = 2.0f;
  // Places the panel against the right side of a 640 wide screen, one left margin from the edge.
  // With a margin of 20 it starts at x 428 and ends at 620, and it spans y 80 to 400.
  ui.infoBox.setBounds(640 - 192 - ui.leftMargin, 400 - 320, 192, 320);
  writeTruckDetails(ui);
  ui.columnText.visible = 1;
  dealerList(ui);
  ui.list.addItemFrom(ui.item(kItemPurchaseVehicle));
  // With a single colour there is nothing to pick, so the row is left out and the purchase stands
  // alone.
  if (gRace.trucks[gShownTruck].colourCount >= 2) ui.list.addItemFrom(ui.item(kItemColorSelection));
  ui.list.setSelection(gCurrentState == 30 ? 1 : 0);
}

void chooseVehicleDetails(CSinglePlayerUI& ui) {
  const int item = dealerItemOf(ui);
  if (item == kItemColorSelection) {
    ui.changeState(30);
    return;
  }
  if (item != kItemPurchaseVehicle || !validShownTruck()) return;
  const STruckInfo& t = gRace.trucks[gShownTruck];
  // The first refusal that applies wins: model already owned (87), garage full (86), then too
  // little money or a foreign team (84). Passing all of them leads to the question in 89, and no
  // money has been spent by then.
  if (gRace.ownsTruckModel(gShownTruck, kDealerType))
    ui.changeState(87);
  else if (gRace.getMyTruckCount(ui.localPlayer, kDealerType) >= kMaxCareerTrucks)
    ui.changeState(86);
  else if (gRace.getMyMoney(ui.localPlayer) < t.price || foreignTeamOf(ui, t) != 0)
    ui.changeState(84);
  else
    ui.changeState(89);
}

// ---------------------------------------------------------------- 84 to 91: refusals and purchase

void chooseGoToVehicleDetails(CSinglePlayerUI& ui) { ui.changeState(76); }

void buildCannotBuy(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroom;
  ui.list.showWith(1, 1);
  ui.list.addItem(translateMessage("Ok"), "", "", 1, "");
  char text[kListHeaderSize];
  const STruckInfo& t = shownEntry();
  const int team = foreignTeamOf(ui, t);
  // State 84 serves two refusals, and the team comes first: a player short of money who is also
  // outside the team reads about the team. The other branch is thus reached from the dealer with a
  // price above the player's money; a price of 30000 against 25000 asks for 5000 more.
  if (team != 0) {
    truckMessageText(text, sizeof text, "You must be a member of %s to purchase the %d %s %s %s.", t,
                     racingTeamName(team), true);
  } else {
    char money[kListItemNameSize];
    CRace::formatMoney(t.price - gRace.getMyMoney(ui.localPlayer), money, sizeof money);
    truckMessageText(text, sizeof text, "You need %s more money to purchase the %d %s %s %s.", t, money, true);
  }
  ui.list.setHeaderText(text);
  ui.list.setSelection(0);
}

void buildTooManyVehicles(CSinglePlayerUI& ui) {
  messageScreen(ui,
                "You already have the maximum number of career vehicles you can own. To purchase another vehicle, "
                "you need to sell one first!",
                {"Ok"});
}

void buildModelOwned(CSinglePlayerUI& ui) {
  truckMessage(ui, {"Ok"}, "You already own a %d %s %s %s.", shownEntry());
}

void buildPurchaseQuestion(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroom;
  char money[kListItemNameSize];
  CRace::formatMoney(shownEntry().price, money, sizeof money);
  truckMessage(ui, {"Yes", "No"}, "Are you sure you want to purchase the %d %s %s %s for %s?", shownEntry(), money);
}

void choosePurchaseQuestion(CSinglePlayerUI& ui) { ui.changeState(ui.list.getSelection() == 0 ? 90 : 76); }

// The purchase itself happens while this screen is built, so entering the state is what buys the
// truck. The list of owned trucks is refreshed after the purchase so that it takes in the new one.
void buildPurchased(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroom;
  truckMessage(ui, {"Ok"}, "You purchased the %d %s %s %s!", shownEntry());
  if (validShownTruck()) {
    // A shown colour outside the model's range falls back to colour 0; with 3 colours, 0 to 2 are
    // kept and 3 becomes 0.
    const int colour = ui.shownColor >= 0 && ui.shownColor < gRace.trucks[gShownTruck].colourCount ? ui.shownColor : 0;
    gRace.buyTruck(ui.localPlayer, gShownTruck, colour);
  }
  refreshOwnedTrucks(ui);
}

void choosePurchased(CSinglePlayerUI& ui) {
  // The question whether to get in is asked from the second truck on; with a single truck the
  // player goes straight back to the shopping menu.
  ui.changeState(gRace.getMyTruckCount(ui.localPlayer, kDealerType) < 2 ? 74 : 91);
}

void buildGetInNow(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroom;
  truckMessage(ui, {"Yes", "No"}, "Would you like to get in your %d %s %s %s now?", shownEntry());
}

void chooseGetInNow(CSinglePlayerUI& ui) {
  if (ui.list.getSelection() == 0) {
    const int count = gRace.getMyTruckCount(ui.localPlayer, kDealerType);
    // setMyCurrentTruck takes a position among the player's trucks, while gShownTruck is an index
    // into the truck list, so the position is searched for first. Without a match the current
    // truck stays as it was.
    for (int i = 0; i < count; ++i)
      if (gRace.getMyTruck(ui.localPlayer, i, kDealerType) == gShownTruck) {
        gRace.setMyCurrentTruck(ui.localPlayer, i);
        break;
      }
  }
  ui.changeState(74);
}
