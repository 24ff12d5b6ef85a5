#include "race/race_hooks.h"

int32_t gLiveRaceFlag = 0;
int32_t gRaceModeFlag = 0;
int32_t gSceneRunningFlag = 0;
int32_t gReplayState = 0;
int32_t raceLoopActive = 0;
CVehicle* gPlayerTruck = nullptr;
int32_t gRealTimeFlag = 0;
int32_t gWorldActive = 0;
int32_t gLevelType = 0;
int32_t gInPlay = 0;
int32_t raceType = 0;
int32_t gCdTrack = 0;
int32_t gAmbientSound = 0;
float gTrackLength = 0.0f;
int32_t gWeatherMask = 0xFFFF;

float gStartCountdown = 3.0f;
int32_t gRaceTimeLeft = 0;
int32_t gRaceTimeLimit = 300;
int32_t gVcrPlayback = 0;
CMissionManager gMissionManager;

int isTimeLimitedRaceType(int type) {
  if (type == 4 || type == 5) return 1;
  return type == 6 && gMissionManager.active && gMissionManager.getTimeLimit() > 0 ? 1 : 0;
}

// The vehicles take no controls yet: the driving controls come with the
// vehicle dynamics.
void readControllerInput() {}
void aiFrameHook(float) {}

int perfTestInit() { return 1; }
void perfTestKill() {}
void aiResetHook() {}
void sceneResetHook() {}
void gameUiHook() {}
