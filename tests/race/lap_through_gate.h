// Completes one more lap of a truck as the race does: the lap's one split
// taken at the gate, then the last gate of a one-gate lap passed, so the
// race's own checkpoint code writes the lap time, the total and the lap
// count and calls the race's lap hook.
#pragma once

#include <cstdint>

#include "sim/race_progress.h"
#include "sim/vehicle.h"
#include "world/situation.h"

inline void completeLapThroughTheGate(CVehicle& v, float lapTime) {
  const int32_t savedGates = checkpointCount;
  checkpointCount = 1;
  v.nextcheckpoint = 0;
  v.checkpointTimes[v.laps][0] = lapTime;
  advanceCheckpoint(&v);
  checkpointCount = savedGates;
}
