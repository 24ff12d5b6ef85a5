// The drive-train and recovery steps of a truck's motion step in the form
// the motion step needs until the engine, drive train and recovery models
// take them over. Each works on the vehicle and the shared work state
// (sim_work.h). The wheels are in wheels.h, the tyre forces in tyres.h.
#pragma once

class CVehicle;
struct axleStruct;
struct tireStruct;

// While the helicopter carries the vehicle: counts its timer down.
void helicopterLift(CVehicle& vehicle, float dt);
// A pending one-step gear request within Reverse .. the top gear.
void changeGear(CVehicle& vehicle);
// Each axle's share of the engine torque for this step.
void splitAxleTorque(CVehicle& vehicle);
// One wheel's drive: on the ground its longitudinal force with the drive
// force it holds (drive_force), in the air no force.
void driveWheel(CVehicle& vehicle, axleStruct& axle, tireStruct& tyre);
// The two wheels' shares of the axle's torque.
void updateDifferential(axleStruct& axle);
