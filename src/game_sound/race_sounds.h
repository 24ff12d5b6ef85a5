// The race's side of the game's sound object: the listeners (one, or two in
// split screen) placed from the views' cameras every frame, the ten vehicle
// sound records of the loaded situation, and the start, frame update and
// stop of the race's sounds that gSound (sound/sound.h) runs through its
// race-sound hooks.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

#include "game_sound/vehicle_sounds.h"

class CVehicle;

constexpr int kMaxVehicleSfx = 10;  // one record per vehicle slot of the situation

// Record i belongs to vehicle slot i of the situation: pointed at it by the
// start and every frame; a record without a vehicle is not in use.
extern CVehicleSfx gVehicleSfx[kMaxVehicleSfx];

// The camera of a view as the listener reads it.
struct SListenerCamera {
  int32_t mode = 0;              // 0 and 1: the views mounted on the vehicle
  CVector position;              // feet
  CVector velocity;              // feet per second
  CVector angles;                // pitch, heading, bank (radians)
  const CVehicle* vehicle = nullptr;  // the view's target vehicle
};

// What the race sounds ask of the race (the race registers them).
struct SGameSoundHooks {
  // The camera of view 1 or 2; false when the view does not exist.
  bool (*viewCamera)(int view, SListenerCamera& out) = nullptr;
  int (*splitScreen)() = nullptr;  // two local players
  void (*startWeatherSounds)() = nullptr;  // starts or updates the weather object's sounds
  void (*stopWeatherSounds)() = nullptr;   // kills them
  int (*missionActive)() = nullptr;         // a mission is running
  // Flock 0..3 of the wildlife: its centre and velocity; false when it is not active.
  bool (*flock)(int index, CVector& position, CVector& velocity) = nullptr;
  // Particle 0..299: its position and kind; false when there are none.
  bool (*particle)(int index, CVector& position, int& kind) = nullptr;
};
// The camera of a view (1 or 2) as the race sounds read it; false when the view does not exist.
bool listenerViewCamera(int view, SListenerCamera& out);
void setGameSoundHooks(const SGameSoundHooks& hooks);
const SGameSoundHooks& gameSoundHooks();

extern int32_t gListenerView;           // the view (1 or 2) the listener update reads
extern int32_t gCameraUnderWater;       // the listener's camera is below the water level
extern int32_t gPrevCameraUnderWater;   // ... in the previous frame
extern int32_t gPrevWeatherType;        // the weather type of the previous frame

// The target vehicle and the camera mode of a view (1 or 2), of the
// listener view, and the two-local-players switch.
const CVehicle* listenerViewVehicle(int view);
int listenerViewMode();
bool isSplitScreenSound();

// Places the current listener at the listener view's camera (at its vehicle
// in the vehicle-mounted modes) and notes whether that camera is under water.
void updateSoundListener();
// The squared distance from the point to view 1's camera; in split screen
// the smaller of that and view 2's.
float listenerDistanceSq(const CVector& point);

// The race-sound hooks of gSound: starting the race's listener, vehicle and
// weather sounds; whether record 0 has a vehicle; the frame update of
// listeners and vehicles; the previous-frame values; clearing the records.
void startRaceSounds();
int isVehicleSfxInUse();
void updateRaceSounds();
void storePreviousRaceSoundFrame();
void clearVehicleSfx();

// The trigger boxes whose sounds a mission plays (collected by the preload).
constexpr int kMaxTriggerBoxSounds = 16;
class CTriggerBox;
extern CTriggerBox* gTriggerBoxSounds[kMaxTriggerBoxSounds];
extern int32_t gTriggerBoxSoundCount;

// Loads the race's samples before the first plays: the fixed list, the
// train horn, the winch sounds of a mission, the treasure's, the continuous
// world sounds' and the world objects' impact sounds (with the location
// changes), and collects the trigger boxes. A sample that cannot be loaded
// is reported ("Could not load sample: %s") and its name cleared.
void preloadRaceSamples();
