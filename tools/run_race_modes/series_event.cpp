/*
 * Runs one career event from a command: it checks the requested indices against the loaded series
 * and track lists, selects the event in gRace, runs it, then prints the standings and the player's
 * money and progress. A failed check returns 1 before gRace is changed; a finished run returns 0.
 */
#include "series_event.h"

#include <cstdio>

#include "foundation/config/settings.h"
#include "race/race.h"
#include "race/race_loop.h"

namespace {

int refuse(const char* what, int value, int count) {
  std::fprintf(stderr, "run_race: %s %d: the install has %d\n", what, value, count);
  return 1;
}

}  // namespace

int runSeriesEventCommand(int series, int event, int opponents, int32_t (*ticks)()) {
  if (gRace.seriesCount <= 0) {
    std::fprintf(stderr, "run_race: the install lists no career series\n");
    return 1;
  }
  // The series must pass before info is bound, and the event before e is read, since each index is
  // used unchecked afterwards.
  if (series < 0 || series >= gRace.seriesCount) return refuse("no series", series, gRace.seriesCount);
  const SSeriesInfo& info = gRace.series[series];
  if (event < 0 || event >= info.eventCount) return refuse("no event", event, info.eventCount);
  const SSeriesEvent& e = info.events[event];
  if (e.track < 0 || e.track >= gRace.trackCount) {
    std::fprintf(stderr, "run_race: the track of event %d of %s is not listed\n", event, info.fileName);
    return 1;
  }
  gRace.setCurrentSeries(series);
  gRace.setCurrentSeriesEvent(event);
  gComputerDrivers = opponents;
  // Indices are zero-based but the event is printed from one, so event 0 of 5 shows as "event 1 of
  // 5".
  std::printf("series %s (%s), event %d of %d on %s, %d lap%s, purse %d\n", info.fileName, info.displayName, event + 1,
              info.eventCount, gRace.tracks[e.track].fileName, e.laps, e.laps == 1 ? "" : "s", e.purse);
  const int before = gRace.getMyMoney(0);
  // The caller's tick source is installed just for this run and cleared right after it.
  setRaceTickSource(ticks);
  gRace.runSeriesEvent();
  setRaceTickSource(nullptr);

  std::printf("place  driver                points     money\n");
  // Rescanning the drivers for each place prints them in finishing order without reordering the
  // array, whose entry 0 is the player. Tied drivers print in array order, and a place outside
  // 1..driverCount is not listed.
  for (int place = 1; place <= gRace.driverCount; ++place)
    for (int n = 0; n < gRace.driverCount; ++n) {
      const SDriverInfo& d = gRace.drivers[n];
      if (d.place == place)
        std::printf("%5d  %-20s  %6d  %8d%s\n", d.place, d.name, d.points, d.money,
                    n == 0 ? "  (player)" : d.rosterIndex >= 0 ? "" : "  (substitute)");
    }
  std::printf("money %d -> %d\n", before, gRace.getMyMoney(0));
  std::printf("series progress %d, completed %d time%s\n", gRace.getMySeriesProgress(0, series),
              gRace.getMySeriesCompleted(0, series), gRace.getMySeriesCompleted(0, series) == 1 ? "" : "s");
  std::fflush(stdout);
  // The career goes on from here: the profile keeps the money and the progress.
  gSettings.setSection("Players");
  // Refused commands return earlier, so they write no profiles.
  gRace.writeProfiles(gSettings);
  return 0;
}
