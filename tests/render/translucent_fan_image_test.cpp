// A fan of translucent, shaded triangles round a centre, as the sun's glare
// is drawn, laid partly off the screen and drawn additively through the 3D
// front end: once by the software renderer on a screen started the way the
// race starts it (a video mode and nothing of the 2D layer's start-up) and
// once through the OpenGL driver. Every pixel must show the colour times
// the opacity that the fan's corners give it: both interpolate linearly
// across each triangle, and a triangle cut at the screen's edge keeps the
// values of its uncut parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/math/vector.h"
#include "foundation/system/clock.h"
#include "gfx2d/draw2d.h"
#include "platform/screen.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "support/gl_driver.h"
#include "support/picture.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSpokes = 24;
constexpr float kDepth = 4.0f;  // the fan faces the camera at this depth
constexpr int kCentreAlpha = 255;

// A fan given in screen pixels: its centre and radius.
struct SFanCase {
  const char* name;
  float centreX, centreY, radius;
};
const SFanCase kFans[] = {
    {"centre on the screen, over the top right corner", 590.0f, 40.0f, 170.0f},
    {"centre beyond the right edge", 700.0f, 260.0f, 230.0f},
    {"centre beyond the top left corner", -40.0f, -30.0f, 260.0f},
    {"centre below the bottom edge", 320.0f, 540.0f, 200.0f},
};

struct SCorner {
  float x, y;    // screen pixels
  float rgb[3];  // 0 .. 255
  float alpha;   // 0 .. 255
};

// The fan's corners: the centre white and opaque, the rim clear and
// coloured by its angle, so that colour and opacity both change along
// every edge that the screen's edge cuts.
SCorner centreCorner(const SFanCase& fan) { return SCorner{fan.centreX, fan.centreY, {255, 255, 255}, kCentreAlpha}; }

SCorner rimCorner(const SFanCase& fan, int spoke) {
  const float angle = float(spoke % kSpokes) * 2.0f * std::numbers::pi_v<float> / float(kSpokes);
  return SCorner{fan.centreX + fan.radius * std::cos(angle),
                 fan.centreY + fan.radius * std::sin(angle),
                 {128.0f + 127.0f * std::cos(angle), 128.0f + 127.0f * std::sin(angle), 64.0f},
                 0.0f};
}

uint32_t colourWord(const SCorner& c) {
  return uint32_t(c.alpha) << 24 | uint32_t(c.rgb[0]) << 16 | uint32_t(c.rgb[1]) << 8 | uint32_t(c.rgb[2]);
}

// A screen point at the fan's depth in the space of the view below (zoom 1,
// 640 x 480): x spans +-depth across the width, y +-depth x 3 / 4 across
// the height, up.
SLitVertex litVertex(const SCorner& c) {
  const float x = (c.x - 320.0f) * kDepth / 320.0f;
  const float y = -(c.y - 240.0f) * kDepth / (240.0f * 4.0f / 3.0f);
  return SLitVertex{x, y, kDepth, 0, colourWord(c), 0, 0.5f, 0.5f};
}

STextureRef gWhite = {kTextureRefKind, 0, "BBWHITE.RAW"};

void makeWhiteTexture() {
  auto* white = new uint32_t[32 * 32];
  std::fill(white, white + 32 * 32, 0xFFFFFFFFu);
  createTextureBgra(gWhite, 32, white, 0);
}

// The fan drawn as the glare is: one list of separate triangles, blended
// additively over the cleared frame, both sides, no depth, clipped.
void drawFan(const SFanCase& fan) {
  CMini3D::setNearFar(1.0f, 1600.0f);
  CMini3D::setViewport(0, 0, kWidth - 1, kHeight - 1);
  CMini3D::setZoom(1.0f);
  CMini3D::setCameraPosition(CVector(0, 0, 0));
  CMini3D::setCameraMatrix(CVector(0, 0, 0));
  CMini3D::setPosition(CVector(0, 0, 0));
  CMini3D::beginScene();
  CMini3D::clear();
  CMini3D::clearZBuffer();
  std::vector<SLitVertex> v;
  std::vector<uint16_t> indices;
  for (int k = 0; k < kSpokes; ++k) {
    v.push_back(litVertex(centreCorner(fan)));
    v.push_back(litVertex(rimCorner(fan, k)));
    v.push_back(litVertex(rimCorner(fan, k + 1)));
    for (int j = 0; j < 3; ++j) indices.push_back(uint16_t(k * 3 + j));
  }
  CMini3D::enableCulling(2);
  CMini3D::selectTexture(gWhite, 0);
  CMini3D::enableAlphaBlending();
  CMini3D::setDestBlend(1);
  CMini3D::setZBufferMode(0);
  CMini3D::enableClipping();
  CMini3D::polyListD3DL(v.data(), int(v.size()), indices.data(), kSpokes);
  CMini3D::disableClipping();
  CMini3D::setZBufferMode(0xC0);
  CMini3D::setDestBlend(0);
  CMini3D::disableAlphaBlending();
  CMini3D::endScene();
}

// What the fan puts at a screen point over black: the colour times the
// opacity, each interpolated linearly between the corners of the triangle
// the point lies in; black outside the fan.
Rgb expectedAt(const SFanCase& fan, float px, float py) {
  const SCorner c = centreCorner(fan);
  for (int k = 0; k < kSpokes; ++k) {
    const SCorner a = rimCorner(fan, k), b = rimCorner(fan, k + 1);
    const float area = (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x);
    const float wa = ((px - c.x) * (b.y - c.y) - (py - c.y) * (b.x - c.x)) / area;
    const float wb = ((a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x)) / area;
    const float wc = 1.0f - wa - wb;
    if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
    const float alpha = (wc * c.alpha + wa * a.alpha + wb * b.alpha) / 255.0f;
    float out[3];
    for (int i = 0; i < 3; ++i) out[i] = (wc * c.rgb[i] + wa * a.rgb[i] + wb * b.rgb[i]) * alpha;
    return Rgb{int(std::lround(out[0])), int(std::lround(out[1])), int(std::lround(out[2]))};
  }
  return Rgb{0, 0, 0};
}

// Every fourth pixel of every fourth row against the expected colour. Near
// the fan's centre the values change by up to about four levels a pixel;
// the software renderer starts each span with its left edge's values and
// works in whole levels, so a pixel may lie a few pixels' change off there.
// A fan cut wrongly at the screen's edge is off by far more: flat wedges,
// missing triangles, colours from the wrong corner.
void expectFan(const SPicture& picture, const SFanCase& fan, const char* renderer) {
  SCOPED_TRACE(::testing::Message() << renderer << ": " << fan.name);
  ASSERT_EQ(picture.pixels.size(), size_t(kWidth) * kHeight);
  constexpr int kTolerance = 12;
  int lit = 0, wrong = 0;
  long differenceSum = 0, samples = 0;
  for (int y = 1; y < kHeight; y += 4)
    for (int x = 1; x < kWidth; x += 4) {
      const Rgb want = expectedAt(fan, float(x) + 0.5f, float(y) + 0.5f);
      const Rgb got = picture.at(x, y);
      const int off = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
      if (std::max({want.r, want.g, want.b}) > 40) {
        ++lit;
        differenceSum += off;
      }
      ++samples;
      if (off > kTolerance && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << got.r << "," << got.g << "," << got.b << ", expected "
                      << want.r << "," << want.g << "," << want.b;
    }
  EXPECT_GT(lit, 200) << "the fan covers a good part of the screen";
  EXPECT_EQ(wrong, 0) << "of " << samples << " pixels";
  // On the whole the picture lies within a few levels of the fan's colours.
  if (lit > 0) {
    EXPECT_LE(double(differenceSum) / lit, 4.0);
  }
}

// The software screen as the race starts it: a window and a 32-bit video
// mode, then the 3D front end and the texture cache.
class SoftwareFan : public ::testing::TestWithParam<SFanCase> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openTestWindow());
    plat::setOfferedScreenModes({});
    gScreenBpp = 32;
    initVideo();
    ASSERT_EQ(setScreenResolution(kWidth, kHeight, 32), 1);
    ASSERT_EQ(gDriverActive, 0);
    detectProcessor();
    mini3d::resetModuleState();
    initTexture(16);
    makeWhiteTexture();
  }
  void TearDown() override {
    killTexture();
    mini3d::resetModuleState();
    kill2d();
  }
};

TEST_P(SoftwareFan, ShadesEveryTriangleOfTheFanUpToTheScreensEdge) {
  drawFan(GetParam());
  expectFan(readSoftwarePicture(kWidth, kHeight), GetParam(), "software");
}

class OpenGLFan : public ::testing::TestWithParam<SFanCase> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openTestWindow());
    ASSERT_NO_FATAL_FAILURE(bindTestDriver("fwrgl.dll", kWidth, kHeight));
    mini3d::resetModuleState();
    initTexture(16);
    makeWhiteTexture();
  }
  void TearDown() override {
    killTexture();
    mini3d::resetModuleState();
    APIrestoreVideoMode();
    APIkill();
  }
};

TEST_P(OpenGLFan, ShadesEveryTriangleOfTheFanUpToTheScreensEdge) {
  drawFan(GetParam());
  expectFan(presentAndReadDriverPicture(kWidth, kHeight), GetParam(), "OpenGL");
}

INSTANTIATE_TEST_SUITE_P(Fans, SoftwareFan, ::testing::ValuesIn(kFans));
INSTANTIATE_TEST_SUITE_P(Fans, OpenGLFan, ::testing::ValuesIn(kFans));

}  // namespace
