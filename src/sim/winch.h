// The player's winch. This is its least form: the reel input the controls
// leave for it and the reel direction it takes while engaged.
#pragma once

#include <cstdint>

class CWinch {
 public:
  // While engaged: takes the pending reel input (1 in, -1 out, anything else
  // 0) into the reel and clears it; otherwise nothing.
  void applyReelInput();
  // Race start: detached, no reel input.
  void setup();

  int32_t engaged = 0;  // the winch is attached
  int32_t reel = 0;     // reel direction of this frame
};

extern CWinch gWinch;
extern int32_t gWinchReelInput;  // set by the controls, taken once per simulation frame
