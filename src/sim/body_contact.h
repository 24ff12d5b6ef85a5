// When a truck's body, not its tyres, meets the ground or an obstacle: the
// body points against the ground and the complex collision objects (the
// contact pass), the contact list, damage and roll-over sound of the motion
// step, the winch cable's pull, and the two ways a truck is put back on its
// wheels: the stuck recovery of a stopped player truck and the helicopter
// lift. CVehicle::groundContact and CVehicle::bodyContact are members of
// the vehicle (vehicle.h); the rest is here.
#pragma once

#include "foundation/math/vector.h"

class CCollide;
class CVehicle;

constexpr int kHullPoints = 12;           // contact records 1..12
constexpr int kContactRecords = 16;       // 13..16 the wheel probes
constexpr float kContactAllowance = 0.25f;  // feet a point may lie in the ground unpushed
constexpr float kHeliLiftTime = 15.0f;    // seconds a helicopter lift lasts
constexpr float kRecoveryLift = 10.0f;    // feet the stuck recovery raises the truck

// The nearest obstacle hit along a segment.
struct SObstacleHit {
  float fraction = 2.0f;  // along the segment, 0..1; above 1 while nothing was hit
  CCollide* object = nullptr;
  CVector normal;  // world
  CVector point;   // world
  bool hit() const { return fraction <= 1.0f; }
};

// Tests the segment from `start` to `end` (world) against the models of the
// complex collision objects near `end` that lie within 5 ft plus their
// size; keeps the nearest front-facing hit in `best` when it is nearer.
void rayTestObjects(const CVector& start, const CVector& end, SObstacleHit& best);
// The winch cable's force and torque for the first vehicle of the situation
// (the player's), added to the accumulators while the winch is active.
void applyWinchCoupling(CVehicle& vehicle);
// Once a step before the recovery: how long the player's truck has lain on
// its body (no tyre on the ground, the race started) within 0.5 ft of one
// place. A truck on its roof rocks to and fro and creeps on the spot, and
// its speed never drops to the rest speed; a second there counts as at rest.
void watchForStuck(CVehicle& vehicle, float dt);
// Puts a stopped player truck that rests on its body with no tyre on the
// ground back on its wheels, 10 ft higher, facing its course point (except
// in king of the hill and bomb tag). Stopped: a world speed of at most
// 0.1 ft/s, or a second on the spot by watchForStuck. True when it did.
bool stuckRecovery(CVehicle& vehicle);
// One step of the helicopter lift, while heliTimer is above 0.
void liftByHelicopter(CVehicle& vehicle, float dt);
// The point the vehicle heads for: its current course point's end.
CVector coursePointTarget(const CVehicle& vehicle);
