// The terrain. This is its least form: the start and shutdown entries and the
// view range that the settings file reads and writes.
#pragma once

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
};

extern CGround* gGround;  // the terrain
