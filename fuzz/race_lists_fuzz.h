// The race object's lists as the replay and hot-lap fuzz targets read
// files against them: one track, two trucks and two parts; messages to
// standard error and no debug log. Set up once per process.
#pragma once

#include <cstdlib>
#include <cstring>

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
