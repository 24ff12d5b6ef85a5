// Property sets and simulation records of the world objects.
//
// A property set (propsStruct) holds what all objects of one model share:
// the model name and model, the box size and corners, the reach radius, the
// scrape points and the sound names. Sets are shared by model name, or handed
// out one per call for objects without a model. Simulation records come from
// a pool of 138: record 0 is the shared idle record that every object holds
// while it is not on the sim list; a moving object borrows a record of its
// own. Everything is preallocated and reset with the situation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math/vector.h"
#include "world/sim_data.h"

constexpr const char* kBoxErrorFile = "core/box";  // the module its fatal reports name

class C3DModel;

constexpr int kStaticNameSize = 16;  // model names: at most 15 characters
constexpr int kWavNameSize = 20;     // sound names: at most 19 characters
constexpr int kBoxScrapeCount = 9;   // inline scrape points of a property set

// One property set.
struct propsStruct {
  char staticName[kStaticNameSize];  // model file name, empty for none; the key of a shared set
  C3DModel* model;                   // the loaded model of staticName, or null
  CVector size;                      // box dimensions
  CVector maxCorner;                 // object-space corners of the collision box
  CVector minCorner;
  float boundRadius;                 // reach of the object for every proximity test
  CVector* scrapePoints;             // scrape point list; the inline records after clearing
  CVector scrape[kBoxScrapeCount];   // collision points in the object's axes
  char soundEffectWavName[kWavNameSize];  // impact sound
  char continuousWavName[kWavNameSize];   // looping positional sound
  uint8_t ownedByObject;             // 1 when allocated for one object and freed with it

  // Empties the names, model, size, corners and radius; ownedByObject 0;
  // scrapePoints at the inline records (the inline points keep their values).
  void clear();
};

constexpr int kSimDataPoolSize = 138;
constexpr int kMaxNamedProperties = 128;
constexpr int kMaxAnonymousProperties = 1000;

class CBoxPropertiesManager {
 public:
  CBoxPropertiesManager();
  CBoxPropertiesManager(const CBoxPropertiesManager&) = delete;
  CBoxPropertiesManager& operator=(const CBoxPropertiesManager&) = delete;

  // The shared set of a model name (compared without regard to case; created
  // on first use, the 128th name is fatal), or with a null name the next
  // anonymous set (the 1000th is fatal). Sets are not cleared when handed out.
  propsStruct* getProperties(const char* name);
  // Whether getProperties of that name (null: an anonymous set) would find
  // or make a set without overflowing its table; its overflow message when not.
  bool hasRoomFor(const char* name, char* error, size_t errorSize) const;
  // Record 0 when shared is non-zero; otherwise the first free record, marked
  // in use and initialised, or record 0 when the pool is exhausted.
  simDataStruct* allocSimData(int shared);
  // Gives a record back (its contents stay); record 0 is ignored and a
  // pointer outside the pool is fatal.
  void releaseSimData(simDataStruct* record);
  // Initialises every record and frees all but record 0.
  void resetPool();
  // Forgets every name and clears every set.
  void resetProperties();
  // The vehicle form of initialising a record: the contact records from
  // contactPoints get their normal and height, 17 of them when the record
  // points at a vehicle's own list, the 9 inline ones otherwise.
  static void resetSimData(simDataStruct* record);
  // Initialises a pooled record (its 9 inline contact records).
  static void initSimData(simDataStruct* record);

  simDataStruct* idleRecord() { return &simData[0]; }
  bool isPoolRecord(const simDataStruct* record) const;

  int32_t word = 0;
  simDataStruct simData[kSimDataPoolSize];
  uint8_t simDataInUse[kSimDataPoolSize];
  int32_t namedCount = 0;
  char names[kMaxNamedProperties][kStaticNameSize];
  propsStruct named[kMaxNamedProperties];
  int32_t anonymousCount = 0;
  propsStruct anonymous[kMaxAnonymousProperties];
};

extern CBoxPropertiesManager gBoxProperties;  // the one manager

// Names of models, classes, objects and property sets are compared without
// regard to ASCII case.
bool sameBoxName(const char* a, const char* b);
