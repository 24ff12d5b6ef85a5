// The box classes: construction, copies, names, animation, containment and
// parent links.
#include "world/box.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/model_3d.h"
#include "world/angle_helpers.h"
#include "sound/sound.h"
#include "world/env_light.h"
#include "world/box_properties.h"
#include "world/visual_setup.h"

namespace {

// The source when it is of exactly the target's class.
template <class T>
const T* sameClass(const T& target, const CBox& source) {
  // The records are compared by address, so an object of a derived class does not pass, unlike
  // with boxCast.
  return source.getClassRecord() == target.getClassRecord() ? static_cast<const T*>(&source) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the layers' slots

namespace {

SBoxMotionHooks gMotion;
SBoxDrawHooks gDrawing;

const SBoxMotionHooks& motionHooks(const char* slot) {
  // The simulate entry stands for the whole table: the other entries are not tested before they
  // are called, so a registered table must fill all of them.
  if (!gMotion.simulate)
    FATAL_ERROR_IN(kBoxErrorFile, "CBox::%s - the simulation's box motion is not registered", slot);
  return gMotion;
}

const SBoxDrawHooks& drawHooks(const char* slot) {
  // As above, draw vouches for addToDisplayList too, so both must be registered together.
  if (!gDrawing.draw) FATAL_ERROR_IN(kBoxErrorFile, "CBox::%s - the scene's box drawing is not registered", slot);
  return gDrawing;
}

}  // namespace

// The table is copied, so later changes to the caller's table have no effect until it is
// registered again.
void setBoxMotionHooks(const SBoxMotionHooks& hooks) { gMotion = hooks; }
void setBoxDrawHooks(const SBoxDrawHooks& hooks) { gDrawing = hooks; }
const SBoxMotionHooks& currentBoxMotionHooks() { return gMotion; }
const SBoxDrawHooks& currentBoxDrawHooks() { return gDrawing; }

void CBox::simulate(float dt) { motionHooks("simulate").simulate(*this, dt); }
void CBox::computeForces() { motionHooks("computeForces").computeForces(*this); }
void CBox::addGravity() { motionHooks("addGravity").addGravity(*this); }
void CBox::addDrag(float areaX, float areaY, float areaZ, float coefX, float coefY, float coefZ) {
  motionHooks("addDrag").addDrag(*this, areaX, areaY, areaZ, coefX, coefY, coefZ);
}
void CBox::addAngularDrag(float areaX, float areaY, float areaZ) {
  motionHooks("addAngularDrag").addAngularDrag(*this, areaX, areaY, areaZ);
}
void CBox::groundContact() { motionHooks("groundContact").groundContact(*this); }
void CBox::sumForces() { motionHooks("sumForces").sumForces(*this); }
void CBox::sumTorques() { motionHooks("sumTorques").sumTorques(*this); }
void CBox::sumTorquesAbout(const CVector& leverArm) { motionHooks("sumTorquesAbout").sumTorquesAbout(*this, leverArm); }
void CBox::angularAcceleration(float momentZ, float momentX, float momentY) {
  motionHooks("angularAcceleration").angularAcceleration(*this, momentZ, momentX, momentY);
}
void CBox::integrateAngularVelocity(float dt) {
  motionHooks("integrateAngularVelocity").integrateAngularVelocity(*this, dt);
}
void CBox::integratePosition(float dt) { motionHooks("integratePosition").integratePosition(*this, dt); }
void CBox::integrateOrientation(float dt) { motionHooks("integrateOrientation").integrateOrientation(*this, dt); }

// ---------------------------------------------------------------- CBox

CBox::CBox(int ownProperties) : simData(gBoxProperties.idleRecord()) {
  if (!ownProperties || !boxOwnPropertiesSwitch()) return;
  // The nothrow form returns null when memory runs out, which lets the fatal report below run
  // instead of an exception.
  props = new (std::nothrow) propsStruct();
  if (!props) FATAL_ERROR_IN(kBoxErrorFile, "Out of memory");
  props->clear();
  // The destructor deletes the set only when it carries this mark.
  props->ownedByObject = 1;
}

CBox::~CBox() {
  // Every object must have a property set by the time it is destroyed, either from the constructor
  // or from setName.
  if (!props) FATAL_ERROR_IN(kBoxErrorFile, "Invalid properties pointer");
  if (props->ownedByObject) delete props;
}

int CBox::reserved() { return 0; }

int CBox::addToDisplayList() { return drawHooks("addToDisplayList").addToDisplayList(*this); }

void CBox::loadDefinition() {}
void CBox::saveDefinition() {}
void CBox::writeState(COutStream*) {}

CBox& CBox::operator=(const CBox& source) {
  if (&source == this) return *this;
  wPos = source.wPos;
  wOrient = source.wOrient;
  orientation = source.orientation;
  mass = source.mass;
  // Only a record of the object's own is written. The idle record is shared, so writing to it
  // would change every object that points at it.
  if (simData && source.simData && simData != gBoxProperties.idleRecord() && simData != source.simData)
    *simData = *source.simData;
  if (props && source.props && props != source.props) {
    // The mark says whether this object must delete its set. Taking the source's mark along with
    // the contents could leak an owned set or delete a shared one.
    const uint8_t owned = props->ownedByObject;
    *props = *source.props;
    props->ownedByObject = owned;
  }
  gridNext = source.gridNext;
  objectIndex = source.objectIndex;
  priority = source.priority;
  isDynamic = source.isDynamic;
  return *this;
}

// Naming is the first step of an object's visual set-up, whose module its
// report names.
void CBox::setName(const char* name) {
  // An object can be named once, and only when it was built without a property set of its own;
  // replacing the pointer would lose the old set.
  if (props) FATAL_ERROR_IN(kVisualErrorFile, "Invalid properties pointer");
  simData = gBoxProperties.allocSimData(1);
  props = gBoxProperties.getProperties(name);
  // The whole field is zeroed first, so a null name leaves an empty staticName.
  std::memset(props->staticName, 0, sizeof props->staticName);
  if (name) copyText(props->staticName, sizeof props->staticName, name);
}

void CBox::draw() { drawHooks("draw").draw(*this); }
void CBox::drawExtra() {}
void CBox::animate(float) {}
const char* CBox::getName() const { return nullptr; }
float CBox::getAnimationTime() const { return 0.0f; }
float CBox::getTimePerFrame() const { return 0.0f; }
bool CBox::isStopped() const { return false; }
bool CBox::castsShadowOnMe() const { return false; }
void CBox::setStopped(uint8_t) {}
bool CBox::assignFirstLevel(const CBox&) { return false; }
bool CBox::assignSecondLevel(const CBox&) { return false; }
void CBox::bodyAngularAcceleration() {}

bool CBox::containsPoint(const CVector& point) const {
  if (!props) return false;
  // The orientation matrix turns body axes to world axes, so its transpose brings the offset into
  // the box's own axes, where the corners are given. For an unturned box at x 100 with corners at
  // -5 and 5, a point at x 104 becomes 4 and lies within that axis.
  const CVector local = orientation.multiplyTransposed(point - wPos);
  const CVector& lo = props->minCorner;
  const CVector& hi = props->maxCorner;
  return local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y && local.z >= lo.z &&
         local.z <= hi.z;
}

void CBox::startContinuousSound(const CVector* velocity) {
  if (props && props->continuousWavName[0])
    gSound.addContinuousSound(props->continuousWavName, &wPos.x, velocity ? &velocity->x : nullptr, 1.5f, 1.0f, 60.0f, 1);
}

// ---------------------------------------------------------------- animation

int boxModelFrameCount(const CBox& object) {
  const C3DModel* model = object.props ? object.props->model : nullptr;
  if (!model || model->partCount <= 0 || !model->parts[0]) return 0;
  return model->parts[0]->frameCount;
}

void advanceBoxAnimation(const CBox& object, float& animationTime, float timePerFrame, bool stopped, float dt) {
  if (stopped) return;
  // Without a model the count is 0, and a time of 0 or more then ends at 0.
  const float frames = static_cast<float>(boxModelFrameCount(object));
  if (timePerFrame != 0.0f) {
    // At 1/30 second per frame, a dt of 0.1 adds 3 frames: in a 30-frame animation 28.5 becomes
    // 31.5 and wraps to 1.5.
    animationTime += dt / timePerFrame;
    // One length is subtracted so that the fraction survives the wrap. A step too long for that is
    // caught by the last test, which restarts at 0.
    if (animationTime >= frames) animationTime -= frames;
  }
  // A time below the first frame (a negative rate) or not a number is kept:
  // the model's drawing takes it as the first frame.
  if (animationTime >= frames) animationTime = 0.0f;
}

// ---------------------------------------------------------------- CLinkableBox

CLinkableBox::~CLinkableBox() {
  // A count of 0 must go with a null array, so code that removes the last child also has to free
  // the array and clear its pointer.
  if (childBoxCount == 0 && childBoxes) FATAL_ERROR_IN(kBoxErrorFile, "Invalid box pointer");
  if (childLightCount == 0 && childLights) FATAL_ERROR_IN(kBoxErrorFile, "Invalid light pointer");
  // Only the arrays of pointers are freed, so they must come from new[]; the child objects and
  // lights themselves are not deleted here.
  delete[] childBoxes;
  delete[] childLights;
}

bool CLinkableBox::assignFirstLevel(const CBox& source) {
  const CLinkableBox* s = boxCast<CLinkableBox>(&source);
  if (!s) return false;
  // The box part is copied only after the cast has succeeded, so a source of the wrong class
  // leaves the target unchanged.
  CBox::operator=(source);
  if (s == this) return true;
  parent = s->parent;
  linkOffset = s->linkOffset;
  childBoxCount = s->childBoxCount;
  childLightCount = s->childLightCount;
  // All eight entries are copied whatever the count, so both arrays must have full size. Pointers
  // are copied, not children: both objects then list the same ones.
  if (childBoxes && s->childBoxes) std::memcpy(childBoxes, s->childBoxes, kMaxChildren * sizeof *childBoxes);
  if (childLights && s->childLights)
    std::memcpy(childLights, s->childLights, kMaxChildren * sizeof *childLights);
  return true;
}

void CLinkableBox::computeLinkOffset() {
  if (!parent) return;
  // Multiplying by the inverse of the parent's frame is what followParent later undoes. With no
  // rotation, an object at x 103 and its parent at x 100 give an offset of 3; when the parent
  // moves to 110, the object is placed at 113.
  linkOffset = multiplyXforms(xformFromAngles(wPos, wOrient), worldToLocalFromAngles(parent->wPos, parent->wOrient));
}

void CLinkableBox::followParent() {
  if (!parent) return;
  // The parent's position and angles are read, not its orientation matrix, so wOrient must be up
  // to date before its children are moved.
  const CXform world = multiplyXforms(linkOffset, xformFromAngles(parent->wPos, parent->wOrient));
  wPos = getXformTranslation(world);
  wOrient = wrapAngles2Pi(getXformAngles(world));
  // The matrix is rebuilt from the wrapped angles so that the two forms of the orientation agree.
  orientation.setAngles(wOrient);
  // The call goes down the whole tree, each parent being placed before its children. The links
  // must not form a loop, or it would never end.
  moveChildren();
}

void CLinkableBox::moveChildren() {
  // A copy may carry child counts without arrays of its own.
  if (childBoxes)
    for (int i = 0; i < childBoxCount && i < kMaxChildren; ++i) childBoxes[i]->followParent();
  if (childLights)
    for (int i = 0; i < childLightCount && i < kMaxChildren; ++i) CEnvLight::followParent(*childLights[i]);
}

// ---------------------------------------------------------------- typed copies

namespace {

// The first-level copy of a class that is not linkable: the box copy, then
// the class's own fields.
template <class T>
bool copyFirstLevel(T& target, const CBox& source) {
  // This cast also accepts a source derived from the target's class, of which only the fields
  // known to T are copied.
  const T* s = boxCast<T>(&source);
  if (!s) return false;
  // The qualified name runs CBox's own copy directly, without virtual dispatch.
  target.CBox::operator=(source);
  target.copyOwnFields(*s);
  return true;
}

// The second-level copy: the first-level copy, then the class's own fields;
// only from an object of the same class.
template <class T>
bool copySameClass(T& target, const CBox& source) {
  const T* s = sameClass(target, source);
  // The exact class is checked before anything is written, so a refused source leaves the target
  // as it was. The first-level copy brings over the box and link data.
  if (!s || !target.assignFirstLevel(source)) return false;
  target.copyOwnFields(*s);
  return true;
}

}  // namespace

// These two classes are not linkable, so their whole copy is made at the first level and their
// second-level copy stays CBox's, which returns false.
bool CGroundBox::assignFirstLevel(const CBox& source) { return copyFirstLevel(*this, source); }
bool CTree::assignFirstLevel(const CBox& source) { return copyFirstLevel(*this, source); }

// Each body must be defined per class, because copySameClass needs the concrete type to pick the
// right copyOwnFields, which is not virtual.
#define DC_SECOND_LEVEL_COPY(Class) \
  bool Class::assignSecondLevel(const CBox& source) { return copySameClass(*this, source); }

// The classes listed are those that declare assignSecondLevel as their typed copy; a new one needs
// its own entry here to link.
DC_SECOND_LEVEL_COPY(CCollide)
DC_SECOND_LEVEL_COPY(CNonCollide)
DC_SECOND_LEVEL_COPY(CNonCollideFacing)
DC_SECOND_LEVEL_COPY(CCollisionBox)
DC_SECOND_LEVEL_COPY(CCheckpoint)
DC_SECOND_LEVEL_COPY(CFlyingObject)
DC_SECOND_LEVEL_COPY(CTreasure)
DC_SECOND_LEVEL_COPY(CTrain)
DC_SECOND_LEVEL_COPY(CTriggerBox)

#undef DC_SECOND_LEVEL_COPY
