// Shared between the parts of the Direct3D drivers (fwrdx8tl; fwrdx8 is
// built from the same sources): the device and its mode, the settings of
// ".\system\render.ini", the error report, and what each part offers the
// others.
#pragma once

#include <cstdint>

#include "drivers/common/driver_common.h"
#include "platform/d3d8/d3d8.h"

namespace dx8 {

using namespace plat::d3d8;

// ---------------------------------------------------------------- settings

// ".\system\render.ini", read at every video mode; each value is clamped to
// the range the driver can work with.
struct SRenderSettings {
  int32_t windowMode = 0;
  int32_t useFixedFunctionPipe = 0;
  int32_t mipLevelCount = 3;
  int32_t mipMapFlag = 0;
  int32_t renderTextureCount = 0;
  int32_t renderTextureSize = 128;
  int32_t cubeMapCount = 0;
  int32_t cubeMapSize = 256;
  int32_t vertexIndexFormat = 0;
  int32_t kMaxVertex = 10000;
  int32_t kMaxVertexDX8L = 10000;
  int32_t kMaxVertexD3DTL = 10000;
  int32_t kMaxIndex = 10000;
  int32_t useWBuffer = 0;
};
extern SRenderSettings gSettings;

// Reads every key in order and clamps the values.
void readRenderSettings();

// ---------------------------------------------------------------- device

constexpr int kMaxCards = 16;
constexpr int kMaxSavedRows = 2048;

extern Device* gDevice;          // from the video mode until it is left
extern DeviceCaps gCaps;         // of the device's adapter
extern int32_t gWidth;           // the mode
extern int32_t gHeight;
extern int32_t gBitsPerPixel;
extern bool gInScene;
extern bool gFixedFunction;      // no shader programs: the fixed-function pipeline
extern int32_t gDepthMode;       // 1 Z-buffer, 2 W-buffer
extern int32_t* gUseAGPFlag;     // the game's texture detail switch (init block word 9); null before init

// Fails the program with the DirectX error text when code is not 0.
void checkResult(Result code, const char* step);

// The device's resources: made at every mode set-up and focus return,
// released at every focus loss, mode change and shutdown.
void createDeviceResources();
void releaseDeviceResources();

// ---------------------------------------------------------------- textures

void createStagingSurfaces();
void releaseStagingSurfaces();
// Releases every cached texture and empties the cache (and every slot).
void releaseCachedTextures();
// The texture a slot holds (null for none or a slot outside 0..7).
BaseTexture* slotTexture(int32_t slot);
// Empties all eight slots.
void forgetSlots();

// ---------------------------------------------------------------- states

// Fills the stage-state cache with what a new device holds.
void resetStageStateCache();
// Sends a texture-stage state unless the device holds that value already.
void setStageState(uint32_t stage, StageState state, uint32_t value);
// The known state of a new device, inside its own scene.
void resetRenderStates();
// Before every draw: the polygon flags and the blend type as device states.
void applyPolygonFlags(uint32_t flags);
// The next draw compares its flags with 0.
void forgetLastFlags();
// The cull-mode render state from the stored mode (every triangle draw).
void applyCullMode();
// The lighting render state (fixed-function mode only).
void applyLighting(bool on);
// APIDLLenableLighting's switch.
bool lightingEnabled();
// The stored material and light to a device made new (fixed-function mode).
void sendLightAndMaterial();
// The current blend type (APIDLLsetMultiTextureBlend).
int32_t blendType();
// Forgets which textures the stages hold.
void forgetStageTextures();
// The shader-constant shadow copy, emptied at every device set-up.
void clearConstantShadow();

// ---------------------------------------------------------------- drawing

void createDynamicBuffers();
void releaseDynamicBuffers();

}  // namespace dx8
