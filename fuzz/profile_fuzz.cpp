// Fuzz target for the player profiles: the input is the settings text whose
// "Players" section and "Profile_%d" sections are read (over a truck list
// of two trucks and a catalogue of two parts), then written back and read
// again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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
  CMemoryIni out;
  out.setSection("Players");
  gRace.writeProfiles(out);
  CMemoryIni again;
  again.setText(out.getText());
  again.setSection("Players");
  gRace.readProfiles(again);
  return 0;
}
