// The best-lap table. This is its least form: the laps recorded after races
// are kept in memory for the program's run; the table has no file yet, so
// reading and writing it only count the requests.
#include "race/race.h"

void CRace::addFastLap(const SFastLapRecord& lap) {
  if (fastLapCount >= kMaxFastLaps) return;
  fastLaps[fastLapCount++] = lap;
}

void CRace::loadFastLaps() { ++fastLapLoads; }

void CRace::saveFastLaps() { ++fastLapSaves; }
