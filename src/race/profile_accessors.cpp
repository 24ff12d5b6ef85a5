// The per-player accessors of the profile (the truck type and slots, colours,
// the part list, tuning with the parts that enable it, series and mission
// progress, texts, team) and the career economy on top of them: buying and
// selling parts and trucks, resale values and what a career is worth.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "foundation/config/message_table.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "race/race.h"
#include "sim/truck_models.h"
#include "sim/truck_setup.h"
#include "world/box_properties.h"

namespace {

constexpr int kMaxTruckParts = kMaxParts;  // entries of one truck's part list

// Whether a catalogue index names a part of the catalogue.
bool validPart(int part) { return part >= 0 && part < gPartsCatalogue.partCount && part < kMaxParts; }

// Whether a model lists a part among its stock parts.
bool isStockPart(const STruckInfo& model, int part) {
  // Both limits matter: the count says how many stock parts the model has, and kMaxStockParts
  // keeps a larger count from reading past the array.
  for (int i = 0; i < model.stockPartCount && i < kMaxStockParts; ++i)
    if (model.stockParts[i] == part) return true;
  return false;
}

// Whether a part of the catalogue has one of the codes (ignoring case).
bool partHasCode(int part, std::initializer_list<const char*> codes) {
  // An index outside the catalogue has no code to compare, so it answers false before the parts
  // array is read.
  if (!validPart(part)) return false;
  for (const char* code : codes)
    if (sameBoxName(gPartsCatalogue.parts[part].code, code)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- truck type and slots

int CRace::getMyTruckType(int player) { return currentProfile(player).truckType; }

// Stores the type as given; the functions that later resolve it raise the fatal error for anything
// but 0, 1 or 2. Setting the same type again returns early, so the network game hears only of real
// changes.
void CRace::setMyTruckType(int player, int type) {
  SProfile& p = currentProfile(player);
  if (p.truckType == type) return;
  p.truckType = type;
  gNetGame.localSettingsChanged();
}

// Types are 0 stock, 1 career and 2 custom; 3 stands for whichever of them the profile has
// selected. The result is a slot number within that type, while getMyTruck turns a slot into a
// model index.
int CRace::getMyCurrentTruck(int player, int type) {
  const SProfile& p = currentProfile(player);
  if (type == 3) type = p.truckType;
  switch (type) {
    case 0: return p.currentStock;
    case 1: return p.currentCareer;
    case 2: return p.currentCustom;
    default:
      FATAL_ERROR_IN(kRaceErrorFile, "CRace::getMyCurrentTruck - invalid truck type: %d", type);
  }
}

// The switch checks the index against the selected type and picks the field to write, so the
// comparison, store and notification at the end are shared by the three types.
void CRace::setMyCurrentTruck(int player, int index) {
  SProfile& p = currentProfile(player);
  int* current = nullptr;
  switch (p.truckType) {
    case 0:
      if (index != 0) FATAL_ERROR_IN(kRaceErrorFile, "CRace::setMyCurrentTruck - invalid stock truck index: %d", index);
      current = &p.currentStock;
      break;
    case 1:
      // Index 0 passes even when the career garage is empty, so the selection can rest at 0 with
      // no trucks. With three trucks, 0 to 2 pass and 3 is fatal.
      if (index != 0 && (index < 0 || index >= p.careerCount))
        FATAL_ERROR_IN(kRaceErrorFile, "CRace::setMyCurrentTruck - invalid career truck index: %d", index);
      current = &p.currentCareer;
      break;
    case 2:
      if (index != 0)
        FATAL_ERROR_IN(kRaceErrorFile, "CRace::setMyCurrentTruck - invalid custom truck index: %d", index);
      current = &p.currentCustom;
      break;
    default:
      FATAL_ERROR_IN(kRaceErrorFile, "CRace::setMyCurrentTruck - invalid truck type: %d", p.truckType);
  }
  if (*current == index) return;
  *current = index;
  gNetGame.localSettingsChanged();
}

int CRace::getMyTruckCount(int player, int type) {
  SProfile& p = currentProfile(player);
  if (type == 3) type = p.truckType;
  switch (type) {
    case 0: return p.stockCount;
    case 1: return p.careerCount;
    case 2: return p.customCount;
    default:
      FATAL_ERROR_IN(kRaceErrorFile, "CRace::getMyTruckCount - invalid truck type: %d", type);
  }
}

// Takes type 3 for the selected type, as getMyTruckCount does. Only the count changes; the truck
// records and the current index stay as they are.
void CRace::setMyTruckCount(int player, int type, int count) {
  SProfile& p = currentProfile(player);
  if (type == 3) type = p.truckType;
  int* field = nullptr;
  switch (type) {
    case 0: field = &p.stockCount; break;
    case 1: field = &p.careerCount; break;
    case 2: field = &p.customCount; break;
    default:
      FATAL_ERROR_IN(kRaceErrorFile, "CRace::setMyTruckCount - invalid truck type: %d", type);
  }
  // The count selects stored records: it stays within what the profile holds.
  const int limit = type == 1 ? kMaxCareerTrucks : 1;
  // Out-of-range counts are clamped, not fatal: -2 becomes 0, and 5 stock trucks become 1.
  count = count < 0 ? 0 : count > limit ? limit : count;
  // Compared after the clamp, so a request that is cut back to the present count is no change and
  // sends no notification.
  if (*field == count) return;
  *field = count;
  gNetGame.localSettingsChanged();
}

namespace {

// The stored truck of a slot of a type (the type already resolved), or null
// when the slot is outside the type's count.
SProfileTruck* profileTruckSlot(SProfile& p, int type, int slot) {
  // Stock and custom have a single record each, hence the fixed limit of 1; career slots are
  // limited by the count and by the array. The pointer leads into the profile itself, so writes
  // through it change the stored truck.
  switch (type) {
    case 0: return slot >= 0 && slot < p.stockCount && slot < 1 ? &p.stockTruck : nullptr;
    case 1: return slot >= 0 && slot < p.careerCount && slot < kMaxCareerTrucks ? &p.careerTrucks[slot] : nullptr;
    case 2: return slot >= 0 && slot < p.customCount && slot < 1 ? &p.customTruck : nullptr;
    default: return nullptr;
  }
}

// Any type other than 0 and 1 reads the custom index. getMyTruck therefore rejects types outside 0
// to 2 before it calls this.
int currentIndexOfType(const SProfile& p, int type) {
  return type == 0 ? p.currentStock : type == 1 ? p.currentCareer : p.currentCustom;
}

int countOfType(const SProfile& p, int type) {
  return type == 0 ? p.stockCount : type == 1 ? p.careerCount : p.customCount;
}

}  // namespace

// Returns the model index of a stored truck, which indexes the trucks table. Slot -1 means the
// current slot of the type, type 3 the selected type. An empty garage is fatal even with -1,
// because current slot 0 is not below a count of 0.
int CRace::getMyTruck(int player, int slot, int type) {
  SProfile& p = currentProfile(player);
  if (type == 3) type = p.truckType;
  if (type < 0 || type > 2) FATAL_ERROR_IN(kRaceErrorFile, "CRace::getMyTruck - invalid truck type: %d", type);
  if (slot == -1) slot = currentIndexOfType(p, type);
  const SProfileTruck* truck = profileTruckSlot(p, type, slot);
  if (!truck)
    FATAL_ERROR_IN(kRaceErrorFile, "CRace::getMyTruck - invalid truck is selected: %d, count=%d", slot,
                   countOfType(p, type));
  return truck->truckIndex;
}

// Changes the model of the player's current truck in place: file name, model index and colour.
// Parts, odometer and dirtiness stay untouched, so a caller that wants a fresh truck has to reset
// them itself, as addCareerTruck does.
void CRace::setMyTruck(int player, int truckIndex) {
  if (truckIndex < 0 || truckIndex >= truckCount)
    FATAL_ERROR_IN(kRaceErrorFile, "CRace::setMyTruck - invalid truck index: %d", truckIndex);
  SProfile& p = currentProfile(player);
  // The custom type has one record, and raising its count makes slot 0 resolve in profileTruckSlot
  // from here on.
  if (p.truckType == 2) p.customCount = 1;
  SProfileTruck& truck = myTruck(player);
  // Must be worked out before the name and index are overwritten below. A differing file name
  // counts as a change even if the index is the same.
  const bool changed = truck.truckIndex != truckIndex || !sameBoxName(truck.fileName, trucks[truckIndex].fileName);
  // Clears the whole field first, so no tail of a longer earlier name stays behind the new one in
  // the stored profile.
  std::memset(truck.fileName, 0, sizeof truck.fileName);
  copyText(truck.fileName, sizeof truck.fileName, trucks[truckIndex].fileName);
  truck.truckIndex = truckIndex;
  // The stored colour is a colour value from the old model's palette. It is replaced by the
  // nearest entry of the new model's palette; a model without colours leaves it alone.
  if (trucks[truckIndex].colourCount > 0)
    truck.colour = trucks[truckIndex].colours[findClosestTruckColor(truckIndex, truck.colour)];
  if (changed) gNetGame.localSettingsChanged();
}

namespace {

// The truck of a colour accessor's slot: -1 the current truck, else a slot of the current type.
SProfileTruck& colourSlot(CRace& race, int player, int slot, const char* invalidType) {
  // An explicit slot is looked up in the selected type only, so a career slot can be reached only
  // while truckType is 1. buyTruck and giveTruck switch the type for that reason before a colour
  // is set. The invalidType text is a format that takes one integer.
  SProfile& p = race.currentProfile(player);
  if (p.truckType < 0 || p.truckType > 2) FATAL_ERROR_IN(kRaceErrorFile, invalidType, p.truckType);
  if (slot == -1) return race.myTruck(player);
  SProfileTruck* truck = profileTruckSlot(p, p.truckType, slot);
  if (!truck) FATAL_ERROR_IN(kRaceErrorFile, invalidType, p.truckType);
  return *truck;
}

}  // namespace

// The profile stores a colour value, not a palette index, so the index is found again on each call
// by the nearest match in the model's palette.
int CRace::getMyVehicleColor(int player, int slot) {
  const SProfileTruck& truck = colourSlot(*this, player, slot, "CRace::getMyVehicleColor - invalid truck type: %d");
  // Without a valid model there is no palette to search, and index 0 is the answer.
  if (truck.truckIndex < 0 || truck.truckIndex >= truckCount) return 0;
  return findClosestTruckColor(truck.truckIndex, truck.colour);
}

// Takes a palette index but stores the colour value behind it, which lets setMyTruck find a near
// match when the model changes later.
void CRace::setMyVehicleColor(int player, int colour, int slot) {
  SProfileTruck& truck = colourSlot(*this, player, slot, "CRace::setMyVehicleColor - invalid truck type: %d");
  // The model index is tested first because the colour limit is read from that model's entry.
  if (truck.truckIndex < 0 || truck.truckIndex >= truckCount || colour < 0 ||
      colour >= trucks[truck.truckIndex].colourCount || colour >= kMaxTruckColors)
    FATAL_ERROR_IN(kRaceErrorFile, "setMyVehicleColor - invalid color index");
  truck.colour = trucks[truck.truckIndex].colours[colour];
}

float CRace::getMyDirtiness(int player) { return myTruck(player).dirtiness; }

// ---------------------------------------------------------------- part list

int CRace::getMyPartCount(int player) { return myTruck(player).partCount; }

// Raising the count exposes entries without filling them. To build a list, set the count first and
// then write the entries, since setMyPart rejects positions at or beyond the count.
void CRace::setMyPartCount(int player, int count) {
  // The count selects stored entries: it stays within the list.
  myTruck(player).partCount = count < 0 ? 0 : count > kMaxTruckParts ? kMaxTruckParts : count;
}

// The second value of an entry is its installed flag. Parts that are owned but not fitted, as
// buyPart leaves them, are not counted.
int CRace::getMyInstalledPartCount(int player) {
  const SProfileTruck& truck = myTruck(player);
  int n = 0;
  for (int i = 0; i < truck.partCount && i < kMaxTruckParts; ++i)
    if (truck.parts[i][1]) ++n;
  return n;
}

// Counts owned parts whether installed or not. An entry that names no catalogue part has no
// category and is passed over.
int CRace::countMyPartsOfCategory(int player, int category) {
  const SProfileTruck& truck = myTruck(player);
  int n = 0;
  for (int i = 0; i < truck.partCount && i < kMaxTruckParts; ++i)
    if (validPart(truck.parts[i][0]) && gPartsCatalogue.parts[truck.parts[i][0]].category == category) ++n;
  return n;
}

// Here n is a rank among the entries of the category, from 0 to countMyPartsOfCategory - 1. With
// categories 2, 5, 2 and a request for n = 1 in category 2, the second entry is skipped and the
// third returned. With kAnyPartCategory, n is the plain list position, and entries that name no
// catalogue part count too.
SProfilePart CRace::getMyPart(int player, int n, int category) {
  const SProfileTruck& truck = myTruck(player);
  int seen = 0;
  for (int i = 0; i < truck.partCount && i < kMaxTruckParts && n >= 0; ++i) {
    if (category != kAnyPartCategory &&
        !(validPart(truck.parts[i][0]) && gPartsCatalogue.parts[truck.parts[i][0]].category == category))
      continue;
    // The rank advances only here, after the category test, so skipped entries do not use up a
    // number.
    if (seen++ == n) return SProfilePart{truck.parts[i][0], truck.parts[i][1]};
  }
  // Reached when n is negative, which keeps the loop from starting, or when fewer than n + 1
  // entries match.
  FATAL_ERROR_IN(kRaceErrorFile, "getMyPart - invalid part index");
}

// Here n is the plain list position, not a rank within a category, so a rank used with getMyPart
// for one category cannot be passed on. The part itself is stored unchecked; readers of the list
// test it with validPart.
void CRace::setMyPart(int player, int n, const SProfilePart& entry) {
  SProfileTruck& truck = myTruck(player);
  if (n < 0 || n >= truck.partCount || n >= kMaxTruckParts)
    FATAL_ERROR_IN(kRaceErrorFile, "setMyPart - invalid part index");
  truck.parts[n][0] = entry.part;
  truck.parts[n][1] = entry.installed;
}

// ---------------------------------------------------------------- tuning

int CRace::getMyTireCut(int player) { return currentProfile(player).tireCut; }
void CRace::setMyTireCut(int player, int cut) { currentProfile(player).tireCut = cut; }
float CRace::getMyShocks(int player) { return currentProfile(player).shocks; }
void CRace::setMyShocks(int player, float value) { currentProfile(player).shocks = value; }
float CRace::getMySuspensionTravel(int player) { return currentProfile(player).suspensionTravel; }
void CRace::setMySuspensionTravel(int player, float value) { currentProfile(player).suspensionTravel = value; }
int CRace::getMyAutoShift(int player) { return currentProfile(player).autoShift; }
void CRace::setMyAutoShift(int player, int on) { currentProfile(player).autoShift = on; }
float CRace::getMyHandling(int player) { return currentProfile(player).handling; }
void CRace::setMyHandling(int player, float value) { currentProfile(player).handling = value; }

// The stored setting counts only while race springs are fitted; otherwise the reading is a neutral
// 0.5. The setter does not look at the parts, so a stored value survives the removal of the part
// and applies again once it is refitted.
float CRace::getMySprings(int player) {
  return myTruckHasRaceSprings(player) ? currentProfile(player).springs : 0.5f;
}
void CRace::setMySprings(int player, float value) { currentProfile(player).springs = value; }

// Gated like the springs, with either of two parts enough to enable the setting.
float CRace::getMyTransferGear(int player) {
  return myTruckHasRaceGearbox(player) ? currentProfile(player).transferGear : 0.5f;
}
void CRace::setMyTransferGear(int player, float value) { currentProfile(player).transferGear = value; }

float CRace::getMyBrakeBalance(int player) {
  return myTruckHasBrakeBiasController(player) ? currentProfile(player).brakeBalance : 0.5f;
}
void CRace::setMyBrakeBalance(int player, float value) { currentProfile(player).brakeBalance = value; }

// Without a race transfer case the split is the model's own rearTorquePct, not a fixed middle
// value. The 0.5 is left for a truck whose model index is out of range.
float CRace::getMyTorqueSplit(int player) {
  if (myTruckHasRaceTransferCase(player)) return currentProfile(player).torqueSplit;
  const int model = myTruck(player).truckIndex;
  return model >= 0 && model < truckCount ? trucks[model].rearTorquePct : 0.5f;
}
void CRace::setMyTorqueSplit(int player, float value) { currentProfile(player).torqueSplit = value; }

namespace {

// 1 when the truck counts a part with one of the codes: its installed
// entries, or the model's stock parts while its part list is empty.
int truckCountsPart(const CRace& race, const SProfileTruck& truck, std::initializer_list<const char*> codes) {
  // A list with entries decides alone. If it holds the part but not installed, the answer is 0,
  // and the model's stock parts are not consulted.
  if (truck.partCount > 0) {
    for (int i = 0; i < truck.partCount && i < kMaxTruckParts; ++i)
      if (truck.parts[i][1] && partHasCode(truck.parts[i][0], codes)) return 1;
    return 0;
  }
  // With an empty list the truck is taken to carry its model's stock parts, all of them fitted.
  // Without a valid model there is nothing to look through.
  if (truck.truckIndex < 0 || truck.truckIndex >= race.truckCount) return 0;
  const STruckInfo& model = race.trucks[truck.truckIndex];
  for (int i = 0; i < model.stockPartCount && i < kMaxStockParts; ++i)
    if (partHasCode(model.stockParts[i], codes)) return 1;
  return 0;
}

}  // namespace

int CRace::myTruckHasRaceSprings(int player) { return truckCountsPart(*this, myTruck(player), {"RaceSprings"}); }
// Either code is enough, so a truck with only the ring gear set also gets its stored transfer gear
// from getMyTransferGear.
int CRace::myTruckHasRaceGearbox(int player) {
  return truckCountsPart(*this, myTruck(player), {"RingGearSet", "Racegearbox"});
}
int CRace::myTruckHasBrakeBiasController(int player) {
  return truckCountsPart(*this, myTruck(player), {"BrakeBiasController"});
}
int CRace::myTruckHasRaceTransferCase(int player) {
  return truckCountsPart(*this, myTruck(player), {"RaceTransferCase"});
}

// ---------------------------------------------------------------- series, missions, texts, team

int CRace::getMySeriesProgress(int player, int series) {
  const SProfile& p = currentProfile(player);
  if (series < 0 || series >= kMaxSeries) FATAL_ERROR_IN(kRaceErrorFile, "getMySeriesProgress - invalid series index");
  return p.seriesProgress[series].eventsDone;
}

// The number of events also opens the standings: while it is below 1, the driver index and points
// getters give their defaults whatever is stored.
void CRace::setMySeriesProgress(int player, int series, int events) {
  SProfile& p = currentProfile(player);
  if (series < 0 || series >= kMaxSeries) FATAL_ERROR_IN(kRaceErrorFile, "setMySeriesProgress - invalid series index");
  p.seriesProgress[series].eventsDone = events;
}

int CRace::getMySeriesProgressDriverIndex(int player, int series, int slot) {
  const SProfile& p = currentProfile(player);
  if (series < 0 || series >= kMaxSeries)
    FATAL_ERROR_IN(kRaceErrorFile, "getMySeriesProgressDriverIndex - invalid series index");
  if (slot < 0 || slot >= kMaxDrivers)
    FATAL_ERROR_IN(kRaceErrorFile, "getMySeriesProgressDriverIndex - invalid series driver index");
  // Until the first event is done the stored drivers are not reported, and -2 comes back for each
  // valid slot.
  if (p.seriesProgress[series].eventsDone < 1) return -2;
  return p.seriesProgress[series].driverIndex[slot];
}

// Stores the driver even while no event is done; the getter shows the value once
// setMySeriesProgress has set at least 1.
void CRace::setMySeriesProgressDriverIndex(int player, int series, int slot, int driver) {
  SProfile& p = currentProfile(player);
  if (series < 0 || series >= kMaxSeries)
    FATAL_ERROR_IN(kRaceErrorFile, "setMySeriesProgressDriverIndex - invalid series index");
  if (slot < 0 || slot >= kMaxDrivers)
    FATAL_ERROR_IN(kRaceErrorFile, "setMySeriesProgressDriverIndex - invalid series driver index");
  p.seriesProgress[series].driverIndex[slot] = driver;
}

int CRace::getMySeriesProgressDriverPoints(int player, int series, int slot) {
  const SProfile& p = currentProfile(player);
  if (series < 0 || series >= kMaxSeries)
    FATAL_ERROR_IN(kRaceErrorFile, "getMySeriesProgressDriverPoints - invalid series index");
  if (slot < 0 || slot >= kMaxDrivers)
    FATAL_ERROR_IN(kRaceErrorFile, "getMySeriesProgressDriverPoints - invalid series driver index");
  // The same gate as for the driver index, with 0 points as the default.
  if (p.seriesProgress[series].eventsDone < 1) return 0;
  return p.seriesProgress[series].driverPoints[slot];
}

void CRace::setMySeriesProgressDriverPoints(int player, int series, int slot, int points) {
  SProfile& p = currentProfile(player);
  if (series < 0 || series >= kMaxSeries)
    FATAL_ERROR_IN(kRaceErrorFile, "setMySeriesProgressDriverPoints - invalid series index");
  if (slot < 0 || slot >= kMaxDrivers)
    FATAL_ERROR_IN(kRaceErrorFile, "setMySeriesProgressDriverPoints - invalid series driver index");
  p.seriesProgress[series].driverPoints[slot] = points;
}

int CRace::getMySeriesCompleted(int player, int series) {
  const SProfile& p = currentProfile(player);
  if (series < 0 || series >= kMaxSeries) FATAL_ERROR_IN(kRaceErrorFile, "getMySeriesCompleted - invalid series index");
  return p.seriesCompleted[series];
}

// Kept apart from the events done: setting one does not touch the other, so a caller that finishes
// a series has to write both.
void CRace::setMySeriesCompleted(int player, int series, int completed) {
  SProfile& p = currentProfile(player);
  if (series < 0 || series >= kMaxSeries) FATAL_ERROR_IN(kRaceErrorFile, "setMySeriesCompleted - invalid series index");
  p.seriesCompleted[series] = completed;
}

int CRace::getMyMissionCompleted(int player, int mission) {
  const SProfile& p = currentProfile(player);
  if (mission < 0 || mission >= kMaxMissions)
    FATAL_ERROR_IN(kRaceErrorFile, "getMyMissionCompleted - invalid mission index");
  return p.missionCompleted[mission];
}

// Completing a mission changes neither its own unlocked value nor another mission's; unlocking
// goes through setMyMissionUnlocked.
void CRace::setMyMissionCompleted(int player, int mission, int completed) {
  SProfile& p = currentProfile(player);
  if (mission < 0 || mission >= kMaxMissions)
    FATAL_ERROR_IN(kRaceErrorFile, "setMyMissionCompleted - invalid mission index");
  p.missionCompleted[mission] = completed;
}

int CRace::getMyMissionUnlocked(int player, int mission) {
  const SProfile& p = currentProfile(player);
  if (mission < 0 || mission >= kMaxMissions)
    FATAL_ERROR_IN(kRaceErrorFile, "getMyMissionUnlocked - invalid mission index");
  return p.missionUnlocked[mission];
}

void CRace::setMyMissionUnlocked(int player, int mission, int unlocked) {
  SProfile& p = currentProfile(player);
  if (mission < 0 || mission >= kMaxMissions)
    FATAL_ERROR_IN(kRaceErrorFile, "setMyMissionUnlocked - invalid mission index");
  p.missionUnlocked[mission] = unlocked;
}

// Returns the profile's own buffer, so the text changes under the caller at the next setMyEmail.
// Copy it if it has to last.
const char* CRace::getMyEmail(int player) { return currentProfile(player).email; }

// A null text empties the field. The text must not be the pointer getMyEmail returned for the same
// profile, because the buffer is cleared before the copy.
void CRace::setMyEmail(int player, const char* text) {
  SProfile& p = currentProfile(player);
  std::memset(p.email, 0, sizeof p.email);
  copyText(p.email, sizeof p.email, text ? text : "");
}

const char* CRace::getMyGameSpyPassword(int player) { return currentProfile(player).gameSpyPassword; }

// Works as setMyEmail does, with the same rule that the text may not lie in the buffer being
// written.
void CRace::setMyGameSpyPassword(int player, const char* text) {
  SProfile& p = currentProfile(player);
  std::memset(p.gameSpyPassword, 0, sizeof p.gameSpyPassword);
  copyText(p.gameSpyPassword, sizeof p.gameSpyPassword, text ? text : "");
}

int CRace::getMyNetworkTutorialsOn(int player) { return currentProfile(player).networkTutorialsOn; }
void CRace::setMyConversionUnits(int player, int units) { currentProfile(player).conversionUnits = units; }

int CRace::getMyAIDifficulty(int player) { return currentProfile(player).aiDifficulty; }
void CRace::setMyAIDifficulty(int player, int level) { currentProfile(player).aiDifficulty = level; }

int CRace::getMyTeam(int player) { return currentProfile(player).team; }
void CRace::setMyTeam(int player, int team) { currentProfile(player).team = team; }

// A team the profile keeps no rating for reads as 0 instead of ending in a fatal error, and the
// setter ignores such a team in the same way.
float CRace::getMyTeamRating(int player, int team) {
  const SProfile& p = currentProfile(player);
  return team >= 0 && team < kMaxRacingTeams ? p.teamRating[team] : 0.0f;
}

void CRace::setMyTeamRating(int player, int team, float value) {
  SProfile& p = currentProfile(player);
  // Only the teams the profile keeps a rating for.
  if (team >= 0 && team < kMaxRacingTeams) p.teamRating[team] = value;
}

// ---------------------------------------------------------------- career economy

int CRace::buyPart(int player, int part) {
  // Returns 0 when bought, else the reason buyPartResultText puts into words: 1 too little money,
  // 2 list full, 3 already owned. The tests run before anything is changed, so a refusal costs
  // nothing, and the first reason that applies is the one reported.
  if (!validPart(part)) FATAL_ERROR_IN(kRaceErrorFile, "buyPart - invalid part index");
  SProfileTruck& truck = myTruck(player);
  const int money = getMyMoney(player);
  if (money < gPartsCatalogue.parts[part].price) return 1;
  if (truck.partCount >= kMaxTruckParts) return 2;
  // Keeps a part from being bought twice, which is why sellPart can stop at its first match. The
  // count is already known to be below the limit here, so the loop needs no second bound.
  for (int i = 0; i < truck.partCount; ++i)
    if (truck.parts[i][0] == part) return 3;
  setMyMoney(player, money - gPartsCatalogue.parts[part].price);
  truck.parts[truck.partCount][0] = part;
  // A bought part starts uninstalled. It has no effect on tuning or on the vehicle until its flag
  // is set, for instance through setMyPart.
  truck.parts[truck.partCount][1] = 0;
  ++truck.partCount;
  return 0;
}

// Pays the resale value and takes the part off the current truck, installed or not. If the truck
// does not own it, nothing happens and no money is paid.
void CRace::sellPart(int player, int part) {
  if (!validPart(part)) FATAL_ERROR_IN(kRaceErrorFile, "sellPart - invalid part index");
  SProfileTruck& truck = myTruck(player);
  for (int i = 0; i < truck.partCount && i < kMaxTruckParts; ++i) {
    if (truck.parts[i][0] != part) continue;
    setMyMoney(player, getMyMoney(player) + getTruckPartResaleValue(part));
    // Moves the later entries down one place so the list keeps its order and has no gap. Selling B
    // from A, B, C moves C to position 1, leaves a count of 2 and clears position 2.
    for (int k = i; k + 1 < truck.partCount && k + 1 < kMaxTruckParts; ++k) {
      truck.parts[k][0] = truck.parts[k + 1][0];
      truck.parts[k][1] = truck.parts[k + 1][1];
    }
    --truck.partCount;
    truck.parts[truck.partCount][0] = truck.parts[truck.partCount][1] = 0;
    return;
  }
}

namespace {

// A new career slot of a model: made current for its set-up, then the
// previous current slot comes back. The caller has checked the garage.
void addCareerTruck(CRace& race, int player, int truck, int colour) {
  // Needs truckType to be 1 on entry, because myTruck, setMyTruck and setMyVehicleColor act on the
  // selected type. It also needs a free slot, as careerCount is used as the index of the new
  // record.
  SProfile& p = race.currentProfile(player);
  const int previous = p.currentCareer;
  const int slot = p.careerCount;
  p.careerTrucks[slot] = SProfileTruck{};
  p.careerTrucks[slot].colour = race.myTruck(player).colour;  // the nearest colour follows the current truck
  // The new slot has to be current and inside the count before the calls below: setMyTruck writes
  // to the current truck, and profileTruckSlot refuses a slot at or beyond the count.
  p.currentCareer = slot;
  ++p.careerCount;
  race.setMyTruck(player, truck);
  SProfileTruck& added = p.careerTrucks[slot];
  // setMyTruck sets only name, model and colour, so wear and parts get their starting values here.
  added.dirtiness = 0.0f;
  added.odometer = 0.0;
  added.partCount = 0;
  // With -1 the truck keeps the colour setMyTruck matched to the previously current truck.
  if (colour != -1) race.setMyVehicleColor(player, colour, slot);
  // A purchase does not change which truck is selected. The added reference still points at the
  // new record for the parts below.
  p.currentCareer = previous;
  const STruckInfo& model = race.trucks[truck];
  // The stock parts are entered as installed, so the list describes the truck in full and a stock
  // part can later be removed or sold like any other.
  for (int i = 0; i < model.stockPartCount && i < kMaxStockParts && added.partCount < kMaxTruckParts; ++i) {
    added.parts[added.partCount][0] = model.stockParts[i];
    added.parts[added.partCount][1] = 1;
    ++added.partCount;
  }
}

}  // namespace

int CRace::buyTruck(int player, int truck, int colour) {
  if (truck < 0 || truck >= truckCount) FATAL_ERROR_IN(kRaceErrorFile, "buyTruck - invalid truck index");
  // Returns 0 when bought, 1 for too little money and 2 for a full garage, the codes
  // buyTruckResultText expects. Both refusals come before the money is taken.
  SProfile& p = currentProfile(player);
  const int money = getMyMoney(player);
  if (money < trucks[truck].price) return 1;
  if (p.careerCount >= kMaxCareerTrucks) return 2;
  setMyMoney(player, money - trucks[truck].price);
  // The set-up works on the current truck, which must be a career one.
  const int type = p.truckType;
  // Written straight to the field instead of through setMyTruckType, so the brief switch is not
  // itself announced to the network game. The player's own type has to be put back after the
  // set-up.
  p.truckType = 1;
  addCareerTruck(*this, player, truck, colour);
  p.truckType = type;
  return 0;
}

// Adds a truck without payment. A full garage is code 1 here but 2 in buyTruck, so this result
// must not go to buyTruckResultText, which would speak of money.
int CRace::giveTruck(int player, int truck, int colour) {
  if (truck < 0 || truck >= truckCount) FATAL_ERROR_IN(kRaceErrorFile, "giveTruck - invalid truck index");
  // Colour -1 is allowed and means no choice; addCareerTruck then leaves the matched colour in
  // place.
  if (colour < -1 || colour >= trucks[truck].colourCount || colour >= kMaxTruckColors)
    FATAL_ERROR_IN(kRaceErrorFile, "giveTruck - invalid color index");
  SProfile& p = currentProfile(player);
  if (p.careerCount >= kMaxCareerTrucks) return 1;
  const int type = p.truckType;
  p.truckType = 1;
  addCareerTruck(*this, player, truck, colour);
  p.truckType = type;
  return 0;
}

void CRace::sellTruck(int player, int slot) {
  SProfile& p = currentProfile(player);
  if (slot < 0 || slot >= p.careerCount || slot >= kMaxCareerTrucks)
    FATAL_ERROR_IN(kRaceErrorFile, "sellTruck - invalid career truck index");
  // The value has to be worked out first, while the slot still holds the truck being sold.
  setMyMoney(player, getMyMoney(player) + getTruckResaleValue(player, slot));
  // Keeps the selection inside the smaller garage. With three trucks a current index of 2 becomes
  // 1, and with a single truck it stays 0.
  if (p.currentCareer >= p.careerCount - 1) p.currentCareer = p.currentCareer > 0 ? p.currentCareer - 1 : 0;
  // Closes the gap so the career trucks stay contiguous from slot 0. The last record, now a
  // duplicate, is reset once the count has dropped. Slot numbers held from before the sale may
  // name another truck.
  for (int i = slot; i + 1 < p.careerCount; ++i) p.careerTrucks[i] = p.careerTrucks[i + 1];
  --p.careerCount;
  p.careerTrucks[p.careerCount] = SProfileTruck{};
  gNetGame.localSettingsChanged();
}

int CRace::getTruckPartResaleValue(int part) const {
  if (!validPart(part)) FATAL_ERROR_IN(kRaceErrorFile, "getTruckPartResaleValue - invalid part index");
  // Half the catalogue price, with the fraction dropped: a part priced 75 brings 37.
  return int(float(gPartsCatalogue.parts[part].price) * 0.5f);
}

// The worn price of the truck plus half the price of parts added to it. Stock parts bring nothing
// extra, as they are taken to be part of the model price.
int CRace::getTruckResaleValue(int player, int slot) {
  SProfile& p = currentProfile(player);
  if (slot < 0 || slot >= p.careerCount || slot >= kMaxCareerTrucks)
    FATAL_ERROR_IN(kRaceErrorFile, "getTruckResaleValue - invalid career truck index");
  const SProfileTruck& truck = p.careerTrucks[slot];
  if (truck.truckIndex < 0 || truck.truckIndex >= truckCount) return 0;
  const STruckInfo& model = trucks[truck.truckIndex];
  // Takes off a tenth of the price for each 250 on the odometer, down to a fifth of the price from
  // 2000 on. At 500 the factor is 0.8, so a truck priced 20000 counts as 16000 before added parts.
  double f = 1.0 - truck.odometer / 250.0 * 0.1;
  if (f < 0.2) f = 0.2;
  int value = int(double(model.price) * f);
  // Owned parts count whether they are installed or not.
  for (int i = 0; i < truck.partCount && i < kMaxTruckParts; ++i)
    if (validPart(truck.parts[i][0]) && !isStockPart(model, truck.parts[i][0]))
      value += getTruckPartResaleValue(truck.parts[i][0]);
  return value;
}

// Works on a model, not on a player's truck, so there is no wear. Half the price of each stock
// part is added to the full model price: 10000 with stock parts of 300 and 75 gives 10000 + 150 +
// 37 = 10187.
int CRace::getTruckSaleValue(int truck) const {
  if (truck < 0 || truck >= truckCount) FATAL_ERROR_IN(kRaceErrorFile, "getTruckSaleValue - invalid truck index");
  const STruckInfo& model = trucks[truck];
  int value = model.price;
  for (int i = 0; i < model.stockPartCount && i < kMaxStockParts; ++i)
    if (validPart(model.stockParts[i])) value += getTruckPartResaleValue(model.stockParts[i]);
  return value;
}

int CRace::playerMeetsTeamRequirementForTruck(int truck) {
  if (truck < 0 || truck >= truckCount)
    FATAL_ERROR_IN(kRaceErrorFile, "playerMeetsTeamRequirementForTruck - invalid truck index");
  // A requirement of 0 is open to any team. The team compared is player 0's, whichever player is
  // asking.
  const int required = trucks[truck].teamRequirement;
  return required == 0 || required == getMyTeam(0) ? 1 : 0;
}

// Adds up money, trucks and added parts at full price, with neither the wear nor the halving of
// getTruckResaleValue, so it is not what selling everything would bring.
int CRace::getMyCareerValue(int player) {
  const SProfile& p = currentProfile(player);
  // Summed in 64 bits so that a rich career cannot overflow on the way; the total is capped at
  // INT32_MAX on return.
  int64_t value = getMyMoney(player);
  for (int t = 0; t < p.careerCount && t < kMaxCareerTrucks; ++t) {
    const SProfileTruck& truck = p.careerTrucks[t];
    // A slot without a valid model adds nothing, not even for its parts.
    if (truck.truckIndex < 0 || truck.truckIndex >= truckCount) continue;
    const STruckInfo& model = trucks[truck.truckIndex];
    value += model.price;
    for (int i = 0; i < truck.partCount && i < kMaxTruckParts; ++i)
      if (validPart(truck.parts[i][0]) && !isStockPart(model, truck.parts[i][0]))
        value += gPartsCatalogue.parts[truck.parts[i][0]].price;
  }
  return value > INT32_MAX ? INT32_MAX : int(value);
}

void CRace::applyMySetupToVehicle(int player, CVehicle* vehicle, STruckInfo* summary, int slot) {
  if (!vehicle) return;
  SProfile& p = currentProfile(player);
  // The tuning getters and myTruck take no slot, so the current index is moved to the wanted slot
  // for the length of this call and put back at the end. A return added in between would leave the
  // player on the wrong truck.
  const int previous = currentIndexOfType(p, p.truckType);
  int* current = p.truckType == 0 ? &p.currentStock : p.truckType == 1 ? &p.currentCareer : &p.currentCustom;
  // A negative slot, or one outside the type's count, is ignored and the current truck is used.
  if (slot >= 0 && profileTruckSlot(p, p.truckType, slot)) *current = slot;

  const SProfileTruck& truck = myTruck(player);
  int parts[kMaxTruckParts];
  int count = 0;
  // Only fitted parts that exist in the catalogue reach the set-up; owned but uninstalled ones are
  // left out.
  for (int i = 0; i < truck.partCount && i < kMaxTruckParts; ++i)
    if (truck.parts[i][1] && validPart(truck.parts[i][0])) parts[count++] = truck.parts[i][0];
  // The wheel and axle models go with their caches; the set-up loads the truck's own.
  releaseTruckModelCaches();
  // Without a valid model the name and part set-up are skipped, but the tuning below is still
  // applied.
  if (truck.truckIndex >= 0 && truck.truckIndex < truckCount) {
    // The set-up frees the vehicle's previous models and shows the parts' sub-objects.
    vehicle->setName(trucks[truck.truckIndex].fileName);
    setupTruck(vehicle, parts, count);
  }
  // The values come through the getters, not from the profile fields, so springs, transfer gear,
  // brake balance and torque split take their defaults when the enabling part is not fitted.
  vehicle->setTireCut(getMyTireCut(player));
  vehicle->setSprings(getMySprings(player));
  vehicle->setShocks(getMyShocks(player));
  vehicle->setTransferGear(getMyTransferGear(player));
  vehicle->setAutoShift(getMyAutoShift(player));
  vehicle->setHandling(getMyHandling(player));
  vehicle->setSuspensionTravel(getMySuspensionTravel(player));
  vehicle->setBrakeBalance(getMyBrakeBalance(player));
  vehicle->setTorqueSplit(getMyTorqueSplit(player));
  // Filled after the tuning, so the summary is taken from the vehicle with its settings applied.
  // Pass null when it is not wanted.
  if (summary) fillTruckInfo(*summary, *vehicle);
  // Only a career truck brings its stored dirt along; for the other types the vehicle's value is
  // not set here.
  if (p.truckType == 1) vehicle->dirtiness = truck.dirtiness;
  *current = previous;
}

// Turns a buyPart result into a translated text. Code 0, a successful purchase, falls to the
// default along with unknown codes.
const char* CRace::buyPartResultText(int code) {
  switch (code) {
    case 1: return translateMessage("You don't have enough money to buy this part");
    case 2: return translateMessage("No more parts can be added");
    case 3: return translateMessage("You already have this part");
    default: return translateMessage("None");
  }
}

// Made for buyTruck results only, since giveTruck numbers its refusal differently.
const char* CRace::buyTruckResultText(int code) {
  switch (code) {
    case 1: return translateMessage("You don't have enough money to buy this truck");
    case 2: return translateMessage("No more trucks can be added to your garage");
    default: return translateMessage("None");
  }
}

void CRace::formatMoney(int amount, char* out, int outSize) {
  if (!out || outSize <= 0) return;
  // The digits from the right, a comma before each further group of three.
  char reversed[32];
  // The longest case is ten digits, three commas and a sign, 14 characters, so both buffers have
  // room to spare.
  int n = 0;
  // Negating in unsigned arithmetic gives the right magnitude even for the lowest int, whose
  // positive value does not fit an int.
  uint32_t value = amount < 0 ? 0u - uint32_t(amount) : uint32_t(amount);
  int digits = 0;
  // The loop runs at least once, so an amount of 0 still gives a digit and comes out as "$0".
  do {
    // The test for digits above 0 prevents a comma before the first digit. For 1234567 commas are
    // added after 3 and after 6 digits, which reads "$1,234,567" once reversed.
    if (digits > 0 && digits % 3 == 0) reversed[n++] = ',';
    reversed[n++] = char('0' + value % 10);
    value /= 10;
    ++digits;
  } while (value);
  if (amount < 0) reversed[n++] = '-';
  char text[40];
  int k = 0;
  // The minus was added last, so it is the first to come off and lands before the dollar sign:
  // -1500 becomes "-$1,500".
  if (amount < 0) text[k++] = reversed[--n];
  text[k++] = '$';
  while (n > 0) text[k++] = reversed[--n];
  text[k] = 0;
  copyText(out, size_t(outSize), text);
}
