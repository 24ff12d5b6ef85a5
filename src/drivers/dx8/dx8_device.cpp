// The Direct3D drivers' device life cycle: start-up and the card list, the
// video mode and its device, the device's resources, focus loss and return,
// scenes, presenting, clearing, the back-buffer lock for the game's 2D
// drawing, the 16-bit colour table, and the error report.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drivers/dx8/dx8_driver_internal.h"

namespace dx8 {

SRenderSettings gSettings;
Device* gDevice = nullptr;
DeviceCaps gCaps;
int32_t gWidth = 640;
int32_t gHeight = 480;
int32_t gBitsPerPixel = 16;
bool gInScene = false;
bool gFixedFunction = false;
int32_t gDepthMode = 1;
int32_t* gUseAGPFlag = nullptr;
Format gDepthFormat = kFormatD16;
Format gBackBufferFormat = kFormatR5G6B5;

namespace {

Direct3D* gD3D = nullptr;
void* gWindow = nullptr;
SDriverInitBlock gBlock = {};
bool gHaveBlock = false;

// The card tables.
struct SCard {
  char name[512];
  char description[512];
  int32_t vendorId;
  int32_t deviceId;
  uint8_t identifier[16];
};
SCard gCards[kMaxCards];
int32_t gCardCount = 0;
int32_t gSelectedCard = 0;

// The mode's row-pointer table and the entries it had at set-up.
uint8_t** gRowTable = nullptr;
uint8_t* gSavedRows[kMaxSavedRows];
int32_t gSavedRowCount = 0;

PresentParameters gPresent;  // kept for resets
uint32_t gTextureMemory = 0;
bool gFrameLocked = false;
Surface* gLockedSurface = nullptr;

// ---------------------------------------------------------------- the platform's context

void* hostCreateContext(void* window, int width, int height, int bitsPerPixel, bool fullScreen) {
  int32_t step = kGLStepNone;
  return gDriverPlatform->createGLContext(window, width, height, bitsPerPixel, fullScreen ? 1 : 0, &step);
}
bool hostGLAvailable() { return gDriverPlatform->glAvailable() != 0; }
bool hostMakeCurrent(void* context) { return gDriverPlatform->makeGLContextCurrent(context) != 0; }
void hostSwap(void* context) { gDriverPlatform->swapGLContext(context); }
void hostDestroy(void* context) { gDriverPlatform->destroyGLContext(context); }
// The platform gives the game's window the size of the mode being set.
void hostClientSize(void*, int* width, int* height) {
  *width = gWidth;
  *height = gHeight;
}

// The device layer on the game's platform. DUNECREST_D3D_RECORD names a file
// that receives every call the driver makes of the device;
// DUNECREST_D3D_SIMULATE describes simulated adapters to use instead of
// this machine's (the device then draws nothing).
DeviceHost deviceHost() {
  DeviceHost host;
  if (gDriverPlatform && gDriverPlatform->glAvailable && gDriverPlatform->createGLContext &&
      gDriverPlatform->makeGLContextCurrent && gDriverPlatform->swapGLContext && gDriverPlatform->destroyGLContext) {
    host.glAvailable = hostGLAvailable;
    host.createContext = hostCreateContext;
    host.makeCurrent = hostMakeCurrent;
    host.swap = hostSwap;
    host.destroyContext = hostDestroy;
  }
  host.clientSize = hostClientSize;
  host.recordPath = std::getenv("DUNECREST_D3D_RECORD");
  host.simulation = std::getenv("DUNECREST_D3D_SIMULATE");
  return host;
}

void copyText(char (&to)[512], const char* from) { std::snprintf(to, sizeof to, "%s", from ? from : ""); }

// ---------------------------------------------------------------- the error table

struct SErrorText {
  uint32_t code;
  const char* text;
};
const SErrorText kErrorTexts[] = {
    {0x80004005, "An undetermined error occurred inside the Direct3D subsystem."},
    {0x8007000E, "Direct3D could not allocate sufficient memory to complete the call."},
    {0x80070057, "An invalid parameter was passed to the returning function"},
    {0x8876017C, "Direct3D does not have enough display memory to perform the operation."},
    {0x88760818, "The pixel format of the texture surface is not valid."},
    {0x88760819, "The device does not support a specified texture-blending operation for color values."},
    {0x8876081A, "The device does not support a specified texture-blending argument for color values."},
    {0x8876081B, "The device does not support a specified texture-blending operation for the alpha channel."},
    {0x8876081C, "The device does not support a specified texture-blending argument for the alpha channel."},
    {0x8876081D, "The application is requesting more texture-filtering operations than the device supports."},
    {0x8876081E, "The current texture filters cannot be used together."},
    {0x8876081F, "The device does not support the specified texture factor value."},
    {0x88760821, "The currently set render states cannot be used together."},
    {0x88760822, "The device does not support the specified texture filter."},
    {0x88760826,
     "The current textures cannot be used simultaneously. This generally occurs when a multitexture device requires "
     "that all palletized textures simultaneously enabled also share the same palette."},
    {0x88760827, "Internal driver error."},
    {0x88760866, "The requested item was not found."},
    {0x88760867, "There is more data available than the specified buffer size can hold."},
    {0x88760868, "The device is lost and cannot be restored at the current time, so rendering is not possible."},
    {0x88760869, "The device cannot be reset."},
    {0x8876086A, "This device does not support the queried technique."},
    {0x8876086B, "The requested device type is not valid."},
    {0x8876086C, "The method call is invalid. For example, a method's parameter may have an invalid value."},
};

// Lets go of the game's frame when it is lent out.
void unlockFrameIfLocked() {
  if (gFrameLocked) APIDLLunlockFrame();
}

void releaseDevice() {
  if (gDevice) gDevice->release();
  gDevice = nullptr;
}

void releaseObject() {
  if (gD3D) gD3D->release();
  gD3D = nullptr;
}

}  // namespace

void checkResult(Result code, const char* step) {
  if (code == kOk) return;
  const char* text = "D3DERR_ELIFINO: An unknown error code was returned.";
  for (const SErrorText& e : kErrorTexts)
    if (e.code == code) text = e.text;
  driverFatal("DirectX error\nCode: %08X\nDescription: %s\nWhile trying to do this: %s", code, text, step);
}

// ---------------------------------------------------------------- render.ini

namespace {

int32_t clampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }


}  // namespace

void readRenderSettings() {
  SRenderSettings& s = gSettings;
  readRenderSetting("Graphics", "windowMode", &s.windowMode);
  readRenderSetting("Graphics", "useFixedFunctionPipe", &s.useFixedFunctionPipe);
  readRenderSetting("Graphics", "mipLevelCount", &s.mipLevelCount);
  readRenderSetting("Textures", "mipMapFlag", &s.mipMapFlag);
  if (kHardwareTransform) {
    readRenderSetting("Graphics", "renderTextureCount", &s.renderTextureCount);
    readRenderSetting("Graphics", "renderTextureSize", &s.renderTextureSize);
    readRenderSetting("Graphics", "cubeMapCount", &s.cubeMapCount);
    readRenderSetting("Graphics", "cubeMapSize", &s.cubeMapSize);
  } else {
    // Nothing draws into textures without hardware transform and lighting.
    s.renderTextureCount = 0;
    s.cubeMapCount = 0;
  }
  readRenderSetting("Graphics", "vertexIndexFormat", &s.vertexIndexFormat);
  readRenderSetting("Graphics", "kMaxVertex", &s.kMaxVertex);
  readRenderSetting("Graphics", "kMaxVertexDX8L", &s.kMaxVertexDX8L);
  readRenderSetting("Graphics", "kMaxVertexD3DTL", &s.kMaxVertexD3DTL);
  readRenderSetting("Graphics", "kMaxIndex", &s.kMaxIndex);
  readRenderSetting("Graphics", "useWBuffer", &s.useWBuffer);
  // Counts and sizes the driver can work with: a mip chain of at most 11
  // levels (0 asks the device for the whole chain), a few render targets of
  // sides up to 2048, buffers of at most 262144 vertices or triangles (16-bit
  // indices reach 65536 vertices from each base) and at least one (two screen
  // vertices, the smallest piece of a line strip). A small buffer is the
  // player's choice: a list that does not fit it ends the program with "Too
  // many vertices!".
  s.mipLevelCount = clampTo(s.mipLevelCount, 0, 11);
  s.renderTextureCount = clampTo(s.renderTextureCount, 0, 16);
  s.renderTextureSize = clampTo(s.renderTextureSize, 1, 2048);
  s.cubeMapCount = clampTo(s.cubeMapCount, 0, 16);
  s.cubeMapSize = clampTo(s.cubeMapSize, 1, 2048);
  s.kMaxVertex = clampTo(s.kMaxVertex, 1, 262144);
  s.kMaxVertexDX8L = clampTo(s.kMaxVertexDX8L, 1, 262144);
  s.kMaxVertexD3DTL = clampTo(s.kMaxVertexD3DTL, 2, 262144);
  s.kMaxIndex = clampTo(s.kMaxIndex, 1, 262144);
}

// ---------------------------------------------------------------- device resources

void createDeviceResources() {
  if (!gDevice) return;
  resetStageStateCache();
  clearConstantShadow();
  createShaders();
  Viewport v;
  v.width = gPresent.backBufferWidth;
  v.height = gPresent.backBufferHeight;
  gDevice->setViewport(v);
  createStagingSurfaces();
  createDynamicBuffers();
  createRenderTargets();
  resetRenderStates();
  // A new device knows no material and no light: the stored ones go to it.
  sendLightAndMaterial();
}

void releaseDeviceResources() {
  if (gDevice) {
    // What the device holds of the driver's resources is let go first, so
    // that releasing them drops their last reference.
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) gDevice->setTexture(stage, nullptr);
    for (uint32_t stream = 0; stream < kMaxStreams; ++stream) gDevice->setStreamSource(stream, nullptr, 0);
    gDevice->setIndices(nullptr, 0);
  }
  forgetStageTextures();
  releaseMeshBuffers();
  deleteShaders();
  releaseStagingSurfaces();
  releaseRenderTargets();
  releaseCachedTextures();
  releaseDynamicBuffers();
}

}  // namespace dx8

using namespace dx8;

// ---------------------------------------------------------------- start-up and cards

int32_t APIDLLinit(void* window, const SDriverInitBlock* block) {
  APIDLLkill();
  if (block) {
    gBlock = *block;
    gHaveBlock = true;
    gDriverPlatform = block->platform;
    gUseAGPFlag = block->useAGPFlag;
  }
  const DeviceHost host = deviceHost();
  Direct3D* d3d = createDirect3D8(kSdkVersion, host);
  if (!d3d) return 0;
  gCardCount = 0;
  const uint32_t adapters = d3d->adapterCount();
  for (uint32_t i = 0; i < adapters && i < uint32_t(kMaxCards); ++i) {
    SCard& card = gCards[i];
    AdapterIdentifier id;
    if (d3d->adapterIdentifier(i, kEnumNoWhqlLevel, id) == kOk) {
      copyText(card.name, id.driver);
      copyText(card.description, id.description);
      card.vendorId = int32_t(id.vendorId);
      card.deviceId = int32_t(id.deviceId);
      std::memcpy(card.identifier, id.deviceIdentifier, sizeof card.identifier);
    } else {
      copyText(card.name, "BOGUS ENTRY");
      copyText(card.description, "BOGUS ENTRY");
      card.vendorId = card.deviceId = 0;
      std::memset(card.identifier, 0, sizeof card.identifier);
    }
    ++gCardCount;
  }
  gWindow = window;
  d3d->release();
  return 1;
}

int32_t APIDLLkill() {
  unlockFrameIfLocked();
  releaseDeviceResources();
  releaseDevice();
  releaseObject();
  gInScene = false;
  return 1;
}

int32_t APIDLLselectCard(int32_t index) {
  gSelectedCard = index;
  return APIDLLinit(gWindow, gHaveBlock ? &gBlock : nullptr);
}

int32_t APIDLLbuildCardList(int32_t* count, const char** names, const char** descriptions, int32_t* vendorIds,
                            int32_t* deviceIds) {
  if (count) *count = gCardCount;
  for (int32_t i = 0; i < gCardCount; ++i) {
    if (names) names[i] = gCards[i].name;
    if (descriptions) descriptions[i] = gCards[i].description;
    if (vendorIds) vendorIds[i] = gCards[i].vendorId;
    if (deviceIds) deviceIds[i] = gCards[i].deviceId;
  }
  return 1;
}

int32_t APIDLLgetVideoMemory(int32_t* total, int32_t* second, int32_t* third) {
  if (!total || !second || !third) return 0;
  *total = int32_t(gTextureMemory > 0x7FFFFFFF ? 0x7FFFFFFF : gTextureMemory);
  *second = 0;
  *third = 0;
  return 1;
}

// ---------------------------------------------------------------- the video mode

int32_t APIDLLsetVideoMode2(int32_t width, int32_t height, int32_t bitsPerPixel, uint8_t** rowTable) {
  unlockFrameIfLocked();
  gWidth = width;
  gHeight = height;
  gBitsPerPixel = bitsPerPixel;
  forgetLastFlags();

  readRenderSettings();
  // Without hardware transform the depth buffer is always an ordinary Z-buffer.
  gDepthMode = kHardwareTransform && gSettings.useWBuffer ? 2 : 1;

  gRowTable = rowTable;
  gSavedRowCount = 0;
  if (rowTable)
    for (int32_t y = 0; y < height && y < kMaxSavedRows; ++y) gSavedRows[gSavedRowCount++] = rowTable[y];

  // A device of an earlier mode goes with its resources.
  releaseDeviceResources();
  releaseDevice();
  releaseObject();
  gD3D = createDirect3D8(kSdkVersion, deviceHost());
  if (!gD3D) driverFatal("Can't create D3D8 object");
  // A card that is no longer there gives way to the first.
  const uint32_t adapter =
      gSelectedCard >= 0 && uint32_t(gSelectedCard) < gD3D->adapterCount() ? uint32_t(gSelectedCard) : 0;
  // A card that gives no capabilities is taken as one without any: the
  // device made on it draws with the fixed-function pipeline.
  if (gD3D->getDeviceCaps(adapter, kDeviceHardware, gCaps) != kOk) gCaps = DeviceCaps{};

  // The display format.
  const bool windowed = gSettings.windowMode != 0;
  DisplayMode mode;
  if (windowed) {
    checkResult(gD3D->adapterDisplayMode(adapter, mode), "Can't get display mode for window mode");
    // The game draws into the locked frame in the mode's depth.
    if (bitsPerPixel == 16) mode.format = kFormatR5G6B5;
  } else {
    bool found = false;
    const uint32_t modes = gD3D->adapterModeCount(adapter);
    for (uint32_t i = 0; i < modes && !found; ++i) {
      DisplayMode m;
      checkResult(gD3D->enumAdapterModes(adapter, i, m), "Error enumerating modes");
      if (m.width != uint32_t(width) || m.height != uint32_t(height)) continue;
      const bool formatFits = bitsPerPixel == 16 ? m.format == kFormatR5G6B5
                                                 : m.format == kFormatR8G8B8 || m.format == kFormatA8R8G8B8 ||
                                                       m.format == kFormatX8R8G8B8;
      if (formatFits) {
        mode = m;
        found = true;
      }
    }
    if (!found) driverFatal("Can't find valid video mode");
  }

  // The depth format.
  Format depth = kFormatD16;
  if (bitsPerPixel != 16) {
    depth = kFormatUnknown;
    for (Format f : {kFormatD32, kFormatD24S8, kFormatD16})
      if (depth == kFormatUnknown &&
          gD3D->checkDeviceFormat(adapter, kDeviceHardware, mode.format, kUsageDepthStencil, kResourceSurface, f) == kOk)
        depth = f;
    if (depth == kFormatUnknown) driverFatal("Can't find a Z buffer format");
  }
  gDepthFormat = depth;
  gBackBufferFormat = mode.format;

  PresentParameters& p = gPresent;
  p = PresentParameters{};
  p.backBufferWidth = windowed ? 0 : uint32_t(width);
  p.backBufferHeight = windowed ? 0 : uint32_t(height);
  p.backBufferFormat = mode.format;
  p.backBufferCount = windowed ? 1 : 2;
  p.multiSampleType = 0;
  p.swapEffect = windowed ? kSwapCopy : kSwapFlip;
  p.deviceWindow = gWindow;
  p.windowed = windowed;
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = depth;
  p.flags = kPresentFlagLockableBackBuffer;
  p.fullScreenRefreshRate = windowed ? 0 : mode.refreshRate;
  p.fullScreenPresentationInterval = windowed ? kPresentIntervalDefault : kPresentIntervalImmediate;

  if (kHardwareTransform) {
    // A device without vertex or pixel shaders draws with the fixed-function pipeline.
    gFixedFunction = gSettings.useFixedFunctionPipe != 0 || shaderMajorVersion(gCaps.vertexShaderVersion) == 0 ||
                     shaderMajorVersion(gCaps.pixelShaderVersion) == 0;
    if (gFixedFunction) gCaps.vertexShaderVersion = gCaps.pixelShaderVersion = 0;
    const uint32_t flags = kCreateHardwareVertexProcessing | kCreateFpuPreserve;
    if (gD3D->createDevice(adapter, kDeviceHardware, gWindow, flags, p, &gDevice) != kOk) {
      p.backBufferCount = 1;
      if (gD3D->createDevice(adapter, kDeviceHardware, gWindow, flags, p, &gDevice) != kOk)
        driverFatal(
            "Cannot create hardware vertex processing device.  Please check with your hardware manufacturer to make "
            "sure that your video card indeed has hardware vertex processing.");
    }
  } else {
    gFixedFunction = gSettings.useFixedFunctionPipe != 0;
    const uint32_t flags = kCreateSoftwareVertexProcessing | kCreateFpuPreserve;
    if (gD3D->createDevice(adapter, kDeviceHardware, gWindow, flags, p, &gDevice) != kOk)
      driverFatal(
          "Unable to create software vertex processing device.  If you see this message, you need an updated video "
          "driver from your video card manufacturer.");
  }
  gTextureMemory = gDevice->availableTextureMemory();
  createDeviceResources();
  // The pointer goes to the frame's last pixel and out of sight.
  if (gDriverPlatform && gDriverPlatform->moveCursor) gDriverPlatform->moveCursor(width - 1, height - 1);
  if (gDriverPlatform && gDriverPlatform->showCursor) gDriverPlatform->showCursor(0);
  for (int i = 0; i < 3; ++i) {
    APIDLLclear();
    APIDLLtoggle();
  }
  return 1;
}

int32_t APIDLLrestoreVideoMode() {
  unlockFrameIfLocked();
  releaseDeviceResources();
  if (gDevice) gDevice->reset(gPresent);
  releaseDevice();
  gInScene = false;
  if (gDriverPlatform && gDriverPlatform->showCursor) gDriverPlatform->showCursor(1);
  return 1;
}

int32_t APIDLLvideoSave() {
  unlockFrameIfLocked();
  releaseDeviceResources();
  return 1;
}

int32_t APIDLLvideoRestore() {
  if (!gDevice) return 0;
  checkResult(gDevice->reset(gPresent), "Can't reset the device");
  gInScene = false;
  createDeviceResources();
  return 1;
}

// ---------------------------------------------------------------- frames

int32_t APIDLLbeginScene() {
  if (gInScene || !gDevice || gDevice->beginScene() != kOk) return 0;
  gInScene = true;
  return 1;
}

int32_t APIDLLendScene() {
  if (!gInScene || !gDevice) return 0;
  gInScene = false;
  return gDevice->endScene() == kOk ? 1 : 0;
}

int32_t APIDLLtoggle() {
  if (!gDevice) return 0;
  checkResult(gDevice->present(nullptr, nullptr, nullptr, nullptr), "Can't present the back buffer");
  return 1;
}

int32_t APIDLLclear() {
  if (!gDevice) return 0;
  checkResult(gDevice->clear(0, nullptr, kClearTarget, 0x00000000, 1.0f, 0), "Clear failed");
  return 1;
}

int32_t APIDLLclearZBuffer() {
  if (!gDevice) return 0;
  checkResult(gDevice->clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), "Unable to clear Z buffer");
  return 1;
}

int32_t APIDLLlockFrame() {
  if (gInScene) APIDLLendScene();
  if (gFrameLocked) return 1;
  if (!gDevice) return 0;
  Surface* target = nullptr;
  if (gDevice->getRenderTarget(&target) != kOk || !target) return 0;
  LockedRect locked;
  if (target->lockRect(locked, nullptr, kLockNoSysLock) != kOk) {
    target->release();
    return 0;
  }
  gLockedSurface = target;
  gFrameLocked = true;
  // The game's software drawing goes into the back buffer's rows.
  if (gRowTable)
    for (int32_t y = 0; y < gSavedRowCount && uint32_t(y) < target->height(); ++y)
      gRowTable[y] = static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch);
  return 1;
}

int32_t APIDLLunlockFrame() {
  if (!gFrameLocked) return 0;
  gFrameLocked = false;
  if (gRowTable)
    for (int32_t y = 0; y < gSavedRowCount; ++y) gRowTable[y] = gSavedRows[y];
  Surface* target = gLockedSurface;
  gLockedSurface = nullptr;
  if (target) {
    checkResult(target->unlockRect(), "Cannot unlock back buffer");
    target->release();
  }
  return 1;
}

int32_t APIDLLsetColorTable16(const uint8_t* palette, uint16_t* table) {
  // Shift, scale and loss of red, green and blue in a screen pixel.
  const bool sixteen = gBitsPerPixel == 16;
  const int32_t values[9] = {sixteen ? 11 : 16, sixteen ? 8 : 1, sixteen ? 3 : 0,
                             sixteen ? 5 : 8,   sixteen ? 4 : 1, sixteen ? 2 : 0,
                             0,                 sixteen ? 8 : 1, sixteen ? 3 : 0};
  int32_t* const targets[9] = {gBlock.redShift,   gBlock.redScale,   gBlock.redLoss,
                               gBlock.greenShift, gBlock.greenScale, gBlock.greenLoss,
                               gBlock.blueShift,  gBlock.blueScale,  gBlock.blueLoss};
  for (int i = 0; i < 9; ++i)
    if (targets[i]) *targets[i] = values[i];
  if (palette && table) {
    for (int i = 0; i < 256; ++i) {
      const uint32_t r = palette[i * 3], g = palette[i * 3 + 1], b = palette[i * 3 + 2];
      table[i] = uint16_t((r / uint32_t(values[1])) << values[0] | (g / uint32_t(values[4])) << values[3] |
                          (b / uint32_t(values[7])) << values[6]);
    }
  }
  return 1;
}
