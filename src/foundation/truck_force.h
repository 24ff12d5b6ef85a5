// Force-feedback effects of the player's truck. This is its least form: the
// start-up and shutdown entries and the three settings; no force device
// exists yet, so no effect is ever created.
#pragma once

class CTruckForce {
 public:
  bool init();     // initialises the force device; true when it is ready
  bool release();  // releases the force device

  void setEnabled(int flag);             // the switch of the setting useForceFeedback
  void setStrength(float value);         // scale of every force, 0..1
  void setSpringStrength(float value);   // spring strength, 0..1

  int enabled = 1;
  float strength = 0.7f;
  float springStrength = 0.7f;
  bool initialised = false;
};

extern CTruckForce gTruckForce;  // the force effects of the player's truck
