#include "sim/simulation.h"

#include "sim/sim_data.h"
#include "world/situation.h"

SSimList gSimList;
float racetime = 0.0f;
float raceStartTime = 0.0f;
int bonusLapFlag = 0;

namespace {
bool gStarted = false;
}

void initSimulation() {
  gSituation.init();
  gStarted = true;
}

void killSimulation() {
  gSituation.kill();
  gStarted = false;
}

void resetStats() {}
bool simulationStarted() { return gStarted; }
