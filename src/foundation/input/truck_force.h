// Force-feedback effects of the player's truck: impacts as short pulses of
// constant force, the truck's weight and the ground as a centring spring,
// water as damping, the surfaces under the wheels as friction and vibration.
// Five effects run during a race; each drawn frame recomputes every value
// and sends one of them to the current force device (force_feedback.h).
#pragma once

#include <cstdint>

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
