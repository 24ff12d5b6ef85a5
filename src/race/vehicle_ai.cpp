// The computer driver: course following and steering, then speed, catch-up,
// difficulty and recovery.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "race/ai_manager.h"
#include "race/race.h"
#include "render/model.h"
#include "world/angle_helpers.h"
#include "scene/view.h"
#include "sim/simulation.h"
#include "sim/truck_models.h"
#include "sim/vehicle.h"
#include "world/box.h"
#include "world/box_properties.h"
#include "world/ground.h"
#include "world/object_path.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

// Drives a computer-controlled truck along a course of points, one call of think() per step. A
// step first adapts the difficulty and moves a lost or stalled truck, then advances the point
// index. From that index come the corner distance, the target speed and the look-ahead target;
// steer() turns the target into wheel angles and controlSpeed() turns the speeds into throttle,
// brake and gear. The parts share the point index, the look-ahead point, the lane offset and
// several timers, so the order of calls within a step matters. Gains, limits and the leader come
// from gAIManager, while some situations have special cases by file name.
constexpr int kRallyRaceType = 3;
constexpr float kGateHalfWidth = 50.0f;
constexpr float kStartHold = 2.0f;
constexpr float kSteerLock = 0.45f;      // radians of front steering at full demand
constexpr float kQuarterPi = kPi / 4.0f;
constexpr float kHandbrakeSpeed = 60.0f; // ft/s
constexpr float kVisibleDepth = 500.0f;  // ft
constexpr float kWarpDistance = 256.0f;
constexpr float kUnstickTime = 10.0f;
constexpr float kStuckDistance = 7.0f;
constexpr float kJumpHeight = 7.0f;
constexpr float kCornerTurn = 0.25f;     // degrees
constexpr float kFlipSpeed = 3.0f;
constexpr float kFlipHeight = 20.0f;
constexpr float kFlipLift = 7.0f;
constexpr float kLaneWidth = 12.0f;
constexpr float kLaneRate = 1.5f;
constexpr int kGearReverse = 2;
constexpr int kGearFirst = 4;

const char* const kAIStateNames[] = {"Following course", "Following vehicle", "Passing",     "Passing left",
                                     "Passing right",    "Blocking vehicle",  "Side ramming", "Rear Ramming",
                                     "Calling AAA",      "Returning to checkpoint"};

float groundDistanceAI(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The side of X of the ground-plane line from P to Q.
float lineSide(const CVector& p, const CVector& q, const CVector& x) {
  // A cross product whose sign gives the side and whose size grows with the line's length, so it
  // is not a distance. With Q at the origin and P at z = 100, a point at x = 3 gives 300 and one
  // at x = -3 gives -300.
  return (p.z - q.z) * (x.x - q.x) - (x.z - q.z) * (p.x - q.x);
}

// A ground-plane vector divided by its approximate length; zero stays zero.
CVector approxUnitXZ(float x, float z) {
  const float squared = x * x + z * z;
  // Written as a negated test so that NaN also ends up as the zero vector instead of reaching the
  // division.
  if (!(squared > 0.0f)) return CVector();
  const float length = approxSqrt(squared);
  return CVector(x / length, 0.0f, z / length);
}

CVector scrapeWorld(const CVehicle& v, int i) { return v.wPos + v.orientation.multiply(v.ownScrapePoints[i]); }

CVector midpointAI(const CVector& a, const CVector& b) { return (a + b) * 0.5f; }

bool onSituation(const char* name) { return sameTextNoCase(gSituation.fileName, name); }

bool allWheelsOnGround(const CVehicle& v) {
  for (int i = 0; i < 4; ++i)
    if (!v.wheel(i).on_gnd) return false;
  return true;
}

bool anyWheelOnGround(const CVehicle& v) {
  for (int i = 0; i < 4; ++i)
    if (v.wheel(i).on_gnd) return true;
  return false;
}

float forwardSpeed(const CVehicle& v) { return v.simData ? v.simData->bvel.z : 0.0f; }

float truckLengthOf(CVehicle& v) {
  // The length stored on the vehicle wins over the computed one. A result of 1 or less becomes 15,
  // which keeps catchUpSpeed(), which divides by multiples of the length, away from zero.
  const float l = v.truckLength > 0.0f ? v.truckLength : getTruckLength(&v);
  return l > 1.0f ? l : 15.0f;
}

bool visibleFromView(const SViewState& view, const CVector& p) {
  CMatrix m;
  m.setAngles(view.angles);
  const CVector local = m.multiplyTransposed(p - view.position);
  // Tests depth alone: a point far to the side still counts as visible when it lies in front of
  // the camera plane and nearer than 500 ft. The test thus errs towards "seen", which holds back
  // warps rather than showing them.
  return local.z > 0.0f && local.z < kVisibleDepth;
}

// The speed-scale triple of a level: base c, lowest b, highest a.
struct SLevelScale {
  float c, b, a;
};
// Levels 2 to 4 have their own row; level 1 and anything else take the slowest one. catchUpSpeed()
// starts at c and slides towards a when the human leads, or towards b when he does not.
SLevelScale levelScale(int level) {
  switch (level) {
    case 2: return {1.0f, 0.6f, 1.3f};
    case 3: return {1.1f, 0.7f, 1.35f};
    case 4: return {1.2f, 0.8f, 1.4f};
    default: return {0.9f, 0.5f, 1.25f};
  }
}

// Whether a is placed ahead of b (a better place number; 0 means none yet).
bool placedAhead(const CVehicle& a, const CVehicle& b) { return a.place > 0 && a.place < b.place; }

}  // namespace

// Moves value towards demand by the fraction rate * t. From 0 to a demand of 1 at rate 2 and t =
// 0.1, the result is 0.2. A fraction of 1 or more would overshoot, so it lands on the demand, as
// does a rate of zero or less.
float aiLag(float value, float demand, float rate, float t) {
  const float a = rate * t;
  if (a >= 1.0f || rate <= 0.0f) return demand;
  return value + a * (demand - value);
}

const char* aiStateName(int state) {
  return state >= 0 && state < int(std::size(kAIStateNames)) ? kAIStateNames[state] : "NADA";
}

// The second view counts only while several local players share the race. checkWarp() and
// checkUnstick() ask this for both the truck and its destination, so that neither end of a jump is
// on screen.
int isPointVisible(const CVector& p) {
  if (visibleFromView(gMainView, p)) return 1;
  if (gRace.severalLocalPlayers && visibleFromView(gSecondView, p)) return 1;
  return 0;
}

// ---------------------------------------------------------------- set-up and step

void CVehicleAI::init(CVehicle* v) {
  vehicle = v;
  startTimer = kStartHold;
  speedScale = lastSpeedScale = 1.0f;
  reverseTimer = 0.0f;
  catchUpState = 0;
  reversing = 0;
  pointTimer = 0.0f;
  fullThrottleUntil = -1;
  lookAheadDistance = 0.0f;
  lookAheadIndex = 0;
  targetSpeed = 0.0f;
  laneOffset = targetLane = 0.0f;
  state = 0;
  warps = unsticks = 0;
  cornerDistance = 0.0f;
  if (v) {
    v->laps = 0;
    v->place = 0;
    v->fastestLap = 0.0f;
    v->totalracetime = 0.0f;
    stuckCheckPosition = v->wPos;
    courseTarget = v->wPos;
  }
  gAIManager.chooseVariant(*this);
  pointIndex = 0;
  if (course) course->getPoint(0, lookAheadPoint);
  level = gAIManager.startLevel;
  adaptTimer = 2.0f;
  formatText(status, sizeof status, "%s aiMin=%d aiMax=%d", v ? v->driverName : "", gAIManager.aiMin,
             gAIManager.aiMax);
}

void CVehicleAI::think(float dt) {
  if (!vehicle || !course) return;
  CVehicle& v = *vehicle;
  if (v.finished) v.hornOn = 0;
  // A finished rally truck rolls out under light braking. In the other race types a finished truck
  // goes on driving the course, with its speed scale eased out to 1 by catchUpSpeed().
  if (raceType == kRallyRaceType && v.finished) {
    setThrottle(0.0f, dt);
    setBrake(0.1f, dt);
    return;
  }
  // The course dictates the truck's set-up, and it is applied again each step. A vehicle with the
  // autopilot off keeps its own settings.
  if (v.ap.autopilot) {
    v.setTireCut(course->tireType);
    v.setSprings(course->suspension);
    v.setAutoShift(1);
    v.setHandling(1.0f);
    v.setBrakeBalance(course->brakeBalance);
    v.setTorqueSplit(course->torqueSplit);
    v.driveMode = 1;
    v.ebrakeFlag = 0;
    v.setTransferGear(course->axleRatio);
  }
  if (!gAIManager.leader) gAIManager.findLeader();
  stepTime = dt;
  adaptDifficulty();
  checkWarp();
  checkUnstick(dt);
  // The lane offset has to be settled before the gates are tested, because pointPosition() shifts
  // points by it. The corner distance and target speed then need the index that
  // findNextCoursePoint() leaves behind.
  updateLane(dt);
  findNextCoursePoint();
  findCornerDistance();
  updateTargetSpeed();
  steer(dt);
  controlSpeed(dt);
  v.ap.autoShift = 1;
}

// Gives the point as this driver sees it, shifted sideways by the lane offset. It does not check
// for a course; callers must have one.
CVector CVehicleAI::pointPosition(int i) const {
  const CAICoursePoint* p = course->getPointPtr(i);
  return p->position + p->lateral * laneOffset;
}

void CVehicleAI::findNextCoursePoint() {
  if (!course || course->getPointCount() <= 0)
    FATAL_ERROR_IN(kAITruckErrorFile, "CVehicleAI::findNextCoursePoint() - Potential infinite loop if (course.getPointCount() <= 0)");
  // One pass round the course at most: a vehicle never passes more gates in a step.
  for (int passes = course->getPointCount(); passes > 0; --passes) {
    const CAICoursePoint* next = course->getPointPtr(pointIndex + 1);
    const CVector n = pointPosition(pointIndex + 1);
    // The gate runs through the next point along its lateral direction, 50 to either side. These
    // ends serve only to define a line, so a truck that goes by farther out still passes it.
    const CVector g1 = n + next->lateral * kGateHalfWidth, g2 = n - next->lateral * kGateHalfWidth;
    const CVector c = pointPosition(pointIndex);
    const CVector& p = vehicle->wPos;
    const float ex = g1.x - g2.x, ez = g1.z - g2.z;
    const float sC = ez * (c.x - g2.x) - ex * (c.z - g2.z);
    const float sV = ez * (p.x - g2.x) - ex * (p.z - g2.z);
    // The point is passed once the current point and the truck lie on opposite sides of the gate
    // line. With the gate at z = 100 and the current point at z = 0, a truck at z = 101 gives
    // opposite signs. A zero on either side counts as passed, so coinciding points cannot hold the
    // index back.
    const bool passed = (sC > 0.0f && sV < 0.0f) || (sC < 0.0f && sV > 0.0f) || sC == 0.0f || sV == 0.0f;
    if (!passed) return;
    const int before = pointIndex;
    setPointIndex(pointIndex + 1);
    // Progress restarts the clock by which checkUnstick() judges a truck stalled.
    pointTimer = 0.0f;
    // A rally course's last point: the index stays and nothing more is passed.
    if (pointIndex == before) return;
  }
}

// A rally index is held between the first and last point. Elsewhere, running past the end starts a
// new lap at 0, whatever the excess, with a newly chosen variant. A negative index wraps
// backwards: -3 on a course of 10 points becomes 7.
void CVehicleAI::setPointIndex(int index) {
  const int count = course ? course->getPointCount() : 0;
  if (raceType == kRallyRaceType) {
    pointIndex = std::clamp(index, 0, std::max(count - 1, 0));
    return;
  }
  if (count > 0 && index >= count) {
    gAIManager.chooseVariant(*this);
    index = 0;
  }
  if (index < 0 && count > 0) index = ((index % count) + count) % count;
  pointIndex = index;
}

void CVehicleAI::updateLookAhead(float dt) {
  // Uses the turn angle of the look-ahead point found in the previous step. The share of the
  // speed-based distance is at least 0.4 and full from 5 degrees on: a turn of 1 gives 0.4, a turn
  // of 4 gives 0.8. The distance demanded is never under 20.
  const float t = std::min(lookAheadPoint.turnAngle, 5.0f);
  const float f = std::max(t / 5.0f, 0.4f);
  const float d = std::max(forwardSpeed(*vehicle) * gAIManager.lookAheadPerSpeed * f, 20.0f);
  lookAheadDistance = aiLag(lookAheadDistance, d, gAIManager.lookAheadRate, dt);
  if (lookAheadDistance > 0.0f) {
    float sum = 0.0f;
    const int count = course->getPointCount();
    int found = -1;
    // Adds up the gaps from the next point onwards until they exceed the look-ahead distance. With
    // gaps of 40 and a distance of 100 the sums are 40, 80 and 120, so the third point ahead is
    // taken. If a whole lap is too short, or a sum matches exactly, the former look-ahead point
    // stays.
    for (int k = 1; k <= count; ++k) {
      const int i = pointIndex + k;
      const float next = sum + course->getPointPtr(i)->distanceToNext;
      if (next > lookAheadDistance) {
        found = i;
        break;
      }
      if (next == lookAheadDistance) break;
      sum = next;
    }
    if (found >= 0) {
      // The index counts on past the lap's last point (the point itself is
      // taken round the lap, or held at the end of a rally): the target's
      // midpoint and the full throttle before a jump see the next lap's
      // points as lying ahead.
      lookAheadIndex = std::max(found, pointIndex + 2);
      course->getPoint(lookAheadIndex, lookAheadPoint);
    }
  }
  courseTarget = lookAheadPoint.position + lookAheadPoint.lateral * laneOffset;
  // Aiming midway between the look-ahead point and its successor moves the target smoothly instead
  // of from point to point.
  if (lookAheadIndex > 0) courseTarget = midpointAI(courseTarget, pointPosition(lookAheadIndex + 1));
}

void CVehicleAI::steer(float dt) {
  CVehicle& v = *vehicle;
  updateLookAhead(dt);
  const float L = getTruckLength(&v), W = getTruckWidth(&v);
  const CVector V = v.wPos;
  const CVector T = courseTarget;

  // The nearest obstacle: an object on an object path, or a nearer one of the situation's objects.
  const CBox* obstacle = nullptr;
  // Starting at 100 lengths means that with no obstacle found the distance test below already
  // dismisses it.
  float dO = 100.0f * L;
  for (int i = 0; i < gObjectPaths.pathCount; ++i) {
    const CBox* o = gObjectPaths.paths[i].object;
    if (!o) continue;
    const float d = (o->wPos - V).length();
    if (d < dO) dO = d, obstacle = o;
  }
  for (int i = 0; i < gSituation.boxCount; ++i) {
    const CBox* o = gSituation.boxes[i];
    if (!o || !(boxCast<CCollide>(o) || boxCast<CTriggerBox>(o))) continue;
    const float d = (o->wPos - V).length();
    if (d < dO) dO = d, obstacle = o;
  }
  // The nearest other driven vehicle.
  const CVehicle* other = nullptr;
  float dA = 1e30f;
  for (int i = 0; i < gAIManager.driverCount; ++i) {
    const CVehicle* a = gAIManager.drivers[i].vehicle;
    if (!a || a == &v) continue;
    const float d = (a->wPos - V).length();
    if (d < dA) dA = d, other = a;
  }

  const CVector c1 = scrapeWorld(v, 1), c2 = scrapeWorld(v, 2), c11 = scrapeWorld(v, 11), c12 = scrapeWorld(v, 12);
  const CVector centreP = midpointAI(c1, c2), centreQ = midpointAI(c11, c12);
  // The same four scrape points give two lines: the sign against one decides what counts as ahead,
  // the sign against the other which side a neighbour is on.
  const CVector crossP = midpointAI(c1, c11), crossQ = midpointAI(c2, c12);
  auto ahead = [&](const CVector& x) { return lineSide(crossP, crossQ, x) >= 0.0f; };
  // Shifts the course target by s at right angles to the way there, away from the given side. With
  // the target straight ahead along z and an obstacle at positive x, side is positive and the
  // target moves towards negative x.
  auto swerve = [&](float s, float side) {
    const CVector D = T - V;
    const CVector u = side >= 0.0f ? approxUnitXZ(-D.z, D.x) : approxUnitXZ(D.z, -D.x);
    return CVector(T.x + s * u.x, T.y, T.z + s * u.z);
  };

  const int k = v.nextcheckpoint;
  const bool haveCheckpoint = k >= 0 && k < checkpointCount;
  const CVector K = haveCheckpoint ? gSituation.checkpoints[k].wPos : T;
  const float dK = haveCheckpoint ? (K - V).length() : 1e30f;
  CVector target = T;
  // Within the last five points of a rally the checkpoint itself becomes the target: on a course
  // of 40 points, from index 35 on.
  if (raceType == kRallyRaceType && haveCheckpoint && course->getPointCount() <= pointIndex + 5) {
    target = K;
  } else if (onSituation("THAI.SIT") && k == 5 && haveCheckpoint) {
    target = K;
    if (forwardSpeed(v) > 90.0f) {
      setBrake(1.0f, dt);
      setThrottle(0.0f, dt);
    }
  } else if (dK >= 5.0f * L || v.finished || dK <= L) {
    // An obstacle is dismissed when it is six lengths off, not ahead, or when the truck is on a
    // full-throttle run to a jump, where a swerve would spoil the line. Other vehicles are looked
    // at only once no obstacle matters.
    const bool ignoreObstacle = dO >= 6.0f * L || (fullThrottleUntil != 0 && pointIndex <= fullThrottleUntil) ||
                                !obstacle || !ahead(obstacle->wPos);
    if (ignoreObstacle) {
      if (other && dA < 2.0f * L && ahead(other->wPos)) {
        // The nearer the neighbour, the wider the shift: at one truck length it is a quarter of
        // the truck's width, at two lengths nothing.
        target = swerve(W * 0.5f * (1.0f - dA / (2.0f * L)), lineSide(centreP, centreQ, other->wPos));
        formatText(status, sizeof status, "%s avoiding %s", v.driverName, other->driverName);
      }
    } else if (boxCast<CTriggerBox>(obstacle)) {
      formatText(status, sizeof status, "%s NOT swerving for trigger", v.driverName);
    } else if (V.y < obstacle->wPos.y - 10.0f) {
      formatText(status, sizeof status, "%s NOT swerving for object above", v.driverName);
    } else if (V.y > obstacle->wPos.y + 10.0f) {
      formatText(status, sizeof status, "%s NOT swerving for object below", v.driverName);
    } else {
      float extents = 0.0f;
      if (obstacle->props) extents = obstacle->props->size.x + obstacle->props->size.z;
      const float s = W * 0.5f + extents * 0.25f;
      target = swerve(s, lineSide(T, V, obstacle->wPos));
      formatText(status, sizeof status, "%s swerving for object in front %f units", v.driverName, double(s));
    }
  } else {
    const CVector local = v.orientation.multiplyTransposed(K - V);
    // A checkpoint that is no longer in front pulls the target halfway back towards it, so the
    // truck turns round for it. One in front needs no correction, except on the named situation,
    // where the pull applies either way.
    if (!(local.z > 0.0f) || onSituation("AUTUMN.SIT")) {
      target = midpointAI(K, T);
      formatText(status, sizeof status, "%s correcting for CP %d", v.driverName, k + 1);
    }
  }

  // The steering demand.
  const CVector local = v.orientation.multiplyTransposed(target - V);
  const float h1 = wrapAnglePi(std::atan2(local.x, local.z));
  const CVector bvel = v.simData ? v.simData->bvel : CVector();
  const float slip = bvel.x == 0.0f && bvel.z == 0.0f ? 0.0f : std::atan2(bvel.x, bvel.z);
  // The first angle is measured from the truck's nose, the second from its direction of travel.
  // With the target 30 degrees to one side and the truck sliding 10 degrees the same way, the
  // second is 20. Both saturate at 45 degrees before they are weighted.
  const float h2 = wrapAnglePi(h1 - slip);
  const float n1 = std::clamp(h1 / kQuarterPi, -1.0f, 1.0f), n2 = std::clamp(h2 / kQuarterPi, -1.0f, 1.0f);
  float demand = n1 * gAIManager.targetSteerGain + n2 * gAIManager.slipSteerGain;
  const float lateral = courseDistance();
  if (lateral < 20.0f) demand += lateral * gAIManager.lateralSteerGain;
  // The handbrake looks at the demand before it is clamped, since afterwards it could not tell a
  // full demand from an excessive one.
  v.ebrakeFlag = std::fabs(demand) >= 1.0f && forwardSpeed(v) > kHandbrakeSpeed ? 1 : 0;
  if (!std::isfinite(demand)) demand = 0.0f;
  demand = std::clamp(demand, -1.0f, 1.0f);
  // Backing up swings the nose the other way, so the wheels are turned opposite to the demand.
  if (reversing) demand = -demand;
  applySteering(demand, dt);
}

void CVehicleAI::applySteering(float value, float dt) {
  CVehicle& v = *vehicle;
  float t = dt;
  if (onSituation("MEDI.SIT") || (onSituation("ASPEN.SIT") && v.place > 3)) t = 0.9f * dt;
  // Counts down on each call, also after the hold is over. Where t is scaled by 0.9, the
  // two-second hold lasts about 2.2 seconds as well.
  startTimer -= t;
  if (startTimer > 0.0f && v.laps == 0 && !onSituation("FM109.SIT")) {
    v.faxle.steering_angle = 0.0f;
    v.raxle.steering_angle = 0.0f;
    return;
  }
  value = std::clamp(value, -1.0f, 1.0f);
  // The lag works on the share of full lock from -1 to 1, not on radians, so the current angle is
  // converted first and the result converted back.
  const float now = v.faxle.steering_angle / kSteerLock;
  v.faxle.steering_angle = aiLag(now, value, gAIManager.steeringRate, t) * kSteerLock;
  v.raxle.steering_angle = -v.faxle.steering_angle * v.steering_scaler;
}

// Signed sideways distance from the line through the current and next point, extended beyond both.
// With the points at z = 0 and z = 100, a truck at x = 5 gives 5. Coinciding points give 0 and so
// count as on course.
float CVehicleAI::courseDistance() const {
  if (!course || !vehicle) return 0.0f;
  const CVector p = pointPosition(pointIndex + 1), q = pointPosition(pointIndex);
  const float length = groundDistanceAI(p, q);
  if (!(length > 0.0f)) return 0.0f;
  const CVector& x = vehicle->wPos;
  return ((x.x - q.x) * (p.z - q.z) - (x.z - q.z) * (p.x - q.x)) / length;
}

void CVehicleAI::placeOnCourse(int n) {
  CVehicle& v = *vehicle;
  setPointIndex(pointIndex + n);
  const CVector at = pointPosition(pointIndex);
  const CVector next = pointPosition(pointIndex + 1);
  // Set down 10 above the point, facing the next one and already rolling at half that point's
  // speed. The old velocities and rates are cleared first so that no earlier spin or slide carries
  // over.
  v.wPos = at + CVector(0.0f, 10.0f, 0.0f);
  if (v.simData) {
    v.simData->wvel = v.simData->bvel = v.simData->rates = CVector();
    v.simData->bvel.z = course->getPointPtr(pointIndex + 1)->speed * 0.5f;
  }
  const float heading = std::atan2(next.x - at.x, next.z - at.z);
  v.wOrient = CVector(0.0f, heading - 2.0f * kPi, 0.0f);
  v.orientation.setAngles(v.wOrient);
  pointTimer = 0.0f;
}

void CVehicleAI::setCourseLevel() {
  // Driver levels run up to 4 but the vehicle's course level stops at 2, so levels 2, 3 and 4 are
  // the same here.
  if (vehicle) vehicle->setCourseLevel(std::min(std::max(int(level), 0), 2));
}
int CVehicleAI::getCourseLevel() const { return vehicle ? vehicle->courseLevel : 0; }
void CVehicleAI::laneLeft() { targetLane -= kLaneWidth; }
void CVehicleAI::laneRight() { targetLane += kLaneWidth; }
void CVehicleAI::updateLane(float dt) {
  // Nothing moves the target lane in this build: the offset stays 0.
  laneOffset = aiLag(laneOffset, targetLane, kLaneRate, dt);
  // State 0 reads "Following course" in aiStateName().
  state = 0;
}

// ---------------------------------------------------------------- speed

void CVehicleAI::findCornerDistance() {
  // Looks for a corner from the current point on, for at most one lap. The current point counts
  // too, and then the distance is 0, which keeps controlSpeed() from holding full throttle on the
  // grounds of a distant corner.
  const int count = course->getPointCount();
  int corner = -1;
  float lap = 0.0f;
  for (int k = 0; k < count; ++k) {
    const CAICoursePoint* p = course->getPointPtr(pointIndex + k);
    lap += p->distanceToNext;
    if (p->turnAngle > kCornerTurn) {
      corner = pointIndex + k;
      break;
    }
  }
  if (corner < 0) {
    // No corner in a whole lap: the corner is a lap away.
    cornerDistance = lap;
    return;
  }
  const CVector here = pointPosition(pointIndex), at = pointPosition(corner);
  const CVector d = at - here;
  const float length = d.length();
  // The distance is projected on the straight line from the current point to the corner, so being
  // off to one side does not lengthen it.
  cornerDistance = length > 0.0f ? dot(at - vehicle->wPos, d / length) : 0.0f;
}

void CVehicleAI::updateTargetSpeed() {
  targetSpeed = course->getPointPtr(pointIndex + 1)->speed;
  if (gWeather.type == kWeatherRain) targetSpeed *= gAIManager.rainSpeedFactor;
  else if (gWeather.type == kWeatherSnow) targetSpeed *= gAIManager.snowSpeedFactor;
  targetSpeed *= gAIManager.speedFactor;
}

float CVehicleAI::catchUpSpeed(float dt) {
  CVehicle& v = *vehicle;
  // This is where the timer of adaptDifficulty() runs down, even before the race starts. An early
  // return placed above it would freeze the difficulty.
  adaptTimer -= stepTime;
  if (gRace.getRaceTime() <= 0.0f) return 0.0f;
  const float L = truckLengthOf(v);
  const CVehicle* human = nullptr;
  const CVehicle* other = nullptr;
  float w = 1e30f, dA = 1e30f;
  for (int i = 0; i < gAIManager.driverCount; ++i) {
    const CVehicle* a = gAIManager.drivers[i].vehicle;
    if (!a) continue;
    const float d = (a->wPos - v.wPos).length();
    if (a->ap.autopilot == 0 && d < w) w = d, human = a;
    if (a != &v && d < dA) dA = d, other = a;
  }
  // With no human-driven vehicle in the list, the first driver serves as the yardstick.
  if (!human && gAIManager.driverCount > 0 && gAIManager.drivers[0].vehicle) {
    human = gAIManager.drivers[0].vehicle;
    w = (human->wPos - v.wPos).length();
  }
  speedScale = 1.0f;
  catchUpState = 0;
  if (gPlayerVehicle && gSituation.vehicleCount > 1) {
    const float squared = (gPlayerVehicle->wPos - v.wPos).lengthSquared();
    const float near = squared > 0.0f ? std::trunc(approxSqrt(squared)) : 0.0f;
    if (near < L) v.tireGripFactor = 1.0f;
  }
  const SLevelScale s = levelScale(level);
  float scale = s.c;
  if (human && w < 5.0f * L) {
    if (placedAhead(*human, v)) scale *= 1.1f;
    v.tireGripFactor = 1.2f;
  } else if (human) {
    const float x = w - 5.0f * L;
    // Level 2 with a 15 ft truck: a leading human 112.5 ft away is 37.5 ft past the five-length
    // mark, half of the ramp, so the scale is 1.15. If he does not lead, the ramp is longer: at
    // 187.5 ft it is half done and the scale is 0.8.
    if (placedAhead(*human, v)) {
      const float y = std::clamp(x / (10.0f * L - 5.0f * L), 0.0f, 1.0f);
      scale = s.c + (s.a - s.c) * y;
      catchUpState = 1;
    } else {
      const float y = std::clamp(x / (20.0f * L - 5.0f * L), 0.0f, 1.0f);
      scale = s.c - (s.c - s.b) * y;
      catchUpState = -1;
      v.tireGripFactor = 1.2f;
    }
  }
  // Two computer drivers close together are spread apart: the one behind eases off by 5 percent
  // and the one in front gains as much.
  if (other && dA < 2.0f * L && other->ap.autopilot) {
    if (placedAhead(*other, v)) scale *= 0.95f;
    else if (placedAhead(v, *other)) scale *= 1.05f;
  }
  // The scale drifts by at most 0.1 a second, so going from 1.0 to 1.3 takes three seconds and the
  // truck shows no sudden surge.
  if (scale > lastSpeedScale) scale = std::min(lastSpeedScale + 0.1f * dt, scale);
  else if (scale < lastSpeedScale) scale = std::max(lastSpeedScale - 0.1f * dt, scale);
  if (v.finished) scale = 1.0f;
  lastSpeedScale = speedScale = scale;
  // A scale below 1 lowers the speed aimed at but does not take torque away.
  v.torqueFactor = std::max(1.0f, scale);
  return std::max(25.0f, targetSpeed * scale);
}

void CVehicleAI::controlSpeed(float dt) {
  CVehicle& v = *vehicle;
  float aim = catchUpSpeed(dt);
  const float speed = forwardSpeed(v);
  // Stuck detection runs only near full throttle. Each time the timer expires, a truck that is
  // less than 7 ft from the position noted at the last check starts to reverse.
  if (!reversing && v.eng.Throttle >= 0.9f) {
    reverseTimer -= dt;
    if (reverseTimer < 0.0f) {
      if ((v.wPos - stuckCheckPosition).length() < kStuckDistance) {
        reversing = 1;
        v.xm.gear = kGearReverse;
      }
      // The same second serves as the length of the reversing or, if the truck has moved, as the
      // wait until the next check.
      reverseTimer = 1.0f;
      stuckCheckPosition = v.wPos;
    }
  }
  if (reversing) {
    reverseTimer -= dt;
    if (reverseTimer < 0.0f) {
      v.xm.gear = kGearFirst;
      reversing = 0;
      // Four seconds to pull away before the next check, or the truck might be sent backwards
      // again while still gathering speed.
      reverseTimer = 4.0f;
      stuckCheckPosition = v.wPos;
    }
    setThrottle(1.0f, dt);
    setBrake(0.0f, dt);
    return;
  }
  const float distance = courseDistance();
  const float f = std::clamp(1.0f - std::fabs(distance) * gAIManager.lateralSpeedGain, 0.5f, 1.0f);
  const int k = v.nextcheckpoint;
  // These settings must come after catchUpSpeed(), which writes the same grip factor and would
  // otherwise overwrite them.
  if (onSituation("MEDI.SIT")) {
    if (k == 0) v.tireGripFactor = 1.5f, v.driveMode = 1;
    else if (k == 6) v.eng.Throttle = 1.0f, v.tireGripFactor = 1.5f;
    else v.tireGripFactor = 1.2f, v.driveMode = 1;
  }
  if (onSituation("THAI.SIT")) {
    if (k == 1 || k == 2) v.tireGripFactor = 1.5f, v.driveMode = 2;
    else v.tireGripFactor = 1.2f, v.driveMode = 1;
  }
  if (std::fabs(distance) > 1.0f) aim *= f;
  // Full throttle holds even above the aim while the corner is far enough off: with a factor of 2
  // at 100 ft/s, 200 ft or more. A driver being held back for the human (state -1) loses this and
  // must keep to the aim.
  if ((catchUpState != -1 && gAIManager.brakingDistanceFactor * speed <= cornerDistance) || speed <= aim) {
    setBrake(0.0f, dt);
    setThrottle(1.0f, dt);
    return;
  }
  float throttle = v.eng.Throttle - gAIManager.throttleStepRate * dt;
  float brake = v.faxle.brake_pct;
  // Hard braking waits for all four wheels to be down. With an aim of 40, more than 50 asks for
  // half brake and more than 60 for three quarters; below that the throttle eases off and the
  // brake stays as it is.
  if (allWheelsOnGround(v)) {
    if (speed > 1.5f * aim) brake = 0.75f, throttle = 0.0f;
    else if (speed > 1.25f * aim) brake = 0.5f, throttle = 0.0f;
  }
  setThrottle(throttle, dt);
  setBrake(brake, dt);
}

void CVehicleAI::setThrottle(float demand, float dt) {
  CVehicle& v = *vehicle;
  // Look-ahead indices count on past the end of a lap, while the point index returns to 0. On a
  // course of 50 points a mark of 52 would otherwise force full throttle throughout the next lap.
  if (pointIndex == 0) fullThrottleUntil = 0;
  if (v.ebrakeFlag) formatText(status, sizeof status, "%s using ebrake", v.driverName);
  if (lookAheadPoint.heightAboveGround > kJumpHeight) fullThrottleUntil = lookAheadIndex;
  // Before a jump this overrides the demand and the lag, even a demand of zero.
  if (pointIndex < fullThrottleUntil) {
    v.eng.Throttle = 1.0f;
    return;
  }
  demand = std::clamp(demand, 0.0f, 1.0f);
  v.eng.Throttle = aiLag(v.eng.Throttle, demand, gAIManager.throttleRate, dt);
}

void CVehicleAI::setBrake(float demand, float dt) {
  CVehicle& v = *vehicle;
  demand = std::clamp(demand, 0.0f, 1.0f);
  // Pressing and releasing the brake have separate rates; the rear brake then copies the front.
  const float rate = demand > v.faxle.brake_pct ? gAIManager.brakeRateUp : gAIManager.brakeRateDown;
  v.faxle.brake_pct = aiLag(v.faxle.brake_pct, demand, rate, dt);
  v.raxle.brake_pct = v.faxle.brake_pct;
}

// ---------------------------------------------------------------- difficulty and recovery

void CVehicleAI::adaptDifficulty() {
  const CVehicle* leader = gAIManager.leader;
  if (!leader) {
    adaptTimer = 0.5f;
    return;
  }
  // The timer goes negative in catchUpSpeed(), and a decision here sets it to two seconds, so a
  // level changes at most one step at a time with a pause between.
  if (adaptTimer >= 0.0f) return;
  const int P = leader->place, Q = vehicle->place;
  const int near = gAIManager.nearCount, ahead = gAIManager.aheadCount, behind = gAIManager.behindCount;
  // A lower place is better, so this is a driver in front of the leader. With 3 ahead, 1 near and
  // 1 behind, 3 is at least 2 and the level drops by one; the mirrored case raises it.
  if (Q < P && ahead >= near + behind) {
    level = level == 3 ? 2 : level == 4 ? 3 : 1;
    formatText(status, sizeof status, "%s getting wimpy! ai=%d", vehicle->driverName, int(level));
  } else if (P < Q && behind >= ahead + near) {
    level = level <= 1 ? 2 : level == 2 ? 3 : level == 3 ? 4 : level == 4 ? 4 : 2;
    formatText(status, sizeof status, "%s stepping it up a notch! ai=%d", vehicle->driverName, int(level));
  }
  // The limits are applied last and can undo the step: with aiMin at 2, a drop from 2 to 1 ends at
  // 2 again.
  level = std::max(gAIManager.aiMin, std::min(level, gAIManager.aiMax));
  adaptTimer = 2.0f;
}

void CVehicleAI::checkWarp() {
  if (std::fabs(courseDistance()) <= kWarpDistance) return;
  if (isPointVisible(vehicle->wPos) || isPointVisible(pointPosition(pointIndex))) return;
  formatText(status, sizeof status, "%s not visible. Warping.", vehicle->driverName);
  // placeOnCourse() also clears the point timer, so checkUnstick() does not move the truck again
  // in the same step.
  placeOnCourse(0);
  ++warps;
}

void CVehicleAI::checkUnstick(float dt) {
  pointTimer += dt;
  // While the truck or its point is in view the timer keeps growing, so the move happens in the
  // first step in which both are out of sight.
  if (pointTimer <= kUnstickTime) return;
  if (isPointVisible(vehicle->wPos) || isPointVisible(pointPosition(pointIndex))) return;
  formatText(status, sizeof status, "%s not visible. Unsticking.", vehicle->driverName);
  placeOnCourse(0);
  pointTimer = 0.0f;
  ++unsticks;
}

void CVehicleAI::recoverFlip() {
  CVehicle& v = *vehicle;
  const CVector up = v.orientation.multiply(CVector(0.0f, 1.0f, 0.0f));
  // Without ground tiles the ground counts as level at height 0.
  CVector normal(0.0f, 1.0f, 0.0f);
  float ground = 0.0f;
  if (gGround && gGround->tiles) gGround->groundHeightAndNormal(v.wPos, &normal, &ground, 0);
  // The dot product of the truck's up direction and the ground normal is 0 when it lies on its
  // side and negative when it is on its roof. Values between 0 and 1 are a mere lean and are left
  // alone, as is a truck that touches the ground with a wheel, is still moving or is high in the
  // air.
  const float tilt = dot(up, normal);
  const float speed = v.simData ? v.simData->bvel.length() : 0.0f;
  if (!(tilt <= 0.0f || tilt >= 1.0f) || anyWheelOnGround(v) || speed > kFlipSpeed ||
      v.wPos.y - ground >= kFlipHeight)
    return;
  reverseTimer = 0.0f;
  if (v.simData) v.simData->wvel = v.simData->bvel = v.simData->rates = CVector();
  // Set level and turned towards the course target, then lifted so that it drops back onto its
  // wheels.
  const CVector to = courseTarget - v.wPos;
  const float heading = std::atan2(to.x, to.z);
  v.wOrient = CVector(0.0f, heading, 0.0f);
  v.orientation.setAngles(v.wOrient);
  v.wPos.y += kFlipLift;
}
