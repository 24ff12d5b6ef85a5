// The Direct3D drivers' render targets, optimised meshes and stencil:
// cube maps and square render textures that the game draws into and then
// selects as textures; meshes whose vertices (and bump basis vectors) stay
// in static device buffers from frame to frame; and the stencil operations
// of stencil-based effects. fwrdx8 has no render targets (their counts are
// 0) and exports neither meshes nor stencil.
#include <cstring>

#include "drivers/dx8/dx8_driver_internal.h"

namespace dx8 {

namespace {

constexpr int32_t kMaxTargets = 16;  // the most render.ini may ask for of each kind
constexpr int32_t kMeshHandles = 1023;

CubeTexture* gCubeMaps[kMaxTargets] = {};
Texture* gRenderTextures[kMaxTargets] = {};
Surface* gCubeMapDepth = nullptr;
Surface* gRenderTextureDepth = nullptr;
// The target and depth surface to go back to while a texture is drawn into.
Surface* gSavedTarget = nullptr;
Surface* gSavedDepth = nullptr;
int32_t gCubeFace = -1;  // of the last APIDLLbeginCubeMapRender

// One optimised mesh. A record is in use from its allocation to its
// release by the game; its buffers go with every release of the device's
// resources and are made again at its next draw.
struct SMesh {
  bool used = false;
  int32_t vertexCount = 0;
  int32_t value = 0;  // the caller's, kept with the record
  VertexBuffer* vertices = nullptr;
  VertexBuffer* basis = nullptr;
};
SMesh gMeshes[kMeshHandles + 1];  // record h for handle h; 0 names none

template <typename T>
void release(T*& resource) {
  if (resource) resource->release();
  resource = nullptr;
}

void targetBox(const char* text) {
  if (gDriverPlatform && gDriverPlatform->errorBox) gDriverPlatform->errorBox(text, "DX8 Error");
}

// Remembers the target and depth surface drawn into now (unless a texture
// is being drawn into already), then draws into the surface.
void drawInto(Surface* target, Surface* depth) {
  if (!gSavedTarget) {
    checkResult(gDevice->getRenderTarget(&gSavedTarget), "Get the render target");
    if (gDevice->getDepthStencilSurface(&gSavedDepth) != kOk) gSavedDepth = nullptr;
  }
  checkResult(gDevice->setRenderTarget(target, depth), "Set the render target");
}

// Back to the remembered target.
void drawIntoSaved() {
  if (!gSavedTarget) return;
  checkResult(gDevice->setRenderTarget(gSavedTarget, gSavedDepth), "Set the render target");
  release(gSavedTarget);
  release(gSavedDepth);
}

void releaseMesh(SMesh& m) {
  if (gDevice && (m.vertices || m.basis)) {
    // The device lets go of the buffers before they are released.
    gDevice->setStreamSource(0, nullptr, 0);
    gDevice->setStreamSource(1, nullptr, 0);
  }
  release(m.vertices);
  release(m.basis);
}

}  // namespace

void createRenderTargets() {
  SRenderSettings& s = gSettings;
  for (int32_t i = 0; i < s.cubeMapCount; ++i) {
    if (gDevice->createCubeTexture(uint32_t(s.cubeMapSize), 1, kUsageRenderTarget, gBackBufferFormat, kPoolDefault,
                                   &gCubeMaps[i]) != kOk) {
      gCubeMaps[i] = nullptr;
      targetBox("No cube map support detected");
      for (CubeTexture*& c : gCubeMaps) release(c);
      s.cubeMapCount = 0;
      break;
    }
  }
  for (int32_t i = 0; i < s.renderTextureCount; ++i) {
    if (gDevice->createTexture(uint32_t(s.renderTextureSize), uint32_t(s.renderTextureSize), 1, kUsageRenderTarget,
                               gBackBufferFormat, kPoolDefault, &gRenderTextures[i]) != kOk) {
      gRenderTextures[i] = nullptr;
      targetBox("Cannot create texture render target(s)");
      for (Texture*& t : gRenderTextures) release(t);
      s.renderTextureCount = 0;
      break;
    }
  }
  if (s.renderTextureCount > 0)
    checkResult(gDevice->createDepthStencilSurface(uint32_t(s.renderTextureSize), uint32_t(s.renderTextureSize),
                                                   gDepthFormat, 0, &gRenderTextureDepth),
                "Can't create render texture ZB");
  if (s.cubeMapCount > 0)
    checkResult(gDevice->createDepthStencilSurface(uint32_t(s.cubeMapSize), uint32_t(s.cubeMapSize), gDepthFormat, 0,
                                                   &gCubeMapDepth),
                "Can't create cube texture ZB");
  gCubeFace = -1;
}

void releaseRenderTargets() {
  // A texture still being drawn into gives the device its own target back first.
  if (gDevice) drawIntoSaved();
  release(gSavedTarget);
  release(gSavedDepth);
  for (CubeTexture*& c : gCubeMaps) release(c);
  for (Texture*& t : gRenderTextures) release(t);
  release(gRenderTextureDepth);
  release(gCubeMapDepth);
  gCubeFace = -1;
}

void releaseMeshBuffers() {
  for (SMesh& m : gMeshes) releaseMesh(m);
}

}  // namespace dx8

using namespace dx8;

// ---------------------------------------------------------------- cube maps and render textures

int32_t APIDLLbeginCubeMapRender(int32_t cube, int32_t face) {
  if (!gDevice || cube < 0 || cube >= gSettings.cubeMapCount || !gCubeMaps[cube] || face < 0 || face > 5) return 0;
  Surface* surface = nullptr;
  checkResult(gCubeMaps[cube]->getCubeMapSurface(CubeFace(face), 0, &surface), "Get the cube map face");
  drawInto(surface, gCubeMapDepth);
  surface->release();
  gCubeFace = face;
  return 1;
}

int32_t APIDLLendCubeMapRender() {
  // The faces are drawn 0 to 5 in turn: only the last goes back to the screen.
  if (gDevice && gCubeFace == 5) drawIntoSaved();
  return 1;
}

int32_t APIDLLselectCubeTexture(int32_t cube, int32_t slot) {
  if (cube < 0 || cube >= gSettings.cubeMapCount || !setSlotTexture(slot, gCubeMaps[cube])) return 0;
  return 1;
}

int32_t APIDLLbeginRenderToTexture(int32_t index) {
  if (!gDevice || index < 0 || index >= gSettings.renderTextureCount || !gRenderTextures[index]) return 0;
  Surface* surface = nullptr;
  checkResult(gRenderTextures[index]->getSurfaceLevel(0, &surface), "Get the render texture's surface");
  drawInto(surface, gRenderTextureDepth);
  surface->release();
  return 1;
}

int32_t APIDLLendRenderToTexture() {
  if (gDevice) drawIntoSaved();
  return 1;
}

int32_t APIDLLselectRenderTexture(int32_t index) {
  if (index < 0 || index >= gSettings.renderTextureCount || !setSlotTexture(0, gRenderTextures[index])) return 0;
  return 1;
}

#ifndef DC_DX8_SOFTWARE_VERTEX_PROCESSING

namespace {

enum : int32_t { kUploadedVertices = 0x1, kUploadedBasis = 0x4 };

// Fills a whole static buffer with count records of size bytes.
void upload(VertexBuffer* buffer, const void* records, int32_t count, uint32_t size, const char* lockStep,
            const char* unlockStep) {
  uint8_t* data = nullptr;
  checkResult(buffer->lock(0, 0, &data, kLockNoSysLock), lockStep);
  std::memcpy(data, records, size_t(count) * size);
  checkResult(buffer->unlock(), unlockStep);
}

uint32_t bufferLength(int32_t count, uint32_t size) {
  const uint64_t bytes = uint64_t(uint32_t(count)) * size;
  return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes);
}

bool stencilAvailable() { return hasStencil(gDepthFormat); }

void setRenderState(RenderState state, uint32_t value) {
  if (gDevice) gDevice->setRenderState(state, value);
}

}  // namespace

// ---------------------------------------------------------------- optimised meshes

int32_t APIDLLallocOptimizedMesh(int32_t vertexCount, int32_t kind, int32_t value, int32_t withBasis) {
  if (kind != 1 || !gDevice || vertexCount <= 0) return 0;
  int32_t handle = 1;
  while (handle <= kMeshHandles && gMeshes[handle].used) ++handle;
  if (handle > kMeshHandles) return 0;
  SMesh& m = gMeshes[handle];
  m = SMesh{};
  m.used = true;
  m.vertexCount = vertexCount;
  m.value = value;
  checkResult(gDevice->createVertexBuffer(bufferLength(vertexCount, 32), kUsageWriteOnly, kFormatSVertex,
                                          kPoolDefault, &m.vertices),
              "allocOptimizedMesh: Unable to create a SVertex buffer");
  if (withBasis && !gFixedFunction)
    checkResult(gDevice->createVertexBuffer(bufferLength(vertexCount, 24), kUsageWriteOnly, 0, kPoolDefault, &m.basis),
                "allocOptimizedMesh: Unable to create a basis vectors buffer");
  return handle;
}

int32_t APIDLLfreeOptimizedMesh(int32_t handle) {
  // Handles name records 1 to 1023; anything else is a fault of the caller's.
  if (handle < 0 || handle > kMeshHandles) driverFatal("freeOptimizedMesh - Freeing handle : %d", handle);
  if (handle == 0) return 0;
  releaseMesh(gMeshes[handle]);
  gMeshes[handle] = SMesh{};
  return 1;
}

int32_t APIDLLrenderOptimizedMesh(int32_t* handle, int32_t* uploadState, const SVertex* vertices, int32_t vertexCount,
                                  const uint16_t* indices, int32_t triangleCount, const SUVBasisVectors* basis,
                                  uint32_t flags) {
  if (!handle || !uploadState) return 0;
  if (*handle == 0) return APIDLLpolyList(vertices, vertexCount, indices, triangleCount, flags);
  if (!gDevice || *handle < 1 || *handle > kMeshHandles || !gMeshes[*handle].used) return 0;
  SMesh& m = gMeshes[*handle];
  // The mesh's buffers hold the vertex count it was allocated with: no more.
  if (vertexCount > m.vertexCount || !drawable(vertices, vertexCount, indices, triangleCount)) return 0;
  if (!m.vertices) {
    // Lost with the device's resources: made again and filled again.
    checkResult(gDevice->createVertexBuffer(bufferLength(m.vertexCount, 32), kUsageWriteOnly, kFormatSVertex,
                                            kPoolManaged, &m.vertices),
                "renderOptimizedMesh: Unable to create a SVertex buffer");
    if (basis && !gFixedFunction)
      checkResult(gDevice->createVertexBuffer(bufferLength(m.vertexCount, 24), kUsageWriteOnly, 0, kPoolDefault,
                                              &m.basis),
                  "renderOptimizedMesh: Unable to create a SUVBasisVectors buffer");
    *uploadState = 0;
  }
  if (!(*uploadState & kUploadedVertices)) {
    upload(m.vertices, vertices, vertexCount, 32, "Lock optimized mesh vertex buffer",
           "Unlock optimized mesh vertex buffer");
    *uploadState |= kUploadedVertices;
  }
  if (basis && !(*uploadState & kUploadedBasis) && m.basis) {
    upload(m.basis, basis, vertexCount, 24, "Lock optimized mesh basis vectors buffer",
           "Unlock optimized mesh basis vectors buffer");
    *uploadState |= kUploadedBasis;
  }
  if (!gInScene) return 1;

  // The bump types need the basis vectors; without them the mesh (and every
  // draw after it, until the game sets another type) is drawn plain.
  const int32_t type = blendType();
  const bool bump = type == kBlendBump || type == kBlendBumpSpecular || type == kBlendBumpCubeReflection;
  if (bump && !m.basis) setBlendType(kBlendPlain);
  applyPolygonFlags(flags);
  applyCullMode();
  applyLighting(lightingEnabled());
  appendIndices(indices, triangleCount);
  checkResult(gDevice->setStreamSource(0, m.vertices, 32), "Can't set stream source to SVertex buffer");
  if (bump && m.basis)
    checkResult(gDevice->setStreamSource(1, m.basis, 24), "Can't set stream source to basis vectors buffer");
  checkResult(gDevice->setIndices(indexBuffer(), 0), "Can't set index source");
  setShaders(EDrawKind::optimizedMesh, blendType(), flags);
  uploadShaderConstants(flags);
  checkResult(gDevice->drawIndexedPrimitive(kPrimitiveTriangleList, 0, uint32_t(vertexCount),
                                            uint32_t(trianglePosition()) * 3, uint32_t(triangleCount)),
              "DrawIndexedPrimitive SVertex failed");
  advanceTriangles(triangleCount);
  return 1;
}

// ---------------------------------------------------------------- stencil

// Without stencil bits in the depth format there is no stencil: the entries
// say so (0) and change nothing, so that depth writes stay as the polygon
// flags set them.

int32_t APIDLLsetStencilEnable(int32_t on) {
  if (!gDevice || !stencilAvailable()) return 0;
  setStencilActive(on != 0);
  setRenderState(kRsStencilEnable, on ? 1 : 0);
  setRenderState(kRsZEnable, kZBufferOn);
  if (on) {
    setRenderState(kRsZWriteEnable, 0);
  } else {
    setRenderState(kRsZWriteEnable, 1);
    setRenderState(kRsZFunc, kCmpLessEqual);
  }
  return 1;
}

int32_t APIDLLsetStencilPass(int32_t type) {
  if (!gDevice || !stencilAvailable()) return 0;
  static const struct {
    uint32_t operation, compare;
  } kPasses[] = {{kStencilDecrement, kCmpLessEqual},
                 {kStencilIncrement, kCmpLessEqual},
                 {kStencilIncrement, kCmpGreaterEqual},
                 {kStencilDecrement, kCmpGreaterEqual}};
  if (type < 0 || type > 3) return 1;
  setRenderState(kRsStencilPass, kPasses[type].operation);
  setRenderState(kRsZFunc, kPasses[type].compare);
  return 1;
}

int32_t APIDLLsetStencilFunc(int32_t always) {
  if (!gDevice || !stencilAvailable()) return 0;
  setRenderState(kRsStencilFunc, always ? kCmpAlways : kCmpLessEqual);
  return 1;
}

#endif
