// The per-player accessors of the profile that the front end's menus use:
// the truck type and counts, the opponent difficulty, the racing team, the
// tuning of the current truck with the parts that enable it, and the money
// as the menus write it.
#include <cstdint>
#include <initializer_list>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "race/race.h"

namespace {

// 1 when the truck has an installed part with one of the codes.
int hasInstalledPart(const SProfileTruck& truck, std::initializer_list<const char*> codes) {
  for (const char* code : codes) {
    const int part = gPartsCatalogue.findPart(code);
    if (part < 0) continue;
    for (int i = 0; i < truck.partCount && i < kMaxParts; ++i)
      if (truck.parts[i][0] == part && truck.parts[i][1]) return 1;
  }
  return 0;
}

}  // namespace

int CRace::getMyTruckType(int player) { return currentProfile(player).truckType; }

void CRace::setMyTruckType(int player, int type) {
  SProfile& p = currentProfile(player);
  if (p.truckType == type) return;
  p.truckType = type;
  gNetGame.localSettingsChanged();
}

int CRace::getMyTruckCount(int player, int type) {
  SProfile& p = currentProfile(player);
  if (type == 3) type = p.truckType;
  switch (type) {
    case 0: return p.stockCount;
    case 1: return p.careerCount;
    case 2: return p.customCount;
    default: FATAL_ERROR("CRace::getMyTruckCount - invalid truck type: %d", type);
  }
}

int CRace::getMyAIDifficulty(int player) { return currentProfile(player).aiDifficulty; }
void CRace::setMyAIDifficulty(int player, int level) { currentProfile(player).aiDifficulty = level; }

int CRace::getMyTeam(int player) { return currentProfile(player).team; }

float CRace::getMyTeamRating(int player, int team) {
  const SProfile& p = currentProfile(player);
  return team >= 0 && team < kMaxRacingTeams ? p.teamRating[team] : 0.0f;
}

SProfileTruck& CRace::myCareerTruck(int player, int n) {
  SProfile& p = currentProfile(player);
  if (n < 0 || n >= p.careerCount || n >= kMaxCareerTrucks) FATAL_ERROR("CRace::myCareerTruck - invalid truck: %d", n);
  return p.careerTrucks[n];
}

int CRace::getMyCurrentTruck(int player) {
  const SProfile& p = currentProfile(player);
  return p.truckType == 1 ? p.currentCareer : p.truckType == 2 ? p.currentCustom : p.currentStock;
}

void CRace::setMyCurrentTruck(int player, int n) {
  SProfile& p = currentProfile(player);
  if (p.truckType == 1 && n >= 0 && n < p.careerCount) p.currentCareer = n;
  else if (p.truckType == 2) p.currentCustom = n;
  else if (p.truckType == 0) p.currentStock = n;
  gNetGame.localSettingsChanged();
}

void CRace::setMyVehicleColor(int player, int colour) {
  SProfileTruck& truck = myTruck(player);
  const int index = truck.truckIndex;
  if (index < 0 || index >= truckCount) return;
  const STruckInfo& info = trucks[index];
  if (colour < 0 || colour >= info.colourCount || colour >= kMaxTruckColors) return;
  truck.colour = info.colours[colour];
  gNetGame.localSettingsChanged();
}

int CRace::getMyTireCut(int player) { return currentProfile(player).tireCut; }
void CRace::setMyTireCut(int player, int cut) { currentProfile(player).tireCut = cut < 0 ? 0 : cut > 3 ? 3 : cut; }
int CRace::getMyAutoShift(int player) { return currentProfile(player).autoShift; }
void CRace::setMyAutoShift(int player, int on) { currentProfile(player).autoShift = on ? 1 : 0; }
float CRace::getMySprings(int player) { return currentProfile(player).springs; }
float CRace::getMyTransferGear(int player) { return currentProfile(player).transferGear; }
float CRace::getMyBrakeBalance(int player) { return currentProfile(player).brakeBalance; }
float CRace::getMyTorqueSplit(int player) { return currentProfile(player).torqueSplit; }
float CRace::getMyHandling(int player) { return currentProfile(player).handling; }

void CRace::setMySprings(int player, float value) { currentProfile(player).springs = value; }
void CRace::setMyTransferGear(int player, float value) { currentProfile(player).transferGear = value; }
void CRace::setMyBrakeBalance(int player, float value) { currentProfile(player).brakeBalance = value; }
void CRace::setMyTorqueSplit(int player, float value) { currentProfile(player).torqueSplit = value; }
void CRace::setMyHandling(int player, float value) { currentProfile(player).handling = value; }

int CRace::myTruckHasRaceSprings(int player) { return hasInstalledPart(myTruck(player), {"RaceSprings"}); }
int CRace::myTruckHasRaceGearbox(int player) {
  return hasInstalledPart(myTruck(player), {"RingGearSet", "Racegearbox"});
}
int CRace::myTruckHasBrakeBiasController(int player) {
  return hasInstalledPart(myTruck(player), {"BrakeBiasController"});
}
int CRace::myTruckHasRaceTransferCase(int player) {
  return hasInstalledPart(myTruck(player), {"RaceTransferCase"});
}

void CRace::formatMoney(int amount, char* out, int outSize) {
  if (!out || outSize <= 0) return;
  // The digits from the right, a comma before each further group of three.
  char reversed[32];
  int n = 0;
  uint32_t value = amount < 0 ? 0u - uint32_t(amount) : uint32_t(amount);
  int digits = 0;
  do {
    if (digits > 0 && digits % 3 == 0) reversed[n++] = ',';
    reversed[n++] = char('0' + value % 10);
    value /= 10;
    ++digits;
  } while (value);
  if (amount < 0) reversed[n++] = '-';
  char text[40];
  int k = 0;
  if (amount < 0) text[k++] = reversed[--n];
  text[k++] = '$';
  while (n > 0) text[k++] = reversed[--n];
  text[k] = 0;
  copyText(out, size_t(outSize), text);
}
