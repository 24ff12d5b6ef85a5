#include "scene/mirror.h"

#include "foundation/config/settings.h"
#include "foundation/math/dir_matrix.h"
#include "world/race_state.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "sim/vehicle.h"
#include "scene/display_list.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "world/situation.h"
#include "scene/truck_extras.h"
#include "scene/view.h"
#include "world/weather.h"

namespace {

CMirror gMirrorObject;

constexpr uint32_t kFrameColour = 0xFF000000u;  // opaque black
constexpr float kFrameDepth = 8191.0f;
constexpr float kFrameRhw = 0.008f;
constexpr uint32_t kZWriteOnly = 128;
constexpr uint32_t kZTestAndWrite = 192;
constexpr float kMirrorNear = 1.0f;
constexpr float kMirrorFar = 8192.0f;

// Replays and hot laps played back show no mirror.
bool playingBack() { return gReplayState == 1 || gReplayState == 2; }

// The camera matrix as the 3D front end holds it: rotation of the camera's
// angles with the right axis (first column) negated when mirrored.
void setCameraAxes(const CVector& angles, bool mirrored) {
  CMatrix m;
  m.setAngles(angles);
  if (mirrored)
    for (auto& row : m.m) row[0] = -row[0];
  CMini3D::setCameraFromMatrix(m);
}

CVector gMirrorAngles;  // the angles of the mirror camera being drawn

// The frame covers the rectangle's pixels, its right column and bottom row
// included: the scene's viewport inside covers its own corner pixels, so the
// frame shows one pixel wide on every side.
void drawFrame(const SMirrorRect& r) {
  const float left = float(r.left), right = float(r.right + 1), top = float(r.top), bottom = float(r.bottom + 1);
  const SD3DTLVertex quad[4] = {
      {left, top, kFrameDepth, kFrameRhw, kFrameColour, 0, 0, 0},
      {right, top, kFrameDepth, kFrameRhw, kFrameColour, 0, 0, 0},
      {right, bottom, kFrameDepth, kFrameRhw, kFrameColour, 0, 0, 0},
      {left, bottom, kFrameDepth, kFrameRhw, kFrameColour, 0, 0, 0},
  };
  static const uint16_t kIndices[6] = {0, 2, 3, 0, 1, 2};
  CMini3D::setZBufferMode(kZWriteOnly);
  CMini3D::selectWhiteTexture();
  CMini3D::polyListD3DTL(quad, 4, kIndices, 2);
  CMini3D::setZBufferMode(kZTestAndWrite);
}

// The reduced scene of the mirror.
void drawMirrorScene(int splitScreen) {
  gWeather.updateFogColor();
  gWeather.draw();
  if (gGround->tiles) {
    gGround->drawNearby(1);
    if (!splitScreen) gGround->drawTrees(1);
  }
  gDisplayList.build();
  gDisplayList.sort();
  gDisplayList.draw();
  if (gGround->tiles) gGround->drawWater();
  gEnvLight.draw();
}

}  // namespace

CMirror* gMirror = &gMirrorObject;

// ---------------------------------------------------------------- flags

void CMirror::enable(int player) {
  if (!rearViewFlag) return;
  (player == 0 ? player0On : player1On) = 1;
}

void CMirror::disable(int player) { (player == 0 ? player0On : player1On) = 0; }

int CMirror::isEnabled(int player) const {
  if (!rearViewFlag) return 0;
  return player == 0 ? player0On : player1On;
}

// ---------------------------------------------------------------- drawing

SMirrorRect mirrorRectangle(int player, int width, int height, int splitScreen) {
  SMirrorRect r;
  r.left = width / 2 - kMirrorHalfWidth;
  r.right = width / 2 + kMirrorHalfWidth;
  r.top = player == 0 ? kMirrorTop : height / 2 + 10;
  r.bottom = r.top + (splitScreen ? kMirrorSplitHeight : kMirrorHeight);
  return r;
}

void setMirrorCamera(const CVehicle& vehicle, const SMirrorRect& rect) {
  const CVector back = vehicle.orientation.multiply(CVector(0.0f, 0.0f, -1.0f));
  gMirrorAngles = vectorToAngles(back);
  CMini3D::setViewport(float(rect.left + 1), float(rect.top + 1), float(rect.right - 1), float(rect.bottom - 1));
  CMini3D::clearZBuffer();
  CMini3D::setNearFar(kMirrorNear, kMirrorFar);
  // The eye point is added in world axes, not turned with the vehicle.
  CMini3D::setCameraPosition(vehicle.wPos + vehicle.driverHead.initBPos);
  CMini3D::setZoom(1.0f);
  CMini3D::setCameraMatrix(gMirrorAngles);
  setCameraAxes(gMirrorAngles, true);
  CMini3D::enableCulling(1);
}

void undoMirrorCamera() {
  CMini3D::enableCulling(0);
  setCameraAxes(gMirrorAngles, false);
}

void drawMirror(CMirror*, int player) {
  if (!rearViewFlag) return;
  const int width = gScreenWidth, height = gScreenHeight;
  const int split = gSplitScreen;
  const SMirrorRect rect = mirrorRectangle(player, width, height, split);
  drawFrame(rect);

  CVehicle* vehicle = localPlayerVehicle(player);
  if (!vehicle) return;

  const float objectVis = gBigObjectVis;
  gBigObjectVis = kMirrorObjectVis;
  SViewState* view = gCurrentView;
  const int32_t viewMode = view ? view->mode : 0;
  CVehicle* viewVehicle = view ? view->vehicle : nullptr;
  if (view) {
    view->mode = kViewCockpit;
    view->vehicle = vehicle;
  }
  gDrawingSecondaryView = 1;
  gSecondaryViewPoint = vehicle->wPos;

  setMirrorCamera(*vehicle, rect);
  drawMirrorScene(split);
  undoMirrorCamera();

  gBigObjectVis = objectVis;
  if (view) {
    view->mode = viewMode;
    view->vehicle = viewVehicle;
  }
  CMini3D::setViewport(0.0f, 0.0f, float(width - 1), float(height - 1));
  gDrawingSecondaryView = 0;
}

void drawMirrors(CMirror* mirror) {
  if (!mirror || !rearViewFlag || !bigVisFlag || playingBack()) return;
  // The mirror's display list must not change what the main scene recorded.
  int32_t drawn[kMaxVehicles];
  const int count = gSituation.vehicleCount < kMaxVehicles ? gSituation.vehicleCount : kMaxVehicles;
  for (int i = 0; i < count; ++i) drawn[i] = gSituation.vehicles[i].visibleInView ? 1 : 0;
  if (mirror->player0On) drawMirror(mirror, 0);
  if (mirror->player1On && gSplitScreen) drawMirror(mirror, 1);
  for (int i = 0; i < count; ++i) gSituation.vehicles[i].visibleInView = drawn[i];
}

// ---------------------------------------------------------------- the visual vertex block

void initVisuals() {
  if (!gVisualVertices.vertices)
    gVisualVertices.vertices = static_cast<SLitVertex*>(CMini3D::alloc32(kVisualVertexCount));
  gVisualVertices.vertexCount = gVisualVertices.indexCount = 0;
}

void killVisuals() {
  CMini3D::free32(gVisualVertices.vertices);
  gVisualVertices.vertices = nullptr;
  gVisualVertices.vertexCount = gVisualVertices.indexCount = 0;
}
