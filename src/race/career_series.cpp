// The career series: the series files and their loader, the entry test for
// a truck, the points, money and prize of an event and of a series, the
// scoring of a series event and the small queries of the series menus.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/config/memory_ini.h"
#include "foundation/files/file_layer.h"
#include "foundation/files/pod_file.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "race/category_names.h"
#include "race/race.h"
#include "ui/editor_tools.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

// Turns the text files of the series folder into a table of series sorted by purse, tests trucks
// against it and pays out the events run from it. CRace::loadSeries fills the table first; the
// selection, query and scoring code then works on indexes into it, so an index is good only until
// the next load. An event is picked by setCurrentSeries and then setCurrentSeriesEvent. After the
// race scoreSeriesEvent ranks the drivers and sets their achievement flags, and getSeriesPoints,
// getSeriesMoney and getSeriesPrize read those results to credit drivers, teams and the player's
// profile.
constexpr const char* kSeriesFolder = "series";
constexpr const char* kSeriesList = "series.vox";
constexpr int kSeriesNameSize = 32;           // a listed name keeps at most 31 characters
constexpr int kCompletedTextSize = 256;       // the "seriesCompleted" words, at most 255 characters
constexpr int kSeriesKeySize = 256;
constexpr int kModelSize = 16;                // an allowed model keeps at most 15 characters
constexpr int kSeriesPlacePoints[kMaxDrivers] = {10, 6, 5, 4, 3, 2, 1, 1};
// The eight shares add up to 95 percent; the five achievements in getSeriesMoney add one percent
// each, so a full field with every award claimed takes 100 percent of the purse.
constexpr int kSeriesPlaceSharePercent[kMaxDrivers] = {30, 20, 15, 10, 7, 6, 4, 3};
constexpr int kSeriesPointFlags = 4;          // best lap, longest jump, longest hang time, most fastest laps
constexpr int kSeriesTypeTraining = 0;
constexpr int kSeriesTypePerformanceTest = 3;


// The key name without its blanks and the registered and trade mark signs.
std::string compactKeyName(const char* name) {
  // The words of a series file are split at white space, so a key name with a blank in it could
  // never equal one word unless its blanks are dropped here.
  std::string out;
  for (const char* p = name; *p; ++p) {
    // Taken as unsigned, because where plain char is signed the two sign bytes would be negative
    // and never equal 0xAE or 0x99.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == ' ' || c == 0xAE || c == 0x99) continue;
    out.push_back(char(c));
  }
  return out;
}

// Runs of white space count as one separator, and blanks at either end add nothing. No word
// returned is empty, which formatRequiredSeries relies on when it takes word[0].
std::vector<std::string> wordsOf(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = text; *p; ++p) {
    if (std::isspace(static_cast<unsigned char>(*p))) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(*p);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The bits of the key names (0..count-1) that the words name.
int maskOfWords(const char* text, const char* (*keyName)(int), int count) {
  // Words that match no key name are ignored, so a text of unknown words gives 0, which the entry
  // test takes as no restriction. Words naming keys 0 and 2 give 1 | 4 = 5.
  int mask = 0;
  for (const std::string& word : wordsOf(text))
    for (int i = 0; i < count; ++i)
      if (sameTextNoCase(word.c_str(), compactKeyName(keyName(i)).c_str())) mask |= 1 << i;
  return mask;
}

std::string lowerText(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The ".loc" file of a series: everything from the first "." replaced.
std::string seriesLocName(const char* fileName) {
  // "cup.v2.ini" becomes "cup.loc"; a name without a dot just gains the ending.
  std::string name(fileName);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + ".loc";
}

// The purse of an event after the load adjustment (wide arithmetic, so that
// no purse a file names can overflow; the result is kept within an int).
int adjustedEventPurse(int purse) {
  const int64_t p = purse;
  // A quarter is added, the sum is cut down to a multiple of 500 and another 500 goes on top: 1000
  // becomes 1250, then 1000, then 1500. An event with a purse of 0 therefore still pays from 500.
  const int64_t adjusted = (p + p / 4) / 500 * 500 + 500;
  return int(std::clamp<int64_t>(adjusted, INT32_MIN, INT32_MAX));
}

// Reads one key's words (at most size - 1 characters); false when the key is absent.
bool readKey(CIniFile& ini, const char* key, char* out, int size) {
  // A value never holds control characters: the marker shows that the
  // reader left the buffer alone.
  out[0] = '\x01';
  // Two bytes are written before the size is looked at, so the caller's buffer must hold at least
  // two.
  out[1] = 0;
  ini.getString(key, out, size);
  if (out[0] == '\x01' && out[1] == 0) {
    // The marker is wiped, so that a caller who ignores the result sees an empty text.
    out[0] = 0;
    return false;
  }
  return true;
}

// Fills one series from its file. A key that is absent leaves the default that loadSeries put into
// the entry. The parts, trucks and tracks must be known beforehand, since prize and track names
// become indexes here. The names of required series are only handed back in completed, because
// they can't become indexes until every file is read and the table is sorted.
void readSeriesSection(CRace& race, SSeriesInfo& s, CMemoryIni& ini, std::string& completed) {
  char text[kSeriesKeySize];
  ini.setSection("Series");
  if (readKey(ini, "type", text, sizeof text)) s.type = seriesTypeFromName(text);
  if (readKey(ini, "instructions", text, sizeof text)) copyText(s.instructions, sizeof s.instructions, text);
  if (readKey(ini, "allowedClasses", text, sizeof text)) s.allowedClasses = maskOfWords(text, truckClassName, kTruckClassCount);
  if (readKey(ini, "allowedMakes", text, sizeof text)) s.allowedMakes = maskOfWords(text, truckMakeName, kTruckMakeCount);
  if (readKey(ini, "allowedModels", text, sizeof text)) {
    for (const std::string& word : wordsOf(text)) {
      // Any word with "open" in it, in upper or lower case, is no model name. Skipping it leaves
      // the list empty, which the entry test takes as no model rule.
      if (lowerText(word).find("open") != std::string::npos) continue;
      // A model longer than its entry is cut to the entry's 15 characters.
      copyText(s.allowedModels[s.allowedModelCount], kModelSize, word.c_str());
      // Counted right after the copy and left at the limit, so the next copy can't write past the
      // table.
      if (++s.allowedModelCount == kMaxAllowedModels) {
        CEditorTools::warningBox("Reached max allowed model limit: %d", kMaxAllowedModels);
        break;
      }
    }
  }
  if (readKey(ini, "allowedDriveTypes", text, sizeof text)) s.allowedDriveTypes = maskOfWords(text, driveTypeName, 3);
  ini.getInt("minPower", s.minPower);
  ini.getInt("minWeight", s.minWeight);
  ini.getFloat("maxPowerToWeightRatio", s.maxPowerToWeightRatio);
  char done[kCompletedTextSize];
  if (readKey(ini, "seriesCompleted", done, sizeof done)) completed = done;
  ini.getInt("purse", s.purse);
  if (readKey(ini, "prize", text, sizeof text)) {
    // A part of that name wins over a truck of the same name. The kind becomes 2 for a part, 1 for
    // a truck and 0 when neither is found.
    const int part = race.findPart(text);
    const int truck = part >= 0 ? -1 : race.findTruck(text);
    s.giftKind = part >= 0 ? 2 : truck >= 0 ? 1 : 0;
    s.gift = part >= 0 ? part : truck;
  }
  int events = 0;
  ini.getInt("eventCount", events);
  // Checked before the loop below, which indexes the fixed event table without a further bound. A
  // negative count becomes 0 events.
  if (events > kMaxSeriesEvents) FATAL_ERROR_IN(kSeriesErrorFile, "Too many events: %d", events);
  s.eventCount = std::max(events, 0);
  for (int k = 1; k <= s.eventCount; ++k) {
    SSeriesEvent& e = s.events[k - 1];
    char section[16];
    // Sections count from 1 and the table from 0: "Event01" fills events[0]. Selecting the section
    // moves the reader away from "Series", so the keys of the series itself must be read before
    // this loop.
    formatText(section, sizeof section, "Event%02d", k);
    ini.setSection(section);
    if (readKey(ini, "track", text, sizeof text)) e.track = race.findTrack(text);
    ini.getInt("laps", e.laps);
    ini.getInt("weather", e.weather);
    ini.getInt("time", e.timeOfDay);
    ini.getInt("purse", e.purse);
    ini.getFloat("difficulty", e.difficulty);
    ini.getFloat("timeRequired", e.timeRequired);
    ini.getFloat("distanceRequired", e.distanceRequired);
  }
}

// Tests against both the number of drivers in the race and the size of the fixed table, so the
// callers may index gRace.drivers afterwards.
void checkDriverSlot(int driver, const char* message) {
  if (driver < 0 || driver >= gRace.driverCount || driver >= kMaxDrivers) FATAL_ERROR_IN(kSeriesErrorFile, "%s", message);
}

// Slot 0 (the player) earns nothing in an event it did not finish.
bool playerUnfinished(int driver) { return driver == 0 && gRace.drivers[0].lapsDone < gRace.getLapCount(); }

void joinItem(std::string& list, const std::string& item) {
  if (!list.empty()) list += ", ";
  list += item;
}

void writeList(const std::string& list, char* out, int size) {
  // A missing or zero-sized buffer is left untouched; an empty list reads "Open", the word for no
  // restriction.
  if (!out || size <= 0) return;
  copyText(out, size_t(size), list.empty() ? "Open" : list.c_str());
}

}  // namespace

// ---------------------------------------------------------------- loading

int seriesTypeFromName(const char* text) {
  // A null text skips the loop and ends at the default below.
  for (int type = 0; text && type <= kSeriesTypePerformanceTest; ++type)
    if (sameTextNoCase(text, seriesTypeName(type))) return type;
  // Unknown names count as type 1, the same default that loadSeries gives a file without a type
  // key.
  return 1;
}

// Works in passes whose order matters: read the list, load each file, adjust the purses, sort by
// them, and last resolve the required series. Sorting before the purses are adjusted would use the
// wrong amounts, and resolving before the sort would store indexes that the sort then makes stale.
void CRace::loadSeries() {
  seriesCount = 0;
  // Every slot is reset, not just those about to be filled, so a reload with a shorter list or no
  // list leaves nothing of the earlier one.
  for (SSeriesInfo& s : series) {
    s = SSeriesInfo{};
    s.type = 1;
  }
  CInStreamFile list;
  if (!list.openInDir(kSeriesFolder, kSeriesList, false)) return;
  // The count, then the white space after it (blank lines too); the line
  // after that is a heading, even when it is the rest of the count's line.
  // No number: no series.
  int count = 0;
  if (streamScanf(&list, "%d\n", &count) != 1) count = 0;
  // Refused before any name is stored, since the loop below writes one table slot per counted
  // name.
  if (count > kMaxSeries) {
    list.close();
    FATAL_ERROR_IN(kSeriesErrorFile, "Too many series: %d", count);
  }
  count = std::max(count, 0);
  streamSkipLines(&list, 1);
  for (int i = 0; i < count; ++i) {
    char name[kSeriesNameSize] = "";
    streamReadLine(&list, name, sizeof name);
    copyText(series[i].fileName, sizeof series[i].fileName, name);
  }
  list.close();
  seriesCount = count;

  // Runs parallel to series by index until the sort, which has to move both alike.
  std::vector<std::string> completed(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    SSeriesInfo& s = series[i];
    // The list names files of the series folder only: a name that could
    // lead elsewhere is refused like a missing one.
    const int32_t size = isPlainFileName(s.fileName) ? getFileSize(kSeriesFolder, s.fileName) : -1;
    CInStreamFile file;
    // The size is tested first, so a refused, absent or empty file is never opened.
    if (size < 1 || !file.openInDir(kSeriesFolder, s.fileName, false)) FATAL_ERROR_IN(kSeriesErrorFile, "Can't access %s", s.fileName);
    std::string text;
    try {
      text.resize(size_t(size) + 1);
    } catch (const std::bad_alloc&) {
      file.close();
      FATAL_ERROR_IN(kSeriesErrorFile, "Out of memory loading %s", s.fileName);
    }
    const int32_t got = file.read(text.data(), size);
    file.close();
    // Cut to the bytes really read, so the parser doesn't run on into the unused tail. A failed
    // read leaves an empty text.
    text.resize(got > 0 ? size_t(got) : 0);

    const std::string locName = seriesLocName(s.fileName);
    CInStreamFile loc;
    // The text file beside each series is required, as its first line is the name shown in the
    // menus.
    if (!loc.openInDir(kSeriesFolder, locName.c_str(), false)) FATAL_ERROR_IN(kSeriesErrorFile, "Can't open %s", locName.c_str());
    char line[sizeof s.displayName] = "";
    streamReadLine(&loc, line, sizeof line);
    loc.close();
    copyText(s.displayName, sizeof s.displayName, line);

    CMemoryIni ini;
    ini.setText(text.c_str());
    readSeriesSection(*this, s, ini, completed[size_t(i)]);
  }

  // The purses: each event's adjusted, the series' grows by a tenth of them.
  for (int i = 0; i < count; ++i) {
    SSeriesInfo& s = series[i];
    // Summed in 64 bits and clamped once at the end. A series purse of 10000 with event purses
    // 1000 and 2000, adjusted to 1500 and 3000, becomes 10000 + 150 + 300 = 10450.
    int64_t purse = s.purse;
    for (int k = 0; k < s.eventCount; ++k) {
      s.events[k].purse = adjustedEventPurse(s.events[k].purse);
      purse += s.events[k].purse / 10;
    }
    s.purse = int(std::clamp<int64_t>(purse, INT32_MIN, INT32_MAX));
  }

  // Smallest purse first; each series keeps its completed-series words.
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[size_t(i)] = i;
  // Sorts indexes rather than entries, so that one order can be applied to both tables: purses
  // 3000, 1000, 2000 give the order 1, 2, 0. The stable sort keeps series of equal purse in the
  // order of the list file.
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return series[a].purse < series[b].purse; });
  // Copied by way of a second table, because writing into series directly would overwrite entries
  // still to be moved.
  std::vector<SSeriesInfo> sorted(static_cast<size_t>(count));
  std::vector<std::string> sortedCompleted(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    sorted[size_t(i)] = series[order[size_t(i)]];
    sortedCompleted[size_t(i)] = completed[size_t(order[size_t(i)])];
  }
  for (int i = 0; i < count; ++i) series[i] = sorted[size_t(i)];

  for (int i = 0; i < count; ++i) {
    for (const std::string& word : wordsOf(sortedCompleted[size_t(i)].c_str())) {
      // The words are file names without their ending. They are looked up in the sorted table, so
      // requiredSeries[j] speaks of the final index j; a word that matches no loaded file is
      // ignored.
      const std::string file = word + ".ini";
      for (int j = 0; j < count; ++j)
        if (sameTextNoCase(file.c_str(), series[j].fileName)) {
          series[i].requiredSeries[j] = 1;
          break;
        }
    }
  }
}

// ---------------------------------------------------------------- selection

void CRace::setCurrentSeries(int index) { currentSeries = seriesCount > 0 ? std::clamp(index, 0, seriesCount - 1) : -1; }

// Clamps against the series chosen at the moment, so setCurrentSeries has to be called first. With
// five events an index of 9 selects event 4; without a series or events the result is -1.
void CRace::setCurrentSeriesEvent(int index) {
  const SSeriesInfo* s = currentSeriesInfo();
  currentEvent = s && s->eventCount > 0 ? std::clamp(index, 0, s->eventCount - 1) : -1;
}

// Returns a pointer into the table itself, or null when no valid series is chosen.
const SSeriesInfo* CRace::currentSeriesInfo() const {
  return currentSeries >= 0 && currentSeries < seriesCount ? &series[currentSeries] : nullptr;
}

const SSeriesEvent* CRace::currentSeriesEvent() const {
  const SSeriesInfo* s = currentSeriesInfo();
  // The range is tested again because setCurrentSeries leaves currentEvent as it was, and the
  // newly chosen series may have fewer events.
  return s && currentEvent >= 0 && currentEvent < s->eventCount ? &s->events[currentEvent] : nullptr;
}

int CRace::countSeriesOfType(int type) const {
  int n = 0;
  for (int i = 0; i < seriesCount; ++i) n += series[i].type == type ? 1 : 0;
  return n;
}

// Finds the nth series of a type, n counting from 0. The && makes n go down on matching types
// only: with types 1, 0, 1 a search for type 1 and n = 1 returns index 2. Returns -1 when there
// are too few.
int CRace::findSeriesOfType(int type, int n) const {
  for (int i = 0; i < seriesCount; ++i)
    if (series[i].type == type && n-- == 0) return i;
  return -1;
}

// For callers that know the series exists; where findSeriesOfType would return -1 this is a fatal
// error.
const SSeriesInfo& CRace::getSeriesOfType(int type, int n) const {
  const int index = findSeriesOfType(type, n);
  if (index < 0) FATAL_ERROR_IN(kSeriesErrorFile, "CRace::getSeriesOfType - no series %d of type %d", n, type);
  return series[index];
}

// ---------------------------------------------------------------- entry

int CRace::isTruckAllowedInSeries(const SSeriesInfo& s, const STruckInfo& truck) {
  // A category outside 0..30 fails any mask, which also keeps the shift defined. A mask of 0 is
  // never asked, as it means no restriction; a mask of 5 admits categories 0 and 2.
  auto inMask = [](int mask, int bit) { return bit >= 0 && bit < 31 && (mask >> bit & 1) != 0; };
  if (s.allowedClasses != 0 && !inMask(s.allowedClasses, truck.truckClass)) return 0;
  // Listed models replace the rule on makes, which is looked at only when no model is named. A
  // model matches when its text occurs anywhere in the truck's name, with the same upper and lower
  // case.
  if (s.allowedModelCount > 0) {
    bool found = false;
    for (int i = 0; i < s.allowedModelCount && i < kMaxAllowedModels && !found; ++i)
      found = std::strstr(truck.name, s.allowedModels[i]) != nullptr;
    if (!found) return 0;
  } else if (s.allowedMakes != 0 && !inMask(s.allowedMakes, truck.make)) {
    return 0;
  }
  if (s.allowedDriveTypes != 0 && !inMask(s.allowedDriveTypes, truck.driveType)) return 0;
  if (float(s.minPower) > truck.maxHP || truck.weight < s.minWeight) return 0;
  // The ratio is weight per horsepower, so the limit keeps weak trucks out: 4000 lbs with 200 HP
  // is 20, which passes a limit of 20 and fails one of 19.5.
  if (s.maxPowerToWeightRatio > 0.0f) {
    // A truck without power has no finite ratio: it fails every limit.
    if (!(truck.maxHP > 0.0f) || float(truck.weight) / truck.maxHP > s.maxPowerToWeightRatio) return 0;
  }
  // The last rule concerns the player, not the truck: each required series must have been
  // completed at least once by player 0.
  for (int i = 0; i < seriesCount && i < kMaxSeries; ++i)
    if (s.requiredSeries[i] && getMySeriesCompleted(0, i) < 1) return 0;
  return 1;
}

// ---------------------------------------------------------------- points, money and prize

int getSeriesPoints(int driver) {
  checkDriverSlot(driver, "getSeriesPoints - Invalid driver!\n");
  if (playerUnfinished(driver)) return 0;
  const SDriverInfo& d = gRace.drivers[driver];
  // A place outside 1..8 earns no place points, yet the flags below still count. Winning with the
  // best lap and the most fastest laps gives 10 + 1 + 1 = 12.
  int points = d.place >= 1 && d.place <= kMaxDrivers ? kSeriesPlacePoints[d.place - 1] : 0;
  const int flags[kSeriesPointFlags] = {d.bestLapFlag, d.longestJumpFlag, d.longestHangFlag, d.mostFastestLapsFlag};
  for (int flag : flags) points += flag ? 1 : 0;
  return points;
}

int getSeriesMoney(int driver) {
  checkDriverSlot(driver, "getSeriesMoney - Invalid driver!\n");
  if (playerUnfinished(driver)) return 0;
  const SSeriesEvent* event = gRace.currentSeriesEvent();
  // Without a current event the purse is 0, and so is every share of it.
  const int64_t purse = event ? event->purse : 0;
  const SDriverInfo& d = gRace.drivers[driver];
  // The shares are whole percents: the arithmetic is exact.
  int64_t money = d.place >= 1 && d.place <= kMaxDrivers ? purse * kSeriesPlaceSharePercent[d.place - 1] / 100 : 0;
  // Five flags against the four that earn points: the most improved driver gets money but no
  // point. Each flag adds a hundredth of the purse. With a purse of 5000, second place gives 1000,
  // and one flag makes it (5000 + 100000) / 100 = 1050.
  const int flags[] = {d.bestLapFlag, d.longestJumpFlag, d.longestHangFlag, d.mostFastestLapsFlag, d.mostImprovedFlag};
  for (int flag : flags)
    if (flag) money = (purse + 100 * money) / 100;
  return int(std::clamp<int64_t>(money, INT32_MIN, INT32_MAX));
}

int CRace::getMySeriesMoney() { return getSeriesMoney(0); }

// Compares the points summed over the series, so this event's points must already be added. Anyone
// ahead means no prize; drivers level at the top share it equally, so a purse of 9000 with two
// others tied gives 3000.
int CRace::getSeriesPrize(int driver) {
  checkDriverSlot(driver, "getSeriesMoney - Invalid driver!\n");
  if (playerUnfinished(driver)) return 0;
  const SSeriesInfo* s = currentSeriesInfo();
  if (!s) return 0;
  int tied = 0;
  for (int n = 0; n < driverCount; ++n) {
    if (n == driver) continue;
    if (drivers[n].points > drivers[driver].points) return 0;
    tied += drivers[n].points == drivers[driver].points ? 1 : 0;
  }
  return s->purse / (1 + tied);
}

int CRace::ownsTruckModel(int truck, int type) {
  const int count = getMyTruckCount(0, type);
  for (int i = 0; i < count; ++i)
    if (getMyTruck(0, i, type) == truck) return 1;
  return 0;
}

// The place points add up to 32, so the result is 33.
int sumSeriesPointsTable() {
  int sum = 1;  // the bonus point
  for (int points : kSeriesPlacePoints) sum += points;
  return sum;
}

// ---------------------------------------------------------------- the series menus' lists

void formatNameMask(int mask, const char* (*keyName)(int), int count, char* out, int size) {
  std::string list;
  // Stops at bit 30, the same range that the entry test accepts.
  for (int i = 0; i < count && i < 31; ++i)
    if (mask >> i & 1) joinItem(list, keyName(i));
  writeList(list, out, size);
}

void formatModelList(const SSeriesInfo& s, char* out, int size) {
  std::string list;
  for (int i = 0; i < s.allowedModelCount && i < kMaxAllowedModels; ++i) joinItem(list, s.allowedModels[i]);
  writeList(list, out, size);
}

void formatRequiredSeries(const SSeriesInfo& s, char* out, int size) {
  std::string list;
  for (int i = 0; i < gRace.seriesCount && i < kMaxSeries; ++i) {
    if (!s.requiredSeries[i]) continue;
    std::string abbreviation;
    // Takes the first letter of each word, so "Summer Dirt Cup" is listed as "SDC".
    for (const std::string& word : wordsOf(gRace.series[i].displayName)) abbreviation.push_back(word[0]);
    joinItem(list, abbreviation);
  }
  writeList(list, out, size);
}

// ---------------------------------------------------------------- scoring a series event

void CRace::scoreSeriesEvent() {
  // Needs a valid series and event. The order below is fixed: results are recorded, then ranked,
  // then the flags are awarded, and only then are points and money worked out, because they are
  // read from place and flags. The series prize comes last, as it compares the finished sums.
  const SSeriesInfo* info = currentSeriesInfo();
  if (!info || !currentSeriesEvent()) FATAL_ERROR_IN(kRaceErrorFile, "CRace::scoreSeriesEvent - invalid series %d", currentSeries);
  SSeriesInfo& s = series[currentSeries];
  const int count = std::clamp(driverCount, 0, kMaxDrivers);
  // The first event starts the series afresh, so points left from an earlier run don't count. The
  // drivers' money is not reset here.
  if (currentEvent == 0) {
    for (int n = 0; n < driverCount; ++n) drivers[n].points = 0;
    for (int t = 0; t < teamCount; ++t) teams[t].points = 0;
  }
  // The series' sums stay with the drivers while this event is recorded.
  const bool scored = isScoredRaceType(raceType);
  for (int n = 0; n < count; ++n) {
    const int points = drivers[n].points, money = drivers[n].money;
    if (scored) gSituation.vehicles[n].finished = 1;
    recordDriverResult(n, gSituation.vehicles[n]);
    drivers[n].points = points;
    drivers[n].money = money;
  }
  if (scored)
    rankByScore();
  else
    rankDrivers();
  // When the player hasn't finished all laps nothing more is credited, to the other drivers
  // either: no progress, flags, points or money. The ranking above still stands.
  if (count <= 0 || drivers[0].lapsDone < getLapCount()) {
    if (count > 0) drivers[0].raceTime = 0.0f;
    return;
  }

  const int last = s.eventCount - 1;
  // Progress is the number of events done and is only raised here, so running event 1 again with a
  // progress of 3 leaves it at 3.
  if (getMySeriesProgress(0, currentSeries) < currentEvent + 1) setMySeriesProgress(0, currentSeries, currentEvent + 1);
  if (currentEvent == last) {
    setMySeriesCompleted(0, currentSeries, getMySeriesCompleted(0, currentSeries) + 1);
    // Back to 0 after the last event, so the event list opens at the first event again and the
    // series can be repeated.
    setMySeriesProgress(0, currentSeries, 0);
  }

  // Fastest laps: each lap's quickest vehicle (the first of equal times).
  int fastestLaps[kMaxDrivers] = {};
  // Bounded by the size of the lap table as well as by the race. A driver who didn't reach this
  // lap, or has no time for it, doesn't take part in the comparison.
  for (int lap = 0; lap < getLapCount() && lap < kMaxRaceLaps; ++lap) {
    int best = -1;
    for (int n = 0; n < count; ++n) {
      const CVehicle& v = gSituation.vehicles[n];
      if (lap < v.laps && v.lapTimes[lap] > 0.0f && (best < 0 || v.lapTimes[lap] < gSituation.vehicles[best].lapTimes[lap]))
        best = n;
    }
    if (best >= 0) ++fastestLaps[best];
  }
  // Achievements: one driver each, the first of equals; a value of nothing earns none.
  auto award = [&](auto value, bool smallest, int SDriverInfo::*flag) {
    int best = -1;
    float bestValue = 0.0f;
    for (int n = 0; n < count; ++n) {
      const float v = value(n);
      // Written as a negated test so that a value that is not a number is skipped too.
      if (!(v > 0.0f)) continue;
      if (best < 0 || (smallest ? v < bestValue : v > bestValue)) {
        best = n;
        bestValue = v;
      }
    }
    if (best >= 0) drivers[best].*flag = 1;
  };
  award([&](int n) { return drivers[n].bestLap; }, true, &SDriverInfo::bestLapFlag);
  award([&](int n) { return drivers[n].jumpLength; }, false, &SDriverInfo::longestJumpFlag);
  award([&](int n) { return drivers[n].hangTime; }, false, &SDriverInfo::longestHangFlag);
  award([&](int n) { return float(fastestLaps[n]); }, false, &SDriverInfo::mostFastestLapsFlag);
  award(
      [&](int n) {
        const CVehicle& v = gSituation.vehicles[n];
        // Compares the first lap with the last one: 62.0 s and then 58.5 s at the end give 3.5. A
        // driver who got slower has a negative value and one with a single lap has 0, so neither
        // can win this.
        const int laps = std::min(v.laps, kMaxRaceLaps);
        return laps >= 2 ? v.lapTimes[0] - v.lapTimes[laps - 1] : 0.0f;
      },
      false, &SDriverInfo::mostImprovedFlag);
  // A track record: a best lap that no lap of the track's five best beats.
  if (const STrackInfo* track = currentTrackInfo()) {
    // Unlike the awards above, this flag can go to several drivers, since each best lap is ranked
    // against the stored records separately.
    SFastLapRecord laps[kBestLapsPerTrack];
    getFastLapsForTrack(track->fileName, laps, kBestLapsPerTrack);
    for (int n = 0; n < count; ++n)
      if (fastLapRank(drivers[n].bestLap, laps, kBestLapsPerTrack) == 1) drivers[n].trackRecord = 1;
  }
  // These two types end here: they count for progress and completion, but bring no points, money
  // or prize and don't reach recordMyRaceResult.
  if (s.type == kSeriesTypeTraining || s.type == kSeriesTypePerformanceTest) return;

  // The slots are cleared over the whole table first, so that a smaller field leaves no entries of
  // a larger one behind.
  for (int n = 0; n < kMaxDrivers; ++n) {
    setMySeriesProgressDriverIndex(0, currentSeries, n, -2);
    setMySeriesProgressDriverPoints(0, currentSeries, n, 0);
  }
  int myEventMoney = 0;
  for (int n = 0; n < count; ++n) {
    SDriverInfo& d = drivers[n];
    const int points = getSeriesPoints(n);
    const int money = getSeriesMoney(n);
    // Kept aside so that the profile is paid this event's money once, after the loop; d.money
    // holds the running sum.
    if (n == 0) myEventMoney = money;
    d.points += points;
    d.money += money;
    if (d.rosterIndex >= 0 && d.rosterIndex < rosterCount) addRosterDriverPoints(n, d.rosterIndex);
    if (n == 0) updateTeamRatings(float(points));
    if (teamsLoaded && d.team >= 0 && d.team < teamCount) addTeamPoints(points, d.team);
    setMySeriesProgressDriverIndex(0, currentSeries, n, d.rosterIndex);
    // Stores the sum over the series with this event included, not the points of the event alone.
    setMySeriesProgressDriverPoints(0, currentSeries, n, d.points);
  }
  setMyMoney(0, getMyMoney(0) + myEventMoney);

  if (currentEvent == last) {
    int winner = 0;
    // Only a strictly higher sum takes the lead, so the player in slot 0 wins every tie at the
    // top. The purse is then shared: 40 points each for the player and one rival halve it.
    for (int n = 1; n < count; ++n)
      if (drivers[n].points > drivers[winner].points) winner = n;
    if (winner == 0) {
      setMyMoney(0, getMyMoney(0) + getSeriesPrize(0));
      if (s.giftKind == 1 && s.gift >= 0 && s.gift < truckCount) {
        // A career truck the player already owns is paid out at its sale value instead. The series
        // entry itself is rewritten to kind 3, and gift then holds an amount of money and no
        // longer a truck index.
        if (ownsTruckModel(s.gift, 1)) {
          const int value = getTruckSaleValue(s.gift);
          setMyMoney(0, getMyMoney(0) + value);
          s.giftKind = 3;
          s.gift = value;
        } else {
          SVehicleColor colour;
          // Each channel gets a random value from 0 to 255, and the truck is given the closest of
          // its own colours.
          for (float& c : colour.rgb) c = float(randomNumber() % 256);
          giveTruck(0, s.gift, findClosestTruckColor(s.gift, colour));
        }
      }
    }
  }
  recordMyRaceResult(0, drivers[0].place);
}
