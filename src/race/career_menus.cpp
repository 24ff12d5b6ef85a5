/*
 * Runs the menus through which a player chooses, buys and sells trucks. The lists are filled from
 * gRace, and most rows carry a truck index or garage slot as their hot key, so that a choice can
 * be traced back after rows are sorted or left out. The two selection menus switch the player's
 * truck type before listing and put the old one back if nothing is chosen. Buying and selling act
 * on player 0 and ask for confirmation before gRace changes anything.
 */
#include "race/career_menus.h"

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "race/category_names.h"
#include "race/parts_shop.h"
#include "race/race.h"
#include "sim/parts_catalogue.h"
#include "sim/truck_models.h"
#include "sim/truck_setup.h"
#include "sim/vehicle.h"
#include "ui/editor_tools.h"
#include "ui/pick_list.h"
#include "world/situation.h"

namespace {

// These values are also the row numbers in truckTypeMenu, which uses the current type as its
// preselected row.
constexpr int kStockType = 0, kCareerType = 1;
constexpr int kShopPlayer = 0;

const char* tr(const char* text) { return translateMessage(text); }
void message(const char* text) { CEditorTools::messageBox("%s", tr(text)); }

// The greyed heading row of the truck lists.
void addTruckHeading(CPickList& list) {
  // Has to be the first row added: the next call disables row 0, and rowOfHotKey and pickTruck
  // treat that row as the heading.
  list.add(tr("Name\tClass\tMake\tHP\tlbs\tlbs/HP"));
  list.enableItem(0, 0);
}

// A truck's row in the truck lists, with its hot key.
void addTruckRow(CPickList& list, const STruckInfo& truck, int hotKey) {
  // Pounds per horsepower, so lower is stronger: 5000 lbs with 250 HP shows 20.0. A truck without
  // power shows 0 instead of dividing by zero.
  const float ratio = truck.maxHP > 0.0f ? float(truck.weight) / truck.maxHP : 0.0f;
  list.addf("%s\t%s\t%s\t%.0f\t%d\t%.1f", truck.name, truckClassDisplayName(truck.truckClass),
            truckMakeDisplayName(truck.make), double(truck.maxHP), truck.weight, double(ratio));
  list.setItemHotKey(list.getCount() - 1, hotKey);
}

// The row whose hot key is key (the heading's row 0 when none).
int rowOfHotKey(const CPickList& list, int key) {
  // Starts below the heading, so that its own hot key cannot be taken for a match.
  for (int i = 1; i < list.getCount(); ++i)
    if (list.getItemHotKey(i) == key) return i;
  return 0;
}

// A pick over a truck list with its heading; the chosen row's hot key, or -1.
int pickTruck(CPickList& list, const char* title, int current) {
  // Sorts from row 1 to keep the heading on top, and only when there are at least two trucks. The
  // current row is looked up afterwards, since sorting moves it.
  if (list.getCount() > 2) list.sort(1, list.getCount() - 1);
  const int row = list.pick(tr(title), rowOfHotKey(list, current), 0);
  // Both a cancelled pick and the heading row become -1, which the callers treat as no choice.
  return row > 0 ? list.getItemHotKey(row) : -1;
}

// The buy and sell questions' figures of a truck.
float powerRatio(const STruckInfo& t) { return t.maxHP > 0.0f ? float(t.weight) / t.maxHP : 0.0f; }
const char* truckName(const STruckInfo& t) { return t.name[0] ? t.name : tr("No name"); }

}  // namespace

// Returns true when a truck was chosen. The hot keys are indices into gRace.trucks, so the picked
// value can go straight to setMyTruck.
bool stockTruckMenu(int player) {
  const int previous = gRace.getMyTruckType(player);
  gRace.setMyTruckType(player, kStockType);
  CPickList list;
  addTruckHeading(list);
  for (int i = 0; i < gRace.truckCount; ++i) addTruckRow(list, gRace.trucks[i], i);
  // Without a stock truck the value is -1, which matches no truck's hot key, so the list opens at
  // row 0.
  const int current = gRace.getMyTruckCount(player, kStockType) > 0 ? gRace.getMyTruck(player, -1, kStockType) : -1;
  const int truck = pickTruck(list, "Select Stock Truck", current);
  if (truck < 0 || truck >= gRace.truckCount) {
    gRace.setMyTruckType(player, previous);
    return false;
  }
  gRace.setMyTruck(player, truck);
  return true;
}

// Unlike the stock list, the hot keys here are garage slots, because a player's own trucks are
// told apart by slot and not by model.
bool careerTruckMenu(int player) {
  const int previous = gRace.getMyTruckType(player);
  gRace.setMyTruckType(player, kCareerType);
  const int count = gRace.getMyTruckCount(player, kCareerType);
  if (count <= 0) {
    message("You don't have any career trucks");
    gRace.setMyTruckType(player, previous);
    return false;
  }
  CPickList list;
  addTruckHeading(list);
  // Each career truck with its parts and set-up, made on the second vehicle.
  CVehicle* scratch = &gSituation.vehicles[1];
  // The set-up is applied to the scratch vehicle once for each slot to fill in the summary, so
  // whatever the second vehicle held before is overwritten even if the menu is then cancelled.
  for (int slot = 0; slot < count; ++slot) {
    STruckInfo summary = {};
    gRace.applyMySetupToVehicle(player, scratch, &summary, slot);
    showTruckBodyParts(scratch);
    const int index = gRace.getMyTruck(player, slot, kCareerType);
    // Name, class and make are taken from the truck table, while power and weight stay as the
    // summary gave them. An index outside the table leaves the summary as it is.
    if (index >= 0 && index < gRace.truckCount) {
      copyText(summary.name, sizeof summary.name, gRace.trucks[index].name);
      summary.truckClass = gRace.trucks[index].truckClass;
      summary.make = gRace.trucks[index].make;
    }
    addTruckRow(list, summary, slot);
  }
  const int slot = pickTruck(list, "Select Career Truck", gRace.getMyCurrentTruck(player, kCareerType));
  if (slot < 0 || slot >= count) {
    gRace.setMyTruckType(player, previous);
    return false;
  }
  // Stored before the set-up is applied to the first vehicle below, as that call is given no slot.
  gRace.setMyCurrentTruck(player, slot);
  // The first vehicle shows the new truck; the others' models go, and the
  // models the trucks shared with them.
  releaseTruckModels();
  releaseTruckModelCaches();
  gRace.applyMySetupToVehicle(player, &gSituation.vehicles[0]);
  return true;
}

// Comes back after each choice until it is cancelled, with the last chosen row preselected. What
// the two truck menus return is not needed, since they restore the type themselves.
void truckTypeMenu(int player) {
  int last = gRace.getMyTruckType(player);
  for (;;) {
    CPickList list;
    list.add(tr("Stock truck"));
    list.add(tr("Career truck"));
    list.add(tr("Custom truck"));
    const int choice = list.pick(tr("Select Truck Type"), last, 0);
    if (choice < 0) return;
    last = choice;
    // Each list restores the previous type when it is cancelled.
    if (choice == 0) stockTruckMenu(player);
    else if (choice == 1) careerTruckMenu(player);
    // A custom truck is chosen elsewhere: the list comes again.
  }
}

// Checks the garage limit before showing anything, then lists the trucks, asks, and leaves the
// final decision to gRace.buyTruck.
void buyTruckMenu() {
  if (gRace.getMyTruckCount(kShopPlayer, kCareerType) >= kMaxCareerTrucks)
    return message("You already have the maximum number of career trucks you can buy");
  CPickList list;
  for (int i = 0; i < gRace.truckCount; ++i) {
    const STruckInfo& t = gRace.trucks[i];
    if (t.quickClass != 0 && t.quickClass != 1) continue;  // none or "Class 1"
    list.addf("%s\t$%d", truckName(t), t.price);
    // Skipped trucks shift the rows, so the index is kept as the hot key: if truck 1 is left out,
    // truck 2 sits in row 1 with hot key 2.
    list.setItemHotKey(list.getCount() - 1, i);
  }
  const int row = list.pick(tr("Select Truck"), 0, 0);
  if (row < 0) return;
  const int truck = list.getItemHotKey(row);
  if (truck < 0 || truck >= gRace.truckCount) return;
  const STruckInfo& t = gRace.trucks[truck];
  if (!CEditorTools::askYesNo(
          translateFormat("%s $%d\n\nClass : %s\nMake : %s\nPower : %.0fHP\nWeight : %dlbs\nPower to Weight Ratio : "
                          "%.1flbs/HP\nTeam Requirement : %s\n\nYou have $%d.  Would you like to buy this truck?"),
          truckName(t), t.price, truckClassDisplayName(t.truckClass), truckMakeDisplayName(t.make), double(t.maxHP),
          t.weight, double(powerRatio(t)), racingTeamName(t.teamRequirement), gRace.getMyMoney(kShopPlayer)))
    return;
  // Zero means the truck was bought; any other value is the reason for refusal, which is turned
  // into text for the player.
  if (const int refused = gRace.buyTruck(kShopPlayer, truck, -1))
    CEditorTools::messageBox("%s", CRace::buyTruckResultText(refused));
}

// Offers the career trucks at their resale value, not at the price in the truck table.
void sellTruckMenu() {
  const int count = gRace.getMyTruckCount(kShopPlayer, kCareerType);
  if (count <= 0) return message("You don't have any career trucks to sell");
  CPickList list;
  for (int slot = 0; slot < count; ++slot) {
    const int truck = gRace.getMyTruck(kShopPlayer, slot, kCareerType);
    // A slot whose truck is unknown still gets a row, with an empty name. The row number is used
    // as the slot below, so leaving one out would sell the wrong truck.
    const char* name = truck >= 0 && truck < gRace.truckCount ? truckName(gRace.trucks[truck]) : "";
    list.addf("%s\t$%d", name, gRace.getTruckResaleValue(kShopPlayer, slot));
  }
  const int slot = list.pick(tr("Select Truck"), 0, 0);
  if (slot < 0 || slot >= count) return;
  const int truck = gRace.getMyTruck(kShopPlayer, slot, kCareerType);
  // Such an unknown truck can be picked but not sold, as there are no figures for the question.
  if (truck < 0 || truck >= gRace.truckCount) return;
  const STruckInfo& t = gRace.trucks[truck];
  if (CEditorTools::askYesNo(
          translateFormat("%s $%d\n\nClass : %s\nMake : %s\nPower : %.0fHP\nWeight : %dlbs\nPower to Weight Ratio : "
                          "%.1flbs/HP\n\nYou have $%d.  Would you like to sell this truck?"),
          truckName(t), gRace.getTruckResaleValue(kShopPlayer, slot), truckClassDisplayName(t.truckClass),
          truckMakeDisplayName(t.make), double(t.maxHP), t.weight, double(powerRatio(t)),
          gRace.getMyMoney(kShopPlayer)))
    gRace.sellTruck(kShopPlayer, slot);
}

// Stays open until it is cancelled, building its list afresh on each round and preselecting the
// entry used last. The case numbers below follow the order in which the rows are added.
void showroomMenu() {
  int last = 0;
  for (;;) {
    CPickList list;
    list.add(tr("Buy Vehicle"));
    list.add(tr("Sell Vehicle"));
    list.add(tr("Buy Parts"));
    list.add(tr("Sell Parts"));
    list.enableItem(3, 0);
    const int choice = list.pick(tr("Showroom Menu"), last, 0);
    if (choice < 0) return;
    last = choice;
    switch (choice) {
      case 0: buyTruckMenu(); break;
      case 1: sellTruckMenu(); break;
      case 2: buyPartsDialog(); break;
      default: sellPartsDialog(); break;
    }
  }
}

// An outside value goes to the low end, not to the nearest limit: with a range of 0 to 10, 12
// becomes 0. Both limits themselves are accepted.
void resetIfOutside(int& value, int low, int high) {
  if (value < low || value > high) value = low;
}

// The test is written as a negated inside check so that a NaN, which fails both comparisons, is
// reset to low as well.
void resetIfOutsideF(float& value, float low, float high) {
  if (!(value >= low && value <= high)) value = low;
}
