// The garage's "Install/Remove Parts": the categories of the current
// truck's parts, its owned parts of a category switched on and off in
// place, and the questions when other parts must come off with a change;
// with the conflict question the parts shop asks too.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/garage_screens.h"
#include "frontend/parts_screens.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/category_names.h"
#include "race/part_queries.h"
#include "race/race.h"
#include "sim/parts_catalogue.h"
#include "ui/str_list.h"

namespace {

constexpr int kInstallPlayer = 0;  // the part list of player 0's current truck
// The limit counts installed parts, not owned ones: with 125 on, chooseInstallPart may still
// switch one more on; with 126 it goes to state 61.
constexpr int kMostInstalled = 126;
constexpr int kBoxNamesAt = 5;  // this many names or more scroll in the box

// An index must pass here before it is used on gPartsCatalogue.parts; the result of findPart and
// the entries of the part list are checked this way too.
bool installPartIndex(int part) { return part >= 0 && part < gPartsCatalogue.partCount && part < kMaxParts; }

// An index outside the catalogue gives an empty name, so a format's %s still gets a valid string.
const char* installPartName(int part) { return installPartIndex(part) ? gPartsCatalogue.parts[part].name : ""; }

// A message screen over a translated format holding one part name.
void installMessage(CSinglePlayerUI& ui, const char* format, const char* name) {
  char text[kListHeaderSize];
  formatText(text, sizeof text, translateFormat(format), name);
  shownMessageScreen(ui, text, {"Ok"});
}

// Sets the installed flag of an entry of the part list.
void setInstalled(int slot, bool on) {
  // The slot may come from chosenPartSlot, remembered since an earlier screen, so it is checked
  // against the list again; one out of range changes nothing.
  if (slot < 0 || slot >= gRace.getMyPartCount(kInstallPlayer) || slot >= kMaxParts) return;
  // The entry is a local copy: only the flag changes in it, and the switch reaches the profile
  // through setMyPart.
  SProfilePart entry = gRace.getMyPart(kInstallPlayer, slot);
  entry.installed = on ? 1 : 0;
  gRace.setMyPart(kInstallPlayer, slot, entry);
}

// The list built again after a switch, on the same row, and the showroom
// truck set up with the new parts.
void rebuildInPlace(CSinglePlayerUI& ui) {
  // Read before listOwnedPartsOfCategory clears the list.
  const int selection = ui.list.getSelection();
  // All rows are made again, not just the switched one, because one part going on or off can
  // change the prerequisite and incompatibility marks of others.
  listOwnedPartsOfCategory(ui);
  // The same rows again: the description box already holds this row's text
  // and keeps rising where it was; the row is only scrolled back into view.
  ui.list.shownSelection = selection;
  ui.list.setSelection(selection);
  // Must follow the change of the installed flag, as the truck is set up from the profile's parts.
  applySetupToShowroom(ui);
  restShowroomTruck(ui);
}

}  // namespace

// ---------------------------------------------------------------- shared with the shop

int partNamesOfCodes(const CStrList& codes, bool lineAfterEach, char* out, size_t outSize) {
  // With no room even for the closing zero nothing may be written.
  if (outSize == 0) return 0;
  out[0] = 0;
  int names = 0;
  for (int i = 0; i < codes.getCount(); ++i) {
    const int part = gRace.findPart(codes.get(i));
    if (!installPartIndex(part)) continue;
    // For two parts A and B this gives "A\nB"; with lineAfterEach the result is "A\nB\n", ready
    // for more text to follow.
    if (!lineAfterEach && names > 0) appendText(out, outSize, "\n");
    appendText(out, outSize, gPartsCatalogue.parts[part].name);
    if (lineAfterEach) appendText(out, outSize, "\n");
    ++names;
  }
  // The count does not depend on outSize: names cut off by a small buffer are still counted.
  return names;
}

// Works only on the codes handed in, so callers collect them first. A code the catalogue does not
// know, or a part with no entry in the list, is passed over.
void removePartsOfCodes(const CStrList& codes) {
  const int entries = gRace.getMyPartCount(kInstallPlayer);
  for (int i = 0; i < codes.getCount(); ++i) {
    const int part = gRace.findPart(codes.get(i));
    if (!installPartIndex(part)) continue;
    for (int n = 0; n < entries && n < kMaxParts; ++n)
      if (gRace.getMyPart(kInstallPlayer, n).part == part) {
        setInstalled(n, false);
        break;
      }
  }
}

// With `removing` set the names come from chosenPartSlot, otherwise from chosenPart alone, so the
// shop can ask this question without a slot. The choose method that follows a question has to
// gather the same list to remove what was named here.
void conflictQuestion(CSinglePlayerUI& ui, const char* intro, const char* question, bool removing) {
  ui.list.showWith(1, 1);
  ui.list.font = ui.mainFont;
  CStrList codes;
  if (removing)
    listDependentParts(gRace, ui.chosenPartSlot, codes);
  else
    listConflictingParts(gRace, ui.chosenPart, codes);
  char header[kListHeaderSize];
  formatText(header, sizeof header, translateFormat(intro), installPartName(ui.chosenPart));
  // A few names fit under the intro; more scroll in the box between the
  // header and the rows.
  static char names[kTickerTextSize];
  // The first pass serves to count and to fill the box's text. Four names are written a second
  // time, over the first, and go into the header; five stay as they are for the box.
  if (partNamesOfCodes(codes, false, names, sizeof names) < kBoxNamesAt) {
    partNamesOfCodes(codes, true, names, sizeof names);
    appendText(header, sizeof header, names);
  } else {
    // Blank lines hold the place of the box between intro and question; drawPartsScreen lowers the
    // list further if they are not enough.
    appendText(header, sizeof header, "\n\n\n\n");
    CScrollingTextBox& box = ui.infoBox;
    box.visible = 1;
    box.reset();
    box.setText(names);
    box.alignment = 1;
    box.speed = 1.0f;
    const int width = 512;
    // The box runs from x 64 to 576, which leaves 64 on either side of a 640 wide screen, and is
    // five text lines high.
    box.setBounds(576 - width, 180, width, 5 * ui.getFontHeight());
  }
  // The question begins with a line break of its own, so after names that each end in one, an
  // empty line separates the two.
  appendText(header, sizeof header, translateMessage(question));
  ui.list.setHeaderText(header);
  // "Yes" has to stay row 0: the choose methods of states 59, 60 and 82 take selection 0 as
  // agreement.
  ui.list.addItem(translateMessage("Yes"), "", "", 1, "");
  ui.list.addItem(translateMessage("No"), "", "", 1, "");
  ui.list.setSelection(0);
}

// Leaves the selection to its callers: buildInstallParts starts at the top, rebuildInPlace returns
// to the row it was on.
void listOwnedPartsOfCategory(CSinglePlayerUI& ui) {
  CComponentList& list = ui.list;
  list.clear();
  list.showWith(0, 4);
  list.font = ui.mainFont;
  list.setArea(1, ui.leftMargin, 288, 640 - ui.leftMargin, 400);
  list.wide = 1;
  list.rowSpacing = 2;
  list.setVisibleRows(9);
  int category = -1;
  // The category is known only by its displayed title, so categoryTitle has to be exactly what
  // partCategoryDisplayName gives. A title that matches none leaves the list empty and the last
  // category unchanged.
  for (int c = 0; c < kPartCategoryCount; ++c)
    if (std::strcmp(partCategoryDisplayName(c), ui.categoryTitle) == 0) {
      category = c;
      break;
    }
  if (category < 0) return;
  // Remembered so that buildInstallCategories can put the selection back on this category.
  ui.selectedPartCategory = category;
  CVehicle* vehicle = showroomVehicle();
  const char* on = translateMessage("On");
  const char* off = translateMessage("Off");
  const char* needs = translateMessage(" (Prerequisite)");
  const char* clashes = translateMessage(" (Incompatible)");
  for (int i = 0; i < gPartsCatalogue.partCount && i < kMaxParts; ++i) {
    const SPartInfo& info = gPartsCatalogue.parts[i];
    // Going through the catalogue instead of the part list gives one row per part, in catalogue
    // order, even if the player's list held the part twice.
    if (info.category != category || !canUsePart(gRace, i, vehicle) || !isPartOwned(gRace, i)) continue;
    const bool installed = isPartInstalled(gRace, i);
    char marks[kListItemNameSize];
    // Both marks can follow the state, as in "Off (Prerequisite) (Incompatible)", and an installed
    // part can carry them too.
    formatText(marks, sizeof marks, "%s%s%s", installed ? on : off,
               lacksInstalledPrerequisites(gRace, i) ? needs : "", isIncompatibleWithInstalled(gRace, i) ? clashes : "");
    // The name given last is the row's data, by which chooseInstallPart finds the entry again. A
    // grey row can still be chosen; that is how a part is switched on.
    list.addItem(info.name, info.description ? info.description : "", marks, installed ? 1 : 0, info.name);
  }
}

// ---------------------------------------------------------------- 54 to 56: messages and categories

void buildInstallNoVehicle(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroomNew;
  messageScreen(ui, "You need to purchase a vehicle to install or remove parts.", {"Ok"});
}

void buildInstallNoParts(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroomNew;
  // Stands in when there is no player or the slot is out of range, so the message can still be
  // formatted.
  static const STruckInfo kNoTruck = {};
  const int slot = gRace.localPlayerCount > 0 ? gRace.getMyCurrentTruck(ui.localPlayer, 3) : -1;
  truckMessage(ui, {"Ok"}, "You do not have any parts to install or remove on your %d %s %s %s.",
               slot >= 0 && slot < kMaxCareerTrucks ? ui.ownedTrucks[slot] : kNoTruck);
}

void buildInstallCategories(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroomNew;
  CComponentList& list = ui.list;
  list.showWith(4, 4);
  list.font = ui.smallFont;
  // Each category gets one row, at the place where the player's part list first mentions it.
  bool seen[kPartCategoryCount] = {};
  int selection = 0;
  const int entries = gRace.localPlayerCount > 0 ? gRace.getMyPartCount(kInstallPlayer) : 0;
  for (int n = 0; n < entries && n < kMaxParts; ++n) {
    const int part = gRace.getMyPart(kInstallPlayer, n).part;
    if (!installPartIndex(part)) continue;
    const int category = gPartsCatalogue.parts[part].category;
    if (category < 0 || category >= kPartCategoryCount || seen[category]) continue;
    seen[category] = true;
    // Custom and Aerodynamics are never chosen for the player.
    if (category == ui.selectedPartCategory && category >= 2) selection = list.getRowCount();
    // Added after the selection took the row count, so that count is this row's index: with two
    // rows present, the third is row 2.
    list.addItem(partCategoryDisplayName(category), "", "", 1, "");
  }
  list.setSelection(selection);
}

void chooseInstallCategory(CSinglePlayerUI& ui) {
  const int row = ui.list.getSelection();
  if (row < 0 || row >= ui.list.getRowCount()) return;
  // The title is the only link to the next screen, and it is copied out before the change of
  // state, which may refill the list.
  copyText(ui.categoryTitle, sizeof ui.categoryTitle, ui.list.rows[row].title);
  ui.changeState(57);
}

// ---------------------------------------------------------------- 57: switching parts on and off

void buildInstallParts(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroomNew;
  applySetupToShowroom(ui);
  listOwnedPartsOfCategory(ui);
  restShowroomTruck(ui);
  // Coming back from the questions of states 59 and 60 also ends here, so the selection then
  // starts at the top again.
  ui.list.setSelection(0);
}

// Switches the part of the selected row. A change that needs no question is made in place without
// leaving state 57; otherwise nothing is changed yet and another state takes over.
void chooseInstallPart(CSinglePlayerUI& ui) {
  const int row = ui.list.getSelection();
  if (row < 0 || row >= ui.list.getRowCount()) return;
  // The entry of the part the row shows; a row that matches no entry does nothing.
  const char* name = ui.list.rows[row].data;
  const int entries = gRace.getMyPartCount(kInstallPlayer);
  int slot = -1;
  for (int n = 0; n < entries && n < kMaxParts; ++n) {
    const int part = gRace.getMyPart(kInstallPlayer, n).part;
    if (installPartIndex(part) && std::strcmp(gPartsCatalogue.parts[part].name, name) == 0) {
      slot = n;
      break;
    }
  }
  if (slot < 0) return;
  const SProfilePart entry = gRace.getMyPart(kInstallPlayer, slot);
  // Part and slot are set before any change of state, because the screens that follow read them to
  // name the part and to carry out the answer.
  ui.chosenPart = entry.part;
  ui.chosenPartSlot = slot;
  if (entry.installed) {
    CStrList dependants;
    // Other installed parts need this one, so it may not come off alone; state 60 asks first.
    listDependentParts(gRace, slot, dependants);
    if (dependants.getCount() > 0) {
      ui.changeState(60);
      return;
    }
    setInstalled(slot, false);
    rebuildInPlace(ui);
    return;
  }
  // The first reason that holds decides. The conflict question therefore comes up only below the
  // limit and with all prerequisites installed, and its "Yes" need not test them again.
  if (gRace.getMyInstalledPartCount(kInstallPlayer) >= kMostInstalled)
    ui.changeState(61);
  else if (lacksInstalledPrerequisites(gRace, entry.part))
    ui.changeState(58);
  else if (isIncompatibleWithInstalled(gRace, entry.part))
    ui.changeState(59);
  else {
    setInstalled(slot, true);
    rebuildInPlace(ui);
  }
}

// ---------------------------------------------------------------- 58 to 61: refusals and questions

void chooseGoToInstallParts(CSinglePlayerUI& ui) { ui.changeState(57); }

void buildMissingPrerequisites(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroomNew;
  installMessage(ui,
                 "You do not have the required parts installed for the %s. Please review the description for this "
                 "part.",
                 installPartName(ui.chosenPart));
}

void buildInstallConflicts(CSinglePlayerUI& ui) {
  conflictQuestion(ui,
                   "You have parts installed that are incompatible with the %s. The following parts will be removed "
                   "when you install this part:\n\n",
                   "\nWould you still like to install this part?", false);
}

void chooseInstallConflicts(CSinglePlayerUI& ui) {
  // The conflicts are listed while the part is still off, as they were when the question named
  // them. The part then goes on before the others come off. "No" changes nothing.
  if (ui.list.getSelection() == 0) {
    CStrList conflicts;
    listConflictingParts(gRace, ui.chosenPart, conflicts);
    setInstalled(ui.chosenPartSlot, true);
    removePartsOfCodes(conflicts);
  }
  ui.changeState(57);
}

void buildRemoveDependants(CSinglePlayerUI& ui) {
  conflictQuestion(ui,
                   "You have parts installed that require the %s. The following parts will be removed when you "
                   "remove this part:\n\n",
                   "\nWould you still like to remove this part?", true);
}

void chooseRemoveDependants(CSinglePlayerUI& ui) {
  // The dependants are collected while the part is still installed, the same condition under which
  // the question listed them; only then do it and they come off.
  if (ui.list.getSelection() == 0) {
    CStrList dependants;
    listDependentParts(gRace, ui.chosenPartSlot, dependants);
    setInstalled(ui.chosenPartSlot, false);
    removePartsOfCodes(dependants);
  }
  ui.changeState(57);
}

void buildInstallLimit(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropShowroomNew;
  messageScreen(ui, "You already have the maxiumum number of parts installed.", {"Ok"});
}
