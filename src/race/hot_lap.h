// Hot laps: the ghost of the best lap that drives beside the player. This
// is their least form: the one replay object of the program (it records
// the race and plays the ghost) with its ghost flag; no ghost is loaded
// yet, so the ghost step does nothing while the flag is clear. A hot-lap
// file's header is read when one is loaded; its playback has no lap to show.
#pragma once

#include <cstdint>

#include "race/replay.h"

class CHotLap : public CReplay {
 public:
  // Advances the ghost by dt seconds while one is active.
  void step(float dt);
  // Clears the ghost.
  void reset();
  // Loads the hot-lap file of that name from the folder "hotlap" as the
  // ghost (its header, so far); false when it cannot be opened or read.
  bool load(const char* name);
  // Plays the loaded hot lap under the replay controls.
  void playback();

  int32_t ghostActive = 0;  // a hot-lap ghost drives this race
  int32_t ghostVisible = 1; // the ghost is drawn (the player's Ghost choice)
  float ghostTime = 0.0f;   // seconds the ghost has driven
};

extern CHotLap gHotLap;  // the replay recorder and hot-lap ghost
