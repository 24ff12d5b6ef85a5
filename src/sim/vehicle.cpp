#include "sim/vehicle.h"

#include <cstring>
#include <new>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"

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
