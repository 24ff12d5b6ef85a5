// The winch's pictures: the aim marker over the screen while aiming, and
// the cable, a thin prism from the truck to the anchor that lies on the
// terrain where the terrain rises above the straight line.
#include <algorithm>
#include <cmath>

#include "render/mini3d.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "sim/winch.h"
#include "world/ground.h"

namespace {

STextureRef gWinchTargetTexture{kTextureRefKind, 0, "WinchTarget.tif"};
STextureRef gWinchCableTexture{kTextureRefKind, 0, "PUFF00.RAW"};

constexpr float kCableHalfWidth = 0.07f;  // feet either side of the cable, and the ridge above it
constexpr float kCableU = 0.1f, kCableV = 0.5f;

void drawAimMarker(const CWinch& winch) {
  const int halfW = gScreenWidth * 15 / 640, halfH = gScreenHeight * 15 / 480;
  const uint32_t colour = winch.anchor ? 0xC0FF0000u : 0xC0FFFFFFu;
  const float depth = CMini3D::next2DDepth();
  const float x0 = float(winch.aimX - halfW), x1 = float(winch.aimX + halfW);
  const float y0 = float(winch.aimY - halfH), y1 = float(winch.aimY + halfH);
  const SD3DTLVertex quad[4] = {{x0, y0, depth, 1.0f / depth, colour, 0, 0.0f, 0.0f},
                                {x1, y0, depth, 1.0f / depth, colour, 0, 1.0f, 0.0f},
                                {x1, y1, depth, 1.0f / depth, colour, 0, 1.0f, 1.0f},
                                {x0, y1, depth, 1.0f / depth, colour, 0, 0.0f, 1.0f}};
  static const uint16_t kMarkerTriangles[6] = {0, 1, 2, 0, 2, 3};
  CMini3D::selectTexture(gWinchTargetTexture, 0);
  const int32_t blending = CMini3D::alphaBlendingEnabled;
  CMini3D::enableAlphaBlending();
  CMini3D::setZBufferMode(0);
  CMini3D::polyListD3DTL(quad, 4, kMarkerTriangles, 2);
  CMini3D::setZBufferMode(192);
  if (!blending) CMini3D::disableAlphaBlending();
}

// Lifts a point of the cable onto the terrain where the terrain is higher.
CVector onTerrain(CVector p) {
  if (gGround) p.y = std::max(p.y, gGround->groundHeight(p));
  return p;
}

// One segment of the prism: two lower edges either side and the ridge.
void drawCableSegment(const CVector& a, const CVector& b, const CVector& across) {
  const CVector up(0.0f, kCableHalfWidth, 0.0f);
  const CVector corners[6] = {a - across, a + across, a + up, b - across, b + across, b + up};
  SLitVertex v[6];
  for (int k = 0; k < 6; ++k) v[k] = SLitVertex{corners[k].x, corners[k].y, corners[k].z, 0, 0xFFFFFFFFu, 0, kCableU, kCableV};
  // The three side faces (two triangles each) of the prism.
  static const uint16_t kPrism[18] = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4, 2, 0, 3, 2, 3, 5};
  CMini3D::polyListD3DL(v, 6, kPrism, 6);
}

void drawCable(const CWinch& winch) {
  const CVehicle* v = CWinch::vehicle();
  const bool cockpit = v && gMainView.vehicle == v && gMainView.mode == 1;
  const CVector from = cockpit ? v->wPos : winch.mountWorld;
  const CVector to = winch.anchorPoint;
  const CVector line = to - from;
  const float length = line.length();
  if (!(length > 0.0f)) return;
  CVector across(-line.z, 0.0f, line.x);
  const float flat = across.length();
  across = flat > 0.0f ? across * (kCableHalfWidth / flat) : CVector(kCableHalfWidth, 0.0f, 0.0f);
  CMini3D::selectTexture(gWinchCableTexture, 0);
  CMini3D::setZBufferMode(192);
  const int whole = int(std::min(length, kWorldReach));  // whole feet, each a segment over the terrain
  CVector start = onTerrain(from);
  for (int i = 1; i <= whole; ++i) {
    const CVector end = onTerrain(from + line * (float(i) / length));
    drawCableSegment(start, end, across);
    start = end;
  }
  if (float(whole) < length) drawCableSegment(start, to, across);
}

}  // namespace

void CWinch::draw() {
  if (state == kWinchAiming) drawAimMarker(*this);
  else if (state == kWinchEngaged && engagedObject) drawCable(*this);
}

void CWinch::loadTextures() {
  CMini3D::selectTexture(gWinchTargetTexture, 0);
  CMini3D::selectTexture(gWinchCableTexture, 0);
}
