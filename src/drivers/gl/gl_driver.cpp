// fwrgl: the renderer driver over OpenGL 1.1. It lights untransformed
// vertices itself, has one current texture, no shaders, no render targets
// and no frame locking. The context comes from the game's platform layer.
#include <GL/gl.h>

#include <cstring>

#include "drivers/common/driver_common.h"
#include "drivers/gl/gl_driver_internal.h"

int32_t* gGLUseAGPFlag = nullptr;

namespace {

constexpr int kMaxListVertices = 5000;
constexpr uint32_t kDepthBits = kPolyDepthTest | kPolyDepthWrite;

void* gWindow = nullptr;   // the game's window
void* gContext = nullptr;  // the rendering context on it

int32_t gWidth = 640;
int32_t gHeight = 480;
int32_t gBitsPerPixel = 16;
int32_t gWindowMode = 0;  // render.ini [Graphics] windowMode
int32_t gViewportWidth = 640;   // the OpenGL viewport's size in pixels
int32_t gViewportHeight = 480;

GLenum gSrcBlend = GL_SRC_ALPHA;
GLenum gDestBlend = GL_ONE_MINUS_SRC_ALPHA;
uint32_t gLastFlags = 0;
bool gLastFlagsKnown = false;  // false: the next draw sets every state the flags control

float gNear = 1.0f;
float gFar = 1600.0f;
float gLightDirection[3] = {0.0f, 0.0f, 0.0f};
float gAmbient = 0.5f;
float gVertexAlpha = 1.0f;

float gColors[kMaxListVertices * 4];     // per draw: red, green, blue, alpha of each vertex

void releaseContext() {
  if (!gContext) return;
  if (gDriverPlatform && gDriverPlatform->destroyGLContext) gDriverPlatform->destroyGLContext(gContext);
  gContext = nullptr;
  forgetGLTextures();
}

// The states the polygon flags control, before every draw.
void applyPolygonFlags(uint32_t flags) {
  glEnable(GL_TEXTURE_2D);
  if (flags & kPolySourceAlpha) {
    glEnable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
  } else {
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
  }
  glBlendFunc(gSrcBlend, gDestBlend);
  if (!gLastFlagsKnown || ((flags ^ gLastFlags) & kPolyFog)) {
    if (flags & kPolyFog)
      glEnable(GL_FOG);
    else
      glDisable(GL_FOG);
  }
  if (!gLastFlagsKnown || ((flags ^ gLastFlags) & kDepthBits)) {
    switch (flags & kDepthBits) {
      case 0:
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_ALWAYS);
        break;
      case kDepthBits:
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LEQUAL);
        break;
      case kPolyDepthTest:
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LEQUAL);
        break;
      default:  // depth writes only
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_ALWAYS);
        break;
    }
  }
  gLastFlags = flags;
  gLastFlagsKnown = true;
}

// The projection (a, 0, 0, 0), (0, b, 0, 0), (0, 0, Q, 1), (0, 0, -near Q, 0).
void loadProjection(float a, float b) {
  const float q = gFar / (gFar - gNear);
  const GLfloat m[16] = {a, 0, 0, 0, 0, b, 0, 0, 0, 0, q, 1, 0, 0, -gNear * q, 0};
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(m);
  glMatrixMode(GL_MODELVIEW);
}

// Checks a list's counts and indices: every index must name a vertex of the call.
bool listIsDrawable(const void* vertices, int32_t vertexCount, const uint16_t* indices, int32_t triangleCount) {
  if (vertexCount < 0 || vertexCount > kMaxListVertices || triangleCount < 0) return false;
  if (triangleCount == 0) return true;
  if (!vertices || !indices || vertexCount == 0) return false;
  const int64_t n = int64_t(triangleCount) * 3;
  for (int64_t i = 0; i < n; ++i)
    if (indices[i] >= vertexCount) return false;
  return true;
}

// One indexed-triangles call with the colours in gColors.
void drawTriangles(uint32_t flags, const uint16_t* indices, int32_t triangleCount) {
  glDisable(GL_LIGHTING);
  glDisableClientState(GL_NORMAL_ARRAY);
  applyPolygonFlags(flags);
  glColorPointer(4, GL_FLOAT, 0, gColors);
  glDrawElements(GL_TRIANGLES, GLsizei(triangleCount) * 3, GL_UNSIGNED_SHORT, indices);
}

}  // namespace

bool useGLContext() {
  return gContext && gDriverPlatform && gDriverPlatform->makeGLContextCurrent(gContext);
}

// ---------------------------------------------------------------- life cycle

int32_t APIDLLinit(void* window, const SDriverInitBlock* block) {
  gWindow = window;
  if (block) {
    gGLUseAGPFlag = block->useAGPFlag;
    gDriverPlatform = block->platform;
  }
  // Without the platform's OpenGL there is nothing this driver can draw with.
  if (!gDriverPlatform || !gDriverPlatform->glAvailable || !gDriverPlatform->glAvailable()) return 0;
  return 1;
}

int32_t APIDLLkill() {
  releaseContext();
  return 1;
}

int32_t APIDLLsetVideoMode2(int32_t width, int32_t height, int32_t bitsPerPixel, uint8_t** /*rowTable*/) {
  gWidth = width;
  gHeight = height;
  gBitsPerPixel = bitsPerPixel;
  readRenderSetting("Graphics", "windowMode", &gWindowMode);

  releaseContext();
  if (!gDriverPlatform || !gDriverPlatform->createGLContext || !gWindow) driverFatal("GetDC(hwndAppMainFrame) failed!");
  int32_t failedStep = kGLStepNone;
  gContext = gDriverPlatform->createGLContext(gWindow, width, height, bitsPerPixel, gWindowMode == 0, &failedStep);
  if (!gContext) {
    switch (failedStep) {
      case kGLStepFullScreen: driverFatal("ChangeDisplaySettings(&dm, CDS_FULLSCREEN) failed!");
      case kGLStepWindow: driverFatal("GetDC(hwndAppMainFrame) failed!");
      case kGLStepPixelFormat: driverFatal("SetPixelFormat(hDC, nPixelFormat, &pfd) failed!");
      default: driverFatal("wglCreateContext(hDC) failed to create the HGLRC!");
    }
  }
  if (!useGLContext()) driverFatal("wglCreateContext(hDC) failed to create the HGLRC!");
  if (gDriverPlatform->showCursor) gDriverPlatform->showCursor(0);

  // The initial state.
  forgetGLTextures();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, width, height);
  gViewportWidth = width;
  gViewportHeight = height;
  glMatrixMode(GL_PROJECTION);
  glFrustum(-1, 1, -1, 1, 1, 1600);
  glMatrixMode(GL_MODELVIEW);
  glDepthRange(0, 1);
  glClearColor(0, 0, 0, 0);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 1.0f / 255.0f);
  glDisable(GL_FOG);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DITHER);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);  // culling mode 0
  glEnable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  gLastFlagsKnown = false;

  for (int i = 0; i < 3; ++i) {
    glClear(GL_COLOR_BUFFER_BIT);
    glClear(GL_DEPTH_BUFFER_BIT);
    gDriverPlatform->swapGLContext(gContext);
  }
  return 1;
}

int32_t APIDLLrestoreVideoMode() {
  // The game's window stays: it is the game's, and the software screen goes
  // on drawing into it.
  releaseContext();
  if (gDriverPlatform && gDriverPlatform->showCursor) gDriverPlatform->showCursor(1);
  return 1;
}

int32_t APIDLLtoggle() {
  if (!useGLContext()) return 0;
  gDriverPlatform->swapGLContext(gContext);
  return 1;
}

int32_t APIDLLclear() {
  if (!useGLContext()) return 0;
  glClear(GL_COLOR_BUFFER_BIT);
  return 1;
}

int32_t APIDLLclearZBuffer() {
  if (!useGLContext()) return 0;
  applyPolygonFlags(kDepthBits);
  glClear(GL_DEPTH_BUFFER_BIT);
  return 1;
}

int32_t APIDLLbuildCardList(int32_t* count, const char** names, const char** descriptions, int32_t* /*vendorIds*/,
                            int32_t* /*deviceIds*/) {
  if (count) *count = 1;
  if (names) names[0] = "OpenGL";
  if (descriptions) descriptions[0] = "OpenGL Compatible Card";
  return 1;
}

int32_t APIDLLbeginScene() { return 1; }
int32_t APIDLLendScene() { return 1; }
int32_t APIDLLselectCard(int32_t /*index*/) { return 1; }
int32_t APIDLLlockFrame() { return 0; }
int32_t APIDLLunlockFrame() { return 0; }
int32_t APIDLLsetColorTable16(const uint8_t* /*palette*/, uint16_t* /*table*/) { return 0; }

// ---------------------------------------------------------------- state

int32_t APIDLLsetSrcBlend(int32_t type) {
  switch (type) {
    case 0: gSrcBlend = GL_SRC_ALPHA; break;
    case 1: gSrcBlend = GL_ONE; break;
    case 2: gSrcBlend = GL_ZERO; break;
    default: break;
  }
  return 1;
}

int32_t APIDLLsetDestBlend(int32_t type) {
  switch (type) {
    case 0: gDestBlend = GL_ONE_MINUS_SRC_ALPHA; break;
    case 1: gDestBlend = GL_ONE; break;
    case 2: gDestBlend = GL_SRC_COLOR; break;
    case 3: gDestBlend = GL_ONE_MINUS_SRC_COLOR; break;
    case 4: gDestBlend = GL_ZERO; break;
    default: break;
  }
  return 1;
}

int32_t APIDLLsetAlphaRef(int32_t reference) {
  if (!useGLContext()) return 0;
  glAlphaFunc(GL_GREATER, float(reference) / 255.0f);
  return 1;
}

int32_t APIDLLenableCulling(int32_t mode) {
  if (!useGLContext()) return 0;
  switch (mode) {
    // The same faces as the other renderers hide: mode 0 the ones that run
    // counter-clockwise as the picture is seen, mode 1 the clockwise ones.
    case 0:
      glFrontFace(GL_CW);
      glCullFace(GL_BACK);
      glEnable(GL_CULL_FACE);
      break;
    case 1:
      glFrontFace(GL_CW);
      glCullFace(GL_FRONT);
      glEnable(GL_CULL_FACE);
      break;
    case 2: glDisable(GL_CULL_FACE); break;
    default: break;
  }
  return 1;
}

int32_t APIDLLsetFog(float red, float green, float blue, float start, float end) {
  if (!useGLContext()) return 0;
  const GLfloat color[4] = {red, green, blue, 0.0f};
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogfv(GL_FOG_COLOR, color);
  glFogf(GL_FOG_START, start);
  glFogf(GL_FOG_END, end);
  return 1;
}

int32_t APIDLLsetViewport(float x1, float y1, float x2, float y2, float nearZ, float farZ) {
  if (!useGLContext()) return 0;
  // An empty view (no width) is taken like any other: nothing drawn
  // through it reaches the screen.
  const int h = int(y2 - y1);
  const int w = int(x2 - x1);
  glViewport(int(x1), int(float(gHeight) - y1 - float(h)), w, h);
  gViewportWidth = w;
  gViewportHeight = h;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 8192);
  glMatrixMode(GL_MODELVIEW);
  gNear = nearZ;
  gFar = farZ;
  return 1;
}

int32_t APIDLLsetTransform(const float* matrix, float scaleX, float scaleY, int32_t /*orthographic*/,
                           const float* lightDirection, const float* /*eyePosition*/) {
  if (!matrix || !useGLContext()) return 0;
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(matrix);
  loadProjection(scaleX, scaleY);
  if (lightDirection) std::memcpy(gLightDirection, lightDirection, sizeof gLightDirection);
  return 1;
}

int32_t APIDLLsetLightConstants(float /*diffuse*/, float /*specular*/, float /*power*/, float alpha) {
  gVertexAlpha = alpha;
  return 1;
}

int32_t APIDLLsetAmbientLight(float level) {
  gAmbient = level;
  return 1;
}

int32_t APIDLLsetLightVector(const float* /*vector*/, float /*intensity*/) { return 1; }
int32_t APIDLLenableClipping(int32_t /*mask*/) { return 1; }

// ---------------------------------------------------------------- lists

int32_t APIDLLpolyList(const SVertex* vertices, int32_t vertexCount, const uint16_t* indices, int32_t triangleCount,
                       uint32_t flags) {
  if (!listIsDrawable(vertices, vertexCount, indices, triangleCount) || !useGLContext()) return 0;
  if (triangleCount == 0) return 1;
  for (int32_t i = 0; i < vertexCount; ++i) {
    const SVertex& v = vertices[i];
    const float d = gLightDirection[0] * v.nx + gLightDirection[1] * v.ny + gLightDirection[2] * v.nz;
    float intensity = gAmbient;
    if (d < 0) {
      intensity = gAmbient - d;
      if (intensity > 1.0f) intensity = 1.0f;
    }
    float* c = gColors + size_t(i) * 4;
    c[0] = c[1] = c[2] = intensity;
    c[3] = gVertexAlpha;
  }
  glVertexPointer(3, GL_FLOAT, sizeof(SVertex), &vertices[0].x);
  glTexCoordPointer(2, GL_FLOAT, sizeof(SVertex), &vertices[0].u);
  drawTriangles(flags, indices, triangleCount);
  return 1;
}

int32_t APIDLLpolyListD3DL(const SLitVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                           int32_t triangleCount, uint32_t flags) {
  if (!listIsDrawable(vertices, vertexCount, indices, triangleCount) || !useGLContext()) return 0;
  if (triangleCount == 0) return 1;
  for (int32_t i = 0; i < vertexCount; ++i) {
    const uint32_t w = vertices[i].color;
    float* c = gColors + size_t(i) * 4;
    c[0] = float((w >> 16) & 0xFF) / 255.0f;
    c[1] = float((w >> 8) & 0xFF) / 255.0f;
    c[2] = float(w & 0xFF) / 255.0f;
    c[3] = float(w >> 24) / 255.0f;
  }
  glVertexPointer(3, GL_FLOAT, sizeof(SLitVertex), &vertices[0].x);
  glTexCoordPointer(2, GL_FLOAT, sizeof(SLitVertex), &vertices[0].u);
  drawTriangles(flags, indices, triangleCount);
  return 1;
}

int32_t APIDLLpolyListTL(STLVertex* vertices, int32_t vertexCount, const uint16_t* indices, int32_t triangleCount,
                         uint32_t flags) {
  if (!listIsDrawable(vertices, vertexCount, indices, triangleCount) || !useGLContext()) return 0;
  if (triangleCount == 0) return 1;
  // The caller's records move half a pixel (their depth over the viewport's
  // size, which the projection's -1 .. 1 spans) toward +x and +y of the
  // projection: the callers put pixel centres on whole screen positions,
  // where OpenGL has pixel corners. Unmoved, or moved the other way, the
  // edges of overlays and glyph quads land on pixel centres and the
  // pictures shift by a pixel against the software renderer's; moved by the
  // screen's size instead, a quad inside a smaller viewport moves by less
  // than half a pixel.
  const float width = float(gViewportWidth > 0 ? gViewportWidth : 1);
  const float height = float(gViewportHeight > 0 ? gViewportHeight : 1);
  bool fogged = false;
  for (int32_t i = 0; i < vertexCount; ++i) {
    STLVertex& v = vertices[i];
    fogged = fogged || v.fog > 0.0f;
    v.x += v.z / width;
    v.y += v.z / height;
    float* c = gColors + size_t(i) * 4;
    c[0] = v.r;
    c[1] = v.g;
    c[2] = v.b;
    c[3] = v.a;
  }
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  loadProjection(1.0f, 1.0f);

  // Screen vertices carry their own fog amount. Those of overlays and
  // frames carry none, whatever their depth: fogged by their depth they
  // would take the fog colour. The front end's own screen vertices carry
  // the amount of their depth across the fog range, which is what OpenGL's
  // fog gives them.
  if (!fogged) flags &= ~uint32_t(kPolyFog);

  glVertexPointer(3, GL_FLOAT, sizeof(STLVertex), &vertices[0].x);
  glTexCoordPointer(2, GL_FLOAT, sizeof(STLVertex), &vertices[0].u);
  drawTriangles(flags, indices, triangleCount);

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  return 1;
}
