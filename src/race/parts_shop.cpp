/*
 * Turns picks from text lists into changes of the part entries held by gRace. Buying, selling and
 * installing share one shape: an outer loop picks a part type, and an inner loop lists that type's
 * parts, acts on the chosen one and builds the list again, so each round shows the current state.
 * A chosen row leads back to a part through its name. When a part goes on, the clashing codes are
 * collected and confirmed first, then its own entry is switched on, the clashing ones are switched
 * off, and the remaining problems are reported.
 */
#include "race/parts_shop.h"

#include <cstring>
#include <string>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "race/category_names.h"
#include "race/part_queries.h"
#include "race/race.h"
#include "render/binary_model.h"
#include "sim/parts_catalogue.h"
#include "sim/truck_models.h"
#include "sim/vehicle.h"
#include "ui/editor_tools.h"
#include "ui/pick_list.h"
#include "world/situation.h"

namespace {

constexpr int kPlayer = 0;
// At this number of installed parts a purchase no longer offers installation, and the install
// dialog refuses to add another.
constexpr int kMaxInstalledParts = 126;
// The rows of the buy dialog's type list follow these bounds, so row 0 stands for category 1 and
// row 9 for category 10.
constexpr int kShopCategoryFirst = 1, kShopCategoryLast = 10;  // "Custom" (0) is not offered

// The row of the buy dialog's part type list chosen last: the next visit starts there.
int gLastBuyPartType = 0;

const CPartsCatalogue& catalogue() { return gPartsCatalogue; }
// Does no range check: the caller must have tested the index against the catalogue.
const SPartInfo& partInfo(int part) { return gPartsCatalogue.parts[part]; }

// A text of the player's through the message table.
const char* tr(const char* text) { return translateMessage(text); }

// The text goes in as an argument of "%s", so a percent sign in a translation is not taken for a
// format.
void message(const char* text) { CEditorTools::messageBox("%s", tr(text)); }

// The first catalogue part whose name equals name (ignoring case), -1 for none.
int findPartByName(const char* name) {
  // The first match wins, so parts that share a name would all lead to the lowest index. The
  // dialogs rely on this lookup to get from a chosen row to its part.
  for (int i = 0; i < catalogue().partCount && i < kMaxParts; ++i)
    if (sameBoxName(partInfo(i).name, name)) return i;
  return -1;
}

// A part's description, or "No description" when it has none.
const char* descriptionOf(const SPartInfo& info) {
  return info.description && info.description[0] ? info.description : tr("No description");
}

// The same, cut to `limit` characters in out.
const char* descriptionOf(const SPartInfo& info, size_t limit, char* out, size_t size) {
  // In this case out stays unwritten, so callers must use the returned pointer and not the buffer.
  if (!info.description || !info.description[0]) return descriptionOf(info);
  std::string text(info.description);
  // The limit should leave room for the terminator in out; offerPart cuts to 255 characters for a
  // buffer of 256.
  if (text.size() > limit) text.resize(limit);
  copyText(out, size, text.c_str());
  return out;
}

// The names of the parts whose codes a list holds, in a pick list with a title.
void showCodeNames(const CStrList& codes, const char* title) {
  CPickList names;
  for (int i = 0; i < codes.getCount(); ++i) {
    const int part = catalogue().findPart(codes.get(i));
    // A code the catalogue does not know is shown as it stands, so the list keeps one row per
    // code.
    names.add(part >= 0 ? partInfo(part).name : codes.get(i));
  }
  names.pick(tr(title), 0, 0);
}

// The entry of the current truck's part list that holds a part, -1 for none.
int findEntry(int player, int part) {
  // Gives the first entry when the part has several. The result is a position in the entry list,
  // not a catalogue index.
  const int count = gRace.getMyPartCount(player);
  for (int n = 0; n < count; ++n)
    if (gRace.getMyPart(player, n).part == part) return n;
  return -1;
}

// Every part a code list names comes off the current truck.
void uninstallCodes(const CStrList& codes) {
  for (int i = 0; i < codes.getCount(); ++i) {
    const int part = catalogue().findPart(codes.get(i));
    // A code that is unknown or has no entry on the truck is passed over, and the rest are still
    // handled.
    const int entry = part >= 0 ? findEntry(kPlayer, part) : -1;
    if (entry < 0) continue;
    // The entry is a copy, so the cleared flag takes effect through setMyPart.
    SProfilePart p = gRace.getMyPart(kPlayer, entry);
    p.installed = 0;
    gRace.setMyPart(kPlayer, entry, p);
  }
}

// The warnings after parts went on or came off.
void warnAboutInstalledParts() {
  // The two checks are independent, so both messages can appear one after the other. They report
  // and change nothing.
  if (hasUnmetPrerequisites(gRace)) message("You don't have all required parts installed");
  if (hasIncompatibleParts(gRace)) message("You have parts installed which are incompatible");
}

// The display names of the categories of the truck's parts, each once, sorted.
void listOwnedCategories(int player, CPickList& list, int* categories, int& count) {
  // Fills list and categories in step, so that row n of the list stands for categories[n]. With
  // parts of category 7 shown as "Tires" and category 2 shown as "Engine", the sorted rows are
  // Engine, Tires and the array is {2, 7}.
  count = 0;
  CStrList names;
  for (int n = 0; n < gRace.getMyPartCount(player); ++n) {
    const int part = gRace.getMyPart(player, n).part;
    if (part < 0 || part >= catalogue().partCount) continue;
    const char* name = partCategoryDisplayName(partInfo(part).category);
    // Compares display names rather than numbers, so categories shown under one name share a row.
    if (names.find(name) >= 0) continue;
    names.add(name);
  }
  names.sortAll();
  for (int i = 0; i < names.getCount(); ++i) {
    list.add(names.get(i));
    // The sort has separated the names from their numbers, so each number is looked up again by
    // name. The loop runs to the end, and the last category with that name is the one kept.
    for (int c = 0; c < kPartCategoryCount; ++c)
      if (std::strcmp(partCategoryDisplayName(c), names.get(i)) == 0) categories[count] = c;
    ++count;
  }
}

// The category of the truck's parts that the player picks, -1 when backed out.
int pickOwnedCategory(int player) {
  CPickList list;
  int categories[kPartCategoryCount] = {};
  int count = 0;
  listOwnedCategories(player, list, categories, count);
  const int chosen = list.pick(tr("Select Part Type"), 0, 0);
  // Guards the array: a row outside the filled part counts as backing out.
  return chosen >= 0 && chosen < count ? categories[chosen] : -1;
}

// The part list of a category, rows and names sorted in step, titled
// "Select %s Part": the chosen row, -1 when backed out.
int pickPartRow(CPickList& rows, CStrList& names, int category) {
  // The lists are sorted separately, yet the caller uses the chosen row as an index into names.
  // This works because each row starts with the part's name and a tab: in character order a tab
  // comes before a space, so "Cam" precedes "Cam 2" in both lists. A new row format must keep the
  // name first.
  rows.sort(0, rows.getCount() - 1);
  names.sort(0, names.getCount() - 1);
  char title[128];
  formatText(title, sizeof title, translateFormat("Select %s Part"), partCategoryDisplayName(category));
  return rows.pick(title, 0, 0);
}

// The catalogue's prerequisite tokens in order.
std::string prerequisiteText(const SPartInfo& info) {
  if (info.prerequisitePartCount == 0) return tr("None");
  std::string text;
  // A zero token ends the expression, and the token limit ends one that fills the whole array.
  for (int i = 0; i < kMaxPrerequisiteTokens && info.prerequisites[i] != 0; ++i) {
    // A token that is no operator is a catalogue index and prints as the part's code. Part 3, And,
    // Open, part 5, Or, part 9, Close gives the three codes as "P3 AND ( P5 OR P9 ) " if those are
    // P3, P5 and P9.
    switch (const uint8_t token = info.prerequisites[i]) {
      case kPrerequisiteAnd: text += tr("AND "); break;
      case kPrerequisiteOr: text += tr("OR "); break;
      case kPrerequisiteOpen: text += "( "; break;
      case kPrerequisiteClose: text += ") "; break;
      default:
        text += token < catalogue().partCount ? partInfo(token).code : "?";
        text += ' ';
    }
  }
  return text;
}

// One part's part list in the buy dialog: the row and whether it can be chosen.
void buyRow(int part, CPickList& rows, CStrList& names) {
  const SPartInfo& info = partInfo(part);
  std::string row;
  char text[160];
  formatText(text, sizeof text, "%s\t$%d", info.name, info.price);
  row = text;
  if (isPartInstalled(gRace, part)) row += tr("\tOn");
  // Tests the owned parts, since a needed part may be bought and still be off the truck. This tag
  // and the next two inform the player but leave the row open to choice.
  if (lacksOwnedPrerequisites(gRace, part)) row += tr("\tPrerequisite");
  if (isIncompatibleWithInstalled(gRace, part)) row += tr("\tIncompatible");
  if (requiresOtherTeam(gRace, part)) row += std::string("\t") + racingTeamName(info.team);
  rows.add(row.c_str());
  // A part already owned stays visible but cannot be chosen. The call must follow add, because it
  // addresses the row just added.
  rows.enableItem(rows.getCount() - 1, isPartOwned(gRace, part) ? 0 : 1);
  names.add(info.name);
}

// Steps 4 to 9 of a purchase of a part; returns to the part list after.
void offerPart(int part) {
  const SPartInfo& info = partInfo(part);
  char description[256];
  if (!CEditorTools::askYesNo(translateFormat("%s $%d\n\n%s\n\nYou have $%d.  Would you like to buy this part?"), info.name,
                              info.price, descriptionOf(info, 255, description, sizeof description),
                              gRace.getMyMoney(kPlayer)))
    return;
  // The prerequisite and team checks come after the player has agreed, so a part that cannot be
  // bought can still be opened to read its description.
  if (lacksOwnedPrerequisites(gRace, part)) return message("You don't have all the parts required to use this part");
  if (requiresOtherTeam(gRace, part)) {
    CEditorTools::messageBox(translateFormat("You must belong to %s to buy this part"), racingTeamName(info.team));
    return;
  }
  // Stays empty when nothing clashes, and uninstallCodes then has nothing to do.
  CStrList conflicts;
  if (isIncompatibleWithInstalled(gRace, part)) {
    listConflictingParts(gRace, part, conflicts);
    showCodeNames(conflicts, "Incompatible parts that will need to be removed to use this part");
    if (!CEditorTools::askYesNo("%s", tr("Would you still like to buy this part?"))) return;
  }
  // Zero means bought; another value is the reason for the refusal, which is turned into a
  // message, and nothing is installed.
  if (const int refused = gRace.buyPart(kPlayer, part)) {
    CEditorTools::messageBox("%s", tr(CRace::buyPartResultText(refused)));
    return;
  }
  // Stricter than the test before the purchase: the needed parts must be installed, not merely
  // owned. The question comes last, so it is asked just when installing is possible.
  if (gRace.getMyInstalledPartCount(kPlayer) < kMaxInstalledParts && !lacksInstalledPrerequisites(gRace, part) &&
      CEditorTools::askYesNo("%s", tr("Would you like to install this part now?"))) {
    // The new entry, found by the part's name.
    const int entry = findEntry(kPlayer, findPartByName(info.name));
    if (entry >= 0) {
      SProfilePart p = gRace.getMyPart(kPlayer, entry);
      p.installed = 1;
      gRace.setMyPart(kPlayer, entry, p);
    }
    // Runs only if the player installs the part now. A part that is bought but left off does not
    // take its rivals off the truck.
    uninstallCodes(conflicts);
  }
  // Reached after each completed purchase, whether or not the part was installed, so problems that
  // were there before are reported too.
  warnAboutInstalledParts();
}

}  // namespace

void forgetBuyPartType() { gLastBuyPartType = 0; }

void showPartList() {
  if (catalogue().partCount <= 0) return;
  CPickList list;
  list.setColumns(1);
  for (int i = 0; i < catalogue().partCount && i < kMaxParts; ++i) {
    const SPartInfo& p = partInfo(i);
    // Numbers are shown from 1, one above the catalogue index. The following rows of a part leave
    // this column blank.
    list.addf(translateFormat("%d\tName\t%s"), i + 1, p.name);
    list.addf(translateFormat(" \tCode\t%s"), p.code);
    list.addf(translateFormat(" \tType\t%s"), partCategoryName(p.category));
    list.addf(translateFormat(" \tCost\t$%d"), p.price);
    list.addf(translateFormat(" \tAero Mod\t%.2f"), double(p.aeroMod));
    list.addf(translateFormat(" \tBrake Mod\t%.2f"), double(p.brakeMod));
    list.addf(translateFormat(" \tCG Mod\t%.2f"), double(p.cgMod));
    list.addf(translateFormat(" \tTire CF Mod\t%.2f"), double(p.tireCfMod));
    list.addf(translateFormat(" \tTorque Mod\t%.2f"), double(p.torqueMod));
    list.addf(translateFormat(" \tWeight Mod\t%.2f"), double(p.weightMod));
    std::string models;
    // Each name is followed by a space; an empty string afterwards means no models and is shown as
    // "None".
    for (int m = 0; m < p.modelCount && m < kMaxPartModels; ++m) models += std::string(getTruckPartName(p.models[m])) + " ";
    list.addf(translateFormat(" \tModels\t%s"), models.empty() ? tr("None") : models.c_str());
    list.addf(translateFormat(" \tPrerequisite\t%s"), prerequisiteText(p).c_str());
    std::string clashes;
    for (int k = 0; k < p.incompatiblePartCount && k < kMaxIncompatibleParts; ++k)
      if (p.incompatibleParts[k] < catalogue().partCount) clashes += std::string(partInfo(p.incompatibleParts[k]).code) + " ";
    list.addf(translateFormat(" \tIncompatible\t%s"), clashes.empty() ? tr("None") : clashes.c_str());
    std::string trucks;
    for (int k = 0; k < p.incompatibleTruckCount && k < kMaxIncompatibleTrucks; ++k)
      if (p.incompatibleTrucks[k] < gRace.truckCount) trucks += std::string(gRace.trucks[p.incompatibleTrucks[k]].fileName) + " ";
    list.addf(translateFormat(" \tIncompatible Trucks\t%s"), trucks.empty() ? tr("None") : trucks.c_str());
    list.addf(translateFormat(" \tTeam Requirement\t%s"), racingTeamName(p.team));
    std::string description = p.description && p.description[0] ? std::string(p.description) : std::string(tr("None"));
    if (description.size() > 100) description.resize(100);
    list.addf(translateFormat(" \tDescription\t%s"), description.c_str());
    // A blank row separates one part from the next.
    list.add(" ");
  }
  list.pick(tr("Part List"), 0, 0);
}

void buyPartsDialog() {
  if (catalogue().partCount <= 0) return;
  if (gRace.getMyTruckCount(kPlayer, 3) == 0) return message("You don't have any career trucks to buy parts for");
  CVehicle* vehicle = &gSituation.vehicles[0];
  // Done once, before the first list, on the same vehicle whose truck model canUsePart searches
  // for each part.
  showTruckBodyParts(vehicle);
  for (;;) {
    CPickList categories;
    for (int c = kShopCategoryFirst; c <= kShopCategoryLast; ++c) categories.add(partCategoryDisplayName(c));
    // Opens on the row chosen last. Backing out returns before the value is stored, so the earlier
    // choice is kept.
    const int chosenCategory = categories.pick(tr("Select Part Type"), gLastBuyPartType, 0);
    if (chosenCategory < 0) return;
    gLastBuyPartType = chosenCategory;
    const int category = kShopCategoryFirst + chosenCategory;
    for (;;) {
      // Both lists are built anew each round, because a purchase changes which parts are owned and
      // may change the other tags.
      CPickList rows;
      CStrList names;
      for (int part = 0; part < catalogue().partCount && part < kMaxParts; ++part)
        if (partInfo(part).category == category && canUsePart(gRace, part, vehicle)) buyRow(part, rows, names);
      const int row = pickPartRow(rows, names, category);
      // Backing out of the parts goes back to the part types; backing out of the types ends the
      // dialog.
      if (row < 0) break;
      const int part = findPartByName(names.get(row));
      if (part >= 0) offerPart(part);
    }
  }
}

void sellPartsDialog() {
  if (catalogue().partCount <= 0) return;
  if (gRace.getMyPartCount(kPlayer) == 0) return message("You don't have any parts on this career truck to sell");
  for (;;) {
    const int category = pickOwnedCategory(kPlayer);
    if (category < 0) return;
    for (;;) {
      CPickList rows;
      CStrList names;
      // The entry count is read afresh, since a sale in the previous round may have changed it.
      for (int n = 0; n < gRace.getMyPartCount(kPlayer); ++n) {
        const int part = gRace.getMyPart(kPlayer, n).part;
        if (part < 0 || part >= catalogue().partCount || partInfo(part).category != category) continue;
        rows.addf("%s\t$%d", partInfo(part).name, gRace.getTruckPartResaleValue(part));
        names.add(partInfo(part).name);
      }
      const int row = pickPartRow(rows, names, category);
      if (row < 0) break;
      const int part = findPartByName(names.get(row));
      // Nothing was found under that name, so the list is simply shown again.
      if (part < 0) continue;
      const SPartInfo& info = partInfo(part);
      // Unlike the buy question, this one shows the description whole.
      if (CEditorTools::askYesNo(translateFormat("%s $%d\n\n%s\n\nYou have $%d.  Would you like to sell this part?"), info.name,
                                 gRace.getTruckPartResaleValue(part), descriptionOf(info), gRace.getMyMoney(kPlayer)))
        gRace.sellPart(kPlayer, part);
      // With the last part sold there is nothing left to list, so this leaves both loops at once.
      if (gRace.getMyPartCount(kPlayer) == 0) return;
    }
  }
}

void installPartsDialog(int player) {
  if (catalogue().partCount <= 0) return;
  if (gRace.getMyPartCount(player) == 0) return message("You don't have any parts to add or remove");
  if (gRace.getMyTruckType(player) == 0) return message("You can't add parts to or remove parts from a stock truck");
  for (;;) {
    const int category = pickOwnedCategory(player);
    if (category < 0) return;
    for (;;) {
      CPickList rows;
      CStrList names;
      for (int n = 0; n < gRace.getMyPartCount(player); ++n) {
        const SProfilePart entry = gRace.getMyPart(player, n);
        // The range test must come first, because partInfo indexes the catalogue without checking.
        if (entry.part < 0 || entry.part >= catalogue().partCount || partInfo(entry.part).category != category) continue;
        std::string row = std::string(partInfo(entry.part).name) + "\t" + tr(entry.installed ? "On" : "Off");
        if (lacksInstalledPrerequisites(gRace, entry.part)) row += tr("\tPrerequisite");
        if (isIncompatibleWithInstalled(gRace, entry.part)) row += tr("\tIncompatible");
        rows.add(row.c_str());
        names.add(partInfo(entry.part).name);
      }
      const int row = pickPartRow(rows, names, category);
      if (row < 0) break;
      const int entry = findEntry(player, findPartByName(names.get(row)));
      if (entry < 0) continue;
      // A copy: nothing changes on the truck until setMyPart below, so each continue before it
      // leaves the truck as it was.
      SProfilePart chosen = gRace.getMyPart(player, entry);
      CStrList others;
      if (chosen.installed) {
        // Asked while the entry is still installed; the query itself leaves the entry out to see
        // which parts would lose their prerequisites.
        listDependentParts(gRace, entry, others);
        if (others.getCount() > 0) {
          showCodeNames(others, "Parts that will also need to be removed");
          if (!CEditorTools::askYesNo("%s", tr("Would you still like to remove this part?"))) continue;
        }
      } else {
        if (gRace.getMyInstalledPartCount(kPlayer) >= kMaxInstalledParts) {
          message("You have already installed the maximum number parts you can use");
          continue;
        }
        // Missing prerequisites end the attempt, whereas a clash below can be settled by agreeing
        // to take the other parts off.
        if (lacksInstalledPrerequisites(gRace, chosen.part)) {
          message("You haven't installed all the parts required to use this part");
          continue;
        }
        if (isIncompatibleWithInstalled(gRace, chosen.part)) {
          listConflictingParts(gRace, chosen.part, others);
          showCodeNames(others, "Incompatible parts that will need to be removed to use this part");
          if (!CEditorTools::askYesNo("%s", tr("Would you still like to add this part?"))) continue;
        }
      }
      // One toggle serves both directions. By now others holds either the dependents of a part
      // coming off or the rivals of a part going on, and both kinds are uninstalled the same way.
      chosen.installed = chosen.installed ? 0 : 1;
      gRace.setMyPart(player, entry, chosen);
      uninstallCodes(others);
      warnAboutInstalledParts();
    }
  }
}
