// The 3D front end's module state, its start and stop, and the frame
// operations (scene brackets, present, clears, frame lock).
#include "render/mini3d.h"

#include "foundation/system/entry_point.h"
#include "render/driver_binding.h"
#include "render/mini3d_internal.h"
#include "render/pixel_routines.h"
#include "render/screen.h"

// Null before init and again after kill; init allocates only while it is null, so a repeated init
// keeps the same block.
void* gScratchVertices = nullptr;

float CMini3D::resolutionFactor = 1.0f;
float CMini3D::opacity = 1.0f;
int32_t CMini3D::alphaBlendingEnabled = 0;
int32_t CMini3D::fogEnabled = 0;
int32_t CMini3D::cullingMode = 0;
int32_t CMini3D::lightingEnabled = 1;
int32_t CMini3D::memoryTargetActive = 0;
int32_t CMini3D::statListDraws = 0;
int32_t CMini3D::statVertices = 0;
int32_t CMini3D::statTriangles = 0;

namespace mini3d {

SCamera gCamera;
SViewport gViewport;
SViewTransform gStack[kMini3DStackDepth];
int32_t gStackDepth = 0;
// Points at gStack[gStackDepth]. The two must change together, as the push and pop code does.
SViewTransform* gCurrent = &gStack[0];
SRenderState gState;
SLightState gLights;
SUserClip gUserClip;

namespace {

// The base record: identity rotation at the origin, no directional light.
void resetBaseRecord() {
  SViewTransform& base = gStack[0];
  base = SViewTransform{};
  base.R[0] = base.R[4] = base.R[8] = 1.0f;
  rebuildMatrix(base);
  gStackDepth = 0;
  gCurrent = &gStack[0];
}

// The state of a freshly started program.
struct SStartState {
  // Runs during static initialisation. gStartState is defined below the objects it resets, and
  // objects of one source file are initialised in order of definition, so their own initialisers
  // cannot undo the reset.
  SStartState() { resetModuleState(); }
};
SStartState gStartState;

}  // namespace

void resetModuleState() {
  gCamera = SCamera{};
  gViewport = SViewport{};
  gState = SRenderState{};
  gLights = SLightState{};
  gUserClip = SUserClip{};
  // Has to follow the gCamera reset, because rebuildMatrix multiplies by the camera's inverse
  // scales.
  resetBaseRecord();
  CMini3D::resolutionFactor = 1.0f;
  CMini3D::opacity = 1.0f;
  CMini3D::alphaBlendingEnabled = 0;
  CMini3D::fogEnabled = 0;
  CMini3D::cullingMode = 0;
  CMini3D::lightingEnabled = 1;
  CMini3D::memoryTargetActive = 0;
  CMini3D::statListDraws = 0;
  CMini3D::statVertices = 0;
  CMini3D::statTriangles = 0;
}

}  // namespace mini3d

using namespace mini3d;

int CMini3D::init() {
  debugPrint("CMini3D::init\n");
  if (!gScratchVertices) gScratchVertices = alloc32(kScratchVertexCount);
  return 1;
}

void CMini3D::kill() {
  free32(gScratchVertices);
  // Nulling the pointer lets a later init allocate a new block instead of keeping a freed one.
  gScratchVertices = nullptr;
  freeListBuffers();
}

int CMini3D::enableAcceleration() {
  setAccelerationMode();
  resetTextureCache();
  return 1;
}

void CMini3D::disableAcceleration() { clearAccelerationMode(); }

void CMini3D::beginScene() {
  if (driverHas(gDriverTable.APIDLLbeginScene)) gDriverTable.APIDLLbeginScene();
}

void CMini3D::endScene() {
  if (driverHas(gDriverTable.APIDLLendScene)) gDriverTable.APIDLLendScene();
}

void CMini3D::toggle() {
  if (gDriverActive) {
    APItoggle(1);
    pumpMessages();
  } else {
    presentScreen();
  }
  // Each overlay primitive moves 0.01 nearer, so 100 of them go from 3.0 down to 2.0. Restarting
  // at every present stops the depth from drifting nearer frame after frame.
  gState.depth2D = 3.0f;
}

int CMini3D::lockFrame() { return APIlockFrame(); }

int CMini3D::unlockFrame() { return APIunlockFrame(0); }

void CMini3D::clear() {
  if (gDriverActive)
    APIclear();
  else
    clearScreen();
}

void CMini3D::clearZBuffer() {
  if (gDriverActive)
    APIclearZBuffer();
  else
    clearZBufferRows();
}
