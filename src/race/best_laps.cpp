// The best-lap table. This is its least form: the laps recorded after races
// are kept in memory for the program's run; the table has no file yet, so
// reading and writing it only count the requests.
#include "race/race.h"

#include <cstring>

void CRace::addFastLap(const SFastLapRecord& lap) {
  if (fastLapCount >= kMaxFastLaps) return;
  fastLaps[fastLapCount++] = lap;
}

void CRace::loadFastLaps() { ++fastLapLoads; }

void CRace::saveFastLaps() { ++fastLapSaves; }

int CRace::getFastLapsForTrack(const char* track, SFastLapRecord* out, int max) const {
  int n = 0;
  if (!track || !out || max <= 0) return 0;
  for (int i = 0; i < fastLapCount; ++i) {
    const SFastLapRecord& lap = fastLaps[i];
    if (std::strcmp(lap.track, track) != 0 || !(lap.time > 0.0f)) continue;
    // Insertion into the fastest-first list, keeping at most max.
    int at = n;
    while (at > 0 && out[at - 1].time > lap.time) --at;
    if (at >= max) continue;
    for (int j = (n < max ? n : max - 1); j > at; --j) out[j] = out[j - 1];
    out[at] = lap;
    if (n < max) ++n;
  }
  return n;
}

int fastLapRank(float time, const SFastLapRecord* laps, int count) {
  if (!(time > 0.0f)) return 0;
  int faster = 0;
  for (int i = 0; i < count; ++i)
    if (laps[i].time < time) ++faster;
  const int rank = faster + 1;  // among the five best laps of the track
  return rank > 5 ? 0 : rank;
}
