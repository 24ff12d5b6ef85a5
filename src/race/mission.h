// The mission manager. This is its least form: whether a mission runs, its
// time limit, its description and its objectives as the mission pages show
// them; no mission is loaded yet, so the description and the objective list
// stay empty and its frame update has no script or objectives to run.
#pragma once

#include <cstdint>

constexpr int kMissionDescriptionSize = 1024;
constexpr int kMissionObjectiveSize = 256;
constexpr int kMaxMissionObjectives = 16;

// One objective of the running mission.
struct SMissionObjective {
  char text[kMissionObjectiveSize];
  int32_t shown;      // listed on the mission page
  int32_t completed;  // done
};

class CMissionManager {
 public:
  int getTimeLimit() const { return timeLimit; }  // minutes, 0 for none
  // Once per race frame: the running mission's checks.
  void update();
  // The running mission's description ("" when none).
  const char* getDescription() const { return description; }

  int32_t active = 0;     // 1 while a mission runs
  int32_t timeLimit = 0;
  int32_t framesRun = 0;  // frames the running mission has been updated
  char description[kMissionDescriptionSize] = {};
  int32_t objectiveCount = 0;
  SMissionObjective objectives[kMaxMissionObjectives] = {};
};
extern CMissionManager gMissionManager;
