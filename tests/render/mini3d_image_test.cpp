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

// Where a camera-space point of the scene's view lands (zoom 1, 640 x 480:
// x = z on the right edge of the last column, 640).
struct Pixel {
  int x, y;
};
Pixel project(const CVector& p) {
  const float sx = p.x * 320.0f / p.z + 320.0f;
  const float sy = -p.y * (640.0f / 480.0f) * 240.0f / p.z + 240.0f;
  return Pixel{int(sx), int(sy)};
}

// ---------------------------------------------------------------- textures

STextureRef gWhite = {kTextureRefKind, 0, "BBWHITE.RAW"};
STextureRef gQuadrants = {kTextureRefKind, 0, "quadrants.tga"};
STextureRef gBars = {kTextureRefKind, 0, "bars.tga"};

void makeTextures() {
  uint32_t* white = new uint32_t[32 * 32];
  for (int i = 0; i < 32 * 32; ++i) white[i] = 0xFFFFFFFF;
  createTextureBgra(gWhite, 32, white, 0);
  uint32_t* quadrants = new uint32_t[32 * 32];
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      quadrants[y * 32 + x] = y < 16 ? (x < 16 ? 0xFFFF0000 : 0xFF00FF00) : (x < 16 ? 0xFF0000FF : 0xFFFFFFFF);
  createTextureBgra(gQuadrants, 32, quadrants, 0);
  // Upright bars two texels wide, white on grey.
  uint32_t* bars = new uint32_t[32 * 32];
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) bars[y * 32 + x] = (x / 2) % 2 ? 0xFF5A5A5A : 0xFFFFFFFF;
  createTextureBgra(gBars, 32, bars, 0);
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
      return CVector((float(sx) - 320.0f) * p.z / 320.0f, -(float(sy) - 240.0f) * p.z / (240.0f * 4.0f / 3.0f), p.z);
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

// Starts a scene of a camera at the origin looking along +z at zoom 1 into
// the view left .. right x top .. bottom (inclusive), both sides drawn, on a
// cleared frame and depth buffer.
void beginView(float farZ, int left, int top, int right, int bottom) {
  CMini3D::setNearFar(1.0f, farZ);
  CMini3D::setViewport(float(left), float(top), float(right), float(bottom));
  CMini3D::setZoom(1.0f);
  CMini3D::setCameraPosition(CVector(0, 0, 0));
  CMini3D::setCameraMatrix(CVector(0, 0, 0));
  CMini3D::setPosition(CVector(0, 0, 0));
  CMini3D::enableCulling(2);
  CMini3D::setZBufferMode(0xC0);
  CMini3D::beginScene();
  CMini3D::clear();
  CMini3D::clearZBuffer();
}

void drawScene() {
  beginView(1600.0f, 0, 0, kWidth - 1, kHeight - 1);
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

// ---------------------------------------------------------------- a view inside the screen

// A view of 240 x 120 pixels (inclusive 200 .. 439, 240 .. 359) in the lower
// middle of the screen, away from its origin, near 1 and far 8192 as the
// mirror's.
constexpr int kViewLeft = 200, kViewTop = 240, kViewRight = 439, kViewBottom = 359;

// Where a camera-space point lands in that view at zoom 1: the view's
// centre plus its half-size times x / z, and y scaled by the view's aspect
// (240 / 120) with the screen's y running down. The view spans its corner
// pixels to their far edges: 240 pixels across, x = z at 440.
struct Point {
  float x, y;
};
Point projectInView(const CVector& p) {
  const float halfWidth = (kViewRight - kViewLeft + 1) * 0.5f, halfHeight = (kViewBottom - kViewTop + 1) * 0.5f;
  const float centreX = kViewLeft + halfWidth, centreY = kViewTop + halfHeight;
  const float aspect = float(kViewRight - kViewLeft + 1) / float(kViewBottom - kViewTop + 1);
  return Point{centreX + halfWidth * p.x / p.z, centreY - halfHeight * aspect * p.y / p.z};
}

// A pre-lit quad of camera space at depth z, in one colour.
void drawLitQuad(float x0, float y0, float x1, float y1, float z, uint32_t colour) {
  const SLitVertex v[4] = {{x0, y1, z, 0, colour, 0, 0.5f, 0.5f},
                           {x1, y1, z, 0, colour, 0, 0.5f, 0.5f},
                           {x1, y0, z, 0, colour, 0, 0.5f, 0.5f},
                           {x0, y0, z, 0, colour, 0, 0.5f, 0.5f}};
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  CMini3D::polyListD3DL(v, 4, idx, 2);
}

// A quad of screen pixels, left .. right x top .. bottom, at depth z (rhw 1 / z).
void drawScreenQuad(float left, float top, float right, float bottom, float z, float rhw, uint32_t colour) {
  const SD3DTLVertex v[4] = {{left, top, z, rhw, colour, 0, 0.5f, 0.5f},
                             {right, top, z, rhw, colour, 0, 0.5f, 0.5f},
                             {right, bottom, z, rhw, colour, 0, 0.5f, 0.5f},
                             {left, bottom, z, rhw, colour, 0, 0.5f, 0.5f}};
  const uint16_t idx[6] = {0, 2, 3, 0, 1, 2};
  CMini3D::polyListD3DTL(v, 4, idx, 2);
}

// The view's scene: a blue backdrop wider than the view at depth 50, a red
// marker up and left of its middle at depth 10; then, in screen pixels, a
// green overlay rectangle, a yellow quad whose top and bottom lie 0.7 into
// a row, and a black quad as the mirror draws its frame (at the far plane,
// depth writes only) with the fog on.
constexpr uint32_t kBlue = 0xFF0000C0, kRed = 0xFFFF0000, kYellow = 0xFFFFFF00;
constexpr float kMarkerX0 = -6.0f, kMarkerY0 = 0.5f, kMarkerX1 = -2.0f, kMarkerY1 = 2.5f, kMarkerZ = 10.0f;
constexpr int kGreenLeft = 360, kGreenTop = 300, kGreenRight = 399, kGreenBottom = 329;
constexpr float kYellowLeft = 240.0f, kYellowTop = 320.7f, kYellowRight = 260.0f, kYellowBottom = 340.7f;
constexpr int kFrameLeft = 210, kFrameTop = 250, kFrameRight = 230, kFrameBottom = 260;  // right, bottom exclusive

void drawViewScene() {
  beginView(8192.0f, kViewLeft, kViewTop, kViewRight, kViewBottom);
  CMini3D::selectTexture(gWhite, 0);
  drawLitQuad(-200.0f, -200.0f, 200.0f, 200.0f, 50.0f, kBlue);
  drawLitQuad(kMarkerX0, kMarkerY0, kMarkerX1, kMarkerY1, kMarkerZ, kRed);
  CMini3D::setColorARGB(0xFF00FF00);
  CMini3D::fillRect(kGreenLeft, kGreenTop, kGreenRight, kGreenBottom);
  CMini3D::selectTexture(gWhite, 0);
  drawScreenQuad(kYellowLeft, kYellowTop, kYellowRight, kYellowBottom, 2.0f, 0.5f, kYellow);
  CMini3D::setFog(128, 128, 128, 10.0f, 30.0f);
  CMini3D::enableFog();
  CMini3D::setZBufferMode(0x80);
  CMini3D::selectWhiteTexture();
  drawScreenQuad(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom, 8191.0f, 0.008f, 0xFF000000);
  CMini3D::setZBufferMode(0xC0);
  CMini3D::disableFog();
  CMini3D::endScene();
}

// The backdrop alone on the whole screen, through the viewport (0, 0, 639, 479).
void drawWholeScreenBackdrop() {
  beginView(1600.0f, 0, 0, kWidth - 1, kHeight - 1);
  CMini3D::selectTexture(gWhite, 0);
  drawLitQuad(-200.0f, -200.0f, 200.0f, 200.0f, 50.0f, kBlue);
  CMini3D::endScene();
}

// A level ground of camera space h feet below the eye, reaching from
// behind the camera far ahead and to both sides: clipped by the near plane
// and by the view's bottom and side planes, it must cover the view's last
// row, as a race's terrain does under a low camera.
void drawGroundBelow(float h, float pitch) {
  beginView(1600.0f, 0, 0, kWidth - 1, kHeight - 1);
  CMini3D::setCameraMatrix(CVector(pitch, 0, 0));
  CMini3D::selectTexture(gWhite, 0);
  const SLitVertex v[4] = {{-900.0f, -h, 900.0f, 0, kBlue, 0, 0.5f, 0.5f},
                           {900.0f, -h, 900.0f, 0, kBlue, 0, 0.5f, 0.5f},
                           {900.0f, -h, -50.0f, 0, kBlue, 0, 0.5f, 0.5f},
                           {-900.0f, -h, -50.0f, 0, kBlue, 0, 0.5f, 0.5f}};
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  CMini3D::polyListD3DL(v, 4, idx, 2);
  CMini3D::endScene();
}

// ---------------------------------------------------------------- a row of pictures

// Three 32-pixel squares side by side, each with the whole bar picture texel
// for pixel, as screen quads whose two triangles take the given indices
// (of corners top left, top right, bottom right, bottom left): in one list,
// as a panel of buttons is drawn, or each in a list of its own.
constexpr int kRowSquares = 3, kRowLeft = 100, kRowTop = 60, kRowSide = 32;

void drawPictureRow(const uint16_t (&quad)[6], bool oneList) {
  beginView(1600.0f, 0, 0, kWidth - 1, kHeight - 1);
  CMini3D::selectTexture(gBars, 0);
  SD3DTLVertex v[kRowSquares * 4];
  uint16_t idx[kRowSquares * 6];
  for (int q = 0; q < kRowSquares; ++q) {
    const float x1 = float(kRowLeft + q * kRowSide), y1 = float(kRowTop), x2 = x1 + kRowSide, y2 = y1 + kRowSide;
    const float corners[4][4] = {{x1, y1, 0, 0}, {x2, y1, 1, 0}, {x2, y2, 1, 1}, {x1, y2, 0, 1}};
    for (int k = 0; k < 4; ++k)
      v[q * 4 + k] = SD3DTLVertex{corners[k][0], corners[k][1], 2.0f, 0.5f, 0xFFFFFFFFu, 0, corners[k][2], corners[k][3]};
    for (int k = 0; k < 6; ++k) idx[q * 6 + k] = uint16_t(q * 4 + quad[k]);
  }
  if (oneList) {
    CMini3D::polyListD3DTL(v, kRowSquares * 4, idx, kRowSquares * 2);
  } else {
    for (int q = 0; q < kRowSquares; ++q) CMini3D::polyListD3DTL(v + q * 4, 4, quad, 2);
  }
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

// `shaderFog`: the fog of the Direct3D driver's vertex shaders, which
// measure the fog range along the third clip coordinate, Q (z - near) with
// Q = far / (far - near), not along the camera depth.
void expectScene(const Frame& frame, const char* renderer, bool shaderFog = false) {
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
    const float q = 1600.0f / (1600.0f - 1.0f);
    const float depth = shaderFog ? q * (panel.z - 1.0f) : panel.z;
    const float f = std::fmin(1.0f, std::fmax(0.0f, (depth - kFogStart) / (kFogEnd - kFogStart)));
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

// The view's scene: the backdrop fills the view and nothing outside it; the
// marker lands where the view's projection puts it (not mirrored in x or
// y); the overlay rectangle covers exactly its pixels; the frame quad is
// black over exactly its pixels, unfogged.
void expectViewScene(const Frame& frame, const char* renderer) {
  const int tolerance = 6;
  const int midX = (kViewLeft + kViewRight) / 2, midY = (kViewTop + kViewBottom) / 2;
  // The view's edges: its corner pixels, its first and last columns and
  // rows are drawn, a pixel outside is not.
  for (const Pixel& p : {Pixel{kViewLeft, midY}, Pixel{kViewRight, midY}, Pixel{midX, kViewTop},
                         Pixel{midX, kViewBottom}, Pixel{kViewLeft, kViewTop}, Pixel{kViewRight, kViewTop},
                         Pixel{kViewLeft, kViewBottom}, Pixel{kViewRight, kViewBottom}})
    EXPECT_RGB_NEAR(frame.at(p.x, p.y), 0, 0, 0xC0, tolerance, renderer << " inside the view at " << p.x << "," << p.y);
  for (const Pixel& p : {Pixel{kViewLeft - 1, midY}, Pixel{kViewRight + 1, midY}, Pixel{midX, kViewTop - 1},
                         Pixel{midX, kViewBottom + 1}, Pixel{kViewLeft - 1, kViewTop - 1}})
    EXPECT_RGB_NEAR(frame.at(p.x, p.y), 0, 0, 0, 0, renderer << " outside the view at " << p.x << "," << p.y);

  // The marker, and where it would land mirrored about the view's middle.
  const Point a = projectInView(CVector(kMarkerX0, kMarkerY1, kMarkerZ));
  const Point b = projectInView(CVector(kMarkerX1, kMarkerY0, kMarkerZ));
  const int markerX = int((a.x + b.x) * 0.5f), markerY = int((a.y + b.y) * 0.5f);
  EXPECT_RGB_NEAR(frame.at(markerX, markerY), 255, 0, 0, tolerance, renderer << " the marker");
  EXPECT_RGB_NEAR(frame.at(int(a.x) + 2, int(a.y) + 2), 255, 0, 0, tolerance, renderer << " the marker's top left");
  EXPECT_RGB_NEAR(frame.at(int(b.x) - 2, int(b.y) - 2), 255, 0, 0, tolerance, renderer << " its bottom right");
  EXPECT_RGB_NEAR(frame.at(2 * midX - markerX, markerY), 0, 0, 0xC0, tolerance, renderer << " mirrored in x");
  EXPECT_RGB_NEAR(frame.at(markerX, 2 * midY - markerY), 0, 0, 0xC0, tolerance, renderer << " mirrored in y");

  // The overlay rectangle and the frame quad, pixel by pixel with a ring of
  // two pixels round each.
  struct Rect {
    const char* name;
    int left, top, right, bottom;  // inclusive
    Rgb colour;
  } rects[] = {{"overlay", kGreenLeft, kGreenTop, kGreenRight, kGreenBottom, {0, 255, 0}},
               {"frame", kFrameLeft, kFrameTop, kFrameRight - 1, kFrameBottom - 1, {0, 0, 0}}};
  for (const Rect& r : rects) {
    int wrong = 0;
    for (int y = r.top - 2; y <= r.bottom + 2; ++y)
      for (int x = r.left - 2; x <= r.right + 2; ++x) {
        const bool inside = x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
        const Rgb expected = inside ? r.colour : Rgb{0, 0, 0xC0};
        const Rgb c = frame.at(x, y);
        if (std::abs(c.r - expected.r) > 8 || std::abs(c.g - expected.g) > 8 || std::abs(c.b - expected.b) > 8) {
          if (++wrong <= 4)
            ADD_FAILURE() << renderer << " " << r.name << ": pixel " << x << "," << y << " is " << c.r << "," << c.g
                          << "," << c.b;
        }
      }
    EXPECT_EQ(wrong, 0) << renderer << " " << r.name;
  }
}

// Every pixel of the screen's first and last columns and rows is the backdrop's.
void expectWholeScreen(const Frame& frame, const char* renderer) {
  int wrong = 0;
  auto check = [&](int x, int y) {
    const Rgb c = frame.at(x, y);
    if (c.r > 8 || c.g > 8 || std::abs(c.b - 0xC0) > 8) {
      if (++wrong <= 4) ADD_FAILURE() << renderer << ": pixel " << x << "," << y << " is " << c.r << "," << c.g << "," << c.b;
    }
  };
  for (int x = 0; x < kWidth; ++x) check(x, 0), check(x, kHeight - 1);
  for (int y = 0; y < kHeight; ++y) check(0, y), check(kWidth - 1, y);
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

// A picture drawn texel for pixel comes out whole in a list of several
// quads, as a quad drawn alone does: its upright bars run unbroken from top
// to bottom, not cut along the diagonal between the quad's two triangles,
// whichever edge of the two triangles is the shared one.
TEST_F(SoftwareRenderer, EachQuadOfAListDrawsItsPictureWholeAsAQuadDrawnAlone) {
  static const uint16_t kQuads[][6] = {{0, 1, 2, 0, 2, 3}, {0, 1, 3, 1, 2, 3}, {0, 2, 3, 0, 1, 2}};
  for (const auto& quad : kQuads) {
    SCOPED_TRACE(testing::Message() << "indices " << quad[0] << quad[1] << quad[2] << " " << quad[3] << quad[4]
                                    << quad[5]);
    drawPictureRow(quad, false);
    const Frame alone = readFrame();
    drawPictureRow(quad, true);
    const Frame row = readFrame();
    int different = 0, broken = 0;
    for (int x = kRowLeft - 1; x <= kRowLeft + kRowSquares * kRowSide; ++x) {
      for (int y = kRowTop - 1; y <= kRowTop + kRowSide; ++y) {
        const Rgb a = alone.at(x, y), b = row.at(x, y);
        if ((a.r != b.r || a.g != b.g || a.b != b.b) && ++different <= 4)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << b.r << " in the list, " << a.r << " alone";
      }
      // Every column of a square is one colour from its top row to its bottom.
      if (x < kRowLeft || x >= kRowLeft + kRowSquares * kRowSide) continue;
      for (int y = kRowTop + 1; y < kRowTop + kRowSide; ++y) broken += row.at(x, y).r != row.at(x, kRowTop).r;
    }
    EXPECT_EQ(different, 0);
    EXPECT_EQ(broken, 0);
    // The squares show both colours of the bars.
    int white = 0, grey = 0;
    for (int x = kRowLeft; x < kRowLeft + kRowSquares * kRowSide; ++x) {
      const int level = row.at(x, kRowTop + 16).r;
      white += level > 240;
      grey += level > 80 && level < 100;
    }
    EXPECT_GT(white, kRowSquares * 12);
    EXPECT_GT(grey, kRowSquares * 12);
  }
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
  expectScene(presentAndReadDriver(), "Direct3D", true);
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
// `skipFogPanels` leaves the fogged panels out (the Direct3D driver's
// shaders fog them by their clip depth; expectScene checks each).
void expectPicturesAgree(const Frame& reference, const Frame& other, bool skipFogPanels = false) {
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
      if (skipFogPanels && y >= kPanelTop - 2 && y <= kPanelBottom + 2 && x >= kPanels[0].left - 2 &&
          x <= kPanels[3].right + 2)
        continue;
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
  EXPECT_GT(flatDrawn, skipFogPanels ? 40000 : 50000);
  EXPECT_EQ(flatDiffering, 0) << "of " << flatDrawn << " pixels inside the shapes";
  EXPECT_LT(edgeDiffering, drawn / 40) << edgeDiffering << " pixels along edges of " << drawn << " drawn pixels";
}

// A scene through a driver bound through the game's loading path.
Frame driverPicture(const char* renderer, void (*draw)() = drawScene) {
  startDriver(renderer);
  if (::testing::Test::HasFatalFailure()) return Frame{};
  draw();
  const Frame picture = presentAndReadDriver();
  stopDriver();
  return picture;
}

// A scene through the software renderer.
Frame softwarePicture(void (*draw)()) {
  startSoftware();
  if (::testing::Test::HasFatalFailure()) return Frame{};
  draw();
  const Frame picture = readSoftwareFrame();
  stopSoftware();
  return picture;
}

TEST_F(OpenGLRenderer, OverlayOutlinesCoverExactlyTheirPixels) {
  drawOverlays();
  expectOverlays(presentAndReadDriver(), "OpenGL");
}

TEST_F(SoftwareRenderer, AViewOfTheWholeScreenCoversItsLastColumnAndRow) {
  drawWholeScreenBackdrop();
  expectWholeScreen(readFrame(), "software");
}

TEST_F(OpenGLRenderer, AViewOfTheWholeScreenCoversItsLastColumnAndRow) {
  drawWholeScreenBackdrop();
  expectWholeScreen(presentAndReadDriver(), "OpenGL");
}

TEST_F(Direct3DRenderer, AViewOfTheWholeScreenCoversItsLastColumnAndRow) {
  drawWholeScreenBackdrop();
  expectWholeScreen(presentAndReadDriver(), "Direct3D");
}

TEST_F(Direct3DSoftwareVertexRenderer, AViewOfTheWholeScreenCoversItsLastColumnAndRow) {
  drawWholeScreenBackdrop();
  expectWholeScreen(presentAndReadDriver(), "Direct3D software vertices");
}

// The corners that clipping cuts onto the bottom plane lie on the view's
// bottom edge, not a rounding short of it: the ground under the camera
// reaches the last row at every height and pitch.
TEST_F(SoftwareRenderer, GroundCutAtTheBottomPlaneCoversTheLastRow) {
  const float heights[] = {1.3f, 2.7f, 4.1f, 5.5f, 7.9f, 11.3f, 23.0f};
  const float pitches[] = {0.0f, 0.1f, 0.25f, 0.4f};
  for (const float h : heights)
    for (const float pitch : pitches) {
      SCOPED_TRACE(testing::Message() << "height " << h << ", pitch " << pitch);
      drawGroundBelow(h, pitch);
      const Frame frame = readFrame();
      int unpainted = 0;
      for (int x = 0; x < kWidth; ++x) unpainted += frame.at(x, kHeight - 1).b < 0x80;
      EXPECT_EQ(unpainted, 0) << "pixels of the last row left unpainted";
      for (int x = 0; x < kWidth; x += 64) EXPECT_GE(frame.at(x, kHeight - 2).b, 0x80) << "column " << x;
    }
}

TEST_F(SoftwareRenderer, DrawsIntoAViewInsideTheScreen) {
  drawViewScene();
  expectViewScene(readFrame(), "software");
}

TEST_F(OpenGLRenderer, DrawsIntoAViewInsideTheScreen) {
  drawViewScene();
  expectViewScene(presentAndReadDriver(), "OpenGL");
}

// The screen quad whose top and bottom lie inside rows: the OpenGL driver
// fills the same rows and columns as the software renderer, inside a view
// as on the whole screen.
TEST(Mini3DRenderers, SoftwareAndOpenGLPlaceScreenQuadsInAViewAlike) {
  const Frame software = softwarePicture(drawViewScene);
  if (HasFatalFailure()) return;
  const Frame opengl = driverPicture("fwrgl.dll", drawViewScene);
  if (HasFatalFailure()) return;
  auto yellow = [](const Rgb& c) { return c.r > 200 && c.g > 200 && c.b < 60; };
  int softwareRows = 0;
  const int column = int(kYellowLeft + kYellowRight) / 2, row = int(kYellowTop + kYellowBottom) / 2;
  for (int y = int(kYellowTop) - 3; y <= int(kYellowBottom) + 3; ++y) {
    softwareRows += yellow(software.at(column, y));
    EXPECT_EQ(yellow(opengl.at(column, y)), yellow(software.at(column, y))) << "row " << y;
  }
  EXPECT_EQ(softwareRows, 20);
  for (int x = int(kYellowLeft) - 3; x <= int(kYellowRight) + 3; ++x)
    EXPECT_EQ(yellow(opengl.at(x, row)), yellow(software.at(x, row))) << "column " << x;
}

TEST_F(Direct3DRenderer, OverlayOutlinesCoverExactlyTheirPixels) {
  drawOverlays();
  expectOverlays(presentAndReadDriver(), "Direct3D");
}

// Software first, then the driver, on the same scene: the pictures match
// except along edges, where the two rasterisers may round differently.
TEST(Mini3DRenderers, SoftwareAndOpenGLAgree) {
  const Frame software = softwarePicture(drawScene);
  if (HasFatalFailure()) return;
  const Frame opengl = driverPicture("fwrgl.dll");
  if (HasFatalFailure()) return;
  expectPicturesAgree(software, opengl);
}

TEST(Mini3DRenderers, OpenGLAndDirect3DAgree) {
  const Frame opengl = driverPicture("fwrgl.dll");
  if (HasFatalFailure()) return;
  const Frame direct3d = driverPicture("fwrdx8tl.dll");
  if (HasFatalFailure()) return;
  expectPicturesAgree(opengl, direct3d, true);
  const Frame softwareVertices = driverPicture("fwrdx8.dll");
  if (HasFatalFailure()) return;
  expectPicturesAgree(opengl, softwareVertices);
}

}  // namespace
