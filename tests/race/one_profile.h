// The race object with one default profile as local player 0 (read from an
// empty settings section), and its clearing after a test.
#pragma once

#include "foundation/config/memory_ini.h"
#include "race/race.h"

inline void startOneDefaultProfile() {
  gRace.profileCount = 0;
  gRace.localPlayerCount = 0;
  gRace.localPlayerProfile = -1;
  gRace.trackCount = 0;
  CMemoryIni ini;
  ini.setText("[Players]\n");
  ini.setSection("Players");
  gRace.readProfiles(ini);
}

inline void clearProfilesAndTrucks() {
  gRace.truckCount = 0;
  gRace.profileCount = 0;
  gRace.localPlayerCount = 0;
  gRace.localPlayerProfile = -1;
  gPartsCatalogue.clear();
}
