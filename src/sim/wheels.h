// The four wheels of a truck and its two solid axles: where each wheel is,
// how far its suspension is compressed and how each axle rolls to follow
// the ground under its two tyres.
//
// Inside the motion step the wheel geometry is refreshed before and after
// integration and the contact probes after it; the ground contact pass
// levels both axles and, unless the helicopter carries the truck, solves the
// wheels against the ground (wheelContact) after the body contact.
//
// Units: feet, seconds, radians. Wheels in the order front right, front
// left, rear right, rear left; contact records 1..12 are the hull points,
// 13..16 the wheel probes.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

class CVehicle;
struct axleStruct;
struct tireStruct;

constexpr int kFirstWheelRecord = 13;  // contact record of the front right wheel probe

// One wheel from its axle: its previous world position completed, its body
// and world position from the axle's roll and height, and the body-axis
// velocity of its contact point (only the yaw part of the rotation while it
// is on the ground).
void updateWheel(CVehicle& vehicle, axleStruct& axle, tireStruct& tyre);
// After integration: every tyre's ground state reset (compr nothing found,
// no swing radius), its outer edge probed into scrape point 13..16, and the
// contact records 1..16 reset to their scrape points with the four wheel
// records given the ground's depth, normal and depth under the surface there.
void updateContactProbes(CVehicle& vehicle);
// After the contact pass: the display's four wheel records from the tyres:
// each wheel's offset and radius, in use while it is on the ground (never
// while the helicopter carries the truck), skidding while it slides sideways
// past the top of its cornering curve or spins, with the speed of the rub as
// its skid value, and its ground contact at the inner tyre edge as the
// record's newest contact point (the second; the drawing copies it into the
// first).
void updateWheelRecords(CVehicle& vehicle);
// Before the contact pass: both axles level, each at its right tyre's rest height.
void levelAxles(CVehicle& vehicle);
// The contact pass of the four wheels: each tyre probed at its inner edge
// (with the rough-surface bump), the two axles solved (the deeper first, the
// body lifted by what the springs cannot take), then the bump stop.
void wheelContact(CVehicle& vehicle);
// True when all four tyres touch the ground.
bool allWheelsOnGround(const CVehicle& vehicle);

// The pieces of the contact pass, each for one axle or tyre.
// How far a point `depth` ft under ground of normal n (world) lies along the
// body's up axis u (world); 0 for no depth, kNoContactHeight when the ground
// runs along the up axis.
float penetrationAlongUp(float depth, const CVector& n, const CVector& up);
// Solves one axle against the tyre penetrations in its tyres' compr, with the
// body lift `lift` that the other axle already gave; returns the lift that is
// left for the body after this axle's springs have taken theirs.
float solveAxle(CVehicle& vehicle, axleStruct& axle, float lift);
// The bump (inches) that a rough surface of the packed code `surfaceCode`
// adds to a tyre rolling forward at `forwardSpeed` ft/s for this step (it
// draws on the program's random numbers); also keeps the distance of the step
// in the tyre's tileDepthCount.
float roughSurfaceBump(tireStruct& tyre, uint32_t surfaceCode, float forwardSpeed, float dt);
// The bump's envelope (inches) for amplitude `amplitude` over the distance s at `speed` ft/s.
float bumpEnvelope(float amplitude, float s, float speed);
// Takes a quarter of the approach along the ground normal out of the body
// velocity for each tyre whose spring has bottomed.
void bumpStop(CVehicle& vehicle);
