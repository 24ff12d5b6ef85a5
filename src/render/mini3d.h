// The 3D front end: the game's single entry to 3D drawing. It keeps the
// camera, projection and viewport, a stack of object transforms, the render
// state, the lights and the current colour, and turns every draw request
// either into calls of the bound renderer driver (driver_binding.h) or into
// its own transformation, lighting, fog, clipping and projection, handed to
// the software rasteriser (soft_raster.h) that draws into the screen's frame
// and depth buffers. It also hands out the 32-byte aligned vertex blocks that
// modules reserve at start-up, answers where points land on the screen and
// what lies under a screen position, and renders into driver textures, cube
// maps and callers' bitmaps.
//
// Conventions: row vectors. A point v in the current object's coordinates is
// in camera space at c = (v - T) x R; camera x points right, y up, z forward.
// The projection's x and y scales are folded into R, so the view frustum's
// side planes are x = +-z and y = +-z. Main thread only.
#pragma once

#include <cstdint>

#include "drivers/common/driver_interface.h"
#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"

struct STextureRef;
struct SCompactTextureRef;
struct SRayHit;      // picking.h
struct SRasterView;  // soft_raster.h

// One level of the transform stack.
struct SViewTransform {
  float R[9];   // object-to-camera rotation with the x column times the x scale, the y column times the y scale
  float T[3];   // the eye position in the object's own coordinates
  float L[3];   // the directional light (direction times intensity) in the object's coordinates
  float M[16];  // object-to-camera matrix for the driver: unscaled rotation, translation in the fourth row
};

// A dynamic spot light. In light space z runs along the light's axis; the
// cone is -z < x < z, -z < y < z after the spread is applied.
struct SDynamicLight {
  float position[3];        // world coordinates
  float orientation[9];     // rotation of the light's angles, first two columns times the spread
  float worldToLight[16];   // row vectors: rows 0..2 the rotation rows, row 3 -(position x columns)
  float objectToLight[16];  // the drawn object's object-to-world times worldToLight
  float range;              // distance at which the light ends
  float inverseRange;
  float spread;  // the cone's half-angle has tangent 1 / spread
  float red, green, blue;
};

constexpr int kMini3DStackDepth = 10;  // transform records, the base included
constexpr int kMaxDynamicLights = 50;
constexpr int kMaxVertexBlockCount = 500000;  // vertices in one block
constexpr int kScratchVertexCount = 1024;     // vertices in gScratchVertices
constexpr int kMaxListVertices = 10000;       // vertices in one software-path draw

// The shared scratch block of kScratchVertexCount 32-byte vertices that UI
// and world modules fill and draw within one call.
extern void* gScratchVertices;

class CMini3D {
 public:
  // ---- life cycle and frame
  // Reserves the scratch block; 1.
  static int init();
  // Returns the scratch block and frees the software vertex and clip buffers.
  static void kill();
  // Switches the screen to the renderer driver's mode and empties the texture cache; 1.
  static int enableAcceleration();
  static void disableAcceleration();
  // Scene brackets of the driver (nothing without an active driver).
  static void beginScene();
  static void endScene();
  // Presents the frame and starts the 2D depth again at 3.0.
  static void toggle();
  // Lends the driver's frame to software drawing / takes it back.
  static int lockFrame();
  static int unlockFrame();
  // Clears the frame / the depth buffer (driver or software).
  static void clear();
  static void clearZBuffer();

  // ---- camera and projection
  static void setCameraPosition(const CVector& position);
  static void setZoom(float zoom);
  // zoom = value / 18, and back.
  static void setZoomScaled(float value);
  static float getZoomScaled();
  // Camera matrix from angles (pitch, heading, roll) / from a rotation whose
  // columns are the camera axes. Set the viewport and zoom first.
  static void setCameraMatrix(const CVector& angles);
  static void setCameraFromMatrix(const CMatrix& matrix);
  // Places a world-aligned object whose origin is at origin.
  static void setPosition(const CVector& origin);
  static CVector getCameraPosition();
  static CVector getCameraAngles();
  static CVector getPosition();  // T of the current record
  // The 4x4 object-to-camera matrix of the current record.
  static const float* getTransform();
  // The whole current record (a copy can be pushed again with pushTransform).
  static const SViewTransform& currentTransform();
  static void setNearFar(float nearZ, float farZ);
  static void setOrthographic(int flag);

  // ---- viewport (inclusive pixels, in units of the resolution factor: the
  // picture covers the corner pixels whole)
  static void setViewport(float left, float top, float right, float bottom);
  static void getViewport(float* left, float* top, float* right, float* bottom);

  // ---- transform stack (at most kMini3DStackDepth - 1 pushes)
  // A child whose coordinates map into the parent's as matrix x v + pivot.
  static void pushMatrix(const CMatrix& matrix, const CVector& pivot);
  static void pushRotation(const CVector& angles, const CVector& pivot);
  static void pushTranslation(const CVector& pivot);
  static void pushTransform(const SViewTransform& record);
  static void pushCurrent();
  static void popMatrix();
  static void popTranslation();

  // ---- projection and visibility of points of the current object (picking.cpp)
  // The per-vertex step of the draw lists for one point.
  static void projectPoint(const CVector& point, STLVertex& work);
  // Side bits 1 (x > |z|), 2 (x < -|z|), 4 (y > |z|), 8 (y < -|z|) and 16 when
  // z < near; orthographic: the sides against the half viewport, 16 when z < 1.
  static int clipCode(const CVector& point);
  // The side bits, 16 when z <= near and 32 when z >= the fog end.
  static int fullClipCode(const CVector& point);
  // Camera z of a point.
  static float getDepth(const CVector& point);
  // Size on a 480-line screen of a sphere at point (the object's origin when null).
  static float projectedRadius(float radius, const CVector* point);
  static int isSphereVisible(const CVector& centre, float radius);
  static int isSphereVisibleFar(const CVector& centre, float radius);
  // 0 when the box lies outside one plane of the view; passes the guard-band
  // bits to an active driver's clipping switch.
  static int boxVisibility(const CVector& minimum, const CVector& maximum);
  // 16 when the point is at or behind the eye.
  static int isBehind(const CVector& point);
  static CVector transformDirection(const CVector& direction);

  // ---- screen to world
  // Unit world direction under a screen position (zero when degenerate).
  static CVector screenToRay(float screenX, float screenY);
  static CVector screenToWorld(float screenX, float screenY);
  static CVector unproject(float screenX, float screenY, float depth);
  static CVector cameraToWorld(const CVector& cameraPoint);
  static CVector cameraToWorldDirection(const CVector& cameraDirection);

  // ---- intersections (all in one space of the caller's choosing)
  // Distance along direction (in its lengths) to the front face of a, b, c,
  // kNoHit when missed or at or beyond maximum; hit may be null.
  static float rayTriangle(const CVector& origin, const CVector& direction, const SVertex& a, const SVertex& b,
                           const SVertex& c, SRayHit* hit, float maximum);
  // Fraction of segment at which origin + t x segment enters the box: 0 from
  // inside (normal opposite to the segment), kNoHit when it misses.
  static float segmentBox(const CVector& origin, const CVector& segment, const CVector& minimum, const CVector& maximum,
                          CVector* normal);

  // ---- vertex blocks of 32-byte vertices (1 .. kMaxVertexBlockCount), 32-byte aligned
  static void* alloc32(int count);
  static void free32(void* block);
  static void* realloc32(void* block, int count);

  // ---- draw lists (results: the driver's, or 1 when the game drew itself, 0 for nothing)
  static int polyList(const SVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount);
  static int polyListD3DL(const SLitVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount);
  // Pre-transformed vertices in overlay pixels.
  static int polyListD3DTL(const SD3DTLVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount);
  // Line strips and points.
  static void lineListD3DL(const SLitVertex* vertices, int count);
  static void lineListD3DTL(SD3DTLVertex* vertices, int count);
  static void dotListD3DL(const SLitVertex* vertices, int count);
  static void dotListD3DTL(SD3DTLVertex* vertices, int count);
  // A point of the current object into camera space, with its clip code
  // (kClipXAboveZ .. kClipBehind of fixed_point.h, in the word at offset 16)
  // and, when that is 0, its projection.
  static void transformVertex(const CVector& position, STLVertex& work);
  // As transformVertex, and the projection also of a point in front of the
  // camera beyond the view's sides (clip code of side bits only); false
  // when the point is behind the camera or unusable.
  static bool projectInFront(const CVector& position, STLVertex& work);
  // The user clip plane a x + b y + c z + d > 0 (world coordinates).
  static void setUserClipPlane(float a, float b, float c, float d);
  static void enableUserClip();
  static void disableUserClip();

  // ---- the software rasteriser: projected work vertices into the screen's
  // frame and depth buffers (soft_raster.cpp; culling modes kCullModeA .. kCullNone)
  // One projected triangle.
  static void rasteriseTriangle(const STLVertex& a, const STLVertex& b, const STLVertex& c, int cullingMode);
  // One projected convex polygon of count vertices in order.
  static void rasterisePolygon(const STLVertex* vertices, int count, int cullingMode);
  // Clips a polygon against the five view planes, projects and rasterises it;
  // fewer than 3 remaining vertices draw nothing.
  static void clipRasterisePolygon(const STLVertex* vertices, int count, int cullingMode, const SRasterView& view);

  // ---- lights
  static void setLightVector(const CVector& vector, float intensity);
  static void getLightVector(CVector* direction, float* intensity);
  static void setAmbientLight(float level);
  static void setLightConstants(float diffuse, float specular, float power);
  static void setLightColor(float red, float green, float blue);
  static void enableLighting(int on);
  static void resetDynamicLights();
  static void addDynamicLight(const CVector& position, const CVector& angles, float range, float spread, float red,
                              float green, float blue);
  // Enables only the lights whose cone holds a corner of the box (all lights for a null position).
  static void dynamicLightHint(const CVector* position, const CMatrix& orientation, const CVector& extents);
  // Carries the dynamic lights into the current object's coordinates.
  static void updateDynamicLights(int force);
  // Software lighting of one vertex: blue, green, red, alpha, each 0..1.
  static void lightVertex(const SVertex& vertex, float colour[4]);
  static int dynamicLightCount();

  // ---- render state
  static void setZBufferMode(uint32_t bits);
  static void setPolygonFlags(int32_t flags);  // -1 restores the default
  static uint32_t polygonFlags();              // the flag word of the next draw
  static void enableAlphaBlending();
  static void disableAlphaBlending();
  static void setSrcBlend(int type);
  static void setDestBlend(int type);
  static void setAlphaRef(int value);
  static int getAlphaRef();
  static void setOpacity(float level);
  static void setGloss(float level);
  static void enableCulling(int mode);
  static void enableClipping();
  static void disableClipping();
  static int getClipping();
  // Passes the current record's matrix, scales, light and eye to the driver.
  static void sendTransform();

  // ---- fog (colour 0..255, distances in feet)
  static void setFog(int red, int green, int blue, float start, float end);
  static void enableFog();
  static void disableFog();
  static uint32_t getFogColor();
  static float getFogEnd();
  static float fogFactor(const CVector& point);

  // ---- textures
  static void selectTexture(STextureRef& ref, int stage);
  static void selectTexture(SCompactTextureRef& ref, int stage);
  static void selectWhiteTexture(int stage);
  static void selectWhiteTexture();
  static void cacheTextureAtFullSize(STextureRef& ref, const char* name);
  static void reloadTexture(STextureRef& ref);
  static void updateTexture(STextureRef& ref, int size, uint8_t* pixels, uint8_t* palette, uint8_t* opacity);
  static void updateTextureBGRA(STextureRef& ref, int size, uint32_t* texels, int hasAlpha);
  static int setMultiTextureBlend(int type);
  static int multiTextureBlend();
  static void resetTextureCache();
  static int setTextureClamp(int clampU, int clampV, int slot);
  static int getTextureHandle();
  static int selectTextureByHandle(int handle, int slot);
  static int isTextureCached(const STextureRef& ref);

  // ---- render textures and cube maps (render_target.cpp)
  // The driver's result; 0 when it cannot render to a texture, and the caller then skips the effect.
  static int beginRenderToTexture(int index);
  static void endRenderToTexture();
  static int selectRenderTexture(int index);  // the driver's result or 0
  // gCubeMapRendering is set while a cube-map face is being rendered.
  static void beginCubeMapRender(int cube, int face);
  static void endCubeMapRender();
  static void selectCubeTexture(int cube, int slot);

  // ---- optimised meshes
  // Draws through the driver's mesh (handle and upload state owned by the
  // caller), through polyList when the handle is 0 or the driver has no
  // meshes, or into the memory target while one is set.
  static int renderOptimizedMesh(int32_t* handle, int32_t* uploadState, const SVertex* vertices, int vertexCount,
                                 const uint16_t* indices, int triangleCount, const SUVBasisVectors* basis);
  // Per-vertex texture-space U and V directions, perpendicular to each
  // vertex normal; the vertex count (0 for no output).
  static int computeUVBasisVectors(const SVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                                   SUVBasisVectors* basis);
  // The unit U and V directions of one triangle.
  static void triangleBasis(CVector* u, CVector* v, const SVertex& a, const SVertex& b, const SVertex& c);

  // ---- stencil: each returns the driver's answer, 0 when there is no stencil
  // to use (no driver with stencil entries, or a depth format without stencil bits)
  static int setStencilEnable(int on);
  static int setStencilPass(int type);
  static int setStencilFunc(int function);

  // ---- projected shadow texture
  // Stores the current object's object-to-world matrix times worldToLight
  // (4 x 4, row vectors) and passes it to the driver.
  static void setShadowProjection(const float* worldToLight, float nearZ, float farZ);

  // ---- memory targets (black silhouettes into width x height pixels)
  // 1 when set: the viewport becomes the bitmap and the screen's rows point
  // into it; 0 when the bitmap does not fit the row table or a target is set.
  static int beginMemoryTarget32(int width, int height, uint32_t* pixels, int orthographic);
  static int beginMemoryTarget8(int width, int height, uint8_t* pixels, int orthographic);
  // Puts the screen's rows back; the caller sets its viewport again.
  static void endMemoryTarget();

  // ---- colour (levels 0..1; packed 0xAARRGGBB with the opacity as alpha)
  static void setColorF(float red, float green, float blue);
  static void setColorAlphaF(float alpha, float red, float green, float blue);
  static void setColor(uint32_t rgb);
  static void setColorARGB(uint32_t argb);
  static uint32_t getColor();
  static void getColorF(float* alpha, float* red, float* green, float* blue);

  // ---- overlay drawing in overlay pixels, each primitive 0.01 nearer than the last
  static float next2DDepth();
  static void fillRect(int left, int top, int right, int bottom);
  static void drawPixel(int x, int y);
  static void drawHLine(int x1, int y, int x2);
  static void drawVLine(int x, int y1, int y2);
  static void drawRect(int left, int top, int right, int bottom);
  static void drawLine(int x1, int y1, int x2, int y2);

  // ---- state that other modules read or set directly
  static float resolutionFactor;  // viewport and overlay coordinates are multiplied by it
  static float opacity;           // 0..1
  static int32_t alphaBlendingEnabled;
  static int32_t fogEnabled;
  static int32_t cullingMode;  // 0, 1 or 2 (soft_raster.h)
  static int32_t lightingEnabled;
  static int32_t memoryTargetActive;  // drawing into a caller's bitmap
  // Statistics of the triangle draws (the race frame zeroes them each frame).
  static int32_t statListDraws;
  static int32_t statVertices;
  static int32_t statTriangles;
};
