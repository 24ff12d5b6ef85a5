/*
 * Connects the network code to the race: it fills tables of callbacks with functions that read and
 * change the race object, the weather, the messages and the race end state, then hands the tables
 * over. registerNetGameServices is the one entry point and also starts the registration of the
 * race, chat, presence and transfer services. Network code thus works with plain indices and
 * values, and the truck, track, driver and part lookups check an index before using it. A bad
 * index gives a neutral answer such as an empty name, 0 or -1, or leaves the caller's data as it
 * was.
 */
#include "multiplayer/net_race_services.h"

#include "multiplayer/multiplayer_net.h"

#include "foundation/system/text_format.h"

#include "multiplayer/multiplayer_pages.h"
#include "game_net/race_exchange.h"
#include "net/net_game.h"
#include "net/net_garage.h"
#include "net/net_protocol.h"
#include "net/net_services.h"
#include "race/category_names.h"
#include "race/game_message.h"
#include "race/perf_test.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/race_loop.h"
#include "sim/vehicle.h"
#include "foundation/system/clock.h"
#include "sim/parts_catalogue.h"
#include "world/level.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

// Back in the lobby after a race, a hosted game keeps no more players than
// every connection takes: the last computer players leave, as long as there
// are any, to make room for the humans who joined during the race.
void kickBotsForWaitingHumans() {
  CNetGame& game = gNetGame;
  // Only a hosting game in state 3 may remove players; in any other role or state the call does
  // nothing.
  if (game.role != 1 || game.state != 3) return;
  // The loop ends at the limit or when no computer player is left. With 8 players, a limit of 6
  // and one computer player it stops at 7, and no human is removed.
  while (game.playerCount > game.getConnectionsMaxPlayers() && game.kickLastBot()) {
  }
}

// The count is read at each call, so trucks or tracks added later become valid without registering
// again.
bool validTruck(int truck) { return truck >= 0 && truck < gRace.truckCount; }
bool validTrack(int track) { return track >= 0 && track < gRace.trackCount; }

// The race object keeps one local player with a usable profile; while it
// has none (start-up) the network game sees no local player.
int raceLocalPlayerCount() {
  // A profile index outside the list makes the count 0 even if the race object counts a player,
  // because the lookups below would read that profile.
  const int profile = gRace.localPlayerProfile;
  if (gRace.localPlayerCount < 1 || profile < 0 || profile >= gRace.profileCount) return 0;
  return gRace.localPlayerCount;
}

// It goes through raceLocalPlayerCount, so while the profile is unusable even player 0 is refused
// and every lookup guarded by this check takes its fallback.
bool validLocal(int local) { return local >= 0 && local < raceLocalPlayerCount(); }

// Copies the colour in both forms, so neither has to be computed from the other; a name too long
// for the entry is cut.
void colourEntryOf(const SVehicleColor& colour, SNetColourEntry& entry) {
  for (int i = 0; i < 3; ++i) {
    entry.hsv[i] = colour.hsv[i];
    entry.rgb[i] = colour.rgb[i];
  }
  copyText(entry.name, sizeof entry.name, colour.name);
}

// A local player's garage: the profile's tuning, its current truck's paint
// and installed parts.
bool localPlayerGarage(int local, SNetGarage& garage) {
  // On false the garage is left untouched, so the caller must test the result before using it.
  if (!validLocal(local)) return false;
  const SProfile& p = gRace.currentProfile(local);
  // The position in this array is the only thing that tells the values apart once they are in the
  // garage. The order has to stay the same for whoever reads it.
  const float tuning[kGarageTuningCount] = {p.suspensionTravel, p.brakeBalance, p.torqueSplit, p.springs,
                                            p.shocks,           p.handling,     p.transferGear};
  for (int i = 0; i < kGarageTuningCount; ++i) garage.tuning[i] = tuning[i];
  // A cut outside 0 to 3 is replaced by 1, so a damaged profile value does not leave this machine.
  garage.tireCut = p.tireCut >= 0 && p.tireCut <= 3 ? p.tireCut : 1;
  const SProfileTruck& truck = gRace.myTruck(local);
  colourEntryOf(truck.colour, garage.colour);
  garage.partCount = 0;
  // Only parts whose second number is set and whose catalogue index exists are taken, packed
  // without gaps: if the middle one of three is not set, the garage holds two parts at 0 and 1.
  // The loop also stops when the garage is full.
  for (int i = 0; i < truck.partCount && i < kMaxParts && garage.partCount < kGarageMaxParts; ++i)
    if (truck.parts[i][1] && truck.parts[i][0] >= 0 && truck.parts[i][0] < gPartsCatalogue.partCount)
      garage.parts[garage.partCount++] = truck.parts[i][0];
  return true;
}

// Both limits are needed: the driver count says which entries are in use, and kMaxDrivers bounds
// the tables indexed by driver.
bool validDriver(int d) { return d >= 0 && d < gRace.driverCount && d < kMaxDrivers; }

void scoreOf(int d, SNetScore& score) {
  // A driver that does not exist leaves the score as the caller prepared it.
  if (!validDriver(d)) return;
  const SDriverInfo& r = gRace.drivers[d];
  score.laps = r.lapsDone;
  score.raceTime = r.raceTime;
  // The nine values travel without names, so this order must match the pointer list in setScoreOf
  // entry for entry. Swapping two in one list only would store, say, a top speed as a jump length.
  const float values[9] = {r.bestLap,      r.averageLap,     r.hangTime,          r.jumpLength,         r.topSpeed,
                           r.averageSpeed, r.fullBrakeShare, r.fullThrottleShare, r.shortestLapDistance};
  for (int i = 0; i < 9; ++i) score.values[i] = values[i];
}

void setScoreOf(int d, const SNetScore& score) {
  if (!validDriver(d)) return;
  SDriverInfo& r = gRace.drivers[d];
  r.lapsDone = score.laps;
  r.raceTime = score.raceTime;
  // Pointers in the order of scoreOf let one loop write the values back to the fields they came
  // from. The driver's old result is overwritten, not merged.
  float* values[9] = {&r.bestLap,      &r.averageLap,     &r.hangTime,          &r.jumpLength,         &r.topSpeed,
                      &r.averageSpeed, &r.fullBrakeShare, &r.fullThrottleShare, &r.shortestLapDistance};
  for (int i = 0; i < 9; ++i) *values[i] = score.values[i];
}

// The race object's answers to the race exchange.
void registerNetRaceHooks() {
  SNetRaceHooks h;
  h.driverCount = [] { return gRace.driverCount; };
  h.getScore = scoreOf;
  h.setScore = setScoreOf;
  h.clearResult = [](int d) {
    if (validDriver(d)) clearDriverResult(gRace.drivers[d]);
  };
  // A computer driver that no player of the game stands for is driven on
  // each machine apart, and no machine answers for it: its result is
  // cleared. The game's own computer players are driven here and sent from
  // here, so they keep the result this race gave them.
  h.clearComputerResults = [] {
    // Marks the drivers that some player of the network game stands for. Players whose driver
    // index is out of range mark nothing.
    bool listed[kMaxDrivers] = {};
    for (int i = 0; i < gNetGame.playerCount && i < kMaxNetPlayers; ++i) {
      const int d = gNetGame.players[i].driverIndex;
      if (d >= 0 && d < kMaxDrivers) listed[d] = true;
    }
    // With driver 0 human, 1 remote, 2 a listed computer player and 3 an unlisted one, only driver
    // 3 is cleared.
    for (int d = 0; d < gRace.driverCount && d < kMaxDrivers; ++d)
      if (!gRace.drivers[d].human && !gRace.drivers[d].remote && !listed[d]) clearDriverResult(gRace.drivers[d]);
  };
  h.endRaceLoop = [](int code) {
    // The first reason to end the race stays: a later call finds the code already changed and
    // leaves it, but still sets the race over and its timer to zero.
    if (gRaceEndCode == kRaceRacing) gRaceEndCode = code;
    gRaceOver = 1;
    gRaceOverTimer = 0;
  };
  h.raceEndCode = [] { return int(gRaceEndCode); };
  // The timer counts 65536 units to the second, so 2.5 seconds are stored as 163840; fractions of
  // a unit are dropped.
  h.setRaceEndCountdown = [](float seconds) { gRaceEndTimer = int32_t(seconds * 65536.0f); };
  h.beginResultsPages = beginNetResultsPages;
  h.collectScoresPage = drawCollectScoresScreen;
  h.distributeScoresPage = drawDistributeScoresScreen;
  h.waitResultsPage = drawWaitResultsScreen;
  h.bombHolder = [] { return gRace.bombHolder; };
  // The fuse goes in and out in the race object's own units, without the conversion to seconds
  // that the end countdown has.
  h.bombFuse = [] { return int32_t(gRace.bombFuse); };
  h.setBombFuse = [](int32_t units) { gRace.bombFuse = units; };
  h.explodeBomb = [](int victim, int next) { gRace.explodeBomb(victim, next); };
  h.passBomb = [](int to, bool newFuse) { gRace.passBomb(to, newFuse); };
  setNetRaceHooks(h);
}

}  // namespace

void registerNetGameServices() {
  SNetGameServices s;
  s.localPlayerCount = raceLocalPlayerCount;
  s.localPlayerName = [](int l) -> const char* { return validLocal(l) ? gRace.currentProfile(l).name : ""; };
  s.localPlayerTruck = [](int l) {
    // A career profile may own no truck of its type yet: no truck then.
    if (!validLocal(l) || gRace.getMyTruckCount(l, 3) < 1) return -1;
    // The truck count is asked first, and the index is checked again afterwards, so the network
    // game sees either a usable truck or -1.
    const int truck = gRace.getMyTruck(l);
    return validTruck(truck) ? truck : -1;
  };
  s.localPlayerTruckType = [](int l) { return validLocal(l) ? gRace.getMyTruckType(l) : 0; };
  // An unknown player or truck is ignored and the current choice stays.
  s.setLocalPlayerTruck = [](int l, int truck) {
    if (validLocal(l) && validTruck(truck)) gRace.setMyTruck(l, truck);
  };
  s.addLocalPlayer = [](int profile) { gRace.addLocalPlayer(profile); };
  s.removeLocalPlayer = [](int l) { gRace.deleteLocalPlayer(l); };
  // This and the next three calls take no player index; they act on local player 0.
  s.resetLocalPlayerName = [] { gRace.setMyDefaultName(0); };
  s.setLocalPlayerName = [](const char* name) { gRace.setMyName(0, name); };
  s.localPlayerEmail = [] { return gRace.getMyEmail(0); };
  s.localPlayerPresencePassword = [] { return gRace.getMyGameSpyPassword(0); };

  s.truckCount = [] { return gRace.truckCount; };
  s.findTruck = [](const char* name) { return gRace.findTruck(name); };
  s.truckFileName = [](int t) -> const char* { return validTruck(t) ? gRace.trucks[t].fileName : ""; };
  s.truckModelName = [](int t) -> const char* { return validTruck(t) ? gRace.trucks[t].name : ""; };
  s.truckClass = [](int t) { return validTruck(t) ? gRace.trucks[t].quickClass : 0; };
  s.truckClassName = [](int truckClass) { return raceClassDisplayName(truckClass); };
  s.truckChecksum = [](int t) { return validTruck(t) ? int32_t(gRace.getTruckChecksum(t)) : int32_t(0); };
  s.truckColourCount = [](int t) { return validTruck(t) ? gRace.trucks[t].colourCount : 0; };
  // The index must be below the truck's own colour count and below the size of the colour table;
  // otherwise the entry is not written.
  s.truckColour = [](int t, int i, SNetColourEntry& entry) {
    if (validTruck(t) && i >= 0 && i < gRace.trucks[t].colourCount && i < kMaxTruckColors)
      colourEntryOf(gRace.trucks[t].colours[i], entry);
  };
  s.localGarage = localPlayerGarage;
  // Place 0 is the answer for a driver that does not exist.
  s.driverPlace = [](int d) { return validDriver(d) ? gRace.drivers[d].place : 0; };
  s.partCount = [] { return int(gPartsCatalogue.partCount); };
  s.partName = [](int part) -> const char* {
    return part >= 0 && part < gPartsCatalogue.partCount ? gPartsCatalogue.parts[part].code : "";
  };
  s.findPart = [](const char* name) { return gRace.findPart(name); };

  s.trackCount = [] { return gRace.trackCount; };
  // The race object's current track may not be a valid list index, for which the network game gets
  // -1 rather than a number it would use for a lookup.
  s.currentTrack = [] {
    const int track = gRace.getCurrentTrack();
    return validTrack(track) ? track : -1;
  };
  // A track index that is not in the list leaves the current track in place.
  s.setCurrentTrack = [](int track) {
    if (validTrack(track)) gRace.setCurrentTrack(track);
  };
  s.findTrack = [](const char* name) { return gRace.findTrack(name); };
  s.trackFileName = [](int t) -> const char* { return validTrack(t) ? gRace.tracks[t].fileName : ""; };
  s.trackDisplayName = [](int t) -> const char* { return validTrack(t) ? gRace.tracks[t].displayName : ""; };
  s.trackChecksum = [](int t) { return validTrack(t) ? int32_t(gRace.getTrackChecksum(t)) : int32_t(0); };
  // Turns the track's stored number into a plain yes or no; an unknown track counts as having no
  // courses.
  s.trackHasCourses = [](int t) { return validTrack(t) && gRace.tracks[t].aiAllowed != 0; };
  s.trackIsCustom = [](int t) { return validTrack(t) && gRace.tracks[t].custom != 0; };
  s.addCustomTrack = [](const char* path, int content, char* reason, int reasonSize) {
    return gRace.addCustomTrack(path, content, reason, reasonSize);
  };
  s.addToTrackList = [](const char* fileName) { return gRace.addToTrackList(fileName); };
  s.raceTypeFromName = raceTypeFromName;
  s.raceTypeName = raceTypeName;
  s.lapCount = [] { return gRace.getLapCount(); };
  // As the settings file allows: a server's count outside 1..20 is cut to it.
  s.setLapCount = [](int laps) { gRace.setLapCount(laps < 1 ? 1 : laps > kMaxLapCount ? kMaxLapCount : laps); };
  s.raceType = [] { return int(raceType); };
  s.isTimeLimitedRaceType = [](int type) { return isTimeLimitedRaceType(type) != 0; };
  s.raceTimeLimit = [] { return float(gRace.raceTimeLimit); };
  // Reads the same timer that setRaceEndCountdown writes, scaled from its units by kFrameUnit.
  s.raceTimeRemaining = [] { return float(gRaceEndTimer) * kFrameUnit; };
  s.highestLapReached = [] {
    int highest = 0;
    // Looks at the vehicles on the track rather than the driver list, and gives 0 when there are
    // none.
    for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i)
      if (CSituation::vehicles[i].laps > highest) highest = CSituation::vehicles[i].laps;
    return highest;
  };

  s.weather = [] { return int(gWeather.type); };
  s.timeOfDay = [] { return int(gWeather.timeOfDay); };
  // Values outside 0 to 3 are dropped, so a bad number leaves the weather as it is; the time of
  // day below accepts only 0 and 1 in the same way.
  s.setWeather = [](int type) {
    if (type >= 0 && type <= 3) gWeather.setWeather(type);
  };
  s.setTimeOfDay = [](int time) {
    if (time == 0 || time == 1) gWeather.setTimeOfDay(time);
  };
  s.weatherName = [](int type) { return type >= 0 && type <= 3 ? getWeatherName(unsigned(type)) : ""; };
  s.timeOfDayName = [](int time) { return time == 0 || time == 1 ? getTimeOfDayName(unsigned(time)) : ""; };

  s.postMessage = [](uint32_t type, const char* text, const char* sender) {
    // The message object may not exist at the time of the call; the text is then dropped, not kept
    // for later.
    if (gGameMessage) gGameMessage->addMessage(type, text, sender);
  };
  s.clearMessages = [] {
    if (gGameMessage) gGameMessage->clear();
  };
  s.flushKeys = netFlushKeys;
  s.leaveServerPage = drawDisconnectServerScreen;
  s.leaveClientsPage = drawDisconnectClientsScreen;
  s.syncStagePage = drawSyncStageScreen;
  s.syncWaitPage = drawSyncCodeWaitScreen;
  setNetGameServices(s);

  // The table starts with the protocol's hooks and the race exchange adds its own to it. The
  // notice hook is assigned after both, so it is the one that stands, and the table is handed over
  // only when complete.
  SNetGameHooks hooks = netProtocolHooks();
  addRaceExchangeHooks(hooks);
  // Type 18 from a connection reaches the performance test's reset.
  hooks.reservedNotice = [](CNetGame&, int connection) { perfTestReset(connection); };
  setNetGameHooks(hooks);
  registerNetRaceHooks();
  registerChatClientServices();
  registerPresenceServices();
  registerTransferServices();
  // The current table is fetched, one entry is replaced and the table is put back, so the other
  // services in it keep their values.
  SMultiplayerNetServices multiplayer = multiplayerNet();
  multiplayer.kickBotsForRoom = kickBotsForWaitingHumans;
  setMultiplayerNetServices(multiplayer);
}
