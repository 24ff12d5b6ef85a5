// Fuzz target for the computer-driver roster and the racing teams: the input
// is "drivers.txt" and "teams.txt", split at the first zero byte, read as the
// race object reads them at start-up (the teams first). A roster of more
// than 160 drivers ends the child it runs in through the loader's fatal
// error; any other end is a finding. Every name stays within its field,
// every value within its range, and the pool, roster and substitute
// drivers, the series grid and the team standings then work on the lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fuzz_folder.h"
#include "fuzz_fork.h"
#include "fuzz_input.h"
#include "race/race.h"
#include "race_lists_fuzz.h"

namespace {

bool fraction(float v) { return v >= 0.0f && v <= 1.0f; }

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  prepareFuzzCareer();
  const char* files[] = {"sample.trk", "hauler.trk", "sample2.trk"};
  gRace.truckCount = 3;
  for (int i = 0; i < 3; ++i) {
    std::strcpy(gRace.trucks[i].fileName, files[i]);
    gRace.trucks[i].quickClass = i == 2 ? 2 : 1;
    gRace.trucks[i].colourCount = 1;
  }
  gRace.setMyTruck(0, 1);
}

void loadAndCheck() {
  gRace.loadTeams();
  gRace.loadDrivers();
  fuzzCheck(gRace.teamCount >= 0 && gRace.teamCount <= kMaxRacingTeams);
  for (int i = 0; i < gRace.teamCount; ++i) {
    const STeamInfo& t = gRace.teams[i];
    fuzzCheck(fuzzTerminated(t.name, sizeof t.name));
    fuzzCheck(t.track >= 0 && t.track < gRace.trackCount && t.make >= 0 && t.make < 30);
    fuzzCheck(t.budget >= 0.0f && t.budget <= 1e9f);
  }
  fuzzCheck(gRace.rosterCount >= 0 && gRace.rosterCount <= kMaxRosterDrivers);
  for (int i = 0; i < gRace.rosterCount; ++i) {
    const SRosterDriver& r = gRace.roster[i];
    fuzzCheck(fuzzTerminated(r.name, sizeof r.name) && fuzzTerminated(r.portrait, sizeof r.portrait));
    fuzzCheck(r.team >= 0 && (r.team == 0 || r.team < gRace.teamCount));
    fuzzCheck(r.truck >= 0 && r.truck < gRace.truckCount && r.raceTruck == r.truck);
    fuzzCheck(r.tireCut >= 0 && r.tireCut <= 3);
    for (float v : {r.springs, r.shocks, r.transferGear, r.suspensionTravel, r.brakeBalance, r.torqueSplit, r.handling,
                    r.aggressiveness, r.reaction, r.loyalty})
      fuzzCheck(fraction(v));
  }
  // A race set-up's choice of computer drivers on these lists.
  gRace.driverCount = 4;
  for (int n = 0; n < 4; ++n) {
    gRace.drivers[n] = SDriverInfo{};
    clearDriverResult(gRace.drivers[n]);
  }
  gRace.drivers[0].truck = 1;
  const int pool = gRace.buildDriverPool(0);
  fuzzCheck(pool >= 0 && pool <= gRace.rosterCount);
  if (!gRace.takeTeamDriver(1, 1)) gRace.makeSubstituteDriver(1, 0);
  for (int n = 2; n < 4; ++n)
    if (!gRace.takeRandomDriver(n)) gRace.makeSubstituteDriver(n, 0);
  for (int n = 1; n < 4; ++n) {
    const SDriverInfo& d = gRace.drivers[n];
    fuzzCheck(fuzzTerminated(d.name, sizeof d.name) && fuzzTerminated(d.portrait, sizeof d.portrait));
    fuzzCheck(d.truck >= 0 && d.truck < gRace.truckCount);
    fuzzCheck(d.partCount >= 0 && d.partCount <= kMaxParts);
    gRace.drivers[n].points = n;
    if (d.rosterIndex >= 0) gRace.addRosterDriverPoints(n, d.rosterIndex);
  }
  gRace.countPoolTeams();
  gRace.takePoolTeam();
  gRace.sortSeriesGrid();
  gRace.updateTeamRatings(14.0f);
  for (int t = 0; t < gRace.teamCount; ++t) {
    const float r = gRace.getMyTeamRating(0, t);
    fuzzCheck(r >= -1.0f && r <= 1.0f);
    gRace.addTeamPoints(3, t);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static const CFuzzWorkingFolder folder("drivers_teams_fuzz", "data");
  prepare();
  const auto pieces = splitFuzzInput<2>(data, size);
  const std::filesystem::path dataFolder = folder.path() / "data";
  writeFuzzFile(dataFolder / "drivers.txt", pieces[0]);
  writeFuzzFile(dataFolder / "teams.txt", pieces[1]);
  // Once it is known to end without a fatal error, again here for the coverage.
  if (runInChild(loadAndCheck)) loadAndCheck();
  return 0;
}
