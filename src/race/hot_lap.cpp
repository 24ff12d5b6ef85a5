#include "race/hot_lap.h"

#include "foundation/io/streams.h"
#include "sim/simulation.h"

CHotLap gHotLap;

void CHotLap::step(float dt) {
  if (ghostActive && isRaceStarted()) ghostTime += dt;
}

void CHotLap::reset() {
  ghostActive = 0;
  ghostTime = 0.0f;
}

bool CHotLap::load(const char* name) {
  CInStreamFile in;
  if (!name || !in.openInDir("hotlap", name, false)) return false;
  return read(&in);
}

void CHotLap::playback() { vcrPlayback(); }
