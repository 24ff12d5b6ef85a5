// The race object's lists as fuzz targets read files against them: the
// replay and hot-lap targets' one track, two trucks and two parts, and the
// career file targets' start. Messages go to standard error, no debug log.
#pragma once

#include <cstdlib>
#include <cstring>

#include "app/game_hooks.h"
#include "foundation/config/memory_ini.h"
#include "race/race.h"
#include "sim/parts_catalogue.h"

inline void prepareFuzzRaceLists() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);
  gRace.truckCount = 2;
  std::strcpy(gRace.trucks[0].fileName, "sample.trk");
  std::strcpy(gRace.trucks[1].fileName, "hauler.trk");
  gRace.trackCount = 1;
  std::strcpy(gRace.tracks[0].fileName, "SAMPLE.SIT");
  gPartsCatalogue.partCount = 2;
  std::strcpy(gPartsCatalogue.parts[0].code, "SKID");
  std::strcpy(gPartsCatalogue.parts[1].code, "WINCH");
}

// The career file targets' start: messages to standard error, no debug log,
// the game library's hooks, no profiles and the one track "sample.sit"; each
// target lists its own trucks. Call once per process.
inline void prepareFuzzCareer() {
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);
  registerGameLibraryHooks();
  CMemoryIni ini;
  ini.setText("[Players]\n");
  ini.setSection("Players");
  gRace.readProfiles(ini);
  gRace.trackCount = 1;
  std::strcpy(gRace.tracks[0].fileName, "sample.sit");
}
