/*
 * Turns the vehicles' positions in a simulation step into lap times, course progress and places.
 * For a race, updateRaceProgress takes the vehicles one by one: it selects the vehicle's course,
 * tests its next checkpoint, re-places it on the course if it has strayed, and updates the time
 * and fraction left on its course point. Only then does updateStandings sort the field, because it
 * compares the counters just updated. The course helpers read the course selected last, so
 * selection must come first. Crossing tests also share global probe variables with the contact
 * code, which must be set before each contact call.
 */
#include "sim/race_progress.h"

#include <algorithm>
#include <cmath>

#include "net/net_game.h"
#include "world/ai_course.h"
#include "world/course.h"
#include "sim/sim_hooks.h"
#include "world/race_state.h"
#include "world/angle_helpers.h"
#include "sim/collide.h"
#include "world/sim_data.h"
#include "sim/sim_work.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/ground.h"
#include "world/situation.h"

namespace {

constexpr int kRaceTypeStaged = 1;    // times from the situation's start, the checkpoints as placed
constexpr int kArcType = 2;
constexpr float kFarAway = 999999.0f;
constexpr float kBesideCourse = 160.0f;  // feet beside its course point before a vehicle is re-placed
constexpr float kPastEnd = 1.1f;         // ... or this far along it
constexpr float kSlowestRate = 0.1f;     // ft/s² (acceleration, braking) and ft/s (arc speed) at least
constexpr float kTimeSmoothing = 0.75f;  // per second
// Put into gProbeDepth before a contact call, so that a depth above zero afterwards can only come
// from that call.
constexpr float kRestDepth = -9999.0f;

int checkpointTotal() { return std::clamp(int(checkpointCount), 0, kMaxCheckpoints); }

// Guards the per-lap arrays: laps beyond kMaxRaceLaps are still counted, but no times are stored
// for them.
bool lapRecorded(int lap) { return lap >= 0 && lap < kMaxRaceLaps; }

// ---------------------------------------------------------------- the course

const courseStruct& currentCourse() { return CCourse::current(); }
// c1Count is used as the index of the last record. Usable records run from 1 to that index, so
// record 0 does not count and a course needs an index of at least 1 to have records.
int lastRecord(const courseStruct& c) { return std::clamp(int(c.c1Count), 0, kMaxCourseRecords - 1); }
bool hasRecords(const courseStruct& c) { return lastRecord(c) >= 1; }
int clampRecord(const courseStruct& c, int index) { return std::clamp(index, 1, std::max(lastRecord(c), 1)); }
bool reversed(const courseStruct& c) { return c.course_direction != 0; }

// The record after `index` in course order.
int nextRecord(const courseStruct& c, int index) {
  // The course is a ring. With 20 records, a reversed course goes 5, 4, ... 1, 20. Forward, the
  // record flagged lastentry leads back to 1 even if higher indices exist.
  const int last = lastRecord(c);
  if (reversed(c)) return index <= 1 ? last : index - 1;
  return c.records[index].lastentry != 0 || index >= last ? 1 : index + 1;
}

// Angle 0 points along +z and grows toward +x. onCircle uses the same convention (sine in x,
// cosine in z), so an angle from here can be passed to it directly.
float heading(const CVector& d) { return atan2Safe(d.x, d.z); }
CVector flat(const CVector& v) { return {v.x, 0.0f, v.z}; }
CVector onCircle(const CVector& centre, float angle, float radius) {
  return centre + CVector(std::sin(angle) * radius, 0.0f, std::cos(angle) * radius);
}
// Horizontal distance of an offset d from a line through its origin along the unit horizontal u.
float sideDistance(const CVector& d, const CVector& u) { return std::fabs(d.x * u.z - d.z * u.x); }
// Horizontal distance of p from the line through a along u.
float distanceFromLine(const CVector& p, const CVector& a, const CVector& u) {
  return sideDistance(flat(wrappedDifference(p, a)), u);
}

// A record in course direction: a straight from start to end, or an arc from
// its start angle to its end angle.
struct SCoursePoint {
  bool arc;
  CVector start, end;  // straight ends; the arc's centre in start
  float fromAngle, toAngle, radius;
};

// An arc record reuses cend for its start angle (x), end angle (y) and radius (z), so cend is a
// position only for straights. Swapping the ends here lets callers ignore the driving direction,
// except where they read the record itself.
SCoursePoint coursePoint(const courseStruct& c, int index) {
  const course& record = c.records[clampRecord(c, index)];
  SCoursePoint p{};
  p.arc = record.ctype == kArcType;
  if (p.arc) {
    p.start = record.cstart;
    p.fromAngle = record.cend.x;
    p.toAngle = record.cend.y;
    p.radius = record.cend.z;
    if (reversed(c)) std::swap(p.fromAngle, p.toAngle);
  } else {
    p.start = record.cstart;
    p.end = record.cend;
    if (reversed(c)) std::swap(p.start, p.end);
  }
  return p;
}

// The vehicle's front overhang: how far ahead of its position its body starts.
float frontOverhang(const CVehicle& vehicle) {
  return vehicle.props && vehicle.props->scrapePoints ? vehicle.props->scrapePoints[1].z : 0.0f;
}

// How far along a course point the vehicle is; false for a point of no length.
bool fractionAlong(const CVehicle& vehicle, const SCoursePoint& p, float& fraction) {
  // Works from the share still to go, measured from the vehicle's front. On a 200 ft straight, 50
  // ft from the end with a 10 ft overhang and factor 1, r is (50 - 10) / 200 = 0.2 and the
  // fraction 0.8. Values outside 0..1 are possible: 5 ft from the end gives 1.025.
  // syncCoursePosition relies on them to pick a neighbouring record.
  const float s = frontOverhang(vehicle);
  float r;
  if (p.arc) {
    const float a = wrapAnglePi(p.toAngle - heading(wrappedDifference(vehicle.wPos, p.start)));
    const float b = wrapAnglePi(p.toAngle - p.fromAngle);
    const float span = b * p.radius;
    if (span == 0.0f) return false;
    r = (a * p.radius - s) / span;
  } else {
    const float length = (p.end - p.start).length();
    if (!(length > 0.0f)) return false;
    // The overhang is counted at the course level's distance factor.
    const float factor = vehicle.ap.courseDistanceFactor;
    const float overhang = factor > 0.0f ? s / factor : s;
    r = (wrappedDifference(vehicle.wPos, p.end).length() - overhang) / length;
  }
  // On failure the output is left untouched, so callers keep the vehicle's previous fraction.
  if (!std::isfinite(r)) return false;
  fraction = 1.0f - r;
  return true;
}

float averageWheelSpeed(const CVehicle& vehicle) {
  float sum = 0.0f;
  for (const tireStruct& t : vehicle.wheels()) sum += t.gvel.z;
  // The fixed quarter holds only for four wheels.
  return sum * 0.25f;
}

// The distance of the vehicle from the end line of its course point.
float distanceToEndLine(const CVehicle& vehicle, const courseStruct& c, int index) {
  const SCoursePoint p = coursePoint(c, index);
  const course& record = c.records[clampRecord(c, index)];
  if (p.arc) {
    const CVector along(std::sin(p.toAngle), 0.0f, std::cos(p.toAngle));
    const CVector offset = flat(wrappedDifference(vehicle.wPos, p.start));
    // On the far side of the arc's centre, the line through the centre would seem near although
    // the end is not. Twice cdec_point fails the "less than cdec_point" test in
    // advanceCoursePoint, so the vehicle stays on this arc.
    if (!(dot(offset, along) > 0.0f)) return 2.0f * record.cdec_point;
    return distanceFromLine(vehicle.wPos, p.start, along);
  }
  // The end line of a straight runs through the foot of the next point's
  // position on the straight, square to the way from that position to it
  // (all relative to the straight's start).
  const CVector next = c.records[nextRecord(c, clampRecord(c, index))].cstart;
  // Example in (x, z): a straight from (0, 0) to (0, 100) with the next position at (10, 100) has
  // its foot at (0, 100), and the end line runs along x. A vehicle at (3, 60) is then 40 ft from
  // it, whatever its sideways offset.
  const CVector e = flat(wrappedDifference(p.end, p.start));
  const CVector n = flat(wrappedDifference(next, p.start));
  const float length = e.length();
  const CVector foot = length > 0.0f ? e * (dot(n, e) / (length * length)) : CVector();
  const CVector toward = foot - n;
  const float reach = toward.length();
  // With the next position on the straight itself, the line has no direction and the division
  // below would be by zero. The far value keeps the course point from advancing.
  if (!(reach > 0.0f)) return kFarAway;
  return sideDistance(flat(wrappedDifference(vehicle.wPos, p.start)) - foot, toward / reach);
}

// Which of the computer drivers' courses the vehicle follows.
int aiCourseFor(const CVehicle& vehicle) {
  return vehicle.courseLevel == 2 && gAICourses.hasSecondCourse() ? 1 : 0;
}

int vehicleIndex(const CVehicle* vehicle) {
  const ptrdiff_t index = vehicle - gSituation.vehicles;
  return index >= 0 && index < kMaxVehicles ? int(index) : -1;
}

// Sets the probe-only switch of the vehicle-object contact for a scope.
struct SProbeOnly {
  // The destructor clears the switch on every early return of the crossing test. It sets 0 rather
  // than the earlier value, so these scopes must not be nested.
  SProbeOnly() { gCollideProbeOnly = 1; }
  ~SProbeOnly() { gCollideProbeOnly = 0; }
};

}  // namespace

void CCourse::selectForVehicle(const CVehicle* vehicle) { select(vehicle ? vehicle->ap.courseToFollow : 0); }

void updateRaceProgress(const SSimList& list) {
  if (raceType != 0) {
    const int lapCount = raceLapCount();
    for (int i = std::min(int(list.count), kMaxSimObjects) - 1; i >= 0; --i) {
      const SSimEntry& entry = list.entries[i];
      if (entry.kind != kSimKindVehicle) continue;
      CVehicle* vehicle = boxCast<CVehicle>(entry.object);
      if (!vehicle) continue;
      CCourse::selectForVehicle(vehicle);
      // A vehicle that has completed its laps passes no more gates, but its course position is
      // still updated below.
      if (vehicle->laps != lapCount) checkCheckpointCrossing(vehicle);
      if (!hasRecords(currentCourse())) continue;
      // The index may come from another course or be out of range, and the steps below use it to
      // read records.
      vehicle->ap.cnumber = clampRecord(currentCourse(), vehicle->ap.cnumber);
      // This can switch the vehicle to another course and select it, so the calls after it must
      // fetch the current course anew.
      syncCoursePosition(vehicle);
      const float t = timeToCoursePointEnd(vehicle);
      // Moves part of the way to the new estimate: from 10 s toward 6 s with a dt of 0.02, the
      // change is -4 * 0.75 * 0.02 = -0.06, giving 9.94.
      vehicle->segmentTime += (t - vehicle->segmentTime) * kTimeSmoothing * list.dt;
      advanceCoursePoint(vehicle);
      // Must follow advanceCoursePoint, so that the fraction belongs to the same course point as
      // the segment count; compareRaceOrder uses them together.
      updateSegmentFraction(vehicle);
    }
  }
  updateStandings();
  if (raceType == 0) return;
  // The clock moves last, so crossings found in this step are timed from the clock value before
  // it. A time scale of zero is not divided by.
  racetime += gSimTimeScale != 0.0f ? list.dt / gSimTimeScale : list.dt;
}

// ---------------------------------------------------------------- checkpoints

void checkCheckpointCrossing(CVehicle* vehicle) {
  if (!vehicle || isScoredRaceType(raceType) || gVcrPlayback) return;
  const int index = vehicle->nextcheckpoint;
  if (index < 0 || index >= checkpointTotal()) return;
  const bool staged = raceType == kRaceTypeStaged;
  // Other race types probe the wide gate first, and its crossing speed is used for the time below.
  CCheckpoint& gate = staged ? gSituation.checkpoints[index] : gSituation.wideCheckpoints[index];
  if (!gate.props || !gate.props->scrapePoints) return;
  SProbeOnly probeOnly;
  gSimOrient2 = gate.orientation;
  gSimOrient3 = vehicle->orientation;
  const float reach = 2.0f * (vehicle->props->boundRadius + gate.props->boundRadius);
  // A cheap distance test that spares the contact calculation for vehicles well away from the
  // gate.
  if (!(wrappedDifference(vehicle->wPos, gate.wPos).length() < reach)) return;
  gProbeDepth = kRestDepth;
  collideVehicleBox(vehicle, &gate);
  if (!(gProbeDepth > 0.0f)) return;

  // The crossing speed of the point through the gate, in the gate's axes.
  const simDataStruct& s = *vehicle->simData;
  // The velocity of the touching point, including the vehicle's rotation, is turned from body to
  // world axes and then into the gate's axes, where z is the direction through it.
  const CVector world = vehicle->orientation.multiply(pointVelocity(s.bvel, gProbePoint, s.rates));
  const float vz = gate.orientation.multiplyTransposed(world).z;
  // The speed is a divisor in the split time below.
  if (vz == 0.0f || !std::isfinite(vz)) return;

  // Away from the staged start the vehicle must pass the gate as placed too.
  if (!staged) {
    CCheckpoint& placed = gSituation.checkpoints[index];
    if (!placed.props || !placed.props->scrapePoints) return;
    gSimOrient2 = placed.orientation;
    // The first probe left a positive depth, which would pass for a hit here. After this second
    // probe, gProbeDepth holds the depth at the placed gate, and that is what the split time uses.
    gProbeDepth = kRestDepth;
    collideVehicleBox(vehicle, &placed);
    if (!(gProbeDepth > 0.0f)) return;
  }

  if (vehicle->staged < kMaxStaged) vehicle->staged += 1;
  const int lap = vehicle->laps;
  if (lapRecorded(lap) && index < kMaxLapCheckpoints) {
    float* splits = vehicle->checkpointTimes[lap];
    // Depth over speed takes the time back to the moment of contact: 2 ft at 80 ft/s is 0.025 s.
    // Removing earlier splits and completed laps leaves this split alone: at racetime 95 with
    // start 5, total 60 and a first split of 12, the second is 18 s before that correction.
    float time = racetime - (staged ? 0.0f : raceStartTime) - gProbeDepth / vz;
    for (int j = 0; j < index; ++j) time -= splits[j];
    splits[index] = time - vehicle->totalracetime;
  }
  advanceCheckpoint(vehicle);
  const int number = vehicleIndex(vehicle);
  if (number >= 0) gNetGame.checkpointReached(number);
}

void advanceCheckpoint(CVehicle* vehicle) {
  const int total = checkpointTotal();
  if (!vehicle || total <= 0) return;
  if (vehicle->nextcheckpoint < 0) vehicle->nextcheckpoint = 0;
  vehicle->nextcheckpoint += 1;
  // Gates passed in the whole race. With 4 gates, 2 laps done and the third gate just passed, it
  // is 2 * 4 + 3 = 11. At the lap's end it becomes 12, which still fits 3 laps and gate 0 after
  // the reset below.
  vehicle->raceCheckpoint = vehicle->laps * total + vehicle->nextcheckpoint;
  if (vehicle->nextcheckpoint < total) return;

  // The lap is complete.
  const int lap = vehicle->laps;
  float lapTime = 0.0f;
  if (lapRecorded(lap)) {
    float sum = 0.0f;
    for (int j = 0; j < total && j < kMaxLapCheckpoints; ++j) sum += vehicle->checkpointTimes[lap][j];
    vehicle->lapTimes[lap] += sum;
    // The total grows only when a lap completes; the split calculations depend on this, since they
    // subtract the current lap's splits separately.
    vehicle->totalracetime += sum;
    lapTime = vehicle->lapTimes[lap];
  }
  // Zero means no fastest lap yet. It is also the lap time when none could be stored, so such a
  // lap is not considered.
  if (lapTime != 0.0f && (vehicle->fastestLap == 0.0f || lapTime < vehicle->fastestLap)) vehicle->fastestLap = lapTime;
  // The first lap completed in the lead only arms the flag; further ones count as bonus laps while
  // it stays set. updateStandings clears it when the leader loses first place.
  if (vehicle->place == 1) {
    if (bonusLapFlag) vehicle->bonusLaps += 1;
    bonusLapFlag = 1;
  }
  vehicle->nextcheckpoint = 0;
  // Raised before the hook runs, so the hook sees the new lap count and gate 0 as next.
  vehicle->laps += 1;
  if (simRaceHooks().lapCompleted) simRaceHooks().lapCompleted(vehicle);
}

// Passes the next checkpoint without any contact, at the present race time. The split is kept from
// going negative, and unlike a real crossing it neither raises the staged count nor notifies the
// network game.
void stepCheckpointNow(CVehicle* vehicle) {
  if (!vehicle) return;
  const int index = vehicle->nextcheckpoint < 0 ? 0 : vehicle->nextcheckpoint;
  const int lap = vehicle->laps;
  if (index < checkpointTotal() && lapRecorded(lap) && index < kMaxLapCheckpoints) {
    float* splits = vehicle->checkpointTimes[lap];
    float time = racetime - (raceType == kRaceTypeStaged ? 0.0f : raceStartTime);
    for (int j = 0; j < index; ++j) time -= splits[j];
    splits[index] = std::max(time - vehicle->totalracetime, 0.0f);
  }
  advanceCheckpoint(vehicle);
}

// ---------------------------------------------------------------- the course

void updateSegmentFraction(CVehicle* vehicle) {
  const courseStruct& c = currentCourse();
  if (!vehicle || !hasRecords(c)) return;
  float fraction;
  if (fractionAlong(*vehicle, coursePoint(c, vehicle->ap.cnumber), fraction)) vehicle->segmentFraction = fraction;
}

void syncCoursePosition(CVehicle* vehicle) {
  if (!vehicle || raceType == kRaceTypeStaged) return;
  const courseStruct& c = currentCourse();
  if (hasRecords(c)) {
    const SCoursePoint p = coursePoint(c, vehicle->ap.cnumber);
    // An arc is judged by its chord, the straight line between its two end points.
    const CVector s = p.arc ? onCircle(p.start, p.fromAngle, p.radius) : p.start;
    const CVector e = p.arc ? onCircle(p.start, p.toAngle, p.radius) : p.end;
    const CVector segment = flat(e - s);
    const float length = segment.length();
    if (length > 0.0f) {
      const CVector u = segment / length;
      const float along = dot(flat(wrappedDifference(vehicle->wPos, s)), u);
      // Only straying sideways or running past the end counts: on a 300 ft segment the vehicle may
      // be up to 330 ft along, and being behind the start is accepted.
      if (distanceFromLine(vehicle->wPos, s, u) <= kBesideCourse && along <= kPastEnd * length) return;
    }
  }

  // Re-placed at the nearest point of the computer drivers' course.
  if (!gAICourses.coursesLoaded()) return;
  const int courseNumber = aiCourseFor(*vehicle);
  const CAICourse& ai = gAICourses.courses[courseNumber];
  const int count = std::min(ai.getPointCount(), kMaxAICoursePoints);
  float best = kFarAway;
  int found = -1;
  for (int j = 0; j < count; ++j) {
    const float distance = flat(wrappedDifference(vehicle->wPos, ai.points[j].position)).length();
    if (distance < best) best = distance, found = j;
  }
  if (found < 0) return;
  const courseStruct& next = CCourse::courses[courseNumber];
  if (!hasRecords(next)) return;
  const int oldIndex = vehicle->ap.cnumber;
  // Point j of the computer drivers' course is matched to record 2j + 2 of the course with the
  // same number: point 0 to record 2, point 4 to record 10, limited to the last record.
  int index = clampRecord(next, 2 * (found + 1));
  if (index == oldIndex && courseNumber == vehicle->ap.courseToFollow) return;
  vehicle->ap.courseToFollow = courseNumber;
  // Selected at once, because the rest of this vehicle's update reads the current course.
  CCourse::selectForVehicle(vehicle);
  float fraction;
  if (fractionAlong(*vehicle, coursePoint(next, index), fraction)) {
    vehicle->segmentFraction = fraction;
    const int last = lastRecord(next);
    if (fraction < 0.0f) index = index <= 1 ? last : index - 1;
    else if (fraction > 1.0f) index = next.records[index].lastentry != 0 || index >= last ? 1 : index + 1;
  }
  // Standings compare the segment count, so it shifts with the record index: moving from record 8
  // to 12 adds 4.
  vehicle->segments += index - oldIndex;
  vehicle->ap.cnumber = index;
}

float timeToCoursePointEnd(CVehicle* vehicle) {
  const courseStruct& c = currentCourse();
  if (!vehicle || !hasRecords(c)) return 0.0f;
  const int index = clampRecord(c, vehicle->ap.cnumber);
  const course& record = c.records[index];
  const SCoursePoint p = coursePoint(c, index);
  const float v = averageWheelSpeed(*vehicle);
  if (p.arc) {
    const float left = std::fabs(wrapAnglePi(p.toAngle - heading(wrappedDifference(vehicle->wPos, p.start))));
    return left * p.radius / std::max(v, kSlowestRate);
  }
  CVector ground = vehicle->wPos;
  ground.y = terrainHeightAt(ground.z, ground.x);
  // The distance to the braking point, cdec_point before the end, rather than to the end itself.
  const float d = wrappedDifference(p.end, ground).length() - record.cdec_point;
  const float a = std::max(vehicle->aiAccel, kSlowestRate);
  // Written as a negated test so that a NaN is replaced too. The corrected value stays in the
  // vehicle.
  if (!(vehicle->aiDecel >= kSlowestRate)) vehicle->aiDecel = kSlowestRate;
  const float b = vehicle->aiDecel;
  const float vt = record.cspeed;
  // Accelerate to vp, then brake from vp to the target speed at the end.
  const float x = (2.0f * b * d + vt * vt - v * v) / (2.0f * (a + b));
  // x is the accelerating distance at which both phases meet in the same speed. With v = 60, vt =
  // 40, a = 10, b = 20 and d = 260, x is 140, vp is 80, and the time is 2 s speeding up plus 2 s
  // braking. If x is not positive there is no room to accelerate, and vp stays at v.
  float vp = v, t1 = 0.0f;
  if (x > 0.0f) {
    const float square = 2.0f * a * x + v * v;
    vp = square > 0.0f ? std::sqrt(square) : 0.0f;
    t1 = (vp - v) / a;
  }
  return t1 + (vp - vt) / b;
}

void advanceCoursePoint(CVehicle* vehicle) {
  const courseStruct& c = currentCourse();
  if (!vehicle || !hasRecords(c)) return;
  int index = clampRecord(c, vehicle->ap.cnumber);
  if (distanceToEndLine(*vehicle, c, index) < c.records[index].cdec_point) {
    vehicle->ap.course_control = 0;
    vehicle->segments += 1;
    index = nextRecord(c, index);
    vehicle->ap.cnumber = index;
    // Starts the new point from its own estimate; otherwise the smoothing would carry over the
    // time left on the old one.
    vehicle->segmentTime = timeToCoursePointEnd(vehicle);
  }
  // The index may already be the next point's. On arcs the speed factor keeps its last value.
  if (c.records[index].ctype == kArcType) return;

  // The computer drivers' speed on a straight; the two leading ones ease off
  // while the player trails.
  const int level = vehicle->courseLevel;
  float factor = level == 1 ? 0.75f : level == 2 ? 1.0f : 0.5f;
  const int position = vehicle->place;
  if (vehicle != gPlayerVehicle && gPlayerVehicle && (level == 0 || level == 1) && (position == 1 || position == 2) &&
      gPlayerVehicle->place != 1) {
    const float speed = vehicle->simData->bvel.z;
    // The fractional part of the speed sets the reduction, in steps of 0.1: up to 0.4 for first
    // place and 0.2 for second. At speed 87.7 on level 1, the leader gets 0.75 - 0.3 = 0.45 and
    // the second 0.75 - 0.1 = 0.65.
    const float f = speed - std::floor(speed);
    if (std::isfinite(f)) factor -= std::trunc((5.0f / float(position)) * f) / 10.0f;
  }
  vehicle->ap.courseSpeedFactor = factor;
}

// ---------------------------------------------------------------- standings

int compareScores(const CVehicle& a, const CVehicle& b) {
  // In scored race types the first lap time slot holds the score, and the higher one ranks first.
  if (a.lapTimes[0] > b.lapTimes[0]) return -1;
  if (a.lapTimes[0] < b.lapTimes[0]) return 1;
  return 0;
}

int compareRaceOrder(const CVehicle& a, const CVehicle& b) {
  if (a.laps != b.laps) return a.laps > b.laps ? -1 : 1;
  const int lapCount = raceLapCount();
  // Once both have finished, only total time decides, since their course positions keep changing
  // after the finish.
  if (a.laps >= lapCount && b.laps >= lapCount) {
    if (a.totalracetime < b.totalracetime) return -1;
    if (a.totalracetime > b.totalracetime) return 1;
    return 0;
  }
  if (a.raceCheckpoint != b.raceCheckpoint) return a.raceCheckpoint > b.raceCheckpoint ? -1 : 1;
  if (a.segments != b.segments) return a.segments > b.segments ? -1 : 1;
  if (a.segmentFraction > b.segmentFraction) return -1;
  if (a.segmentFraction < b.segmentFraction) return 1;
  return 0;
}

void updateStandings() {
  const int n = std::clamp(int(gSituation.vehicleCount), 0, kMaxVehicles);
  CVehicle* order[kMaxVehicles];
  for (int i = 0; i < n; ++i) order[i] = &gSituation.vehicles[i];
  int (*compare)(const CVehicle&, const CVehicle&) = isScoredRaceType(raceType) ? compareScores : compareRaceOrder;
  // Swaps only on a strict 1, so tied vehicles stay in the order of the situation's vehicle array.
  for (int pass = 0; pass < n - 1; ++pass)
    for (int j = 0; j < n - 1 - pass; ++j)
      if (compare(*order[j], *order[j + 1]) == 1) std::swap(order[j], order[j + 1]);
  for (int k = 1; k <= n; ++k) {
    CVehicle& vehicle = *order[k - 1];
    // Reads the old place, so it must come before the new one is written.
    if (vehicle.place == 1 && k != 1) bonusLapFlag = 0;
    vehicle.place = k;
  }
}
