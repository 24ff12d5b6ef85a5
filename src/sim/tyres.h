// The forces the four tyres put on the truck body each motion step: the
// suspension load and friction capacity, the grip of each surface for each
// tyre cut, the longitudinal (brake, rolling and drive) and lateral
// (cornering) forces with their limits, the wheel spin, and the sums that
// the force totals take. The drive force itself comes from the drive train
// (drive_force of each tyre).
//
// Units: feet, seconds, pounds, slugs, radians. Tyre forces in body axes.
// Everything runs on the shared work state (sim_work.h): gSimOrient holds
// the vehicle's orientation, gSimWeight its weight, gSimGrip the weather grip.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

class CVehicle;
struct axleStruct;
struct tireStruct;

// The ground's tangents under the tyre last framed by computeSlopeFrame
// (world axes): along the wheel's heading and across it.
extern CVector gTyreLongTangent, gTyreLatTangent;
// The tyre forces' debug mode, which the second debug read-out shows; 0 (off)
// unless a developer sets it, and no force reads it.
extern int32_t gTyreForceDebugMode;

// Start of every motion step: each tyre's CF from its tuned value, the grip
// factor, the steering, the yaw, the brakes and the hand brake.
void setEffectiveCornering(CVehicle& vehicle);
// The whole tyre sequence of a step: suspension loads, the axle torque
// split, the drive of every wheel with the differentials, the lateral forces
// and the sums.
void computeTyreForces(CVehicle& vehicle);
// spring_force (not below 0), maxCF and max_force of one tyre.
void updateSuspensionLoad(CVehicle& vehicle, axleStruct& axle, tireStruct& tyre);
// maxCF from the grip table for the surface at a world point and the tyre's
// cut; a cut outside 0..3 leaves maxCF as it was.
void tyreSurfaceGrip(tireStruct& tyre, const CVector& worldPoint);
// The grip table: surface type (hundreds) and cut 0..3; 1.0 for an unlisted type.
float surfaceGripFactor(int surfaceType, int cut);
// latang and longang of the tyre from its ground normal, and the ground tangents.
void computeSlopeFrame(tireStruct& tyre);
// gvel of the tyre: its contact point's velocity over the ground, turned by
// the steering angle into the wheel's own axes (x across, z along).
void groundVelocity(tireStruct& tyre, float steering);
// The longitudinal force of a tyre on the ground: brake and rolling force,
// the stopping force at low speed, the drive force `drive` within the
// friction limit, bforce x and z, and the wheel's rotation from the ground.
void longitudinalTyreForce(CVehicle& vehicle, axleStruct& axle, tireStruct& tyre, float drive);
// The cornering force: slip angle and corneringCF, added to bforce (a tyre in
// the air gets no force at all).
void lateralTyreForce(CVehicle& vehicle, axleStruct& axle, tireStruct& tyre);
// The cornering coefficient for a slip angle (rad), linear between the curve's points.
float corneringFromSlipAngle(float slipAngle);
// Each bforce turned by its slope with the suspension force added along the
// ground; the total lateral and longitudinal tyre force.
void sumTyreForces(CVehicle& vehicle);
// critlFx and slipRatio of a tyre once its drive force is known.
void updateWheelSpin(CVehicle& vehicle, tireStruct& tyre);
// The spin of a wheel whose probe (contact record 13..16) touches the ground
// in the body contact, from the body's motion at that point.
void rollWheelFromGround(CVehicle& vehicle, int record);
