#include "scene/skid.h"

#include <algorithm>
#include <cmath>

#include "foundation/config/settings.h"
#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "render/mini3d.h"
#include "render/texture_cache.h"
#include "sim/vehicle.h"
#include "scene/effect_support.h"
#include "world/ground.h"
#include "world/situation.h"
#include "foundation/math/vector.h"

CSkid gSkid;

namespace {

// Four vertices for each quad a wheel's list draws: at most 24 finished ones
// (a full ring leaves out the slot that is taken next) and the live one.
constexpr int kSkidBlockVertices = kSkidQuads * 4;
constexpr const char* kSkidErrorFile = "skid";  // the module its fatal reports name
constexpr float kMarkLift = 0.1f;

SLitVertex* gSkidVertices = nullptr;
uint16_t gSkidIndices[kSkidQuads * 6];
STextureRef gTread{kTextureRefKind, 0, "TREAD.RAW"};

// The two corners across the track at point, for a strip along direction.
void cornersAt(const CVector& point, const CVector& direction, float width, int wheel, CVector* a, CVector* b) {
  const float angle = std::atan2(direction.x, direction.z) + kPi / 2.0f;
  const CVector offset(std::sin(angle) * width, 0.0f, std::cos(angle) * width);
  const CVector side = wheel & 1 ? point - offset : point + offset;
  if (width < 0.0f) {
    *a = side;
    *b = point;
  } else {
    *a = point;
    *b = side;
  }
  a->y = gGround->groundHeight(*a) + kMarkLift;
  b->y = gGround->groundHeight(*b) + kMarkLift;
}

}  // namespace

void CSkid::init() {
  if (!gSkidVertices) gSkidVertices = static_cast<SLitVertex*>(CMini3D::alloc32(kSkidBlockVertices));
  for (int q = 0; q < kSkidQuads; ++q) {
    const uint16_t b = uint16_t(q * 4);
    const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 2)};
    std::copy(quad, quad + 6, gSkidIndices + q * 6);
  }
}

void CSkid::kill() {
  CMini3D::free32(gSkidVertices);
  gSkidVertices = nullptr;
}

const void* CSkid::vertexBlock() { return gSkidVertices; }

void CSkid::loadTextures() {
  gTread.handle = 0;
  loadTexture(gTread, 0);
}

CSkidList* CSkid::listOf(const CVehicle& vehicle, int wheel) {
  const int row = vehicle.objectIndex;
  if (row < 0 || row >= kSkidRows || wheel < 0 || wheel > 3) return nullptr;
  return &lists[row * 4 + wheel];
}

void CSkid::clear() {
  for (int i = 0; i < gSituation.vehicleCount; ++i)
    for (int w = 0; w < 4; ++w)
      if (CSkidList* list = listOf(gSituation.vehicles[i], w)) {
        list->skidValue = 0;
        list->next = 0;
        list->wrapped = 0;
        list->lastQuad = nullptr;
        // The piece being laid goes too: the draw ends every list with it.
        list->liveQuad = SSkidQuad{};
      }
}

void CSkid::update() {
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    CVehicle& vehicle = gSituation.vehicles[i];
    // Each wheel at its current contact (display[0] still holds the last drawn frame's).
    for (int wheel : {2, 3, 1, 0}) add(&vehicle, wheel, vehicle.wheelRecords[wheel].display[1]);
  }
}

void CSkid::add(CVehicle* vehicle, int wheel, const CVector& contact) {
  if (!tireTrackFlag) return;
  if (wheel < 0 || wheel > 3) FATAL_ERROR_IN(kSkidErrorFile, "CSkid::add - Bad tire number");
  const SWheelRecord& record = vehicle->wheelRecords[wheel];
  int v = 0;
  if (record.skidding) {
    const float lowest = vehicle->wPos.y + record.offset.y - record.radius;
    const float ground = groundHeightAt(vehicle->wPos.z + record.offset.z, vehicle->wPos.x + record.offset.x);
    // On the ground: down to half a foot below it, and less than half a foot above.
    if (lowest >= ground - 0.5f && lowest < ground + 0.5f) v = std::max(1, int(record.skid));
  }
  CSkidList* list = listOf(*vehicle, wheel);
  if (!list) return;
  step(*list, *vehicle, wheel, v, contact);
}

void CSkid::step(CSkidList& list, const CVehicle& vehicle, int wheel, int v, const CVector& point) {
  if (v == 0) {
    list.skidValue = 0;
    return;
  }
  if (list.skidValue == 0) {
    list.lastPoint = point;
    list.lastQuad = nullptr;
  }
  list.skidValue = v;
  // The world wraps: the step is measured the short way round its edge.
  const float d = wrappedDifference(point, list.lastPoint).length();
  if (d > kSkidMaxJump) return;
  const float forward = vehicle.simData ? vehicle.simData->bvel.z : 0.0f;
  const float minimum = forward > 20.0f ? 4.0f : 1.0f;
  float width = vehicle.skidWidth;
  if (forward < 0.0f) width = -width;
  CVector end = point;
  if (gReplayState != 0 && vehicle.simData)
    end = end + vehicle.simData->wvel * frameSeconds();

  const bool finish = d > minimum;
  SSkidQuad& quad = finish ? list.quads[list.next] : list.liveQuad;
  // The start (and the last quad's end corners) are taken on the end's side
  // of the world's edge, so that a quad laid across it stays a short piece.
  const CVector start = nextTo(list.lastPoint, end);
  const CVector along = end - start;
  const float length = along.length();
  const CVector direction = length > 0.0f ? along * (1.0f / length) : CVector();
  quad.vSpan = minimum;
  cornersAt(end, direction, width, wheel, &quad.corners[2], &quad.corners[3]);
  if (list.lastQuad) {
    quad.corners[0] = nextTo(list.lastQuad->corners[2], end);
    quad.corners[1] = nextTo(list.lastQuad->corners[3], end);
  } else {
    cornersAt(start, direction, width, wheel, &quad.corners[0], &quad.corners[1]);
  }
  if (finish) {
    list.lastQuad = &quad;
    list.lastPoint = point;
    if (++list.next >= kSkidQuads) {
      list.next = 0;
      list.wrapped = 1;
    }
  }
}

void CSkid::draw() {
  if (!tireTrackFlag || !gSkidVertices) return;
  const CEffectAlphaRef alphaTest;
  CMini3D::setPosition(CVector());
  CMini3D::selectTexture(gTread, 0);
  CMini3D::setTextureClamp(0, 0, 0);
  CMini3D::enableAlphaBlending();
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    for (int w = 0; w < 4; ++w) {
      const CSkidList* list = listOf(gSituation.vehicles[i], w);
      if (!list) continue;
      int order[kSkidQuads], count = 0;
      if (list->wrapped)
        for (int k = 1; k < kSkidQuads; ++k) order[count++] = (list->next + k) % kSkidQuads;
      else
        for (int k = 0; k < list->next; ++k) order[count++] = k;
      int counter = list->wrapped ? 0 : 255, quads = 0;
      for (int k = 0; k <= count; ++k) {
        const SSkidQuad& quad = k < count ? list->quads[order[k]] : list->liveQuad;
        counter = std::min(counter + 16, 255);
        // A quad across the world's edge from the camera is drawn beside it,
        // whole: its first corner is brought next to the camera and
        // the others next to that corner.
        CVector corners[4];
        int shared = 0xFF;
        corners[0] = nearCameraPosition(quad.corners[0]);
        for (int c = 0; c < 4; ++c) {
          if (c > 0) corners[c] = nextTo(quad.corners[c], corners[0]);
          shared &= CMini3D::clipCode(corners[c]);
        }
        if (shared) continue;
        const uint32_t colour = withAlphaByte(0xFFFFFF, counter / 4);
        const float us[4] = {1.0f, 0.0f, 1.0f, 0.0f}, vs[4] = {quad.vSpan, quad.vSpan, 0.0f, 0.0f};
        SLitVertex* v = gSkidVertices + quads * 4;
        for (int c = 0; c < 4; ++c)
          v[c] = SLitVertex{corners[c].x, corners[c].y, corners[c].z, 0, colour, 0, us[c], vs[c]};
        ++quads;
      }
      if (quads == 0) continue;
      CMini3D::setZBufferMode(kPolyDepthTest);
      CMini3D::polyListD3DL(gSkidVertices, quads * 4, gSkidIndices, quads * 2);
      CMini3D::setZBufferMode(kPolyDepthTest | kPolyDepthWrite);
    }
  }
  CMini3D::disableAlphaBlending();
}
