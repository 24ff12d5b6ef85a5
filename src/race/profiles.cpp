// Player profiles: the table of 20 beside the race object, their sections
// "Profile_%d" of the settings file, the integrity token of the money, and
// the local player that races with one of them.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/config/ini_file.h"
#include "foundation/config/settings.h"
#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "foundation/files/pod_file.h"
#include "foundation/io/codecs.h"
#include "foundation/io/streams.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "race/race.h"
#include "race/mission.h"
#include "scene/view.h"
#include "sim/parts_catalogue.h"
#include "world/box_properties.h"

namespace {

constexpr uint32_t kMoneyMask = 0x6D2B79F5u;
constexpr int kMoneyRotation = 11;
constexpr int kTokenSize = 20;
constexpr int kTokenTextSize = 100;  // at most 99 characters
constexpr int kIniValueSize = 256;
constexpr const char* kDefaultTruck = "frsc43.trk";

uint32_t rotateLeft(uint32_t v, int n) { return v << n | v >> (32 - n); }

void putWord(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
}
uint32_t getWord(const uint8_t* in) {
  return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

void defaultTruck(SProfileTruck& truck, int playerIndex) {
  truck = SProfileTruck{};
  const int index = gRace.findTruck(kDefaultTruck);
  const int chosen = index >= 0 ? index : 0;
  copyText(truck.fileName, sizeof truck.fileName,
           index >= 0 ? kDefaultTruck : gRace.truckCount > 0 ? gRace.trucks[0].fileName : kDefaultTruck);
  truck.truckIndex = gRace.truckCount > 0 ? chosen : -1;
  truck.colour.rgb[2] = playerIndex % 2 == 1 ? 255.0f : 0.0f;
}

// A tuning value: 0..1, anything else (not-a-number and the infinities too) is 0.5.
float unitValue(CIniFile& ini, const char* key, float value) {
  ini.getFloat(key, value);
  return value >= 0.0f && value <= 1.0f ? value : 0.5f;
}

// The file a profile is read from, for messages.
const char* settingsName(const CIniFile& ini) {
  const char* name = ini.getFilename();
  return name && name[0] ? name : "the settings";
}

// A paint component (0..255) of a truck key; any other value, not-a-number
// and the infinities included, is refused and the component keeps its value.
void readColourComponent(CIniFile& ini, const char* key, float& component) {
  float value = component;
  ini.getFloat(key, value);
  if (value >= 0.0f && value <= 255.0f) {
    component = value;
    return;
  }
  debugPrintf("%s: %s=%g is not a colour component 0..255; %g kept\n", settingsName(ini), key, double(value),
              double(component));
}

// A colour component as the cash check takes it: its whole part, 0 for a
// value no integer holds.
int32_t colourWord(float c) { return c > -2147483648.0f && c < 2147483648.0f ? int32_t(c) : 0; }

void readTruck(CIniFile& ini, const char* prefix, int index, SProfileTruck& truck) {
  char key[64], value[kIniValueSize];
  auto name = [&](const char* field) {
    formatText(key, sizeof key, "%s_%d_%s", prefix, index, field);
    return key;
  };
  value[0] = 0;
  ini.getString(name("Name"), value, sizeof value);
  // Only a name of the truck list is kept (relinkProfileTrucks); no path comes from the file.
  if (std::strlen(value) < sizeof truck.fileName) copyText(truck.fileName, sizeof truck.fileName, value);
  else truck.fileName[0] = 0;
  readColourComponent(ini, name("ColorR"), truck.colour.rgb[0]);
  readColourComponent(ini, name("ColorG"), truck.colour.rgb[1]);
  readColourComponent(ini, name("ColorB"), truck.colour.rgb[2]);
  // Dirt is 0 (clean) to 1, as the truck carries it.
  float dirt = truck.dirtiness;
  ini.getFloat(name("Dirtiness"), dirt);
  if (dirt >= 0.0f && dirt <= 1.0f) truck.dirtiness = dirt;
  else debugPrintf("%s: %s=%g is refused; %g kept\n", settingsName(ini), key, double(dirt), double(truck.dirtiness));
  int odometer = int(truck.odometer * 100.0 + 0.5);
  readSettingInt(ini, name("Odometer"), odometer, 0, INT_MAX);
  truck.odometer = double(odometer) / 100.0;
  int count = 0;
  ini.getInt(name("PartCount"), count);
  // A truck holds at most kMaxParts entries, and no more keys are looked at.
  if (count > kMaxParts) {
    debugPrintf("%s: %s=%d is more than a truck holds; %d read\n", settingsName(ini), key, count, kMaxParts);
    count = kMaxParts;
  }
  truck.partCount = 0;
  for (int i = 0; i < count && truck.partCount < kMaxParts; ++i) {
    char partKey[64];
    formatText(partKey, sizeof partKey, "%s_%d", name("Part"), i);
    value[0] = 0;
    ini.getString(partKey, value, sizeof value);
    char code[kPartCodeSize] = "";
    int installed = -1;
    if (!value[0] || std::sscanf(value, "%31s %d", code, &installed) != 2 || installed < 0) continue;
    const int part = gRace.findPart(code);
    if (part < 0) continue;
    truck.parts[truck.partCount][0] = part;
    truck.parts[truck.partCount][1] = installed;
    ++truck.partCount;
  }
}

void writeTruck(CIniFile& ini, const char* prefix, int index, const SProfileTruck& truck) {
  char key[64];
  auto name = [&](const char* field) {
    formatText(key, sizeof key, "%s_%d_%s", prefix, index, field);
    return key;
  };
  ini.setString(name("Name"), truck.fileName);
  ini.setFloat(name("ColorR"), truck.colour.rgb[0]);
  ini.setFloat(name("ColorG"), truck.colour.rgb[1]);
  ini.setFloat(name("ColorB"), truck.colour.rgb[2]);
  ini.setFloat(name("Dirtiness"), truck.dirtiness);
  ini.setInt(name("Odometer"), int(truck.odometer * 100.0 + 0.5));
  ini.setInt(name("PartCount"), truck.partCount);
  for (int i = 0; i < truck.partCount; ++i) {
    char partKey[64], value[64];
    formatText(partKey, sizeof partKey, "%s_%d", name("Part"), i);
    const int part = truck.parts[i][0];
    formatText(value, sizeof value, "%s %d",
               part >= 0 && part < gPartsCatalogue.partCount ? gPartsCatalogue.parts[part].code : "", truck.parts[i][1]);
    ini.setString(partKey, value);
  }
}

void addTruckToCrc(CCrc& crc, const SProfileTruck& truck) {
  crc.addStringNoCase(truck.fileName);
  crc.addDouble(truck.odometer);
  for (float c : truck.colour.rgb) crc.addInt(colourWord(c));
  crc.addInt(truck.partCount);
  for (int i = 0; i < truck.partCount; ++i) {
    const int part = truck.parts[i][0];
    crc.addString(part >= 0 && part < gPartsCatalogue.partCount ? gPartsCatalogue.parts[part].code : "");
    crc.addInt(truck.parts[i][1]);
  }
}

uint32_t careerCheck(const SProfile& p) {
  CCrc crc;
  crc.addInt(p.money);
  crc.addInt(p.truckType);
  addTruckToCrc(crc, p.stockTruck);
  for (int i = 0; i < p.careerCount; ++i) addTruckToCrc(crc, p.careerTrucks[i]);
  if (p.customCount) addTruckToCrc(crc, p.customTruck);
  for (const auto& series : p.seriesProgress) crc.addInt(series.eventsDone);
  for (int done : p.seriesCompleted) crc.addInt(done);
  for (int done : p.missionCompleted) crc.addInt(done);
  crc.addInt(p.identity[0]);
  crc.addInt(p.identity[1]);
  crc.addString(p.treasure);
  return crc.value;
}


// Whether the key is in the ini's current section (with any value).
bool storedKey(CIniFile& ini, const char* key) {
  char value[4] = "\n";  // no stored value holds a line end
  ini.getString(key, value, sizeof value);
  return std::strcmp(value, "\n") != 0;
}

// The key's value when it is stored as a number.
bool storedNumber(CIniFile& ini, const char* key, int& number) {
  char text[32] = "";
  ini.getString(key, text, sizeof text);
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text) return false;
  number = value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : int(value);
  return true;
}

// The keys every save of a profile writes, whatever the profile holds.
constexpr const char* kProfileKeys[] = {
    "WARNING", "name", "email", "curTruckType", "curCareerTruck", "stt_0_Name", "stt_0_ColorR", "stt_0_ColorG",
    "stt_0_ColorB", "stt_0_Dirtiness", "stt_0_Odometer", "stt_0_PartCount", "careerTruckCount", "customTruckCount",
    "tireCut", "springs", "shocks", "transferGear", "suspensionTravel", "brakeBalance", "torqueSplit", "autoShift",
    "handling", "finder", "map", "dash", "view1", "view2", "view3", "lastView", "networkTutorialsOn", "overlay",
    "conversionUnits", "aiDifficulty", "raceRecord", "team", "seriesCount", "racingTeamCount", "missionCount",
    "missionULCount", "treasure", "cash"};

// Whether the current section holds any of them.
bool holdsAnyProfileKey(CIniFile& ini) {
  for (const char* key : kProfileKeys)
    if (storedKey(ini, key)) return true;
  return false;
}

// Whether the current section holds a profile that can be read: something
// of a profile, and, when the game saved it (its cash token is there), the
// two keys its first save put at the section's end: a file cut inside the
// profile has lost those.
bool holdsWholeProfile(CIniFile& ini) {
  if (!holdsAnyProfileKey(ini)) return false;
  return !storedKey(ini, "cash") || (storedKey(ini, "WARNING") && storedKey(ini, "name"));
}

}  // namespace

int encodeMoney(int amount) { return int32_t(rotateLeft(uint32_t(amount) ^ kMoneyMask, kMoneyRotation)); }
int decodeMoney(int stored) { return int32_t(rotateLeft(uint32_t(stored), 32 - kMoneyRotation) ^ kMoneyMask); }

void CRace::initProfileRecord(int playerNumber, SProfile& profile) const {
  profile = SProfile{};
  formatText(profile.name, sizeof profile.name, translateFormat("Player %d", kProfileNameSize - 1), playerNumber);
  profile.nameIsDefault = 1;
  profile.stockCount = 1;
  defaultTruck(profile.stockTruck, playerNumber - 1);
  profile.tireCut = 1;
  profile.springs = profile.shocks = profile.transferGear = 0.5f;
  profile.autoShift = 1;
  profile.handling = profile.suspensionTravel = profile.brakeBalance = profile.torqueSplit = 0.5f;
  profile.money = encodeMoney(kStartingMoney);
  profile.dash = 1;
  profile.finder = profile.map = profile.overlay = 1;
  profile.views[0] = 1;
  profile.views[1] = 3;
  profile.views[2] = 4;
  profile.networkTutorialsOn = 1;
  profile.aiDifficulty = 2;
  std::memset(profile.treasure, '0', kMaxTreasures);
  profile.treasure[kMaxTreasures] = 0;
}

// ---------------------------------------------------------------- the token

void CRace::writeProfileToken(const SProfile& profile, char* out, int size) const {
  uint8_t plain[kTokenSize];
  const uint32_t seed = uint32_t(randomNumber()) << 16 ^ uint32_t(randomNumber());
  // The seed first and in the clear; then check, second identity, money, first identity.
  putWord(plain, seed);
  putWord(plain + 4, careerCheck(profile));
  putWord(plain + 8, uint32_t(profile.identity[1]));
  putWord(plain + 12, uint32_t(decodeMoney(profile.money)));
  putWord(plain + 16, uint32_t(profile.identity[0]));
  uint8_t coded[kTokenSize];
  std::memcpy(coded, plain, 4);
  CCheesyCipher cipher(CCheesyCipher::kEncode, seed);
  int32_t inSize = kTokenSize - 4, outSize = kTokenSize - 4;
  cipher.processMemory(plain + 4, inSize, coded + 4, outSize, true);
  char text[kTokenTextSize] = "";
  CAsciiArmor armour;
  int32_t armourIn = kTokenSize, armourOut = kTokenTextSize - 1;
  armour.processMemory(coded, armourIn, text, armourOut, true);
  text[kTokenTextSize - 1 - armourOut] = 0;
  copyText(out, size_t(size), text);
}

bool CRace::readProfileToken(const char* text, SProfile& profile, int& money) const {
  if (!text) return false;
  uint8_t coded[kTokenSize + 8] = {};
  CAsciiUnarmor unarmour;
  int32_t inSize = int32_t(std::strlen(text)), outSize = int32_t(sizeof coded);
  unarmour.processMemory(text, inSize, coded, outSize, true);
  if (int32_t(sizeof coded) - outSize != kTokenSize) return false;
  uint8_t plain[kTokenSize];
  std::memcpy(plain, coded, 4);
  CCheesyCipher cipher(CCheesyCipher::kDecode, getWord(coded));
  int32_t cipherIn = kTokenSize - 4, cipherOut = kTokenSize - 4;
  cipher.processMemory(coded + 4, cipherIn, plain + 4, cipherOut, true);
  if (cipherOut != 0) return false;
  const int32_t amount = int32_t(getWord(plain + 12));
  if (amount < 0 || amount > kMaxTokenMoney) return false;
  profile.identity[1] = int32_t(getWord(plain + 8));
  profile.identity[0] = int32_t(getWord(plain + 16));
  money = amount;
  return true;
}

// ---------------------------------------------------------------- sections

SProfileReadReport CRace::readProfiles(CIniFile& ini) {
  SProfileReadReport report;
  ini.beginUpdate();  // the file is read once for every profile
  int count = 0;
  int current = -1;
  const bool listed = storedNumber(ini, "profileCount", count);
  ini.getInt("currentProfile", current);
  if (count < 0) count = 0;
  if (count > kMaxProfiles) count = kMaxProfiles;
  const std::string players = ini.getSection() ? ini.getSection() : "";

  profileCount = 0;
  localPlayerCount = 0;
  localPlayerProfile = -1;
  int loadedAs = -1;  // the index the current profile is loaded at
  for (int i = 0; i < count; ++i) {
    char section[32];
    formatText(section, sizeof section, "Profile_%d", i);
    ini.setSection(section);
    if (!holdsWholeProfile(ini)) {
      debugPrintf("%s: [%s] is missing or cut short; the profile is not loaded\n", settingsName(ini), section);
      report.refused[report.refusedCount++] = i;
      continue;
    }
    if (i == current) loadedAs = profileCount;
    if (readProfile(-1, ini) > 0) report.seriesUnreadable[report.seriesUnreadableCount++] = i;
  }
  if (!listed) {
    ini.setSection("Profile_0");
    report.listUnreadable = holdsAnyProfileKey(ini);
    if (report.listUnreadable)
      debugPrintf("%s: profile sections without a readable profile count in [%s]\n", settingsName(ini), players.c_str());
  }
  ini.setSection(players.c_str());
  ini.endUpdate();

  current = loadedAs;
  localPlayerCount = 1;
  if (current < 0) {
    if (profileCount == 0) {
      initProfileRecord(1, profiles[0]);
      profileCount = 1;
    }
    current = 0;
  }
  localPlayerProfile = -1;
  selectProfile(0, current);
  return report;
}

void CRace::writeProfiles(CIniFile& ini) {
  ini.beginUpdate();
  ini.setInt("profileCount", profileCount);
  ini.setInt("currentProfile", localPlayerProfile);
  const std::string players = ini.getSection() ? ini.getSection() : "";
  for (int i = 0; i < profileCount; ++i) {
    char section[32];
    formatText(section, sizeof section, "Profile_%d", i);
    ini.setSection(section);
    writeProfile(i, ini);
  }
  ini.setSection(players.c_str());
  ini.endUpdate();
}

namespace {

// The series name of a "Series_%d" entry: its first word, at most size - 1
// characters; cursor moves past it. False when there is none.
bool seriesWord(const char*& cursor, char* out, size_t size) {
  while (*cursor == ' ' || *cursor == '\t') ++cursor;
  size_t n = 0;
  while (cursor[n] && cursor[n] != ' ' && cursor[n] != '\t') ++n;
  if (n == 0) return false;
  const size_t kept = std::min(n, size - 1);
  std::memcpy(out, cursor, kept);
  out[kept] = 0;
  cursor += n;
  return true;
}

// Reads up to count whole numbers from cursor into out as " %d" reads them
// one after another: blanks before each, then its digits; text after a
// number's digits is where the next number is looked for. Stops at the
// first that is not a number, or not of int's range. Returns how many were read.
int seriesNumbers(const char*& cursor, int* out, int count) {
  int read = 0;
  while (read < count) {
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(cursor, &end, 10);
    if (end == cursor || errno == ERANGE || v < INT_MIN || v > INT_MAX) break;
    out[read++] = int(v);
    cursor = end;
  }
  return read;
}

}  // namespace

int CRace::readProfile(int index, CIniFile& ini) {
  if (index == -1) {
    if (profileCount >= kMaxProfiles) FATAL_ERROR_IN(kRaceErrorFile, "Profile list full!");
    index = profileCount++;
  }
  if (index < 0 || index >= profileCount) FATAL_ERROR_IN(kRaceErrorFile, "CRace::readProfile - invalid index");
  SProfile& p = profiles[index];
  initProfileRecord(1, p);
  char value[kIniValueSize] = "";

  ini.getString("name", value, sizeof value);
  if (value[0]) {
    copyText(p.name, sizeof p.name, value);
    p.nameIsDefault = 0;
  }
  ini.getString("email", p.email, sizeof p.email);
  ini.getString("gameSpyPassword", p.gameSpyPassword, sizeof p.gameSpyPassword);
  readSettingInt(ini, "curTruckType", p.truckType, 0, 2);
  readSettingInt(ini, "curCareerTruck", p.currentCareer, 0, kMaxCareerTrucks - 1);
  readTruck(ini, "stt", 0, p.stockTruck);
  p.stockTruck.partCount = 0;
  ini.getInt("careerTruckCount", p.careerCount);
  if (p.careerCount < 0) p.careerCount = 0;
  if (p.careerCount > kMaxCareerTrucks) p.careerCount = kMaxCareerTrucks;
  for (int i = 0; i < p.careerCount; ++i) readTruck(ini, "crt", i, p.careerTrucks[i]);
  ini.getInt("customTruckCount", p.customCount);
  if (p.customCount != 1) p.customCount = 0;
  if (p.customCount == 1) {
    readTruck(ini, "cst", 0, p.customTruck);
    p.customTruck.partCount = 0;
  }
  readSettingInt(ini, "tireCut", p.tireCut, 0, 3);
  p.springs = unitValue(ini, "springs", p.springs);
  p.shocks = unitValue(ini, "shocks", p.shocks);
  p.transferGear = unitValue(ini, "transferGear", p.transferGear);
  p.suspensionTravel = unitValue(ini, "suspensionTravel", p.suspensionTravel);
  p.brakeBalance = unitValue(ini, "brakeBalance", p.brakeBalance);
  p.torqueSplit = unitValue(ini, "torqueSplit", p.torqueSplit);
  readSettingInt(ini, "autoShift", p.autoShift, 0, 1);
  p.handling = unitValue(ini, "handling", p.handling);
  readSettingInt(ini, "finder", p.finder, 0, 1);
  readSettingInt(ini, "map", p.map, 0, 1);
  readSettingInt(ini, "dash", p.dash, 0, 2);  // off, analog, digital
  readSettingInt(ini, "view1", p.views[0], kViewHood, kViewChaseBigFront, isViewMode);
  readSettingInt(ini, "view2", p.views[1], kViewHood, kViewChaseBigFront, isViewMode);
  readSettingInt(ini, "view3", p.views[2], kViewHood, kViewChaseBigFront, isViewMode);
  readSettingInt(ini, "lastView", p.lastView, 0, 2);
  readSettingInt(ini, "networkTutorialsOn", p.networkTutorialsOn, 0, 1);
  readSettingInt(ini, "overlay", p.overlay, 0, 1);
  readSettingInt(ini, "conversionUnits", p.conversionUnits, 0, 1);
  readSettingInt(ini, "aiDifficulty", p.aiDifficulty, kMinAIDifficulty, kMaxAIDifficulty);
  ini.getInt("raceRecord", p.raceRecord);  // every value is eight places of four bits
  value[0] = 0;
  ini.getString("team", value, sizeof value);
  p.team = value[0] ? findRacingTeam(value) : 0;

  // Series progress: each "Series_%d" is read within its fields; a series the
  // list does not hold is skipped. A number of an entry that cannot be read is
  // its default (0) and the entry keeps its series; a stored line-up that
  // cannot be read is the one of no line-up, and a driver index that names
  // no driver (a roster driver 0..159, -1 the player, -2 a substitute) is -2,
  // the substitute driver's. Each such value is told in the debug output. An
  // entry that names no series or whose numbers cannot all be read is counted
  // for the caller: the save would not write what it held back.
  int unreadSeries = 0;
  int seriesCount = 0;
  // A count that is no number of series, or none at all beside entries,
  // still has its entries after it: every entry key there is is read, and
  // the profile is reported so that the file is kept before a save writes
  // what was read.
  const bool countStored = storedKey(ini, "seriesCount");
  const bool countRead = storedNumber(ini, "seriesCount", seriesCount);
  bool entriesStored = false;
  for (int i = 0; i < kMaxSeries && !countStored && !entriesStored; ++i) {
    char key[48];
    formatText(key, sizeof key, "Series_%d", i);
    entriesStored = storedKey(ini, key);
  }
  const bool noCount = countStored ? !countRead || seriesCount < 0 || seriesCount > kMaxSeries : entriesStored;
  if (noCount) {
    if (countStored) {
      value[0] = 0;
      ini.getString("seriesCount", value, sizeof value);
      debugPrintf("Profile %s: seriesCount=%s is no count of series; every Series_%%d entry there is is read\n", p.name,
                  value);
    } else {
      debugPrintf("Profile %s: seriesCount is missing; every Series_%%d entry there is is read\n", p.name);
    }
    ++unreadSeries;
    seriesCount = kMaxSeries;
  } else if (!countRead) {
    seriesCount = 0;
  }
  // The series whose progress a readable entry gave: an unreadable entry of
  // the same series after it does not replace it.
  bool readableEntry[kMaxSeries] = {};
  for (int i = 0; i < seriesCount; ++i) {
    char key[48], series[32] = "";
    formatText(key, sizeof key, "Series_%d", i);
    if (noCount && !storedKey(ini, key)) continue;
    value[0] = 0;
    ini.getString(key, value, sizeof value);
    const char* cursor = value;
    if (!seriesWord(cursor, series, sizeof series)) {
      debugPrintf("Profile %s: %s=\"%s\" names no series; it is skipped\n", p.name, key, value);
      ++unreadSeries;
      continue;
    }
    int numbers[2] = {0, 0};
    const int readable = seriesNumbers(cursor, numbers, 2);
    if (readable < 2) ++unreadSeries;
    const int done = numbers[0], completed = numbers[1];
    char file[48];
    formatText(file, sizeof file, "%s.ini", series);
    int index = -1;
    for (int k = 0; k < this->seriesCount && index < 0; ++k)
      if (comparePodNames(this->series[k].fileName, file) == 0) index = k;
    const char* unread = readable == 0 ? "numbers" : "second number";
    if (index < 0) {
      if (readable < 2) debugPrintf("Profile %s: %s=\"%s\": its %s cannot be read\n", p.name, key, value, unread);
      debugPrintf("Profile %s: series %s is not listed; its progress is skipped\n", p.name, series);
      continue;
    }
    if (readable < 2 && readableEntry[index]) {
      debugPrintf("Profile %s: %s=\"%s\": its %s cannot be read; the entry is skipped and %s %d %d of an earlier "
                  "entry kept\n",
                  p.name, key, value, unread, series, p.seriesProgress[index].eventsDone, p.seriesCompleted[index]);
      continue;
    }
    if (readable < 2)
      debugPrintf("Profile %s: %s=\"%s\": its %s cannot be read; it is read as %s %d %d\n", p.name, key, value,
                  unread, series, std::clamp(done, 0, kMaxSeriesEvents), std::max(completed, 0));
    else
      readableEntry[index] = true;
    SProfile::SSeriesProgress& progress = p.seriesProgress[index];
    progress.eventsDone = std::clamp(done, 0, kMaxSeriesEvents);
    p.seriesCompleted[index] = std::max(completed, 0);
    // The line-up of the last event; without it the first slot is a roster
    // driver's (0) and every slot has no points. The points read as far as
    // they are numbers (the rest none); the driver indices only as a whole:
    // a line-up read in part would put roster driver 0 in every slot it
    // does not give.
    int lineup[kMaxDrivers] = {}, points[kMaxDrivers] = {};
    auto eight = [&](const char* format, int* out, bool whole) {
      formatText(key, sizeof key, format, i);
      value[0] = 0;
      ini.getString(key, value, sizeof value);
      if (!value[0]) return;
      const char* numbersAt = value;
      int v[kMaxDrivers] = {};
      const int got = seriesNumbers(numbersAt, v, kMaxDrivers);
      if (got != kMaxDrivers && whole) {
        debugPrintf("Profile %s: %s=\"%s\" is not %d numbers; it is not read\n", p.name, key, value, kMaxDrivers);
        return;
      }
      if (got != kMaxDrivers)
        debugPrintf("Profile %s: %s=\"%s\" holds %d of its %d numbers; the others are 0\n", p.name, key, value, got,
                    kMaxDrivers);
      for (int n = 0; n < got; ++n) out[n] = v[n];
    };
    eight("Series_%d_Driver_Indices", lineup, true);
    eight("Series_%d_Driver_Points", points, false);
    for (int n = 0; n < kMaxDrivers; ++n) {
      if (lineup[n] < -2 || lineup[n] >= kMaxRosterDrivers) {
        debugPrintf("Profile %s: Series_%d_Driver_Indices names driver %d in slot %d, who is none; -2 kept\n", p.name,
                    i, lineup[n], n);
        lineup[n] = -2;
      }
      progress.driverIndex[n] = lineup[n];
      progress.driverPoints[n] = points[n];
    }
  }
  // The standing with each racing team, by the team's name.
  for (int t = 0; t < this->teamCount && t < kMaxRacingTeams; ++t) {
    char key[64];
    formatText(key, sizeof key, "Team_%s", this->teams[t].name);
    float rating = p.teamRating[t];
    ini.getFloat(key, rating);
    p.teamRating[t] = std::isfinite(rating) ? std::clamp(rating, -1.0f, 1.0f) : 0.0f;
  }

  // Missions completed, and unlocked by the profile, by the missions' base names.
  const struct {
    const char* countKey;
    const char* key;
    int* flags;
  } missionLists[] = {{"missionCount", "Mission_%d", p.missionCompleted},
                      {"missionULCount", "MissionUL_%d", p.missionUnlocked}};
  for (const auto& list : missionLists) {
    int count = 0;
    ini.getInt(list.countKey, count);
    count = std::clamp(count, 0, kMaxMissions);
    for (int i = 0; i < count; ++i) {
      char key[48], file[kMaxPathLength];
      formatText(key, sizeof key, list.key, i);
      value[0] = 0;
      ini.getString(key, value, sizeof value);
      formatText(file, sizeof file, "%s.msn", value);
      const int mission = gMissionManager.findMission(file);
      if (mission >= 0 && mission < kMaxMissions) list.flags[mission] = 1;
    }
  }

  value[0] = 0;
  ini.getString("treasure", value, sizeof value);
  if (value[0] && std::strcmp(value, "0") != 0) copyText(p.treasure, sizeof p.treasure, value);

  value[0] = 0;
  ini.getString("cash", value, sizeof value);
  int money = 0;
  if (readProfileToken(value, p, money)) {
    p.money = encodeMoney(money);
  } else {
    debugPrintf("Profile %s: the cash token is missing or damaged; the money is set to %d\n", p.name, kFallbackMoney);
    p.money = encodeMoney(kFallbackMoney);
  }
  for (int player = 0; player < localPlayerCount; ++player)
    if (localPlayerProfile == index) relinkProfileTrucks(player);
  gNetGame.localSettingsChanged();
  return unreadSeries;
}

void CRace::writeProfile(int index, CIniFile& ini) {
  if (index < 0 || index >= profileCount) FATAL_ERROR_IN(kRaceErrorFile, "CRace::writeProfile - invalid index!");
  const SProfile& p = profiles[index];
  ini.setString("WARNING", "Do not edit this profile");
  ini.setString("name", p.name);
  ini.setString("email", p.email);
  // The presence password stays in the profile for this run only: it is
  // never stored in the clear, and one an older file held goes now.
  ini.setString("gameSpyPassword", nullptr);
  ini.setInt("curTruckType", p.truckType);
  ini.setInt("curCareerTruck", p.currentCareer);
  writeTruck(ini, "stt", 0, p.stockTruck);
  ini.setInt("careerTruckCount", p.careerCount);
  for (int i = 0; i < p.careerCount; ++i) writeTruck(ini, "crt", i, p.careerTrucks[i]);
  ini.setInt("customTruckCount", p.customCount);
  if (p.customCount == 1) writeTruck(ini, "cst", 0, p.customTruck);
  ini.setInt("tireCut", p.tireCut);
  ini.setFloat("springs", p.springs);
  ini.setFloat("shocks", p.shocks);
  ini.setFloat("transferGear", p.transferGear);
  ini.setFloat("suspensionTravel", p.suspensionTravel);
  ini.setFloat("brakeBalance", p.brakeBalance);
  ini.setFloat("torqueSplit", p.torqueSplit);
  ini.setInt("autoShift", p.autoShift);
  ini.setFloat("handling", p.handling);
  ini.setInt("finder", p.finder);
  ini.setInt("map", p.map);
  ini.setInt("dash", p.dash);
  ini.setInt("view1", p.views[0]);
  ini.setInt("view2", p.views[1]);
  ini.setInt("view3", p.views[2]);
  ini.setInt("lastView", p.lastView);
  ini.setInt("networkTutorialsOn", p.networkTutorialsOn);
  ini.setInt("overlay", p.overlay);
  ini.setInt("conversionUnits", p.conversionUnits);
  ini.setInt("aiDifficulty", p.aiDifficulty);
  ini.setInt("raceRecord", p.raceRecord);
  ini.setString("team", racingTeamName(p.team));
  auto seriesKept = [&](int i) { return p.seriesProgress[i].eventsDone > 0 || p.seriesCompleted[i] > 0; };
  int kept = 0;
  for (int i = 0; i < seriesCount && i < kMaxSeries; ++i) kept += seriesKept(i) ? 1 : 0;
  ini.setInt("seriesCount", kept);
  int written = 0;
  for (int i = 0; i < seriesCount && i < kMaxSeries; ++i) {
    const SProfile::SSeriesProgress& progress = p.seriesProgress[i];
    if (!seriesKept(i)) continue;
    char key[48], stem[32], text[160];
    copyText(stem, sizeof stem, series[i].fileName);
    if (char* dot = std::strrchr(stem, '.')) *dot = 0;
    formatText(key, sizeof key, "Series_%d", written);
    formatText(text, sizeof text, "%s %d %d", stem, progress.eventsDone, p.seriesCompleted[i]);
    ini.setString(key, text);
    if (progress.eventsDone > 0) {
      const int* lists[2] = {progress.driverIndex, progress.driverPoints};
      const char* formats[2] = {"Series_%d_Driver_Indices", "Series_%d_Driver_Points"};
      for (int l = 0; l < 2; ++l) {
        const int* v = lists[l];
        formatText(key, sizeof key, formats[l], written);
        formatText(text, sizeof text, "%d %d %d %d %d %d %d %d", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        ini.setString(key, text);
      }
    }
    ++written;
  }
  ini.setInt("racingTeamCount", teamCount);
  for (int t = 0; t < teamCount && t < kMaxRacingTeams; ++t) {
    char key[64];
    formatText(key, sizeof key, "Team_%s", teams[t].name);
    ini.setFloat(key, p.teamRating[t]);
  }
  // Each count comes before its list.
  const int missions = std::min(gMissionManager.missionCount, kMaxMissions);
  auto unlockedHere = [&](int i) { return p.missionUnlocked[i] && !gMissionManager.missions[i].initiallyUnlocked; };
  for (int list = 0; list < 2; ++list) {
    int count = 0;
    for (int i = 0; i < missions; ++i) count += (list == 0 ? p.missionCompleted[i] != 0 : unlockedHere(i)) ? 1 : 0;
    ini.setInt(list == 0 ? "missionCount" : "missionULCount", count);
    int n = 0;
    for (int i = 0; i < missions; ++i) {
      if (!(list == 0 ? p.missionCompleted[i] != 0 : unlockedHere(i))) continue;
      char key[48], stem[kMissionFileNameSize];
      copyText(stem, sizeof stem, gMissionManager.missions[i].fileName);
      if (char* dot = std::strrchr(stem, '.')) *dot = 0;
      formatText(key, sizeof key, list == 0 ? "Mission_%d" : "MissionUL_%d", n++);
      ini.setString(key, stem);
    }
  }
  ini.setString("treasure", p.treasure);
  char token[kTokenTextSize];
  writeProfileToken(p, token, sizeof token);
  ini.setString("cash", token);
}

// ---------------------------------------------------------------- profiles and players

SProfile& CRace::currentProfile(int player) {
  if (player < 0 || player >= localPlayerCount) FATAL_ERROR_IN(kRaceErrorFile, "currentProfile - invalid player index");
  if (localPlayerProfile < 0 || localPlayerProfile >= profileCount)
    FATAL_ERROR_IN(kRaceErrorFile, "currentProfile - current profile index is invalid");
  return profiles[localPlayerProfile];
}

int CRace::getLocalPlayerCount() const {
  if (localPlayerCount != 1) FATAL_ERROR_IN(kRaceErrorFile, "localPlayerCount = %d", localPlayerCount);
  return localPlayerCount;
}

void CRace::addLocalPlayer(int profile) {
  if (localPlayerCount >= 1) FATAL_ERROR_IN(kRaceErrorFile, "CRace::addLocalPlayer - we're full!");
  if (profile == -1) {
    // With no local player every profile is free: the first, or a new one.
    if (profileCount == 0) {
      if (profileCount >= kMaxProfiles) FATAL_ERROR_IN(kRaceErrorFile, "too many profiles");
      initProfileRecord(profileCount + 1, profiles[profileCount]);
      ++profileCount;
    }
    profile = 0;
  }
  if (profile < 0 || profile >= profileCount)
    FATAL_ERROR_IN(kRaceErrorFile, "CRace::addLocalPlayer - invalid profile index %d", profile);
  localPlayerCount = 1;
  localPlayerProfile = -1;
  selectProfile(0, profile);
}

int CRace::getLocalPlayerProfile(int player) const {
  if (player < 0 || player >= localPlayerCount)
    FATAL_ERROR_IN(kRaceErrorFile, "Invalid local player index: %d", player);
  return localPlayerProfile;
}

void CRace::selectProfile(int player, int profile) {
  if (player < 0 || player >= localPlayerCount)
    FATAL_ERROR_IN(kRaceErrorFile, "Invalid local player index: %d", player);
  if (profile < 0 || profile >= profileCount) FATAL_ERROR_IN(kRaceErrorFile, "CRace::selectProfile - invalid index");
  localPlayerProfile = profile;
  relinkProfileTrucks(player);
  gNetGame.localSettingsChanged();
}

void CRace::deleteLocalPlayer(int player) {
  if (player < 0 || player >= localPlayerCount)
    FATAL_ERROR_IN(kRaceErrorFile, "CRace::deleteLocalPlayer - invalid index: %d", player);
  if (localPlayerCount <= 1) FATAL_ERROR_IN(kRaceErrorFile, "CRace::deleteLocalPlayer - can't delete the only player!");
  // Only local player 0 keeps a profile here, and it is never the one removed.
  --localPlayerCount;
  gNetGame.localSettingsChanged();
}

int CRace::findLocalPlayerDriver(int player) const {
  for (int i = 0; i < driverCount; ++i)
    if (!drivers[i].remote && drivers[i].localPlayer == player) return i;
  return -1;
}

int CRace::createProfile(const char* name) {
  if (profileCount >= kMaxProfiles) FATAL_ERROR_IN(kRaceErrorFile, "too many profiles");
  const int index = profileCount++;
  initProfileRecord(1, profiles[index]);
  copyText(profiles[index].name, sizeof profiles[index].name, name ? name : "");
  profiles[index].nameIsDefault = 0;
  return index;
}

void CRace::resetProfile(int index, int playerNumber) {
  if (index < 0 || index >= profileCount) FATAL_ERROR_IN(kRaceErrorFile, "CRace::resetProfile - invalid index");
  initProfileRecord(playerNumber, profiles[index]);
}

void CRace::deleteProfile(int index) {
  if (index < 0 || index >= profileCount) FATAL_ERROR_IN(kRaceErrorFile, "CRace::deleteProfile - invalid index");
  if (localPlayerCount > 0 && localPlayerProfile == index)
    FATAL_ERROR_IN(kRaceErrorFile, "Can't delete profile currently in use.");
  for (int i = index; i + 1 < profileCount; ++i) profiles[i] = profiles[i + 1];
  --profileCount;
  if (localPlayerProfile > index) --localPlayerProfile;
}

const char* CRace::getProfileName(int index) const {
  if (index < 0 || index >= profileCount) FATAL_ERROR_IN(kRaceErrorFile, "CRace::getProfileName - invalid index");
  return profiles[index].name;
}

int CRace::hasDefaultProfileName(int index) const {
  if (index < 0 || index >= profileCount) FATAL_ERROR_IN(kRaceErrorFile, "CRace::getProfileName - invalid index");
  return profiles[index].nameIsDefault;
}

void CRace::setMyName(int player, const char* name) {
  SProfile& p = currentProfile(player);
  if (!name || std::strcmp(p.name, name) == 0) return;
  std::memset(p.name, 0, sizeof p.name);
  copyText(p.name, sizeof p.name, name);
  p.nameIsDefault = 0;
  gNetGame.localSettingsChanged();
}

void CRace::setMyDefaultName(int player) {
  SProfile& p = currentProfile(player);
  formatText(p.name, sizeof p.name, translateFormat("Player %d", kProfileNameSize - 1), player + 1);
  p.nameIsDefault = 1;
  gNetGame.localSettingsChanged();
}

int CRace::isValidPlayerName(const char* text) {
  if (!text) return 0;
  const size_t n = std::strlen(text);
  if (n < 1 || n > 19) return 0;
  auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  if (space(uint8_t(text[0])) || space(uint8_t(text[n - 1]))) return 0;
  bool letter = false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = uint8_t(text[i]);
    if (c < 32 || c == 255 || c == '^' || (space(c) && c != ' ')) return 0;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letter = true;
  }
  return letter ? 1 : 0;
}

void CRace::relinkProfileTrucks(int player) {
  SProfile& p = currentProfile(player);
  const int type = p.truckType, stockIndex = p.currentStock, career = p.currentCareer, custom = p.currentCustom;
  // Each truck found in the list is set up as the current truck of its type,
  // so that its paint is one of its model's colours.
  p.truckType = 0;
  p.currentStock = 0;
  int stock = findTruck(p.stockTruck.fileName);
  if (stock < 0 && truckCount > 0) {
    debugPrintf("Profile %s: truck %s is not listed; %s used\n", p.name, p.stockTruck.fileName, trucks[0].fileName);
    stock = 0;
  }
  if (stock >= 0) setMyTruck(player, stock);
  else p.stockTruck.truckIndex = -1;
  p.truckType = 1;
  int kept = 0;
  for (int i = 0; i < p.careerCount; ++i) {
    const int index = findTruck(p.careerTrucks[i].fileName);
    if (index < 0) {
      debugPrintf("Profile %s: career truck %s is not listed; removed\n", p.name, p.careerTrucks[i].fileName);
      continue;
    }
    if (kept != i) p.careerTrucks[kept] = p.careerTrucks[i];
    p.currentCareer = kept++;
    setMyTruck(player, index);
  }
  p.careerCount = kept;
  if (p.customCount == 1) {
    const int index = findTruck(p.customTruck.fileName);
    if (index < 0) {
      p.customCount = 0;
    } else {
      p.truckType = 2;
      p.currentCustom = 0;
      setMyTruck(player, index);
    }
  }
  p.truckType = type;
  p.currentStock = stockIndex;
  p.currentCareer = career;
  p.currentCustom = custom;
  if ((p.truckType == 1 && p.careerCount == 0) || (p.truckType == 2 && p.customCount == 0)) p.truckType = 0;
  if (p.currentCareer >= p.careerCount || p.currentCareer < 0) p.currentCareer = 0;
}

// ---------------------------------------------------------------- per-player accessors

SProfileTruck& CRace::myTruck(int player) {
  SProfile& p = currentProfile(player);
  if (p.truckType == 1 && p.currentCareer >= 0 && p.currentCareer < p.careerCount) return p.careerTrucks[p.currentCareer];
  if (p.truckType == 2 && p.customCount == 1) return p.customTruck;
  return p.stockTruck;
}

int CRace::getMyConversionUnits(int player) { return currentProfile(player).conversionUnits; }
void CRace::setMyNetworkTutorialsOn(int player, int value) { currentProfile(player).networkTutorialsOn = value; }
int CRace::getMyDash(int player) { return currentProfile(player).dash; }
void CRace::setMyDash(int player, int mode) { currentProfile(player).dash = mode; }
int CRace::getMyFinder(int player) { return currentProfile(player).finder; }
void CRace::setMyFinder(int player, int on) { currentProfile(player).finder = on; }
int CRace::getMyMap(int player) { return currentProfile(player).map; }
void CRace::setMyMap(int player, int on) { currentProfile(player).map = on; }
int CRace::getMyOverlay(int player) { return currentProfile(player).overlay; }
void CRace::setMyOverlay(int player, int on) { currentProfile(player).overlay = on; }
int CRace::getMyMoney(int player) { return decodeMoney(currentProfile(player).money); }
void CRace::setMyMoney(int player, int amount) { currentProfile(player).money = encodeMoney(amount < 0 ? 0 : amount); }

double CRace::getMyOdometer(int player) { return myTruck(player).odometer; }
void CRace::setMyOdometer(int player, double miles) { myTruck(player).odometer = miles; }
void CRace::setMyDirtiness(int player, float dirt) { myTruck(player).dirtiness = dirt; }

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

// The treasure flag of a track is its index in the track list; only the
// first 60 tracks have one.
int CRace::getMyTreasureFound(int player, const char* situationName) {
  const SProfile& profile = currentProfile(player);
  const int index = findTrack(situationName);
  if (index < 0 || index >= kMaxTreasures || index >= int(std::strlen(profile.treasure))) return 0;
  return profile.treasure[index] == '1' ? 1 : 0;
}

void CRace::setMyTreasureFound(int player, const char* situationName) {
  SProfile& profile = currentProfile(player);
  const int index = findTrack(situationName);
  if (index < 0 || index >= kMaxTreasures) return;
  // A stored text shorter than the index is filled with "0" up to it, so
  // that the flag is not cut off at the text's end.
  const int length = int(std::strlen(profile.treasure));
  if (index >= length) {
    for (int i = length; i < index; ++i) profile.treasure[i] = '0';
    profile.treasure[index + 1] = 0;
  }
  profile.treasure[index] = '1';
}
