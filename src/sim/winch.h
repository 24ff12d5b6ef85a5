// The player's winch. A truck with a winch part pulls itself out of trouble:
// the winch key starts aiming (the truck stands in P), the mouse points at a
// fixed object or a tree in front of the truck, the key again hooks the
// cable, and the shift keys reel in or pay out while held. The cable pulls
// the truck toward the anchor through the coupling of the truck's step; it
// breaks when it must hold the truck against too steep a slope or is
// stretched too far while locked.
//
// One winch exists, for the vehicle of slot 0 of the situation. Its state
// machine and cable live here; the per-frame update with its aim runs in the
// race (race/winch_control.cpp: it reads the mouse, the views and the
// messages), the aim marker and cable are drawn by the scene
// (scene/winch_draw.cpp).
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

class CBox;
class CTreeCollisionBox;
class CVehicle;

constexpr int kWinchModelCount = 12;

// A winch model: its part name, rated pull (lb, the cable's break force)
// and cable length (ft).
struct SWinchModel {
  const char* name;
  float ratedPull;
  float cableLength;
};
// The model of a winch type (0..11); null for any other.
const SWinchModel* winchModel(int winchType);

// The cable between the truck and the anchor: the reel, the limits and the
// force it puts on the truck each simulation step.
class CWinchCable {
 public:
  // Detached: no force and no force input, locked (with the lock sound
  // when the reel ran), not broken, a new hook-up to come; the playing
  // sound is forgotten.
  void reset();
  // One simulation step while hooked (inputs set before: direction,
  // length, velocity, gravityForce).
  void step();
  // The player's shift keys (+1 in, -1 out, 0 neither): the drum runs
  // only while one is held.
  void setReelInput(int input);
  // Changes the reel (-1 out, 0 locked, 1 in) with its sound.
  void setReel(int newReel);
  // The cable snaps (once): "cable-break.wav". The step goes on pulling;
  // the winch's next frame fails the winch.
  void breakCable();

  int32_t reel = 0;               // -1 paying out, 0 locked, 1 reeling in
  float reelSpeed = 10.266667f;   // 7 mph in ft/s
  float maxLength = 0.0f;         // paying out stops beyond it
  float minLength = 0.0f;         // reeling in stops below it
  float breakForce = 0.0f;        // lb; 0 never breaks
  CVector leverArm{0.0f, 0.0f, 5.0f};  // body point where the force acts
  CVector gravityForce;           // input: gravity in body axes, vertical part 0
  float slack = 2.0f;             // stretch a locked cable tolerates (ft)
  CVector direction;              // input: cable direction in body axes, vertical part 0
  float length = 0.0f;            // input: exit to anchor (ft)
  CVector velocity;               // input: the truck's body velocity
  CVector forceInput;             // input: the truck's force total, vertical part 0 (the step does not use it)
  CVector force;                  // output: lb, body axes
  CVector torque;                 // output: leverArm x force
  int32_t active = 0;             // output: force and torque apply this step
  float lastLength = 0.0f;
  int32_t reelInStarted = 0;
  float lockedLength = 0.0f;
  float forceMagnitude = 0.0f;    // the slope-holding force of the last pull
  int32_t broken = 0;
  int32_t begun = 0;
  uint32_t sound = 0;             // the current winch sound's handle
};

class CWinch {
 public:
  // At every scene load: idle, nothing aimed or hooked; the cable exit from
  // the truck model's WINCH part when the truck has a winch; the cable's
  // length and break force from the winch model (200 ft and no limit
  // without one).
  void setup();
  // Once a frame (race/winch_control.cpp): the state machine.
  void update();
  // Once a frame before the simulation's sub-steps: while hooked, the
  // player's shift request drives the reel and is taken from the gearbox.
  void applyReelInput();
  // Scene drawing (scene/winch_draw.cpp): the aim marker while aiming, the
  // cable while hooked; and the two textures, selected once.
  void draw();
  void loadTextures();

  // ---- the per-frame pieces of the update
  // Aims at the screen point aimX, aimY (race/winch_control.cpp): anchor
  // and anchorPoint, or no anchor.
  void aim();
  // The same along a ray (start, and the ray's whole length as a vector):
  // fixed objects of the display list against their models, then the trees
  // drawn in the last frame (their widened trunk box, then their model);
  // the nearest hit is kept unless it lies under the terrain, beyond the
  // cable's length or behind the truck's nose.
  void aimAlong(const CVector& start, const CVector& ray);
  // While hooked: the cable exit in the world, the cable's direction (world
  // and body axes) and length, handed to the cable.
  void followTruck();
  // The cable exit of the truck in world coordinates.
  CVector exitPoint() const;
  // The vehicle the winch belongs to (slot 0), or null.
  static CVehicle* vehicle();

  // ---- the cable coupling of the truck's step, in this order
  void setWheelsDown(int down) { wheelsDown = down; }
  void setBodyVelocity(const CVector& v) { cable.velocity = v; }
  void setForceInput(const CVector& f) { cable.forceInput = CVector(f.x, 0.0f, f.z); }
  void setGravityForce(const CVector& f) { cable.gravityForce = CVector(f.x, 0.0f, f.z); }
  // While hooked one cable step, otherwise the cable is reset.
  void stepCable();
  int isActive() const { return cable.active; }
  const CVector& getCableForce() const { return cable.force; }
  const CVector& getCableTorque() const { return cable.torque; }

  CBox* anchor = nullptr;          // object under the aim point while aiming
  CBox* engagedObject = nullptr;   // the anchor while hooked
  CVector anchorLocal;             // anchor point in the anchor's own axes
  CVector anchorPoint;             // anchor point in world feet
  CVector mountPoint;              // cable exit, body axes
  CVector mountWorld;              // cable exit, world (while hooked)
  CVector cableDirBody;            // unit exit-to-anchor, body axes
  CVector cableDir;                // the same, world axes
  float cableLength = 0.0f;
  float maxLength = 200.0f;
  float minLength = 0.0f;
  int32_t savedGear = 0;
  CWinchCable cable;
  int32_t state = 0;               // 0 idle, 1 aiming, 2 hooked
  // Stands in for a tree hooked as the anchor (made on the first aim).
  CTreeCollisionBox* treeBox = nullptr;
  int32_t aimX = 0, aimY = 0;      // screen point of the aim
  // Handed over by the coupling; the cable step does not use it.
  int32_t wheelsDown = 0;
};

extern CWinch gWinch;

// The winch states.
enum : int32_t { kWinchIdle = 0, kWinchAiming = 1, kWinchEngaged = 2 };
