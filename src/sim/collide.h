// The collision tests of the vehicles: a vehicle's points against another
// vehicle's body model, a vehicle against one world object (body points, tree
// knocks, the foliage of a tree's crown) and each tyre against that object.
//
// They work in the shared work state (sim_work.h): the caller sets
// gSimOrient2 (the object's orientation), gSimOrient3 (the vehicle's),
// gCollideMode and gCollideMass, or gCollideProbeOnly and gProbeDepth for a
// detector test, and reads the forces and torques they leave in
// gCollideForceA/B and gCollideTorqueA/B. Positions are compared across the
// world's wrap.
#pragma once

#include "foundation/math/vector.h"

class CBox;
class CVehicle;
struct axleStruct;
struct tireStruct;

constexpr float kVehicleRayLength = 5.0f;  // a vehicle point's ray is five times its unit direction

// Whether the segment of five times `direction` that ends at `point` (world)
// enters the body model of vehicleB nearer than bestT (a fraction of the
// segment, 0..1): then bestT, the hit normal and point (world) and the offset
// from point to the hit are replaced. Nothing for vehicleA == vehicleB, a
// point farther than 5 + B's reach from B on any axis, or a vehicle without
// a body model.
void collideVehicleVehicleRay(const CVehicle* vehicleA, const CVehicle* vehicleB, const CVector& point,
                              const CVector& direction, float& bestT, CVector& hitNormal, CVector& hitPoint,
                              CVector& hitOffset);

// A vehicle against a world object: after a broad phase of the vehicle's
// reach against the object's box (gCollideSeparated), a tree is knocked, each
// of the vehicle's points 1..16 casts a ray from where the vehicle was a step
// earlier into the object's box; a point that entered is answered by mode
// (1: the object is pushed out and both take forces; 2: the vehicle's contact
// record takes the depth and the face's normal), a tree's crown rustles for
// the player's vehicle, and the four tyre passes follow. In detector use it
// only finds the deepest crossing of the object's back face (gProbeDepth,
// gProbePoint) and changes nothing.
void collideVehicleBox(CVehicle* vehicle, CBox* object);

// One tyre against a world object (gWheelSide and gWheelContactIndex set by
// the caller): whether it stands on a level face of the object (its lift,
// swing radius, face normal and side), then its centre's sweep through the
// step, answered like a body point at its contact point.
void collideWheelBox(CVehicle* vehicle, CBox* object, axleStruct& axle, tireStruct& tyre);

// True when an object may be pushed out by a collision: it has a positive
// mass, takes part in rigid-body motion and has a simulation record of its
// own (it is integrated afterwards).
bool canBeShoved(const CBox* object);
// The impact sound of a hit by the player's vehicle, when it moves faster
// than 3 miles an hour.
void playerHitSound(const CVehicle* vehicle, CBox* object, float strength);
