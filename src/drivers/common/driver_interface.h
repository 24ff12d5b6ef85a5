// The renderer driver interface: the plain C entry points that every driver
// library exports under names beginning with APIDLL, their order in the
// game's table, and the records that cross the library boundary.
//
// The game loads one driver library at run time and resolves the names one
// by one into an SDriverTable. Every entry is called on the game's main
// thread; unless said otherwise an entry returns 1 when done and 0 when
// nothing was done. The records here hold fixed-width fields only, and the
// pointer-free ones have their sizes fixed below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------- records

// Untransformed vertex of APIDLLpolyList and of optimised meshes.
struct SVertex {
  float x, y, z;     // position in object space
  float nx, ny, nz;  // normal
  float u, v;        // texture coordinates
};

// Pre-lit input vertex of APIDLLpolyListD3DL.
struct SLitVertex {
  float x, y, z;
  uint32_t unused12;
  uint32_t color;  // 0xAARRGGBB
  uint32_t unused20;
  float u, v;
};

// Vertex of the Direct3D drivers' pre-lit buffers (a packed SLitVertex).
struct SDX8LVertex {
  float x, y, z;
  uint32_t color;  // 0xAARRGGBB
  float u, v;
};

// Transformed input vertex of APIDLLpolyListTL.
struct STLVertex {
  float x, y, z;         // camera-projected coordinates, depth in z
  float rhw;             // reciprocal w
  uint32_t unused16;
  float sx, sy;          // screen position in pixels
  float u, v;
  float b, g, r, a;      // colour, 0..1
  float fog;             // fog amount 0..1 (0 = no fog)
  float projectiveW;     // w of projected texture coordinates (polygon flag 0x400)
  uint32_t unused60;
};

// Pre-transformed vertex of the Direct3D drivers and of the point and line lists.
struct SD3DTLVertex {
  float sx, sy;        // screen position in pixels
  float z;             // depth 0..1
  float rhw;           // reciprocal w
  uint32_t diffuse;    // 0xAARRGGBB
  uint32_t specular;   // its alpha byte carries the fog factor (255 = no fog)
  float u, v;
};

// Texture-space directions at a vertex: the second vertex stream of
// bump-mapped optimised meshes.
struct SUVBasisVectors {
  float uDirection[3];
  float vDirection[3];
};

static_assert(sizeof(SVertex) == 32 && offsetof(SVertex, u) == 24);
static_assert(sizeof(SLitVertex) == 32 && offsetof(SLitVertex, color) == 16 && offsetof(SLitVertex, u) == 24);
static_assert(sizeof(SDX8LVertex) == 24 && offsetof(SDX8LVertex, u) == 16);
static_assert(sizeof(STLVertex) == 64 && offsetof(STLVertex, rhw) == 12 && offsetof(STLVertex, sx) == 20 &&
              offsetof(STLVertex, u) == 28 && offsetof(STLVertex, b) == 36 && offsetof(STLVertex, fog) == 52 &&
              offsetof(STLVertex, projectiveW) == 56);
static_assert(sizeof(SD3DTLVertex) == 32 && offsetof(SD3DTLVertex, diffuse) == 16 && offsetof(SD3DTLVertex, u) == 24);
static_assert(sizeof(SUVBasisVectors) == 24);

// The game's texture reference. A driver reads only the cache handle and the
// name, at the fixed places below (the game also passes compact references
// whose name field is shorter; the name is NUL-terminated in both).
struct STextureRef;
constexpr size_t kTextureRefHandleOffset = 4;  // int32: the game's texture-cache handle
constexpr size_t kTextureRefNameOffset = 8;    // char[64]: file name, NUL-terminated
constexpr size_t kTextureRefNameSize = 64;

// Polygon flags: one 32-bit word with every draw.
enum : uint32_t {
  kPolyTextured = 0x001,
  kPolyAlphaBlend = 0x002,
  kPolyFog = 0x008,
  kPolySourceAlpha = 0x020,
  kPolyDepthTest = 0x040,
  kPolyDepthWrite = 0x080,
  kPolyProjectedTexture = 0x400,
};

// Blend types of APIDLLsetMultiTextureBlend.
enum : int32_t {
  kBlendPlain = 0,
  kBlendBump = 1,
  kBlendBumpSpecular = 2,
  kBlendCubeReflection = 3,
  kBlendBumpCubeReflection = 4,
  kBlendAlphaFogLayer = 5,
  kBlendDetail = 6,
  kBlendGloss = 7,
  kBlendProjectedShadow = 8,
};

// What the game's platform layer does for a driver: the OpenGL context on the
// game's window, the cursor, files, the error box and the process exit.
// Steps of createGLContext, reported through its failedStep out-parameter.
enum : int32_t {
  kGLStepNone = 0,
  kGLStepFullScreen = 1,   // the display mode could not be changed
  kGLStepWindow = 2,       // the window is not there
  kGLStepPixelFormat = 3,  // the window cannot take the pixel format
  kGLStepContext = 4,      // the rendering context could not be made
};
struct SDriverPlatform {
  // 1 when an OpenGL library can be used with the game's window system.
  int32_t (*glAvailable)();
  // A current OpenGL context drawing into a width x height frame on the window
  // (colour and depth bits from bitsPerPixel); null on failure, with the step.
  void* (*createGLContext)(void* window, int32_t width, int32_t height, int32_t bitsPerPixel, int32_t fullScreen,
                           int32_t* failedStep);
  int32_t (*makeGLContextCurrent)(void* context);  // 1 when it is current
  void (*swapGLContext)(void* context);             // shows the finished frame
  void (*destroyGLContext)(void* context);          // also leaves full screen
  void (*showCursor)(int32_t show);
  FILE* (*openFile)(const char* programPath, const char* mode);  // a program path such as ".\system\render.ini"
  void (*errorBox)(const char* text, const char* title);
  void (*exitProcess)(int32_t code);  // does not return
  void (*moveCursor)(int32_t x, int32_t y);  // puts the pointer on a pixel of the game's window
};

// The block passed to APIDLLinit. The driver keeps a copy until the next
// APIDLLinit; the pointers stay valid as long.
struct SDriverInitBlock {
  int32_t* redShift;    // colour format of a screen pixel, filled by APIDLLsetColorTable16
  int32_t* redScale;
  int32_t* redLoss;
  int32_t* greenShift;
  int32_t* greenScale;
  int32_t* greenLoss;
  int32_t* blueShift;
  int32_t* blueScale;
  int32_t* blueLoss;
  int32_t* useAGPFlag;  // read at every texture creation: 0 = textures at half size
  int32_t* reserved;    // one zeroed word of the game's, read by no driver
  const SDriverPlatform* platform;
};

// ---------------------------------------------------------------- entry points

// One line per entry, in the game's table order:
//   X(slot, name, required, parameter list)
// Every entry returns int32_t. A driver exports the entries it implements; the
// game refuses a library that lacks any required one.
#define DC_APIDLL_ENTRIES(X)                                                                                     \
  X(0, APIDLLinit, 1, (void* window, const SDriverInitBlock* block))                                             \
  X(1, APIDLLkill, 1, ())                                                                                        \
  X(2, APIDLLtoggle, 1, ())                                                                                      \
  X(3, APIDLLisInWindowMode, 0, ())                                                                              \
  X(4, APIDLLtoggleWindowMode, 0, ())                                                                            \
  X(5, APIDLLlockFrameForScreenshot, 0, ())                                                                      \
  X(6, APIDLLsetDirtyRect, 0, (int32_t left, int32_t top, int32_t right, int32_t bottom))                        \
  X(7, APIDLLsetVideoMode2, 1, (int32_t width, int32_t height, int32_t bitsPerPixel, uint8_t** rowTable))       \
  X(8, APIDLLrestoreVideoMode, 1, ())                                                                            \
  X(9, APIDLLbeginScene, 1, ())                                                                                  \
  X(10, APIDLLendScene, 1, ())                                                                                   \
  X(11, APIDLLlockFrame, 1, ())                                                                                  \
  X(12, APIDLLunlockFrame, 1, ())                                                                                \
  X(13, APIDLLselectTexture, 1,                                                                                  \
    (const STextureRef* ref, int32_t size, const uint8_t* indices, const uint8_t* palette,                      \
     const uint8_t* opacity, int32_t slot))                                                                      \
  X(14, APIDLLupdateTexture, 1,                                                                                  \
    (const STextureRef* ref, int32_t size, const uint8_t* indices, const uint8_t* palette,                      \
     const uint8_t* opacity, int32_t slot))                                                                      \
  X(15, APIDLLselectTextureBGRA, 0,                                                                              \
    (const STextureRef* ref, int32_t size, const uint32_t* pixels, int32_t hasAlpha, int32_t slot))             \
  X(16, APIDLLupdateTextureBGRA, 0,                                                                              \
    (const STextureRef* ref, int32_t size, const uint32_t* pixels, int32_t hasAlpha, int32_t slot))             \
  X(17, APIDLLclear, 1, ())                                                                                      \
  X(18, APIDLLclearZBuffer, 1, ())                                                                               \
  X(19, APIDLLsetColorTable16, 1, (const uint8_t* palette, uint16_t* table))                                     \
  X(20, APIDLLgetVideoMemory, 0, (int32_t* total, int32_t* second, int32_t* third))                              \
  X(21, APIDLLselectCard, 1, (int32_t index))                                                                    \
  X(22, APIDLLbuildCardList, 1,                                                                                  \
    (int32_t* count, const char** names, const char** descriptions, int32_t* vendorIds, int32_t* deviceIds))    \
  X(23, APIDLLgetTextureInfo, 1, (int32_t size))                                                                 \
  X(24, APIDLLsetViewport, 0, (float x1, float y1, float x2, float y2, float nearZ, float farZ))                  \
  X(25, APIDLLsetLightConstants, 0, (float diffuse, float specular, float power, float alpha))                   \
  X(26, APIDLLsetLightVector, 0, (const float* vector, float intensity))                                         \
  X(27, APIDLLsetAmbientLight, 0, (float level))                                                                 \
  X(28, APIDLLsetLightColor, 0, (float red, float green, float blue))                                            \
  X(29, APIDLLsetTransform, 0,                                                                                   \
    (const float* matrix, float scaleX, float scaleY, int32_t orthographic, const float* lightDirection,        \
     const float* eyePosition))                                                                                  \
  X(30, APIDLLsetTransformW2L, 0, (const float* matrix, float nearZ, float farZ))                                \
  X(31, APIDLLsetTransformO2W, 0, (const float* matrix))                                                         \
  X(32, APIDLLpolyList, 0,                                                                                       \
    (const SVertex* vertices, int32_t vertexCount, const uint16_t* indices, int32_t triangleCount,             \
     uint32_t flags))                                                                                            \
  X(33, APIDLLpolyListD3DL, 0,                                                                                   \
    (const SLitVertex* vertices, int32_t vertexCount, const uint16_t* indices, int32_t triangleCount,          \
     uint32_t flags))                                                                                            \
  X(34, APIDLLpolyListD3DTL, 0,                                                                                  \
    (const SD3DTLVertex* vertices, int32_t vertexCount, const uint16_t* indices, int32_t triangleCount,        \
     uint32_t flags))                                                                                            \
  X(35, APIDLLpolyListTL, 0,                                                                                     \
    (STLVertex* vertices, int32_t vertexCount, const uint16_t* indices, int32_t triangleCount,                   \
     uint32_t flags))                                                                                            \
  X(36, APIDLLdotListD3DL, 0, (const SLitVertex* vertices, int32_t count, uint32_t flags))                       \
  X(37, APIDLLdotListD3DTL, 0, (SD3DTLVertex* vertices, int32_t count, uint32_t flags))                          \
  X(38, APIDLLlineListD3DL, 0, (const SLitVertex* vertices, int32_t count, uint32_t flags))                      \
  X(39, APIDLLlineListD3DTL, 0, (SD3DTLVertex* vertices, int32_t count, uint32_t flags))                         \
  X(40, APIDLLgetTextureHandle, 0, ())                                                                           \
  X(41, APIDLLselectTextureByHandle, 0, (int32_t handle, int32_t slot))                                          \
  X(42, APIDLLresetTextureCache, 0, ())                                                                          \
  X(43, APIDLLenableCulling, 0, (int32_t mode))                                                                  \
  X(44, APIDLLenableClipping, 0, (int32_t mask))                                                                 \
  X(45, APIDLLsetTextureClamp, 0, (int32_t clampU, int32_t clampV, int32_t slot))                                \
  X(46, APIDLLsetFog, 0, (float red, float green, float blue, float start, float end))                           \
  X(47, APIDLLresetDynamicLight, 0, ())                                                                          \
  X(48, APIDLLaddDynamicLight, 0, (const float* worldToLight, float range, float red, float green, float blue)) \
  X(49, APIDLLdynamicLightHint, 0, (const uint8_t* enabled))                                                     \
  X(50, APIDLLenableLighting, 0, (int32_t on))                                                                   \
  X(51, APIDLLdrawPixels, 0, ())                                                                                 \
  X(52, APIDLLvideoSave, 0, ())                                                                                  \
  X(53, APIDLLvideoRestore, 0, ())                                                                               \
  X(54, APIDLLsetMultiTextureBlend, 0, (int32_t type))                                                           \
  X(55, APIDLLbeginCubeMapRender, 0, (int32_t cube, int32_t face))                                               \
  X(56, APIDLLendCubeMapRender, 0, ())                                                                           \
  X(57, APIDLLselectCubeTexture, 0, (int32_t cube, int32_t slot))                                                \
  X(58, APIDLLbeginRenderToTexture, 0, (int32_t index))                                                          \
  X(59, APIDLLendRenderToTexture, 0, ())                                                                         \
  X(60, APIDLLselectRenderTexture, 0, (int32_t index))                                                           \
  X(61, APIDLLallocOptimizedMesh, 0, (int32_t vertexCount, int32_t kind, int32_t value, int32_t withBasis))      \
  X(62, APIDLLfreeOptimizedMesh, 0, (int32_t handle))                                                            \
  X(63, APIDLLrenderOptimizedMesh, 0,                                                                            \
    (int32_t* handle, int32_t* uploadState, const SVertex* vertices, int32_t vertexCount,                       \
     const uint16_t* indices, int32_t triangleCount, const SUVBasisVectors* basis, uint32_t flags))             \
  X(64, APIDLLsetAlphaRef, 0, (int32_t reference))                                                               \
  X(65, APIDLLsetStencilEnable, 0, (int32_t on))                                                                 \
  X(66, APIDLLsetStencilPass, 0, (int32_t type))                                                                 \
  X(67, APIDLLsetStencilFunc, 0, (int32_t always))                                                               \
  X(68, APIDLLsetSrcBlend, 0, (int32_t type))                                                                    \
  X(69, APIDLLsetDestBlend, 0, (int32_t type))                                                                   \
  X(70, APIDLLsetGloss, 0, (float level))

constexpr int kDriverEntryCount = 71;
constexpr int kRequiredDriverEntryCount = 17;

// Entry prototypes, visible outside a driver library built with hidden
// symbols (a driver defines the ones it exports), and their pointer types.
#define DC_APIDLL_DECLARE(slot, name, required, params) __attribute__((visibility("default"))) int32_t name params;
#define DC_APIDLL_POINTER_TYPE(slot, name, required, params) using name##_fn = int32_t(*) params;
extern "C" {
DC_APIDLL_ENTRIES(DC_APIDLL_DECLARE)
}
DC_APIDLL_ENTRIES(DC_APIDLL_POINTER_TYPE)
#undef DC_APIDLL_DECLARE
#undef DC_APIDLL_POINTER_TYPE

// The game's table: one pointer per entry in slot order, null when the
// library does not export the name. Callers test an optional entry first.
struct SDriverTable {
#define DC_APIDLL_FIELD(slot, name, required, params) name##_fn name;
  DC_APIDLL_ENTRIES(DC_APIDLL_FIELD)
#undef DC_APIDLL_FIELD
};
static_assert(sizeof(SDriverTable) == kDriverEntryCount * sizeof(void*));
#define DC_APIDLL_CHECK_SLOT(slot, name, required, params) \
  static_assert(offsetof(SDriverTable, name) == (slot) * sizeof(void*));
DC_APIDLL_ENTRIES(DC_APIDLL_CHECK_SLOT)
#undef DC_APIDLL_CHECK_SLOT

// Name and required mark of each slot, in slot order.
struct SDriverEntryInfo {
  const char* name;
  int32_t required;
};
inline constexpr SDriverEntryInfo kDriverEntries[kDriverEntryCount] = {
#define DC_APIDLL_INFO(slot, name, required, params) {#name, required},
    DC_APIDLL_ENTRIES(DC_APIDLL_INFO)
#undef DC_APIDLL_INFO
};
constexpr int countRequiredDriverEntries() {
  int n = 0;
  for (const SDriverEntryInfo& e : kDriverEntries) n += e.required;
  return n;
}
static_assert(countRequiredDriverEntries() == kRequiredDriverEntryCount);

// Reads a table slot by number; null for a slot outside 0..70.
inline void* driverTableSlot(const SDriverTable& table, int slot) {
  switch (slot) {
#define DC_APIDLL_READ(number, name, required, params) \
  case number: return reinterpret_cast<void*>(table.name);
    DC_APIDLL_ENTRIES(DC_APIDLL_READ)
#undef DC_APIDLL_READ
    default: return nullptr;
  }
}

// Writes a table slot by number; a slot outside 0..70 is not written.
inline void setDriverTableSlot(SDriverTable& table, int slot, void* entry) {
  switch (slot) {
#define DC_APIDLL_WRITE(number, name, required, params) \
  case number: table.name = reinterpret_cast<name##_fn>(entry); break;
    DC_APIDLL_ENTRIES(DC_APIDLL_WRITE)
#undef DC_APIDLL_WRITE
    default: break;
  }
}
