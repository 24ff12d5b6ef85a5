// Force-feedback effects of the player's truck: impacts as short pulses of
// constant force, the truck's weight and the ground as a centring spring,
// water as damping, the surfaces under the wheels as friction and vibration.
// Five effects run during a race; each drawn frame recomputes every value
// and sends one of them to the current force device (force_feedback.h).
#pragma once

#include <cstdint>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"

// What the effects read of the race and the player's truck. The game
// registers the function that fills it (setTruckForceSource); it is read
// whenever the effects check their conditions or update.
struct STruckForceWheel {
  int32_t on_gnd = 0;        // non-zero while the wheel touches the ground
  uint32_t terrainType = 0;  // the surface code under the wheel in the high 16 bits
  float grip = 0.0f;
  CVector ipos;              // wheel centre's offset from the truck's position (world axes)
  float radius = 0.0f;       // feet
  float htUnderSurf = 0.0f;  // depth of the wheel under the ground or water surface
};
struct STruckForceInput {
  // The race.
  int32_t liveRace = 0;      // a race or replay simulates the scene
  int32_t raceMode = 0;
  int32_t sceneRunning = 0;
  int32_t replayState = 0;   // 0 when no replay is playing
  int32_t weather = 0;       // weather type (4 is snow)
  int32_t waterHeight = 0;   // trunc(256 x the water level the race uses)
  // The player's truck.
  bool truckPresent = false;
  float ffHold = 0.0f;       // positive while the truck must not produce forces
  CVector position;          // feet; y is the height
  CMatrix orientation;       // body to world
  CVector bodyVelocity;      // feet per second, body axes
  CVector ffCrash;           // force vectors the simulation fills on impacts and landings
  CVector ffGround;
  CVector ffStackCancel;
  STruckForceWheel tire[4];  // front right, front left, rear right, rear left
};
// Fills the record; a null source means there is never a race to feel.
using TruckForceSource = void (*)(STruckForceInput& input);
void setTruckForceSource(TruckForceSource source);

class CTruckForce {
 public:
  bool init();     // initialises the force device; true when it is ready
  bool release();  // stops everything and releases the force device
  bool start();    // a race begins: creates the five effects when forces may be made
  bool reset();    // stops the effects and forgets them
  bool update();   // once per drawn frame; true when forces were sent

  void setEnabled(int flag);            // the switch of the setting useForceFeedback
  void setStrength(float value);        // scale of every force, 0..1
  void setSpringStrength(float value);  // stored and written back

  // Whether the race, the truck and the controller allow forces now.
  static bool conditionsHold();

  // The values computed each frame.
  struct SForceValues {
    float forceX = 0.0f, forceY = 0.0f;
    float springCoefficient = 0.0f;
    float damper = 0.0f;
    float friction = 0.0f;
    float vibrationX = 0.0f, vibrationY = 0.0f;
    float vibrationFrequency = 0.0f;
  };

  int enabled = 1;
  float strength = 0.7f;
  float springStrength = 0.7f;
  bool initialised = false;
  bool active = false;          // a race asked for forces
  bool effectsCreated = false;
  int handles[5] = {};          // constant force, spring, damper, friction, periodic
  float crashX = 0.0f, crashY = 0.0f;
  int32_t crashCountdown = 0;   // 1/65536 s
  SForceValues current, previous;
  int wheelsTouching = 0;
  float gripSum = 0.0f;
  int surfaceCount = 0;
  int surfaceWeight[4] = {};
  int surfaceCode[4] = {};
  int nextEffect = 0;           // which effect is sent this frame
  int32_t updateCountdown = 0;
  STruckForceInput input;       // the race and truck as last read

 private:
  void addWheel(int wheel);
  void addImpact();
  void addGround();
  void send();
};

extern CTruckForce gTruckForce;  // the force effects of the player's truck

// The race code's entries: start at the beginning of a race, update once per drawn frame.
bool startTruckForce();
bool updateTruckForce();
