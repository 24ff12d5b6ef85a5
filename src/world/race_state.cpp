/*
 * Holds the single definitions and start values of the globals through which the race, simulation
 * and drawing share state.
 */
#include "world/race_state.h"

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
CVector gSecondaryViewPoint;
int32_t gRenderingToTexture = 0;
int32_t raceType = 0;
int32_t gCdTrack = 0;
int32_t gAmbientSound = 0;
float gTrackLength = 0.0f;
// Bits 0 to 15 start set, so weather types 0 to 15 are allowed.
int32_t gWeatherMask = 0xFFFF;

float gStartCountdown = 3.0f;
int32_t gRaceEndTimer = 0;
int32_t gVcrPlayback = 0;
int32_t gVcrActive = 0;
int32_t gReplayEffectsHeld = 0;
int32_t gWritingSavedGame = 0;
int32_t gRealFrameTime = 0;
int lapCount = 3;
int32_t gSplitScreen = 0;
namespace {
CShowroom gShowroomInstance;
}
// Points at a static object, so it must not be deleted.
CShowroom* gShowroom = &gShowroomInstance;

// A lapCount of 0 or -2 gives 1; lapCount itself stays unchanged.
int raceLapCount() { return lapCount > 1 ? lapCount : 1; }

int isScoredRaceType(int type) { return type == 4 || type == 5 ? 1 : 0; }
