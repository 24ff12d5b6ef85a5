// The stadium: a crowd sound at a place of the level, read from the
// situation file's stadium section. Its model is named but never loaded.
#pragma once

#include <cstddef>
#include <cstdint>

class CInStream;
class COutStream;

constexpr int kStadiumNameSize = 256;  // a whole line of the section

class CStadium {
 public:
  // Start-up and shutdown: the model name becomes "none".
  static void init();
  static void kill();
  // The section after the "*** Stadium ***" marker; with no stream the
  // stadium is cleared. A stadium with its flag set places the looping
  // "crowd.wav" at its centre and makes the weather clear. False with the
  // reason when the section is malformed.
  static bool load(CInStream* stream, char* error, size_t errorSize);
  // Writes the section in the reader's order; false when the stream fails.
  static bool save(COutStream* stream);

  static int32_t stadiumFlag;
  static int32_t x, z;       // centre in units of 32 feet
  static int32_t sx, sz;     // size in tiles
  static char stadiumModelName[kStadiumNameSize];
  static int64_t centreX, centreZ;  // 1/256 ft
  static int32_t baseHeight;        // 1/256 ft, the terrain at the stadium's corner
  static int64_t sizeX, sizeZ;      // 1/256 ft
};
