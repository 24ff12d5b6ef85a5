#include "foundation/system/clock.h"

#include "foundation/system/entry_point.h"
#include "platform/platform.h"

int32_t gFrameTime = 0;
int32_t gCpuFamily = 0;
int32_t gMmxAvailable = 0;

namespace {

uint64_t gFrequency = 0;     // counter counts a second
uint64_t gLastReading = 0;   // the latest counter reading
uint64_t gElapsedCounts = 0; // counts that went forward since the start
bool gFallback = false;      // no counter: milliseconds x 1180
bool gTimerStarted = false;
bool gHeld = false;          // the total moves only through advanceTicksTo

}  // namespace

void resetTicks(uint64_t counterFrequency, uint64_t firstReading) {
  gFrequency = counterFrequency;
  gLastReading = firstReading;
  gElapsedCounts = 0;
  gFallback = counterFrequency == 0;
  gTimerStarted = true;
}

void advanceTicksTo(uint64_t counterReading) {
  // A counter that ran backwards leaves the total as it is.
  if (counterReading >= gLastReading) gElapsedCounts += counterReading - gLastReading;
  gLastReading = counterReading;
}

void initTimer() {
  uint64_t f = plat::counterFrequency();
  if (f) {
    resetTicks(f, plat::counterNow());
    return;
  }
  // No counter: the millisecond clock stands in for it.
  resetTicks(0, 0);
}

void releaseTimer() {}

void holdTicks(bool held) { gHeld = held; }

bool ticksHeld() { return gHeld; }

int32_t getTicks() {
  if (gHeld) return ticksSoFar();
  if (!gTimerStarted) initTimer();
  if (gFallback) return int32_t(uint32_t(plat::millisecondsNow()) * 1180u);
  advanceTicksTo(plat::counterNow());
  return ticksSoFar();
}

int32_t ticksSoFar() {
  if (!gFrequency) return 0;
  // The total is computed from every count seen so far, so no fraction of a
  // unit is lost between readings; it wraps at 2^32 units.
  unsigned __int128 units = (unsigned __int128)gElapsedCounts * kTicksPerSecond;
  units = (units + gFrequency / 2) / gFrequency;
  return int32_t(uint32_t(uint64_t(units)));
}

void detectProcessor() {
  plat::CpuInfo info = plat::cpuInfo();
  gCpuFamily = info.family;
  gMmxAvailable = info.mmx ? 1 : 0;
}

void disableMmx() { gMmxAvailable = 0; }
