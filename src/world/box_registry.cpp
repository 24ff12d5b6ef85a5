// The class registry: the fourteen box classes, registered in table order on
// first use of the registry; the simulation registers the vehicle class after
// them (registerVehicleClass).
#include <bit>
#include <cctype>
#include <new>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "world/box.h"
#include "world/box_properties.h"

namespace {

// Holds pointers only, in registration order: a record must outlive the registry, which static
// storage gives for the classes here.
SBoxClassRecord* gRegistry[kMaxBoxClasses];
int gRegistryCount = 0;
// Carries createBox's ownProperties argument while an object is being made; outside such a call it
// is 1.
int gOwnPropertiesSwitch = 1;

// One class of this module: its record and its version word.
struct SBoxClass {
  SBoxClassRecord record{};
  int version = 1;
};

SBoxClass gBox, gLinkable, gCollide, gNonCollide, gNonCollideFacing, gCollisionBox, gCheckpoint,
    gFlyingObject, gTreasure, gGroundBox, gTree, gTrain, gTriggerBox, gTreeCollisionBox;

template <class T>
CBox* createObject() {
  // The nothrow form turns a failed allocation into a null, which createBox reports with the class
  // name.
  return new (std::nothrow) T(1);
}

void appendRecord(SBoxClassRecord* record, const char* name, CBox* (*create)(), int* versionWord,
                  int currentVersion, const SBoxClassRecord* parent) {
  if (gRegistryCount >= kMaxBoxClasses) FATAL_ERROR_IN(kBoxErrorFile, "Too many box types!");
  copyText(record->name, sizeof record->name, name);
  record->parent = parent;
  record->create = create;
  record->versionBeingRead = versionWord;
  record->currentVersion = currentVersion;
  record->nameHash = boxNameHash(name);
  gRegistry[gRegistryCount++] = record;
}

void add(SBoxClass& c, const char* name, CBox* (*create)(), int currentVersion, const SBoxClass* parent) {
  appendRecord(&c.record, name, create, &c.version, currentVersion, parent ? &parent->record : nullptr);
}

// Registers the module's classes once, before anything else reads the registry.
void ensureRegistered() {
  static bool started = false;
  if (started) return;
  started = true;
  // A null creator marks a class as abstract: it can be a parent and be found by name, but
  // createBox refuses it. The number is the class's own current version, counted separately from
  // its parent's.
  add(gBox, "CBox", nullptr, 1, nullptr);
  add(gLinkable, "CLinkableBox", nullptr, 1, &gBox);
  add(gCollide, "CCollide", createObject<CCollide>, 3, &gLinkable);
  add(gNonCollide, "CNonCollide", createObject<CNonCollide>, 2, &gLinkable);
  add(gNonCollideFacing, "CNonCollideFacing", createObject<CNonCollideFacing>, 2, &gLinkable);
  add(gCollisionBox, "CCollisionBox", createObject<CCollisionBox>, 2, &gLinkable);
  add(gCheckpoint, "CCheckpoint", createObject<CCheckpoint>, 2, &gLinkable);
  add(gFlyingObject, "CFlyingObject", createObject<CFlyingObject>, 2, &gLinkable);
  add(gTreasure, "CTreasure", createObject<CTreasure>, 2, &gLinkable);
  add(gGroundBox, "CGroundBox", createObject<CGroundBox>, 1, &gBox);
  add(gTree, "CTree", createObject<CTree>, 3, &gBox);
  add(gTrain, "CTrain", createObject<CTrain>, 2, &gLinkable);
  add(gTriggerBox, "CTriggerBox", createObject<CTriggerBox>, 1, &gLinkable);
  add(gTreeCollisionBox, "CTreeCollisionBox", createObject<CTreeCollisionBox>, 1, &gBox);
}

const SBoxClassRecord& recordOf(SBoxClass& c) {
  ensureRegistered();
  return c.record;
}

}  // namespace

uint32_t boxNameHash(const char* name) {
  uint32_t h = 0;
  for (; *name; ++name) {
    const unsigned char c = static_cast<unsigned char>(*name);
    // Other characters are skipped, so names that differ only in case or punctuation hash alike,
    // and a name without letters or digits gives 0.
    if (!std::isalnum(c)) continue;
    // The turn of 7 bits makes the order of characters count. The factor adds each character
    // twice, once as it is and once shifted up 17 bits. "a" gives 97 * 0x20001 = 0xC20061; "ab"
    // turns that into 0x61003080 and adds 0xC40062, giving 0x61C430E2.
    h = std::rotl(h, 7) + static_cast<uint32_t>(std::tolower(c)) * 0x20001u;
  }
  return h;
}

void registerBoxClass(SBoxClassRecord* record, const char* name, CBox* (*create)(), int* versionWord,
                      int currentVersion, const SBoxClassRecord* parent) {
  // Run first so that the module's classes hold the first fourteen places even when an outside
  // class registers before any lookup.
  ensureRegistered();
  appendRecord(record, name, create, versionWord, currentVersion, parent);
}

SBoxClassRecord* findBoxClass(const char* name) {
  ensureRegistered();
  const uint32_t hash = boxNameHash(name);
  // The hash alone decides and the names are not compared: of two classes with equal hashes the
  // one registered first is found, so a new class name needs a hash of its own.
  for (int i = 0; i < gRegistryCount; ++i)
    if (gRegistry[i]->nameHash == hash) return gRegistry[i];
  return nullptr;
}

int boxClassCount() {
  ensureRegistered();
  return gRegistryCount;
}

SBoxClassRecord* boxClassAt(int index) {
  ensureRegistered();
  return index >= 0 && index < gRegistryCount ? gRegistry[index] : nullptr;
}

CBox* createBox(const char* className, int ownProperties) {
  const SBoxClassRecord* record = findBoxClass(className);
  if (!record) FATAL_ERROR_IN(kBoxErrorFile, "Can't create box of unknown class type: %s", className);
  if (!record->create) FATAL_ERROR_IN(kBoxErrorFile, "Can't create instance of abstract type %s", className);
  // Saved and put back rather than set to 1, so that a createBox called from inside a constructor
  // leaves the outer call's value as it was.
  const int saved = gOwnPropertiesSwitch;
  gOwnPropertiesSwitch = ownProperties;
  CBox* object = record->create();
  gOwnPropertiesSwitch = saved;
  if (!object) FATAL_ERROR_IN(kBoxErrorFile, "Not enough memory to create %s", className);
  return object;
}

bool classDerivesFrom(const SBoxClassRecord* record, uint32_t hash) {
  // Starts at the record itself, so a class counts as derived from itself; the walk ends at the
  // null parent of a root class.
  for (; record; record = record->parent)
    if (record->nameHash == hash) return true;
  return false;
}

bool CBox::isKindOf(const CBox* object, uint32_t hash) {
  return object && classDerivesFrom(object->getClassRecord(), hash);
}

bool isVehicleObject(const CBox* object) {
  static const uint32_t kVehicleHash = boxNameHash(kVehicleClassName);
  return CBox::isKindOf(object, kVehicleHash);
}

CBox* boxCast(CBox* object, uint32_t hash) { return CBox::isKindOf(object, hash) ? object : nullptr; }

const CBox* constBoxCast(const CBox* object, uint32_t hash) {
  return CBox::isKindOf(object, hash) ? object : nullptr;
}

void setCurrentBoxVersions() {
  ensureRegistered();
  // Goes through each record's pointer to its version word, so the vehicle class is reached too
  // once it is registered.
  for (int i = 0; i < gRegistryCount; ++i) *gRegistry[i]->versionBeingRead = gRegistry[i]->currentVersion;
}

void setDefaultBoxVersions() {
  ensureRegistered();
  for (int i = 0; i < gRegistryCount; ++i) *gRegistry[i]->versionBeingRead = 1;
}

int boxOwnPropertiesSwitch() { return gOwnPropertiesSwitch; }

// ---------------------------------------------------------------- each class's record

const SBoxClassRecord& CBox::classRecord() { return recordOf(gBox); }
const SBoxClassRecord& CLinkableBox::classRecord() { return recordOf(gLinkable); }

// Both functions must name the same state, or an object would report another class than its type
// does. Each goes through recordOf, so asking for a record also registers the classes. A new class
// needs its state, a line in ensureRegistered and one below.
#define DC_BOX_CLASS_RECORD(Class, state)                                           \
  const SBoxClassRecord& Class::classRecord() { return recordOf(state); }           \
  const SBoxClassRecord* Class::getClassRecord() const { return &recordOf(state); }

DC_BOX_CLASS_RECORD(CCollide, gCollide)
DC_BOX_CLASS_RECORD(CNonCollide, gNonCollide)
DC_BOX_CLASS_RECORD(CNonCollideFacing, gNonCollideFacing)
DC_BOX_CLASS_RECORD(CCollisionBox, gCollisionBox)
DC_BOX_CLASS_RECORD(CCheckpoint, gCheckpoint)
DC_BOX_CLASS_RECORD(CFlyingObject, gFlyingObject)
DC_BOX_CLASS_RECORD(CTreasure, gTreasure)
DC_BOX_CLASS_RECORD(CGroundBox, gGroundBox)
DC_BOX_CLASS_RECORD(CTree, gTree)
DC_BOX_CLASS_RECORD(CTrain, gTrain)
DC_BOX_CLASS_RECORD(CTriggerBox, gTriggerBox)
DC_BOX_CLASS_RECORD(CTreeCollisionBox, gTreeCollisionBox)

#undef DC_BOX_CLASS_RECORD

const SBoxClassRecord* CBox::getClassRecord() const { return &recordOf(gBox); }
