#include "race/race_hooks.h"

#include "foundation/system/text_format.h"
#include "race/game_message.h"
#include "race/race.h"
#include "sim/vehicle.h"

int32_t gLiveRaceFlag = 0;
int32_t gRaceModeFlag = 0;
int32_t gSceneRunningFlag = 0;
int32_t gReplayState = 0;
int32_t raceLoopActive = 0;
int32_t gRealTimeFlag = 0;
int32_t gWorldActive = 0;
int32_t gLevelType = 0;
int32_t gInPlay = 0;
int32_t gGamePaused = 0;
int32_t gDrawingSecondaryView = 0;
int32_t gRenderingToTexture = 0;
int32_t raceType = 0;
int32_t gCdTrack = 0;
int32_t gAmbientSound = 0;
float gTrackLength = 0.0f;
int32_t gWeatherMask = 0xFFFF;

float gStartCountdown = 3.0f;
int32_t gRaceTimeLeft = 0;
int32_t gRaceTimeLimit = 300;
int32_t gVcrPlayback = 0;
int32_t CShowroom::active = 0;
int32_t gLeaderFinished = 0;

int isTimeLimitedRaceType(int type) {
  if (type == 4 || type == 5) return 1;
  return type == 6 && gMissionManager.active && gMissionManager.getTimeLimit() > 0 ? 1 : 0;
}

int isScoredRaceType(int type) { return type == 4 || type == 5 ? 1 : 0; }

void announceRaceFinish(CVehicle* vehicle) {
  constexpr int kCircuit = 2, kRally = 3;
  constexpr int kRaceMessage = 256;
  if (!vehicle || (raceType != kCircuit && raceType != kRally)) return;
  if (vehicle->laps != gRace.getLapCount()) return;
  const char* name = vehicle->props && vehicle->props->staticName[0] ? vehicle->props->staticName : "A truck";
  char text[kGameMessageSize];
  formatText(text, sizeof text, "%s has finished the race.", name);
  gGameMessages.addMessage(kRaceMessage, text, nullptr);
}

void aiFrameHook(float) {}

int perfTestInit() { return 1; }
void perfTestKill() {}
void perfTestReset() {}
void aiResetHook() {}
void sceneResetHook() {}
void gameUiHook() {}
