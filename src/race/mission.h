// The mission manager. This is its least form: whether a mission runs and
// its time limit; no mission is loaded yet, so its frame update has no
// script or objectives to run.
#pragma once

#include <cstdint>

class CMissionManager {
 public:
  int getTimeLimit() const { return timeLimit; }  // minutes, 0 for none
  // Once per race frame: the running mission's checks.
  void update();
  // Runs the current mission (none is loaded yet, so it returns at once).
  void runMission();
  // Whether every objective of the current mission is met (none without a mission).
  int allObjectivesMet() const;
  // Pays the current mission's rewards and marks it completed.
  void grantRewards();

  int32_t active = 0;     // 1 while a mission runs
  int32_t timeLimit = 0;
  int32_t framesRun = 0;  // frames the running mission has been updated
};
extern CMissionManager gMissionManager;
