// The winch's frame: the winch key starts aiming, hooks the cable on the
// object or tree under the marker, or lets go; the aim ray from the camera
// through the mouse pointer. Runs in the frame drawing, in a mission or
// while roaming, for a truck with a winch part.
#include <cmath>

#include "foundation/config/message_table.h"
#include "foundation/math/bounding_box.h"
#include "foundation/system/input_state.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/picking.h"
#include "race/game_message.h"
#include "race/mission.h"
#include "race/race.h"
#include "scene/display_list.h"
#include "sim/tree_collision.h"
#include "sim/vehicle.h"
#include "sim/winch.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/situation.h"

namespace {

constexpr float kAimReach = 1000.0f;       // feet the aim ray runs
constexpr float kEngageSpeed = 7.0f;       // ft/s of forward speed the winch still engages at
constexpr float kBehindNose = -0.174f;     // cosine just past 100 degrees from the nose
constexpr float kTooFarApart = 500.0f;     // feet along x or z that end a hook-up
constexpr int kParkGear = 1, kFirstGear = 4;
constexpr uint32_t kWinchMessageType = 256;

void winchMessage(const char* text) { gGameMessages.addMessage(kWinchMessageType, translateMessage(text), nullptr); }

bool countsAsHit(float fraction, float best) { return fraction > 0.0f && fraction <= 1.0f && fraction <= best; }

CTreeCollisionBox* winchTreeBox() {
  static CTreeCollisionBox* box = new CTreeCollisionBox;
  return box;
}

}  // namespace

void CWinch::update() {
  const bool allowed = gMissionManager.active || (gRace.roaming && gRace.getLocalPlayerCount() > 0);
  CVehicle* v = vehicle();
  if (!allowed || !v || v->winchType < 0) return;

  if (cable.broken) {
    state = kWinchIdle;
    cable.reset();
    winchMessage("Winch failed");
  }
  if (state == kWinchEngaged && (std::fabs(anchorPoint.x - mountWorld.x) > kTooFarApart ||
                                 std::fabs(anchorPoint.z - mountWorld.z) > kTooFarApart)) {
    state = kWinchIdle;
    cable.reset();
    winchMessage("Winch failed");
  }

  // The steps run in order within the frame: a state left by one step is
  // taken up by the next (a press at rest aims at once; a hook-up follows
  // the truck in the frame it is made).
  auto gearAfterAim = [&]() { return v->ap.autoShift ? kFirstGear : savedGear; };
  if (state == kWinchIdle) {
    if (!v->secondKey) return;
    v->secondKey = 0;
    const float forward = v->simData ? v->simData->bvel.z : 0.0f;
    if (std::fabs(forward) > kEngageSpeed) {
      winchMessage("You cannot engage the winch until you stop");
      return;
    }
    state = kWinchAiming;
    savedGear = v->xm.gear;
    v->xm.gear = kParkGear;
  }
  if (state == kWinchAiming) {
    aimX = gMouseX;
    aimY = gMouseY;
    aim();
    if (!v->secondKey) return;
    v->secondKey = 0;
    v->xm.gear = gearAfterAim();
    if (!anchor) {
      winchMessage("You cannot winch from that point");
      state = kWinchIdle;
      return;
    }
    winchMessage("Winch engaged");
    state = kWinchEngaged;
    engagedObject = anchor;
  }
  if (state != kWinchEngaged) return;
  if (v->secondKey) {
    v->secondKey = 0;
    winchMessage("Winch disengaged");
    state = kWinchIdle;
    engagedObject = nullptr;
    v->xm.gear = gearAfterAim();
    return;
  }
  followTruck();
}

void CWinch::aim() {
  anchor = nullptr;
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  CMini3D::getViewport(&left, &top, &right, &bottom);
  const float scale = CMini3D::resolutionFactor > 0.0f ? CMini3D::resolutionFactor : 1.0f;
  const float x = float(aimX), y = float(aimY);
  if (x < left * scale || x > right * scale || y < top * scale || y > bottom * scale) return;
  aimAlong(CMini3D::getCameraPosition(), CMini3D::screenToRay(x, y) * kAimReach);
}

void CWinch::aimAlong(const CVector& start, const CVector& ray) {
  anchor = nullptr;
  const CVehicle* v = vehicle();
  if (!v) return;
  float best = 1.01f;

  // Fixed objects drawn this frame, against their models.
  for (int i = 0; i < gDisplayList.count && i < kDisplayListSize; ++i) {
    CBox* object = gDisplayList.entries[i].object;
    if (!object || object->mass > 0.0f || !object->props || !object->props->model) continue;
    if (boxCast<CTreeCollisionBox>(object)) continue;
    const CVector origin = object->orientation.multiplyTransposed(start - object->wPos);
    const CVector direction = object->orientation.multiplyTransposed(ray);
    SRayHit hit;
    const float f = object->props->model->rayIntersect(origin, direction, 0.0f, &hit, 1.0f);
    if (!countsAsHit(f, best)) continue;
    best = f;
    anchor = object;
  }

  // Trees drawn in the last frame, nearest first: the widened trunk box, then the model.
  const int trees = gGround ? gGround->getDrawnTreeCount() : 0;
  for (int i = 0; i < trees; ++i) {
    const int kind = gGround->getDrawnTreeKind(i);
    const CVector base = gGround->getDrawnTreePosition(i);
    const CMatrix turn = gGround->getDrawnTreeOrientation(i);
    CVector offset, lo, hi;
    getTreeBoxCentre(&gSituation, kind, &offset);
    getTreeBoxCorners(&gSituation, kind, &lo, &hi);
    const CVector centre = base + turn.multiply(offset);
    const float raise = -gGround->getTreeBase(kind);
    SBoundingBox box;
    box.min = CVector(2.0f * lo.x, lo.y + raise, 2.0f * lo.z);
    box.max = CVector(2.0f * hi.x, hi.y + raise, 2.0f * hi.z);
    const float boxHit = intersectSegmentBox(box, turn.multiplyTransposed(start - centre), turn.multiplyTransposed(ray),
                                             nullptr);
    if (!(boxHit > 0.0f && boxHit <= 1.0f)) continue;
    CTreeCollisionBox* stand = winchTreeBox();
    treeBox = stand;
    stand->wPos = centre;
    stand->orientation = turn;
    stand->props->size = box.max - box.min;
    C3DModel* model = gGround->getDrawnTreeModel(i);
    if (!model) continue;
    SRayHit hit;
    const float f = model->rayIntersect(turn.multiplyTransposed(start - base), turn.multiplyTransposed(ray), 0.0f,
                                        &hit, 1.0f);
    if (!countsAsHit(f, best)) continue;
    best = f;
    anchor = stand;
  }

  if (!anchor) return;
  anchorPoint = start + ray * best;
  const CVector exit = exitPoint();
  const CVector span = anchorPoint - exit;
  const float distance = span.length();
  const CVector nose = v->orientation.multiply(CVector(0.0f, 0.0f, 1.0f));
  if (gGround && gGround->groundHeight(anchorPoint) > anchorPoint.y) anchor = nullptr;
  else if (distance > maxLength) anchor = nullptr;
  else if (distance > 0.0f && dot(span * (1.0f / distance), nose) < kBehindNose) anchor = nullptr;
  else anchorLocal = anchor->orientation.multiplyTransposed(anchorPoint - anchor->wPos);
}
