/*
 * Hands out two preallocated resources of the world objects: property sets, shared by model name
 * or taken one per call, and simulation records from a fixed pool. Lookups walk plain arrays and
 * no memory is allocated, so pointers stay usable for the manager's life while a reset changes the
 * contents under them. Record 0 is both the idle record and the answer when the pool is empty.
 * hasRoomFor applies the limits of getProperties in advance, so the two must change together.
 */
#include "world/box_properties.h"

#include <cctype>
#include <cstring>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"

// gBoxProperties is defined with the situation (situation.cpp), before it, so
// that the situation's inline objects find the idle record built.

bool sameBoxName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // The cast matters: tolower is undefined for a negative char, which a name byte above 127
    // becomes where char is signed.
    const int ca = std::tolower(static_cast<unsigned char>(*a));
    if (ca != std::tolower(static_cast<unsigned char>(*b))) return false;
    if (ca == 0) return true;
  }
}

void propsStruct::clear() {
  staticName[0] = 0;
  soundEffectWavName[0] = 0;
  continuousWavName[0] = 0;
  model = nullptr;
  size = maxCorner = minCorner = CVector();
  boundRadius = 0.0f;
  ownedByObject = 0;
  scrapePoints = scrape;
}

namespace {

// Gives count contact records from first the resting normal and no contact.
void clearContacts(simDataScrape* first, int count) {
  for (int i = 0; i < count; ++i) {
    first[i].normal = CVector(0.0f, 1.0f, 0.0f);
    first[i].height = kNoContactHeight;
  }
}

// The common part of both initialisations: motion and accumulators zero.
// The last acceleration, the angular accelerations and the first working
// word keep what they held.
void clearMotion(simDataStruct* r) {
  r->wvel = r->bvel = r->rates = CVector();
  r->extForce = r->extTorque = CVector();
  r->groundContacts = 0;
  for (int i = 1; i < 5; ++i) r->contactWork[i] = 0;
}

}  // namespace

CBoxPropertiesManager::CBoxPropertiesManager() {
  std::memset(names, 0, sizeof names);
  resetPool();
  resetProperties();
}

void CBoxPropertiesManager::initSimData(simDataStruct* record) {
  clearMotion(record);
  record->contactPoints = record->scrape;
  clearContacts(record->scrape, kBoxContactCount);
}

void CBoxPropertiesManager::resetSimData(simDataStruct* record) {
  clearMotion(record);
  // A record whose list is its own inline one has only nine records to give.
  if (!record->contactPoints) record->contactPoints = record->scrape;
  const bool inline9 = record->contactPoints == record->scrape;
  clearContacts(record->contactPoints, inline9 ? kBoxContactCount : kVehicleContactCount);
}

bool CBoxPropertiesManager::isPoolRecord(const simDataStruct* record) const {
  const uintptr_t p = reinterpret_cast<uintptr_t>(record);
  const uintptr_t first = reinterpret_cast<uintptr_t>(simData);
  // Integers are compared because C++ gives no dependable order to unrelated pointers. The
  // remainder refuses an address inside a record, which releaseSimData could not turn into an
  // index.
  return p >= first && p < first + sizeof simData && (p - first) % sizeof(simDataStruct) == 0;
}

propsStruct* CBoxPropertiesManager::getProperties(const char* name) {
  if (!name) {
    propsStruct* set = &anonymous[anonymousCount++];
    // The count is raised before the test, so the table's last slot is never handed out: with 999
    // sets out, this call makes the count 1000 and stops.
    if (anonymousCount >= kMaxAnonymousProperties)
      FATAL_ERROR_IN(kBoxErrorFile, "CBoxPropertiesManager::getProperties - We have wrapped");
    return set;
  }
  char key[kStaticNameSize];
  copyText(key, sizeof key, name);
  for (int i = 0; i < namedCount; ++i)
    if (sameBoxName(names[i], key)) return &named[i];
  const int index = namedCount++;
  if (namedCount >= kMaxNamedProperties)
    FATAL_ERROR_IN(kBoxErrorFile, "CBoxPropertiesManager::getProperties - We have wrapped on : %s", name);
  copyText(names[index], sizeof names[index], key);
  return &named[index];
}

bool CBoxPropertiesManager::hasRoomFor(const char* name, char* error, size_t errorSize) const {
  if (!name) {
    if (anonymousCount + 1 < kMaxAnonymousProperties) return true;
    copyText(error, errorSize, "CBoxPropertiesManager::getProperties - We have wrapped");
    return false;
  }
  char key[kStaticNameSize];
  copyText(key, sizeof key, name);
  for (int i = 0; i < namedCount; ++i)
    if (sameBoxName(names[i], key)) return true;
  // Same limit as getProperties: with 126 names, 127 is below 128 and one more fits; with 127 it
  // does not.
  if (namedCount + 1 < kMaxNamedProperties) return true;
  formatText(error, errorSize, "CBoxPropertiesManager::getProperties - We have wrapped on : %s", name);
  return false;
}

simDataStruct* CBoxPropertiesManager::allocSimData(int shared) {
  if (shared) return &simData[0];
  for (int i = 1; i < kSimDataPoolSize; ++i) {
    if (simDataInUse[i]) continue;
    simDataInUse[i] = 1;
    initSimData(&simData[i]);
    return &simData[i];
  }
  return &simData[0];
}

void CBoxPropertiesManager::releaseSimData(simDataStruct* record) {
  if (!isPoolRecord(record))
    FATAL_ERROR_IN(kBoxErrorFile, "CBoxPropertiesManager::releaseSimData - Invalid sim data pointer");
  if (record == &simData[0]) return;
  // Only the mark is cleared; allocSimData initialises the record when it lends it again. Release
  // a record once: a second release after it was lent again would free it under its new holder.
  simDataInUse[record - simData] = 0;
}

void CBoxPropertiesManager::resetPool() {
  word = 0;
  for (int i = 0; i < kSimDataPoolSize; ++i) {
    initSimData(&simData[i]);
    simDataInUse[i] = 0;
  }
  simDataInUse[0] = 1;
}

void CBoxPropertiesManager::resetProperties() {
  // A zero count is enough to forget the names, as searches stop at namedCount and a new name
  // overwrites its slot.
  namedCount = 0;
  for (propsStruct& set : named) set.clear();
  anonymousCount = 0;
  for (propsStruct& set : anonymous) set.clear();
}
