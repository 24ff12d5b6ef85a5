#include "race/race.h"

#include <cstring>
#include <string>
#include <utility>

#include "foundation/config/ini_file.h"
#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "sim/parts_catalogue.h"
#include "sim/vehicle_stats.h"
#include "world/box_properties.h"

CRace gRace;
int lapCount = 3;
int newAI = 1;

void CRace::initProfileRecord(int playerNumber, SProfile& profile) {
  profile = SProfile{};
  formatText(profile.name, sizeof profile.name, "Player %d", playerNumber);
  profile.nameIsDefault = 1;
  profile.dash = 1;
  profile.finder = profile.map = profile.overlay = 1;
  profile.networkTutorialsOn = 1;
  profile.conversionUnits = 0;
  profile.views[0] = 1;
  profile.views[1] = 3;
  profile.views[2] = 4;
}

void CRace::init() {
  // The parts catalogue before any truck file: the trucks name their stock parts by code.
  loadParts(gPartsCatalogue);
  SStatsProfileHooks stats;
  stats.lapCount = []() { return gRace.getLapCount(); };
  stats.mileageFrozen = []() { return gRace.getMileageFrozen(); };
  setStatsProfileHooks(stats);
  currentTrack[0] = 0;
  roaming = 0;
  currentSeries = 0;
  currentEvent = 0;
  if (profileCount == 0) {
    initProfileRecord(1, profiles[0]);
    profileCount = 1;
  }
  if (localPlayerCount == 0) {
    localPlayerCount = 1;
    localPlayerProfile = 0;
  }
}

void CRace::kill() {}

int CRace::getLapCount() const { return lapCount > 1 ? lapCount : 1; }

void CRace::readRaceSettings(CIniFile& ini) {
  ini.getString("currentTrack", currentTrack, sizeof currentTrack);
  ini.getInt("lapCount", lapCount);
}

void CRace::writeRaceSettings(CIniFile& ini) {
  ini.setString("currentTrack", currentTrack);
  ini.setInt("lapCount", lapCount);
}

void CRace::readProfiles(CIniFile& ini) {
  int count = 0;
  int current = -1;
  ini.getInt("profileCount", count);
  ini.getInt("currentProfile", current);
  if (count < 0) count = 0;
  if (count > kMaxProfiles) count = kMaxProfiles;

  profileCount = 0;
  for (int i = 0; i < count; ++i) {
    char section[32];
    formatText(section, sizeof section, "Profile_%d", i);
    ini.setSection(section);
    SProfile& profile = profiles[profileCount++];
    initProfileRecord(1, profile);
    char name[kProfileNameSize] = "";
    ini.getString("name", name, sizeof name);
    if (name[0]) {
      copyText(profile.name, sizeof profile.name, name);
      profile.nameIsDefault = 0;
    }
  }

  if (current < 0 || current >= profileCount) current = -1;
  if (current < 0) {
    if (profileCount == 0) {
      initProfileRecord(1, profiles[0]);
      profileCount = 1;
    }
    current = 0;
  }
  localPlayerCount = 1;
  localPlayerProfile = current;
}

void CRace::writeProfiles(CIniFile& ini) {
  ini.setInt("profileCount", profileCount);
  ini.setInt("currentProfile", localPlayerProfile);
  for (int i = 0; i < profileCount; ++i) {
    char section[32];
    formatText(section, sizeof section, "Profile_%d", i);
    ini.setSection(section);
    ini.setString("name", profiles[i].name);
  }
}

SProfile& CRace::currentProfile(int player) {
  if (player < 0 || player >= localPlayerCount)
    FATAL_ERROR("currentProfile - invalid player index");
  if (localPlayerProfile < 0 || localPlayerProfile >= profileCount)
    FATAL_ERROR("currentProfile - current profile index is invalid");
  return profiles[localPlayerProfile];
}

int CRace::getMyConversionUnits(int player) { return currentProfile(player).conversionUnits; }

void CRace::setMyNetworkTutorialsOn(int player, int value) {
  currentProfile(player).networkTutorialsOn = value;
}

int CRace::getMyDash(int player) { return currentProfile(player).dash; }
void CRace::setMyDash(int player, int mode) { currentProfile(player).dash = mode; }
int CRace::getMyFinder(int player) { return currentProfile(player).finder; }
void CRace::setMyFinder(int player, int on) { currentProfile(player).finder = on; }
int CRace::getMyMap(int player) { return currentProfile(player).map; }
void CRace::setMyMap(int player, int on) { currentProfile(player).map = on; }
int CRace::getMyOverlay(int player) { return currentProfile(player).overlay; }
void CRace::setMyOverlay(int player, int on) { currentProfile(player).overlay = on; }

int CRace::getMyMoney(int player) { return currentProfile(player).money; }

namespace {

// A slot number of a profile's three view slots; anything else is the first.
int viewSlot(int slot) { return slot >= 0 && slot < 3 ? slot : 0; }

}  // namespace

int CRace::getMyView(int player, int slot) {
  const SProfile& profile = currentProfile(player);
  return profile.views[viewSlot(slot < 0 ? profile.lastView : slot)];
}

void CRace::setMyView(int player, int mode, int slot) {
  SProfile& profile = currentProfile(player);
  const int s = viewSlot(slot < 0 ? profile.currentViewSlot : slot);
  profile.views[s] = mode;
  profile.currentViewSlot = s;
  profile.lastView = s;
}

int CRace::nextMyView(int player) {
  SProfile& profile = currentProfile(player);
  profile.currentViewSlot = profile.currentViewSlot >= 2 ? 0 : viewSlot(profile.currentViewSlot + 1);
  return profile.views[profile.currentViewSlot];
}

int CRace::prevMyView(int player) {
  SProfile& profile = currentProfile(player);
  profile.currentViewSlot = profile.currentViewSlot <= 0 ? 2 : viewSlot(profile.currentViewSlot - 1);
  return profile.views[profile.currentViewSlot];
}

void CRace::setMyMoney(int player, int amount) { currentProfile(player).money = amount < 0 ? 0 : amount; }

int CRace::getMyTreasureFound(int player, const char* situationName) {
  const SProfile& profile = currentProfile(player);
  for (int i = 0; i < profile.treasureCount; ++i)
    if (sameBoxName(profile.treasureFound[i], situationName)) return 1;
  return 0;
}

void CRace::setMyTreasureFound(int player, const char* situationName) {
  SProfile& profile = currentProfile(player);
  if (getMyTreasureFound(player, situationName) || profile.treasureCount >= kMaxTreasures) return;
  copyText(profile.treasureFound[profile.treasureCount++], kTreasureNameSize, situationName);
}

void resetRaceSelection() {
  gRace.currentSeries = 0;
  gRace.currentEvent = 0;
}

void CRace::loadCurrentLiteLevelIntoMemory(const char* fileName) {
  std::string extension;
  splitPath(fileName ? fileName : "", nullptr, nullptr, nullptr, &extension);
  if (!fileName || compareExtensions(extension.c_str(), ".lte") != 0)
    FATAL_ERROR("CRace::loadCurrentLiteLevelIntoMemory - selected level '%s' is not a lite level",
                fileName ? fileName : "(null)");
  if (sameBoxName(liteLevelName, fileName)) return;
  if (!isPlainFileName(fileName) || std::strlen(fileName) >= sizeof liteLevelName)
    FATAL_ERROR("Can't open %s", fileName);
  const int32_t size = getFileSize("customtracks", fileName);
  if (size < 0) FATAL_ERROR("Can't open %s", fileName);
  if (size == 0) FATAL_ERROR("Can't access %s", fileName);
  if (size > kMaxLiteLevelSize) FATAL_ERROR("%s is too big! (max size is %d bytes)", fileName, kMaxLiteLevelSize);
  std::vector<uint8_t> bytes;
  if (!readWholeFile("customtracks", fileName, bytes) || int32_t(bytes.size()) != size)
    FATAL_ERROR("Error loading %s", fileName);
  liteLevelData = std::move(bytes);
  liteLevelSize = size;
  copyText(liteLevelName, sizeof liteLevelName, fileName);
}
