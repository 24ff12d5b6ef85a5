// The terrain. This is its least form: the start and shutdown entries and the
// view range that the settings file reads and writes.
#pragma once

#include <cstdint>
#include <vector>

class CTextureList;

class CGround {
 public:
  void init();  // start-up entry, after the 3D front end
  void kill();  // shutdown entry

  // Clamps the view range (in tiles) to minVisibleTiles..maxVisibleTiles and
  // stores it with its square and the clip-grid row length 2n + 2.
  void setVisibleTiles(int tiles);
  int getVisibleTiles() const { return visibleTilesX; }  // the current view range

  int minVisibleTiles = 10;
  int maxVisibleTiles = 40;
  int visibleTilesX = 20;
  int visibleTilesZ = 20;
  int visibleTilesSquared = 400;
  int clipGridRowLength = 42;  // corners per row of the clip-code grid
  bool initialised = false;

  // The loaded level's cells and their texture list.
  int cellsAcross = 0;
  int cellsDown = 0;
  int cellMaskX = 0;  // wraps a cell x into 0 .. cellsAcross - 1
  int cellMaskY = 0;  // wraps a cell y into 0 .. cellsDown - 1
  // Each cell's second texture number (the shadow layer), row by row;
  // 0x8000 and 0x4000 are markers, not texture numbers.
  std::vector<uint16_t> secondTextures;
  CTextureList* textureList = nullptr;  // the global list
};

extern CGround* gGround;  // the terrain
