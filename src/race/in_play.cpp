#include "race/in_play.h"

#include "race/race_loop.h"
#include "sim/sim_data.h"
#include "sim/simulation.h"

int32_t gCheatMode = 0;

void inPlayFrameStep(float) {
  if (gRaceRunning && gFrameTime > 0) simulateFrame(gSimList);
}

void handleRaceKeys() {}
void checkTypedCodes() {}
