// Ambient wildlife: four flocks of eight birds that fly over the level,
// wander along the computer drivers' course, hover, come down, land, sit on
// the ground and burst up again when a truck comes near. Each flock is a
// world object (a CBox that is not registered and not in the situation's
// object list); each bird steers by a few flocking rules (pull to the
// flock's target, matching the flock's velocity, keeping clear of trucks and
// of each other) within box and altitude limits, and flaps its wings by
// stepping through the frames of the bird model "bird.smf". Birds are shown
// and stepped only on levels with more than two checkpoints, and only while
// the settings key "ailife" is on. Random numbers come from the program's
// generator (random_number.h). Main thread only.
#pragma once

#include <cstdint>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"
#include "world/sim_data.h"
#include "world/box.h"

class C3DModel;
class CBoidGroup;

constexpr int kBoidGroupCount = 4;  // flocks
constexpr int kBoidsPerGroup = 8;   // birds in a flock

// Flock modes.
enum : int32_t {
  kFlockForward = 0,   // follows the course forward
  kFlockBackward = 1,  // follows it backward
  kFlockHold = 2,      // 2 and 3 hold the target
  kFlockHoldToo = 3,
  kFlockDescend = 4,  // the target comes down to the ground
};

// The flocking constants.
constexpr float kBoidTargetWeight = 0.3f;
constexpr float kBoidAlignmentWeight = 0.1f;
constexpr float kBoidAvoidanceWeight = 0.3f;
constexpr float kBoidSpeedLimit = 24.0f;    // each velocity component, ft/s
constexpr float kBoidSteeringRate = 20.0f;  // ft/s² of the box and altitude corrections
constexpr float kBoidBoxHalfSize = 64.0f;   // horizontal reach from the target
constexpr float kBoidLowest = 10.0f;        // altitude band, ft
constexpr float kBoidHighest = 48.0f;
constexpr float kBoidFlapGain = 10.0f;
constexpr float kBoidGatherTime = 0.15f;  // step period of a flock not yet drawn, s

// One bird.
struct CBoid {
  CVector position;          // world position
  CVector bodyVelocity;      // velocity in the bird's own axes
  CVector velocity;          // world velocity, ft/s
  CVector angles;            // pitch, heading, bank, each in [-pi, pi]
  CMatrix orientation;       // built from angles
  float altitude = 0.0f;     // height of position above floorHeight
  float floorHeight = 0.0f;  // terrain under the bird, or the water where that is higher
  float radius = 0.0f;       // separation radius within the flock, 3 to 23
  int32_t flapUp = 0;        // 1 while the wing frame rises
  int32_t landed = 0;        // 1 while the bird sits on the ground
  float groundTime = 0.0f;   // seconds left on the ground
  CBoidGroup* group = nullptr;
  float flapPhase = 0.0f;  // wing animation frame

  // Random angles, a place within 40 ft of the flock's target, a random
  // separation radius and wing frame, a random climbing velocity.
  void init();
  void setGroup(CBoidGroup* flock) { group = flock; }
  // Stores the angles wrapped into [-pi, pi] and builds the orientation.
  void setAngles(const CVector& newAngles);
  CVector toWorldDirection(const CVector& v) const { return orientation.multiply(v); }
  CVector toBodyDirection(const CVector& v) const { return orientation.multiplyTransposed(v); }
  // One step of t seconds: on the ground it waits (or takes off), in the
  // air it steers, moves, lands below its floor and flaps its wings.
  void simulate(float t);
  // 1 lands a flying bird, 0 starts a landed one; anything else changes nothing.
  void setLanded(int value);
  // The push away from near trucks, or else from flock mates within radius.
  static CVector avoidance(const CBoidGroup& flock, const CBoid& bird);
  // Draws the bird at its position and wing frame, faded in while small.
  void draw() const;
};

// The flock's own property set and simulation record (with its 9 contact
// records); a base ahead of CBox, so that they outlive the box part.
struct SBoidGroupStorage {
  propsStruct ownProps{};
  simDataStruct ownSimData;
};

// One flock: a world object whose wPos is the flock's centre, whose
// simulation record's wvel is the flock's velocity and whose property set's
// size is the flock's extent.
class CBoidGroup : private SBoidGroupStorage, public CBox {
 public:
  CBoidGroup();
  ~CBoidGroup() override;
  // [8] draws the birds that are in view; marks the flock drawn.
  void draw() override;
  // [17] one step of the flock (gathered while it has never been drawn).
  void simulate(float seconds) override;

  // A new mode, the target at a random course point (or checkpoint), and
  // the eight birds placed around it.
  void setup();
  // A random mode for the next 60 to 120 seconds.
  void chooseMode();
  void setMode(int newMode) { mode = newMode; }
  // mode + 1, back to 0 after 4.
  void nextMode() { mode = mode >= kFlockDescend ? kFlockForward : mode + 1; }
  int isDrawn() const { return drawn; }
  // wPos = the mean bird position; the record's wvel = the mean bird velocity.
  void updateCentre();
  void updateVelocity();

  int32_t drawn = 0;  // set by every draw
  int32_t mode = kFlockForward;
  float modeTime = 0.0f;     // seconds before a new mode is drawn
  float segmentTime = 0.0f;  // seconds before the next course point is taken
  int32_t courseIndex = 0;   // current course point
  float flockSpeed = 0.0f;   // 20 to 39 on the course, 0 otherwise
  float timeAccumulator = 0.0f;
  CVector target;  // the point the flock flies to
  CBoid boids[kBoidsPerGroup];
};

// The wildlife: the bird model and the four flocks.
class CAILife {
 public:
  CAILife() = default;
  CAILife(const CAILife&) = delete;
  // Copies the switch only (the settings tests keep and restore it).
  CAILife& operator=(const CAILife& other) {
    enabled = other.enabled;
    return *this;
  }

  void init() {}  // start-up entry; nothing to do
  void kill();    // shutdown entry: releases the model
  // Deletes the bird model (the situation reset calls it too).
  void releaseModel();
  // Level set-up: sets up the four flocks, then loads "bird.smf". Fatal
  // when the model is still allocated.
  void setup();
  void loadTextures();
  // One race frame: steps every flock while enabled.
  void simulate(float seconds);
  // The scene's bird pass: every flock while enabled on a level with more
  // than two checkpoints.
  void draw();
  void setEnabled(int flag) { enabled = flag; }  // the settings key "ailife"
  int isEnabled() const { return enabled; }
  // Every flock to one mode.
  void setAllModes(int mode);
  // The flock of an index 0..3 (the ambient bird sounds read it); null outside.
  CBoidGroup* getGroup(int index);
  // The frame count of the bird model's first part (0 without a model).
  int frameCount() const;

  C3DModel* birdModel = nullptr;
  int32_t enabled = 1;
  CBoidGroup groups[kBoidGroupCount];
};

extern CAILife gAILife;  // the wildlife
