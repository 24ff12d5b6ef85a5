/*
 * Steps and draws flocks of birds through the single object gAILife. A flock's step moves its
 * target, averages its birds into a centre and a velocity, then steps each bird, which reads that
 * target and velocity back through its group pointer. Flapping and drawing both take the frame
 * count from the shared bird model, so they depend on gAILife rather than on the flock. The first
 * draw of a flock ends the gathering of its time, so drawing affects stepping. The model must be
 * released before a second set-up.
 */
#include "scene/ai_life.h"

#include <algorithm>
#include <cmath>

#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "world/ai_course.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/simple_model.h"
#include "scene/effect_support.h"
#include "world/angle_helpers.h"
#include "sim/vehicle.h"
#include "world/ground.h"
#include "world/situation.h"
#include "world/visual_setup.h"
#include "world/water.h"
#include "foundation/math/vector.h"

CAILife gAILife;

namespace {

constexpr float kLandingPitch = 1.2566371f;  // 0.4 pi added to the ground normal's pitch
constexpr float kFlockSize = 74.0f;          // the flock's box before its first step
constexpr float kFlockHeight = 1000.0f;
constexpr float kBirdRadius = 3.0f;  // culling and fading sphere
// The source file and line that the fatal report of a second set-up names.
constexpr const char* kAILifeErrorFile = "core/ailife";
constexpr int kAILifeErrorLine = 1248;

// A fresh number in [0, 1].

// The startle reach of a vehicle, squared: twice its forward speed, at least 5 ft.
float startleReachSquared(const CVehicle& vehicle) {
  // Squaring makes reversing startle birds as much as driving forward. At 10 ft/s the result is
  // 400, a reach of 20 ft; below 2.5 ft/s, or without a simulation record, the floor of 25
  // applies.
  const float forward = vehicle.simData ? vehicle.simData->bvel.z : 0.0f;
  return std::max(4.0f * forward * forward, 25.0f);
}

// Birds are never wrapped into the world: a truck and a bird are compared,
// and a bird drawn, the short way round the world's edge.
bool vehicleNear(const CVehicle& vehicle, const CVector& position) {
  return wrappedDifference(vehicle.wPos, position).lengthSquared() <= startleReachSquared(vehicle);
}

// The flocks live only on levels with more than two checkpoints.
bool levelHasWildlife() { return checkpointCount > 2; }

const CAICourse* firstCourse() { return gAICourses.courseCount > 0 ? &gAICourses.courses[0] : nullptr; }

int coursePointCount() {
  const CAICourse* course = firstCourse();
  return course ? course->getPointCount() : 0;
}

}  // namespace

// ---------------------------------------------------------------- CBoid

void CBoid::setAngles(const CVector& newAngles) {
  angles = CVector(wrapAnglePi(newAngles.x), wrapAnglePi(newAngles.y), wrapAnglePi(newAngles.z));
  orientation.setAngles(newAngles);
}

// Needs the group set beforehand, since the bird is scattered up to 40 ft per axis round the
// group's target; without a group it starts round the origin. The wing frame is drawn from 0 to 7
// whatever the model holds, because set-up places the birds before it loads the model; draw limits
// the frame later.
void CBoid::init() {
  CVector start;
  start.x = unitRandom() * kPi;
  start.y = unitRandom() * kPi;
  start.z = unitRandom() * kPi;
  setAngles(start);
  position = group ? group->target : CVector();
  position.x += unitRandom() * 80.0f - 40.0f;
  position.z += unitRandom() * 80.0f - 40.0f;
  position.y += unitRandom() * 80.0f - 40.0f;
  flapUp = landed = 0;
  groundTime = 0.0f;
  radius = unitRandom() * 20.0f + 3.0f;
  flapPhase = float(randomNumber() % 8);
  bodyVelocity = CVector();
  velocity.x = unitRandom() * 20.0f;
  velocity.y = unitRandom() * 20.0f;
  velocity.z = unitRandom() * 20.0f;
}

// Acts only on a change of state, so repeated calls neither restart the wait on the ground nor
// reset the speed of a flying bird.
void CBoid::setLanded(int value) {
  if (value == 1 && !landed) {
    groundTime = unitRandom() * 12.0f;
    bodyVelocity = velocity = CVector();
    position.y = gGround->groundHeight(position) + 0.1f;
    flapPhase = 0.0f;
    const CVector normal = vectorToAngles(gGround->groundNormal(position));
    setAngles(CVector(normal.x + kLandingPitch, angles.y, angles.z));
    landed = 1;
  } else if (value == 0 && landed) {
    bodyVelocity = CVector(0.0f, 2.0f, 0.0f);
    // The take-off speed is 2 ft/s along the bird's own y axis, so the tilt given at landing also
    // decides the direction in which it leaves.
    velocity = toWorldDirection(bodyVelocity);
    groundTime = 0.0f;
    landed = 0;
  }
}

// Sums plain differences, so a mate 3 ft to one side adds 3 ft of push to the other. Near trucks
// replace the mates' push altogether. The reach is this bird's own radius, so the push need not be
// mutual: at 15 ft apart a bird of radius 20 reacts while one of radius 5 does not.
CVector CBoid::avoidance(const CBoidGroup& flock, const CBoid& bird) {
  CVector sum;
  bool truckNear = false;
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    const CVehicle& vehicle = gSituation.vehicles[i];
    if (!vehicleNear(vehicle, bird.position)) continue;
    sum += wrappedDifference(bird.position, vehicle.wPos);
    truckNear = true;
  }
  if (truckNear) return sum;
  const float reach = bird.radius * bird.radius;
  for (const CBoid& other : flock.boids) {
    if (&other == &bird) continue;
    if ((other.position - bird.position).lengthSquared() <= reach) sum += bird.position - other.position;
  }
  return sum;
}

// A bird on the ground only waits. In the air the order is steering, speed limit, move, height
// check, corrections, facing, landing and wings; the corrections come after the move and so shift
// the bird only from the next step on.
void CBoid::simulate(float t) {
  if (!group) return;
  if (landed) {
    if (groundTime <= 0.0f) {
      setLanded(0);
      return;
    }
    // The first near truck clears landed, and further ones then change nothing. The bird starts
    // flying in the next step.
    for (int i = 0; i < gSituation.vehicleCount; ++i)
      if (vehicleNear(gSituation.vehicles[i], position)) setLanded(0);
    groundTime -= t;
    return;
  }

  // Steering: the pull to the target, the flock's velocity, the push away.
  // The target is reached the short way round the world's edge.
  const CVector toTarget = wrappedDifference(group->target, position);
  const CVector pull = toTarget * kBoidTargetWeight;
  // The flock's velocity was averaged before any bird of this step moved, so all eight steer by
  // the same value whatever their order in the array.
  const CVector align = (group->simData->wvel - velocity) * kBoidAlignmentWeight;
  const CVector away = avoidance(*group, *this) * kBoidAvoidanceWeight;
  velocity += pull * t;
  velocity += align * t;
  velocity += away * t;
  // The limit holds for each axis alone, so a diagonal flight can reach about 41.6 ft/s (24 times
  // the root of 3).
  for (int axis = 0; axis < 3; ++axis) velocity[axis] = std::clamp(velocity[axis], -kBoidSpeedLimit, kBoidSpeedLimit);
  // The orientation is still that of the previous step here; it follows the new velocity only at
  // setAngles below.
  bodyVelocity = toBodyDirection(velocity);
  position += velocity * t;

  floorHeight = gGround->groundHeight(position);
  const float water = getWaterLevel();
  if (water > floorHeight) floorHeight = water;
  altitude = position.y - floorHeight;

  // The box round the target and the altitude band.
  const float s = kBoidSteeringRate * t;
  // Outside the box or the altitude band the speed changes by a fixed amount, not by one that
  // grows with the distance: a step of 0.1 s turns it back by 2 ft/s per axis.
  const CVector fromTarget = wrappedDifference(position, group->target);
  if (fromTarget.x > kBoidBoxHalfSize) velocity.x -= s;
  if (fromTarget.x < -kBoidBoxHalfSize) velocity.x += s;
  if (fromTarget.z > kBoidBoxHalfSize) velocity.z -= s;
  if (fromTarget.z < -kBoidBoxHalfSize) velocity.z += s;
  if (altitude > kBoidHighest) velocity.y -= s;
  if (altitude < kBoidLowest) velocity.y += s;

  setAngles(vectorToAngles(velocity));
  if (altitude < 0.0f) setLanded(1);

  // Wings: beat while climbing or near the ground, faster the steeper or lower.
  const float n = float(gAILife.frameCount());
  const float pitch = wrapAnglePi(angles.x);
  const bool climbing = pitch > -1.57f && pitch < 0.25f;
  const bool low = altitude < 7.0f;
  if (!climbing && !low) return;
  // Both terms add up: level flight at 3.5 ft gives 0.5 from the height alone, so the wings run at
  // 7 times the frame count per second. With no model n is 0 and the phase stands still.
  float a = climbing ? std::fabs(pitch / (kPi / 2.0f)) : 0.0f;
  if (low) a += 1.0f - altitude / 7.0f;
  const float d = (2.0f + kBoidFlapGain * a) * n * t;
  // The phase swings between the ends instead of wrapping. With 8 frames it rises until it passes
  // 7.5, spends one step on turning round, then falls until it is below 0.5. A long step can
  // overshoot either end, which draw corrects.
  if (flapUp == 1) {
    if (flapPhase <= n - 0.5f)
      flapPhase += d;
    else
      flapUp = 0;
  } else {
    if (flapPhase >= 0.5f)
      flapPhase -= d;
    else
      flapUp = 1;
  }
}

void CBoid::draw() const {
  C3DModel* model = gAILife.birdModel;
  if (!model) return;
  CMini3D::setPosition(nearCameraPosition(position));
  // The projected size decides between nothing, fading and full opacity: below 3 the bird is
  // skipped, 3.5 gives an opacity of 0.5, and above 4 it is solid.
  const float q = CMini3D::projectedRadius(kBirdRadius, nullptr);
  if (q < 3.0f) return;
  CMini3D::setOpacity(q > 4.0f ? 1.0f : q - 3.0f);
  const float n = float(gAILife.frameCount());
  // Limits the phase to 0 .. n - 1. With a frame count of 0 the first line gives -1 and the next
  // one brings it to 0.
  float frame = flapPhase < n ? flapPhase : n - 1.0f;
  if (frame < 0.0f) frame = 0.0f;
  CMini3D::pushMatrix(orientation, CVector());
  model->render(frame);
  CMini3D::popMatrix();
  CMini3D::setOpacity(1.0f);
}

// ---------------------------------------------------------------- CBoidGroup

CBoidGroup::CBoidGroup() : CBox(0) {
  // These pointers aim into the object itself, so a memberwise copy of a flock would keep using
  // the storage of its source.
  ownProps.clear();
  props = &ownProps;
  simData = &ownSimData;
  ownSimData.contactPoints = ownSimData.scrape;
}

CBoidGroup::~CBoidGroup() = default;

// Two of the five modes hold the target, so holding is as likely as following the course in either
// direction. The zero segment time turns negative at the next step, which makes a course mode take
// a new point then.
void CBoidGroup::chooseMode() {
  mode = randomNumber() % 5;
  modeTime = 60.0f + unitRandom() * 60.0f;
  segmentTime = 0.0f;
}

void CBoidGroup::setup() {
  chooseMode();
  simData = &ownSimData;
  ownSimData.contactPoints = ownSimData.scrape;
  props->size = CVector(kFlockSize, kFlockHeight, kFlockSize);
  setupBoxObject(this);

  const int points = coursePointCount();
  bool placed = true;
  if (points > 0) {
    courseIndex = randomNumber() % points;
    CAICoursePoint point;
    firstCourse()->getPoint(courseIndex, point);
    target = point.position;
  } else if (checkpointCount > 0) {
    target = gSituation.checkpoints[randomNumber() % checkpointCount].wPos;
  } else {
    target = CVector();
    placed = false;
  }
  // Only a target taken from a course point or checkpoint is raised; the fallback stays at the
  // origin.
  if (placed) target.y += 20.0f;
  for (CBoid& bird : boids) {
    bird.setGroup(this);
    bird.init();
  }
}

// A plain mean is enough because bird positions are not wrapped at the world's edge.
void CBoidGroup::updateCentre() {
  CVector sum;
  for (const CBoid& bird : boids) sum += bird.position;
  wPos = sum / float(kBoidsPerGroup);
}

void CBoidGroup::updateVelocity() {
  CVector sum;
  for (const CBoid& bird : boids) sum += bird.velocity;
  simData->wvel = sum / float(kBoidsPerGroup);
}

void CBoidGroup::simulate(float seconds) {
  if (!levelHasWildlife()) return;
  timeAccumulator += seconds;
  // Until the first draw, short frames are saved up: with 0.04 s each, the fourth call makes one
  // step of 0.16 s.
  if (!drawn && timeAccumulator < kBoidGatherTime) return;
  const float t = timeAccumulator;
  modeTime -= t;
  segmentTime -= t;
  if (modeTime < 0.0f) chooseMode();

  switch (mode) {
    case kFlockForward:
    case kFlockBackward:
      if (coursePointCount() <= 0) {
        chooseMode();
      } else if (segmentTime < 0.0f) {
        const CAICourse& course = *firstCourse();
        flockSpeed = 20.0f + float(randomNumber() % 20);
        // The time is worked out from the current point before the index moves: 300 ft at 30 ft/s
        // keeps the next target for 10 s.
        segmentTime = course.getPointPtr(courseIndex)->distanceToNext / flockSpeed;
        courseIndex += mode == kFlockForward ? 1 : -1;
        target = course.getPointPtr(courseIndex)->position;
      }
      break;
    case kFlockDescend:
      flockSpeed = 0.0f;
      // The lowered height stays in target, so a following hold mode keeps it until a course mode
      // takes a new point.
      target.y = gGround->groundHeight(gGround->wrapPosition(target));
      break;
    default:
      flockSpeed = 0.0f;
      break;
  }

  updateCentre();
  updateVelocity();
  // Starting from zero is correct because offsets from the mean have values on both sides of zero,
  // or are all zero, on every axis.
  CVector low, high;
  for (const CBoid& bird : boids) {
    const CVector offset = bird.position - wPos;
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], offset[axis]);
      high[axis] = std::max(high[axis], offset[axis]);
    }
  }
  props->size = high - low;

  for (CBoid& bird : boids) bird.simulate(t);
  timeAccumulator = 0.0f;
}

void CBoidGroup::draw() {
  drawn = 1;
  for (const CBoid& bird : boids) {
    // The visibility test takes a sphere at the local origin, so the bird's position must be set
    // first.
    CMini3D::setPosition(nearCameraPosition(bird.position));
    if (CMini3D::isSphereVisible(CVector(), kBirdRadius)) bird.draw();
  }
}

// ---------------------------------------------------------------- CAILife

void CAILife::kill() { releaseModel(); }

void CAILife::releaseModel() {
  // Clearing the pointer makes a repeated release harmless and lets the next setup pass its check.
  delete birdModel;
  birdModel = nullptr;
}

void CAILife::setup() {
  for (CBoidGroup& flock : groups) flock.setup();
  if (birdModel) {
    FATAL_ERROR_AT(kAILifeErrorFile, kAILifeErrorLine, "CAILife::setup - Bird model already allocated");
  }
  birdModel = new C3DModel();
  birdModel->load("bird.smf");
}

void CAILife::loadTextures() {
  if (birdModel) birdModel->loadTextures();
}

// The level is not tested here because each flock's own step does that; draw tests it for all
// flocks at once.
void CAILife::simulate(float seconds) {
  if (!enabled) return;
  for (CBoidGroup& flock : groups) flock.simulate(seconds);
}

void CAILife::draw() {
  if (!enabled || !levelHasWildlife()) return;
  for (CBoidGroup& flock : groups) flock.draw();
}

void CAILife::setAllModes(int mode) {
  for (CBoidGroup& flock : groups) flock.setMode(mode);
}

CBoidGroup* CAILife::getGroup(int index) { return index >= 0 && index < kBoidGroupCount ? &groups[index] : nullptr; }

int CAILife::frameCount() const {
  return birdModel && birdModel->partCount > 0 && birdModel->parts[0] ? birdModel->parts[0]->frameCount : 0;
}
