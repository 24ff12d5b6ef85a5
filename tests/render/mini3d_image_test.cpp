// Pictures drawn through the 3D front end: a lit cube, a textured quad, a
// strip of panels in fog and a triangle crossing the near plane, once with
// the game's own software renderer into the screen's frame and depth
// buffers, once through the OpenGL driver and once through the Direct3D
// driver with hardware transform and lighting (both over Mesa under the
// offscreen video driver). Each picture must have the right colours at the
// right pixels, and the renderers must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/config/settings.h"
#include "foundation/system/text_format.h"
#include "platform/gl_context.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/screen.h"
#include "render/software_screen_fixture.h"
#include "render/texture_cache.h"
#include "support/gl_driver.h"
#include "support/picture.h"
#include "support/temp_dir.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

using Frame = SPicture;

// Where a camera-space point of the scene's view lands (zoom 1, 640 x 480).
struct Pixel {
  int x, y;
};
Pixel project(const CVector& p) {
  const float sx = p.x * 319.5f / p.z + 319.5f;
  const float sy = -p.y * (640.0f / 480.0f) * 239.5f / p.z + 239.5f;
  return Pixel{int(sx), int(sy)};
}

// ---------------------------------------------------------------- textures

STextureRef gWhite = {kTextureRefKind, 0, "BBWHITE.RAW"};
STextureRef gQuadrants = {kTextureRefKind, 0, "quadrants.tga"};

void makeTextures() {
  uint32_t* white = new uint32_t[32 * 32];
  for (int i = 0; i < 32 * 32; ++i) white[i] = 0xFFFFFFFF;
  createTextureBgra(gWhite, 32, white, 0);
  uint32_t* quadrants = new uint32_t[32 * 32];
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      quadrants[y * 32 + x] = y < 16 ? (x < 16 ? 0xFFFF0000 : 0xFF00FF00) : (x < 16 ? 0xFF0000FF : 0xFFFFFFFF);
  createTextureBgra(gQuadrants, 32, quadrants, 0);
}

// ---------------------------------------------------------------- the scene

// The cube: half-size 1, turned, in the upper left.
const CVector kCubeCentre(-1.6f, 0.9f, 7.0f);
const CVector kCubeAngles(0.45f, 0.6f, 0.0f);
const CVector kLight(0.3f, -0.4f, 1.0f);
constexpr float kCubeAmbient = 0.2f;

struct SFace {
  CVector normal, up, right;  // local axes of a face: out, and two across it
};
const SFace kFaces[6] = {
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {0, 0, -1}, {1, 0, 0}},
};

void drawCube() {
  SVertex v[24];
  uint16_t idx[36];
  for (int f = 0; f < 6; ++f) {
    const SFace& face = kFaces[f];
    const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int c = 0; c < 4; ++c) {
      const CVector p = face.normal + face.right * corners[c][0] + face.up * corners[c][1];
      v[f * 4 + c] = SVertex{p.x,
                             p.y,
                             p.z,
                             face.normal.x,
                             face.normal.y,
                             face.normal.z,
                             corners[c][0] * 0.5f + 0.5f,
                             0.5f - corners[c][1] * 0.5f};
    }
    const uint16_t base = uint16_t(f * 4);
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) idx[f * 6 + k] = uint16_t(base + quad[k]);
  }
  CMini3D::setAmbientLight(kCubeAmbient);
  CMini3D::setLightVector(kLight, 1.0f);
  CMini3D::selectTexture(gWhite, 0);
  CMini3D::pushRotation(kCubeAngles, kCubeCentre);
  CMini3D::polyList(v, 24, idx, 12);
  CMini3D::popMatrix();
}

// The textured quad, upper right, facing the camera at depth 6.
constexpr float kQuadZ = 6.0f, kQuadLeft = 0.4f, kQuadTop = 2.6f, kQuadSize = 2.0f;

void drawTexturedQuad() {
  const float l = kQuadLeft, r = kQuadLeft + kQuadSize, t = kQuadTop, b = kQuadTop - kQuadSize, z = kQuadZ;
  const SVertex v[4] = {
      {l, t, z, 0, 0, -1, 0, 0}, {r, t, z, 0, 0, -1, 1, 0}, {r, b, z, 0, 0, -1, 1, 1}, {l, b, z, 0, 0, -1, 0, 1}};
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  CMini3D::setAmbientLight(1.0f);
  CMini3D::selectTexture(gQuadrants, 0);
  CMini3D::setTextureClamp(1, 1, 0);  // no texels from the far edge along the quad's edges
  CMini3D::polyList(v, 4, idx, 2);
  CMini3D::setTextureClamp(0, 0, 0);
}

// Four white panels in blue fog from 10 to 30, lower left, each at its own
// depth and covering its own columns of the screen.
struct SPanel {
  float z;
  int left, right;  // screen columns
};
const SPanel kPanels[4] = {{8, 20, 70}, {14, 80, 130}, {20, 140, 190}, {26, 200, 250}};
constexpr int kPanelTop = 330, kPanelBottom = 430;
constexpr float kFogStart = 10.0f, kFogEnd = 30.0f;

void drawFoggedStrip() {
  CMini3D::setAmbientLight(1.0f);
  CMini3D::setFog(0, 0, 255, kFogStart, kFogEnd);
  CMini3D::enableFog();
  CMini3D::selectTexture(gWhite, 0);
  for (const SPanel& p : kPanels) {
    auto world = [&p](int sx, int sy) {
      return CVector((float(sx) - 319.5f) * p.z / 319.5f, -(float(sy) - 239.5f) * p.z / (319.5f * 4.0f / 3.0f), p.z);
    };
    const CVector a = world(p.left, kPanelTop), c = world(p.right, kPanelBottom);
    const SVertex v[4] = {{a.x, a.y, p.z, 0, 0, -1, 0, 0},
                          {c.x, a.y, p.z, 0, 0, -1, 1, 0},
                          {c.x, c.y, p.z, 0, 0, -1, 1, 1},
                          {a.x, c.y, p.z, 0, 0, -1, 0, 1}};
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    CMini3D::polyList(v, 4, idx, 2);
  }
  CMini3D::disableFog();
}

// A red floor triangle from depth 5 to a corner 3 feet behind the camera,
// lower right: only the part beyond the near plane may be drawn.
const CVector kFloorA(0.5f, -1.2f, 5.0f), kFloorB(3.0f, -1.2f, 5.0f), kFloorC(1.5f, -1.2f, -3.0f);

void drawClippedTriangle() {
  const SLitVertex v[3] = {{kFloorA.x, kFloorA.y, kFloorA.z, 0, 0xFFFF0000, 0, 0.5f, 0.5f},
                           {kFloorB.x, kFloorB.y, kFloorB.z, 0, 0xFFFF0000, 0, 0.5f, 0.5f},
                           {kFloorC.x, kFloorC.y, kFloorC.z, 0, 0xFFFF0000, 0, 0.5f, 0.5f}};
  const uint16_t idx[3] = {0, 1, 2};
  CMini3D::selectTexture(gWhite, 0);
  CMini3D::polyListD3DL(v, 3, idx, 1);
}

void drawScene() {
  CMini3D::setNearFar(1.0f, 1600.0f);
  CMini3D::setViewport(0, 0, kWidth - 1, kHeight - 1);
  CMini3D::setZoom(1.0f);
  CMini3D::setCameraPosition(CVector(0, 0, 0));
  CMini3D::setCameraMatrix(CVector(0, 0, 0));
  CMini3D::setPosition(CVector(0, 0, 0));
  CMini3D::enableCulling(2);
  CMini3D::setZBufferMode(0xC0);
  CMini3D::beginScene();
  CMini3D::clear();
  CMini3D::clearZBuffer();
  drawCube();
  drawTexturedQuad();
  drawFoggedStrip();
  drawClippedTriangle();
  CMini3D::endScene();
}

// An outline and one pixel over the cleared frame, in opaque green.
void drawOverlays() {
  CMini3D::setNearFar(1.0f, 1600.0f);
  CMini3D::setViewport(0, 0, kWidth - 1, kHeight - 1);
  // Overlay quads run clockwise on the screen: culling mode 0 keeps them in
  // every renderer.
  CMini3D::enableCulling(0);
  CMini3D::beginScene();
  CMini3D::clear();
  CMini3D::clearZBuffer();
  CMini3D::setColorARGB(0xFF00FF00);
  CMini3D::drawRect(8, 8, 120, 40);
  CMini3D::fillRect(10, 20, 10, 20);
  CMini3D::endScene();
}

// ---------------------------------------------------------------- what must be seen

#define EXPECT_RGB_NEAR(actual, er, eg, eb, tolerance, what) \
  do {                                                       \
    const Rgb c_ = (actual);                                 \
    EXPECT_NEAR(c_.r, er, tolerance) << what;                \
    EXPECT_NEAR(c_.g, eg, tolerance) << what;                \
    EXPECT_NEAR(c_.b, eb, tolerance) << what;                \
  } while (0)

void expectScene(const Frame& frame, const char* renderer) {
  const int tolerance = 6;
  // The cube: each face turned toward the camera at its own brightness.
  CMatrix turn;
  turn.setAngles(kCubeAngles);
  CVector light = kLight * (1.0f / kLight.length());
  int facesSeen = 0;
  for (const SFace& face : kFaces) {
    const CVector n = turn.multiply(face.normal);
    const CVector centre = kCubeCentre + n;
    if (dot(n, centre) > -0.5f) continue;  // turned away or nearly edge-on
    ++facesSeen;
    const float d = -dot(n, light);
    const float brightness = std::fmin(1.0f, kCubeAmbient + (d > 0 ? d : 0.0f));
    const int level = int(brightness * 255.0f);
    const Pixel p = project(centre);
    EXPECT_RGB_NEAR(frame.at(p.x, p.y), level, level, level, tolerance,
                    renderer << " cube face " << face.normal.x << "," << face.normal.y << "," << face.normal.z);
  }
  EXPECT_EQ(facesSeen, 3);
  // Around the cube the cleared frame.
  const Pixel cube = project(kCubeCentre);
  EXPECT_RGB_NEAR(frame.at(cube.x - 110, cube.y), 0, 0, 0, tolerance, renderer << " left of the cube");

  // The textured quad's four quadrants.
  struct Quadrant {
    float u, v;
    Rgb colour;
  } quadrants[] = {{0.25f, 0.25f, {255, 0, 0}},
                   {0.75f, 0.25f, {0, 255, 0}},
                   {0.25f, 0.75f, {0, 0, 255}},
                   {0.75f, 0.75f, {255, 255, 255}}};
  for (const Quadrant& q : quadrants) {
    const Pixel p = project(CVector(kQuadLeft + q.u * kQuadSize, kQuadTop - q.v * kQuadSize, kQuadZ));
    EXPECT_RGB_NEAR(frame.at(p.x, p.y), q.colour.r, q.colour.g, q.colour.b, tolerance,
                    renderer << " quadrant " << q.u << "," << q.v);
  }

  // The fogged panels: white toward blue with depth.
  for (const SPanel& panel : kPanels) {
    const float f = std::fmin(1.0f, std::fmax(0.0f, (panel.z - kFogStart) / (kFogEnd - kFogStart)));
    const int white = int(255.0f * (1.0f - f));
    const Rgb c = frame.at((panel.left + panel.right) / 2, (kPanelTop + kPanelBottom) / 2);
    EXPECT_RGB_NEAR(c, white, white, 255, tolerance, renderer << " panel at depth " << panel.z);
  }
  EXPECT_RGB_NEAR(frame.at(75, 380), 0, 0, 0, tolerance, renderer << " between the panels");

  // The floor triangle: red where it lies beyond the near plane.
  auto floorPoint = [](float z, float across) {
    const float t = (kFloorA.z - z) / (kFloorA.z - kFloorC.z);
    const CVector left = kFloorA + (kFloorC - kFloorA) * t, right = kFloorB + (kFloorC - kFloorB) * t;
    return left + (right - left) * across;
  };
  for (float z : {4.5f, 3.0f, 2.2f}) {
    const Pixel p = project(floorPoint(z, 0.5f));
    ASSERT_LT(p.y, kHeight);
    EXPECT_RGB_NEAR(frame.at(p.x, p.y), 255, 0, 0, tolerance, renderer << " floor at depth " << z);
  }
  // Above its far edge, and where the corner behind the camera would land
  // if it were projected without clipping, the frame stays clear.
  const Pixel farEdge = project(floorPoint(5.0f, 0.5f));
  EXPECT_RGB_NEAR(frame.at(farEdge.x, farEdge.y - 12), 0, 0, 0, tolerance, renderer << " above the floor");
  EXPECT_RGB_NEAR(frame.at(350, 250), 0, 0, 0, tolerance, renderer << " toward the mirrored corner");
}

// Exactly the outline's pixels (x 8 .. 120, y 8 .. 40, one pixel wide) and
// pixel (10, 20) are green; every other pixel of the corner stays black.
void expectOverlays(const Frame& frame, const char* renderer) {
  int wrong = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 140; ++x) {
      const bool outline = x >= 8 && x <= 120 && y >= 8 && y <= 40 && (x == 8 || x == 120 || y == 8 || y == 40);
      const bool green = outline || (x == 10 && y == 20);
      const Rgb c = frame.at(x, y);
      const bool isGreen = c.r < 8 && c.g > 247 && c.b < 8;
      const bool isBlack = c.r < 8 && c.g < 8 && c.b < 8;
      if (green ? !isGreen : !isBlack) {
        if (++wrong <= 8) ADD_FAILURE() << renderer << ": pixel " << x << "," << y << " is " << c.r << "," << c.g << "," << c.b;
      }
    }
  EXPECT_EQ(wrong, 0) << renderer;
}

// ---------------------------------------------------------------- the two renderers


// The software screen as the start-up makes it (640 x 480 x 32, with the
// sample install's palette read from a folder of the test's own), with the
// scene's textures.
void startSoftware() {
  ASSERT_NO_FATAL_FAILURE(openTestWindow());
  startSoftwareScreen();
  makeTextures();
}

void stopSoftware() {
  killTexture();
  mini3d::resetModuleState();
  kill2d();
}

Frame readSoftwareFrame() { return readSoftwarePicture(kWidth, kHeight); }

// A driver bound through the game's own loading path, in a 640 x 480 x 32
// mode, with the scene's textures.
void startDriver(const char* renderer) {
  ASSERT_NO_FATAL_FAILURE(openTestWindow());
  ASSERT_NO_FATAL_FAILURE(bindTestDriver(renderer, kWidth, kHeight));
  mini3d::resetModuleState();
  initTexture(16);
  makeTextures();
}

void stopDriver() {
  killTexture();
  mini3d::resetModuleState();
  APIrestoreVideoMode();
  APIkill();
}

Frame presentAndReadDriver() { return presentAndReadDriverPicture(kWidth, kHeight); }

class SoftwareRenderer : public ::testing::Test {
 protected:
  void SetUp() override { startSoftware(); }
  void TearDown() override { stopSoftware(); }
  static Frame readFrame() { return readSoftwareFrame(); }
};

class OpenGLRenderer : public ::testing::Test {
 protected:
  void SetUp() override { startDriver("fwrgl.dll"); }
  void TearDown() override { stopDriver(); }
};

class Direct3DRenderer : public ::testing::Test {
 protected:
  void SetUp() override { startDriver("fwrdx8tl.dll"); }
  void TearDown() override { stopDriver(); }
};

TEST_F(SoftwareRenderer, DrawsTheSceneIntoTheScreensFrameAndDepthBuffers) {
  drawScene();
  expectScene(readFrame(), "software");
  // The depth buffer took the cube's front: larger values nearer, 0 where nothing was drawn.
  const Pixel cube = project(kCubeCentre);
  int32_t depth;
  std::memcpy(&depth, gZRows[cube.y] + cube.x * 4, 4);
  EXPECT_GT(depth, int32_t(2147483648.0 / 7.0));  // nearer than the cube's centre
  EXPECT_LT(depth, int32_t(2147483648.0 / 5.2));  // farther than its nearest corner
  std::memcpy(&depth, gZRows[5] + 5 * 4, 4);
  EXPECT_EQ(depth, 0);
}

TEST_F(SoftwareRenderer, TheNearerSurfaceWinsWhateverTheOrder) {
  // The textured quad drawn a second time behind a white quad: the white stays.
  drawScene();
  const float z = kQuadZ - 1.0f;
  const SVertex front[4] = {{0.6f, 2.0f, z, 0, 0, -1, 0.5f, 0.5f},
                            {1.6f, 2.0f, z, 0, 0, -1, 0.5f, 0.5f},
                            {1.6f, 1.0f, z, 0, 0, -1, 0.5f, 0.5f},
                            {0.6f, 1.0f, z, 0, 0, -1, 0.5f, 0.5f}};
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  CMini3D::selectTexture(gWhite, 0);
  CMini3D::polyList(front, 4, idx, 2);
  drawTexturedQuad();
  const Pixel p = project(CVector(1.1f, 1.5f, z));
  EXPECT_RGB_NEAR(readFrame().at(p.x, p.y), 255, 255, 255, 2, "front quad");
}

TEST_F(SoftwareRenderer, OverlayRectanglesCoverExactlyTheirPixels) {
  drawScene();
  CMini3D::setColorARGB(0xFF00FF00);
  CMini3D::fillRect(10, 20, 10, 20);
  CMini3D::drawRect(600, 10, 630, 40);
  const Frame f = readFrame();
  EXPECT_RGB_NEAR(f.at(10, 20), 0, 255, 0, 2, "the pixel");
  for (const Pixel& p : {Pixel{9, 20}, Pixel{11, 20}, Pixel{10, 19}, Pixel{10, 21}})
    EXPECT_RGB_NEAR(f.at(p.x, p.y), 0, 0, 0, 0, "beside the pixel " << p.x << "," << p.y);
  for (const Pixel& p :
       {Pixel{600, 10}, Pixel{630, 10}, Pixel{600, 40}, Pixel{630, 40}, Pixel{615, 10}, Pixel{630, 25}})
    EXPECT_RGB_NEAR(f.at(p.x, p.y), 0, 255, 0, 2, "outline " << p.x << "," << p.y);
  EXPECT_RGB_NEAR(f.at(615, 25), 0, 0, 0, 0, "inside the outline");
  EXPECT_RGB_NEAR(f.at(631, 25), 0, 0, 0, 0, "right of the outline");
  // Presenting starts the overlay depth again.
  CMini3D::toggle();
  EXPECT_FLOAT_EQ(CMini3D::next2DDepth(), 2.99f);
}

TEST_F(SoftwareRenderer, OverlayOutlinesCoverExactlyTheirPixels) {
  drawOverlays();
  expectOverlays(readFrame(), "software");
}

TEST_F(SoftwareRenderer, HalfTransparentOverlayBlendsWithThePicture) {
  drawScene();
  CMini3D::enableAlphaBlending();
  CMini3D::setColorARGB(0x80FF0000);
  CMini3D::fillRect(400, 440, 440, 470);  // over the cleared frame
  CMini3D::disableAlphaBlending();
  const Rgb c = readFrame().at(420, 455);
  EXPECT_NEAR(c.r, 128, 3);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(c.b, 0);
}

TEST_F(SoftwareRenderer, LineStripsAreDrawnInTheNearestPaletteColour) {
  std::memset(gPalette, 0, sizeof gPalette);
  gPalette[100][0] = 255;  // the quick map chooses among entries 10 to 229
  gPalette[100][1] = 255;
  buildQuickColorMap();
  rebuildPixelLookupTables();
  drawScene();
  const SLitVertex strip[2] = {{-4, 3, 10, 0, 0xFFF8F800, 0, 0, 0}, {4, 3, 10, 0, 0xFFF8F800, 0, 0, 0}};
  CMini3D::lineListD3DL(strip, 2);
  const Frame f = readFrame();
  const Pixel a = project(CVector(-4, 3, 10)), b = project(CVector(4, 3, 10));
  for (int x = a.x; x <= b.x; x += 16) EXPECT_RGB_NEAR(f.at(x, a.y), 255, 255, 0, 0, "line at " << x);
  EXPECT_RGB_NEAR(f.at((a.x + b.x) / 2, a.y + 2), 0, 0, 0, 0, "below the line");
}

TEST_F(OpenGLRenderer, DrawsTheSceneThroughTheDriver) {
  drawScene();
  expectScene(presentAndReadDriver(), "OpenGL");
}

TEST_F(Direct3DRenderer, DrawsTheSceneThroughTheDriver) {
  drawScene();
  expectScene(presentAndReadDriver(), "Direct3D");
}

// fwrdx8 takes screen vertices only: the front end transforms, lights and
// clips everything itself.
class Direct3DSoftwareVertexRenderer : public ::testing::Test {
 protected:
  void SetUp() override { startDriver("fwrdx8.dll"); }
  void TearDown() override { stopDriver(); }
};

TEST_F(Direct3DSoftwareVertexRenderer, DrawsTheSceneThroughTheDriver) {
  drawScene();
  expectScene(presentAndReadDriver(), "Direct3D software vertices");
}

TEST_F(Direct3DSoftwareVertexRenderer, OverlayOutlinesCoverExactlyTheirPixels) {
  drawOverlays();
  expectOverlays(presentAndReadDriver(), "Direct3D software vertices");
}

// Two pictures of the same scene match except along edges, where two
// rasterisers may round differently: away from edges (where the reference
// picture is flat over a 7 x 7 neighbourhood) the colours must match
// closely; edges may move by a pixel, and texture filtering may differ.
void expectPicturesAgree(const Frame& reference, const Frame& other) {
  auto channelsDiffer = [](uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
      if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return true;
    return false;
  };
  auto flat = [&reference, &channelsDiffer](int x, int y) {
    const uint32_t centre = reference.pixels[size_t(y) * kWidth + x];
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        if (channelsDiffer(reference.pixels[size_t(y + dy) * kWidth + x + dx], centre, 2)) return false;
    return true;
  };
  int drawn = 0, flatDrawn = 0, flatDiffering = 0, edgeDiffering = 0;
  for (int y = 3; y < kHeight - 3; ++y)
    for (int x = 3; x < kWidth - 3; ++x) {
      const uint32_t a = reference.pixels[size_t(y) * kWidth + x], b = other.pixels[size_t(y) * kWidth + x];
      if (a || b) ++drawn;
      if (flat(x, y)) {
        flatDrawn += a != 0;
        flatDiffering += channelsDiffer(a, b, 12);
      } else {
        // Along an edge each channel must lie within what the reference
        // has within a pixel of the place.
        bool outside = false;
        for (int shift : {0, 8, 16}) {
          int lo = 255, hi = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int v = int(reference.pixels[size_t(y + dy) * kWidth + x + dx] >> shift & 0xFF);
              lo = std::min(lo, v);
              hi = std::max(hi, v);
            }
          const int v = int(b >> shift & 0xFF);
          outside = outside || v < lo - 24 || v > hi + 24;
        }
        edgeDiffering += outside ? 1 : 0;
      }
    }
  ::testing::Test::RecordProperty("flatDiffering", flatDiffering);
  ::testing::Test::RecordProperty("edgeDiffering", edgeDiffering);
  EXPECT_GT(flatDrawn, 50000);
  EXPECT_EQ(flatDiffering, 0) << "of " << flatDrawn << " pixels inside the shapes";
  EXPECT_LT(edgeDiffering, drawn / 40) << edgeDiffering << " pixels along edges of " << drawn << " drawn pixels";
}

// The scene through a driver bound through the game's loading path.
Frame driverPicture(const char* renderer) {
  startDriver(renderer);
  if (::testing::Test::HasFatalFailure()) return Frame{};
  drawScene();
  const Frame picture = presentAndReadDriver();
  stopDriver();
  return picture;
}

TEST_F(OpenGLRenderer, OverlayOutlinesCoverExactlyTheirPixels) {
  drawOverlays();
  expectOverlays(presentAndReadDriver(), "OpenGL");
}

TEST_F(Direct3DRenderer, OverlayOutlinesCoverExactlyTheirPixels) {
  drawOverlays();
  expectOverlays(presentAndReadDriver(), "Direct3D");
}

// Software first, then the driver, on the same scene: the pictures match
// except along edges, where the two rasterisers may round differently.
TEST(Mini3DRenderers, SoftwareAndOpenGLAgree) {
  startSoftware();
  if (HasFatalFailure()) return;
  drawScene();
  const Frame software = readSoftwareFrame();
  stopSoftware();
  const Frame opengl = driverPicture("fwrgl.dll");
  if (HasFatalFailure()) return;
  expectPicturesAgree(software, opengl);
}

TEST(Mini3DRenderers, OpenGLAndDirect3DAgree) {
  const Frame opengl = driverPicture("fwrgl.dll");
  if (HasFatalFailure()) return;
  const Frame direct3d = driverPicture("fwrdx8tl.dll");
  if (HasFatalFailure()) return;
  expectPicturesAgree(opengl, direct3d);
  const Frame softwareVertices = driverPicture("fwrdx8.dll");
  if (HasFatalFailure()) return;
  expectPicturesAgree(opengl, softwareVertices);
}

}  // namespace
