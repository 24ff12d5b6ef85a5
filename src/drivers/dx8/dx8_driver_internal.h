// Shared between the parts of the Direct3D drivers: the device and its
// mode, the settings of ".\system\render.ini", the error report, and what
// each part offers the others.
//
// Both drivers are built from these sources: fwrdx8tl, whose device
// transforms and lights vertices with shaders (or the fixed-function
// pipeline), and fwrdx8 (DC_DX8_SOFTWARE_VERTEX_PROCESSING), for cards
// without hardware transform and lighting, which draws only the game's
// pre-transformed vertices: no shaders, render targets, optimised meshes,
// stencil, lights or transforms.
#pragma once

#include <cstdint>

#include "drivers/common/driver_common.h"
#include "platform/d3d8/d3d8.h"

namespace dx8 {

using namespace plat::d3d8;

#ifdef DC_DX8_SOFTWARE_VERTEX_PROCESSING
constexpr bool kHardwareTransform = false;
#else
constexpr bool kHardwareTransform = true;
#endif

// The vertex formats of the dynamic buffers (also the vertex shaders' stand-ins without shaders).
constexpr uint32_t kFormatSVertex = kFvfXyz | kFvfNormal | (1u << kFvfTexCountShift);
constexpr uint32_t kFormatLitVertex = kFvfXyz | kFvfDiffuse | (1u << kFvfTexCountShift);
constexpr uint32_t kFormatTLVertex = kFvfXyzRhw | kFvfDiffuse | kFvfSpecular | (1u << kFvfTexCountShift);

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
// Puts a texture (a render target's) into a slot; false for a slot outside 0..7.
bool setSlotTexture(int32_t slot, BaseTexture* texture);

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
// Lighting off, in every mode (pre-lit and pre-transformed draws).
void lightingOff();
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

// Sends the shader constants that changed since the last draw (shader mode only).
void uploadShaderConstants(uint32_t flags);
// The stencil switch (APIDLLsetStencilEnable): while on, the depth bits of the flags are not applied.
void setStencilActive(bool on);
// The blend type becomes type (the optimised meshes' fallback).
void setBlendType(int32_t type);
// The depth mode's Z-buffer state (1 Z, 2 W).
uint32_t depthBufferState();

// ---------------------------------------------------------------- shaders

enum EVertexShader {
  kVsDirLight,
  kVsTexGen,
  kVsCubic,
  kVsPreLit,
  kVsPreTex,
  kVsBump,
  kVsBumpSpec,
  kVsBumpCube,
  kVsBumpGen,
  kVsBumpSpecGen,
  kVsAlphaFog,
  kVsGloss,
  kVsShadowBackFace,
  kVertexShaderCount
};
enum EPixelShader {
  kPsDecal,
  kPsDecalKill,
  kPsBump,
  kPsBumpSpec,
  kPsBumpCube,
  kPsBumpSpecGen,
  kPsDetail,
  kPsGloss,
  kPixelShaderCount
};
enum class EDrawKind { polyList, preLit, optimizedMesh };

// Makes the shaders on the device, or takes their fixed-function stand-ins.
void createShaders();
void deleteShaders();
// Sets the vertex shader (or format) and, with shaders, the pixel shader for a draw.
void setShaders(EDrawKind kind, int32_t blendType, uint32_t flags);
// A pixel shader's handle (0 without shaders).
uint32_t pixelShader(EPixelShader shader);

// ---------------------------------------------------------------- drawing

void createDynamicBuffers();
void releaseDynamicBuffers();
// Appends a batch's indices to the index buffer at the triangle position;
// the draw that follows advances it (trianglePosition, advanceTriangles).
void appendIndices(const uint16_t* indices, int32_t triangleCount);
int32_t trianglePosition();
void advanceTriangles(int32_t triangleCount);
IndexBuffer* indexBuffer();
// Counts and indices a draw can use: every index names a vertex of the call.
bool drawable(const void* vertices, int32_t vertexCount, const uint16_t* indices, int32_t triangleCount);

// ---------------------------------------------------------------- render targets, meshes, stencil

// Cube maps and render textures with their depth surfaces (device set-up), and their release.
void createRenderTargets();
void releaseRenderTargets();
// The optimised meshes' device buffers (their records stay).
void releaseMeshBuffers();
// The mode's back-buffer and depth formats.
extern Format gBackBufferFormat;
extern Format gDepthFormat;

}  // namespace dx8
