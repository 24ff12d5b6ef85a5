// Scrub: the low vegetation of the terrain, small camera-facing quads
// scattered over every tile whose texture has a vegetation level (1..3),
// placed by fixed tables so a tile always shows the same pattern, and
// pressed down where a vehicle drives through. The terrain object draws
// (CGround::drawScrub) and crushes (CGround::crushVegetation) them.
#pragma once

#include <cstdint>

constexpr int kScrubPoints = 32;               // points of one tile at most
constexpr int kScrubTableSize = 8 * 8 * kScrubPoints;
constexpr int kScrubTableSeed = 873;

// One placement: offsets inside the tile (0..32 feet), size and kind (0..3).
struct SScrubPoint {
  float x, z, size;
  int32_t kind;
};
// Entry (tileZ & 7) x 256 + (tileX & 7) x 32 + p.
extern SScrubPoint gScrubTable[kScrubTableSize];
// The heights of each scrub cache slot's points (its key is in gGroundCaches.scrubKeys).
extern float gScrubHeights[1024][kScrubPoints];
// The dense-scrub cheat of the race loop (typed code 4 toggles it): four times the points.
extern int32_t gDenseScrub;

// The start-up tables: offsets, sizes and kinds from the generator seeded with
// 873; then the generator is seeded with the number it gave just before.
void initScrubTable();
// Every tree set-up: new kinds and sizes from the vegetation settings (offsets kept).
void redrawScrubKinds();
// Points shown on a tile of a vegetation level (2, 4 or 8; four times that, at most 32, when dense).
int scrubPointCount(int level);
// The table entry of point p of a tile.
inline const SScrubPoint& scrubPoint(int tileX, int tileZ, int p) {
  return gScrubTable[(tileZ & 7) * 256 + (tileX & 7) * 32 + p];
}
