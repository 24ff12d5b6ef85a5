// The career parts shop: the categories on sale, the parts of a category
// that fit the current truck with their prices, the refusals, the purchase
// and the offer to install the new part at once.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/garage_screens.h"
#include "frontend/parts_screens.h"
#include "frontend/race_setup.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/category_names.h"
#include "race/part_queries.h"
#include "race/race.h"
#include "sim/parts_catalogue.h"
#include "ui/str_list.h"

namespace {

constexpr int kShopPlayer = 0;  // the shop works on player 0's profile
constexpr int kShopFirstCategory = 2, kShopLastCategory = 10;  // Appearance .. Tires
constexpr int kTiresCategory = 10;
// Compared with the number of installed parts: from 126 on, chooseShopPart goes to state 92 before
// it looks at anything else about the part.
constexpr int kMostInstalledParts = 126;

// The last purchase was refused: its message returns to the parts list.
bool sPurchaseRefused = false;

// Guards each direct use of chosenPart as a catalogue index in the screens below.
bool shopPartIndex(int part) { return part >= 0 && part < gPartsCatalogue.partCount && part < kMaxParts; }

// Gives an empty text for an index outside the catalogue, so messages can be formatted whatever
// chosenPart holds.
const char* shopPartName(int part) { return shopPartIndex(part) ? gPartsCatalogue.parts[part].name : ""; }

// The current truck's name is that of a monster truck.
bool currentTruckIsMonster(const CSinglePlayerUI& ui) {
  // Without a player or a truck there is no name to test, and the answer is no.
  if (gRace.localPlayerCount < 1 || gRace.getMyTruckCount(ui.localPlayer, 3) < 1) return false;
  const int slot = gRace.getMyCurrentTruck(ui.localPlayer, 3);
  const char* name = slot >= 0 && slot < kMaxCareerTrucks ? ui.ownedTrucks[slot].name : "";
  // The name kept with the owned truck counts first; only when it is empty is the name taken from
  // the race's truck table.
  if (!name[0]) {
    const int truck = gRace.getMyTruck(ui.localPlayer);
    if (truck >= 0 && truck < gRace.truckCount) name = gRace.trucks[truck].name;
  }
  // Any name that contains the word counts, in upper or lower case.
  return containsNoCase(name, "MONSTER");
}

// A message screen over a translated format with one or two texts.
void shopMessage(CSinglePlayerUI& ui, std::initializer_list<const char*> answers, const char* format,
                 const char* first, const char* second = "") {
  char text[kListHeaderSize];
  // A format with a single %s leaves the second text unused, which is why it may default to an
  // empty one.
  formatText(text, sizeof text, translateFormat(format), first, second);
  shownMessageScreen(ui, text, answers);
}

// The row of the parts list that shows a part; -1 when none does.
int shopRowOfPart(int category, int part, int rows) {
  // Asks for the part of each row in turn, so it stays in step with the list as long as both use
  // findUsablePartOfCategory.
  for (int row = 0; row < rows; ++row)
    if (findUsablePartOfCategory(category, row) == part) return row;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- the catalogue by category

bool hasPartsOfCategory(int category) {
  // The truck is not asked about here, so a category can open although none of its parts fit; its
  // list is then empty and chooseShopPart does nothing.
  for (int i = 0; i < gPartsCatalogue.partCount && i < kMaxParts; ++i)
    if (gPartsCatalogue.parts[i].category == category) return true;
  return false;
}

// Ties row numbers to parts: buildShopParts fills the rows with it and chooseShopPart turns the
// chosen row back into a part. Both must see the same showroom vehicle, or a row would stand for
// another part.
int findUsablePartOfCategory(int category, int n) {
  if (n < 0) return -1;
  CVehicle* vehicle = showroomVehicle();
  int seen = 0;
  for (int i = 0; i < gPartsCatalogue.partCount && i < kMaxParts; ++i) {
    if (gPartsCatalogue.parts[i].category != category || !canUsePart(gRace, i, vehicle)) continue;
    // Only usable parts are counted. If a category has parts 4, 9 and 12 and 9 does not fit, n = 1
    // passes 4, skips 9 uncounted and returns 12.
    if (seen++ == n) return i;
  }
  return -1;
}

int usablePartOfCategory(int category, int n) {
  const int part = findUsablePartOfCategory(category, n);
  // 0 is also the index of a real part, so a caller that must notice a missing one needs
  // findUsablePartOfCategory.
  return part < 0 ? 0 : part;
}

int findAllowedPartOfCategory(const CSinglePlayerUI& ui, int n) {
  return usablePartOfCategory(ui.selectedPartCategory, n);
}

bool listPartsByCategory(CSinglePlayerUI& ui) {
  // The order is that of the English headings, not of the category numbers, which is why 5 comes
  // last. Categories 0 and 6 have no heading, so any parts of theirs are left out.
  static const struct {
    const char* heading;
    int category;
  } kHeadings[] = {{"Aerodynamics", 1}, {"Appearance", 2}, {"Brakes", 3},     {"Chassis", 4},      {"Engine", 7},
                   {"Lights", 8},       {"Suspension", 9}, {"Tires", 10},     {"Transmission", 5}};
  bool added = false;
  for (const auto& h : kHeadings) {
    bool headed = false;
    for (int i = 0; i < gPartsCatalogue.partCount && i < kMaxParts; ++i) {
      const SPartInfo& part = gPartsCatalogue.parts[i];
      if (part.category != h.category) continue;
      // The heading waits for the first part found, so a category without parts leaves no trace in
      // the list.
      if (!headed) {
        ui.list.addItem(translateMessage(h.heading), "", "", 1, "");
        headed = true;
      }
      char title[kListItemTitleSize], price[kListItemNameSize];
      // Two spaces set the parts in under their heading.
      formatText(title, sizeof title, "  %s", part.name);
      CRace::formatMoney(part.price, price, sizeof price);
      ui.list.addItem(title, "", price, 1, "");
      added = true;
    }
  }
  return added;
}

// ---------------------------------------------------------------- 77, 78: categories

void buildShopCategories(CSinglePlayerUI& ui) {
  // Forgets the part of an earlier visit. Part 0 comes first in catalogue order, so if a list
  // shows it at all it is row 0, and the parts list opens at its top.
  ui.chosenPart = 0;
  gUIBackdrop = kBackdropShowroom;
  showCurrentTruck(ui);
  restShowroomTruck(ui);
  ui.list.showWith(4, 4);
  int selection = 0;
  for (int c = kShopFirstCategory; c <= kShopLastCategory; ++c) {
    // The items are numbered from category 1 and the rows from category 2: category 4 uses the
    // item three after the first and stands in row 2. A remembered category outside 2 to 10 leaves
    // row 0 selected.
    ui.list.addItemFrom(ui.item(kItemPartCategory1 + c - 1));
    if (c == ui.selectedPartCategory) selection = c - kShopFirstCategory;
  }
  ui.list.setSelection(selection);
}

void chooseShopCategory(CSinglePlayerUI& ui) {
  const int row = ui.list.getSelection();
  if (row < 0 || row >= ui.list.getRowCount()) return;
  const CListItem* chosen = ui.selectedItem();
  // The item's own title is preferred; without an item the text of the row serves.
  const char* title = chosen ? chosen->title : ui.list.rows[row].title;
  // The title is turned back into a category number by comparing displayed names; if none matches,
  // the category chosen before stays.
  for (int c = 0; c < kPartCategoryCount; ++c)
    if (std::strcmp(partCategoryDisplayName(c), title) == 0) {
      ui.selectedPartCategory = c;
      break;
    }
  // Tires are refused to monster trucks before the catalogue is asked, since it may well hold
  // tires for other trucks. State 83 repeats this test to pick its message.
  if (ui.selectedPartCategory == kTiresCategory && currentTruckIsMonster(ui))
    ui.changeState(83);
  else
    ui.changeState(hasPartsOfCategory(ui.selectedPartCategory) ? 79 : 83);
}

void buildShopNoVehicle(CSinglePlayerUI& ui) {
  messageScreen(ui, "You need to purchase a vehicle before you can purchase parts.", {"Ok"});
}

void chooseGoToShoppingMenu(CSinglePlayerUI& ui) { ui.changeState(74); }

// ---------------------------------------------------------------- 79: the parts of a category

void buildShopParts(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropScene;
  // The truck gets its current setup before the list asks which parts fit the showroom vehicle.
  applySetupToShowroom(ui);
  restShowroomTruck(ui);
  CComponentList& list = ui.list;
  list.visible = 1;
  list.numbered = 0;
  list.setPlacement(4);
  list.setTitleAlignment(4);
  list.font = ui.mainFont;
  list.setArea(1, ui.leftMargin, 288, 640 - ui.leftMargin, 400);
  list.wide = 1;
  list.setVisibleRows(6);
  list.setYOffset(ui.getFontHeight() - 8);
  const int category = ui.selectedPartCategory;
  const int team = gRace.localPlayerCount > 0 ? gRace.getMyTeam(kShopPlayer) : 0;
  // Has no upper bound of its own: the row number rises by one until no usable part is left, which
  // gives -1.
  for (int row = 0;; ++row) {
    const int part = findUsablePartOfCategory(category, row);
    if (part < 0) break;
    const SPartInfo& info = gPartsCatalogue.parts[part];
    const bool owned = isPartOwned(gRace, part);
    char name[kListItemNameSize];
    if (owned)
      copyText(name, sizeof name, translateMessage("Own"));
    else
      CRace::formatMoney(info.price, name, sizeof name);
    // Team 0 marks a part open to everybody. A part of team 2 is closed to a player of team 3, and
    // to one without a team.
    const bool otherTeam = info.team != 0 && info.team != team;
    // Only greys the row, it does not lock it: choosing such a part leads to the screen that says
    // why. The price plays no role here, so a part the player cannot afford still looks available.
    const bool enabled = !owned && !lacksOwnedPrerequisites(gRace, part) && !otherTeam;
    list.addItem(info.name, info.description ? info.description : "", name, enabled ? 1 : 0, "");
  }
  int selection = 0;
  // Unless gCurrentState is 77, the list opens on the row of chosenPart, so that after a refusal
  // or a purchase the player is back where he was. If the list does not show that part, row 0 is
  // taken.
  if (gCurrentState != 77) {
    const int row = shopRowOfPart(category, ui.chosenPart, list.getRowCount());
    if (row >= 0) selection = row;
  }
  list.setSelection(selection);
}

void chooseShopPart(CSinglePlayerUI& ui) {
  // Only a part the list shows can be chosen.
  const int row = ui.list.getSelection();
  if (row < 0 || row >= ui.list.getRowCount()) return;
  const int part = findUsablePartOfCategory(ui.selectedPartCategory, row);
  if (part < 0) return;
  // Set before the change of state, as the refusals, the questions and the purchase all work on
  // it.
  ui.chosenPart = part;
  const SPartInfo& info = gPartsCatalogue.parts[part];
  // The first test that fails decides the screen: a part that is too dear and also belongs to
  // another team reports the money. Reaching 82 or 93 thus means that the part is affordable, open
  // to the team and has its prerequisites owned.
  if (gRace.getMyInstalledPartCount(kShopPlayer) >= kMostInstalledParts)
    ui.changeState(92);
  else if (isPartOwned(gRace, part))
    ui.changeState(94);
  else if (gRace.getMyMoney(kShopPlayer) < info.price)
    ui.changeState(85);
  else if (requiresOtherTeam(gRace, part))
    ui.changeState(81);
  else if (lacksOwnedPrerequisites(gRace, part))
    ui.changeState(80);
  else if (isIncompatibleWithInstalled(gRace, part))
    ui.changeState(82);
  else
    ui.changeState(93);
}

// ---------------------------------------------------------------- 80 to 85, 92 to 97: refusals and purchase

void chooseGoToShopParts(CSinglePlayerUI& ui) { ui.changeState(79); }
void chooseGoToShopCategories(CSinglePlayerUI& ui) { ui.changeState(77); }

void buildShopPrerequisites(CSinglePlayerUI& ui) {
  shopMessage(ui, {"Ok"},
              "You do not have all the parts required to purchase the %s. Please review the description for this part.",
              shopPartName(ui.chosenPart));
}

void buildShopOtherTeam(CSinglePlayerUI& ui) {
  ui.list.font = ui.mainFont;
  const int team = shopPartIndex(ui.chosenPart) ? gPartsCatalogue.parts[ui.chosenPart].team : 0;
  // The texts follow the order of the format: the team first, then the part.
  shopMessage(ui, {"Ok"}, "You must be a member of %s to purchase the following part: \n\n%s.", racingTeamName(team),
              shopPartName(ui.chosenPart));
}

void buildShopConflicts(CSinglePlayerUI& ui) {
  conflictQuestion(ui,
                   "You have parts installed that are incompatible with this %s. The following parts will be removed "
                   "when you install this part:\n\n",
                   "\nWould you still like to buy this part?", false);
}

// "Yes" goes straight to the purchase, past the question of state 93. Nothing comes off yet; the
// conflicting parts are removed only when the new one is installed in state 96.
void chooseShopConflicts(CSinglePlayerUI& ui) { ui.changeState(ui.list.getSelection() == 0 ? 95 : 79); }

void buildShopNothingToSell(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropCamera;
  // The same test as in chooseShopCategory, needed again because state 83 serves both a category
  // without parts and tires for a monster truck.
  if (ui.selectedPartCategory == kTiresCategory && currentTruckIsMonster(ui))
    messageScreen(ui, "There are no additional tires available for monster trucks.", {"Ok"});
  else
    shopMessage(ui, {"Ok"}, "There are no %s parts available.", partCategoryDisplayName(ui.selectedPartCategory));
}

void buildShopNoMoney(CSinglePlayerUI& ui) {
  shopMessage(ui, {"Ok"}, "You do not have enough money to purchase the %s.", shopPartName(ui.chosenPart));
}

void buildShopPartsLimit(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropCamera;
  messageScreen(ui, "You already own the maximum number of parts.", {"Ok"});
}

void buildShopPurchaseQuestion(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropScene;
  char price[kListItemNameSize];
  // An index outside the catalogue is priced at 0 here; state 95 then turns it away without
  // buying.
  CRace::formatMoney(shopPartIndex(ui.chosenPart) ? gPartsCatalogue.parts[ui.chosenPart].price : 0, price,
                     sizeof price);
  shopMessage(ui, {"Yes", "No"}, "Are you sure you want to buy the %s for %s?", shopPartName(ui.chosenPart), price);
}

void chooseShopPurchaseQuestion(CSinglePlayerUI& ui) { ui.changeState(ui.list.getSelection() == 0 ? 95 : 79); }

void buildShopPartOwned(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropScene;
  shopMessage(ui, {"Ok"}, "You already own the %s.", shopPartName(ui.chosenPart));
}

// The purchase itself happens while this screen is built, so each build of state 95 is an attempt
// to buy. It may only be entered after a "Yes" in state 82 or 93.
void buildShopPurchased(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropScene;
  if (!shopPartIndex(ui.chosenPart) || gRace.localPlayerCount < 1) {
    ui.changeState(79);
    return;
  }
  // The checks of the parts list make the purchase go through; should it
  // not, the player reads why instead of a purchase that did not happen.
  const int refused = gRace.buyPart(kShopPlayer, ui.chosenPart);
  // Any result but 0 is a refusal, and its code selects the text shown.
  if (refused != 0) {
    shownMessageScreen(ui, CRace::buyPartResultText(refused), {"Ok"});
    // Both outcomes look alike to the list, with a single "Ok"; this flag tells
    // chooseShopPurchased which of them was confirmed.
    sPurchaseRefused = true;
    return;
  }
  // Cleared on success, or a refusal from an earlier purchase would still send the player back
  // without the offer to install.
  sPurchaseRefused = false;
  shopMessage(ui, {"Ok"}, "You purchased the %s!", shopPartName(ui.chosenPart));
}

void chooseShopPurchased(CSinglePlayerUI& ui) {
  if (sPurchaseRefused) {
    ui.changeState(79);
    return;
  }
  // Buying asks only that the prerequisites are owned, installing that they are on the truck. With
  // one of them still on the shelf the part is bought but cannot go on, and state 97 says so.
  ui.changeState(lacksInstalledPrerequisites(gRace, ui.chosenPart) ? 97 : 96);
}

void buildShopInstallQuestion(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropScene;
  shopMessage(ui, {"Yes", "No"}, "Would you like to install the %s now?", shopPartName(ui.chosenPart));
}

void chooseShopInstallQuestion(CSinglePlayerUI& ui) {
  // "No" changes nothing in the part list. The limit of installed parts is not tested again here,
  // because chooseShopPart did so before the purchase.
  if (ui.list.getSelection() == 0 && shopPartIndex(ui.chosenPart)) {
    // The new part goes on first; the installed parts that then conflict
    // with it come off (the new one too, should it rule itself out or need
    // a part it clashes with).
    const int entries = gRace.getMyPartCount(kShopPlayer);
    for (int n = 0; n < entries && n < kMaxParts; ++n)
      if (gRace.getMyPart(kShopPlayer, n).part == ui.chosenPart) {
        // Only the first entry of the part is written, the same one removePartsOfCodes would
        // switch off.
        gRace.setMyPart(kShopPlayer, n, SProfilePart{ui.chosenPart, 1});
        break;
      }
    CStrList conflicts;
    // For a part bought without conflicts the list should be empty, and an empty list makes the
    // removal do nothing.
    listConflictingParts(gRace, ui.chosenPart, conflicts);
    removePartsOfCodes(conflicts);
  }
  // The parts list is built afresh, where the new part now reads "Own" instead of its price.
  ui.changeState(79);
}

void buildShopCannotInstall(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropScene;
  shopMessage(ui, {"Ok"},
              "You do not have all the parts required to install the %s. Please review the description for this part.",
              shopPartName(ui.chosenPart));
}
