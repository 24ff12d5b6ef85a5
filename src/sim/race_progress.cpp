#include "sim/race_progress.h"

#include "race/race_hooks.h"
#include "sim/sim_data.h"
#include "sim/simulation.h"

// The race clock runs in real seconds: the sub-step without the time scale.
void updateRaceProgress(const SSimList& list) {
  if (raceType == 0) return;
  racetime += gSimTimeScale != 0.0f ? list.dt / gSimTimeScale : list.dt;
}
