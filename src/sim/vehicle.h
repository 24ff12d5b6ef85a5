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
#include "render/texture_cache.h"
#include "world/box.h"

class C3DModel;
class CInStream;
class CSimpleModel;

constexpr int kMaxRaceLaps = 20;         // laps whose times a vehicle records
constexpr int kMaxLapCheckpoints = 32;   // checkpoints of a lap whose split times it records
constexpr int kTruckDetailLevels = 3;    // truck and wheel models: 0 least .. 2 most detailed
constexpr int kTruckNameSize = 32;       // model and texture names of the truck file
constexpr int kMaxInstalledParts = 32;

// One wheel, as the force effects and the object contacts see it.
struct tireStruct {
  int32_t on_gnd = 0;       // non-zero while the wheel touches the ground
  uint32_t terrainType = 0; // the surface code under the wheel in the high 16 bits
  float grip = 0.0f;
  CVector ipos;             // wheel centre's offset from the truck's position (world axes)
  CVector bpos;             // wheel centre, body axes
  CVector static_bpos;      // its rest position, body axes
  CVector last_ipos;        // world position of the wheel centre at the start of the step
  CVector gvel;             // ground velocity at the contact, z forward
  float radius = 0.0f;      // feet
  float width = 0.0f;       // feet
  float htUnderSurf = 0.0f; // depth of the wheel under the ground or water surface
  // What the object contacts leave for the suspension:
  float objectLift = kNoContactHeight;  // largest lift of the tyre by a world object this step
  float swingradius = 0.0f;             // radius of the tyre edge that rides on the object
  CVector surfnormal{0.0f, 1.0f, 0.0f}; // normal of the object face it stands on (world)
  int32_t contactSide = 0;              // -1 or 1, the tyre side of the lifting contact
  float theta = 0.0f;                   // spin angle, radians
  float rotationrate = 0.0f;            // spin rate, radians per second
};

// One axle: its ground contact state, roll and weight.
struct axleStruct {
  float contactDepth = 0.0f;  // depth of its last ground contact
  float contactForce = 0.0f;
  CVector contactNormal{0.0f, 1.0f, 0.0f};
  float angle = 0.0f;         // roll of the axle, radians
  float angleCos = 1.0f;      // its cosine and sine: the axle runs along (cos, sin, 0) in body axes
  float angleSin = 0.0f;
  float weight = 0.0f;        // pounds
  float centreX = 0.0f;       // lateral and vertical position of the axle centre, body axes
  float centreY = 0.0f;
  float steering_angle = 0.0f;  // front axle: the steering angle of its wheels, radians
};

struct fuelStruct {
  float weight = 0.0f;  // pounds
};

// The driver's head: its rest point is the eye point of the interior cameras.
struct SDriverHead {
  CVector initBPos;  // body axes
  CVector bPos;      // where the head is now, body axes
  float yaw = 0.0f;  // its turn about the vertical, radians
};

struct transmissionStruct {
  int32_t gear = 1;  // 1 holds the vehicle at the start line, 4 is the first forward gear
};

struct autopilotStruct {
  int32_t autopilot = 0;  // the computer driver drives
  int32_t autoShift = 0;  // gears change by themselves
  int32_t cnumber = 1;         // the course point the vehicle is on
  int32_t courseToFollow = 0;  // the course its position was last taken from
  int32_t course_control = 0;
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
};

class CVehicle : public CBox {
 public:
  CVehicle();
  explicit CVehicle(int ownProperties);  // the registry's form; the vehicle's sets are always its own
  ~CVehicle() override;                  // frees its truck models
  CVehicle(const CVehicle&) = delete;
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
  // The truck set-up before a truck file is read: no models or names, clean.
  void setDefaults();
  // [3] reads the truck file named by the property set from the folder
  // "truck" (truck_file.h); a missing or malformed file is fatal.
  void loadDefinition() override;
  // The axle centres from the wheels' rest positions.
  void copyAxleHeights();
  // Wheel sizes the file leaves 0 from the wheel models, length and width
  // from the body; the scrape points of version-1 files.
  void computeDimensions();
  // [8] draws the truck in the current view (truck_draw.cpp).
  void draw() override;
  // The scrape points as a debug outline (truck_extras.cpp); nothing calls it.
  void drawOutline();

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
  // The course level (0, 1 or 2) and its speed and distance factors (0.5,
  // 0.75, 1.0; 0.5 for any other level).
  void setCourseLevel(int level);
  // Total weight (dry, fuel and both axles) in slugs.
  float totalMass() const;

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
  transmissionStruct xm;
  autopilotStruct ap;
  axleStruct faxle, raxle;  // tyres 0 and 1 run on the front axle, 2 and 3 on the rear
  float dry_weight = 0.0f;  // pounds
  fuelStruct fuel;
  CSimpleModel* bodyLow = nullptr;  // the body part of the least detailed truck model (what other trucks hit)

  // Race progress.
  int32_t progressCount = 0;   // laps x checkpoints + nextcheckpoint
  int32_t segments = 0;        // course points passed
  int32_t laps = 0;            // laps completed
  int32_t staged = 0;          // checkpoint crossings, up to 90
  int32_t bonusLaps = 0;       // laps completed as the undisputed leader
  int32_t nextcheckpoint = 0;  // the checkpoint to cross next in this lap
  int32_t racePosition = 0;    // 1 for the leader
  float totalracetime = 0.0f;  // seconds of the completed laps
  float fastestLap = 0.0f;     // 0 until a lap is done
  float dragTimer = 0.0f;      // drag races: the clock of the run
  float lapTimes[kMaxRaceLaps] = {};  // for scored races the score is in the first
  float checkpointTimes[kMaxRaceLaps][kMaxLapCheckpoints] = {};  // split times
  float segmentFraction = 0.0f;  // how far along its course point (0 start, 1 end)
  float segmentTime = 0.0f;      // smoothed seconds to the end of the course point
  int32_t courseLevel = 0;
  float courseSpeedFactor = 0.5f;
  float courseDistanceFactor = 0.5f;
  float aiAccel = 0.0f;  // acceleration and braking rates, ft/s²
  float aiDecel = 0.0f;
  SWheelRecord wheelRecords[4];
  SVehicleState state;
  SDriverHead driverHead;
  int32_t inDisplayList = 0;  // set while the vehicle is in this frame's display list
  int32_t localPlayer = -1;   // local player number, -1 for none
  char driverName[32] = "";

  // ---- what the truck file gives the visuals (truck_file.h)
  int32_t fileVersion = 0;            // format version of the truck file
  char truckModel[kTruckNameSize] = "";  // the model's display name
  char bodyModelNames[kTruckDetailLevels][kTruckNameSize] = {};  // least detailed first
  char wheelModelNames[2][kTruckDetailLevels][kTruckNameSize] = {};  // [0 left, 1 right][level]
  char axleModelName[kTruckNameSize] = "";
  char barTextureName[kTruckNameSize] = "";
  int32_t frontSuspType = 0;  // 1 a solid axle beam
  int32_t rearSuspType = 0;
  float lowAxleScale = 1.05f;  // axle roll scale at the least body detail
  float truckLength = 0.0f, truckWidth = 0.0f;  // feet
  int32_t hasAntenna = 0;      // the "Antenna" part is installed
  CVector antennaMount;        // where the whip antenna stands, body axes
  // The current lens colours of the seven light records the lenses show, in
  // the order brake centre, brake left, brake right, headlight left,
  // headlight right, reverse left, reverse right; null for a missing record.
  const uint32_t* lensColours[7] = {};
  int32_t installedParts[kMaxInstalledParts] = {};
  int32_t installedPartCount = 0;
  STextureRef bodyDirtTexture{};                       // an empty name: no body dirt
  STextureRef wheelDirtTexture[2][kTruckDetailLevels]{};  // [0 left, 1 right][level]

  // ---- the drawn truck (truck_draw.h)
  int32_t bodyDetail = 0;    // 0 least .. 2 most detailed
  int32_t wheelDetail = 0;   // at 0 no steering, spin or roll
  float bodyDirt = 0.0f;     // 0..1
  float wheelDirt[4] = {};   // 0..0.5
  float sunFactor = 1.0f;    // 0.25..1: direct sunlight on the truck
  float glossFactor = 1.0f;
  int32_t visibleFlag = 0;   // in this frame's display list and not the cockpit's own truck
  int32_t shadowDrawn = 0;   // this frame's ground shadow was drawn
  int32_t damageRefresh = 0;
  C3DModel* truckModels[kTruckDetailLevels] = {};  // owned; least detailed first
  C3DModel* wheelModels[2][kTruckDetailLevels] = {};  // from the wheel cache: [0 left, 1 right][level]
  C3DModel* runningGearModel = nullptr;             // from the running-gear cache
  // Named parts of the truck models (-1 for none): the far body and bed
  // cover of the least detailed model and the axle beams of each level.
  int32_t bodyLowPart = -1;
  int32_t bedCoverLowPart = -1;
  int32_t frontAxlePart[kTruckDetailLevels] = {-1, -1, -1};
  int32_t rearAxlePart[kTruckDetailLevels] = {-1, -1, -1};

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
