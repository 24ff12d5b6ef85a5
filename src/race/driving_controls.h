// The driving controls of the local player's truck: the keyboard (once per
// drawn frame, with pedal and steering ramps) and the active controller
// (once per simulation sub-step, buttons onto the bound keys and the axes
// straight onto the pedals and the steering). Both leave a truck on
// autopilot alone. They write the vehicle's control inputs: throttle, both
// axles' brakes, the steering angles, the gear and the shift request, the
// e-brake, the drive mode, the horn and winch-press flags and the look-back
// view; the helicopter key puts a stuck truck back on the course.
#pragma once

class CVehicle;

constexpr float kFullLock = 0.45f;  // radians of front wheel angle at full lock

// Once per drawn frame while the simulation runs (nothing while an in-game
// menu is open).
void readKeyboardDriving(CVehicle* vehicle);
// readControllerInput (race_hooks.h) is the sub-step half.

// The steering exponent of the shared curve at a forward speed (ft/s):
// (|speed| / 40 within 1.0..1.1) x (steering response x 0.25 + 1).
float steeringExponent(float forwardSpeed);
// The helicopter reset on its own: the checkpoint before the next one (or,
// on a course without checkpoints, in a mission, free roaming or a rally
// before the first checkpoint, where the level placed the race's first
// vehicle, or the truck's last safe place of the recording), 10 ft above
// the ground, still, in first gear; the statistics' reset mark is set.
void resetVehicleToCourse(CVehicle* vehicle);

// The last keyboard brake level (0..1) and the previous steering exponent;
// cleared for tests.
void resetDrivingControlState();
