// World objects ("boxes"): every thing in a level that is not terrain —
// scenery, checkpoints, trains, treasure, trigger volumes, ground boxes, trees
// placed as objects and, in the simulation, the vehicles themselves.
//
// The classes form one tree under CBox. Objects are created by class name
// through the class registry (16 places), which also checks down-casts by a
// hash of the class name and keeps each class's format version for the box
// files. Every class has the same 35 virtual operations in a fixed order.
// Linkable objects can carry child objects and lights along with them.
//
// Units: feet, seconds, radians. Angles are (pitch, heading, bank) in x, y, z.
#pragma once

#include <cstdint>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"
#include "foundation/math/xform.h"
#include "world/box_properties.h"

class CBox;
class COutStream;
struct envLightStruct;

// ---------------------------------------------------------------- class registry

constexpr int kMaxBoxClasses = 16;
constexpr int kBoxClassNameSize = 40;

// One registered class.
struct SBoxClassRecord {
  char name[kBoxClassNameSize];
  const SBoxClassRecord* parent;  // null for CBox
  CBox* (*create)();        // null for abstract classes
  int* versionBeingRead;    // the class's version word
  int currentVersion;
  uint32_t nameHash;
};

// Case-blind hash of a class name over its letters and digits only.
uint32_t boxNameHash(const char* name);
// Fills the record and appends it to the registry; a 17th class is fatal.
void registerBoxClass(SBoxClassRecord* record, const char* name, CBox* (*create)(), int* versionWord,
                      int currentVersion, const SBoxClassRecord* parent);
// The registered record whose hash is the name's, or null.
SBoxClassRecord* findBoxClass(const char* name);
// The registered classes in registration order.
int boxClassCount();
SBoxClassRecord* boxClassAt(int index);
// Creates an object of a registered class; ownProperties is the
// own-property-set switch during the call. Unknown or abstract classes are fatal.
CBox* createBox(const char* className, int ownProperties);
// True when the record or one of its ancestors has the hash.
bool classDerivesFrom(const SBoxClassRecord* record, uint32_t hash);
// The object when it is of the class of the hash (or derived from it), else null.
CBox* boxCast(CBox* object, uint32_t hash);
const CBox* constBoxCast(const CBox* object, uint32_t hash);
template <class T>
T* boxCast(CBox* object) {
  return static_cast<T*>(boxCast(object, T::classRecord().nameHash));
}
template <class T>
const T* boxCast(const CBox* object) {
  return static_cast<const T*>(constBoxCast(object, T::classRecord().nameHash));
}
// The vehicle's class, which the simulation registers after the registry's
// own classes: the world's data tells a vehicle by its name.
constexpr char kVehicleClassName[] = "CVehicle";
// True for an object of the vehicle class (or derived from it).
bool isVehicleObject(const CBox* object);
// Every class's version word to its current version (before writing box data).
void setCurrentBoxVersions();
// Every class's version word to 1 (before reading a situation).
void setDefaultBoxVersions();
// The own-property-set switch (1 at start): new objects allocate a set of their own.
int boxOwnPropertiesSwitch();

// ---------------------------------------------------------------- CBox

// The root: position, orientation, mass, property set and simulation data.
class CBox {
 public:
  // With ownProperties set and the registry's switch on, the object gets a
  // cleared property set of its own; otherwise props stays null for setName.
  explicit CBox(int ownProperties = 1);
  CBox(const CBox&) = delete;

  // The virtual operations in their fixed order (slot numbers in brackets).
  virtual ~CBox();                            // [0] frees an owned property set
  virtual int reserved();                     // [1] returns 0
  virtual int addToDisplayList();             // [2] offers the object to this frame's display list (the scene's)
  virtual void loadDefinition();              // [3] the object's definition file; none for boxes
  virtual void saveDefinition();              // [4]
  virtual void writeState(COutStream* out);   // [5] the object's situation-file section; none for boxes
  virtual CBox& operator=(const CBox& source);  // [6] position, angles, mass, records, priority
  virtual void setName(const char* name);     // [7] attaches the shared property set of a model name
  virtual void draw();                        // [8] draws the object (the scene's; the vehicle's is the truck)
  virtual void drawExtra();                   // [9] empty in every class
  virtual void animate(float dt);             // [10] advances the animation
  virtual const char* getName() const;        // [11] the script name, or null
  virtual float getAnimationTime() const;     // [12] in frames
  virtual float getTimePerFrame() const;      // [13] seconds
  virtual bool isStopped() const;             // [14]
  virtual bool castsShadowOnMe() const;       // [15] truck shadows fall on the object
  virtual void setStopped(uint8_t stopped);   // [16]
  // [17..29] the rigid-body step; the simulation owns their bodies (SBoxMotionHooks).
  virtual void simulate(float dt);            // [17] one step
  virtual void computeForces();               // [18] calls 19 to 23
  virtual void addGravity();                  // [19]
  virtual void addDrag(float areaX, float areaY, float areaZ, float coefX, float coefY, float coefZ);  // [20]
  virtual void addAngularDrag(float areaX, float areaY, float areaZ);  // [21]
  virtual void groundContact();               // [22]
  virtual void sumForces();                   // [23]
  virtual void sumTorques();                  // [24] calls 25 with the zero lever arm
  virtual void sumTorquesAbout(const CVector& leverArm);  // [25]
  virtual void angularAcceleration(float momentZ, float momentX, float momentY);  // [26]
  virtual void integrateAngularVelocity(float dt);  // [27]
  virtual void integratePosition(float dt);   // [28]
  virtual void integrateOrientation(float dt);  // [29]
  virtual const SBoxClassRecord* getClassRecord() const;  // [30]
  virtual void serializeProperties();         // [31] loads or saves the box-file properties
  // [32] copies from an object of the same first-level class; false where the
  // class has no such copy or the source is of another class.
  virtual bool assignFirstLevel(const CBox& source);
  // [33] copies from an object of the same class; false as above.
  virtual bool assignSecondLevel(const CBox& source);
  virtual void bodyAngularAcceleration();     // [34] empty in the box classes

  static const SBoxClassRecord& classRecord();
  // False for a null object; else whether its class is or derives from the hash's.
  static bool isKindOf(const CBox* object, uint32_t hash);
  // True when a world point lies inside the object's box (faces included).
  bool containsPoint(const CVector& point) const;
  // Starts the looping sound that the property set names (nothing when none).
  void startContinuousSound(const CVector* velocity = nullptr);
  // The version word of the object's class while a box file is read.
  int versionBeingRead() const { return *getClassRecord()->versionBeingRead; }

  CVector wPos;           // world position
  CVector wOrient;        // pitch, heading, bank
  CMatrix orientation;    // built from wOrient; body axes to world axes
  CVector drawPosition;   // where the object is culled and drawn this frame
  float mass = 0.0f;      // slugs; 0 or less is static
  simDataStruct* simData;  // the shared idle record, or one of its own while on the sim list
  propsStruct* props = nullptr;
  CBox* gridNext = nullptr;  // next object of the same display-grid cell
  int16_t objectIndex = 0;   // index in the situation's box list
  uint8_t priority = 0;      // drawn and simulated only while not above the detail level
  uint8_t isDynamic = 0;     // takes part in rigid-body motion
};

// ---------------------------------------------------------------- the layers above

// The slots whose bodies belong to the layers above the world's data: the
// simulation's rigid-body step (17 to 29) and the scene's drawing (2 and 8).
// CBox's own forms pass the object to these hooks, which the simulation
// (registerSimHooks) and the scene (registerSceneHooks) register; a class
// with a form of its own (the vehicle's motion) overrides the slot as any
// other. A slot whose layer has not registered its hooks is fatal.
struct SBoxMotionHooks {
  void (*simulate)(CBox& box, float dt) = nullptr;
  void (*computeForces)(CBox& box) = nullptr;
  void (*addGravity)(CBox& box) = nullptr;
  void (*addDrag)(CBox& box, float areaX, float areaY, float areaZ, float coefX, float coefY, float coefZ) = nullptr;
  void (*addAngularDrag)(CBox& box, float areaX, float areaY, float areaZ) = nullptr;
  void (*groundContact)(CBox& box) = nullptr;
  void (*sumForces)(CBox& box) = nullptr;
  void (*sumTorques)(CBox& box) = nullptr;
  void (*sumTorquesAbout)(CBox& box, const CVector& leverArm) = nullptr;
  void (*angularAcceleration)(CBox& box, float momentZ, float momentX, float momentY) = nullptr;
  void (*integrateAngularVelocity)(CBox& box, float dt) = nullptr;
  void (*integratePosition)(CBox& box, float dt) = nullptr;
  void (*integrateOrientation)(CBox& box, float dt) = nullptr;
};
struct SBoxDrawHooks {
  int (*addToDisplayList)(CBox& box) = nullptr;
  void (*draw)(CBox& box) = nullptr;
};
void setBoxMotionHooks(const SBoxMotionHooks& hooks);
void setBoxDrawHooks(const SBoxDrawHooks& hooks);
// The tables registered.
const SBoxMotionHooks& currentBoxMotionHooks();
const SBoxDrawHooks& currentBoxDrawHooks();

// ---------------------------------------------------------------- CLinkableBox

constexpr int kMaxChildren = 8;  // child objects, and child lights, per parent

// A box that can follow a parent and carry children.
class CLinkableBox : public CBox {
 public:
  using CBox::CBox;
  using CBox::operator=;
  ~CLinkableBox() override;

  // getClassRecord stays the CBox one: no object is only linkable.
  void serializeProperties() override;
  bool assignFirstLevel(const CBox& source) override;

  static const SBoxClassRecord& classRecord();
  // linkOffset = the object's frame in its parent's frame (with a parent).
  void computeLinkOffset();
  // Places the object by its parent and link offset, then moves its children.
  void followParent();
  // followParent of every child object, then every child light follows.
  void moveChildren();

  CLinkableBox* parent = nullptr;
  CXform linkOffset;                         // identity until computed
  CLinkableBox** childBoxes = nullptr;       // kMaxChildren entries once the first child arrives
  envLightStruct** childLights = nullptr;    // likewise
  uint8_t childBoxCount = 0;
  uint8_t childLightCount = 0;
};

// ---------------------------------------------------------------- named and animated

constexpr int kBoxNameSize = 8;  // script names: at most 7 characters
constexpr float kDefaultTimePerFrame = 1.0f / 30.0f;

// A class with a script name that event scripts find it by.
template <class Base>
class TNamedBox : public Base {
 public:
  using Base::Base;
  using Base::operator=;
  const char* getName() const override { return name; }
  // The fields that the typed copies take over, here the name.
  void copyOwnFields(const TNamedBox& source) {
    for (int i = 0; i < kBoxNameSize - 1; ++i) name[i] = source.name[i];
    name[kBoxNameSize - 1] = 0;
  }

  char name[kBoxNameSize] = {};
};

// A named class with an animation that advances while not stopped.
template <class Base>
class TAnimatedBox : public TNamedBox<Base> {
 public:
  using TNamedBox<Base>::TNamedBox;
  using TNamedBox<Base>::operator=;
  void animate(float dt) override;
  float getAnimationTime() const override { return animationTime; }
  float getTimePerFrame() const override { return timePerFrame; }
  bool isStopped() const override { return stopped != 0; }
  void setStopped(uint8_t value) override { stopped = value; }
  // stopped is never copied.
  void copyOwnFields(const TAnimatedBox& source) {
    TNamedBox<Base>::copyOwnFields(source);
    animationTime = source.animationTime;
    timePerFrame = source.timePerFrame;
  }

  float animationTime = 0.0f;  // frames
  float timePerFrame = kDefaultTimePerFrame;
  uint8_t stopped = 0;
};

// An animated class that truck shadows may fall on.
template <class Base>
class TShadedBox : public TAnimatedBox<Base> {
 public:
  using TAnimatedBox<Base>::TAnimatedBox;
  using TAnimatedBox<Base>::operator=;
  bool castsShadowOnMe() const override { return castShadowOnMe != 0; }
  void copyOwnFields(const TShadedBox& source) {
    TAnimatedBox<Base>::copyOwnFields(source);
    castShadowOnMe = source.castShadowOnMe;
  }

  uint8_t castShadowOnMe = 0;
};

// The frame count of the first part of the object's model (0 without one).
int boxModelFrameCount(const CBox& object);
// One animation step: time += dt / timePerFrame unless stopped or the time
// per frame is 0, brought back into 0 .. frames.
void advanceBoxAnimation(const CBox& object, float& animationTime, float timePerFrame, bool stopped, float dt);

template <class Base>
void TAnimatedBox<Base>::animate(float dt) {
  advanceBoxAnimation(*this, animationTime, timePerFrame, stopped != 0, dt);
}

// ---------------------------------------------------------------- the classes

// What every creatable class declares. typedCopy is the class's typed copy:
// assignSecondLevel for the linkable classes, assignFirstLevel for the others.
#define DC_BOX_CLASS_OPERATIONS(Class, Base, typedCopy)     \
  using Base::Base;                                          \
  using Base::operator=;                                     \
  static const SBoxClassRecord& classRecord();               \
  const SBoxClassRecord* getClassRecord() const override;    \
  void serializeProperties() override;                       \
  bool typedCopy(const CBox& source) override;               \
  Class& operator=(const Class& source) {                    \
    typedCopy(source);                                       \
    return *this;                                            \
  }

// Named, animated scenery with a collision type; the only class that can
// enter the complex-collision grid.
class CCollide : public TShadedBox<CLinkableBox> {
 public:
  DC_BOX_CLASS_OPERATIONS(CCollide, TShadedBox, assignSecondLevel)
  void copyOwnFields(const CCollide& source) {
    TShadedBox::copyOwnFields(source);
    collisionType = source.collisionType;
  }

  int32_t collisionType = 0;
  CCollide* collisionNext = nullptr;  // next object of the same collision-grid cell; never copied
};

// Named, animated scenery that never becomes a physics candidate.
class CNonCollide : public TShadedBox<CLinkableBox> {
 public:
  DC_BOX_CLASS_OPERATIONS(CNonCollide, TShadedBox, assignSecondLevel)
};

// As CNonCollide, drawn turned to the camera's heading.
class CNonCollideFacing : public TShadedBox<CLinkableBox> {
 public:
  DC_BOX_CLASS_OPERATIONS(CNonCollideFacing, TShadedBox, assignSecondLevel)
};

// A named volume.
class CCollisionBox : public TNamedBox<CLinkableBox> {
 public:
  DC_BOX_CLASS_OPERATIONS(CCollisionBox, TNamedBox, assignSecondLevel)
};

// A race checkpoint; never drawn.
class CCheckpoint : public TNamedBox<CLinkableBox> {
 public:
  DC_BOX_CLASS_OPERATIONS(CCheckpoint, TNamedBox, assignSecondLevel)
};

// Named and animated; never culled by distance.
class CFlyingObject : public TAnimatedBox<CLinkableBox> {
 public:
  DC_BOX_CLASS_OPERATIONS(CFlyingObject, TAnimatedBox, assignSecondLevel)
};

// A named, animated pick-up.
class CTreasure : public TAnimatedBox<CLinkableBox> {
 public:
  DC_BOX_CLASS_OPERATIONS(CTreasure, TAnimatedBox, assignSecondLevel)
};

// A block of raised ground.
class CGroundBox : public CBox {
 public:
  DC_BOX_CLASS_OPERATIONS(CGroundBox, CBox, assignFirstLevel)
  void copyOwnFields(const CGroundBox&) {}
};

// A tree placed as an object.
class CTree : public TNamedBox<CBox> {
 public:
  DC_BOX_CLASS_OPERATIONS(CTree, TNamedBox, assignFirstLevel)
  void copyOwnFields(const CTree& source) {
    TNamedBox::copyOwnFields(source);
    alphaBitCount = source.alphaBitCount;
  }

  uint8_t alphaBitCount = 8;
};

// An object that moves at a constant velocity.
class CTrain : public TAnimatedBox<CLinkableBox> {
 public:
  DC_BOX_CLASS_OPERATIONS(CTrain, TAnimatedBox, assignSecondLevel)
  void copyOwnFields(const CTrain& source) {
    TAnimatedBox::copyOwnFields(source);
    trainVelocity = source.trainVelocity;
    trainFlags = source.trainFlags;
  }

  CVector trainVelocity;  // feet per second
  // Bit 0: no other train within 120 feet ahead; bit 1: none behind or beside.
  uint8_t trainFlags = 0;
};

// A named volume for event scripts.
class CTriggerBox : public TNamedBox<CLinkableBox> {
 public:
  DC_BOX_CLASS_OPERATIONS(CTriggerBox, TNamedBox, assignSecondLevel)
};

// The collision box of a terrain tree.
class CTreeCollisionBox : public CBox {
 public:
  using CBox::CBox;
  using CBox::operator=;
  static const SBoxClassRecord& classRecord();
  const SBoxClassRecord* getClassRecord() const override;

  int32_t meshColumn = 0;  // the tree's ground mesh
  int32_t meshRow = 0;
  int32_t treeIndex = 0;   // the tree within that mesh
};

#undef DC_BOX_CLASS_OPERATIONS
