#include "race/hot_lap.h"

#include "sim/simulation.h"

CHotLap gHotLap;

void CHotLap::step(float dt) {
  if (ghostActive && isRaceStarted()) ghostTime += dt;
}
