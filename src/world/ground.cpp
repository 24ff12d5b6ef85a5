#include "world/ground.h"

#include "render/texture_list.h"

namespace {
CGround gGroundObject;
}

CGround* gGround = &gGroundObject;

void CGround::init() {
  initialised = true;
  textureList = &gTextureList;
}

void CGround::kill() { initialised = false; }

void CGround::setVisibleTiles(int tiles) {
  if (tiles < minVisibleTiles) tiles = minVisibleTiles;
  if (tiles > maxVisibleTiles) tiles = maxVisibleTiles;
  visibleTilesX = tiles;
  visibleTilesZ = tiles;
  visibleTilesSquared = tiles * tiles;
  clipGridRowLength = 2 * tiles + 2;
}
