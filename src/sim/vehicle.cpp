#include "sim/vehicle.h"

#include <cstring>
#include <new>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "sim/ground_pass.h"
#include "sim/sim_work.h"
#include "sim/truck_file.h"

namespace {

SBoxClassRecord gVehicleClass{};
int gVehicleVersion = 1;

CBox* createVehicle() { return new (std::nothrow) CVehicle; }

}  // namespace

void registerVehicleClass() {
  registerBoxClass(&gVehicleClass, "CVehicle", createVehicle, &gVehicleVersion, 6, &CBox::classRecord());
}

CVehicle::CVehicle() : CBox(0) {
  ownProps.clear();
  pointAtOwnRecords();
  CBoxPropertiesManager::resetSimData(simData);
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

void CVehicle::setName(const char* name) {
  if (!name) FATAL_ERROR("Null name pointer");
  std::memset(props->staticName, 0, sizeof props->staticName);
  copyText(props->staticName, sizeof props->staticName, name);
}

const SBoxClassRecord& CVehicle::classRecord() {
  CBox::classRecord();  // the registry registers the vehicle on its start
  return gVehicleClass;
}

const SBoxClassRecord* CVehicle::getClassRecord() const { return &classRecord(); }

// ---------------------------------------------------------------- the step and the ground pass

namespace {

constexpr int kProbedFirst = 13;  // contact records the step probes itself
constexpr int kBodyPoints = 12;   // body points 1..12

// The ground probe at one body point of the vehicle, lowered by `lower`.
void probe(const CVehicle& vehicle, const CVector& bodyPoint, float lower, int withObjects) {
  gSimVecA = bodyPoint;
  gSimTmp = lower;
  groundProbe(vehicle.wPos, withObjects);
}

}  // namespace

void CVehicle::simulate(float dt) {
  for (tireStruct& t : tire) {
    t.objectLift = kNoContactHeight;
    t.swingradius = 0.0f;
    // Where the wheel centre is as the step starts.
    t.bpos = orientation.multiplyTransposed(t.ipos);
    t.last_ipos = wPos + t.ipos;
  }
  simDataScrape* records = simData->contactPoints;
  for (int i = 1; i < kVehicleContactCount; ++i) records[i].height = kNoContactHeight;
  gSimOrient = orientation;
  for (int i = kProbedFirst; i < kVehicleContactCount; ++i) {
    probe(*this, props->scrapePoints[i], 0.0f, 1);
    records[i].height = gSimTmp;
    records[i].normal = gSimVecB;
  }
  if (heliTimer > 0.0f && dt > 0.0f) heliTimer = heliTimer > dt ? heliTimer - dt : 0.0f;
}

void CVehicle::resetAxleContacts() {
  for (axleStruct* axle : {&faxle, &raxle}) {
    axle->contactDepth = axle->contactForce = 0.0f;
    axle->contactNormal = CVector(0.0f, 1.0f, 0.0f);
  }
}

void CVehicle::bodyContact() {
  simDataScrape* records = simData->contactPoints;
  simData->groundContacts = 0;
  for (int i = 1; i <= kBodyPoints; ++i) {
    probe(*this, props->scrapePoints[i], 0.0f, 0);
    simDataScrape& record = records[i];
    if (gSimTmp > record.height) {
      record.height = gSimTmp;
      record.normal = gSimVecB;
    }
    if (record.height >= 0.0f) simData->groundContacts += 1;
  }
}

void CVehicle::axleContact() {
  for (tireStruct& t : tire) {
    // The wheel centre in body axes, probed 0.95 of the radius below it.
    probe(*this, orientation.multiplyTransposed(t.ipos), t.radius, 1);
    t.on_gnd = gSimTmp >= 0.0f ? 1 : 0;
    t.terrainType = gSimSurfaceCode;
    t.htUnderSurf = gSimImmersion;
  }
}

void CVehicle::setCourseLevel(int level) {
  courseLevel = level;
  const float factor = level == 1 ? 0.75f : level == 2 ? 1.0f : 0.5f;
  courseSpeedFactor = courseDistanceFactor = factor;
}

float CVehicle::totalMass() const { return (dry_weight + fuel.weight + faxle.weight + raxle.weight) / kGravity; }
