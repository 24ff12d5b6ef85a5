#include "world/ground.h"

namespace {
CGround gGroundObject;
}

CGround* gGround = &gGroundObject;

void CGround::init() { initialised = true; }

void CGround::kill() { initialised = false; }

void CGround::setVisibleTiles(int tiles) {
  if (tiles < minVisibleTiles) tiles = minVisibleTiles;
  if (tiles > maxVisibleTiles) tiles = maxVisibleTiles;
  visibleTilesX = tiles;
  visibleTilesZ = tiles;
  visibleTilesSquared = tiles * tiles;
  clipGridRowLength = 2 * tiles + 2;
}
