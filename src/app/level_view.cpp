#include "app/level_view.h"

#include <cmath>
#include <cstring>

#include "foundation/config/settings.h"
#include "foundation/math/fixed_point.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/image_file.h"
#include "platform/gl_context.h"
#include "platform/platform.h"
#include "race/course.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/race_loop.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/model.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "sim/simulation.h"
#include "sim/truck_models.h"
#include "sim/vehicle.h"
#include "world/ai_life.h"
#include "world/backdrop.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "world/mirror.h"
#include "world/situation.h"
#include "world/truck_shadow.h"
#include "world/view.h"
#include "world/weather.h"
#include "world/world_scene.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kTextureCapacity = 1500;
constexpr int32_t kOneFrame = 65536 / 60;  // the frame time the view and water advance by

bool gDriverOpen = false;
bool gLevelOpen = false;

bool startRenderer(const SLevelViewOptions& options, std::string& error) {
  if (!plat::startWindowSystem()) return error = "no window system", false;
  if (!gMainWindow) createGameWindow();
  if (!gMainWindow) return error = "cannot open the window", false;
  gAppActive = 1;
  gPauseWhenInactive = 0;
  if (options.renderer.empty()) {
    useDirect3D = 0;
    init2d();
    if (gDriverActive) return error = "the software renderer did not start", false;
  } else {
    if (!plat::glAvailable()) return error = "no OpenGL for this display", false;
    // The drivers lie in the install folder, beside the game.
    setProgramFolder(plat::currentFolder().c_str());
    copyText(rendererDLLPath, sizeof rendererDLLPath, options.renderer.c_str());
    useDirect3D = 1;
    useAGPFlag = 1;
    if (initRenderDriver(gMainWindow) != 1 || APIsetVideoMode(kWidth, kHeight, 32) != 1 || !gDriverActive)
      return error = "the renderer " + options.renderer + " did not start", false;
    gDriverOpen = true;
  }
  mini3d::resetModuleState();
  initTexture(kTextureCapacity);
  CMini3D::init();
  initModelVertexPool();
  initVisuals();
  return true;
}

}  // namespace

bool openLevelView(const SLevelViewOptions& options, std::string& error) {
  // As the game's start-up: the processor decides which span fillers the
  // software renderer uses (those that shade and fog need MMX).
  detectProcessor();
  if (!startRenderer(options, error)) return false;
  initTimer();
  gRace.init();
  CCourse::init();
  gGround->init();
  gWeather.init();
  gEnvLight.init();
  initSimulation();
  gWeather.setWeather(options.weather);
  gWeather.setTimeOfDay(options.timeOfDay);

  gSituation.setupTrucks = 1;
  gSituation.load(options.situation.c_str(), 1);
  gSituation.loadTextures();
  loadTruckTextures();
  gGround->loadTextures();
  gWeather.loadTextures();
  gEnvLight.loadTextures();
  gAILife.loadTextures();
  gLevelOpen = true;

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
  setViewMode(gMainView, options.mode);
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
  return true;
}

void stepLevelViewBirds(float seconds) {
  constexpr float kStep = 1.0f / 30.0f;
  for (float t = 0.0f; t < seconds; t += kStep) gAILife.simulate(kStep);
}

void drawLevelViewFrame(const SLevelViewOptions& options) {
  gFrameTime = kOneFrame;
  gRealFrameTime = kOneFrame;
  gSituation.buildSimList();
  gWeather.updatePrecipitation(float(kOneFrame) / 65536.0f);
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
  if (gLevelOpen) {
    gSituation.reset(0);
    killSimulation();
    gWeather.kill();
    gEnvLight.kill();
    gGround->kill();
    gLevelOpen = false;
  }
  killVisuals();
  killTexture();
  CMini3D::kill();
  mini3d::resetModuleState();
  if (gDriverOpen) {
    APIrestoreVideoMode();
    APIkill();
    gDriverOpen = false;
  } else {
    kill2d();
  }
}
