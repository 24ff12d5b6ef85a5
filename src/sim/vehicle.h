// One simulated truck: a world object of class "CVehicle" (version 6,
// derived from CBox) that owns its rigid-body record, its property set, 17
// contact records and 17 scrape points. The player's truck, an opponent's, a
// remote player's or a replay ghost.
//
// Units: feet, pounds, slugs, seconds, radians. Body axes: x to the side, y
// up, z forward. The wheels are always handled front right, front left, rear
// right, rear left (faxle.rtire, faxle.ltire, raxle.rtire, raxle.ltire).
// xm.gear: 1 Park, 2 Reverse, 3 Neutral, 4 first gear to 9 sixth gear.
#pragma once

#include <cstdint>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"
#include "render/texture_cache.h"
#include "sim/head_sway.h"
#include "world/truck_light.h"
#include "sim/vehicle_stats.h"
#include "sim/whip_antenna.h"
#include "world/box.h"

// The module the fatal reports of the vehicle object, its truck files and set-up name.
constexpr const char* kVehicleErrorFile = "core/vehicle";

class CInStream;
class CSimpleModel;
class C3DModel;
class CVehicle;

constexpr int kMaxRaceLaps = 20;         // laps whose times a vehicle records
constexpr int kMaxLapCheckpoints = 32;   // checkpoints of a lap whose split times it records
constexpr int kMaxTruckColors = 16;
constexpr int kMaxStockParts = 20;
constexpr int kGearCount = 10;           // gear indexes 0..9
constexpr int kTorqueTableSize = 23;     // one value per 500 rpm from 0
constexpr int kVehicleNameSize = 32;
constexpr int kTruckNameSize = 80;
constexpr int kTruckDetailLevels = 3;    // truck and wheel models: 0 least .. 2 most detailed
// The lens parts of the most detailed truck model, indices into CVehicle::lightLens:
// "LIGHTBC", "LIGHTBL", "LIGHTBR", "LIGHTFL", "LIGHTFR", "LIGHTHL", "LIGHTHR", "LIGHTRL", "LIGHTRR".
enum : int {
  kLensPartBrakeCentre = 0,
  kLensPartBrakeLeft,
  kLensPartBrakeRight,
  kLensPartFogLeft,
  kLensPartFogRight,
  kLensPartHeadLeft,
  kLensPartHeadRight,
  kLensPartReverseLeft,
  kLensPartReverseRight,
  kLensParts
};

// One wheel.
struct tireStruct {
  int32_t noacflag = 0;  // non-zero: left out of the wheel contact pass
  // Ground contact: non-zero while the tyre touches the ground or an object
  // (the object contacts write the tyre side, -1 or 1).
  int32_t on_gnd = 0;
  int32_t tireCut = 0;   // 0 shallow, 1 medium, 2 deep, 3 studded
  CVector bpos;          // wheel centre, body axes (moves with the suspension)
  CVector ipos;          // wheel centre's offset from the truck's position (world axes)
  CVector last_ipos;     // world position of the wheel centre at the start of the step
  CVector static_bpos;   // rest position, body axes
  CVector bvel;          // body-axis velocity
  CVector gvel;          // velocity over the ground, z forward
  float theta = 0.0f, phi = 0.0f, psi = 0.0f;  // wheel angles
  CVector bforce;        // force in body axes
  float radius = 0.0f, crashradius = 0.0f, width = 0.0f;
  float compression = 0.0f, damping_velocity = 0.0f, spring_force = 0.0f, slip_angle = 0.0f;
  float CF = 0.0f;       // cornering coefficient in use
  float origCF = 0.0f;   // as loaded from the truck file
  float initCF = 0.0f;   // after the handling tuning
  float corneringCF = 0.0f;
  float maxCF = 0.0f;    // friction coefficient of this step (the grip the force effects read)
  float max_force = 0.0f, slip_ratio = 0.0f;
  // Penetration of the probed tyre edge, or the largest lift of the tyre by
  // a world object this step; kNoContactHeight when nothing was found.
  float compr = kNoContactHeight;
  float swingradius = 0.0f;  // lever from the axle centre to the contact point
  float spring_arm = 0.0f;
  float drive_force = 0.0f, latang = 0.0f, longang = 0.0f;
  CVector surfnormal{0.0f, 1.0f, 0.0f};  // ground (or object face) normal under the wheel, world axes
  float rotationrate = 0.0f;
  uint32_t terrainType = 0;  // the surface code under the wheel in the high 16 bits
  CVector oldpos;            // earlier position (zeroed while the vehicle is not drawn)
  CVector work[4];           // working vectors of the wheel dynamics: [0] the ground point under the wheel probe (world)
  float htUnderSurf = 0.0f;  // depth under the ground or water surface
  int32_t noise = 0, lastNoise = 0;
  float critlFx = 0.0f;      // traction limit
  float slipRatio = 0.0f;    // wheel spin 0..100
  float latFfricLit = 0.0f, tileDepthCount = 0.0f;
  float tireDirt = 0.0f;     // 0 clean .. 1
};

// One solid axle with its two wheels.
struct axleStruct {
  tireStruct rtire, ltire;
  float angle = 0.0f;     // roll of the axle, radians
  float angleCos = 1.0f;  // its cosine and sine: the axle runs along (cos, sin, 0) in body axes
  float angleSin = 0.0f;
  float maxangle = 0.0f, maxcompr = 0.0f;
  float rollRate = 0.0f;
  float zeroed = 0.0f;
  float pivotY = 0.0f, pivotZ = 0.0f;  // axle centre height and z, body axes
  float steering_angle = 0.0f;
  float spring_rate = 0.0f, damping_cf = 0.0f, damping_friction = 0.0f;
  float designLoad = 0.0f;  // 3750 front, 7500 rear; read nowhere
  float axleWeight = 0.0f;  // pounds
  float spare = 0.0f;
  float brake_pct = 0.0f;   // brake input 0..1
  float torque_pct = 0.0f;  // share of the drive torque
  float wheelShareLeft = 0.0f, wheelShareRight = 0.0f;
  float axleBias = 0.0f, axleSplitAdjust = 0.0f, axleSplit = 0.0f;
  int32_t slipDiffType = 0;
};

struct engineStruct {
  float rpm = 0.0f;  // engine speed, revolutions per minute
  float torque = 0.0f, fuel_consum = 0.0f, friction_cf = 0.0f;
  float curve[4] = {};  // 1700, -2.367e-08, 9.467e-05, 0.905 by default
  float redline = 0.0f, redlineTimer = 0.0f, upshift_rpm = 0.0f, dnshift_rpm = 0.0f;
  float Throttle = 0.0f;  // throttle input 0..1
  float last_throttle = 0.0f, effInertia = 0.0f;
  float maxHP = 0.0f, maxHPRPM = 0.0f, maxTorque = 0.0f, maxTorqueRPM = 0.0f;
  int32_t torqueTableCount = 0;
  float torqueTable[kTorqueTableSize] = {};
  int32_t type = 0;
  int32_t aspiration = 0;  // 0 none, 1 turbocharger, 2 supercharger
  float displacement = 0.0f;
  float freeRevRpm = 0.0f;  // extra engine speed built up in park or neutral
  float targetRpm = 0.0f;   // the engine speed target of the last step
};

struct transmissionStruct {
  float gear_ratio[kGearCount] = {};
  float final_drive = 0.0f, finalDriveStock = 0.0f, axle_ratio = 0.0f, xfrLowRatio = 0.0f;
  float finalRatio = 0.0f;  // final_drive x axle_ratio (x xfrLowRatio in low range)
  float pct_loss = 0.0f;
  int32_t gear = 1;         // current gear index
  int32_t maxGear = 0;
  int32_t shiftRequest = 0;  // +1 or -1 for one step
  float gearInertia[kGearCount] = {};
  int32_t type = 0;  // 0 manual, otherwise automatic
};

struct fuelStruct {
  float weight = 0.0f;  // pounds
};

// The autopilot: the computer driver's switches and the course follower's values.
struct autopilotStruct {
  int32_t autopilot = 0;  // the computer drives
  int32_t cnumber = 1;    // the course point the vehicle is on
  float speed_control = 0.0f, course_control = 0.0f, lasterror = 0.0f;
  float courseSpeedFactor = 0.5f;     // the course level's speed factor
  float courseDistanceFactor = 0.5f;  // and distance factor
  float work[6] = {};                 // 0, 1.2, 0.05, 1, 22, 6.66 after the default set-up
  int32_t autoShift = 0;              // gears change by themselves
  int32_t courseToFollow = 0;         // the course the autopilot follows
};

// One paint colour: hue (degrees), saturation and value (percent), then red,
// green and blue.
struct SVehicleColor {
  float hsv[3] = {};
  float rgb[3] = {};
  char name[32] = {};
};

// One wheel of the display: its contact points of this and the previous
// drawn frame, kept for the skid marks.
struct SWheelRecord {
  CVector offset;        // from the vehicle position
  float radius = 0.0f;
  int32_t skidding = 0;  // skidding flag and skid value of the last step
  float skid = 0.0f;
  int32_t inUse = 0;
  CVector display[2];    // [0] the contact of the last drawn frame (copied from [1] by the draw),
                         // [1] the current ground contact (written every step)
};

// Everything a vehicle holds beyond its CBox part, in order; copied whole by copyVehicle.
struct SVehicleRecords {
  axleStruct faxle, raxle;
  engineStruct eng;
  transmissionStruct xm;
  CVector zeroVector;
  fuelStruct fuel;
  autopilotStruct ap;
  int32_t segments = 0;        // course points passed
  int32_t laps = 0;            // laps completed
  int32_t place = 0;           // place in the race, 1 for the leader
  int32_t staged = 0;          // checkpoint crossings, up to 90
  int32_t bonusLaps = 0;       // laps completed as the undisputed leader
  int32_t progressValue = 0;
  float dragTimer = 0.0f;      // drag races: the clock of the run
  float checkpointTimes[kMaxRaceLaps][kMaxLapCheckpoints] = {};  // split times
  float lapTimes[kMaxRaceLaps] = {};  // for scored races the score is in the first
  float fastestLap = 0.0f;     // 0 until a lap is done
  float totalracetime = 0.0f;  // seconds of the completed laps
  int32_t nextcheckpoint = 0;  // the checkpoint to cross next in this lap
  int32_t raceCheckpoint = 0;  // checkpoints per lap x laps + nextcheckpoint
  float theta_dot = 0.0f, phi_dot = 0.0f, psi_dot = 0.0f;
  float dry_weight = 0.0f;     // pounds, without fuel
  float ixx = 0.0f, iyy = 0.0f, izz = 0.0f;  // roll, pitch and yaw inertias
  CVector refArea;
  float CL = 0.0f, CD = 0.0f, CY = 0.0f;
  float clp = 0.0f, cmq = 0.0f, cnr = 0.0f;
  float max_brake_force_pct = 0.0f;
  int32_t drive_type = 0;  // 0 two-wheel drive, otherwise four-wheel drive
  int32_t driveMode = 0;   // 2 low range
  int32_t ebrakeFlag = 0;  // hand brake
  float heliTimer = 0.0f;  // seconds left of the helicopter recovery
  float heliTheta = 0.0f, heliPhi = 0.0f, heliPsi = 0.0f;
  CVector heliPos;
  float dynamics[2] = {};
  int32_t body = 0;  // body index of a vehicle without a truck file name
  CVector cgPos;     // centre of gravity, body axes
  CVector cgModifier;
  float steering_scaler = 0.0f;
  int32_t tractionControlFlag = 0, orientstatusFlag = 0, tireSlippingFlag = 0;
  float brakeBalance = 0.0f;  // front share of the braking
  int32_t drawing[2] = {};
  int32_t frontSuspType = 0, rearSuspType = 0, frontSuspSpringType = 0, rearSuspSpringType = 0;
  float tireCfModifier = 0.0f;
  float torqueFactor = 0.0f, tireGripFactor = 0.0f;
  float dirtiness = 0.0f, startDirtiness = 0.0f;
  headSwayStruct driverHead;
  SWhipAntenna whipAntenna;
  uint8_t teamRequirement = 0;
  uint8_t hornOn = 0, secondKey = 0;
  CSimpleModel* frontAxleModel[3] = {};
  CSimpleModel* rearAxleModel[3] = {};
  CSimpleModel* lowBodyPart = nullptr;  // "BODYL" of the least detailed model (what other trucks hit)
  CSimpleModel* lowBedCoverPart = nullptr;
  CSimpleModel* lightLens[kLensParts] = {};  // of the most detailed model
  truckLightStruct* lightRole[7] = {};
  int32_t truckVersion = 0;
  char truckName[kTruckNameSize] = {};
  char truckMake[kVehicleNameSize] = {};
  char truckModel[kTruckNameSize] = {};
  char truckClass[kVehicleNameSize] = {};
  int32_t truckCost = 0, truckModelYear = 0;
  float truckLength = 0.0f, truckWidth = 0.0f, truckHeight = 0.0f, truckWheelbase = 0.0f;
  float truckFrontTrack = 0.0f, truckRearTrack = 0.0f, truckAcceleration = 0.0f, truckTopSpeed = 0.0f;
  float truckHandling = 0.0f;
  int32_t truckQuickClass = 0;
  char truckModelBaseName[kVehicleNameSize] = {};
  char bodyModelName[3][kVehicleNameSize] = {};
  char tireModelBaseName[kVehicleNameSize] = {};
  char tireModelNameL[3][kVehicleNameSize] = {};
  char tireModelNameR[3][kVehicleNameSize] = {};
  C3DModel* wheelModelL[3] = {};
  C3DModel* wheelModelR[3] = {};
  char axleModelName[16] = {};
  C3DModel* axleModel = nullptr;
  int32_t reflectionMap = 0;
  char shockTextureName[16] = {};
  char barTextureName[16] = {};
  STextureRef shockTexture{}, barTexture{};
  STextureRef bodyDirtTexture{};
  STextureRef wheelDirtTextureL[3] = {}, wheelDirtTextureR[3] = {};
  char instrumentCluster[16] = {};
  char waveFile[3][16] = {};
  int32_t lightsMode = 0;
  float skidWidth = 1.25f;  // feet: how wide its tread marks are (its tyres' width, set with their size)
  int32_t numberOfLights = 0;
  truckLightStruct lights[kMaxTruckLights];
  int32_t currentColor = 0;
  int32_t numColors = 0;
  SVehicleColor colorList[kMaxTruckColors];
  int32_t numStockParts = 0;
  int32_t stockPartList[kMaxStockParts] = {};
  CVector snorkelPos;
  int32_t drivingLights = 0, fogLights = 0, highDrivingLights = 0, skidplates = 0;
  int32_t winchType = -1;  // -1 no winch, 0..11 the winch model
  int32_t bushguard = 0, antenna = 0;
  float headlightBrightness = 0.0f, headlightRange = 0.0f, headlightBeam = 0.0f;
  CVector modelSize;  // length, width, height from the models
  float staticZ[4] = {};
  float tireModelScale = 1.05f;
  CVector axlebarOffset, driveshaftPos;
  int32_t loadedDetailMask = 0;
  float lastImpact = 0.0f;
  uint32_t damageCode = 0, appliedDamageCode = 0;
  int32_t control = 0;  // 0 computer driver, 1 local player, 2 moved from outside, 3 hot-lap ghost
  int32_t driverIndex = -1, localPlayer = -1;
  int32_t courseLevel = 0;  // 0, 1 or 2
  char driverName[kVehicleNameSize] = {};
  int32_t finished = 0;  // 1 once the vehicle has finished its race
  float finishCameraTimer = 0.0f;
  CVector heliViewPos;
  float heliViewHeading = 0.0f;
  int32_t visibleInView = 0;  // 1 when the vehicle went into the display list this frame

  // Further values: the force effects, the display's wheel records, the
  // course follower, the network corrections and the motion step's guard.
  CVector ffCrash, ffGround, ffStackCancel;  // filled when the truck hits or lands
  float ffHold = 0.0f;                       // positive while the truck must not produce forces
  // Read by the truck's sounds: a jolt longer than 1 is a suspension knock;
  // the bridge rumble grows while the truck rolls over a bridge.
  CVector jolt;
  float bridgeRumble[2] = {};
  SWheelRecord wheelRecords[4];
  float segmentFraction = 0.0f;  // how far along its course point (0 start, 1 end)
  float segmentTime = 0.0f;      // smoothed seconds to the end of the course point
  float aiAccel = 0.0f;          // forward body acceleration of the last step, ft/s²
  float aiDecel = 0.0f;          // braking rate, ft/s²
  CVector netPositionCorrection;     // pending corrections from the network code
  CVector netOrientationCorrection;
  CVector lastExternalForce, lastContactForce;  // copies kept for display
  CVector finalAeroForce;
  CVector dragLever;              // area x density weighted lever arms of the wading drag about cgPos
  int32_t bodyContactIndex[4] = {};  // the first four records the body contact found in the ground
  int32_t haltedByNonFinite = 0;  // set while the step has stopped the vehicle for a non-finite state
  // The stuck recovery's watch: where the player's truck lay when it last
  // settled on its body with no tyre on the ground, and how long it has kept
  // within half a foot of there (body_contact.h).
  CVector stuckAnchor;
  float stuckTime = 0.0f;
  // The drawn truck (scene/truck_draw.h).
  int32_t bodyDetail = 0;   // 0 least .. 2 most detailed
  int32_t wheelDetail = 0;  // at 0 no steering, spin or roll
  float sunFactor = 1.0f;   // 0.25..1: direct sunlight on the truck
  float glossFactor = 1.0f;
  int32_t shadowDrawn = 0;  // this frame's ground shadow was drawn
  int32_t damageRefresh = 0;
  int32_t brakeLightMode = 0;     // brake lights need a firm press
  int32_t coneDetail = 1;         // 0, 1, 2: light cones of 6, 8 or 10 segments

  CVector ownScrapePoints[kVehicleContactCount];
  simDataScrape ownContacts[kVehicleContactCount];
  simDataStruct ownSimData;
  propsStruct ownProps{};
  SVehicleStats stats;  // the race statistics (vehicle_stats.h)
};

class CVehicle : public CBox, public SVehicleRecords {
 public:
  CVehicle();
  explicit CVehicle(int ownProperties);  // the registry's form; the vehicle's sets are always its own
  ~CVehicle() override;  // frees its truck models
  CVehicle(const CVehicle&) = delete;
  using CBox::operator=;

  // Wheel i: 0 front right, 1 front left, 2 rear right, 3 rear left.
  tireStruct& wheel(int i) { return i < 2 ? (i == 0 ? faxle.rtire : faxle.ltire) : (i == 2 ? raxle.rtire : raxle.ltire); }
  const tireStruct& wheel(int i) const { return const_cast<CVehicle*>(this)->wheel(i); }
  // The four wheels in that order, for range loops.
  template <class V, class T>
  struct TWheels {
    V* vehicle;
    struct iterator {
      V* v;
      int i;
      T& operator*() const { return v->wheel(i); }
      iterator& operator++() { return ++i, *this; }
      bool operator!=(const iterator& o) const { return i != o.i; }
    };
    iterator begin() const { return {vehicle, 0}; }
    iterator end() const { return {vehicle, 4}; }
  };
  TWheels<CVehicle, tireStruct> wheels() { return {this}; }
  TWheels<const CVehicle, const tireStruct> wheels() const { return {this}; }
  // The axle of wheel i.
  axleStruct& axleOf(int i) { return i < 2 ? faxle : raxle; }

  // ---- the operations in slot order (slot numbers in brackets)
  // [2] and [8], its entry into the display list and its draw, are the
  // scene's (scene/truck_draw.h: addVehicleToDisplayList, drawVehicle).
  // [5] one vehicle section of a situation file; readState is its reader.
  void writeState(COutStream* out) override;
  // [7] the truck file name: at most 15 characters into the property set.
  void setName(const char* name) override;
  // [17] one motion step of dt seconds.
  void simulate(float dt) override;
  // [18] gravity, drag, tyre forces, angular drag, body contact, force totals, winch.
  void computeForces() override;
  // [19] weight and mass (1.75 g while every tyre is off the ground); the gravity force starts the accumulator.
  void addGravity() override;
  // [20] aerodynamic and wading drag.
  void addDrag(float areaX, float areaY, float areaZ, float cl, float cd, float cy) override;
  // [21] rotational damping: sets the three torque accumulators.
  void addAngularDrag(float areaX, float areaY, float areaZ) override;
  // [22] body contact: the contact accumulators and the contact list of this step.
  void groundContact() override;
  // [23] force totals, capped at 500000 lb.
  void sumForces() override;
  // [24] the vehicle's integrate: accelerate about cgPos.
  void sumTorques() override;
  // [25] the vehicle's accelerate: the torques about the centre of gravity c.
  void sumTorquesAbout(const CVector& c) override;
  // [27] explicit Euler on the rates and the body velocity, no clamp.
  void integrateAngularVelocity(float dt) override;
  // [28] world velocity and position, with the catch-up of the last-placed truck and the rest rule.
  void integratePosition(float dt) override;
  // [29] the angles (re-extracted from the matrix near the vertical) and the matrix.
  void integrateOrientation(float dt) override;
  // [30]
  const SBoxClassRecord* getClassRecord() const override;
  // [32] the CBox copy with the inner pointers re-aimed at this vehicle's own records.
  CVehicle& operator=(const CVehicle& source);
  bool assignFirstLevel(const CBox& source) override;
  // [34] angular accelerations (each within +-13 rad/s²) and the linear acceleration.
  void bodyAngularAcceleration() override;

  static const SBoxClassRecord& classRecord();
  // The default truck that every set-up starts from; lights, colours, stock
  // parts, damage and race progress keep their values.
  void setDefaults();
  // Reads one vehicle section of a situation file (no checks: a section that
  // ends early leaves the rest as it was).
  void readState(CInStream* in);
  // Clears the race progress (laps, checkpoints, times, the progress count).
  void resetRaceState();
  // The course level (0, 1 or 2) and its speed and distance factors (0.5,
  // 0.75, 1.0; 0.5 for any other level).
  void setCourseLevel(int level);
  // The installed parts (catalogue indices): modifiers and part-code effects
  // (truck_setup.cpp); nothing without a catalogue or parts.
  void applyParts(const int* partList, int count);
  // Tuning (truck_setup.cpp): tyre cut 0..3 of all four wheels; the transfer
  // gearing (0..1); springs, damping and centre-of-gravity height (0..1);
  // springs and damping only; shocks and suspension travel (kept by the
  // profile, nothing on the truck); automatic gears; grip balance (0..1, the
  // front tyres gain up to 75 per cent); brake balance and torque split
  // (each clamped to 0..1, the split being the rear share).
  void setTireCut(int cut);
  void setTransferGear(float t);
  void setSprings(float s);
  void setSuspension(float s);
  void setShocks(float value);
  void setSuspensionTravel(float value);
  void setAutoShift(int flag);
  void setHandling(float h);
  void setBrakeBalance(float b);
  void setTorqueSplit(float t);
  // Total weight (dry, fuel and both axles) in pounds.
  float totalWeight() const;

  // The ground pass (gSimOrient holds the vehicle's orientation): the
  // contact records 1..16 against the ground (the body pushed out of it) and
  // the body's obstacle points against the complex collision objects.
  void bodyContact();
  // The four wheels from their axles, front right, front left, rear right,
  // rear left (wheels.h); before and after each integration.
  void updateWheelGeometry();

  // [3] reads the truck file named by the property set from the folder
  // "truck" (truck_file.h); a missing or malformed file is fatal.
  void loadDefinition() override;
  // [4] writes the truck file named by the property set into the folder
  // "truck" (truck_file.h); a file that cannot be created or written is fatal.
  void saveDefinition() override;

  // Points the base's record pointers and the records' list pointers at the vehicle's own.
  void pointAtOwnRecords();

  // The truck models of the three detail levels, least detailed first; owned
  // by this vehicle and never copied with it (the named parts among the
  // records point into them).
  C3DModel* truckModels[kTruckDetailLevels] = {};
};

// Copies a whole vehicle over another; both must be vehicles ("Different
// vehicle object types" is fatal otherwise). With keepNumber the destination
// keeps its object number. The inner pointers point into the destination.
void copyVehicle(CBox* destination, const CBox* source, int keepNumber);
// Between races (the situation's reset applies both to every vehicle slot):
// resetRaceProgress zeroes the laps, checkpoints, bonus laps, staging, the
// race and lap times, the checkpoint split times and the drag timer;
// resetVehicleState does that and stops the vehicle: no body or wheel
// motion, the right wheels' ground contact 1 and the left wheels' -1, no
// steering, roll rate or axle load, first gear with no shift asked for, no
// damage.
void resetRaceProgress(CVehicle* vehicle);
void resetVehicleState(CVehicle* vehicle);
// The per-wheel and per-axle parts of resetVehicleState.
void resetTireMotion(tireStruct* tire);
void resetAxleMotion(axleStruct* axle);
// Makes a vehicle slot as new for the next level: its truck models freed and
// every value as a newly made vehicle has it; it keeps its object number.
void renewVehicle(CVehicle* vehicle);
// Registers "CVehicle" in the box class registry, after the registry's own
// classes; once (registerSimHooks does it at start-up, the vehicle's class
// record on first use).
void registerVehicleClass();
// Allocates one vehicle (the registry's factory); null when memory runs out.
CBox* createVehicle();
// The first vehicle of the situation that local player `player` drives; null when none.
CVehicle* localPlayerVehicle(int player);
