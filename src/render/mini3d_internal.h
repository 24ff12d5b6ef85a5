// Module state of the 3D front end, shared by its source files (camera,
// vertex blocks, render state, draw lists, lights, picking and render
// targets). Nothing outside src/render/mini3d*.cpp, vertex_blocks.cpp,
// render_state.cpp, poly_lists.cpp, lights.cpp, picking.cpp and
// render_target.cpp (and their tests) includes this.
#pragma once

#include <cstdint>

#include "drivers/common/driver_interface.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/soft_raster.h"

namespace mini3d {

// Camera and projection.
struct SCamera {
  CVector position;
  CVector angles;
  float zoom = 1.0f;
  float scaleX = 1.0f, scaleY = 1.0f;  // projection scales folded into R
  float invScaleX = 1.0f, invScaleY = 1.0f;
  float inverse[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // inverse of the scaled camera rotation
  float nearZ = 1.0f;
  float farZ = 1600.0f;
  int32_t orthographic = 0;
};

// Viewport in screen pixels (already multiplied by the resolution factor):
// the rectangle names its corner pixels, and the picture spans them to their
// far edges, right - left + 1 pixels across and bottom - top + 1 down.
struct SViewport {
  float left = 0.0f, top = 0.0f, right = 639.0f, bottom = 479.0f;
  float halfWidth = 320.0f;
  float negHalfHeight = -240.0f;
  float centreX = 320.0f, centreY = 240.0f;
};

// Render state.
struct SRenderState {
  uint32_t depthBits = 0xC0;   // depth test | depth write
  uint32_t baseFlags = 0x205;  // textured | 0x004 | 0x200
  float fogRed = 0.0f, fogGreen = 0.0f, fogBlue = 0.0f;
  float fogStart = 0.0f, fogEnd = 1600.0f, fogScale = 1.0f / 1600.0f;
  uint32_t softwareFogColour = 0;
  int32_t destBlend = 0;
  int32_t alphaRef = 0;
  int32_t clipMask = 0;
  int32_t multiTextureBlend = 0;
  float red = 1.0f, green = 1.0f, blue = 1.0f;
  uint32_t packedColour = 0xFFFFFFFF;
  float depth2D = 3.0f;
  int32_t lastDriverTextureHandle = 0;  // highest handle the driver handed out
};

// Lights.
struct SLightState {
  float ambient = 0.5f;
  float diffuse = 1.0f, specular = 1.0f, power = 0.0f;
  float red = 1.0f, green = 1.0f, blue = 1.0f;
  SDynamicLight lights[kMaxDynamicLights] = {};
  uint8_t enabled[kMaxDynamicLights] = {};
  int32_t count = 0;
  float objectToWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// User clip plane.
struct SUserClip {
  float plane[4] = {0, 0, 0, 0};
  int32_t enabled = 0;
};

extern SCamera gCamera;
extern SViewport gViewport;
extern SViewTransform gStack[kMini3DStackDepth];
extern int32_t gStackDepth;
extern SViewTransform* gCurrent;
extern SRenderState gState;
extern SLightState gLights;
extern SUserClip gUserClip;

// A level limited to 0..1; anything that is not a number counts as 0.
inline float unitClamp(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// True when a call goes to the driver: the entry is filled and the driver active.
template <typename Entry>
inline bool driverHas(Entry entry) {
  return entry != nullptr && gDriverActive;
}

// Rebuilds M of a record from R and T and the current scales.
void rebuildMatrix(SViewTransform& record);
// The view the software clipper and projection use.
SRasterView rasterView();
// Sets the span state of the pixel routines for the next software draw.
void setSpanState(uint32_t flags);
// Frees the software vertex list and the user-clip buffers.
void freeListBuffers();
// Sets up the start state (the static construction's defaults).
void resetModuleState();

}  // namespace mini3d
