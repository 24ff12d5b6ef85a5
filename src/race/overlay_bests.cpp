// The best driver of each statistic the race keeps per driver, for the
// results screens: the fastest times, the longest air, the highest speeds,
// the least brake and most throttle, the shortest lap distance. Only
// drivers whose vehicle finished count (the average lap also takes an
// unfinished driver's better value once a finished driver is held); a
// value that is not a number never wins.
#include <cmath>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "race/overlay.h"
#include "race/race.h"
#include "world/situation.h"

namespace {

// The two plain rules accept zero as a real value, while kSmallestNonZero treats zero as "no time
// set" and passes over it.
enum class EBestRule { kSmallestNonZero, kLargest, kSmallest };

// The same index is used for gRace.drivers and for the vehicles, so the count is held to the
// smaller of both limits. A negative count becomes 0 and the searches then run no loop.
int bestsDriverCount() {
  int n = gRace.driverCount;
  if (n > kMaxDrivers) n = kMaxDrivers;
  if (n > kMaxVehicles) n = kMaxVehicles;
  return n < 0 ? 0 : n;
}

bool driverFinished(int index) { return CSituation::vehicles[index].finished != 0; }

// Sets the result to "no driver qualified" before a search starts, so a search that finds nobody
// needs no further step. The callers check name and nameSize first.
void bestsNoDriver(char* name, int nameSize, float& value, float none) {
  copyText(name, size_t(nameSize), translateMessage("DNF"));
  value = none;
}

// Goes through the drivers once and asks field for the number to compare. The comparisons are
// strict, so on a tie the driver with the lower index stays. With kSmallestNonZero and times 0,
// 92.5, 90.1, 90.1 the third driver wins: 0 is skipped, 90.1 beats 92.5, and the last one only
// equals it.
template <typename Field>
void findBestOf(char* name, int nameSize, float& value, EBestRule rule, Field field) {
  // An unusable name buffer leaves value untouched as well, so a caller that reads value
  // afterwards must have set it beforehand.
  if (!name || nameSize <= 0) return;
  // Zero can mark "nobody" only where zero can never win. The other rules may return 0 as a true
  // result, so they use -1.
  const float none = rule == EBestRule::kSmallestNonZero ? 0.0f : -1.0f;
  bestsNoDriver(name, nameSize, value, none);
  bool found = false;
  float best = none;
  for (int i = 0; i < bestsDriverCount(); ++i) {
    if (!driverFinished(i)) continue;
    const SDriverInfo& driver = gRace.drivers[i];
    const float v = field(driver);
    // Without this test a NaN met first would be taken because nothing is held yet, and no later
    // value would compare as better than it.
    if (!std::isfinite(v)) continue;
    bool better = false;
    switch (rule) {
      case EBestRule::kSmallestNonZero: better = v != 0.0f && (!found || v < best); break;
      case EBestRule::kLargest: better = !found || v > best; break;
      case EBestRule::kSmallest: better = !found || v < best; break;
    }
    if (!better) continue;
    found = true;
    best = v;
    copyText(name, size_t(nameSize), driver.name);
  }
  value = best;
}

}  // namespace

void COverlay::findBestTotalTime(char* name, int nameSize, float& value) {
  findBestOf(name, nameSize, value, EBestRule::kSmallestNonZero, [](const SDriverInfo& d) { return d.raceTime; });
}

void COverlay::findBestLapTime(char* name, int nameSize, float& value) {
  findBestOf(name, nameSize, value, EBestRule::kSmallestNonZero, [](const SDriverInfo& d) { return d.bestLap; });
}

// Uses best == 0 as the sign that nothing is held, so the order of the drivers matters. An
// unfinished 60 at index 0 is skipped, a finished 65 at index 1 is taken, and an unfinished 62 at
// index 2 then replaces it.
void COverlay::findBestAverageLapTime(char* name, int nameSize, float& value) {
  if (!name || nameSize <= 0) return;
  bestsNoDriver(name, nameSize, value, 0.0f);
  float best = 0.0f;
  for (int i = 0; i < bestsDriverCount(); ++i) {
    const SDriverInfo& driver = gRace.drivers[i];
    const float v = driver.averageLap;
    if (!std::isfinite(v)) continue;
    if (best == 0.0f) {
      // The first finished driver is taken while nothing is held.
      if (!driverFinished(i)) continue;
    } else if (!(v != 0.0f && v < best)) {
      continue;
    }
    best = v;
    copyText(name, size_t(nameSize), driver.name);
  }
  value = best;
}

void COverlay::findLongestHangTime(char* name, int nameSize, float& value) {
  findBestOf(name, nameSize, value, EBestRule::kLargest, [](const SDriverInfo& d) { return d.hangTime; });
}

void COverlay::findLongestJump(char* name, int nameSize, float& value) {
  findBestOf(name, nameSize, value, EBestRule::kLargest, [](const SDriverInfo& d) { return d.jumpLength; });
}

void COverlay::findTopSpeed(char* name, int nameSize, float& value) {
  findBestOf(name, nameSize, value, EBestRule::kLargest, [](const SDriverInfo& d) { return d.topSpeed; });
}

void COverlay::findBestAverageSpeed(char* name, int nameSize, float& value) {
  findBestOf(name, nameSize, value, EBestRule::kLargest, [](const SDriverInfo& d) { return d.averageSpeed; });
}

// The plain smallest rule is needed here, since a share of 0 is a valid and winning result.
void COverlay::findBrakeUsage(char* name, int nameSize, float& value) {
  findBestOf(name, nameSize, value, EBestRule::kSmallest, [](const SDriverInfo& d) { return d.fullBrakeShare; });
}

void COverlay::findThrottleUsage(char* name, int nameSize, float& value) {
  findBestOf(name, nameSize, value, EBestRule::kLargest, [](const SDriverInfo& d) { return d.fullThrottleShare; });
}

void COverlay::findLapDistance(char* name, int nameSize, float& value) {
  findBestOf(name, nameSize, value, EBestRule::kSmallest,
             [](const SDriverInfo& d) { return d.shortestLapDistance; });
}
