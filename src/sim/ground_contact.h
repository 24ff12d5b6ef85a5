// Ground contact of the world objects. After every sub-step settleOnGround
// records how deep each of an object's eight contact points lies and lifts
// it out where one is more than a quarter of a foot deep; in the next step
// the object's groundContact (box slot 22) turns those records into normal
// and friction forces through the solver for its number of touching points.
// The vehicle's own contact calls the same solvers after filling the work
// state (sim_work.h) itself.
//
// The step length is the simulation block's dt; with a step that is not
// positive the solvers add nothing.
#pragma once

class CBox;
struct CVector;

constexpr float kSettleAllowance = 0.25f;      // feet a point may lie in the ground before it lifts the object
constexpr float kTouchingHeight = -0.25f;      // a recorded depth at least this counts as touching
constexpr float kImpactForceLimit = 20000.0f;  // lbf per point

// Box slot 22, the object's ground contact, as the world's box motion hooks
// take it (box_motion.h).
void boxGroundContact(CBox& box);
// The ground pass of one box object (gSimOrient must hold its orientation).
void settleOnGround(CBox* object);

// The solvers for one to four touching points: they read gSimPoints,
// gSimContactIndex, gSimBodyVel, gSimRates, gSimInertia, gSimOrient, gSimForce
// and the object's mass and contact records; they add to gSimContactForce and
// gSimContactTorque and set gSimNormal, gSimStopForce, gSimSlipDir and
// gSimWeightVector. Degenerate point sets (coincident or collinear surface
// points) are solved with fewer points.
void solveContact1(CBox* object);
void solveContact2(CBox* object);
void solveContact3(CBox* object);
void solveContact4(CBox* object);

// The per-point steps of the solvers.
// The contact record `number`'s normal into gSimVecA and its surface point
// (world) into gSimVecB, for the body point `arm`.
void contactGeometry(const CBox* object, const CVector& arm, int number);
// The normal force that stops the approach of the point in gSimPoints[k]
// along `normal` within the step, as its part (gSimTmp) of `totalStatic`
// when that is not 0; within 0 .. kImpactForceLimit.
float impactNormalForce(const CVector& normal, int k, float totalStatic);
// Applies the world force in gSimVecB at gSimPoints[k].
void addContactForce(int k);
// Friction at gSimPoints[k] for the normal force gSimTmp along gSimNormal.
void applyFriction(int k, float mass, float totalNormal);
