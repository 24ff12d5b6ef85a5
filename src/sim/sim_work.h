// The simulation's shared work state: the values one rigid-body step of one
// object passes between its force, contact and integration slots, and that
// the contact, collision and vehicle code read and fill. Objects are stepped
// strictly one after another, so one set of globals serves all of them.
//
// Units: feet, seconds, slugs, pounds-force, radians. Forces and torques are
// body axes unless a name says world.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"

constexpr float kGravity = 32.174f;           // ft/s², along world -y
constexpr float kAirDensity = 0.002377f;      // slug/ft³
constexpr float kWaterDensity = 0.15f;        // slug/ft³, the medium under water
constexpr float kInertiaTwelfth = 0.083333f;  // a box's moment is mass x this x (a² + b²)
constexpr int kMaxSimPoints = 17;             // [0] the position, then up to 16 contact points
constexpr int kMaxBoxContactPoints = 8;       // contact points 1..8 of a box object
constexpr int kMaxContactList = kMaxSimPoints - 1;  // a vehicle lists up to 16

// A torque as the work state keeps it: about x, then about z, then about y.
struct SSimTorque {
  float x = 0.0f, z = 0.0f, y = 0.0f;
  CVector vector() const { return {x, y, z}; }
  void add(const CVector& v) { x += v.x, y += v.y, z += v.z; }
};
// A contact force as the work state keeps it: z, then y, then x.
struct SSimContactForce {
  float z = 0.0f, y = 0.0f, x = 0.0f;
  CVector vector() const { return {x, y, z}; }
  void add(const CVector& v) { x += v.x, y += v.y, z += v.z; }
};
static_assert(offsetof(SSimTorque, z) == 4 && offsetof(SSimTorque, y) == 8);
static_assert(offsetof(SSimContactForce, y) == 4 && offsetof(SSimContactForce, x) == 8);

// The three principal moments: the one used about z (roll) first, then about
// x (pitch), then about y (yaw).
struct SSimInertia {
  float z = 0.0f, x = 0.0f, y = 0.0f;
};
static_assert(offsetof(SSimInertia, x) == 4 && offsetof(SSimInertia, y) == 8);

// ---- the rigid-body step
extern CMatrix gSimOrient;                 // orientation of the object being simulated
extern CMatrix gSimOrient2;                // the previous orientation, or a second object's
extern CVector gSimForce;                  // total force
extern float gSimWeight;                   // mass x gravity
extern CVector gSimAeroForce;              // aerodynamic drag
extern SSimTorque gSimTorque;              // total torque
extern SSimContactForce gSimContactForce;  // ground-contact force
extern SSimTorque gSimContactTorque;       // ground-contact torque
extern SSimInertia gSimInertia;            // principal moments of the object
extern int32_t gSimContactCount;           // contact points touching the ground this step
extern CVector gSimVecA, gSimVecB;         // scratch vectors of the contact and collision code
extern float gSimTyreCapacity;             // total friction capacity of the four tyres
extern float gSimTyreLateral;              // total lateral tyre force (body x)
extern float gSimTyreLongitudinal;         // total longitudinal tyre force (body z)
extern float gSimTmp, gSimTmp2;            // scratch values

// ---- the contact solvers
extern CVector gSimPoints[kMaxSimPoints];  // [0] world position, [1..n] body points of the touching contacts
extern int32_t gSimContactIndex[kMaxContactList];  // their contact point numbers, ascending
extern CVector gSimBodyVel;                             // the object's body velocity
extern CVector gSimRates;                               // its angular rates (about x, y, z)
extern CVector gSimNormal;                              // normal of the contact being solved (world)
extern float gSimStopForce;                             // normal force that stops the approach within one step
extern float gSimFriction;                              // friction coefficient of the surface at the current point
extern CVector gSimSlipDir;                             // sliding direction of the current point (world)
extern CVector gSimWeightVector;                        // (0, mass x gravity, 0), world
extern CVector gSimGravityForce;                        // the vehicle's weight force of this step, body axes

// ---- the ground probe and the surface query
extern CVector gSimGroundPoint;   // terrain point under the probe point
extern uint32_t gSimSurfaceCode;  // packed surface code there
extern float gSimImmersion;       // ground (or water surface) height minus the probe point's y
extern float gSimMediumDensity;   // density of the medium around the point

// ---- the collision tests (a vehicle A against an object B)
extern CMatrix gSimOrient3;                      // the vehicle's orientation (gSimOrient2 holds the object's)
extern int32_t gCollideMode;                     // 1 the object is pushed out and takes forces, 2 it acts as ground
extern float gCollideMass;                       // mass of the response, slugs
extern int32_t gCollideProbeOnly;                // 1 while the vehicle-object test only detects (checkpoints)
extern int32_t gCollideSeparated;                // 1 when the broad phase found the pair apart
extern CVector gCollideForceA, gCollideTorqueA;  // left for the vehicle, its body axes
extern CVector gCollideForceB, gCollideTorqueB;  // left for the object, its body axes
extern float gProbeDepth;                        // deepest crossing of a checkpoint's back face
extern CVector gProbePoint;                      // the vehicle point (body axes) that made it
extern float gWheelSide;                         // -1 right tyre, +1 left; the sweep rewrites it
extern int32_t gWheelContactIndex;               // contact point of the tyre being tested (13..16)
extern CVector gTyrePoint;                       // the tyre's contact point, vehicle body axes

// ---- vector functions of the simulation
// v / |v|; the zero vector (and a vector without a finite length) gives (0, 1, 0).
CVector normalize(const CVector& v);
// v + w x r: the velocity of a body point.
CVector pointVelocity(const CVector& v, const CVector& r, const CVector& w);
// One Euler equation of a rigid body: ((momentA - momentB) / moment) x rateA x
// rateB + torque / moment; an axis without a positive moment gets no acceleration.
float eulerAcceleration(float momentA, float momentB, float moment, float rateA, float rateB, float torque);
// sqrt(max(a, b)² - min(a, b)²), or 0 when that is not positive.
float legOfRightTriangle(float a, float b);

// The transpose of a rotation: its inverse.
inline CMatrix transposed(const CMatrix& m) {
  CMatrix t = m;
  t.transpose();
  return t;
}

// True when every component is finite.
