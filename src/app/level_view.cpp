#include "app/level_view.h"

#include "foundation/config/settings.h"
#include "app/tool_startup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/math/fixed_point.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/image_file.h"
#include "platform/gl_context.h"
#include "platform/platform.h"
#include "race/race_hooks.h"
#include "race/race_loop.h"
#include "race/showroom.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/screen.h"
#include "sim/vehicle.h"
#include "scene/ai_life.h"
#include "world/backdrop.h"
#include "scene/effects_frame.h"
#include "world/ground.h"
#include "scene/mirror.h"
#include "world/situation.h"
#include "scene/truck_shadow.h"
#include "scene/view.h"
#include "world/weather.h"
#include "scene/world_effects.h"
#include "scene/world_scene.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int32_t kOneFrame = 65536 / 60;  // the frame time the view and water advance by

bool gLevelOpen = false;
int gRunFrame = 0;                 // frames of the scripted run done
CVector gRunContacts[4];           // each wheel's contact of the last frame

// One frame of the scripted run: the vehicle on the ground at its place
// along the line, heading along it at the run's speed, its wheels touching
// the ground and sliding.
void stepScriptedRun(const SLevelViewOptions& options, CVehicle& vehicle) {
  const int frames = scriptedRunFrames(options);
  const float f = float(std::min(gRunFrame, frames)) / float(frames);
  const CVector line = options.runTo - options.runFrom;
  const float length = std::hypot(line.x, line.z);
  const float seconds = float(kOneFrame) / 65536.0f;
  const float speed = length / options.runSeconds;
  vehicle.wPos = options.runFrom + line * f;
  vehicle.wOrient = CVector(0.0f, std::atan2(line.x, line.z), 0.0f);
  vehicle.orientation.setAngles(vehicle.wOrient);
  const float lowest = vehicle.props ? vehicle.props->minCorner.y : -2.0f;
  vehicle.wPos.y = gGround->groundHeight(vehicle.wPos) - lowest;
  if (vehicle.simData) {
    vehicle.simData->bvel = CVector(0.0f, 0.0f, speed);
    vehicle.simData->wvel = vehicle.orientation.multiply(vehicle.simData->bvel);
  }
  const uint32_t surface = gGround->surfaceProperties(vehicle.wPos);
  for (int w = 0; w < 4; ++w) {
    tireStruct& tyre = vehicle.wheel(w);
    SWheelRecord& record = vehicle.wheelRecords[w];
    const CVector offset = vehicle.orientation.multiply(tyre.static_bpos);
    const float radius = tyre.radius > 0.0f ? tyre.radius : 1.5f;
    CVector contact = vehicle.wPos + offset;
    contact.y = gGround->groundHeight(contact);
    // The wheel stands on the ground under it.
    record.offset = CVector(offset.x, contact.y + radius - vehicle.wPos.y, offset.z);
    record.radius = radius;
    record.inUse = 1;
    record.skidding = 1;
    record.skid = 1.0f;
    // As the game leaves them: [0] the contact of the last drawn frame, [1] the current one.
    record.display[0] = gRunFrame > 0 ? gRunContacts[w] : contact;
    record.display[1] = contact;
    gRunContacts[w] = contact;
    tyre.ipos = record.offset;
    tyre.radius = radius;
    tyre.on_gnd = 1;
    tyre.terrainType = surface;
    tyre.rotationrate = speed / radius * 1.5f;
    tyre.slipRatio = 50.0f;
    tyre.gvel = CVector(0.0f, 0.0f, speed);
    tyre.bvel = CVector(w % 2 == 0 ? 12.0f : -12.0f, 0.0f, speed);
    tyre.oldpos = record.display[0];
  }
  gSimList.dt = seconds;
  ++gRunFrame;
}

}  // namespace

bool openLevelView(const SLevelViewOptions& options, std::string& error) {
  // The game's modules as the tools start them, without the race's files.
  SToolStartup startup;
  startup.race = false;
  startup.renderer = options.renderer.empty() ? EToolRenderer::kSoftware : EToolRenderer::kDriver;
  startup.driver = options.renderer;
  if (!startToolGame(startup, error)) return false;
  gWeather.setWeather(options.weather);
  gWeather.setTimeOfDay(options.timeOfDay);

  gSituation.setupTrucks = 1;
  gSituation.load(options.situation.c_str(), 1);
  gSituation.loadTextures();
  gGround->loadTextures();
  gWeather.loadTextures();
  gEnvLight.loadTextures();
  gAILife.loadTextures();
  gLevelOpen = true;
  initSmoke();
  initSkidMarks();
  initRipples();
  loadEffectTextures();
  clearEffects();
  if (gGroundColor) loadTrackImage(gGroundColor, gSituation.fileName);
  gRunFrame = 0;

  const int index = options.vehicle >= 0 && options.vehicle < gSituation.vehicleCount ? options.vehicle : 0;
  CVehicle& vehicle = gSituation.vehicles[index];
  if (options.placeVehicle) {
    vehicle.wPos = CVector(options.vehicleX, 0.0f, options.vehicleZ);
    vehicle.wPos.y = gGround->groundHeight(vehicle.wPos) + 2.0f;
    vehicle.wOrient = CVector(0.0f, options.vehicleHeading, 0.0f);
    vehicle.orientation.setAngles(vehicle.wOrient);
  }
  initViewState(gMainView);
  setViewVehicle(gMainView, &vehicle);
  cacheTruckShadows();
  // Any camera mode the view draws, the ones beyond the view keys' cycle
  // (Blimp Cam, the big chase cameras, the driver's eye) too: the player's
  // view selection would take those to the hood view. (14 is no mode.)
  if (options.mode >= 0 && options.mode <= kViewChaseBigFront && options.mode != 14) {
    gMainView.mode = options.mode;
    initViewMode(gMainView);
  } else {
    setViewMode(gMainView, options.mode);
  }
  gMainView.zoom = 1.0f;
  // A panning chase camera swings towards the vehicle's heading over many
  // frames; the viewer starts it settled behind the vehicle instead.
  gMainView.panHeading = gMainView.heading + fixedAngleFromRadians(vehicle.wOrient.y);
  if (options.mirror) {
    // The followed vehicle is the local player's, whose mirror is on.
    for (int i = 0; i < gSituation.vehicleCount; ++i) gSituation.vehicles[i].localPlayer = -1;
    vehicle.localPlayer = 0;
    rearViewFlag = 1;
    bigVisFlag = 1;
    gMirror->enable(0);
  }
  stepLevelViewBirds(options.birdSeconds);
  if (options.showroom >= 0) enterLevelViewShowroom(options.showroom);
  return true;
}

void stepLevelViewBirds(float seconds) {
  constexpr float kStep = 1.0f / 30.0f;
  for (float t = 0.0f; t < seconds; t += kStep) gAILife.simulate(kStep);
}

// The first vehicle on the showroom's floor at the world origin, facing
// north, and the showroom loaded with the scene chosen (0 the garage).
void enterLevelViewShowroom(int scene) {
  if (gSituation.vehicleCount <= 0) return;
  CVehicle& vehicle = gSituation.vehicles[0];
  float lift = vehicle.props ? -vehicle.props->minCorner.y : 0.0f;
  for (int w = 0; w < 4; ++w) {
    const tireStruct& tyre = vehicle.wheel(w);
    if (tyre.radius > 0.0f) lift = std::max(lift, tyre.radius - tyre.static_bpos.y);
  }
  vehicle.wPos = CVector(0.0f, lift, 0.0f);
  vehicle.wOrient = CVector();
  vehicle.orientation.setAngles(vehicle.wOrient);
  gShowroom->init();
  gShowroom->setScene(scene);
  gShowroom->setShowTruck(1);
}

int scriptedRunFrames(const SLevelViewOptions& options) {
  return options.scriptedRun ? std::max(1, int(options.runSeconds * 60.0f)) : 0;
}

void drawLevelViewFrame(const SLevelViewOptions& options) {
  gFrameTime = kOneFrame;
  gRealFrameTime = kOneFrame;
  if (options.showroom >= 0) {
    CMini3D::beginScene();
    gShowroom->drawFrame();
    CMini3D::endScene();
    return;
  }
  gSituation.buildSimList();
  const float seconds = float(kOneFrame) / 65536.0f;
  if (options.scriptedRun && gSituation.vehicleCount > 0 && gMainView.vehicle) {
    gWorldActive = 1;
    stepScriptedRun(options, *gMainView.vehicle);
  }
  updateEffectsEarly(true);
  updateEffects(seconds);
  throwVehicleDebris(seconds);
  gEnvLight.update();
  const float right = float(kWidth - 1), bottom = float(kHeight - 1);
  updateView(gMainView, 0.0f, 0.0f, right, bottom);
  if (options.placeCamera) {
    gMainView.position = options.cameraPosition;
    gMainView.angles = options.cameraAngles;
    gMainView.zoom = 1.0f;
    handViewToFrontEnd(gMainView, 0.0f, 0.0f, right, bottom);
  }
  CMini3D::enableCulling(2);
  CMini3D::setZBufferMode(0xC0);
  CMini3D::beginScene();
  CMini3D::clear();
  CMini3D::clearZBuffer();
  drawWorldScene(1);
  skyAfterScene();
  CMini3D::endScene();
  renderTruckShadows();
  if (options.mirror) {
    CMini3D::beginScene();
    drawMirrors(gMirror);
    CMini3D::endScene();
  }
}

bool readLevelViewFrame(std::vector<uint32_t>& pixels, int& width, int& height) {
  if (gDriverActive) {
    CMini3D::toggle();
    return plat::readGLFrame(pixels, width, height);
  }
  width = kWidth;
  height = kHeight;
  if (!gScreenRows || gScreenRowCount < kHeight || gScreenWidth < kWidth) return false;
  pixels.resize(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) std::memcpy(&pixels[size_t(y) * kWidth], gScreenRows[y], size_t(kWidth) * 4);
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  return true;
}

bool saveLevelViewFrame(const char* path, const std::vector<uint32_t>& pixels, int width, int height,
                        std::string& error) {
  if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height))
    return error = "no frame to save", false;
  CImageFile image;
  image.setPath(path);
  if (!image.create(width, height, 32, 0)) return error = "cannot make the picture", false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, pixels[size_t(y) * size_t(width) + size_t(x)] | 0xFF000000u);
  char text[256] = "";
  if (!image.save(text, sizeof text)) return error = text, false;
  return true;
}

void closeLevelView() {
  gShowroom->kill();
  if (gLevelOpen) {
    killSmoke();
    killSkidMarks();
    killRipples();
    gLevelOpen = false;
  }
  shutdownToolGame();
}
