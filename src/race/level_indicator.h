// The loading indicator. This is its least form: it counts the named steps
// of a loading sequence and traces them; the loading picture and its bar
// are not drawn yet.
#pragma once

#include <cstdint>

constexpr int kLevelStepNameSize = 256;

class CLevelIndicator {
 public:
  // Begins a sequence of total steps.
  void start(int total);
  // Advances one step (never beyond the total); with a name, traces it and
  // makes it the running step. Nothing while no sequence runs.
  void step(const char* name);
  void end();

  int32_t stepsDone = 0;
  int32_t totalSteps = 0;
  int32_t barColour = 252;
  int32_t active = 0;
  char lastStepName[kLevelStepNameSize] = {};
};

extern CLevelIndicator gLevelIndicator;
