#include "race/mission.h"

CMissionManager gMissionManager;

void CMissionManager::update() {
  if (active) ++framesRun;
}
