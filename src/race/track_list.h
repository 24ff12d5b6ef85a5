// The track list: every situation file of "world" and the custom tracks of
// "customtracks" (compressed lite levels and pod archives holding a
// situation), with what the menus, race runners and network lobby need to
// know of each without loading it. The list itself lives in the race object.
#pragma once

#include <cstdint>

// The module the track list's fatal reports name.
constexpr const char* kTrackListErrorFile = "core/racetrak";

class CInStream;

constexpr int kMaxTracks = 200;
constexpr int kTrackFileNameSize = 32;
constexpr int kTrackDisplayNameSize = 80;
constexpr int kMaxLiteLevelSize = 100352;  // bytes of a compressed lite level
constexpr int kLiteLevelNameSize = 32;
constexpr int kTrackReasonSize = 256;
constexpr int kTrackChecksumLifetime = 60;  // seconds a computed checksum is reused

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

// Reads a situation header from the stream into the record: 1, or 0 with the
// reason (size bytes). The version goes to *version when asked.
int readTrackHeader(CInStream* in, STrackInfo* track, char* reason, int size, int* version = nullptr);
// The same for an open lite level: the compressed file, at most 100352 bytes.
int readLiteTrackHeader(CInStream* file, STrackInfo* track, char* reason, int size);
// Opens the track's file (the record's file name) and reads its header.
int readTrackFile(STrackInfo* track, char* reason, int size);

// The clock in seconds that ages checksums (the C library's by default);
// tests script it.
void setTrackClock(long (*seconds)());
