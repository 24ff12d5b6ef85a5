#include "sim/simulation.h"

namespace {
bool gStarted = false;
}

void initSimulation() { gStarted = true; }
void killSimulation() { gStarted = false; }
void resetStats() {}
bool simulationStarted() { return gStarted; }
