// The computer drivers' manager: the course variants of the race, the
// drivers, the leading human player and the range of difficulty levels.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/files/file_layer.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "race/ai_manager.h"
#include "race/category_names.h"
#include "race/game_message.h"
#include "race/race.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "sim/vehicle_stats.h"
#include "world/race_state.h"
#include "world/situation.h"

CAIManager gAIManager;
CAICourse gRecordedCourse;

namespace {

constexpr float kLeaderRefresh = 0.5f;  // seconds between leader look-ups
constexpr float kNearLeader = 75.0f;    // ft
constexpr int kMaxResults = 8;
constexpr float kRecordSpacing = 32.0f;
constexpr float kMinRecordSpacing = 6.0f;

// One timer shared by the calls for all vehicles, so with four vehicles stepping by dt it falls by
// four dt in a simulation step.
float gLeaderTimer = 0.0f;  // runs down in every driveVehicle call
// The lap count seen by the previous recordCourse call; a higher count on the vehicle means a lap
// has just been completed.
int gRecordedLaps = 0;

}  // namespace

// A quick class of 1 to 3 on the player's truck decides at once. Otherwise a profile with truck
// type 1 is graded by career value: 300000 gives 2, exactly 250000 still gives 1, and 500001 gives
// 3. Whatever is left falls to class 1, so the result stays within 1 to 3.
int CAIManager::courseClass() const {
  // Without a local player (a tool's race) the class is 1.
  if (gRace.localPlayerCount != 1 || gRace.localPlayerProfile < 0 || gRace.localPlayerProfile >= gRace.profileCount) return 1;
  const int truck = gRace.getMyTruck(0);
  if (truck >= 0 && truck < gRace.truckCount) {
    const int c = gRace.trucks[truck].quickClass;
    if (c >= 1 && c <= 3) return c;
  }
  if (gRace.currentProfile(0).truckType == 1) {
    const int value = gRace.getMyCareerValue(0);
    return value > 500000 ? 3 : value > 250000 ? 2 : 1;
  }
  return 1;
}

// Rebuilds the manager's race state from nothing. The old courses, leader and drivers are dropped
// first, then the variants are loaded, and the drivers are made after that because they are wanted
// only when at least one course exists.
void CAIManager::loadCourses() {
  for (CAICourse& c : gAICourses.courses) c.clear();
  gAICourses.courseCount = 0;
  leader = nullptr;
  newAI = ::newAI;
  const int truckClass = courseClass();
  for (int variant = 1; variant <= kMaxAICourses; ++variant) {
    // The slot is picked by the number loaded so far, not by the variant number, so a variant that
    // fails to load leaves no gap. If variants 1 and 3 load, they sit in courses 0 and 1, and
    // variantsLoaded begins 1, 3.
    CAICourse& slot = gAICourses.courses[gAICourses.courseCount];
    if (slot.load(variant, truckClass, gSituation.fileName)) {
      variantsLoaded[gAICourses.courseCount] = variant;
      ++gAICourses.courseCount;
    }
  }
  // A random starting point for the rotation in chooseVariant, which steps the cursor before using
  // it. The count check also keeps the modulo from dividing by zero.
  if (gAICourses.courseCount > 0) variantCursor = randomNumber() % gAICourses.courseCount;
  driverCount = 0;
  // The whole array is reset, not just the used part, because findLeader walks all the entries and
  // would otherwise meet vehicles of the previous race.
  for (CVehicleAI& d : drivers) d = CVehicleAI{};
  if (gAICourses.courseCount > 0)
    for (int i = 0; i < gSituation.vehicleCount; ++i) getDriver(&gSituation.vehicles[i]);
  setLevelRange();
}

// Finds the vehicle's driver or makes one. An index stays valid until loadCourses resets the
// array. Null, a full array and a vehicle that is not in the simulation list all give -1, and none
// of them uses up a slot.
int CAIManager::getDriver(CVehicle* v) {
  if (!v) return -1;
  for (int i = 0; i < driverCount; ++i)
    if (drivers[i].vehicle == v) return i;
  if (driverCount >= kMaxAIDrivers) return -1;
  for (int i = 0; i < gSimList.count; ++i) {
    const SSimEntry& entry = gSimList.entries[i];
    if (entry.kind != kSimKindVehicle || entry.object != v) continue;
    CVehicleAI& d = drivers[driverCount];
    d = CVehicleAI{};
    d.init(v);
    d.simIndex = i;
    return driverCount++;
  }
  return -1;
}

// Gives the best placed computer driver the course with the shortest lap time and lets the others
// take the variants in turn. A vehicle counts as human here when its autopilot is off.
void CAIManager::chooseVariant(CVehicleAI& driver) {
  const int count = gAICourses.courseCount;
  if (count <= 0) {
    // With nothing loaded the driver still gets a pointer to the first course slot rather than
    // null.
    driver.course = &gAICourses.courses[0];
    driver.courseIndex = 0;
    return;
  }
  int humansAhead = 0;
  const int place = driver.vehicle ? driver.vehicle->place : 0;
  for (int i = 0; i < driverCount; ++i) {
    const CVehicle* v = drivers[i].vehicle;
    if (v && v != driver.vehicle && !v->ap.autopilot && v->place > 0 && v->place < place) ++humansAhead;
  }
  int index = 0;
  // place - 1 - humansAhead is the number of computer drivers in front. In third place behind two
  // humans it is 0, so the fastest course is chosen; behind one human it is 1, so the rotation
  // goes on. First place and an unset place of 0 use the rotation too.
  if (place - 1 - humansAhead > 0 || place < 2) {
    variantCursor = variantCursor + 1 >= count ? 0 : variantCursor + 1;
    index = variantCursor;
  } else {
    // The comparison is strict, so of two equal lap times the lower index wins.
    for (int i = 1; i < count; ++i)
      if (gAICourses.courses[i].lapTime < gAICourses.courses[index].lapTime) index = i;
  }
  driver.courseIndex = index;
  driver.course = &gAICourses.courses[index];
}

// Runs for human vehicles as well: getDriver enters them in the driver array, which is where
// findLeader looks for a human, and their calls help to run the leader timer down. The drivenByAI
// test therefore comes after both steps.
void CAIManager::driveVehicle(CVehicle* v, float dt) {
  if (gReplayState != 0) return;
  const int index = getDriver(v);
  gLeaderTimer -= dt;
  if (gLeaderTimer < 0.0f) {
    // The leader has to be settled before the counts, which are measured from its position and
    // place.
    findLeader();
    countAroundLeader();
    gLeaderTimer = kLeaderRefresh;
  }
  if (!drivenByAI || index < 0) return;
  drivers[index].think(dt);
  drivers[index].recoverFlip();
}

void CAIManager::findLeader() {
  leader = nullptr;
  for (const CVehicleAI& d : drivers)
    if (d.vehicle && !d.vehicle->ap.autopilot && d.vehicle->place <= 8) leader = d.vehicle;
  // With no human found, the first driver's vehicle stands in. It is null when there are no
  // drivers, which countAroundLeader checks for.
  if (!leader) leader = drivers[0].vehicle;
}

// Sorts the unfinished vehicles into three groups, with distance tested before place. A truck 60
// ft in front of the leader counts as near, not ahead; beyond 75 ft its place decides, and an
// equal place counts as behind.
void CAIManager::countAroundLeader() {
  nearCount = aheadCount = behindCount = 0;
  if (!leader) return;
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    const CVehicle& v = gSituation.vehicles[i];
    if (&v == leader || v.finished) continue;
    if ((v.wPos - leader->wPos).length() <= kNearLeader) ++nearCount;
    else if (v.place < leader->place) ++aheadCount;
    else ++behindCount;
  }
}

// Derives the difficulty range from up to eight earlier results. Several local players keep the
// defaults set at the top.
void CAIManager::setLevelRange() {
  aiMax = 4;
  aiMin = 1;
  startLevel = 2;
  if (gRace.severalLocalPlayers) return;
  const bool fromProfile = (gRace.seriesEventFlag || gRace.qualifier) && gRace.localPlayerCount == 1 && gRace.localPlayerProfile >= 0;
  int results = 0, sum = 0, seconds = 0;
  bool won = false;
  for (int n = 1; n <= kMaxResults; ++n) {
    const int place = fromProfile ? gRace.getMyRaceResult(0, n) : gRace.getRaceResult(n);
    // A place of 0 ends the list, so results after a gap are not read.
    if (place == 0) break;
    ++results;
    sum += place;
    if (place == 1) won = true;
    if (place >= 2 && place <= 5) ++seconds;
  }
  if (results < 2 || sum < 1) {
    aiMax = 1;
    return;
  }
  const float average = float(sum) / float(results);
  // Places 1, 2 and 3 average 2.0 and fix the level at 4.
  if (average <= 2.0f) {
    aiMin = aiMax = startLevel = 4;
  } else if (average >= 5.0f) {
    aiMax = 2;
    aiMin = 1;
    // The division is in whole numbers. Places 1, 3 and 4 average 2.67 with two finishes from
    // second to fifth, and 2 >= 1 fixes the level at 1. Places 1, 1, 6 and 6 average 3.5 with
    // none, and 0 >= 1 fails, so the range stays 1 to 4.
    startLevel = 1;
  } else if (!won || seconds >= results / 3) {
    aiMax = aiMin = startLevel = 1;
  } else {
    startLevel = 1;
  }
}

int CAIManager::countCourseFiles(const char* name) const {
  if (!name || !*name) return 0;
  int found = 0;
  for (int c = 1; c <= 3; ++c)
    for (int variant = 1; variant <= kMaxAICourses; ++variant) {
      char path[128];
      if (!makeAICoursePath(path, sizeof path, c, variant, name)) continue;
      // Opening the file is the test for its presence, so the handle is closed again at once.
      if (FILE* f = openFile(nullptr, path, "rb")) {
        std::fclose(f);
        ++found;
      }
    }
  return found;
}

void CAIManager::recordCourse(CVehicle* v) {
  if (!recording || !v || !v->simData) return;
  // What follows runs only while recording, which nothing switches on here.
  if (gRace.getRaceTime() > 0.0f) {
    const int count = gRecordedCourse.pointCount;
    const float sideways = std::fabs(v->simData->bvel.x);
    // Points lie closer together while the truck slides. Sideways speed up to 1 gives 32, 6 gives
    // 16, and from about 9 upwards the minimum of 6 takes over.
    const float spacing =
        std::max(kRecordSpacing * std::clamp(1.0f - (sideways - 1.0f) / 10.0f, 0.0f, 1.0f), kMinRecordSpacing);
    // The test for an empty course comes first, so that points[count - 1] is not read at index -1.
    const bool far = count == 0 || (v->wPos - gRecordedCourse.points[count - 1].position).length() > spacing;
    if (far && count < kMaxAICoursePoints) {
      CAICoursePoint& p = gRecordedCourse.points[count];
      p = CAICoursePoint{};
      p.position = v->wPos;
      p.speed = v->simData->bvel.z;
      int onGround = 0;
      for (int i = 0; i < 4; ++i) onGround += v->wheel(i).on_gnd ? 1 : 0;
      // Bit 0 holds ebrakeFlag and the bits above it the number of wheels on the ground: four
      // wheels down with the flag set give 9.
      p.flags = (v->ebrakeFlag ? 1 : 0) + 2 * onGround;
      gRecordedCourse.pointCount = count + 1;
      if (gRecordedCourse.pointCount % 10000 == 0) {
        char text[64];
        formatText(text, sizeof text, "Logging pointCount = %d", int(gRecordedCourse.pointCount));
        gGameMessages.addMessage(kMessageGeneral, text, "");
      }
    }
  }
  // Compared before the stored count is updated on the next line; the other way round no lap would
  // ever register.
  const bool lapDone = v->laps > gRecordedLaps;
  gRecordedLaps = v->laps;
  if ((lapDone && saveLaps && v->laps >= 1) || v->finished) {
    gRecordedCourse.lapTime = getLastLapTime(v);
    SAICourseRecording recording;
    SProfile* profile = gRace.localPlayerCount == 1 && gRace.localPlayerProfile >= 0 && gRace.localPlayerProfile < gRace.profileCount ? &gRace.currentProfile(0) : nullptr;
    recording.driverName = profile ? profile->name : "";
    const int truck = profile ? gRace.getMyTruck(0) : -1;
    recording.className =
        truck >= 0 && truck < gRace.truckCount ? raceClassName(gRace.trucks[truck].quickClass) : raceClassName(0);
    if (profile) {
      recording.tireType = profile->tireCut;
      recording.suspension = profile->springs;
      recording.axleRatio = profile->transferGear;
      recording.brakeBalance = profile->brakeBalance;
      recording.torqueSplit = profile->torqueSplit;
      recording.handling = profile->handling;
    }
    recording.checkpointCount = checkpointCount;
    char time[16];
    if (gRecordedCourse.save(recording, gSituation.fileName, time)) {
      char text[64];
      formatText(text, sizeof text, "Saved %s POINTS", time);
      gGameMessages.addMessage(kMessageGeneral, text, "");
    }
    // Cleared whether or not the save succeeded, so the next lap starts from an empty buffer.
    gRecordedCourse.clear();
    saveLaps = 1;
  }
}

// The flag is set right before the call because the manager holds one drivenByAI for all vehicles,
// and it must describe the one being stepped.
void aiDriveVehicleHook(CVehicle* v, float dt) {
  if (!v) return;
  if (gAIManager.isActive()) {
    gAIManager.setDrivenByAI(v->ap.autopilot != 0);
    gAIManager.driveVehicle(v, dt);
  }
  if (v->localPlayer == 0) gAIManager.recordCourse(v);
}
