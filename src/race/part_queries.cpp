// The part queries of the career shop and garage over a local player's
// current truck; the expressions are evaluated by sim/part_prerequisites.
#include "race/part_queries.h"

#include "race/race.h"
#include "render/model_3d.h"
#include "render/binary_model.h"
#include "sim/part_prerequisites.h"
#include "sim/truck_models.h"
#include "ui/str_list.h"

namespace {

// A set of catalogue indices.
struct SPartSet {
  // Slots from count upwards are uninitialised, so a reader must stop at count.
  int parts[kMaxParts];
  int count = 0;
  bool has(int part) const {
    for (int i = 0; i < count; ++i)
      if (parts[i] == part) return true;
    return false;
  }
  // Fills the gap with the last element, so the order is not kept: {4, 9, 7} without 4 becomes {7,
  // 9}. A part that is absent changes nothing, and of duplicates just the first goes.
  void remove(int part) {
    for (int i = 0; i < count; ++i)
      if (parts[i] == part) {
        parts[i] = parts[--count];
        return;
      }
  }
};

// Checks both the number of parts loaded and the array's capacity; the functions here use it
// before they index gPartsCatalogue.parts.
bool catalogueIndex(int part) { return part >= 0 && part < gPartsCatalogue.partCount && part < kMaxParts; }

// Whether a's incompatible list names b.
bool listsAsIncompatible(int a, int b) {
  // An index outside the catalogue has no list to read, so it clashes with nothing from its own
  // side.
  if (!catalogueIndex(a)) return false;
  const SPartInfo& info = gPartsCatalogue.parts[a];
  for (int i = 0; i < info.incompatiblePartCount && i < kMaxIncompatibleParts; ++i)
    if (info.incompatibleParts[i] == b) return true;
  return false;
}

SPartSet installedSet(CRace& race) {
  SPartSet set;
  // The callee sets count itself and looks at no more than kMaxParts entries, so the array cannot
  // overflow.
  listInstalledParts(race, set.parts, set.count, 0);
  return set;
}

// Adds a part's code to the list unless it holds it already.
void addPartCode(CStrList& list, int part) {
  if (!catalogueIndex(part)) return;
  const char* code = gPartsCatalogue.parts[part].code;
  if (list.find(code) < 0) list.add(code);
}

// Takes out of the set, and lists, every installed entry (other than the
// skipped position) whose prerequisites fail; repeated (at most once per
// entry) until a pass takes nothing out, so that a chain of needs comes
// down whole.
void dropPartsThatLackPrerequisites(CRace& race, SPartSet& set, int skip, CStrList& list) {
  const int entries = race.getMyPartCount(0);
  for (int round = 0; round < entries; ++round) {
    // Remembered to tell after the pass whether the list has grown; a pass that adds no code ends
    // the work.
    const int listed = list.getCount();
    for (int i = 0; i < entries && i < kMaxParts; ++i) {
      if (i == skip) continue;
      // The race is left untouched and still reports dropped entries as installed; what has come
      // down is tracked in the set and the list alone.
      const SProfilePart entry = race.getMyPart(0, i);
      if (!entry.installed) continue;
      // The set shrinks during a pass, so later entries see a removal at once and earlier ones in
      // the next round. If entry 0 needs entry 1 and entry 1 needs a part already gone, round one
      // drops entry 1 and round two drops entry 0. The search of the list keeps a dropped part
      // from being taken twice.
      if (lacksPrerequisites(gPartsCatalogue, entry.part, set.parts, set.count) &&
          list.find(catalogueIndex(entry.part) ? gPartsCatalogue.parts[entry.part].code : "") < 0) {
        addPartCode(list, entry.part);
        set.remove(entry.part);
      }
    }
    if (list.getCount() == listed) break;  // nothing more comes down
  }
}

}  // namespace

// The result is the full entry count, while outCount stops at kMaxParts, so loops over out must
// use outCount. A part with two entries appears twice.
int listOwnedParts(CRace& race, int* out, int& outCount, int player) {
  const int entries = race.getMyPartCount(player);
  outCount = 0;
  for (int i = 0; i < entries && i < kMaxParts; ++i) out[outCount++] = race.getMyPart(player, i).part;
  return entries;
}

int listInstalledParts(CRace& race, int* out, int& outCount, int player) {
  const int entries = race.getMyPartCount(player);
  outCount = 0;
  for (int i = 0; i < entries && i < kMaxParts; ++i) {
    const SProfilePart entry = race.getMyPart(player, i);
    // The kMaxParts limit applies to the entries looked at, not to the installed ones found.
    if (entry.installed) out[outCount++] = entry.part;
  }
  return entries;
}

bool isPartOwned(CRace& race, int part) {
  const int entries = race.getMyPartCount(0);
  for (int i = 0; i < entries && i < kMaxParts; ++i)
    if (race.getMyPart(0, i).part == part) return true;
  return false;
}

bool isPartInstalled(CRace& race, int part) {
  const int entries = race.getMyPartCount(0);
  for (int i = 0; i < entries && i < kMaxParts; ++i) {
    const SProfilePart entry = race.getMyPart(0, i);
    if (entry.part == part) return entry.installed != 0;
  }
  return false;
}

bool lacksInstalledPrerequisites(CRace& race, int part) {
  const SPartSet set = installedSet(race);
  return lacksPrerequisites(gPartsCatalogue, part, set.parts, set.count);
}

bool lacksOwnedPrerequisites(CRace& race, int part) {
  SPartSet set;
  listOwnedParts(race, set.parts, set.count, 0);
  return lacksPrerequisites(gPartsCatalogue, part, set.parts, set.count);
}

bool hasUnmetPrerequisites(CRace& race) {
  const SPartSet set = installedSet(race);
  // Each part is tested against the whole set, itself included.
  for (int i = 0; i < set.count; ++i)
    if (lacksPrerequisites(gPartsCatalogue, set.parts[i], set.parts, set.count)) return true;
  return false;
}

bool isIncompatibleWithInstalled(CRace& race, int part) {
  const SPartSet set = installedSet(race);
  // Both directions are tested, so a clash counts even when just one of the two parts lists the
  // other.
  for (int i = 0; i < set.count; ++i)
    if (listsAsIncompatible(part, set.parts[i]) || listsAsIncompatible(set.parts[i], part)) return true;
  return false;
}

bool hasIncompatibleParts(CRace& race) {
  const SPartSet set = installedSet(race);
  // Each call builds the installed set anew, so the cost grows with the square of the number of
  // installed parts.
  for (int i = 0; i < set.count; ++i)
    if (isIncompatibleWithInstalled(race, set.parts[i])) return true;
  return false;
}

bool isIncompatibleWithTruck(CRace& race, int part) {
  if (!catalogueIndex(part)) return false;
  const SPartInfo& info = gPartsCatalogue.parts[part];
  const int truck = race.getMyTruck(0, -1, 3);
  for (int i = 0; i < info.incompatibleTruckCount && i < kMaxIncompatibleTrucks; ++i)
    if (info.incompatibleTrucks[i] == truck) return true;
  return false;
}

bool requiresOtherTeam(CRace& race, int part) {
  if (!catalogueIndex(part)) return false;
  const int team = gPartsCatalogue.parts[part].team;
  // Team 0 means that the part has no team requirement.
  return team != 0 && team != race.getMyTeam(0);
}

bool hasPartModels(CRace&, int part, CVehicle* vehicle) {
  if (!catalogueIndex(part)) return false;
  const SPartInfo& info = gPartsCatalogue.parts[part];
  // Decided before the vehicle is looked at: a part without models passes even with a null
  // vehicle, while a part with models needs a vehicle that has a truck model.
  if (info.modelCount == 0) return true;
  C3DModel* model = vehicle ? getTruckModel(vehicle, 2) : nullptr;
  if (!model) return false;
  for (int i = 0; i < info.modelCount && i < kMaxPartModels; ++i)
    if (model->findPart(getTruckPartName(info.models[i])) >= 0) return true;
  return false;
}

bool canUsePart(CRace& race, int part, CVehicle* vehicle) {
  // An index outside the catalogue is not barred by the first test, but hasPartModels refuses it,
  // so the result is false.
  return !isIncompatibleWithTruck(race, part) && hasPartModels(race, part, vehicle);
}

void listConflictingParts(CRace& race, int part, CStrList& list) {
  // Works on a copy of the installed parts: direct clashes leave it first, then the new part joins
  // it, and last the parts whose needs are no longer met are dropped.
  SPartSet set = installedSet(race);
  const int entries = race.getMyPartCount(0);
  for (int i = 0; i < entries && i < kMaxParts; ++i) {
    const SProfilePart entry = race.getMyPart(0, i);
    if (!entry.installed) continue;
    if ((listsAsIncompatible(part, entry.part) || listsAsIncompatible(entry.part, part)) && catalogueIndex(entry.part) &&
        list.find(gPartsCatalogue.parts[entry.part].code) < 0) {
      addPartCode(list, entry.part);
      set.remove(entry.part);
    }
  }
  // Joins before the prerequisite passes, so an installed part stays off the list when the new
  // part meets its need in place of a removed one.
  if (set.count < kMaxParts) set.parts[set.count++] = part;
  // No entry has position -1, so none is skipped.
  dropPartsThatLackPrerequisites(race, set, -1, list);
}

void listDependentParts(CRace& race, int entry, CStrList& list) {
  SPartSet set;
  const int entries = race.getMyPartCount(0);
  for (int i = 0; i < entries && i < kMaxParts; ++i) {
    const SProfilePart e = race.getMyPart(0, i);
    // Left out by position, not by part, so another installed entry of the same part would still
    // meet the needs of others.
    if (i != entry && e.installed) set.parts[set.count++] = e.part;
  }
  // The entry is skipped here too, because the race still reports it as installed and it could
  // otherwise be listed among its own dependents.
  dropPartsThatLackPrerequisites(race, set, entry, list);
}
