// The track list's record of one track. This is its least form: the record
// the race runners pass to the race loop; the list that fills it from the
// situation headers comes with its issue.
#pragma once

#include <cstdint>

constexpr int kTrackFileNameSize = 32;
constexpr int kTrackDisplayNameSize = 80;

struct STrackInfo {
  int32_t raceType = 0;     // 2..6
  int32_t defaultLaps = 1;
  int32_t aiAllowed = 0;    // computer drivers may race on it
  char fileName[kTrackFileNameSize] = {};  // situation or lite level file, without folder
  char displayName[kTrackDisplayNameSize] = {};
  int32_t situationVersion = 0;
  int32_t custom = 0;       // added from "customtracks"
  int32_t checksum = 0;     // 0 = not computed
};
