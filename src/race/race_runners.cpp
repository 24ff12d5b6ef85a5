// The race runners, the driver list and grid of a race, and its results:
// places, points and the record of the last finishing places.
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/io/codecs.h"
#include "foundation/io/streams.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "game_net/race_exchange.h"
#include "net/net_game.h"
#include "net/net_garage.h"
#include "race/hot_lap.h"
#include "world/level.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/race_loop.h"
#include "race/situation_file.h"
#include "sim/vehicle_stats.h"
#include "world/situation.h"
#include "sim/truck_models.h"
#include "sim/truck_setup.h"
#include "world/model_manager.h"
#include "world/weather.h"

namespace {

// Sets up, runs and scores a race. A runner fixes the track, lap count and flags, then hands over
// to runRaceSession, whose loading calls setupTrucks. That fills drivers[] from network players,
// local profiles, a ghost or the roster, and gives drivers and vehicles the same index, which the
// results code relies on. After the session the vehicles' figures are copied into drivers[],
// ranked and turned into points and place records. The saved-game pair at the end writes and reads
// one line-by-line text format, so the two must change together.
constexpr int kPlacePoints[kMaxDrivers] = {900, 700, 500, 400, 300, 200, 150, 100};
// Goes to a driver whose best lap no one else equals, in races of more than one lap: a winner who
// also has it gets 900 + 100 = 1000 points.
constexpr int kBestLapBonus = 100;
// Compared whole when a save is read, and a mismatch is a fatal error, so changing this text shuts
// out the saves written before.
constexpr const char* kSavedGameSignature = "StoneBreak3SavedGame";

// Takes the profile's values as they stand. The normal path of setupTrucks asks the getMy...
// functions instead, which fit the values to the truck's parts.
void copyTuning(SDriverInfo& d, const SProfile& p) {
  d.tireCut = p.tireCut;
  d.springs = p.springs;
  d.shocks = p.shocks;
  d.transferGear = p.transferGear;
  d.autoShift = p.autoShift;
  d.handling = p.handling;
  d.suspensionTravel = p.suspensionTravel;
  d.brakeBalance = p.brakeBalance;
  d.torqueSplit = p.torqueSplit;
}

// Middle settings for a computer driver's fresh entry. They are set before the roster or
// substitute code runs on the entry.
void defaultTuning(SDriverInfo& d) {
  d.tireCut = 1;
  d.springs = d.shocks = d.transferGear = d.handling = d.suspensionTravel = d.brakeBalance = d.torqueSplit = 0.5f;
  d.autoShift = 1;
}

void applyTuning(CVehicle& v, const SDriverInfo& d) {
  v.setTireCut(d.tireCut);
  v.setSprings(d.springs);
  v.setShocks(d.shocks);
  v.setTransferGear(d.transferGear);
  v.setAutoShift(d.autoShift);
  v.setHandling(d.handling);
  v.setSuspensionTravel(d.suspensionTravel);
  v.setBrakeBalance(d.brakeBalance);
  v.setTorqueSplit(d.torqueSplit);
}

// The number of vehicle sections the loaded situation placed.
int placedVehicles() { return gSituation.vehicleCount; }

}  // namespace

// Resets the outcome of a race and nothing else: name, truck, grid slot, tuning and team stay, so
// recordDriverResult can call it on a driver who has just raced. Place -1 means not ranked yet.
// Points are cleared too, so points carried over from a series must be set after this call.
void clearDriverResult(SDriverInfo& d) {
  d.place = -1;
  d.money = d.points = d.lapsDone = 0;
  d.raceTime = d.bestLap = 0.0f;
  d.bestLapFlag = d.longestJumpFlag = d.longestHangFlag = d.mostFastestLapsFlag = d.mostImprovedFlag = 0;
  d.trackRecord = 0;
  d.averageLap = d.hangTime = d.jumpLength = d.topSpeed = d.averageSpeed = 0.0f;
  d.fullBrakeShare = d.fullThrottleShare = d.shortestLapDistance = 0.0f;
}

// ---------------------------------------------------------------- runners

void CRace::runSingleRace() {
  const STrackInfo* track = currentTrackInfo();
  if (!track) FATAL_ERROR_IN(kRaceErrorFile, "CRace::runSingleRace - no current track");
  // The order matters here: a missing lap count first becomes the track's default, a rally then
  // forces one lap, and the time limit is worked out from what results. In a time-limited race the
  // lap count thus acts as a number of time units.
  if (lapCount <= 0) lapCount = track->defaultLaps;
  if (track->raceType == kRaceTypeRally) lapCount = 1;
  if (isTimeLimitedRaceType(track->raceType)) raceTimeLimit = lapCount * kLapTimeLimitSeconds;
  bombFuse = 0;
  // With no holder, updateBombTag has the host pick one at the start. A holder left from the race
  // before would also defeat passBomb, which starts the hand-over guard time just when the holder
  // changes.
  bombHolder = -1;
  bombGuard = 0;
  // Must be set before the session starts, as its loading reads this flag to decide on the second
  // player's mirror.
  severalLocalPlayers = localPlayerCount > 1;
  runRaceSession(track);
  // The vehicles can still be read after the session: its teardown drops their models but keeps
  // the objects, with their laps and statistics.
  collectResults();
  severalLocalPlayers = 0;
}

void CRace::runQualifier(int team) {
  // While this is set, addComputerDrivers draws from the team given here and the teardown skips
  // the instant replay. It must be cleared again after the race, or the next race would be filled
  // as a qualifier.
  qualifier = 1;
  qualifierTeam = team;
  // The race has as many laps as there are computer drivers; with none, runSingleRace falls back
  // to the track's default.
  lapCount = gComputerDrivers;
  if (team < 0 || team >= teamCount) FATAL_ERROR_IN(kRaceErrorFile, "Invalid team %d. Cannot run qualifier.\n", team);
  runSingleRace();
  qualifier = 0;
}

// Runs one event of the current series for a single local player. It calls runRaceSession directly
// rather than runSingleRace, because the event brings its own laps, weather and time of day, and
// scoreSeriesEvent takes the place of collectResults.
void CRace::runSeriesEvent() {
  if (localPlayerCount != 1) FATAL_ERROR_IN(kRaceErrorFile, "Invalid number of local players");
  const SSeriesEvent* event = currentSeriesEvent();
  if (!event) FATAL_ERROR_IN(kRaceErrorFile, "CRace::runSeriesEvent - invalid series %d", currentSeries);
  // An event whose track the list does not hold cannot be run.
  if (event->track < 0 || event->track >= trackCount)
    FATAL_ERROR_IN(kRaceErrorFile, "CRace::runSeriesEvent - the track of event %d of %s is not listed",
                   currentEvent + 1, series[currentSeries].fileName);
  setCurrentTrack(event->track);
  const STrackInfo* track = currentTrackInfo();
  if (!track) FATAL_ERROR_IN(kRaceErrorFile, "CRace::runSeriesEvent - invalid series %d", currentSeries);
  setLapCount(event->laps);
  gWeather.setWeather(event->weather);
  gWeather.setTimeOfDay(event->timeOfDay);
  // Tag 2 marks the player's own truck and the rest get 0. The range check keeps a truck index
  // outside the list from being used.
  for (int i = 0; i < truckCount; ++i) trucks[i].useTag = 0;
  const int mine = getMyTruck(0);
  if (mine >= 0 && mine < truckCount) trucks[mine].useTag = 2;
  // Has to follow setLapCount, so that a rally is run as one lap whatever the event asks for.
  if (track->raceType == kRaceTypeRally) lapCount = 1;
  bombFuse = 0;
  bombHolder = -1;
  bombGuard = 0;
  // Set just around the session: setupTrucks and addComputerDrivers read it during loading to
  // restore the stored line-up and to choose the series grid.
  seriesEventFlag = 1;
  runRaceSession(track);
  seriesEventFlag = 0;
  scoreSeriesEvent();
}

void CRace::timeTrial() {
  if (localPlayerCount != 1)
    FATAL_ERROR_IN(kRaceErrorFile, "CRace::timeTrial - Called with more than one local player");
  // The trial runs with the highest lap count so that it goes on until the player leaves, and the
  // player's own setting is put back afterwards. On a rally track runSingleRace still cuts it to
  // one lap.
  const int kept = lapCount;
  setLapCount(kMaxLapCount);
  // Must come before the race is loaded, because the loading starts the hot lap recording and
  // setupTrucks asks whether a ghost takes part.
  gHotLap.activate();
  const int mine = getMyTruck(0);
  for (int i = 0; i < truckCount; ++i) trucks[i].useTag = i == mine ? 2 : 1;
  runSingleRace();
  gHotLap.deactivate();
  setLapCount(kept);
}

// ---------------------------------------------------------------- driver list and grid

void CRace::clearTrucksForRace(int) {
  // Runs before the driver list exists, so it goes over the vehicles the situation placed. The
  // team count goes to 0 here and setupTrucks raises it to 2 in a network team game, which keeps
  // rankResults from adding up teams in other races.
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    v.setCourseLevel(2);
    v.finished = 0;
    v.finishCameraTimer = 0.0f;
  }
  raceTeamCount = 0;
  teamTotals[0] = teamTotals[1] = 0.0f;
}

void CRace::addNetworkDrivers(SNetRacePlayer* players, int count) {
  driverCount = 0;
  bool lateSeen = false;
  // An entry that is dropped below keeps -1, which tells the caller that this player has no
  // driver.
  for (int i = 0; i < count; ++i) players[i].driverSlot = -1;
  for (int i = 0; i < count && driverCount < kMaxDrivers; ++i) {
    SNetRacePlayer& entry = players[i];
    // A peer's list is outside input: an entry out of order or off the grid
    // is dropped, not the program.
    if (entry.lateJoin) lateSeen = true;
    else if (lateSeen) {
      debugPrintf("Late joiners not at the end of the list! Player %d dropped\n", i);
      continue;
    }
    // The grid slot later serves as an index into the start positions, so it must lie in 0 to
    // count - 1 and belong to one driver.
    if (entry.grid < 0 || entry.grid >= count) {
      debugPrintf("Grid %d = %d: player dropped\n", i, entry.grid);
      continue;
    }
    bool taken = false;
    for (int d = 0; d < driverCount; ++d) taken = taken || drivers[d].grid == entry.grid;
    if (taken) {
      debugPrintf("Duplicate grid %d: player %d dropped\n", entry.grid, i);
      continue;
    }
    SDriverInfo& d = drivers[driverCount];
    d = SDriverInfo{};
    clearDriverResult(d);
    // localIndex tells three cases apart: negative is a player of another machine, a value below
    // localPlayerCount is a person at this one, and a higher value is a computer player driven
    // here. The last is neither human nor remote, so setupTrucks gives it control 0.
    const bool local = entry.localIndex >= 0;
    d.human = local && entry.localIndex < localPlayerCount && !entry.computerDriven;
    d.remote = !local;
    d.localPlayer = local ? entry.localIndex : -1;
    d.grid = entry.grid;
    d.tireCut = entry.tireCut >= 0 && entry.tireCut <= 3 ? entry.tireCut : 1;
    d.springs = entry.springs;
    d.shocks = entry.shocks;
    d.transferGear = entry.transferGear;
    d.autoShift = entry.autoShift;
    d.handling = entry.handling;
    d.suspensionTravel = entry.suspensionTravel;
    d.brakeBalance = entry.brakeBalance;
    d.torqueSplit = entry.torqueSplit;
    d.partCount = 0;
    // Part numbers outside the catalogue are skipped. partCount grows just for those kept, so the
    // list has no gaps.
    for (int p = 0; p < entry.partCount && p < kMaxParts; ++p)
      if (entry.parts[p] >= 0 && entry.parts[p] < gPartsCatalogue.partCount) d.parts[d.partCount++] = entry.parts[p];
    d.team = entry.team;
    // Only a truck of the list: the name from the peer is never a path.
    const int truck = findTruck(entry.truckFile);
    // An unknown truck name falls back to the first truck, so the player still takes part.
    d.truck = truck >= 0 ? truck : 0;
    d.colour = truckCount > 0 ? findClosestTruckColor(d.truck, entry.colour) : 0;
    copyText(d.name, sizeof d.name, entry.name);
    d.rosterIndex = -1;
    entry.driverSlot = driverCount++;
  }
  // The grid must be 0..count-1 without gaps once players were dropped.
  int order[kMaxDrivers];
  // Sorts slot numbers instead of the drivers, because driverSlot already points at the entries.
  // If grids 0, 2 and 2 arrive, the third player is dropped as a duplicate and the remaining 0 and
  // 2 become 0 and 1.
  for (int i = 0; i < driverCount; ++i) order[i] = i;
  std::stable_sort(order, order + driverCount, [&](int a, int b) { return drivers[a].grid < drivers[b].grid; });
  for (int k = 0; k < driverCount; ++k) drivers[order[k]].grid = k;
}

void CRace::addNetworkGamePlayers() {
  SNetRacePlayer players[kMaxDrivers] = {};
  const int count = gNetGame.playerCount < kMaxDrivers ? gNetGame.playerCount : kMaxDrivers;
  for (int i = 0; i < count; ++i) {
    const SNetPlayer& p = gNetGame.players[i];
    SNetRacePlayer& e = players[i];
    copyText(e.name, sizeof e.name, p.state.name);
    copyText(e.truckFile, sizeof e.truckFile, p.state.truckName);
    // The tuning values lie in the garage record in a fixed order, from suspension travel at 0 to
    // transfer gear at 6. Mixing up the indices would give a truck another setting's value without
    // any error.
    const SNetGarage g = readGarageRecord(p.garage);
    for (int k = 0; k < 3; ++k) e.colour.rgb[k] = g.colour.rgb[k];
    e.tireCut = g.tireCut;
    e.suspensionTravel = g.tuning[0];
    e.brakeBalance = g.tuning[1];
    e.torqueSplit = g.tuning[2];
    e.springs = g.tuning[3];
    e.shocks = g.tuning[4];
    e.handling = g.tuning[5];
    e.transferGear = g.tuning[6];
    e.autoShift = 1;
    e.partCount = g.partCount < 0 ? 0 : g.partCount > kMaxParts ? kMaxParts : g.partCount;
    for (int k = 0; k < e.partCount; ++k) e.parts[k] = g.parts[k];
    e.grid = p.state.gridSlot;
    const bool here = p.state.connection == gNetGame.myConnection;
    // A computer player of this machine is driven here, but by no one at the keys.
    e.computerDriven = p.state.isBot;
    // kMaxDrivers + i keeps a computer player of this machine non-negative, hence not remote, yet
    // above the local players' numbers, hence not human.
    e.localIndex = here ? (p.state.isBot ? kMaxDrivers + i : p.state.localIndex) : -1;
    e.lateJoin = p.state.connection < gNetGame.connectionCount && gNetGame.connections[p.state.connection].kind == 2;
    e.team = p.state.team;
    // Automatic shifting is not taken from the garage record: others keep the 1 set above, while a
    // person at this machine gets the choice in the profile.
    if (here && !p.state.isBot && p.state.localIndex < localPlayerCount)
      e.autoShift = currentProfile(p.state.localIndex).autoShift;
  }
  addNetworkDrivers(players, count);
  // Hands the slots back, so that each network player counted here knows its driver; a dropped
  // player gets -1.
  for (int i = 0; i < count; ++i) gNetGame.players[i].driverIndex = players[i].driverSlot;
}

void CRace::addComputerDrivers(int sections) {
  if (gHotLap.ghostActive || gNetGame.isActive()) return;
  // With one local player and five computer drivers asked for, this holds until driverCount
  // reaches 6, or kMaxDrivers if that comes first.
  auto wanted = [&] { return driverCount - localPlayerCount < gComputerDrivers && driverCount < kMaxDrivers; };
  auto room = [&] {
    if (driverCount < sections) return true;
    debugPrintf("No vehicle section of the situation for driver %d; %d drivers race\n", driverCount, driverCount);
    return false;
  };
  // Prepares the entry at driverCount without counting it. place counts it once it is filled, so a
  // driver must go through fresh, a choice of driver and place in that order.
  auto fresh = [&]() -> int {
    const int n = driverCount;
    SDriverInfo& d = drivers[n];
    d = SDriverInfo{};
    clearDriverResult(d);
    defaultTuning(d);
    d.rosterIndex = -2;
    return n;
  };
  auto place = [&](int n) {
    // As local players fill the first slots, n is at least localPlayerCount here. The grid code in
    // setupTrucks tells computer drivers from local players by that.
    drivers[n].grid = drivers[n].localPlayer = n;
    ++driverCount;
  };
  // A substitute driver takes the first driver's truck and set-up.
  auto substitute = [&](int n) { makeSubstituteDriver(n, driverCount > 0 ? 0 : n); };

  // The next event of a series goes on with the line-up stored after the last one.
  const bool restore = seriesEventFlag && currentSeries >= 0 && currentSeries < seriesCount && localPlayerCount > 0 &&
                       getMySeriesProgress(0, currentSeries) > 0 &&
                       getMySeriesProgressDriverIndex(0, currentSeries, 0) == -1;
  // The loop keeps slot numbers equal to those stored, so that points and drivers match up again.
  // A stored index that names no roster driver gets a substitute, who still takes over the points
  // stored for that slot.
  if (restore) {
    buildDriverPool(1);
    if (driverCount > 0) drivers[0].points = getMySeriesProgressDriverPoints(0, currentSeries, 0);
    while (wanted() && room()) {
      const int n = fresh();
      const int stored = getMySeriesProgressDriverIndex(0, currentSeries, n);
      if (stored >= 0 && stored < rosterCount && stored < kMaxRosterDrivers) {
        assignRosterDriver(n, stored);
      } else {
        if (stored == -1) debugPrintf("Driver in series shown as a local player!\n");
        substitute(n);
      }
      drivers[n].points = getMySeriesProgressDriverPoints(0, currentSeries, n);
      place(n);
    }
    return;
  }
  if (qualifier) {
    buildDriverPool(0);
    while (wanted() && room()) {
      const int n = fresh();
      // Once the team has no driver left, substitutes fill the field. They are given the team
      // number too, so the whole computer field belongs to it.
      if (!takeTeamDriver(n, qualifierTeam)) substitute(n);
      drivers[n].team = qualifierTeam;
      place(n);
    }
    return;
  }
  const int found = buildDriverPool(seriesEventFlag);
  // Used for the report below; the loop has its own limit in wanted. With five asked for and six
  // slots free, needed is 5.
  const int needed = std::max(0, std::min(gComputerDrivers, kMaxDrivers - driverCount));
  debugPrintf("Found %d qualifying AI drivers!\n", found);
  if (found < needed) debugPrintf("There are less qualified drivers than needed!\n");
  while (wanted() && room()) {
    const int n = fresh();
    if (!takeRandomDriver(n)) substitute(n);
    place(n);
  }
}

void CRace::setupTrucks(int keepVehicles) {
  clearTrucksForRace(keepVehicles);
  // Keeps the vehicles as the situation placed them: just the driver list, names and tuning are
  // renewed, and no truck model is loaded, no grid worked out and no vehicle moved. Slot 0 is the
  // player and the others are named by their number.
  if (keepVehicles) {
    if (gSituation.vehicleCount > kMaxDrivers) FATAL_ERROR_IN(kRaceErrorFile, "CRace::setupTrucks - Driver overflow");
    driverCount = gSituation.vehicleCount;
    for (int n = 0; n < driverCount; ++n) {
      SDriverInfo& d = drivers[n];
      d = SDriverInfo{};
      clearDriverResult(d);
      copyTuning(d, currentProfile(0));
      if (n == 0) {
        d.human = !demoMode;
        d.truck = getMyTruck(0);
        copyText(d.name, sizeof d.name, currentProfile(0).name);
      } else {
        formatText(d.name, sizeof d.name, translateFormat("BotRacer %d"), n);
        d.truck = n;
        d.team = n;
        d.autoShift = 1;
      }
      CVehicle& v = gSituation.vehicles[n];
      copyText(v.driverName, sizeof v.driverName, d.name);
      applyTuning(v, d);
    }
    return;
  }

  clearHillRules();
  // Must be read before vehicleCount is overwritten with the number of drivers further down; it is
  // the limit on how many can start.
  const int sections = placedVehicles();
  driverCount = 0;
  if (gNetGame.isActive()) {
    addNetworkGamePlayers();
    if (gNetGame.getTeamMode()) raceTeamCount = 2;  // the two teams of a team game
  }
  if (!gNetGame.isActive()) {
    for (int player = 0; player < localPlayerCount && driverCount < kMaxDrivers; ++player) {
      SDriverInfo& d = drivers[driverCount];
      d = SDriverInfo{};
      clearDriverResult(d);
      const SProfile& profile = currentProfile(player);
      d.human = !demoMode;
      d.localPlayer = player;
      d.grid = player;
      d.truck = getMyTruck(player);
      // The profile's tuning as the truck's parts allow it.
      d.tireCut = getMyTireCut(player);
      d.springs = getMySprings(player);
      d.shocks = getMyShocks(player);
      d.transferGear = getMyTransferGear(player);
      d.autoShift = getMyAutoShift(player);
      d.handling = getMyHandling(player);
      d.suspensionTravel = getMySuspensionTravel(player);
      d.brakeBalance = getMyBrakeBalance(player);
      d.torqueSplit = getMyTorqueSplit(player);
      const SProfileTruck& truck = myTruck(player);
      d.colour = d.truck >= 0 && d.truck < truckCount ? findClosestTruckColor(d.truck, truck.colour) : 0;
      copyText(d.name, sizeof d.name, profile.name);
      d.team = profile.team;
      // A part goes into the race when its second value is not zero; the first is its number in
      // the catalogue.
      for (int p = 0; p < truck.partCount && d.partCount < kMaxParts; ++p)
        if (truck.parts[p][1]) d.parts[d.partCount++] = truck.parts[p][0];
      d.rosterIndex = -1;
      ++driverCount;
    }
  }
  if (gHotLap.ghostActive && driverCount < kMaxDrivers) {
    // The ghost is a copy of the first driver, truck and tuning included, without the results.
    // addComputerDrivers adds no one while a ghost is active, so it stays in the last slot, where
    // the control code below looks for it.
    SDriverInfo& d = drivers[driverCount];
    d = drivers[0];
    clearDriverResult(d);
    d.human = 0;
    d.grid = d.localPlayer = driverCount;
    ++driverCount;
  }
  // Computer drivers: the roster's, or substitute drivers where it has none left.
  addComputerDrivers(sections);
  if (driverCount > sections) {
    debugPrintf("%d drivers but %d vehicle sections: the drivers beyond them get no slot\n", driverCount, sections);
    driverCount = sections;
  }

  // Grid: in a series event the computer drivers by their truck's top
  // speed and the player last; otherwise the computer drivers by their
  // truck's top speed, then the local players.
  if (seriesEventFlag && !gHotLap.ghostActive && !gNetGame.isActive()) {
    sortSeriesGrid();
  } else if (!gHotLap.ghostActive && !gNetGame.isActive()) {
    // With computer trucks of top speed 90 and 110 and one player, the 110 gets grid 0, the 90
    // grid 1 and the player grid 2. Local players are found by localPlayer and not by human, since
    // in demo mode they are not marked human but must still be placed.
    int order[kMaxDrivers], count = 0;
    for (int n = 0; n < driverCount; ++n)
      if (!drivers[n].human && drivers[n].localPlayer >= localPlayerCount) order[count++] = n;
    std::stable_sort(order, order + count, [&](int a, int b) {
      return trucks[drivers[a].truck].topSpeed > trucks[drivers[b].truck].topSpeed;
    });
    int slot = 0;
    for (int k = 0; k < count; ++k) drivers[order[k]].grid = slot++;
    for (int n = 0; n < driverCount; ++n)
      if (drivers[n].localPlayer >= 0 && drivers[n].localPlayer < localPlayerCount) drivers[n].grid = slot++;
  }

  // From here on driver n drives vehicle n, and later loops over the vehicles see just those that
  // race.
  gSituation.vehicleCount = driverCount;
  // Every vehicle slot's truck models go, and the wheel and running-gear
  // models they shared: the trucks of this race load their own.
  releaseTruckModels();
  releaseTruckModelCaches();
  for (int n = 0; n < driverCount; ++n) {
    SDriverInfo& d = drivers[n];
    CVehicle& v = gSituation.vehicles[n];
    if (d.truck < 0 || d.truck >= truckCount) d.truck = 0;
    if (truckCount > 0) {
      v.setName(trucks[d.truck].fileName);
      setupTruck(&v, d.parts, d.partCount);
    }
    v.damageCode = 0;
    applyTuning(v, d);
    v.currentColor = d.colour;
    copyText(v.driverName, sizeof v.driverName, d.name);
    v.driverIndex = n;
    // Stays -1 for computer, remote and ghost vehicles; the finish cameras in the race loop go by
    // this number. The control codes given below are 0 for a computer driver, 1 for a person here,
    // 2 for another machine's driver and 3 for the ghost.
    v.localPlayer = -1;
    if (d.remote) {
      v.control = 2;
    } else if (d.human) {
      v.control = 1;
      v.localPlayer = d.localPlayer;
      // In a network race the first local player's truck is where its player's index puts it.
      if (d.localPlayer == 0) gPlayerVehicle = &v;
      if (currentProfile(0).truckType == 1) v.dirtiness = myTruck(d.localPlayer).dirtiness;
    } else {
      v.control = gHotLap.ghostActive && n == driverCount - 1 ? 3 : 0;
      v.dirtiness = 0.0f;
    }
  }
  // Checks that the grid slots are 0 to driverCount - 1 with none used twice. placeGrid uses them
  // as indices, so a wrong slot would read a bad position and a double one would put two trucks in
  // the same place.
  for (int n = 0; n < driverCount; ++n) {
    if (drivers[n].grid < 0 || drivers[n].grid >= driverCount)
      FATAL_ERROR_IN(kRaceErrorFile, "Grid %d = %d", n, drivers[n].grid);
    for (int m = 0; m < n; ++m)
      if (drivers[m].grid == drivers[n].grid)
        FATAL_ERROR_IN(kRaceErrorFile, "Duplicate grids, %d and %d = %d", m, n, drivers[n].grid);
  }
  placeGrid();
  startTrack = currentTrackIndex;
  startLapCount = lapCount;
  startRaceType = raceType;
  // Comes last, when the ghost's vehicle has its truck and its place on the grid.
  if (gHotLap.ghostActive && driverCount > 1) gHotLap.setupGhostVehicle();
}

void CRace::placeGrid() {
  if (driverCount <= 0) return;
  startPosition = gSituation.vehicles[0].wPos;
  startOrientation = gSituation.vehicles[0].wOrient;
  // The places are copied before any vehicle moves. With grids 1 and 0 two trucks swap places;
  // without the copies the first would take the second's position and the second would then read
  // that same position back.
  CVector positions[kMaxDrivers], orientations[kMaxDrivers];
  for (int n = 0; n < driverCount; ++n) {
    positions[n] = gSituation.vehicles[n].wPos;
    orientations[n] = gSituation.vehicles[n].wOrient;
  }
  for (int n = 0; n < driverCount; ++n) {
    CVehicle& v = gSituation.vehicles[n];
    v.wPos = positions[drivers[n].grid];
    v.wOrient = orientations[drivers[n].grid];
    // The matrix is derived from the angles and has to be renewed with them.
    v.orientation.setAngles(v.wOrient);
  }
}

// ---------------------------------------------------------------- results

void CRace::recordDriverResult(int driver, const CVehicle& v) {
  SDriverInfo& d = drivers[driver];
  clearDriverResult(d);
  // In scored races the score is kept in the first lap time, so bestLap carries points here and
  // higher is better. lapsDone is set to 1 because such a race counts no laps for the result.
  if (isScoredRaceType(raceType)) {
    d.lapsDone = 1;
    d.bestLap = v.lapTimes[0];
  } else {
    d.lapsDone = v.laps;
    // A time of 0 stands for not finished, and rankDrivers puts such drivers behind those with a
    // time.
    d.raceTime = v.finished ? getVehicleRaceTime(&v) : 0.0f;
    d.bestLap = v.fastestLap;
    d.averageLap = getAverageLapTime(&v);
  }
  d.hangTime = v.stats.longestAirTime;
  d.jumpLength = v.stats.longestJump;
  d.topSpeed = v.stats.topSpeed;
  d.averageSpeed = getAverageSpeed(&v);
  d.fullBrakeShare = getFullBrakeShare(&v);
  d.fullThrottleShare = getFullThrottleShare(&v);
  d.shortestLapDistance = v.stats.firstLapDistance;
  if (d.human && !d.remote && d.localPlayer >= 0 && d.localPlayer < localPlayerCount && v.laps >= 1) {
    SProfile& p = currentProfile(d.localPlayer);
    // Gives a profile its identity once, after a race in which its player completed at least one
    // lap. Both halves must be 0, so an existing identity is kept. Random numbers are mixed with
    // figures of this race, so that two profiles are unlikely to get the same one.
    if (p.identity[0] == 0 && p.identity[1] == 0) {
      CCrc first, second;
      first.addInt(randomNumber());
      first.addDouble(d.hangTime);
      first.addDouble(d.raceTime);
      first.addDouble(d.jumpLength);
      second.addInt(randomNumber());
      second.addDouble(d.topSpeed);
      second.addDouble(d.bestLap);
      second.addDouble(d.averageSpeed);
      p.identity[0] = int32_t(first.value);
      p.identity[1] = int32_t(second.value);
    }
  }
}

void CRace::rankByScore() {
  int order[kMaxDrivers];
  for (int i = 0; i < driverCount; ++i) order[i] = i;
  // Highest score first, and equal scores keep their slot order: 120, 300 and 120 give places 2, 1
  // and 3.
  std::stable_sort(order, order + driverCount, [&](int a, int b) { return drivers[a].bestLap > drivers[b].bestLap; });
  for (int k = 0; k < driverCount; ++k) drivers[order[k]].place = k + 1;
}

void CRace::rankDrivers() {
  // A driver with a time goes ahead of one without; of two with times, more
  // laps first, then the shorter time. Drivers alike on all of that keep
  // their slot order (a stable sort: swapping a faster driver forward past
  // two equal ones would turn them round).
  const int count = std::clamp(driverCount, 0, kMaxDrivers);
  int order[kMaxDrivers];
  for (int i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order, order + count, [this](int ia, int ib) {
    const SDriverInfo& a = drivers[ia];
    const SDriverInfo& b = drivers[ib];
    // (a time that is not a number counts as none, so that the order stays an order)
    const bool aTimed = a.raceTime != 0.0f && std::isfinite(a.raceTime);
    const bool bTimed = b.raceTime != 0.0f && std::isfinite(b.raceTime);
    // If both lack a time the answer is false either way round, so they count as equal. Answering
    // true for both orders would break the sort's rules.
    if (!aTimed || !bTimed) return aTimed && !bTimed;
    return a.lapsDone > b.lapsDone || (a.lapsDone == b.lapsDone && a.raceTime < b.raceTime);
  });
  for (int k = 0; k < count; ++k) drivers[order[k]].place = k + 1;
}

void CRace::scoreSingleRace() {
  for (int n = 0; n < driverCount; ++n) {
    const int place = drivers[n].place;
    // Needs the places from rankDrivers. A place outside the table earns 0 points.
    drivers[n].points = place >= 1 && place <= kMaxDrivers ? kPlacePoints[place - 1] : 0;
  }
  // In a race of one lap the best lap is the race itself, so there is no extra prize for it.
  if (getLapCount() > 1) {
    // A driver without a completed lap has no best lap to compare.
    int best = -1;
    for (int n = 0; n < driverCount; ++n)
      if (drivers[n].bestLap > 0.0f && (best < 0 || drivers[n].bestLap < drivers[best].bestLap)) best = n;
    // Two drivers with the same best lap share nothing: neither gets the flag or the bonus.
    bool unique = best >= 0;
    for (int n = 0; n < driverCount && unique; ++n)
      if (n != best && drivers[n].bestLap == drivers[best].bestLap) unique = false;
    if (unique) {
      drivers[best].bestLapFlag = 1;
      drivers[best].points += kBestLapBonus;
    }
  }
  // The record is this machine's player's: in a network race the first
  // driver may be another machine's.
  const int mine = findLocalPlayerDriver(0);
  if (mine >= 0 && mine < driverCount && drivers[mine].lapsDone >= getLapCount()) recordRaceResult(drivers[mine].place);
}

void CRace::collectResults() {
  const bool scored = isScoredRaceType(raceType);
  for (int n = 0; n < driverCount; ++n) {
    CVehicle& v = gSituation.vehicles[n];
    // A scored race ends by the clock and not at a finish line, so its vehicles are marked as
    // finished here.
    if (scored) v.finished = 1;
    recordDriverResult(n, v);
  }
  // A network race's results are the server's: each machine's own players'
  // scores are collected there and handed to every machine before the
  // places are given.
  if (gNetGame.isActive()) exchangeRaceResults(gNetGame);
  rankResults();
}

void CRace::rankResults() {
  const bool scored = isScoredRaceType(raceType);
  for (int n = 0; n < driverCount; ++n) {
    // Works from the figures in drivers[] alone, and clears old places and best lap flags first,
    // so it gives the same result however often it is called on them.
    drivers[n].place = 0;
    drivers[n].bestLapFlag = 0;
  }
  if (scored) {
    rankByScore();
  } else {
    rankDrivers();
    scoreSingleRace();
  }
  for (int t = 0; t < raceTeamCount && t < 2; ++t) {
    teamTotals[t] = 0.0f;
    for (int n = 0; n < driverCount; ++n)
      if (drivers[n].team == t) teamTotals[t] += scored ? drivers[n].bestLap : float(drivers[n].points);
  }
  // Done after the ranking, which still needed the time; before it, this would change the first
  // driver's place.
  if (driverCount > 0 && drivers[0].lapsDone < getLapCount()) drivers[0].raceTime = 0.0f;
}

void CRace::recordMyRaceResult(int player, int place) {
  SProfile& p = currentProfile(player);
  // Holds the last eight places, four bits for each, the newest in the lowest: a record of 0x21
  // and a third place give 0x213. A ninth place pushes the oldest out. The shift is done unsigned
  // because the top bit may be in use.
  p.raceRecord = int32_t(uint32_t(p.raceRecord) << 4 | uint32_t(place & 0xF));
}

void CRace::recordRaceResult(int place) { raceRecord = int32_t(uint32_t(raceRecord) << 4 | uint32_t(place & 0xF)); }

namespace {
// n counts back from the newest, so from 0x213 n = 1 gives 3 and n = 3 gives 2. A result of 0
// means no place recorded, or n outside 1 to 8.
int recordPlace(int record, int n) { return n < 1 || n > 8 ? 0 : int(uint32_t(record) >> (4 * (n - 1)) & 0xF); }
}  // namespace

int CRace::getMyRaceResult(int player, int n) { return recordPlace(currentProfile(player).raceRecord, n); }
int CRace::getRaceResult(int n) const { return recordPlace(raceRecord, n); }

// ---------------------------------------------------------------- the saved game

bool CRace::writeSavedGame(const char* path, char* error, int errorSize) {
  // Written beside its name and renamed at close: a failed save leaves the earlier file whole.
  COutStreamFile out;
  // Cleared first, so that a full-disk code found further down does not stem from an earlier call.
  errno = 0;
  if (!path || !out.open(path, "wt")) {
    formatText(error, size_t(errorSize), "Cannot open file %s - %s %s", path ? path : "", translateMessage("The file could not be saved."),
               translateMessage("Please try a different name or drive."));
    return false;
  }
  const STrackInfo* track = currentTrackInfo();
  // readSavedGame takes these lines by position: signature, own truck, track, laps and driver
  // count, then three lines for each driver, the weather and the situation. A line added here
  // needs its match there.
  bool ok = streamPrintf(&out, "%s\n%s\n%d\n%d\n%d\n", kSavedGameSignature, myTruck(0).fileName,
                         track ? currentTrackIndex : -1, lapCount, driverCount) >= 0;
  for (int n = 0; ok && n < driverCount; ++n) {
    const int truck = drivers[n].truck >= 0 && drivers[n].truck < truckCount ? drivers[n].truck : -1;
    ok = streamPrintf(&out, "%s\n%d\n%g\n", truck >= 0 ? trucks[truck].fileName : "", drivers[n].tireCut,
                      double(drivers[n].transferGear)) >= 0;
  }
  ok = ok && streamPrintf(&out, "%d\n", gWeather.type) >= 0;
  // The situation follows with every vehicle's race progress.
  gWritingSavedGame = 1;
  ok = ok && writeSituation(&gSituation, &out);
  gWritingSavedGame = 0;
  // Read before the file is closed, since closing may change errno. The close stands first in the
  // condition below so that it runs even when a write has failed.
  const bool full = errno == ENOSPC;
  if (!out.close() || !ok) {
    if (full || errno == ENOSPC)
      formatText(error, size_t(errorSize), "Disk full trying to save file %s - %s %s", path,
                 translateMessage("The file could not be saved because the disk is full."),
                 translateMessage("Please try a different drive."));
    else
      formatText(error, size_t(errorSize), "Cannot open file %s - %s %s", path, translateMessage("The file could not be saved."),
                 translateMessage("Please try a different name or drive."));
    return false;
  }
  return true;
}

// A file that cannot be opened or has the wrong signature is a fatal error, while bad contents
// return false with a message in error.
bool CRace::readSavedGame(const char* path, int readSituationState, char* error, int errorSize) {
  CInStreamFile in;
  if (!path || !in.open(path, false)) FATAL_ERROR_IN(kRaceErrorFile, "Cannot open file %s", path ? path : "");
  char line[256] = "";
  auto next = [&]() {
    line[0] = 0;
    return streamReadLine(&in, line, sizeof line) >= 0;
  };
  next();
  if (std::strcmp(line, kSavedGameSignature) != 0) {
    in.close();
    FATAL_ERROR_IN(kRaceErrorFile, "Invalid saved game version string %s", line);
  }
  bool ok = next();
  // Truck names resolve through the truck list or the file is refused.
  const int mine = findTruck(line);
  int trackIndex = -1, laps = 0, count = 0, weather = 0;
  // The chain stops at the first failure, so later values are not parsed from a wrong line. The
  // limit on count protects driverTrucks.
  ok = ok && mine >= 0 && next() && std::sscanf(line, "%d", &trackIndex) == 1 && next() &&
       std::sscanf(line, "%d", &laps) == 1 && next() && std::sscanf(line, "%d", &count) == 1 && count >= 0 &&
       count <= kMaxDrivers;
  int driverTrucks[kMaxDrivers] = {};
  for (int n = 0; ok && n < count; ++n) {
    // The two lines after the truck name are read past to stay in step with the three lines
    // written for each driver.
    ok = next() && (driverTrucks[n] = findTruck(line)) >= 0 && next() && next();
  }
  ok = ok && next() && std::sscanf(line, "%d", &weather) == 1 && weather >= 0 && weather <= 3;
  if (!ok) {
    in.close();
    formatText(error, size_t(errorSize), "%s: a truck is not listed or a value is malformed", path);
    return false;
  }
  if (readSituationState) {
    // The situation's state replaces the level in play.
    gSituation.reset(0);
    char reason[512] = "";
    if (!tryReadSituation(&gSituation, &in, reason, sizeof reason)) {
      in.close();
      formatText(error, size_t(errorSize), "%s: %s", path, reason);
      return false;
    }
  }
  in.close();
  for (int i = 0; i < truckCount; ++i) trucks[i].useTag = 0;
  for (int n = 0; n < count; ++n) trucks[driverTrucks[n]].useTag = 1;
  // Set last, so that the player's truck keeps tag 2 even when another driver uses the same one.
  trucks[mine].useTag = 2;
  gWeather.setWeather(weather);
  copyText(savedGameName, sizeof savedGameName, path);
  return true;
}
