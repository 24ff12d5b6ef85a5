#include "multiplayer/net_race_services.h"

#include "multiplayer/multiplayer_pages.h"
#include "net/net_protocol.h"
#include "net/net_services.h"
#include "race/category_names.h"
#include "race/game_message.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/race_loop.h"
#include "sim/vehicle.h"
#include "foundation/system/clock.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

bool validTruck(int truck) { return truck >= 0 && truck < gRace.truckCount; }
bool validTrack(int track) { return track >= 0 && track < gRace.trackCount; }

// The race object keeps one local player with a usable profile; while it
// has none (start-up) the network game sees no local player.
int raceLocalPlayerCount() {
  const int profile = gRace.localPlayerProfile;
  if (gRace.localPlayerCount < 1 || profile < 0 || profile >= gRace.profileCount) return 0;
  return gRace.localPlayerCount;
}

bool validLocal(int local) { return local >= 0 && local < raceLocalPlayerCount(); }

}  // namespace

void registerNetGameServices() {
  SNetGameServices s;
  s.localPlayerCount = raceLocalPlayerCount;
  s.localPlayerName = [](int l) -> const char* { return validLocal(l) ? gRace.currentProfile(l).name : ""; };
  s.localPlayerTruck = [](int l) {
    if (!validLocal(l)) return -1;
    const int truck = gRace.getMyTruck(l);
    return validTruck(truck) ? truck : -1;
  };
  s.localPlayerTruckType = [](int l) { return validLocal(l) ? gRace.getMyTruckType(l) : 0; };
  s.setLocalPlayerTruck = [](int l, int truck) {
    if (validLocal(l) && validTruck(truck)) gRace.setMyTruck(l, truck);
  };
  s.addLocalPlayer = [](int profile) { gRace.addLocalPlayer(profile); };
  s.removeLocalPlayer = [](int l) { gRace.deleteLocalPlayer(l); };

  s.truckCount = [] { return gRace.truckCount; };
  s.findTruck = [](const char* name) { return gRace.findTruck(name); };
  s.truckFileName = [](int t) -> const char* { return validTruck(t) ? gRace.trucks[t].fileName : ""; };
  s.truckModelName = [](int t) -> const char* { return validTruck(t) ? gRace.trucks[t].name : ""; };
  s.truckClass = [](int t) { return validTruck(t) ? gRace.trucks[t].quickClass : 0; };
  s.truckClassName = [](int truckClass) { return raceClassDisplayName(truckClass); };
  s.truckChecksum = [](int t) { return validTruck(t) ? int32_t(gRace.getTruckChecksum(t)) : int32_t(0); };

  s.trackCount = [] { return gRace.trackCount; };
  s.currentTrack = [] {
    const int track = gRace.getCurrentTrack();
    return validTrack(track) ? track : -1;
  };
  s.setCurrentTrack = [](int track) {
    if (validTrack(track)) gRace.setCurrentTrack(track);
  };
  s.findTrack = [](const char* name) { return gRace.findTrack(name); };
  s.trackFileName = [](int t) -> const char* { return validTrack(t) ? gRace.tracks[t].fileName : ""; };
  s.trackDisplayName = [](int t) -> const char* { return validTrack(t) ? gRace.tracks[t].displayName : ""; };
  s.trackChecksum = [](int t) { return validTrack(t) ? int32_t(gRace.getTrackChecksum(t)) : int32_t(0); };
  s.trackHasCourses = [](int t) { return validTrack(t) && gRace.tracks[t].aiAllowed != 0; };
  s.lapCount = [] { return gRace.getLapCount(); };
  // As the settings file allows: a server's count outside 1..20 is cut to it.
  s.setLapCount = [](int laps) { gRace.setLapCount(laps < 1 ? 1 : laps > kMaxLapCount ? kMaxLapCount : laps); };
  s.raceType = [] { return int(raceType); };
  s.isTimeLimitedRaceType = [](int type) { return isTimeLimitedRaceType(type) != 0; };
  s.raceTimeLimit = [] { return float(gRace.raceTimeLimit); };
  s.raceTimeRemaining = [] { return float(gRaceEndTimer) * kFrameUnit; };
  s.highestLapReached = [] {
    int highest = 0;
    for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i)
      if (CSituation::vehicles[i].laps > highest) highest = CSituation::vehicles[i].laps;
    return highest;
  };

  s.weather = [] { return int(gWeather.type); };
  s.timeOfDay = [] { return int(gWeather.timeOfDay); };
  s.setWeather = [](int type) {
    if (type >= 0 && type <= 3) gWeather.setWeather(type);
  };
  s.setTimeOfDay = [](int time) {
    if (time == 0 || time == 1) gWeather.setTimeOfDay(time);
  };
  s.weatherName = [](int type) { return type >= 0 && type <= 3 ? getWeatherName(unsigned(type)) : ""; };
  s.timeOfDayName = [](int time) { return time == 0 || time == 1 ? getTimeOfDayName(unsigned(time)) : ""; };

  s.postMessage = [](uint32_t type, const char* text, const char* sender) {
    if (gGameMessage) gGameMessage->addMessage(type, text, sender);
  };
  s.clearMessages = [] {
    if (gGameMessage) gGameMessage->clear();
  };
  s.flushKeys = netFlushKeys;
  s.leaveServerPage = drawLeaveServerScreen;
  s.leaveClientsPage = drawLeaveClientsScreen;
  setNetGameServices(s);

  setNetGameHooks(netProtocolHooks());
}
