// Hooks and flags of the race module that other modules call or read.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"
#include "race/mission.h"  // the mission manager the race types ask

class CVehicle;

extern int32_t gLiveRaceFlag;      // set while a race or replay simulates the scene
extern int32_t gRaceModeFlag;
extern int32_t gSceneRunningFlag;  // set at the start of a race and by replay playback
extern int32_t gReplayState;       // 0 when no replay is playing
extern int32_t raceLoopActive;     // set while the race loop runs
extern int32_t gRealTimeFlag;      // set at the head of every race-loop iteration, cleared when the loop ends
extern int32_t gWorldActive;       // set while a race runs; the world stands still while it is 0
extern int32_t gLevelType;         // the level file's first value
extern int32_t gInPlay;            // set while a race is being played
extern int32_t gGamePaused;        // set while the game is paused
extern int32_t gDrawingSecondaryView;  // set while the mirror or another secondary view is drawn
extern CVector gSecondaryViewPoint;    // that view's viewer point: the truck there is not drawn
extern int32_t gRenderingToTexture;    // set while the frame draw renders the scene into a texture

// The race values of the loaded situation's header.
extern int32_t raceType;       // 0 none, 1, 2 circuit, 3 rally, 4 king of the hill, 5 bomb tag, 6 mission
extern int32_t gCdTrack;       // the level's CD audio track
extern int32_t gAmbientSound;  // kept and written back
extern float gTrackLength;     // feet; the course length after level set-up
extern int32_t gWeatherMask;   // bit n allows weather type n

// The race's clocks and settings that the simulation reads.
extern float gStartCountdown;   // seconds of the start countdown; 3.0 at start
extern int32_t gRaceTimeLeft;   // 1/65536 s left of a time-limited race
extern int32_t gRaceTimeLimit;  // the race's time limit in seconds; 300 at start
extern int32_t gVcrPlayback;    // 1 while a replay plays back under the VCR controls


// The truck showroom of the front end: active between its start and end.
class CShowroom {
 public:
  static int32_t active;
};

// 1 for king of the hill, bomb tag, and a mission while one runs with a time limit.
int isTimeLimitedRaceType(int type);
// 1 for the race types that are scored rather than timed: king of the hill and bomb tag.
int isScoredRaceType(int type);
// After every lap a vehicle completes: in circuit and rally races, once the
// vehicle has done the race's laps, posts that it has finished.
void announceRaceFinish(CVehicle* vehicle);
extern int32_t gLeaderFinished;  // the first vehicle of the race has finished
// Reads the local players' controls into their vehicles (once per simulation sub-step).
void readControllerInput();
// The computer drivers' per-sub-step hook.
void aiFrameHook(float dt);

int perfTestInit();   // the performance test's start (returns 1)
void perfTestKill();
void perfTestReset();  // the performance test's entry at the race loop's fixed points
void aiResetHook();   // the computer drivers' reset hook
void sceneResetHook();// after a scene is loaded and at the end of start-up
void gameUiHook();    // called by the UI frame while the game hook is on
