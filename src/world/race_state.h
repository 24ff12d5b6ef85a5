// The race's shared state that every game module reads: the flags of the
// race, the replay and the drawing in progress, the race's clocks and
// settings, and the race values of the loaded situation's header. The race
// sets them; the world's data, the simulation and the scene only read them
// (the situation file writes the header values).
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

extern int32_t gLiveRaceFlag;      // set while a race or replay simulates the scene
extern int32_t gRaceModeFlag;
extern int32_t gSceneRunningFlag;  // set at the start of a race and by replay playback
extern int32_t gReplayState;       // 0 when no replay is playing
extern int32_t gVcrActive;         // 1 while the replay viewer runs
extern int32_t gWritingSavedGame;  // 1 while the saved-game writer writes the situation
extern int32_t raceLoopActive;     // set while the race loop runs
extern int32_t gRealTimeFlag;      // set at the head of every race-loop iteration, cleared when the loop ends
extern int32_t gWorldActive;       // set while a race runs (the race loop's gRaceRunning); the world stands still while it is 0
extern int32_t gLevelType;         // the level file's first value
extern int32_t gInPlay;            // set while a race is being played
extern int32_t gGamePaused;        // set while the game is paused
extern int32_t gReplayEffectsHeld; // set while the replay viewer rewinds or pauses: the effects hold still
extern int32_t gDrawingSecondaryView;  // set while the mirror or another secondary view is drawn
extern CVector gSecondaryViewPoint;    // that view's viewer point: the truck there is not drawn
extern int32_t gRenderingToTexture;    // set while the frame draw renders the scene into a texture

// The race values of the loaded situation's header.
extern int32_t raceType;       // 0 none, 1, 2 circuit, 3 rally, 4 king of the hill, 5 bomb tag, 6 mission
extern int32_t gCdTrack;       // the level's CD audio track
extern int32_t gAmbientSound;  // kept and written back
extern float gTrackLength;     // feet; the course length after level set-up
extern int32_t gWeatherMask;   // bit n allows weather type n

// The race's clocks and settings that the simulation and the scene read.
extern float gStartCountdown;   // seconds of the start countdown; 3.0 at start
// 1/65536 s until the race is over, 0 = not running: the race start sets it
// for a time-limited race, finishes and the event script set it, the race
// loop counts it down and a network client takes the host's.
extern int32_t gRaceEndTimer;
extern int32_t gVcrPlayback;    // 1 while a replay plays back under the VCR controls
extern int32_t gRealFrameTime;  // the frame time before a pausing menu zeroes it (1/65536 s)
extern int lapCount;            // lap count of the next race
extern int32_t gSplitScreen;    // set during a race with more than one local player (so never here)

// The race's laps: lapCount, at least 1.
int raceLapCount();
// 1 for the race types that are scored rather than timed: king of the hill and bomb tag.
int isScoredRaceType(int type);

// The truck showroom behind the front end's truck screens: the truck of the
// situation's first vehicle slot at the world origin, circled by a camera, on
// a dark mirror floor or in a garage. The world's vehicle and light drawing
// read `active` for their showroom look; the showroom's own loading and
// drawing are the race's (race/showroom.cpp, race/showroom.h).
class CShowroom {
 public:
  CVector cameraPos;     // feet
  CVector cameraAngles;  // radians: pitch, heading, roll
  float cameraZoom = 28.0f;
  int32_t active = 0;     // 1 from init to kill; the front end also switches it with its backdrop
  int32_t showTruck = 0;  // 0: the empty scene
  int32_t scene = 0;      // 0 mirror floor, 1 garage

  // Loads the floor textures and the garage model and shows the first
  // vehicle; 1, or 0 (changing nothing) when already done.
  int init();
  // Frees the garage model; nothing when not initialised.
  void kill();
  // The front end's scene choice: 0 the garage (scene 1), anything else the mirror floor (scene 0).
  void setScene(int value);
  void setShowTruck(int flag);
  // Advances the orbit and draws one frame into the full screen (the caller
  // begins and ends the 3D scene and presents).
  void drawFrame();
  void setCamera(const CVector& position, const CVector& angles, float zoom);
  // The scene of the frame: the truck and the floor, or the garage.
  void drawScene();
  void drawGarage();
  // The 3D front end's camera becomes the showroom camera's mirror image in the floor.
  void setMirrorCamera();
};
extern CShowroom* gShowroom;  // the one showroom
