// The engine, the gearbox and the drive line of a truck: engine speed and
// torque from the torque table, automatic and manual gear changes, the
// torque split between the axles and between the two wheels of an axle, and
// the drive force each wheel gets. changeGear runs once per motion step
// before the forces; the rest runs inside the tyre forces, driveWheel once
// per wheel (front right, front left, rear right, rear left).
//
// Gear indexes: 1 Park, 2 Reverse, 3 Neutral, 4 first .. 9 sixth.
#pragma once

class CVehicle;
struct axleStruct;
struct tireStruct;

constexpr int kParkGear = 1;
constexpr int kReverseGear = 2;
constexpr int kNeutralGear = 3;
constexpr int kFirstGear = 4;
constexpr float kIdleRpm = 800.0f;  // the engine never turns slower

// Automatic and manual shifting for this step; clears the shift request,
// sets both brakes in Park and remembers the throttle.
void changeGear(CVehicle& vehicle);
// Each axle's share of the engine torque for this step (adaptive between
// the axles when the drive type asks for it or the truck is stuck).
void splitAxleTorque(CVehicle& vehicle);
// Engine speed and torque, then the drive force of one tyre, its wheel spin
// and, on the ground, its longitudinal force.
void driveWheel(CVehicle& vehicle, axleStruct& axle, tireStruct& tyre);
// The effective inertia of the drive line in the current gear.
void updateEngineInertia(CVehicle& vehicle);
// The torque table at an engine speed (one entry per 500 rpm, linear between).
float torqueFromTable(const CVehicle& vehicle, float rpm);
// The two wheels' shares of the axle's torque by its differential type.
void updateDifferential(axleStruct& axle);
// The gear index of the vehicle kept inside the ratio tables (0..9).
int gearIndex(const CVehicle& vehicle);
// Display name of a gear index ("Park" .. "6th"); "" outside 1..9.
const char* gearName(int gear);

