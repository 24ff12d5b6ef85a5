// The 3D front end's special drawing through the Direct3D drivers (bound
// through the game's own loading path, drawing with OpenGL under the
// offscreen video driver): the projected shadow texture, rendering into a
// texture and drawing with it, and optimised meshes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gl_context.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/texture_cache.h"
#include "support/gl_driver.h"
#include "support/temp_dir.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Rgb {
  int r, g, b;
};

STextureRef gQuadrants = {kTextureRefKind, 0, "quadrants.tga"};

#define EXPECT_RGB_NEAR(actual, er, eg, eb, tolerance, what) \
  do {                                                       \
    const Rgb c_ = (actual);                                 \
    EXPECT_NEAR(c_.r, er, tolerance) << what;                \
    EXPECT_NEAR(c_.g, eg, tolerance) << what;                \
    EXPECT_NEAR(c_.b, eb, tolerance) << what;                \
  } while (0)

// Where a camera-space point lands (zoom 1, 640 x 480).
std::pair<int, int> project(float x, float y, float z) {
  return {int(x * 320.0f / z + 320.0f), int(-y * (640.0f / 480.0f) * 240.0f / z + 240.0f)};
}

// A driver bound in a 640 x 480 x 32 mode with render.ini in a folder of the
// test's own, the camera at the origin looking along +z, no lighting.
class FrontEndThroughDriver : public ::testing::Test {
 protected:
  void start(const char* renderer, const char* renderIni) {
    mHere = std::make_unique<ScopedCurrentFolder>(mDir.path());
    mDir.write("system/render.ini", renderIni);
    ASSERT_NO_FATAL_FAILURE(openTestWindow());
    ASSERT_NO_FATAL_FAILURE(bindTestDriver(renderer, kWidth, kHeight));
    mini3d::resetModuleState();
    initTexture(16);
    uint32_t* quadrants = new uint32_t[32 * 32];
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        quadrants[y * 32 + x] = y < 16 ? (x < 16 ? 0xFFFF0000 : 0xFF00FF00) : (x < 16 ? 0xFF0000FF : 0xFFFFFFFF);
    createTextureBgra(gQuadrants, 32, quadrants, 0);
    CMini3D::setNearFar(1.0f, 1600.0f);
    CMini3D::setViewport(0, 0, kWidth - 1, kHeight - 1);
    CMini3D::setZoom(1.0f);
    CMini3D::setCameraPosition(CVector(0, 0, 0));
    CMini3D::setCameraMatrix(CVector(0, 0, 0));
    CMini3D::setPosition(CVector(0, 0, 0));
    CMini3D::enableCulling(2);
    CMini3D::enableLighting(0);
  }

  void stop() {
    killTexture();
    mini3d::resetModuleState();
    APIrestoreVideoMode();
    APIkill();
    mHere.reset();
  }
  void TearDown() override { stop(); }

  std::vector<uint32_t> presentAndRead() {
    CMini3D::toggle();
    std::vector<uint32_t> f;
    int w = 0, h = 0;
    EXPECT_TRUE(plat::readGLFrame(f, w, h));
    EXPECT_EQ(w, kWidth);
    return f;
  }

  static Rgb at(const std::vector<uint32_t>& f, std::pair<int, int> p) {
    const uint32_t c = f[size_t(p.second) * kWidth + size_t(p.first)];
    return Rgb{int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
  }

  TempDir mDir;
  std::unique_ptr<ScopedCurrentFolder> mHere;
};

// A floor at height -1 from z 4 to 8 and x -2 to 2 under a light looking
// down: its projection puts x / 2 across and (z - 6) / 2 up the light's
// picture (its third column 1, so the projected coordinates need no
// division), and the texture coordinates become (x / 4 + 0.5, 0.5 - (z - 6) / 4).
// The floor's own coordinates all name the green quadrant.
void drawShadowedFloor() {
  CMini3D::beginScene();
  CMini3D::clear();
  CMini3D::clearZBuffer();
  const float worldToLight[16] = {0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, -3, 1, 1};
  CMini3D::setShadowProjection(worldToLight, 0.0f, 100.0f);
  CMini3D::selectTexture(gQuadrants, 0);
  const SVertex floor[4] = {{-2, -1, 8, 0, 1, 0, 0.75f, 0.25f},
                            {2, -1, 8, 0, 1, 0, 0.75f, 0.25f},
                            {2, -1, 4, 0, 1, 0, 0.75f, 0.25f},
                            {-2, -1, 4, 0, 1, 0, 0.75f, 0.25f}};
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  CMini3D::setPolygonFlags(int32_t(mini3d::gState.baseFlags | kPolyProjectedTexture));
  CMini3D::polyList(floor, 4, idx, 2);
  CMini3D::setPolygonFlags(-1);
  CMini3D::endScene();
}

TEST_F(FrontEndThroughDriver, TheShadowProjectionPlacesItsTextureInEveryDirect3DPipeline) {
  struct Case {
    const char* renderer;
    const char* renderIni;
  } cases[] = {
      {"fwrdx8tl.dll", "[Graphics]\nuseFixedFunctionPipe=0\n"},  // the texgen vertex shader
      {"fwrdx8tl.dll", "[Graphics]\nuseFixedFunctionPipe=1\n"},  // the texture transform of stage 0
      {"fwrdx8.dll", "[Graphics]\n"},                             // the front end's own coordinates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.renderer << " " << c.renderIni);
    start(c.renderer, c.renderIni);
    if (HasFatalFailure()) return;
    drawShadowedFloor();
    const std::vector<uint32_t> f = presentAndRead();
    struct Spot {
      float x, z;
      Rgb colour;
    } spots[] = {{-1, 7, {255, 0, 0}}, {1, 7, {0, 255, 0}}, {-1, 5, {0, 0, 255}}, {1, 5, {255, 255, 255}}};
    for (const Spot& s : spots)
      EXPECT_RGB_NEAR(at(f, project(s.x, -1, s.z)), s.colour.r, s.colour.g, s.colour.b, 6,
                      "floor at " << s.x << ", " << s.z);
    stop();
  }
}

TEST_F(FrontEndThroughDriver, ATextureDrawnIntoIsDrawnWithAfterwards) {
  start("fwrdx8tl.dll", "[Graphics]\nrenderTextureCount=1\nrenderTextureSize=64\n");
  CMini3D::beginScene();
  ASSERT_EQ(CMini3D::beginRenderToTexture(0), 1);
  CMini3D::setViewport(0, 0, 63, 63);
  CMini3D::clear();
  CMini3D::clearZBuffer();
  // The view's upper half red, its lower half green.
  const SLitVertex upper[4] = {{-9, 9, 5, 0, 0xFFFF0000, 0, 0.5f, 0.5f}, {9, 9, 5, 0, 0xFFFF0000, 0, 0.5f, 0.5f},
                               {9, 0, 5, 0, 0xFFFF0000, 0, 0.5f, 0.5f},  {-9, 0, 5, 0, 0xFFFF0000, 0, 0.5f, 0.5f}};
  const SLitVertex lower[4] = {{-9, 0, 5, 0, 0xFF00FF00, 0, 0.5f, 0.5f}, {9, 0, 5, 0, 0xFF00FF00, 0, 0.5f, 0.5f},
                               {9, -9, 5, 0, 0xFF00FF00, 0, 0.5f, 0.5f}, {-9, -9, 5, 0, 0xFF00FF00, 0, 0.5f, 0.5f}};
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  STextureRef white = {kTextureRefKind, 0, "BBWHITE.RAW"};
  uint32_t* pixels = new uint32_t[32 * 32];
  for (int i = 0; i < 32 * 32; ++i) pixels[i] = 0xFFFFFFFF;
  createTextureBgra(white, 32, pixels, 0);
  CMini3D::selectTexture(white, 0);
  CMini3D::polyListD3DL(upper, 4, idx, 2);
  CMini3D::polyListD3DL(lower, 4, idx, 2);
  CMini3D::endRenderToTexture();
  CMini3D::setViewport(0, 0, kWidth - 1, kHeight - 1);
  CMini3D::clear();
  // A face turned to the camera shows the texture the right way up.
  ASSERT_EQ(CMini3D::selectRenderTexture(0), 1);
  const SVertex face[4] = {{-2, 2, 6, 0, 0, -1, 0, 0}, {2, 2, 6, 0, 0, -1, 1, 0}, {2, -2, 6, 0, 0, -1, 1, 1},
                           {-2, -2, 6, 0, 0, -1, 0, 1}};
  CMini3D::polyList(face, 4, idx, 2);
  CMini3D::endScene();
  const std::vector<uint32_t> f = presentAndRead();
  EXPECT_RGB_NEAR(at(f, project(0, 1, 6)), 255, 0, 0, 6, "upper half");
  EXPECT_RGB_NEAR(at(f, project(0, -1, 6)), 0, 255, 0, 6, "lower half");
  EXPECT_RGB_NEAR(at(f, project(3, 0, 6)), 0, 0, 0, 6, "beside the face");
  stop();

  // Drivers that cannot: the caller skips the effect.
  for (const char* renderer : {"fwrdx8.dll", "fwrgl.dll"}) {
    SCOPED_TRACE(renderer);
    start(renderer, "[Graphics]\nrenderTextureCount=1\n");
    EXPECT_EQ(CMini3D::beginRenderToTexture(0), 0);
    stop();
  }
}

TEST_F(FrontEndThroughDriver, AnOptimisedMeshDrawsAsItsPolygonList) {
  start("fwrdx8tl.dll", "[Graphics]\n");
  CMini3D::beginScene();
  CMini3D::clear();
  CMini3D::selectTexture(gQuadrants, 0);
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  const SVertex left[4] = {{-3, 1, 6, 0, 0, -1, 0, 0}, {-1, 1, 6, 0, 0, -1, 1, 0}, {-1, -1, 6, 0, 0, -1, 1, 1},
                           {-3, -1, 6, 0, 0, -1, 0, 1}};
  const SVertex right[4] = {{1, 1, 6, 0, 0, -1, 0, 0}, {3, 1, 6, 0, 0, -1, 1, 0}, {3, -1, 6, 0, 0, -1, 1, 1},
                            {1, -1, 6, 0, 0, -1, 0, 1}};
  int32_t handle = gDriverTable.APIDLLallocOptimizedMesh(4, 1, 0, 0);
  ASSERT_EQ(handle, 1);
  int32_t state = 0;
  CMini3D::polyList(left, 4, idx, 2);
  ASSERT_EQ(CMini3D::renderOptimizedMesh(&handle, &state, right, 4, idx, 2, nullptr), 1);
  EXPECT_EQ(state, 1);
  CMini3D::endScene();
  const std::vector<uint32_t> f = presentAndRead();
  for (float v : {0.25f, 0.75f})
    for (float u : {0.25f, 0.75f}) {
      const Rgb a = at(f, project(-3 + 2 * u, 1 - 2 * v, 6)), b = at(f, project(1 + 2 * u, 1 - 2 * v, 6));
      EXPECT_RGB_NEAR(b, a.r, a.g, a.b, 2, "quadrant " << u << ", " << v);
      EXPECT_GT(a.r + a.g + a.b, 200) << "quadrant " << u << ", " << v;
    }
  gDriverTable.APIDLLfreeOptimizedMesh(handle);
}

TEST_F(FrontEndThroughDriver, TheStencilSwitchesAnswerWhetherTheDriverHasAStencil) {
  // The machine's adapter gives a 32-bit mode a depth format with stencil bits.
  start("fwrdx8tl.dll", "[Graphics]\n");
  EXPECT_EQ(CMini3D::setStencilEnable(1), 1);
  EXPECT_EQ(CMini3D::setStencilPass(1), 1);
  EXPECT_EQ(CMini3D::setStencilFunc(1), 1);
  EXPECT_EQ(CMini3D::setStencilEnable(0), 1);
  stop();
  start("fwrdx8.dll", "[Graphics]\n");
  EXPECT_EQ(CMini3D::setStencilEnable(1), 0);
}

}  // namespace
