/*
 * Fills the race object at start-up and serves the lookups built on its truck list. init resets
 * the race state, hands out callbacks that read gRace, and then runs the loaders in an order that
 * lets later ones use earlier lists. loadTrucks passes each truck file through one shared vehicle,
 * and fillTruckInfo condenses that vehicle into a list entry, whose index the search, colour and
 * checksum methods share. The remaining methods move the track and lap count between the ini
 * section and the race, and report the race clock.
 */
#include "race/race.h"
#include "race/mission.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "foundation/config/ini_file.h"
#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/codecs.h"
#include "foundation/files/pod_file.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "race/category_names.h"
#include "sim/parts_catalogue.h"
#include "sim/simulation.h"
#include "sim/vehicle_stats.h"
#include "ui/editor_tools.h"
#include "ui/str_list.h"

CRace gRace;
int newAI = 1;

namespace {

// On success the name and file name point into gRace.trucks, not at copies, so they change when
// the list is reloaded. On a bad index the three outputs are left untouched.
bool truckAt(int index, const char** makeKey, const char** name, const char** fileName) {
  if (index < 0 || index >= gRace.truckCount) return false;
  const STruckInfo& truck = gRace.trucks[index];
  *makeKey = truckMakeName(truck.make);
  *name = truck.name;
  *fileName = truck.fileName;
  return true;
}

// The scratch vehicle that reads every truck file at start-up.
CVehicle& scratchVehicle() {
  // Created on first use and then reused, so values of the previous truck would remain unless the
  // caller resets it before each load.
  static std::unique_ptr<CVehicle> vehicle(new CVehicle);
  return *vehicle;
}

}  // namespace

CRace::CRace() = default;

void CRace::init() {
  currentTrackIndex = -1;
  currentSeries = currentEvent = seriesEventFlag = 0;
  savedGameName[0] = 0;
  teamCount = 0;
  seriesCount = 0;
  rosterCount = 0;
  rosterLoaded = 0;
  poolCount = 0;
  raceRecord = 0;
  severalLocalPlayers = roaming = qualifier = qualifierTeam = 0;
  raceTeamCount = 0;
  teamTotals[0] = teamTotals[1] = 0.0f;
  startPosition = startOrientation = CVector();

  // The callbacks capture nothing and go through gRace, so they serve the global object whichever
  // CRace runs init.
  SRaceLookups lookups;
  // A name no team has is no team (0).
  lookups.findTeam = [](const char* name) { return std::max(gRace.findTeam(name), 0); };
  lookups.teamName = [](int index) {
    return index >= 0 && index < gRace.teamCount ? static_cast<const char*>(gRace.teams[index].name) : "";
  };
  lookups.truckAt = truckAt;
  setRaceLookups(lookups);
  SStatsProfileHooks stats;
  stats.lapCount = []() { return gRace.getLapCount(); };
  stats.mileageFrozen = []() { return gRace.getMileageFrozen(); };
  stats.getOdometer = [](int player) { return gRace.getMyOdometer(player); };
  stats.setOdometer = [](int player, double miles) { gRace.setMyOdometer(player, miles); };
  stats.setDirtiness = [](int player, float dirt) { gRace.setMyDirtiness(player, dirt); };
  setStatsProfileHooks(stats);

  loadWorldTracks();
  loadTeams();
  loadParts(gPartsCatalogue);
  loadTrucks();
  // Incompatible-truck lines could match nothing before the truck list existed.
  rematchIncompatibleTrucks(gPartsCatalogue);
  // Series entries refer to tracks, trucks and parts by list index, so those lists must be filled
  // by now.
  loadSeries();
  gMissionManager.loadMissions();

  // init does not reset the profile or player counts, so profiles read earlier survive. One of
  // each must exist before currentProfile below, which is fatal without them.
  if (profileCount == 0) {
    initProfileRecord(1, profiles[0]);
    profileCount = 1;
  }
  if (localPlayerCount == 0) addLocalPlayer(-1);

  const SProfile& player = currentProfile(0);
  driverCount = 0;
  // Every slot, used or not, starts as a human with local player 0's tuning; driverCount stays 0
  // until a race is set up.
  for (SDriverInfo& driver : drivers) {
    driver = SDriverInfo{};
    driver.human = 1;
    driver.tireCut = player.tireCut;
    driver.springs = player.springs;
    driver.shocks = player.shocks;
    driver.transferGear = player.transferGear;
    driver.autoShift = player.autoShift;
    driver.handling = player.handling;
    driver.suspensionTravel = player.suspensionTravel;
    driver.brakeBalance = player.brakeBalance;
    driver.torqueSplit = player.torqueSplit;
    clearDriverResult(driver);
  }
  liteLevelName[0] = 0;
  liteLevelSize = 0;
  loadDrivers();
}

void CRace::kill() {}

void CRace::loadTrucks() {
  CStrList names;
  names.addFileNames("truck", "*.trk");
  truckCount = 0;
  for (int i = 0; i < names.getCount(); ++i) {
    // Tested only when another file is waiting: exactly 214 trucks load without a warning, and a
    // further file brings the warning and ends the loop.
    if (truckCount >= kMaxTrucks) {
      CEditorTools::warningBox("%s", translateMessage("Maximum number of trucks exceeded - discarding extra trucks"));
      break;
    }
    const char* listed = names.get(i);
    // Drops a leading folder, so "truck\a.trk" becomes "a.trk"; a name without a backslash is used
    // whole.
    const char* slash = std::strchr(listed, '\\');
    const char* fileName = slash ? slash + 1 : listed;
    // The entry is filled in place and counted only at the end of the loop, so a skipped file
    // leaves its slot to the next one.
    STruckInfo& info = trucks[truckCount];
    info = STruckInfo{};
    if (std::strlen(fileName) >= sizeof info.fileName) {
      CEditorTools::warningBox("Truck file name too long: %s", fileName);
      continue;
    }
    copyText(info.fileName, sizeof info.fileName, fileName);
    CVehicle& vehicle = scratchVehicle();
    vehicle.setName(info.fileName);
    vehicle.setDefaults();
    vehicle.loadDefinition();
    // Fitted before the summary is taken, so that the listed figures describe the truck with its
    // stock parts.
    vehicle.applyParts(vehicle.stockPartList, vehicle.numStockParts);
    fillTruckInfo(info, vehicle);
    info.useTag = 0;
    info.checksum = 0;
    // A truck without colours still counts one, the zeroed entry left by the reset above. The copy
    // stops at kMaxTruckColors but the count does not, so readers must check both limits.
    info.colourCount = vehicle.numColors > 0 ? vehicle.numColors : 1;
    for (int c = 0; c < vehicle.numColors && c < kMaxTruckColors; ++c) info.colours[c] = vehicle.colorList[c];
    info.stockPartCount = vehicle.numStockParts;
    for (int p = 0; p < vehicle.numStockParts && p < kMaxStockParts; ++p) info.stockParts[p] = vehicle.stockPartList[p];
    ++truckCount;
  }
}

void CRace::fillTruckInfo(STruckInfo& info, const CVehicle& v) {
  const bool custom = comparePodNames(v.truckModel, "Custom") == 0;
  copyText(info.name, sizeof info.name, custom ? v.truckName : v.truckModel);
  info.price = v.truckCost;
  info.quickClass = v.truckQuickClass;
  info.custom = custom ? 1 : 0;
  info.truckClass = findTruckClass(v.truckClass);
  info.make = findTruckMake(v.truckMake);
  info.modelYear = v.truckModelYear;
  info.length = v.truckLength;
  info.width = v.truckWidth;
  info.height = v.truckHeight;
  info.wheelbase = v.truckWheelbase;
  info.frontTrack = v.truckFrontTrack;
  info.rearTrack = v.truckRearTrack;
  info.engineType = v.eng.type;
  info.aspiration = v.eng.aspiration;
  info.displacement = v.eng.displacement;
  // An engine value of 300 is listed as 200; torque is scaled the same way.
  info.maxHP = v.eng.maxHP / 1.5f;
  info.maxHPRPM = v.eng.maxHPRPM;
  info.maxTorque = v.eng.maxTorque / 1.5f;
  info.maxTorqueRPM = v.eng.maxTorqueRPM;
  // The truck file holds its weight within range; parts may still add any amount.
  const float weight = v.dry_weight + v.faxle.axleWeight + v.raxle.axleWeight;
  // Converting a float outside the int range is undefined in C++, so such a weight becomes 0. NaN
  // fails both comparisons and also gives 0.
  info.weight = weight > -2147483648.0f && weight < 2147483648.0f ? int(weight) : 0;
  info.driveType = v.drive_type;
  info.transmissionType = v.xm.type != 0 ? 1 : 0;
  info.finalDrive = v.xm.final_drive;
  info.rearTorquePct = v.raxle.torque_pct;
  info.acceleration = v.truckAcceleration;
  info.topSpeed = v.truckTopSpeed;
  info.handling = v.truckHandling;
  info.teamRequirement = v.teamRequirement;
}

int CRace::findTruck(const char* fileName) const {
  if (!fileName) return -1;
  for (int i = 0; i < truckCount; ++i)
    if (comparePodNames(trucks[i].fileName, fileName) == 0) return i;
  return -1;
}

namespace {
// Runs parallel to gRace.trucks, with the same index.
int64_t gTruckChecksumTime[kMaxTrucks];  // calendar seconds of each truck's last reading
}

int CRace::getTruckChecksum(int truck) {
  if (truck < 0 || truck >= truckCount)
    FATAL_ERROR_IN(kRaceErrorFile, "CRace::getTruckChecksum - invalid truck index: %d", truck);
  STruckInfo& info = trucks[truck];
  const int64_t now = int64_t(std::time(nullptr));
  // A reading made at second 1000 still serves at 1060 and is dropped at 1061.
  if (gTruckChecksumTime[truck] + 60 < now) info.checksum = 0;
  if (info.checksum != 0) return info.checksum;
  gTruckChecksumTime[truck] = now;
  CCrc crc;
  // The checksum is still 0 here, so an unreadable file is tried again on the next call, without
  // waiting out the minute.
  if (!crc.addNamedFile("truck", info.fileName)) return 0;
  // 0 means "not computed", so a genuine CRC of 0 is stored as 1.
  info.checksum = crc.value == 0 ? 1 : int32_t(crc.value);
  return info.checksum;
}

int CRace::findPart(const char* code) const { return code ? gPartsCatalogue.findPart(code) : -1; }

int CRace::findClosestTruckColor(int truck, const SVehicleColor& colour) const {
  if (truck < 0 || truck >= truckCount)
    FATAL_ERROR_IN(kRaceErrorFile, "CRace::findClosestTruckColor - invalid truck index");
  const STruckInfo& info = trucks[truck];
  float best = 1e30f;
  int found = 0;
  for (int i = 0; i < info.colourCount && i < kMaxTruckColors; ++i) {
    const float dr = info.colours[i].rgb[0] - colour.rgb[0];
    const float dg = info.colours[i].rgb[1] - colour.rgb[1];
    const float db = info.colours[i].rgb[2] - colour.rgb[2];
    // Squared distance weighted by how bright each channel looks: a difference of 0.1 costs 0.0059
    // in green, 0.003 in red and 0.0011 in blue. On a tie the lower index wins.
    const float distance = 0.3f * dr * dr + 0.59f * dg * dg + 0.11f * db * db;
    if (distance < best) {
      best = distance;
      found = i;
    }
  }
  return found;
}

void CRace::markLocalPlayerTrucks() {
  // During a network game the tags are left as they are.
  if (gNetGame.isActive()) return;
  for (int i = 0; i < truckCount; ++i) trucks[i].useTag = 0;
  for (int player = 0; player < localPlayerCount; ++player) {
    const int truck = getMyTruck(player);
    // Player 0 gives tag 2, player 1 gives 3; when two players share a truck, the later one's tag
    // stays.
    if (truck >= 0 && truck < truckCount) trucks[truck].useTag = 2 + player;
  }
}

void CRace::setLapCount(int laps) {
  // An unchanged count returns early, so the network game is notified only of real changes.
  if (laps == lapCount) return;
  lapCount = laps;
  if (gNetGame.role == 1) gNetGame.localSettingsChanged();
}

int CRace::getLapCount() const { return raceLapCount(); }

void CRace::readRaceSettings(CIniFile& ini) {
  char name[100] = "";
  ini.getString("currentTrack", name, sizeof name);
  const int index = findTrack(name);
  // An unknown track name keeps the current track.
  if (index >= 0) setCurrentTrack(index);
  int laps = lapCount;
  ini.getInt("lapCount", laps);
  // A lap count outside the vehicles' lap slots keeps the value it had.
  if (laps >= 1 && laps <= kMaxLapCount) lapCount = laps;
  else if (laps != lapCount) debugPrintf("lapCount %d is outside 1..%d; kept %d\n", laps, kMaxLapCount, lapCount);
}

void CRace::writeRaceSettings(CIniFile& ini) {
  const STrackInfo* track = currentTrackInfo();
  ini.setString("currentTrack", track ? track->fileName : "");
  ini.setInt("lapCount", lapCount);
}

float CRace::getRaceTime() const {
  // A start time of 0 or less counts as not started. With a start at 30 and the clock at 95, the
  // result is 65.
  if (raceStartTime <= 0.0f) return 0.0f;
  return racetime - raceStartTime;
}

void resetRaceSelection() {
  gRace.currentSeries = 0;
  gRace.currentEvent = 0;
}
