/*
 * Collects light lenses and the whip antenna as triangles in one shared vertex block, poses the
 * driver figure from steering and gear changes, and places name boxes in screen pixels. The lens
 * and antenna passes each reset the block's counts, fill it and submit it before returning, so
 * neither may run while the other is still collecting. Gear movements go through gDriverAnimation:
 * noteGearChange picks a direction and starts the timer, and drawDriver turns the timer into an
 * arm frame and runs it down. The figure's models must be loaded first, since a missing model is
 * skipped without a message.
 */
#include "scene/truck_extras.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/render_target.h"
#include "ui/overlay_rect.h"
#include "sim/vehicle.h"
#include "world/model_manager.h"
#include "world/situation.h"
#include "scene/effect_support.h"
#include "scene/truck_draw.h"
#include "scene/view.h"
#include "foundation/math/vector.h"

SVisualVertices gVisualVertices;
SDriverAnimation gDriverAnimation;
SNameTagText gNameTagText = {};

namespace {

constexpr float kShiftTime = 0.7f;    // seconds of a gear-shift movement
constexpr float kShiftFrames = 26.0f;
constexpr float kMaxSteer = 0.45f;    // radians of full arm movement
constexpr float kAntennaHalfWidth = 0.04f;
constexpr float kTagHeight = 6.0f;    // feet above the truck
constexpr float kTagDepth = 384.0f;   // feet: no tags this far or farther

enum { kHelmet, kLeftArm, kRightArmBack, kRightArmForward, kRightArm, kWheel, kTorso, kFigureModels };
// The names stand in the order of the enum above, which also indexes gFigure; a new part needs its
// entry at the same place in both.
const char* const kFigureNames[kFigureModels] = {"helmet.smf", "LArmSt.smf", "RArmShB.smf", "RArmShF.smf",
                                                 "RArmSt.smf", "StWheel.smf", "Torso.smf"};
C3DModel* gFigure[kFigureModels] = {};

void renderFigure(int which, float frame) {
  if (gFigure[which]) gFigure[which]->render(frame);
}

}  // namespace

void loadDriverFigureModels() {
  for (int i = 0; i < kFigureModels; ++i) {
    // Without the object model cache every entry becomes null, and renderFigure then draws nothing
    // for it.
    gFigure[i] = gObjectModels ? getObjectModel(kFigureNames[i]) : nullptr;
    if (gFigure[i]) gFigure[i]->loadTextures();
  }
}

bool addLightLens(const CSimpleModel* part, const uint32_t* colour, const CVector& offset) {
  if (!part || !colour || part->vertexCount <= 0 || part->faceCount <= 0 || part->frameCount <= 0) return false;
  SVisualVertices& block = gVisualVertices;
  // The block is shared and fixed: a lens that does not fit is left out whole.
  if (!block.vertices || block.vertexCount + part->vertexCount > kVisualVertexCount ||
      block.indexCount + part->faceCount * 3 > kVisualIndexCount)
    return false;
  // The part's own indices start at 0, so they are moved by the vertices already in the block:
  // with 8 collected, index 3 becomes 11.
  const int base = block.vertexCount;
  for (int i = 0; i < part->vertexCount; ++i) {
    const SVertex& v = part->vertices[i];
    block.vertices[base + i] = SLitVertex{v.x + offset.x, v.y + offset.y, v.z + offset.z, 0, *colour, 0, v.u, v.v};
  }
  for (int i = 0; i < part->faceCount * 3; ++i) {
    const int index = part->faces[i];
    // An index past the part's vertices is pointed at the lens's first vertex, so it can't reach
    // into vertices outside this lens.
    block.indices[block.indexCount + i] = uint16_t(index < part->vertexCount ? base + index : base);
  }
  // The counts grow only after both loops, which use the old values as their starting offsets.
  block.vertexCount += part->vertexCount;
  block.indexCount += part->faceCount * 3;
  return true;
}

// The current colour of the light record behind a lens; null without one.
const uint32_t* lensColour(const CVehicle* v, int role) {
  const truckLightStruct* light = v->lightRole[role];
  return light ? &light->color : nullptr;
}

// The lenses are the truck's own lens parts of its most detailed model, moved
// off the body when the models were set up, at every level the body is drawn.
void drawTruckLights(CVehicle* v) {
  CSimpleModel* const* lens = v->lightLens;
  if (!lens[kLensPartHeadLeft]) return;
  // The textures are selected once, from the left headlight's part, because all lenses go out
  // together in a single draw call.
  lens[kLensPartHeadLeft]->selectTextures();
  const int blendingWasOff = !CMini3D::alphaBlendingEnabled;
  CMini3D::enableAlphaBlending();
  CMini3D::setDestBlend(1);

  gVisualVertices.vertexCount = gVisualVertices.indexCount = 0;
  // At body detail 0 the headlight lenses are moved 0.02 apart to each side and 0.1 along z; the
  // other lenses keep their place at every level.
  const bool least = v->bodyDetail == 0;
  const CVector leftShift = least ? CVector(-0.02f, 0.0f, 0.1f) : CVector();
  const CVector rightShift = least ? CVector(0.02f, 0.0f, 0.1f) : CVector();
  struct SLens {
    int part;
    int record;
    int times;
    const CVector* offset;
  };
  const CVector none;
  // A lens with times 2 is appended twice, so its triangles are blended over the picture twice.
  // The fog lenses have no record of their own and take the headlights' colours.
  const SLens lenses[] = {
      {kLensPartHeadLeft, kLensHeadLeft, 2, &leftShift},      {kLensPartHeadRight, kLensHeadRight, 2, &rightShift},
      {kLensPartFogLeft, kLensHeadLeft, 2, &none},            {kLensPartFogRight, kLensHeadRight, 2, &none},
      {kLensPartBrakeLeft, kLensBrakeLeft, 2, &none},         {kLensPartBrakeRight, kLensBrakeRight, 2, &none},
      {kLensPartBrakeCentre, kLensBrakeCentre, 1, &none},     {kLensPartReverseLeft, kLensReverseLeft, 1, &none},
      {kLensPartReverseRight, kLensReverseRight, 1, &none},
  };
  // The result is ignored on purpose of the loop: a truck without some lens or light record still
  // gets the others.
  for (const SLens& l : lenses)
    for (int k = 0; k < l.times; ++k) addLightLens(lens[l.part], lensColour(v, l.record), *l.offset);
  if (gVisualVertices.vertexCount > 0 && gVisualVertices.indexCount > 0)
    CMini3D::polyListD3DL(gVisualVertices.vertices, gVisualVertices.vertexCount, gVisualVertices.indices,
                          gVisualVertices.indexCount / 3);
  if (blendingWasOff) CMini3D::disableAlphaBlending();
  CMini3D::setDestBlend(0);
}

// Two runs of frames share one model: 0 to 18 for positive angles and 19 to 37 for negative ones.
// An angle of 0.225 is half of full movement and gives frame 9, while -0.225 gives 28; larger
// angles stay at the end frames.
float steeringFrame(float steeringAngle) {
  const float r = std::clamp(steeringAngle / kMaxSteer, -1.0f, 1.0f);
  return r >= 0.0f ? 18.0f * r : 19.0f + 18.0f * -r;
}

void noteGearChange(int g) {
  SDriverAnimation& a = gDriverAnimation;
  const int p = a.lastGear;
  if (g == p) return;
  a.shiftForward = a.shiftBack = 0;
  if (g == 2) {
    a.shiftBack = 1;
  } else if (g == 1 || g == 3) {
    // Going to 3 from 7 sets neither flag, so no movement starts. Otherwise 2 to 3 and 1 to 3 move
    // forward, while 4 to 3 and 0 to 1 move back.
    if ((g & p) != 3) {
      if ((p & 1) || p == 2) a.shiftForward = 1;
      else a.shiftBack = 1;
    }
  } else if (g & 1) {
    a.shiftBack = 1;
  } else {
    a.shiftForward = 1;
  }
  a.lastGear = g;
  if (a.shiftForward || a.shiftBack) a.shiftTimer = kShiftTime;
}

void drawDriver(CVehicle* v) {
  // Gear changes are noted below this test, so one made while the truck is drawn at another detail
  // is animated when detail 2 returns.
  if (v->bodyDetail != 2) return;
  const float frame = steeringFrame(v->faxle.steering_angle);
  if (!v->ap.autoShift) noteGearChange(v->xm.gear);
  // Arms, torso and steering wheel hang from the head's initial position, so they stay put while
  // the helmet follows the head's current position and yaw.
  CMini3D::pushRotation(CVector(0.0f, kPi, 0.0f), v->driverHead.initBPos + CVector(0.0f, 1.3f, -0.9f));
  if (!frontEndShowsTruck()) {
    renderFigure(kLeftArm, frame);
    SDriverAnimation& a = gDriverAnimation;
    if (a.shiftForward || a.shiftBack) {
      // The remaining time becomes a frame: 0.7 s left gives 0 and 0.35 s gives 13. Past 16 the
      // frames run backwards, so 20 becomes 6 and the arm ends at frame 0.
      float t = kShiftFrames - kShiftFrames * a.shiftTimer / kShiftTime;
      if (t > 16.0f) t = kShiftFrames - t;
      renderFigure(a.shiftForward ? kRightArmForward : kRightArmBack, t);
      // The timer advances by drawing, not in the simulation; clearing the flags hands the right
      // arm back to the steering frames.
      a.shiftTimer -= frameSeconds();
      if (a.shiftTimer < 0.0f) a.shiftForward = a.shiftBack = 0;
    } else {
      renderFigure(kRightArm, frame);
    }
    renderFigure(kTorso, 0.0f);
  }
  renderFigure(kWheel, frame);
  CMini3D::popMatrix();
}

void drawDriverHelmet(CVehicle* v) {
  if (v->bodyDetail != 2) return;
  CMini3D::pushRotation(CVector(0.0f, v->driverHead.angles.y + kPi, 0.0f), v->driverHead.bPos);
  renderFigure(kHelmet, 0.0f);
  CMini3D::popMatrix();
}

void drawWhipAntenna(CVehicle* v) {
  if (v->bodyDetail == 0 || !v->antenna) return;
  const CVector* points = v->whipAntenna.points;
  const int count = std::clamp(v->whipAntenna.segmentCount, 0, kWhipAntennaPoints);
  if (count < 2 || !gVisualVertices.vertices) return;
  SVisualVertices& block = gVisualVertices;
  // Each point takes three vertices, so the 200 of the block hold at most 66 points.
  const int used = std::min(count, kVisualVertexCount / 3);
  block.vertexCount = block.indexCount = 0;
  const float w = kAntennaHalfWidth;
  for (int i = 0; i < used; ++i) {
    const CVector p = v->whipAntenna.bPos + points[i];
    const CVector corners[3] = {{p.x, p.y, p.z + w}, {p.x + w, p.y, p.z - w}, {p.x - w, p.y, p.z - w}};
    for (const CVector& c : corners)
      block.vertices[block.vertexCount++] = SLitVertex{c.x, c.y, c.z, 0, 0xFF000000u, 0, 0.5f, 0.5f};
  }
  // Neighbouring triangles of corners are joined by three quads, 18 indices a segment. Five points
  // make 15 vertices and 72 indices; the index limit ends the antenna after 33 segments.
  for (int i = 0; i + 1 < used && block.indexCount + 18 <= kVisualIndexCount; ++i)
    for (int side = 0; side < 3; ++side) {
      // The third side wraps round to the first corner: for i 0 and side 2, a is 2, b is 0, c is 5
      // and d is 3.
      const uint16_t a = uint16_t(i * 3 + side), b = uint16_t(i * 3 + (side + 1) % 3);
      const uint16_t c = uint16_t(a + 3), d = uint16_t(b + 3);
      const uint16_t quad[6] = {a, b, d, a, d, c};
      std::memcpy(block.indices + block.indexCount, quad, sizeof quad);
      block.indexCount += 6;
    }
  if (block.indexCount > 0)
    CMini3D::polyListD3DL(block.vertices, block.vertexCount, block.indices, block.indexCount / 3);
}

bool nameTagPlacement(const CVehicle* v, float& left, float& top, float& right, float& bottom) {
  const bool watched = gCurrentView && gCurrentView->vehicle == v;
  if ((watched && gCurrentView->mode == kViewCockpit) || v->control == 1) return false;
  // The point below is in world coordinates, so the position is reset before depth and projection
  // are taken.
  CMini3D::setPosition(CVector());
  // Over the truck where it is drawn: beside the camera across the world's edge.
  const CVector point = nearCameraPosition(v->wPos) + CVector(0.0f, kTagHeight, 0.0f);
  const float depth = CMini3D::getDepth(point);
  if (depth <= 0.0f || depth >= kTagDepth) return false;
  STLVertex work{};
  // A tag whose point lies beyond a side of the view still shows the part of
  // its box that reaches into the picture.
  if (!CMini3D::projectInFront(point, work)) return false;
  const int textWidth = gNameTagText.textWidth ? gNameTagText.textWidth(v->driverName) : 0;
  const int lineHeight = gNameTagText.lineHeight ? gNameTagText.lineHeight() : 0;
  // The box is centred on the projected point and stands on it. A text 92 wide and 12 high,
  // projected to (320, 200), gives left 270, right 370, top 184 and bottom 200.
  const float w = float(textWidth + 8), h = float(lineHeight + 4);
  left = work.sx - w / 2.0f;
  right = work.sx + w / 2.0f;
  top = work.sy - h;
  bottom = work.sy;
  return true;
}

void drawVehicleNameTag(CVehicle* v) {
  float left = 0, top = 0, right = 0, bottom = 0;
  if (!nameTagPlacement(v, left, top, right, bottom)) return;
  // Half-transparent black: blended whatever the blending state left by
  // the passes before.
  drawOverlayRect(int(left), int(top), int(right), int(bottom), 0x80000000u, 0.0f);
  // The name centred across the box, its middle half the box's height above the point.
  if (gNameTagText.draw) gNameTagText.draw(v->driverName, (left + right) / 2.0f, (top + bottom) / 2.0f, 0.75f);
  if (gNameTagText.flush) gNameTagText.flush();
}

void updateAllTruckVisuals() {
  for (int i = 0; i < gSituation.vehicleCount; ++i) drawVehicleNameTag(&gSituation.vehicles[i]);
}

void drawOutline(CVehicle& vehicle) {
  if (gCurrentView && gCurrentView->mode == kViewCockpit && gMainView.vehicle == &vehicle) return;
  const CVector* p = vehicle.props->scrapePoints;
  // Fog is put back as it was found, but blending always ends off and the depth mode at 192,
  // whatever they were before.
  const int fog = CMini3D::fogEnabled;
  CMini3D::disableFog();
  CMini3D::setZBufferMode(0);
  CMini3D::enableAlphaBlending();
  CMini3D::setPosition(vehicle.wPos);
  CMini3D::pushMatrix(vehicle.orientation, CVector());
  const auto strip = [&](std::initializer_list<int> points) {
    SLitVertex line[8];
    int n = 0;
    for (int i : points) {
      // A point index outside the contact points ends the strip early, and line holds at most 8
      // points; the longest strip below has 7.
      if (i >= kVehicleContactCount || n >= 8) break;
      line[n++] = SLitVertex{p[i].x, p[i].y, p[i].z, 0, 0xC0C0C0C0u, 0, 0.5f, 0.5f};
    }
    CMini3D::lineListD3DL(line, n);
  };
  // Odd points form one ring and even points the other, each naming its first point again to
  // close; the loop then links 1 to 2, 3 to 4 and so on up to 11 to 12.
  strip({1, 3, 5, 7, 9, 11, 1});
  strip({2, 4, 6, 8, 10, 12, 2});
  for (int i = 1; i <= 11; i += 2) strip({i, i + 1});
  strip({13, 14, 15, 16, 13});
  CMini3D::popMatrix();
  CMini3D::disableAlphaBlending();
  CMini3D::setZBufferMode(192);
  if (fog) CMini3D::enableFog();
}
