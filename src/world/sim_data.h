// The simulation's records: an object's rigid-body state with its contact
// points, and the simulation block that holds the per-frame sim list, the
// knocked-tree slots and the length of the current sub-step.
//
// Units: feet, seconds, radians. Velocities and accelerations are in the
// axes their names give (w world, b body); angular rates are stored in the
// order about x, about y, about z.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

class CBox;

constexpr int kBoxContactCount = 9;        // inline contact records of a simulation record
constexpr int kVehicleContactCount = 17;   // contact records a vehicle keeps of its own
constexpr float kNoContactHeight = -9999.0f;

// One contact point of an object: where it is, the surface normal and the
// depth found there (kNoContactHeight while the point touches nothing).
struct simDataScrape {
  CVector point;
  CVector normal{0.0f, 1.0f, 0.0f};
  float height = kNoContactHeight;
  int32_t contactWord = 0;  // free for the contact code
  float surfaceDepth = 0.0f;  // depth under the ground or water surface (positive below)
};

// One object's rigid-body state. A pooled record points contactPoints at
// its own inline records; a vehicle points it at 17 records of its own.
struct simDataStruct {
  CVector wvel;       // world velocity
  CVector bvel;       // body velocity; z is the forward speed
  CVector rates;      // angular rates
  CVector bacc;       // body linear acceleration of the last step
  CVector rateDot;    // angular accelerations
  CVector extForce;   // external force accumulator (body axes), consumed by the next step
  CVector extTorque;  // external torque accumulator
  int32_t groundContacts = 0;  // contact points that touched the ground in the last pass
  int32_t contactWork[5] = {};  // working state of the contact solvers
  simDataScrape* contactPoints = scrape;
  simDataScrape scrape[kBoxContactCount];
};

// The kinds of sim-list entries.
enum : int32_t { kSimKindObject = 1, kSimKindVehicle = 2 };

constexpr int kMaxSimObjects = 138;  // entries of the sim list
constexpr int kMaxSimTrees = 128;    // knocked-tree slots

struct SSimEntry {
  int32_t kind;   // kSimKindObject or kSimKindVehicle
  CBox* object;   // a world object or a vehicle (both are boxes)
};

// One terrain tree that a vehicle knocked over, while it sways back.
struct SSimTree {
  int32_t inUse;       // 1 while the slot holds a tree
  int32_t meshColumn;  // ground mesh of the tree
  int32_t meshRow;
  int32_t treeIndex;   // the tree within its mesh
  CVector position;    // where it is drawn
  CVector basePosition;
  CVector angles;         // drawing angles about x, y, z
  CVector knockVelocity;  // world velocity of the vehicle that knocked it
  float groundHeight;
  float tilt;       // lean angle
  int32_t life;     // 1/65536 s left
  int32_t state;    // 1 knocked, 2 swaying
  float biasY;
  float pivotHeight;
  float halfWidth;
};
static_assert(sizeof(SSimTree) == 92);

// The simulation block: what the simulation steps this frame.
struct SSimList {
  int32_t count = 0;
  SSimEntry entries[kMaxSimObjects] = {};
  int32_t treeCount = 0;
  SSimTree trees[kMaxSimTrees] = {};
  SSimTree* treeList[kMaxSimTrees] = {};
  float dt = 0.0f;  // length in seconds of the current sub-step
};

extern SSimList gSimList;  // the one simulation block
