/*
 * Loads the missions, decides which are open to the player, runs one as a race and settles its
 * results. Each mission is a pair of files, one of data and one of text, read line by line in a
 * fixed order through CMissionLines. Tracks and series must be in gRace before loadMissions, which
 * resolves names to indices. While runMission holds active set, update and the objective queries
 * work on currentMission; checkCompletion previews what a win opens, and grantRewards makes it
 * permanent.
 */
#include "race/mission.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "race/event_script.h"
#include "race/game_menus.h"
#include "race/game_message.h"
#include "race/in_play.h"
#include "race/part_queries.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "render/model.h"
#include "sim/vehicle.h"
#include "ui/console.h"
#include "ui/str_list.h"
#include "world/situation.h"
#include "world/weather.h"

CMissionManager gMissionManager;

namespace {

constexpr const char* kMissionFolder = "missions";
constexpr int kMissionLineLimit = 1022;  // longer text lines are cut
constexpr int kMissionReadSize = 4096;

// The file of the same name with another extension.
std::string missionFileWithExtension(const char* name, const char* extension) {
  std::string stem(name);
  const size_t dot = stem.find_last_of('.');
  if (dot != std::string::npos) stem.erase(dot);
  return stem + extension;
}

bool opensInMissions(const std::string& name) {
  CInStreamFile file;
  if (!file.openInDir(kMissionFolder, name.c_str(), false)) return false;
  file.close();
  return true;
}

// The lines of a mission file with their numbers.
class CMissionLines {
 public:
  // Borrows both pointers; the stream and the name must outlive the reader.
  CMissionLines(CInStream* in, const char* fileName) : mIn(in), mFileName(fileName) {}

  // The next line (CRs dropped); false at the end.
  bool next(std::string& out) {
    // The held line was counted when it was first read, so mLine must not rise again here.
    if (mHeld) {
      mHeld = false;
      out = mHeldLine;
      return true;
    }
    char line[kMissionReadSize];
    if (streamReadLine(mIn, line, sizeof line) < 0) {
      mEnded = true;
      return false;
    }
    ++mLine;
    out = line;
    return true;
  }
  // Passes over a label line without looking at it: the readers rely on the order of the lines,
  // not on what the labels say.
  void skip() {
    std::string ignored;
    next(ignored);
  }
  // A read went past the last line.
  bool ended() const { return mEnded; }
  // A number read as "%d\n": blank lines before it are skipped, and so are
  // those after it (the "\n" reads white space up to the next value); 0 when
  // none.
  int number() {
    // Looks ahead to find the end of the blank lines and keeps the line it stops at. For "3", an
    // empty line and "name" it returns 3, and the next read gets "name". A line without a leading
    // number is used up and gives 0.
    std::string line;
    while (next(line)) {
      if (isBlank(line)) continue;
      int value = 0;
      if (std::sscanf(line.c_str(), "%d", &value) != 1) return 0;
      while (next(line))
        if (!isBlank(line)) {
          mHeld = true;
          mHeldLine = line;
          break;
        }
      return value;
    }
    return 0;
  }
  // The next line, trimmed, cut to size - 1.
  void text(char* out, int size) {
    std::string line;
    // At the end of the file the line stays empty, so out becomes an empty string rather than
    // keeping its old contents.
    next(line);
    copyText(out, size_t(size), trimmed(line).c_str());
  }
  // The lines up to one equal to endWord (without regard to case) or the
  // end: trimmed, empty ones skipped, joined by single blanks.
  void paragraph(const char* endWord, char* out, int size) {
    out[0] = 0;
    bool overflowed = false;
    std::string line;
    while (next(line)) {
      std::string t = trimmed(line);
      // A null end word reads to the end of the file.
      if (endWord && sameTextNoCase(t.c_str(), endWord)) return;
      if (t.empty()) continue;
      bool joinBlank = out[0] != 0;
      if (int(t.size()) > kMissionLineLimit) {
        if (gConsole) gConsole->printf("Mission text line overflow: %s, line %d\n", mFileName, mLine);
        t.resize(size_t(kMissionLineLimit));
        joinBlank = false;
      }
      const size_t used = std::strlen(out);
      const size_t need = used + (joinBlank ? 1 : 0) + t.size();
      // The sum must stay below size to leave room for the terminator: a buffer of 100 takes 99
      // characters. An overflow is reported once for each paragraph, and reading goes on to the
      // end word so that later fields stay in step.
      if (need >= size_t(size)) {
        if (!overflowed && gConsole) gConsole->printf("Mission text paragraph overflow: %s, line %d\n", mFileName, mLine);
        overflowed = true;
      }
      if (joinBlank) appendText(out, size_t(size), " ");
      appendText(out, size_t(size), t.c_str());
    }
  }

 private:
  static bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }
  static std::string trimmed(const std::string& s) {
    // The casts below are needed because std::isspace is undefined for negative char values, which
    // accented letters may have.
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
  }

  CInStream* mIn;
  const char* mFileName;
  int mLine = 0;
  bool mEnded = false;
  bool mHeld = false;  // a line read ahead, handed out by the next read
  std::string mHeldLine;
};

// A random integer a..b from the program's generator.
int missionRandomIn(int a, int b) {
  const double r = double(randomNumber()) / 32767.0;
  const int v = int(r * (double(b - a) + 0.99999) + double(a));
  return std::clamp(v, a, b);
}

// Adds in 64 bits and stops at the int limits, so a huge reward cannot turn the money negative by
// wrapping.
int missionSaturatedAdd(int a, int b) {
  const int64_t sum = int64_t(a) + int64_t(b);
  return int(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

}  // namespace

// ---------------------------------------------------------------- loading

void CMissionManager::loadMissions(const char* const* files, int fileCount) {
  missionCount = 0;
  for (SMissionInfo& m : missions) {
    // Every slot is cleared, not just those about to be used, so requirements from an earlier load
    // cannot linger. A track of -1 is refused by runMission.
    m = SMissionInfo{};
    m.track = -1;
    m.objectives[0].shown = 1;
  }
  CStrList names;
  if (files) {
    for (int i = 0; i < fileCount; ++i)
      if (files[i]) names.add(files[i]);
  } else {
    names.addFileNames(kMissionFolder, "*.msn");
  }
  for (int i = 0; i < names.getCount(); ++i) {
    const char* name = names.get(i);
    if (missionCount >= kMaxMissionCount) FATAL_ERROR_IN(kMissionErrorFile, "Too many missions: %d", missionCount + 1);
    // Names come from a folder listing or a caller: they must stay in the folder.
    if (!name || !isPlainFileName(name) || std::strlen(name) >= size_t(kMissionFileNameSize)) continue;
    // A mission counts only when both of its files open; half a pair is passed over without an
    // error.
    if (!opensInMissions(name) || !opensInMissions(missionFileWithExtension(name, ".loc"))) continue;
    copyText(missions[missionCount].fileName, kMissionFileNameSize, name);
    ++missionCount;
  }

  for (int i = 0; i < missionCount; ++i) {
    SMissionInfo& m = missions[i];
    const std::string locName = missionFileWithExtension(m.fileName, ".loc");
    CInStreamFile data, text;
    // Both files opened in the first pass, so a failure now is fatal rather than a reason to skip.
    if (!data.openInDir(kMissionFolder, m.fileName, false)) FATAL_ERROR_IN(kMissionErrorFile, "Could not open file: %s", m.fileName);
    if (!text.openInDir(kMissionFolder, locName.c_str(), false)) FATAL_ERROR_IN(kMissionErrorFile, "Could not open file: %s", locName.c_str());

    char error[256];
    if (!readMission(m, &data, &text, error, sizeof error)) FATAL_ERROR_IN(kMissionErrorFile, "%s", error);
    data.close();
    text.close();
  }
}

// Fills m from the two streams and expects fileName to be set already. On failure error holds the
// message and m may be partly filled; the caller treats that as fatal.
bool CMissionManager::readMission(SMissionInfo& m, CInStream* dataStream, CInStream* textStream, char* error,
                                  int errorSize) const {
  // Both numbers are always passed; a format with a single %d leaves the second unused.
  auto failed = [&](const char* format, int a, int b) {
    formatText(error, size_t(errorSize), format, a, b);
    return false;
  };
  const std::string locName = missionFileWithExtension(m.fileName, ".loc");
  CMissionLines d(dataStream, m.fileName);
  // Each field is a label line followed by its value, hence the skip before each read.
  d.skip();
  const int version = d.number();
  if (version > kMissionDataVersion)
    return failed("Invalid mission data file version: %d, current version is %d.  (You probably have an old .exe)",
                  version, kMissionDataVersion);
  d.skip();
  d.number();  // read and not used
  char trackName[kMissionReadSize];
  d.text(trackName, sizeof trackName);
  // The name becomes an index into gRace's tracks, which is range-checked only when the mission is
  // run.
  m.track = gRace.findTrack(trackName);
  d.skip();
  const int required = d.number();
  // The counts come from the file: a list stops where the file does.
  for (int n = 0; n < required && !d.ended(); ++n) {
    char requiredName[kMissionFileNameSize * 4];
    d.text(requiredName, sizeof requiredName);
    const int index = findMission(requiredName);
    // A name that matches no loaded mission is ignored and so does not block this one.
    if (index >= 0) m.requiredMissions[index] = 1;
  }
  d.skip();
  const int series = d.number();
  // The career's series load before the missions: a name is matched
  // against their names without regard to case; others are ignored.
  for (int n = 0; n < series && !d.ended(); ++n) {
    char seriesName[kMissionReadSize];
    d.text(seriesName, sizeof seriesName);
    // Bounded by the series loaded, by the size of that array and by the size of the flag array
    // written below.
    for (int s = 0; s < gRace.seriesCount && s < kMaxSeries && s < kMissionSeriesFlags; ++s)
      if (sameTextNoCase(gRace.series[s].displayName, seriesName)) {
        m.requiredSeries[s] = 1;
        break;
      }
  }
  d.skip();
  d.text(m.weather, sizeof m.weather);
  d.skip();
  d.text(m.timeOfDay, sizeof m.timeOfDay);
  d.skip();
  m.initiallyUnlocked = d.number();
  // Data files below version 2 end before the time limit, so the value set by the reset stays.
  if (version >= 2) {
    d.skip();
    m.timeLimit = std::max(d.number(), 0);
  }

  CMissionLines t(textStream, locName.c_str());
  t.skip();
  const int textVersion = t.number();
  if (textVersion > kMissionTextVersion)
    return failed("Invalid mission text file version: %d, current version is %d.  (You probably have an old .exe)",
                  textVersion, kMissionTextVersion);
  t.skip();
  // Each end word is the label of the following field, and paragraph uses it up, so no skip stands
  // between these calls. A missing label would make the paragraph run on through the next field.
  t.paragraph("detailedDescription", m.title, sizeof m.title);
  t.paragraph("completionText", m.description, sizeof m.description);
  t.paragraph("objectiveCount", m.completionText, sizeof m.completionText);
  const int objectives = t.number();
  if (objectives <= 0) return failed("Invalid mission objective count: %d", objectives, 0);
  // Tested before the count is stored, because it bounds later loops over the fixed objectives
  // array.
  if (objectives > kMaxMissionObjectives) return failed("Too many mission objectives: %d", objectives, 0);
  m.objectiveCount = objectives;
  // Passes the label of the first objective; the labels of the others are used up as end words.
  t.skip();
  for (int n = 0; n < objectives; ++n) {
    char endWord[32];
    // The first objective, n = 0, ends at "objectiveDescription2". For the last one no such label
    // is expected, and its text runs to the end of the file.
    formatText(endWord, sizeof endWord, "objectiveDescription%d", n + 2);
    t.paragraph(endWord, m.objectives[n].text, kMissionObjectiveSize);
  }
  return true;
}

// Ignores case and returns -1 for null or an unknown name, which callers must test before using it
// as an index.
int CMissionManager::findMission(const char* fileName) const {
  if (!fileName) return -1;
  for (int i = 0; i < missionCount; ++i)
    if (sameTextNoCase(missions[i].fileName, fileName)) return i;
  return -1;
}

const SMissionInfo& CMissionManager::getMission(int index) const {
  if (index < 0 || index >= missionCount) FATAL_ERROR_IN(kMissionErrorFile, "Invalid mission index");
  return missions[index];
}

// ---------------------------------------------------------------- availability

int CMissionManager::isMissionAvailable(const SMissionInfo& mission) {
  // The override comes first, so it also offers missions that are already completed.
  if (gAllMissionsAvailable) return 1;
  // The index comes from the address, so the argument must be an element of missions itself; a
  // copy would give a meaningless index.
  const int index = int(&mission - missions);
  if (index < 0 || index >= missionCount) return 0;
  // Three gates must all pass: unlocked from the start or by a reward, every required mission
  // completed, and every required series completed. A mission already completed is then no longer
  // offered.
  if (!mission.initiallyUnlocked && !gRace.getMyMissionUnlocked(0, index)) return 0;
  for (int i = 0; i < missionCount; ++i)
    if (mission.requiredMissions[i] && !gRace.getMyMissionCompleted(0, i)) return 0;
  for (int s = 0; s < kMaxSeries; ++s)
    if (mission.requiredSeries[s] && !gRace.getMySeriesCompleted(0, s)) return 0;
  return gRace.getMyMissionCompleted(0, index) ? 0 : 1;
}

SMissionInfo& CMissionManager::getCurrentMission() {
  if (currentMission < 0 || currentMission >= missionCount) FATAL_ERROR_IN(kMissionErrorFile, "Invalid mission index");
  return missions[currentMission];
}

// An index past the end selects the last mission: with 5 loaded, 9 becomes 4. With none loaded it
// gives 0, which getCurrentMission still rejects as fatal.
void CMissionManager::setCurrentMission(int index) {
  currentMission = std::clamp(index, 0, std::max(missionCount - 1, 0));
}

int CMissionManager::getTimeLimit() { return getCurrentMission().timeLimit; }

// Objectives not yet shown count too, so a hidden one still open holds the mission back. A mission
// without objectives is not met.
int CMissionManager::allObjectivesMet() const {
  if (currentMission < 0 || currentMission >= missionCount) return 0;
  const SMissionInfo& m = missions[currentMission];
  for (int i = 0; i < m.objectiveCount; ++i)
    if (!m.objectives[i].completed) return 0;
  return m.objectiveCount > 0 ? 1 : 0;
}

const char* CMissionManager::getDescription() const {
  const SMissionInfo* m = runningMission();
  return m ? m->description : "";
}

// Returns null outside a race, even when a mission is selected, so callers must test the result.
const SMissionInfo* CMissionManager::runningMission() const {
  if (!active || currentMission < 0 || currentMission >= missionCount) return nullptr;
  return &missions[currentMission];
}

void CMissionManager::scriptNameOf(const char* missionFile, char* out, int outSize) {
  copyText(out, size_t(outSize), missionFileWithExtension(missionFile ? missionFile : "", ".sc").c_str());
}

// ---------------------------------------------------------------- the race

int missionWeatherIndex(const char* name) {
  // "Random" is drawn anew on each call, so the same mission can have different weather from one
  // run to the next.
  return sameTextNoCase(name, "Random") ? missionRandomIn(0, 3) : weatherFromName(name);
}

int missionTimeOfDayIndex(const char* name) {
  return sameTextNoCase(name, "Random") ? missionRandomIn(0, 1) : timeOfDayFromName(name);
}

// Returns 0 only when the mission's track is not known, and 1 once the session has been run,
// whatever its outcome.
int CMissionManager::runMission() {
  if (gRace.localPlayerCount != 1) FATAL_ERROR_IN(kMissionErrorFile, "Invalid number of local players");
  SMissionInfo& m = getCurrentMission();
  // The race loop would otherwise run on no track.
  if (m.track < 0 || m.track >= gRace.trackCount) {
    debugPrintf("CMissionManager::runMission - the track of %s is not listed\n", m.fileName);
    return 0;
  }
  gRace.setCurrentTrack(m.track);
  gRace.setLapCount(1);
  gWeather.setWeather(missionWeatherIndex(m.weather));
  gWeather.setTimeOfDay(missionTimeOfDayIndex(m.timeOfDay));
  // Clears the tags of all trucks first, so that at most the player's own truck is tagged for the
  // session.
  for (int i = 0; i < gRace.truckCount; ++i) gRace.trucks[i].useTag = 0;
  const int myTruck = gRace.getMyTruck(0, -1, 3);
  if (myTruck >= 0 && myTruck < gRace.truckCount) gRace.trucks[myTruck].useTag = 2;
  // Set just for the length of the session: update, showObjectives and runningMission do nothing
  // or return null without it.
  active = 1;
  runRaceSession(gRace.currentTrackInfo());
  active = 0;
  return 1;
}

// Meant to be called once a frame, as it counts frames and takes gFrameTime off the completion
// delay each time.
void CMissionManager::update() {
  if (!active) return;
  if (gSituation.vehicleCount > 0) {
    const CVehicle& first = gSituation.vehicles[0];
    bool allDown = true;
    for (const tireStruct& wheel : first.wheels()) allDown = allDown && wheel.on_gnd != 0;
    // Counts the frames in which every wheel of the first vehicle touches the ground.
    if (allDown) ++groundContactFrames;
  }
  // Fires once, on the call after the delay has run out. From 100 with frames of 60 the delay goes
  // to 40, then 0, and the third call opens the menu; previousDelay then becomes 0 and prevents a
  // repeat.
  if (previousDelay > 0 && completionDelay == 0) triggerInGameMenu(kMenuMissionCompleted);
  previousDelay = completionDelay;
  completionDelay = std::max(completionDelay - gFrameTime, 0);
}

void CMissionManager::showObjectives() {
  if (!active) return;
  const SMissionInfo& m = getCurrentMission();
  // Collected before anything is shown, because the heading comes first and its wording depends on
  // how many there are.
  std::vector<std::string> texts;
  // Each text is cut to its first 319 characters for the message display.
  for (int i = 0; i < m.objectiveCount; ++i)
    if (m.objectives[i].shown && !m.objectives[i].completed) texts.emplace_back(m.objectives[i].text, 0, 319);
  if (texts.empty()) {
    gGameMessages.addMessage(1, translateMessage("All objectives completed"), nullptr);
    return;
  }
  gGameMessages.addMessage(1, translateMessage(texts.size() == 1 ? "Current Objective:" : "Current Objectives:"),
                           nullptr);
  for (const std::string& t : texts) gGameMessages.addMessage(1, t.c_str(), nullptr);
}

// Finds what completing the current mission would open, by marking it completed for a moment and
// comparing availability before and after. The list needs room for up to missionCount entries; a
// null list leaves count at 0.
void CMissionManager::checkCompletion(int* list, int& count) {
  count = 0;
  if (!allObjectivesMet()) return;
  int before[kMaxMissionCount] = {};
  for (int i = 0; i < missionCount; ++i) before[i] = isMissionAvailable(missions[i]);
  const int saved = gRace.getMyMissionCompleted(0, currentMission);
  // The current mission never lists itself, as a completed mission is no longer available.
  gRace.setMyMissionCompleted(0, currentMission, 1);
  for (int i = 0; i < missionCount; ++i)
    if (!before[i] && isMissionAvailable(missions[i]) && list) list[count++] = i;
  // The saved flag must be put back, since only grantRewards may record the completion.
  gRace.setMyMissionCompleted(0, currentMission, saved);
}

// The mission is marked completed at the very end, after the checks on parts and trucks, which are
// fatal for an index out of range.
void CMissionManager::grantRewards() {
  const int mission = currentMission;
  getCurrentMission();  // fatal without a mission
  int money = missionSaturatedAdd(gRace.getMyMoney(0), rewardMoney);
  gRace.setMyMoney(0, money);
  for (int i = 0; i < rewardPartCount; ++i)
    if (rewardParts[i] < 0 || rewardParts[i] >= gPartsCatalogue.partCount) FATAL_ERROR_IN(kMissionErrorFile, "Invalid part index");
  for (int i = 0; i < rewardTruckCount; ++i) {
    const int truck = rewardTrucks[i][0];
    if (truck < 0 || truck >= gRace.truckCount) FATAL_ERROR_IN(kMissionErrorFile, "Invalid truck index");
    // A model the player already owns is paid out at its sale value instead of being given again.
    if (gRace.ownsTruckModel(truck, 1)) {
      // The balance is read afresh, so it includes the money reward and any earlier payout from
      // this loop.
      money = missionSaturatedAdd(gRace.getMyMoney(0), gRace.getTruckSaleValue(truck));
      gRace.setMyMoney(0, money);
    } else {
      // The value picks one of the model's paints; one the model does not
      // have gives the truck in the colour nearest the current truck's.
      const int value = rewardTrucks[i][1];
      // -1 is passed on as it is; any other value must be below both the model's own paint count
      // and the size of the colour table.
      const bool paint = value >= -1 && value < gRace.trucks[truck].colourCount && value < kMaxTruckColors;
      gRace.giveTruck(0, truck, paint ? value : -1);
    }
  }
  for (int i = 0; i < unlockCount; ++i) {
    const int index = findMission(unlockNames[i]);
    // Names that match no loaded mission are ignored.
    if (index >= 0) gRace.setMyMissionUnlocked(0, index, 1);
  }
  gRace.setMyMissionCompleted(0, mission, 1);
}

// Clears what a level collects while it runs, so rewards, secrets and objective marks from the
// previous run do not carry over. The loaded mission data stays, apart from the flags of the
// objectives.
void CMissionManager::resetLevelState() {
  secretTotal = secretsFound = 0;
  std::fill(std::begin(secretRegistered), std::end(secretRegistered), 0);
  std::fill(std::begin(secretFound), std::end(secretFound), 0);
  rewardMoney = rewardTruckCount = rewardPartCount = unlockCount = 0;
  for (auto& pair : rewardTrucks) pair[0] = pair[1] = 0;
  std::fill(std::begin(rewardParts), std::end(rewardParts), 0);
  for (auto& name : unlockNames) name[0] = 0;
  // Covers all slots, used or not; each starts with only its first objective shown.
  for (int i = 0; i < kMaxMissionCount; ++i) {
    for (SMissionObjective& o : missions[i].objectives) o.completed = o.shown = 0;
    missions[i].objectives[0].shown = 1;
  }
  startOdometer = 0.0;
  hasWinch = 0;
  // The odometer and the winch belong to a profile, so they are read only for a single local
  // player with a valid one; otherwise both stay 0.
  if (gRace.localPlayerCount == 1 && gRace.localPlayerProfile >= 0 && gRace.localPlayerProfile < gRace.profileCount) {
    startOdometer = gRace.getMyOdometer(0);
    const int winch = gRace.findPart("Winch");
    // A catalogue without such a part gives a negative index and counts as no winch.
    hasWinch = winch >= 0 && isPartInstalled(gRace, winch) ? 1 : 0;
  }
  groundContactFrames = 0;
  // Both must be cleared together: a leftover previousDelay with a zero completionDelay would make
  // the next update open the completion menu.
  completionDelay = previousDelay = 0;
}
