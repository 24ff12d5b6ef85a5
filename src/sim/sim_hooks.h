// What the simulation asks of the layers above it. The race answers for its
// controls, computer drivers, time limit and laps (registerRaceHooks), the
// game's sounds for the impact sounds (registerGameSoundHooks); src/app runs
// the registrations. Until then each hook does nothing: no controls are
// read, no computer driver drives, a race has no time limit, a lap is not
// announced and an impact makes no sound.
#pragma once

#include <cstdint>

class CBox;
class CVehicle;

struct SSimRaceHooks {
  // Reads the local players' controls into their vehicles (before each sub-step).
  void (*readControls)() = nullptr;
  // The computer drivers' step (after each sub-step).
  void (*computerDrivers)(float dt) = nullptr;
  // The computer driver of one vehicle, at the end of its simulation step
  // once the race has started.
  void (*driveVehicle)(CVehicle* vehicle, float dt) = nullptr;
  // At the race's start: true with the seconds a time-limited race lasts,
  // false for a race without a time limit.
  bool (*raceTimeLimit)(int64_t& seconds) = nullptr;
  // After every lap a vehicle completes (the race posts its finish).
  void (*lapCompleted)(CVehicle* vehicle) = nullptr;
};
void setSimRaceHooks(const SSimRaceHooks& hooks);
const SSimRaceHooks& simRaceHooks();

// The impact sound of a struck object at a strength (0..1 is the volume).
void setObjectHitSoundHook(void (*hook)(const CBox* object, float strength));
void objectHitSound(const CBox* object, float strength);

// A vehicle's sound event (a small event code) for the vehicle sounds, which
// answer none of them (registerGameSoundHooks).
void setVehicleSfxEventHook(void (*hook)(CVehicle* vehicle, int code));
void vehicleSfxEvent(CVehicle* vehicle, int code);

// Registers the simulation's share of the world: the vehicle class in the box
// class registry, the box motion hooks and the release of the trucks' models
// at each situation reset.
void registerSimHooks();
