/*
 * Loads the showroom and draws one truck, vehicle 0 of the current situation, with a camera
 * circling it either over a dark mirror floor (scene 0) or inside a garage model (scene 1). Each
 * drawFrame advances the orbit angle, sets light, fog and viewport, stores the camera with
 * setCamera and then calls drawScene. The mirror floor is made by drawing the truck twice, first
 * through a reflected camera and then normally, with a translucent floor between. init and kill
 * bracket this work, and gShowroomReady makes a repeated call of either harmless.
 */
#include "race/showroom.h"

#include <cmath>
#include <new>

#include "foundation/config/settings.h"
#include "foundation/math/xform.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "render/model.h"
#include "render/model_3d.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "scene/truck_draw.h"
#include "scene/truck_shadow.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "world/angle_helpers.h"
#include "world/env_light.h"
#include "world/situation.h"

int32_t gShowroomReady = 0;
C3DModel* gGarageModel = nullptr;
float gShowroomAngle = 0.0f;

namespace {

constexpr float kShowroomZoom = 28.0f;
constexpr float kCameraDistance = 20.0f;
constexpr float kCameraHeight = 7.5f;
constexpr int kRaceCamMode = 9;

STextureRef gMarbleFloor = {kTextureRefKind, 0, "MARBFLR.RAW"};
STextureRef gGlossFloor = {kTextureRefKind, 0, "GLOSS2.RAW"};

CVehicle& showroomVehicle() { return gSituation.vehicles[0]; }

void drawShowroomTruck() {
  drawVehicle(showroomVehicle());
  gEnvLight.draw();
}

// The dark floor: a black square 200 ft across, translucent so that the
// mirror image shows dimmed under it.
void drawMirrorFloor() {
  // Black with an alpha of 176 out of 255: about 69 percent floor, which leaves some 31 percent of
  // the mirror image visible.
  constexpr uint32_t kFloorColour = 176u << 24;
  const SLitVertex floor[4] = {{100.0f, 0.0f, 100.0f, 0, kFloorColour, 0, 3.0f, 3.0f},
                               {-100.0f, 0.0f, 100.0f, 0, kFloorColour, 0, -3.0f, 3.0f},
                               {-100.0f, 0.0f, -100.0f, 0, kFloorColour, 0, -3.0f, -3.0f},
                               {100.0f, 0.0f, -100.0f, 0, kFloorColour, 0, 3.0f, -3.0f}};
  static const uint16_t kTriangles[6] = {0, 3, 2, 0, 2, 1};
  // The corners are world coordinates, so the object position left by the truck drawing must be
  // cleared first.
  CMini3D::setPosition(CVector());
  CMini3D::setTextureClamp(0, 0, 0);
  CMini3D::selectWhiteTexture();
  CMini3D::enableAlphaBlending();
  // The square reaches 100 ft out while the camera stands 20 ft from its middle, so part of it
  // lies behind the camera and has to be clipped.
  CMini3D::enableClipping();
  CMini3D::polyListD3DL(floor, 4, kTriangles, 2);
  CMini3D::disableClipping();
  CMini3D::disableAlphaBlending();
}

}  // namespace

// Returns 1 when it has loaded the showroom and 0 when it was loaded already. The ready flag is
// set last, after the garage model and its textures are in.
int CShowroom::init() {
  if (gShowroomReady) return 0;
  debugPrint("initShowroom\n");
  CMini3D::selectTexture(gMarbleFloor, 0);
  CMini3D::selectTexture(gGlossFloor, 0);
  active = 1;
  showTruck = 1;
  // Written as it is: the view's mode set-up does not run.
  gMainView.mode = kRaceCamMode;
  showroomVehicle().visibleInView = 1;
  gGarageModel = new (std::nothrow) C3DModel;
  if (!gGarageModel) FATAL_ERROR_IN(kShowroomErrorFile, "CShowroom::init - Out of memory2");
  gGarageModel->load("garage.smf");
  gGarageModel->loadTextures();
  gShowroomReady = 1;
  return 1;
}

void CShowroom::kill() {
  if (!gShowroomReady) return;
  debugPrint("killShowroom\n");
  active = 0;
  delete gGarageModel;
  // Cleared after the delete because drawGarage tests this pointer before rendering.
  gGarageModel = nullptr;
  gShowroomReady = 0;
}

// The sense is turned round: a value of 0 selects the garage, scene 1, and any other value selects
// the mirror floor, scene 0.
void CShowroom::setScene(int value) { scene = value == 0 ? 1 : 0; }

void CShowroom::setShowTruck(int flag) { showTruck = flag; }

// The stored zoom is used by the mirrored pass, while the normal pass uses kShowroomZoom. The two
// images line up because drawFrame passes that same constant here.
void CShowroom::setCamera(const CVector& position, const CVector& angles, float zoom) {
  cameraPos = position;
  cameraAngles = angles;
  cameraZoom = zoom;
}

void CShowroom::drawFrame() {
  const float dt = float(gFrameTime) / 65536.0f;
  CMini3D::setOpacity(1.0f);
  // A quarter of pi per second makes a full turn in 8 s, and a sixteenth makes it in 32 s.
  // Wrapping keeps the angle from growing without limit.
  gShowroomAngle = wrapAngle2Pi(gShowroomAngle + dt * kPi * (scene == 0 ? 0.25f : 0.0625f));
  const float a = gShowroomAngle;

  // In the garage the player's own truck wears the dirt of its last race; a
  // player with no truck of the current type (a career begun, nothing bought
  // yet) has no current truck to ask for.
  if (scene == 1 && gRace.getMyTruckCount(0, 3) > 0) {
    const int truck = gRace.getMyTruck(0, -1, 3);
    CVehicle& vehicle = showroomVehicle();
    // The dirt is applied only when the truck on show is the player's current one, compared by
    // model name without regard to case; the index is checked against the truck list first.
    if (truck >= 0 && truck < gRace.truckCount && sameTextNoCase(gRace.trucks[truck].name, vehicle.truckModel)) {
      vehicle.dirtiness = gRace.getMyDirtiness(0);
      // Tyres show twice the body's dirt, capped at 1: 0.3 gives 0.6, and 0.5 or more gives 1.
      for (int w = 0; w < 4; ++w) vehicle.wheel(w).tireDirt = std::fmin(2.0f * vehicle.dirtiness, 1.0f);
    }
  }

  // Over the mirror floor the light has the same heading as the camera, so the side facing the
  // viewer stays lit throughout the turn. In the garage it falls straight down, with a much
  // stronger ambient part.
  const CVector lightDirection = scene == 0 ? CVector(std::sin(a), -1.0f, std::cos(a)) : CVector(0.0f, -1.0f, 0.0f);
  const float ambient = scene == 0 ? 0.25f : 0.8f;
  // The whole screen, in the units of the resolution factor.
  const float factor = CMini3D::resolutionFactor > 0.0f ? CMini3D::resolutionFactor : 1.0f;
  // With a factor of 2, a screen 1280 wide gives a right edge of 1280 / 2 - 1 = 639.
  CMini3D::setViewport(0.0f, 0.0f, float(gScreenWidth) / factor - 1.0f, float(gScreenHeight) / factor - 1.0f);
  CMini3D::clear();
  CMini3D::clearZBuffer();
  CMini3D::setFog(0, 0, 0, 0.0f, 200.0f);
  CMini3D::enableFog();
  CMini3D::setLightColor(0.95f, 1.0f, 0.9f);
  CMini3D::setLightVector(lightDirection, 1.0f);
  CMini3D::setAmbientLight(ambient);

  // The camera stands opposite to its own heading a, which keeps it facing the middle of the orbit
  // at every angle.
  setCamera(CVector(-kCameraDistance * std::sin(a), kCameraHeight, -kCameraDistance * std::cos(a)),
            CVector(std::atan(0.275f), a, 0.0f), kShowroomZoom);
  drawScene();
}

void CShowroom::drawScene() {
  CVehicle& vehicle = showroomVehicle();
  // The matrix is rebuilt from the angles each frame, so a change made to wOrient alone shows up
  // in the drawing.
  vehicle.orientation.setAngles(vehicle.wOrient);
  const auto useShowroomCamera = [this] {
    CMini3D::setCameraPosition(cameraPos);
    CMini3D::setZoomScaled(kShowroomZoom);
    CMini3D::setCameraMatrix(cameraAngles);
  };
  if (scene == 0) {
    if (showTruck) {
      // The mirror image has to come before the floor, which blends over what is already on the
      // screen, and the real truck comes last. A reflected camera turns the winding of every
      // triangle round, hence the changed culling for this pass and its return to 0 afterwards.
      setMirrorCamera();
      CMini3D::enableCulling(1);
      CMini3D::setPosition(CVector());
      drawShowroomTruck();
      CMini3D::enableCulling(0);
    }
    useShowroomCamera();
    drawMirrorFloor();
    if (showTruck) drawShowroomTruck();
  } else {
    useShowroomCamera();
    drawGarage();
    if (showTruck) drawShowroomTruck();
  }
  if (airShadowFlag == 2) renderTruckShadows();
}

void CShowroom::drawGarage() {
  CMini3D::setPosition(CVector());
  CMini3D::enableClipping();
  if (gGarageModel) gGarageModel->render(0.0f);
  CMini3D::disableClipping();
}

void CShowroom::setMirrorCamera() {
  // The reflection in the floor y = 0: into a frame whose third axis is the
  // floor's normal, -1 along that axis, and back.
  CXform frame;
  // The three products together turn (x, y, z) into (x, -y, z), so a camera 7.5 above the floor
  // ends up 7.5 below it.
  setIdentityXform(frame);
  const CVector axes[3] = {CVector(1.0f, 0.0f, 0.0f), CVector(0.0f, 0.0f, -1.0f), CVector(0.0f, 1.0f, 0.0f)};
  for (int column = 0; column < 3; ++column) {
    frame.m[0][column] = axes[column].x;
    frame.m[1][column] = axes[column].y;
    frame.m[2][column] = axes[column].z;
  }
  CXform flip;
  setIdentityXform(flip);
  flip.m[2][2] = -1.0f;
  const CXform reflect = multiplyXforms(multiplyXforms(inverse(frame), flip), frame);

  CMatrix camera;
  camera.setAngles(cameraAngles);
  const CVector position = transformPoint(cameraPos, reflect);
  CMatrix mirrored;
  for (int column = 0; column < 3; ++column) {
    // Each axis is mirrored as the difference of two points, its tip and the camera position, so
    // that any shift in the transform cancels out and a pure direction is left.
    const CVector end = cameraPos + CVector(camera.m[0][column], camera.m[1][column], camera.m[2][column]);
    const CVector axis = transformPoint(end, reflect) - position;
    mirrored.m[0][column] = axis.x;
    mirrored.m[1][column] = axis.y;
    mirrored.m[2][column] = axis.z;
  }
  CMini3D::setCameraPosition(position);
  CMini3D::setZoomScaled(cameraZoom);
  // The mirrored axes form a left-right reversed frame that no set of angles can describe, so the
  // matrix is handed over directly.
  CMini3D::setCameraFromMatrix(mirrored);
}
