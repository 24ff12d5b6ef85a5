// The box classes: construction, copies, names, animation, containment and
// parent links.
#include "world/box.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/config/settings.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "race/race_hooks.h"
#include "render/model_3d.h"
#include "sim/angle_helpers.h"
#include "sound/sound.h"
#include "scene/display_list.h"
#include "world/env_light.h"

namespace {

// The source when it is of exactly the target's class.
template <class T>
const T* sameClass(const T& target, const CBox& source) {
  return source.getClassRecord() == target.getClassRecord() ? static_cast<const T*>(&source) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- CBox

CBox::CBox(int ownProperties) : simData(gBoxProperties.idleRecord()) {
  if (!ownProperties || !boxOwnPropertiesSwitch()) return;
  props = new (std::nothrow) propsStruct();
  if (!props) FATAL_ERROR("Out of memory");
  props->clear();
  props->ownedByObject = 1;
}

CBox::~CBox() {
  if (!props) FATAL_ERROR("Invalid properties pointer");
  if (props->ownedByObject) delete props;
}

int CBox::reserved() { return 0; }

int CBox::addToDisplayList() {
  const bool named = props && props->staticName[0];
  if (!named && !boxCast<CGroundBox>(this) && gLevelType != 4) return 0;
  if (boxCast<CCheckpoint>(this)) return 0;
  if (priority > detailLevel) return 0;
  return gDisplayList.add(this);
}

void CBox::loadDefinition() {}
void CBox::saveDefinition() {}
void CBox::writeState(COutStream*) {}

CBox& CBox::operator=(const CBox& source) {
  if (&source == this) return *this;
  wPos = source.wPos;
  wOrient = source.wOrient;
  orientation = source.orientation;
  mass = source.mass;
  if (simData && source.simData && simData != gBoxProperties.idleRecord() && simData != source.simData)
    *simData = *source.simData;
  if (props && source.props && props != source.props) {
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

void CBox::setName(const char* name) {
  if (props) FATAL_ERROR("Invalid properties pointer");
  simData = gBoxProperties.allocSimData(1);
  props = gBoxProperties.getProperties(name);
  std::memset(props->staticName, 0, sizeof props->staticName);
  if (name) copyText(props->staticName, sizeof props->staticName, name);
}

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
  const CVector local = orientation.multiplyTransposed(point - wPos);
  const CVector& lo = props->minCorner;
  const CVector& hi = props->maxCorner;
  return local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y && local.z >= lo.z &&
         local.z <= hi.z;
}

void CBox::startContinuousSound(const CVector* velocity) {
  if (props && props->continuousWavName[0])
    gSound.addContinuousSound(props->continuousWavName, this, velocity, 1.5f, 1.0f, 60.0f, 1);
}

// ---------------------------------------------------------------- animation

int boxModelFrameCount(const CBox& object) {
  const C3DModel* model = object.props ? object.props->model : nullptr;
  if (!model || model->partCount <= 0 || !model->parts[0]) return 0;
  return model->parts[0]->frameCount;
}

void advanceBoxAnimation(const CBox& object, float& animationTime, float timePerFrame, bool stopped, float dt) {
  if (stopped) return;
  const float frames = static_cast<float>(boxModelFrameCount(object));
  if (timePerFrame != 0.0f) {
    animationTime += dt / timePerFrame;
    if (animationTime >= frames) animationTime -= frames;
  }
  if (animationTime >= frames) animationTime = 0.0f;
  // A time that left the frame range (a negative or non-finite rate read
  // from a file) starts again at the first frame.
  if (!(animationTime >= 0.0f)) animationTime = 0.0f;
}

// ---------------------------------------------------------------- CLinkableBox

CLinkableBox::~CLinkableBox() {
  if (childBoxCount == 0 && childBoxes) FATAL_ERROR("Invalid box pointer");
  if (childLightCount == 0 && childLights) FATAL_ERROR("Invalid light pointer");
  delete[] childBoxes;
  delete[] childLights;
}

bool CLinkableBox::assignFirstLevel(const CBox& source) {
  const CLinkableBox* s = boxCast<CLinkableBox>(&source);
  if (!s) return false;
  CBox::operator=(source);
  if (s == this) return true;
  parent = s->parent;
  linkOffset = s->linkOffset;
  childBoxCount = s->childBoxCount;
  childLightCount = s->childLightCount;
  if (childBoxes && s->childBoxes) std::memcpy(childBoxes, s->childBoxes, kMaxChildren * sizeof *childBoxes);
  if (childLights && s->childLights)
    std::memcpy(childLights, s->childLights, kMaxChildren * sizeof *childLights);
  return true;
}

void CLinkableBox::computeLinkOffset() {
  if (!parent) return;
  linkOffset = multiplyXforms(xformFromAngles(wPos, wOrient), worldToLocalFromAngles(parent->wPos, parent->wOrient));
}

void CLinkableBox::followParent() {
  if (!parent) return;
  const CXform world = multiplyXforms(linkOffset, xformFromAngles(parent->wPos, parent->wOrient));
  wPos = getXformTranslation(world);
  wOrient = wrapAngles2Pi(getXformAngles(world));
  orientation.setAngles(wOrient);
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
  const T* s = boxCast<T>(&source);
  if (!s) return false;
  target.CBox::operator=(source);
  target.copyOwnFields(*s);
  return true;
}

// The second-level copy: the first-level copy, then the class's own fields;
// only from an object of the same class.
template <class T>
bool copySameClass(T& target, const CBox& source) {
  const T* s = sameClass(target, source);
  if (!s || !target.assignFirstLevel(source)) return false;
  target.copyOwnFields(*s);
  return true;
}

}  // namespace

bool CGroundBox::assignFirstLevel(const CBox& source) { return copyFirstLevel(*this, source); }
bool CTree::assignFirstLevel(const CBox& source) { return copyFirstLevel(*this, source); }

#define DC_SECOND_LEVEL_COPY(Class) \
  bool Class::assignSecondLevel(const CBox& source) { return copySameClass(*this, source); }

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
