// The parts of a truck's motion step that belong to its wheels, tyres,
// drive train and body contact: what CVehicle::simulate calls besides its own
// force and integration slots. Each works on the vehicle and the shared work
// state (sim_work.h).
#pragma once

class CVehicle;

// Every tyre's cornering coefficient for this step from its tuned value and the grip factor.
void setEffectiveCornering(CVehicle& vehicle);
// Each wheel's body position (its rest position raised by its compression) and world offset.
void updateWheelGeometry(CVehicle& vehicle);
// The tyre forces of this step: each tyre's body force and the totals.
void computeTyreForces(CVehicle& vehicle);
// After integration: every tyre's contact state reset and the four wheel
// records 13..16 probed at the wheel centres.
void updateContactProbes(CVehicle& vehicle);
