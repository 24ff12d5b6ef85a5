// The best-lap table: at most five laps of each track, kept in the file
// "system\fastlaps.txt".
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "race/race.h"

namespace {

// Compares without regard to case. The casts matter because tolower is undefined for negative char
// values. Names of different length differ where the shorter one ends, so neither is read past its
// terminator.
bool sameLapName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    if (!*a) return true;
  }
}

}  // namespace

// Adds a lap unless it is already held. The negated time test also turns away a NaN, and an empty
// track name is refused because it marks a free slot.
void CRace::addFastLap(const SFastLapRecord& lap) {
  if (!lap.track[0] || !(lap.time > 0.0f)) return;
  for (int i = 0; i < fastLapCount && i < kMaxFastLaps; ++i) {
    const SFastLapRecord& held = fastLaps[i];
    // The tolerance matters because times pass through the file as decimal text and need not come
    // back bit for bit.
    if (held.date == lap.date && std::fabs(held.time - lap.time) <= 0.001f && sameLapName(held.player, lap.player) &&
        sameLapName(held.track, lap.track))
      return;
  }
  int met[kBestLapsPerTrack];
  int metCount = 0;
  // Looks for a free slot and collects the track's laps in one pass. It stops at the fifth lap of
  // the track, so a sixth does not take a free slot further on.
  for (int i = 0; i < kMaxFastLaps && metCount < kBestLapsPerTrack; ++i) {
    SFastLapRecord& slot = fastLaps[i];
    if (!slot.track[0]) {
      slot = lap;
      slot.player[sizeof slot.player - 1] = 0;
      slot.track[sizeof slot.track - 1] = 0;
      fastLapCount = std::min(std::max(fastLapCount, 0) + 1, kMaxFastLaps);
      return;
    }
    if (sameLapName(slot.track, lap.track)) met[metCount++] = i;
  }
  // Five laps of the track are held, or the table is full: the slowest goes
  // when the new lap is faster. A full table without the track drops the lap.
  int slowest = -1;
  for (int k = 0; k < metCount; ++k)
    if (slowest < 0 || fastLaps[met[k]].time > fastLaps[slowest].time) slowest = met[k];
  // With 60, 61, 62, 63 and 64 seconds held, a 63.5 replaces the 64, while another 64 is dropped.
  if (slowest >= 0 && lap.time < fastLaps[slowest].time) fastLaps[slowest] = lap;
}

int CRace::getFastLapsForTrack(const char* track, SFastLapRecord* out, int max) const {
  if (!out || max <= 0) return 0;
  // The whole output array is blanked first, so entries past the returned count read as empty
  // laps.
  for (int i = 0; i < max; ++i) out[i] = SFastLapRecord{};
  if (!track) return 0;
  int n = 0;
  for (int i = 0; i < fastLapCount && i < kMaxFastLaps && n < max; ++i) {
    const SFastLapRecord& lap = fastLaps[i];
    if (lap.time > 0.0f && sameLapName(lap.track, track)) out[n++] = lap;
  }
  // The stable sort leaves equal times in table order.
  std::stable_sort(out, out + n, [](const SFastLapRecord& a, const SFastLapRecord& b) { return a.time < b.time; });
  return n;
}

// The rank is one more than the number of faster laps, so an equal time shares the better rank.
// With five faster laps the rank would be 6, which is returned as 0, meaning not in the table.
int fastLapRank(float time, const SFastLapRecord* laps, int count) {
  if (!(time > 0.0f)) return 0;
  int faster = 0;
  for (int i = 0; laps && i < count; ++i)
    if (laps[i].time > 0.0f && laps[i].time < time) ++faster;
  const int rank = faster + 1;
  return rank > kBestLapsPerTrack ? 0 : rank;
}

bool CRace::loadFastLaps() {
  ++fastLapLoads;
  CInStreamFile in;
  if (!in.openInDir("system", "fastlaps.txt", false)) return false;
  int version = 0, count = 0;
  if (streamScanf(&in, "version=%d\n", &version) != 1 || streamScanf(&in, "count=%d", &count) != 1) return false;
  // Consumes the rest of the count line, so that the line reads below start at the first lap's
  // time.
  if (streamSkipLines(&in, 1) != 1) count = 0;
  fastLapCount = std::clamp(count, 0, kMaxFastLaps);
  if (version != 1) return true;
  for (int i = 0; i < fastLapCount; ++i) {
    // Line by line, so that an empty driver name keeps its line.
    SFastLapRecord lap = {};
    char line[64];
    char* end = nullptr;
    if (streamReadLine(&in, line, sizeof line) < 0) break;
    lap.time = std::strtof(line, &end);
    // No number was parsed, so reading stops here and the laps stored so far stay.
    if (end == line) break;
    if (streamReadLine(&in, line, sizeof line) < 0) break;
    const long date = std::strtol(line, &end, 10);
    if (end == line) break;
    if (streamReadLine(&in, lap.player, sizeof lap.player) < 0) break;
    if (streamReadLine(&in, lap.track, sizeof lap.track) < 0) break;
    lap.date = uint32_t(date);
    // Stored after all four lines have been read, so a file cut short leaves no half-filled entry.
    fastLaps[i] = lap;
  }
  return true;
}

bool CRace::saveFastLaps() {
  ++fastLapSaves;
  createFolders("system");
  COutStreamFile out;
  if (!out.openInDir("system", "fastlaps.txt", "wt")) return false;
  const int count = std::clamp(fastLapCount, 0, kMaxFastLaps);
  // The layout must match loadFastLaps: two header lines, then time, date, player and track on a
  // line each.
  streamPrintf(&out, "version=1\ncount=%d\n", count);
  for (int i = 0; i < count; ++i) {
    const SFastLapRecord& lap = fastLaps[i];
    // The date goes out as a signed number, and the cast on loading restores it: 3000000000 is
    // written as -1294967296 and reads back as 3000000000.
    streamPrintf(&out, "%f\n%d\n%s\n%s\n", double(lap.time), int(lap.date), lap.player, lap.track);
  }
  return out.close();
}
