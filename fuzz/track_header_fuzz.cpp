// Fuzz target for the track list's readers: the first byte chooses the form
// ("L": the rest is a compressed lite level; "C": the rest is the custom
// track list file, whose lines are added as custom tracks from the target's
// own folder; anything else: the rest is a situation header). Every failure
// must come back as a reason, never stop the program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "foundation/io/streams.h"
#include "fuzz_folder.h"
#include "platform/platform.h"
#include "race/race.h"
#include "race/track_list.h"

namespace {

CFuzzFolder& folder() {
  static CFuzzFolder f("track_header_fuzz");
  static bool ready = false;
  if (!ready) {
    ready = true;
    setenv("DUNECREST_MESSAGES", "stderr", 0);
    std::filesystem::create_directories(f.path() / "customtracks");
    std::filesystem::create_directories(f.path() / "world");
    plat::setCurrentFolder(f.path().string().c_str());
  }
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  folder();
  const uint8_t kind = data[0];
  ++data;
  --size;
  STrackInfo track;
  char reason[kTrackReasonSize];
  if (kind == 'C') {
    FILE* f = std::fopen("customtracks/tracklist.txt", "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    gRace.trackCount = 0;
    gRace.currentTrackIndex = -1;
    gRace.loadTrackList();
    return 0;
  }
  CInStreamMemory in;
  in.open(data, int32_t(size));
  std::snprintf(track.fileName, sizeof track.fileName, "fuzz.lte");
  if (kind == 'L') readLiteTrackHeader(&in, &track, reason, sizeof reason);
  else readTrackHeader(&in, &track, reason, sizeof reason);
  return 0;
}
