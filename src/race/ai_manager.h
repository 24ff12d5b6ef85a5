// The computer drivers: one CVehicleAI per driven truck follows a recorded
// AI course (world/ai_course.h), keeps track of the point it has reached,
// steers towards a point ahead, and sets throttle and brake from the
// course's speeds, scaled by weather, difficulty level and how far the
// nearest human player is ahead or behind. CAIManager loads the course
// variants at race start, makes the drivers, picks the leading human player
// whom the difficulty rules watch, and is what each vehicle's simulation
// step calls (through the simulation's driveVehicle hook).
#pragma once

#include <cstdint>

#include "world/ai_course.h"

// The module the computer drivers' fatal reports name.
constexpr const char* kAITruckErrorFile = "core/aitruck";

class CVehicle;

// Driving states: only "Following course" is reached.
const char* aiStateName(int state);
// Whether a point is seen from a player's camera: depth in (0, 500) ft of
// the first view (and of the second while several local players race).
int isPointVisible(const CVector& p);

class CVehicleAI {
 public:
  void init(CVehicle* v);
  // One sub-step of dt seconds.
  void think(float dt);
  // Advances pointIndex past every gate the vehicle has passed (at most one
  // pass round the course a step).
  void findNextCoursePoint();
  // Sets pointIndex; past the last point it chooses the course variant again and starts at 0.
  void setPointIndex(int index);
  void updateLookAhead(float dt);
  void steer(float dt);
  // Moves the steering towards a demand in [-1, 1].
  void applySteering(float value, float dt);
  // Puts the vehicle onto course point pointIndex + n, 10 ft up, facing the next point.
  void placeOnCourse(int n);
  // Signed ground-plane distance of the vehicle from the line of points pointIndex and pointIndex + 1.
  float courseDistance() const;
  // The position of course point i with the lane offset.
  CVector pointPosition(int i) const;

  // Speed, catch-up, difficulty and recovery.
  void findCornerDistance();
  void updateTargetSpeed();
  float catchUpSpeed(float dt);
  void controlSpeed(float dt);
  void setThrottle(float demand, float dt);
  void setBrake(float demand, float dt);
  void adaptDifficulty();
  void checkWarp();
  void checkUnstick(float dt);
  void recoverFlip();

  // Entries nothing calls: the debugging moves, the course level, the lane steps.
  void debugForward() { placeOnCourse(1); }
  void debugBack() { placeOnCourse(~1); }
  void setCourseLevel();
  int getCourseLevel() const;
  void laneLeft();
  void laneRight();
  void updateLane(float dt);

  const CAICourse* course = nullptr;
  float laneOffset = 0.0f;
  float targetLane = 0.0f;
  CVehicle* vehicle = nullptr;
  CAICoursePoint lookAheadPoint{};
  CVector stuckCheckPosition;
  CVector courseTarget;  // the course target of the last look-ahead
  float stepTime = 0.0f;
  float adaptTimer = 0.0f;
  float cornerDistance = 0.0f;
  float lookAheadDistance = 0.0f;
  float reverseTimer = 0.0f;
  float pointTimer = 0.0f;
  float targetSpeed = 0.0f;
  float startTimer = 0.0f;
  float speedScale = 1.0f, lastSpeedScale = 1.0f;
  int32_t level = 1;
  int32_t reversing = 0;
  int32_t simIndex = -1;
  int32_t pointIndex = 0;
  int32_t fullThrottleUntil = -1;
  int32_t lookAheadIndex = 0;
  int32_t catchUpState = 0;
  int32_t courseIndex = 0;  // index of course in the manager's variants
  // Counts kept for the tools and tests: warps and unsticks done.
  int32_t warps = 0, unsticks = 0;
  char status[128] = {};
  uint8_t state = 0;
};

constexpr int kMaxAIDrivers = 8;

class CAIManager {
 public:
  // At race start: the variants of the track for the local player's truck
  // class, a driver for every vehicle of the situation, the level range.
  void loadCourses();
  void driveVehicle(CVehicle* v, float dt);
  void setDrivenByAI(int flag) { drivenByAI = flag; }
  int isActive() const { return gAICourses.courseCount > 0 && newAI > 0 ? 1 : 0; }
  // Returns at once: recording is never switched on in this build.
  void recordCourse(CVehicle* v);
  // Course files present for a situation name (every class and variant).
  int countCourseFiles(const char* name) const;
  // The driver of a vehicle, made when the vehicle is in the sim list; -1 when none.
  int getDriver(CVehicle* v);
  void chooseVariant(CVehicleAI& driver);
  void findLeader();
  void countAroundLeader();
  void setLevelRange();
  // The truck class whose course files the race reads (1..3).
  int courseClass() const;
  CAICourse* courses() { return gAICourses.courses; }
  int courseCount() const { return gAICourses.courseCount; }

  CVehicle* leader = nullptr;
  int32_t nearCount = 0, aheadCount = 0, behindCount = 0;
  int32_t aiMin = 1, aiMax = 4;
  // Tuning values.
  float throttleRate = 10.0f;
  float brakeRateUp = 20.0f, brakeRateDown = 20.0f;
  float speedFactor = 1.0f;
  float brakingDistanceFactor = 2.5f;
  float steeringRate = 100.0f;
  float lateralSteerGain = 0.0f;
  float lateralSpeedGain = 0.0f;
  float targetSteerGain = 3.0f;
  float slipSteerGain = 0.0f;
  float lookAheadPerSpeed = 0.7f;
  float lookAheadRate = 6.0f;
  float throttleStepRate = 10.0f;
  float followGain1 = 1.0f, followGain2 = 1.0f;
  float snowSpeedFactor = 0.8f;
  float rainSpeedFactor = 0.9f;

  CVehicleAI drivers[kMaxAIDrivers];
  int32_t driverCount = 0;
  int32_t drivenByAI = 0;
  int32_t newAI = 1;
  int32_t variantCursor = 0;
  int32_t startLevel = 2;
  int32_t saveLaps = 1, recording = 0;
  float leaderTimer = 0.0f;
  int32_t variantsLoaded[kMaxAICourses] = {};  // the variant number of each loaded course
};

extern CAIManager gAIManager;  // the computer drivers' manager
extern CAICourse gRecordedCourse;  // the recording buffer

// First-order lag: value approaches demand at rate per second over t seconds.
float aiLag(float value, float demand, float rate, float t);
// The race's driveVehicle hook: the manager's step for a vehicle when active.
void aiDriveVehicleHook(CVehicle* v, float dt);
