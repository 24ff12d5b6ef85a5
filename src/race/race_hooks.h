// Hooks and flags of the race module that other modules call or read.
#pragma once

#include <cstdint>

class CVehicle;

extern int32_t gLiveRaceFlag;      // set while a race or replay simulates the scene
extern int32_t gRaceModeFlag;
extern int32_t gSceneRunningFlag;  // set at the start of a race and by replay playback
extern int32_t gReplayState;       // 0 when no replay is playing
extern int32_t raceLoopActive;     // set while the race loop runs
extern CVehicle* gPlayerTruck;     // the local player's truck, null when there is none
extern int32_t gRealTimeFlag;      // set at the head of every race-loop iteration, cleared when the loop ends
extern int32_t gWorldActive;       // set while a race runs; the world stands still while it is 0
extern int32_t gLevelType;         // the level file's first value
extern int32_t gInPlay;            // set while a race is being played
extern int32_t gRealFrameTime;     // the last frame's time in 1/65536 s before a pause zeroes gFrameTime
extern int32_t gGamePaused;        // set while the game is paused
extern int32_t gDrawingSecondaryView;  // set while the mirror or another secondary view is drawn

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

// The mission manager. This is its least form: whether a mission runs and
// its time limit.
class CMissionManager {
 public:
  int getTimeLimit() const { return timeLimit; }  // minutes, 0 for none

  int32_t active = 0;     // 1 while a mission runs
  int32_t timeLimit = 0;
};
extern CMissionManager gMissionManager;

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
// Reads the local players' controls into their vehicles (once per simulation sub-step).
void readControllerInput();
// The computer drivers' per-sub-step hook.
void aiFrameHook(float dt);

int perfTestInit();   // the performance test's start (returns 1)
void perfTestKill();
void aiResetHook();   // the computer drivers' reset hook
void sceneResetHook();// after a scene is loaded and at the end of start-up
void gameUiHook();    // called by the UI frame while the game hook is on
