// One simulated truck: a world object of class "CVehicle" (version 6,
// derived from CBox) with a property set, simulation record, 17 contact
// records and 17 scrape points of its own. This is its least form: what the
// world, the situation, the simulation frame, the truck force effects and
// the gauge line read and write. Until its own dynamics exist a vehicle does
// not move: its step keeps its contact state current, and the ground pass
// probes the terrain under its body points and wheels.
#pragma once

#include <cstdint>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"
#include "world/box.h"

class CInStream;

// One wheel, as the force effects see it.
struct tireStruct {
  int32_t on_gnd = 0;       // non-zero while the wheel touches the ground
  uint32_t terrainType = 0; // the surface code under the wheel in the high 16 bits
  float grip = 0.0f;
  CVector ipos;             // wheel centre's offset from the truck's position (world axes)
  float radius = 0.0f;      // feet
  float htUnderSurf = 0.0f; // depth of the wheel under the ground or water surface
  float objectLift = kNoContactHeight;  // largest lift of the tyre by a world object this step
  float swingradius = 0.0f;
};

// The contact state of one axle.
struct axleStruct {
  float contactDepth = 0.0f;  // depth of its last ground contact
  float contactForce = 0.0f;
  CVector contactNormal{0.0f, 1.0f, 0.0f};
};

struct transmissionStruct {
  int32_t gear = 1;  // 1 holds the vehicle at the start line, 4 is the first forward gear
};

struct autopilotStruct {
  int32_t autopilot = 0;  // the computer driver drives
  int32_t autoShift = 0;  // gears change by themselves
};

// One wheel of the display: its contact points of this and the previous
// drawn frame, kept for the skid marks.
struct SWheelRecord {
  CVector offset;        // from the vehicle position
  float radius = 0.0f;
  int32_t skidding = 0;  // skidding flag and skid value of the last step
  float skid = 0.0f;
  int32_t inUse = 0;
  CVector display[2];    // [0] the current ground contact, [1] that of the previous frame
};

constexpr int kMaxLaps = 20;
constexpr int kLapCheckpoints = 32;

// The vehicle's state as a situation file section holds it beyond the box
// fields (kept here until the vehicle's own records take it over).
struct SVehicleState {
  int32_t body = 0;  // body index of a vehicle without a truck file name
  float frontAxleAngle = 0.0f, frontSteeringAngle = 0.0f;
  float rearAxleAngle = 0.0f, rearSteeringAngle = 0.0f;
  int32_t gear = 4;  // 1 holds the vehicle at the start line, 4 is the first forward gear
  int32_t autopilot = 0;
  int32_t cnumber = 1;  // current course point
  float speedControl = 0.0f, courseControl = 0.0f, lastError = 0.0f;
  int32_t courseToFollow = 0;
  uint32_t damageCode = 0;
  float heliTheta = 0.0f, heliPhi = 0.0f, heliPsi = 0.0f;
  CVector heliPos;
  // Race progress.
  int32_t segments = 0, laps = 0, staged = 0, bonusLaps = 0, nextcheckpoint = 0;
  float totalracetime = 0.0f, fastestLap = 0.0f, dragTimer = 0.0f;
  float lapTimes[kMaxLaps] = {};
  float checkpointTimes[kMaxLaps][kLapCheckpoints] = {};
  int32_t raceCheckpoint = 0;
};

class CVehicle : public CBox {
 public:
  CVehicle();
  explicit CVehicle(int ownProperties);  // the registry's form; the vehicle's sets are always its own
  using CBox::operator=;

  // [32] the box copy, then the simulation record, contact records, property
  // set and scrape list pointed back at the vehicle's own.
  CVehicle& operator=(const CVehicle& source);
  bool assignFirstLevel(const CBox& source) override;
  // [7] the truck file name: at most 15 characters into the property set.
  void setName(const char* name) override;
  const SBoxClassRecord* getClassRecord() const override;
  static const SBoxClassRecord& classRecord();
  // [2] offers the vehicle to this frame's display list, notes whether it
  // is in it and updates the wheel records.
  int addToDisplayList() override;
  // [5] / its reader: one vehicle section of a situation file. The reader
  // has no checks: a section that ends early leaves the rest as it was.
  void writeState(COutStream* out) override;
  void readState(CInStream* in);
  // Clears the race progress (laps, checkpoints, times, the progress count).
  void resetRaceState();

  // [17] one step: clears the per-step contact state of the tyres and the
  // contact records 1..16, gives records 13..16 the depth the ground probe
  // finds there and counts the helicopter recovery down.
  void simulate(float dt) override;
  // The ground pass (gSimOrient holds the vehicle's orientation):
  // the axles' contact state back to none,
  void resetAxleContacts();
  // the body points 1..12 against the terrain into the contact records,
  void bodyContact();
  // each wheel's ground, surface and immersion under its centre.
  void axleContact();

  // Force-feedback vectors the simulation fills when the truck hits or lands.
  CVector ffCrash;
  CVector ffGround;
  CVector ffStackCancel;
  float ffHold = 0.0f;       // positive while the truck must not produce forces
  tireStruct tire[4];        // front right, front left, rear right, rear left
  float heliTimer = 0.0f;    // seconds left of the helicopter recovery
  // Read by the debug gauge line of small screens.
  float engineSpeed = 0.0f;  // revolutions per minute
  int32_t gearIndex = 3;     // 3 is neutral
  float speed = 0.0f;        // feet per second along the truck's path
  int32_t control = 0;       // 0 computer driver, 1 local player, 2 remote player, 3 ghost
  int32_t progressCount = 0; // race progress count
  transmissionStruct xm;
  autopilotStruct ap;
  axleStruct faxle, raxle;
  SWheelRecord wheelRecords[4];
  SVehicleState state;
  int32_t inDisplayList = 0;  // set while the vehicle is in this frame's display list

  // The vehicle's own records.
  propsStruct ownProps{};
  CVector ownScrapePoints[kVehicleContactCount];
  simDataStruct ownSimData;
  simDataScrape ownContacts[kVehicleContactCount];

 private:
  void pointAtOwnRecords();
};

// Registers "CVehicle" in the box class registry (done by the registry's start).
void registerVehicleClass();
