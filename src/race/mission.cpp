#include "race/mission.h"

CMissionManager gMissionManager;

void CMissionManager::update() {
  if (active) ++framesRun;
}

void CMissionManager::runMission() {}

int CMissionManager::allObjectivesMet() const { return 0; }

void CMissionManager::grantRewards() {}
