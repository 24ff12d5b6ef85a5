/*
 * Builds, resets, copies and registers vehicles. A vehicle stores its own simulation data,
 * contacts, properties and scrape points, and its simData and props pointers must lead to these,
 * so construction and copying both end by aiming them again through pointAtOwnRecords. setDefaults
 * fills in a complete generic truck, deriving springs, damping and final ratio from its basic
 * figures. Loaded models are released by the destructor and by renewVehicle.
 */
#include "sim/vehicle.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "world/angle_helpers.h"
#include "sim/sim_work.h"
#include "world/box_properties.h"
#include "world/situation.h"
#include "world/visual_setup.h"
#include "sim/truck_models.h"

namespace {

SBoxClassRecord gVehicleClass{};
int gVehicleVersion = 1;

void setTyreDefaults(tireStruct& t, const CVector& rest, float arm) {
  t.static_bpos = rest;
  t.radius = 1.9f;
  t.width = 1.25f;
  // CF is only the working value: setEffectiveCornering rebuilds it from initCF, so a lasting
  // change belongs in initCF.
  t.CF = t.origCF = t.initCF = 1.75f;
  t.spring_arm = arm;
  t.terrainType = 0x640000;
  t.tireDirt = 0.0f;
}

void setAxleDefaults(axleStruct& a, float pivotZ, float designLoad, float torqueShare) {
  a.pivotY = -4.0f;
  a.pivotZ = pivotZ;
  a.angle = 0.0f;
  a.zeroed = 0.0f;
  a.maxangle = 0.5f;
  a.maxcompr = 2.0f;
  a.damping_friction = 10.0f;
  a.axleBias = 1.0f;
  a.slipDiffType = 1;
  a.designLoad = designLoad;
  a.axleWeight = 500.0f;
  a.torque_pct = torqueShare;
}

// Clearing the whole buffer first leaves no remains of a longer earlier text. The source must not
// lie inside the target, since it would be wiped before the copy.
void setText(char* to, size_t size, const char* text) {
  std::memset(to, 0, size);
  copyText(to, size, text);
}

}  // namespace

// The situation's vehicle slots (situation.h).
CVehicle CSituation::vehicles[kMaxVehicles];

// Returns null when memory runs out, instead of throwing.
CBox* createVehicle() { return new (std::nothrow) CVehicle; }

CVehicle* localPlayerVehicle(int player) {
  for (int i = 0; i < gSituation.vehicleCount; ++i)
    if (gSituation.vehicles[i].localPlayer == player) return &gSituation.vehicles[i];
  return nullptr;
}

void registerVehicleClass() {
  static bool registered = false;
  if (registered) return;
  // Set before the registration, so a nested call returns at once instead of registering twice.
  registered = true;
  registerBoxClass(&gVehicleClass, "CVehicle", createVehicle, &gVehicleVersion, 6, &CBox::classRecord());
}

CVehicle::CVehicle() : CBox(0) {
  ownProps.clear();
  ownProps.ownedByObject = 0;
  // Must come before resetSimData, which is handed the simData pointer set here.
  pointAtOwnRecords();
  CBoxPropertiesManager::resetSimData(simData);
  reflectionMap = 0;
  isDynamic = 1;
}

CVehicle::CVehicle(int) : CVehicle() {}

CVehicle::~CVehicle() { freeTruckModels(this); }

void CVehicle::pointAtOwnRecords() {
  simData = &ownSimData;
  ownSimData.contactPoints = ownContacts;
  props = &ownProps;
  ownProps.scrapePoints = ownScrapePoints;
}

// Assigns the CBox part only and does not assign SVehicleRecords; copyVehicle is the full copy.
// The pointers are aimed again so that this vehicle never works on the source's records.
CVehicle& CVehicle::operator=(const CVehicle& source) {
  if (&source == this) return *this;
  CBox::operator=(source);
  pointAtOwnRecords();
  return *this;
}

bool CVehicle::assignFirstLevel(const CBox& source) {
  const CVehicle* vehicle = boxCast<CVehicle>(&source);
  if (!vehicle) return false;
  *this = *vehicle;
  return true;
}

// Copies the whole vehicle. A null or non-vehicle box on either side is fatal, and copying onto
// itself does nothing. A nonzero keepNumber preserves the destination's objectIndex, which is
// saved before the CBox assignment can overwrite it.
void copyVehicle(CBox* destination, const CBox* source, int keepNumber) {
  CVehicle* to = boxCast<CVehicle>(destination);
  const CVehicle* from = boxCast<CVehicle>(source);
  if (!to || !from) FATAL_ERROR_IN(kVehicleErrorFile, "Different vehicle object types");
  if (to == from) return;
  const int16_t number = to->objectIndex;
  to->CBox::operator=(*from);
  to->drawPosition = from->drawPosition;
  static_cast<SVehicleRecords&>(*to) = *from;
  // The named parts must point into the destination's own models, not the source's.
  findTruckParts(to);
  if (keepNumber) to->objectIndex = number;
  // Last, because the assignments above may have brought over pointers to the source's records.
  to->pointAtOwnRecords();
}

// The blank vehicle is built on the first call and reused. The models are freed before the copy,
// while the vehicle's own records still refer to them.
void renewVehicle(CVehicle* vehicle) {
  static const CVehicle fresh;
  freeTruckModels(vehicle);
  copyVehicle(vehicle, &fresh, 1);
}

void CVehicle::setName(const char* name) {
  if (!name) FATAL_ERROR_IN(kVisualErrorFile, "Null name pointer");  // the visual set-up's report
  setText(props->staticName, sizeof props->staticName, name);
}

// Registering on demand means the record is filled in whichever code asks first.
const SBoxClassRecord& CVehicle::classRecord() {
  registerVehicleClass();  // after the registry's own classes
  return gVehicleClass;
}

const SBoxClassRecord* CVehicle::getClassRecord() const { return &classRecord(); }

void CVehicle::setDefaults() {
  setTyreDefaults(faxle.rtire, CVector(4, -4, 5.67f), 5.0f);
  setTyreDefaults(faxle.ltire, CVector(-4, -4, 5.67f), -5.0f);
  setTyreDefaults(raxle.rtire, CVector(4, -4, -4), 5.0f);
  setTyreDefaults(raxle.ltire, CVector(-4, -4, -4), -5.0f);
  setAxleDefaults(faxle, 5.67f, 3750.0f, 0.2f);
  setAxleDefaults(raxle, -4.0f, 7500.0f, 0.8f);
  faxle.wheelShareLeft = faxle.wheelShareRight = 0.5f;

  cgPos = CVector(0.0f, 0.5f, 2.0f);
  dry_weight = 3000.0f;
  const float span = faxle.pivotZ - raxle.pivotZ;
  // Half the total, thus the load of one side: (3000 + 500 + 500) * 0.5 = 2000. Each axle's spring
  // takes the part given by the other axle's distance from the centre of gravity: 6 / 9.67 makes
  // about 1241 in front, 3.67 / 9.67 about 759 at the rear. One foot of compression then carries
  // the resting load.
  const float load = (dry_weight + faxle.axleWeight + raxle.axleWeight) * 0.5f;
  raxle.spring_rate = (faxle.pivotZ - cgPos.z) / span * load;
  faxle.spring_rate = -(raxle.pivotZ - cgPos.z) / span * load;
  // Damping grows with the root of the spring rate, so the rates must be set first; 1241 gives
  // about 123.
  faxle.damping_cf = std::sqrt(faxle.spring_rate) * 3.5f;
  raxle.damping_cf = std::sqrt(raxle.spring_rate) * 3.5f;

  xm.final_drive = xm.finalDriveStock = 5.86f;
  xm.axle_ratio = 1.0f;
  xm.xfrLowRatio = 2.72f;
  // 5.86 * 1.0 * 2.72 is about 15.94. It is a stored product, so changing a factor later does not
  // update it.
  xm.finalRatio = xm.final_drive * xm.axle_ratio * xm.xfrLowRatio;
  xm.pct_loss = 0.0f;
  xm.gear = 4;
  xm.maxGear = 9;
  xm.type = 0;
  static const float kRatios[kGearCount] = {0, 0, -2.2f, 0, 4.01f, 2.32f, 1.4f, 1.0f, 0.73f, 0.4f};
  static const float kInertias[kGearCount] = {0, 0, 1.3f, 0, 1.1f, 0.9f, 0.7f, 0.5f, 0.3f, 0.1f};
  // Entry 0 is left untouched. Gear 2 has the negative ratio, which is reverse, and the starting
  // gear 4 has the highest forward ratio, 4.01.
  for (int g = 1; g < kGearCount; ++g) {
    xm.gear_ratio[g] = kRatios[g];
    xm.gearInertia[g] = kInertias[g];
  }

  eng.rpm = eng.fuel_consum = eng.friction_cf = 0.0f;
  eng.curve[0] = 1700.0f;
  eng.curve[1] = -2.367e-08f;
  eng.curve[2] = 9.467e-05f;
  eng.curve[3] = 0.905f;
  eng.redline = 8500.0f;
  eng.redlineTimer = 30.0f;
  eng.upshift_rpm = 4500.0f;
  eng.dnshift_rpm = 2000.0f;
  eng.maxHP = eng.maxHPRPM = eng.maxTorque = eng.maxTorqueRPM = 0.0f;
  eng.torqueTableCount = eng.type = eng.aspiration = 0;
  eng.displacement = 0.0f;

  zeroVector = CVector();
  fuel.weight = 0.0f;
  ap.autopilot = 0;
  ap.cnumber = 0;
  ap.speed_control = ap.course_control = ap.lasterror = 0.0f;
  static const float kCourseWork[6] = {0.0f, 1.2f, 0.05f, 1.0f, 22.0f, 6.66f};
  for (int i = 0; i < 6; ++i) ap.work[i] = kCourseWork[i];
  ap.autoShift = 0;
  ap.courseToFollow = 0;

  refArea = CVector(125, 150, 75);
  CL = 1.5f, CD = 1.5f, CY = 5.0f;
  clp = -0.05f, cmq = -0.05f, cnr = -0.4f;
  ixx = 2500.0f, iyy = 2500.0f, izz = 3750.0f;
  drive_type = 1;
  driveMode = 1;
  tractionControlFlag = 0;
  steering_scaler = 0.0f;
  max_brake_force_pct = 1.0f;
  brakeBalance = 0.5f;
  ebrakeFlag = 0;
  drawing[0] = drawing[1] = 2;
  frontSuspType = 0, rearSuspType = 1, frontSuspSpringType = 0, rearSuspSpringType = 2;
  tireCfModifier = 0.0f;
  torqueFactor = tireGripFactor = 1.0f;
  dirtiness = startDirtiness = 0.0f;
  cgModifier = CVector();
  driverHead.initBPos = CVector();
  whipAntenna.bPos = CVector();
  snorkelPos = CVector();
  teamRequirement = 0;
  hornOn = 0;
  bodyDirtTexture.name[0] = 0;
  for (int d = 0; d < 3; ++d) wheelDirtTextureL[d].name[0] = wheelDirtTextureR[d].name[0] = 0;
  formatText(truckName, sizeof truckName, "Truck %d", objectIndex + 1);
  setText(truckMake, sizeof truckMake, "Custom");
  setText(truckModel, sizeof truckModel, "Custom");
  setText(truckClass, sizeof truckClass, "Custom");
  truckQuickClass = truckCost = 0;
  truckModelYear = 2000;
  truckLength = truckWidth = truckHeight = truckWheelbase = truckFrontTrack = truckRearTrack = 0.0f;
  truckAcceleration = truckTopSpeed = truckHandling = 0.0f;
  setText(instrumentCluster, sizeof instrumentCluster, "NULL");
  for (char* wave : waveFile) setText(wave, sizeof waveFile[0], "default.wav");
  drivingLights = fogLights = highDrivingLights = skidplates = bushguard = antenna = 0;
  winchType = -1;
  headlightBrightness = 3.5f;
  headlightRange = 125.0f;
  // The cotangent of 40 degrees, about 1.19; a narrower angle gives a larger value.
  headlightBeam = 1.0f / std::tan(40.0f * kSimPi / 180.0f);

  static const CVector kScrape[12] = {{-3.17f, 0, 8},       {3.17f, 0, 8},         {-3.17f, 2.33f, 8},
                                      {3.17f, 2.33f, 8},    {-2.33f, 4.33f, 2},    {2.33f, 4.33f, 2},
                                      {-3.17f, 4.67f, -1.33f}, {3.17f, 4.67f, -1.33f}, {-3.17f, 2.66f, -8},
                                      {3.17f, 2.66f, -8},   {-3.17f, 0, -8},       {3.17f, 0, -8}};
  // Shifted by one, so odd entries are left points and even ones right; entry 0 is not written
  // here.
  for (int i = 0; i < 12; ++i) ownScrapePoints[i + 1] = kScrape[i];

  // Keeps the current level and only derives its factors again.
  setCourseLevel(courseLevel);
  CBoxPropertiesManager::resetSimData(&ownSimData);
  ownSimData.contactPoints = ownContacts;
}

// Level 1 gives 0.75, level 2 gives 1.0 and any other value 0.5, for speed and distance alike.
void CVehicle::setCourseLevel(int level) {
  courseLevel = level;
  const float factor = level == 1 ? 0.75f : level == 2 ? 1.0f : 0.5f;
  ap.courseSpeedFactor = ap.courseDistanceFactor = factor;
}

// With the defaults, 3000 + 0 + 500 + 500 = 4000. computeTyreForces asks for it each step, so a
// change in fuel weight takes effect at once.
float CVehicle::totalWeight() const { return dry_weight + fuel.weight + faxle.axleWeight + raxle.axleWeight; }

