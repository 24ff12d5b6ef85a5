// The situation: the loaded level as the simulation and the scene see it.
//
// It holds up to ten vehicles, up to 3000 world objects in file order,
// two arrays of checkpoint copies (as placed and widened), the trains, and the
// lists that level set-up derives from the objects: physics candidates,
// animated objects, link roots, self-shadowing objects and a 32 x 32 grid of
// the complex collision objects. Every frame the race loop rebuilds the sim
// list (what the simulation steps), moves linked objects with their parents,
// animates objects (the race then checks the treasure pick-up). One global
// object exists.
//
// The situation is the world's data; the parts of it that other layers own
// are defined there and named here with their file: the vehicles and the
// sim list's build are the simulation's, the wheel records the scene's, the
// file's load and the textures the race's (they read and set up every layer).
// The world calls none of them. The layers above that keep state pointing
// into the situation hear of its reset and of removed objects through
// situation listeners.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"
#include "world/box.h"
#include "world/sim_data.h"

constexpr const char* kSituationErrorFile = "core/simobj";  // the module its fatal reports name

class CVehicle;
struct SWheelRecord;

constexpr int kMaxBoxes = 3000;
constexpr int kMaxVehicles = 10;
constexpr int kMaxCheckpoints = 32;
constexpr int kMaxTrains = 32;
constexpr int kCollisionGridSize = 32;       // cells each way, 256 feet each
constexpr int kMaxNearCollisionObjects = 128;

// A scoring zone of king of the hill: a centre point and the object whose
// three extents (its property set's size) give the zone's size along the
// world axes. No object: no zone.
struct SRaceZone {
  CVector centre;
  CBox* object = nullptr;
};
// The script names of the trigger boxes that mark the hill and its outer zone.
constexpr const char* kHillZoneName = "HILL";
constexpr const char* kOuterZoneName = "OUTZONE";

class CSituation {
 public:
  CSituation();
  ~CSituation();
  CSituation(const CSituation&) = delete;
  CSituation& operator=(const CSituation&) = delete;

  // ---- life cycle
  // Empties every count and text, sets the switches to their start values
  // and creates the three model caches.
  void init();
  // reset without keeping the objects, then frees the model caches.
  void kill();
  // Releases the level's models; unless keepObjects, destroys the objects and
  // empties every count, list, pool and property set, the paths and the
  // display grid, and forgets the checkpoint copies so that the next level
  // starts without gates. The situation listeners release their share of
  // the level (the scene's wildlife model, particles and display grid; the
  // race's event script, which goes either way).
  void reset(int keepObjects);
  // Every vehicle slot as new, without race progress or motion, for the next
  // level (the load does it; the race's results are read from the slots
  // after the teardown's reset). The simulation's (sim/vehicle_state.cpp).
  void resetVehicles();

  // ---- files: the race's (race/situation_file.h)
  // Loads a situation: a text file of the folder "world" (or at the path as
  // given), or the current track's compressed light level (".lte"); with
  // runSetup the level is then set up. Fatal on any reading error.
  void load(const char* path, int runSetup);
  // The textures of the level's objects, vehicles and caches.
  void loadTextures();

  // ---- per frame, in this order
  // Wraps the vehicles into the world and lists what the simulation steps:
  // every vehicle, then the moving physics candidates and those near a
  // vehicle (others give their simulation record back), the tree collision
  // boxes; moves the trains. Distances are taken the short way round the
  // world's edge. When more objects want a place than the list has left,
  // the ones nearest a vehicle get them and the others sit that frame out
  // (a debug line says so). The simulation's (sim/sim_list.cpp).
  void buildSimList();
  // Children follow their moving parents.
  void updateLinkedObjects();
  // Animates the animated objects (the race's checkTreasurePickUp follows).
  void updateObjects(float dt);

  // Appends to the sim list (kinds other than 2 are stored as 1); a 139th
  // entry is fatal.
  static void addToSimList(int kind, CBox* object);
  // The first object whose script name equals name (without regard to case).
  CBox* findObjectByName(const char* name);
  // Gathers the complex collision objects of the 5 x 5 grid cells around a
  // position into nearCollisionObjects (a 129th is fatal).
  void findNearCollisionObjects(const CVector& position);
  // The first display vector of a wheel takes the second while the player is
  // not carried by the helicopter, the wheel is in use and the world active.
  // The scene's (scene/truck_draw.cpp).
  static void wheelRecordUpdate(CVehicle* vehicle, SWheelRecord* record);
  // Removes one object, its checkpoint copy and every reference to it.
  void removeObject(int index);
  void removeObjectByPointer(CBox* object);
  // Forgets every link to an object (parents, child entries, light parents) /
  // moves them to another object.
  void clearLinksTo(CBox* object);
  void replaceLinksTo(CBox* oldObject, CBox* newObject);

  // ---- level set-up, in this order
  void buildPhysicsCandidates();
  void buildAnimatedObjects();
  void buildLinkRoots();
  void buildSelfShadowingObjects();
  void buildCollisionGrid();
  void buildChildLists();
  void setTrainDirections();

  // ---- the level
  int32_t version = 0;        // format version of the situation file read (1..7)
  char fileName[40] = {};     // with extension, without folder
  char raceTrackName[80] = {};
  char description[256] = {};
  char authorName[40] = {};
  char trackLogo[80] = {};
  const char* altitudeFileName = nullptr;  // the level's terrain file name

  int32_t boxCount = 0;
  CBox* boxes[kMaxBoxes] = {};  // objectIndex is the index here
  int32_t debugCount = 0;

  CCheckpoint checkpoints[kMaxCheckpoints];      // copies of the checkpoints in box-list order
  CCheckpoint wideCheckpoints[kMaxCheckpoints];  // the same, size x times 3 and y times 2

  int32_t trainCount = 0;
  CTrain* trains[kMaxTrains] = {};

  int32_t vehicleCount = 0;
  // The vehicle slots: made by the simulation, which defines them with the
  // vehicle class (sim/vehicle.cpp); the world's data never reaches into them.
  static CVehicle vehicles[kMaxVehicles];

  int32_t physicsCandidateCount = 0;
  CBox** physicsCandidates = nullptr;
  int32_t animatedObjectCount = 0;
  CBox** animatedObjects = nullptr;
  int32_t linkRootCount = 0;
  CLinkableBox** linkRoots = nullptr;
  int32_t selfShadowingCount = 0;
  CBox** selfShadowingObjects = nullptr;

  CTreasure* treasure = nullptr;
  // King of the hill: the hill and the outer zone around it (the race's
  // level set-up finds them; the reset and the object's removal forget them).
  SRaceZone hillZone, outerZone;
  CCollide* collisionGrid[kCollisionGridSize][kCollisionGridSize] = {};
  int32_t nearCollisionCount = 0;
  CCollide* nearCollisionObjects[kMaxNearCollisionObjects] = {};
  // The grid cell (row x 32 + column) that the near list was gathered
  // around; -1 when there is none or the grid has changed since. Whatever
  // changes the grid sets it back to -1.
  int32_t nearCollisionCell = -1;

  // Switches of the level set-up.
  int32_t loadObjectModels = 1;
  int32_t setupTrucks = 0;
  int32_t emptyHookSwitch = 1;
  int32_t initParticles = 1;
  int32_t setupWildlife = 1;
  int32_t oldTextureMode = 0;

  char baseName[256] = {};  // the file name without folder and extension

 private:
  void freeDerivedLists();
  void forgetObject(CBox* object);
};

extern CSituation gSituation;
extern CVehicle* gPlayerVehicle;  // the local player's vehicle

// A layer above that keeps state pointing into the situation (the scene's
// display list, wildlife and particles; the race's event script and computer
// drivers) hears of the situation's reset and of an object's removal: each
// listener added (src/app adds them, lower layers first) is called in turn.
struct SSituationListener {
  void (*releaseLevel)() = nullptr;               // in reset, after the model caches are released
  void (*afterReset)(int keepObjects) = nullptr;  // at the end of reset
  void (*objectRemoved)(CBox* object) = nullptr;  // before a removed object is destroyed
};
// Adds a listener (kept by pointer; one added before is not added again; a ninth is fatal).
// The vehicles' own models, freed by the reset between the object-model cache
// and the wheel and running-gear caches (the simulation registers it).
void setVehicleModelReleaseHook(void (*hook)());
void addSituationListener(const SSituationListener* listener);
extern int32_t checkpointCount;   // copies in checkpoints and wideCheckpoints (0..32)
// The level's terrain file name that altitudeFileName points at.
extern char gAltitudeFileName[80];

// Terrain height at (x, 0, z); note the argument order, z first.
float groundHeightAt(float z, float x);
float terrainHeightAt(float z, float x);
// Terrain normal at (x, 0, z).
CVector groundNormalAt(float z, float x);
// Brings an object's x and z into the world (the vehicles each frame).
void wrapIntoWorld(CBox* object);
