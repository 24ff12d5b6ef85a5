// Fuzz target for the player profiles: the input is the settings text whose
// "Players" section and "Profile_%d" sections are read (over a truck list
// of two trucks and a catalogue of two parts), then written back and read
// again. Every profile read must hold only what a profile allows: tuning
// values 0..1, paint 0..255, at most the parts a truck holds, a current
// career truck among the career trucks.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "foundation/config/memory_ini.h"
#include "race/race.h"

namespace {

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);
  gRace.truckCount = 2;
  std::strcpy(gRace.trucks[0].fileName, "sample.trk");
  std::strcpy(gRace.trucks[1].fileName, "hauler.trk");
  gRace.trucks[0].colourCount = gRace.trucks[1].colourCount = 1;
  gPartsCatalogue.partCount = 2;
  std::strcpy(gPartsCatalogue.parts[0].code, "SKID");
  std::strcpy(gPartsCatalogue.parts[1].code, "WINCH");
}


void checkTruck(const SProfileTruck& truck) {
  for (float c : truck.colour.rgb) fuzzCheck(c >= 0.0f && c <= 255.0f);
  fuzzCheck(std::isfinite(truck.dirtiness));
  fuzzCheck(truck.partCount >= 0 && truck.partCount <= kMaxParts);
  for (int i = 0; i < truck.partCount; ++i) fuzzCheck(truck.parts[i][0] >= 0 && truck.parts[i][0] < gPartsCatalogue.partCount);
}

void checkProfiles() {
  fuzzCheck(gRace.profileCount >= 1 && gRace.profileCount <= kMaxProfiles);
  for (int i = 0; i < gRace.profileCount; ++i) {
    const SProfile& p = gRace.profiles[i];
    for (float v : {p.springs, p.shocks, p.transferGear, p.handling, p.suspensionTravel, p.brakeBalance, p.torqueSplit})
      fuzzCheck(v >= 0.0f && v <= 1.0f);
    fuzzCheck(p.tireCut >= 0 && p.tireCut <= 3);
    fuzzCheck(p.careerCount >= 0 && p.careerCount <= kMaxCareerTrucks);
    checkTruck(p.stockTruck);
    for (int t = 0; t < p.careerCount; ++t) checkTruck(p.careerTrucks[t]);
    if (p.customCount == 1) checkTruck(p.customTruck);
  }
  const SProfile& current = gRace.profiles[gRace.localPlayerProfile];
  fuzzCheck(current.currentCareer == 0 || (current.currentCareer > 0 && current.currentCareer < current.careerCount));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prepare();
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) return 0;  // the settings file is text
  CMemoryIni ini;
  ini.setText(text.c_str());
  ini.setSection("Players");
  gRace.localPlayerCount = 0;
  gRace.readProfiles(ini);
  checkProfiles();
  CMemoryIni out;
  out.setSection("Players");
  gRace.writeProfiles(out);
  CMemoryIni again;
  again.setText(out.getText());
  again.setSection("Players");
  gRace.readProfiles(again);
  checkProfiles();
  return 0;
}
