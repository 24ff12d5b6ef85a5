// The OpenGL driver, bound through the game's own loading path and drawing
// into a real context (Mesa's software rasteriser under the offscreen video
// driver); frames are read back and compared with what must be there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/entry_point.h"
#include "foundation/config/settings.h"
#include "foundation/system/text_format.h"
#include "platform/gl_context.h"
#include "platform/platform.h"
#include "render/driver_binding.h"
#include "support/gl_driver.h"
#include "support/temp_dir.h"

namespace {

// Points the entry point's program folder (a 256-byte buffer, filled at
// start-up in the game) at the folder the drivers are built into.

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr uint32_t kNoDepth = 0;
constexpr uint32_t kBlend = kPolyAlphaBlend | kPolySourceAlpha;

struct Rgb {
  int r, g, b;
};

// A texture reference as the game lays it out: kind, cache handle, name.
struct TextureRef {
  alignas(4) uint8_t bytes[72] = {};
  TextureRef(int32_t handle, const char* name) {
    const int32_t kind = 13;
    std::memcpy(bytes, &kind, 4);
    std::memcpy(bytes + kTextureRefHandleOffset, &handle, 4);
    copyText(reinterpret_cast<char*>(bytes + kTextureRefNameOffset), kTextureRefNameSize, name);
  }
  const STextureRef* ref() const { return reinterpret_cast<const STextureRef*>(bytes); }
};

std::vector<uint32_t> solidPixels(int size, uint32_t argb) { return std::vector<uint32_t>(size_t(size) * size, argb); }

// A transformed vertex at a place given in normalised device coordinates
// (x right, y up, -1..1) at depth z.
STLVertex tl(float ndcX, float ndcY, float z, float u, float v, float r, float g, float b, float a = 1.0f) {
  STLVertex t = {};
  t.x = ndcX * z;
  t.y = ndcY * z;
  t.z = z;
  t.rhw = 1.0f / z;
  t.u = u;
  t.v = v;
  t.r = r;
  t.g = g;
  t.b = b;
  t.a = a;
  return t;
}

// A quad x0..x1, y0..y1 (y1 on top) with u, v from 0 at the top left to 1.
std::vector<STLVertex> quad(float x0, float y0, float x1, float y1, float z, float r, float g, float b,
                            float a = 1.0f) {
  return {tl(x0, y1, z, 0, 0, r, g, b, a), tl(x1, y1, z, 1, 0, r, g, b, a), tl(x1, y0, z, 1, 1, r, g, b, a),
          tl(x0, y0, z, 0, 1, r, g, b, a)};
}
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// The vertices with the fog amount they carry.
std::vector<STLVertex> withFog(std::vector<STLVertex> vertices, float fog) {
  for (STLVertex& v : vertices) v.fog = fog;
  return vertices;
}

class OpenGLDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openTestWindow());
    ASSERT_NO_FATAL_FAILURE(bindTestDriver("fwrgl.dll", kWidth, kHeight));
    SDriverTable& t = gDriverTable;
    ASSERT_EQ(t.APIDLLsetViewport(0, 0, kWidth, kHeight, 1.0f, 100.0f), 1);
    t.APIDLLenableCulling(2);
    t.APIDLLsetSrcBlend(0);
    t.APIDLLsetDestBlend(0);
    APIclear();
    APIclearZBuffer();
  }

  void TearDown() override {
    APIrestoreVideoMode();
    APIkill();
  }

  // Selects a plain white 32 x 32 texture, for drawing in vertex colours.
  void selectWhite() {
    static const std::vector<uint32_t> white = solidPixels(32, 0xFFFFFFFF);
    TextureRef ref(1, "BBWHITE.RAW");
    ASSERT_EQ(gDriverTable.APIDLLselectTextureBGRA(ref.ref(), 32, white.data(), 0, 0), 1);
  }

  int drawQuad(std::vector<STLVertex> q, uint32_t flags) {
    return gDriverTable.APIDLLpolyListTL(q.data(), int32_t(q.size()), kQuadIndices, 2, flags);
  }

  // Presents and reads the frame back.
  void present() {
    ASSERT_EQ(APItoggle(1), 1);
    int w = 0, h = 0;
    ASSERT_TRUE(plat::readGLFrame(mFrame, w, h));
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
  }

  // The pixel at a place in normalised device coordinates.
  Rgb at(float ndcX, float ndcY) const {
    int x = int((ndcX + 1.0f) * 0.5f * kWidth);
    int y = int((1.0f - ndcY) * 0.5f * kHeight);
    uint32_t p = mFrame[size_t(y) * kWidth + x];
    return Rgb{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
  }

  std::vector<uint32_t> mFrame;
};

#define EXPECT_GL_RGB_NEAR(actual, er, eg, eb)                                                    \
  do {                                                                                        \
    const Rgb c_ = (actual);                                                                  \
    EXPECT_NEAR(c_.r, er, 4) << #actual;                                                      \
    EXPECT_NEAR(c_.g, eg, 4) << #actual;                                                      \
    EXPECT_NEAR(c_.b, eb, 4) << #actual;                                                      \
  } while (0)

// The entries of the OpenGL driver: no texture addressing entry among them.
TEST(OpenGLDriverExports, ExactlyTheThirtyFiveEntriesOfTheOpenGLDriver) {
  static const char* const kExported[] = {
      "APIDLLinit", "APIDLLkill", "APIDLLtoggle", "APIDLLsetVideoMode2", "APIDLLrestoreVideoMode",
      "APIDLLclear", "APIDLLclearZBuffer", "APIDLLbuildCardList", "APIDLLselectTexture", "APIDLLupdateTexture",
      "APIDLLselectTextureBGRA", "APIDLLupdateTextureBGRA", "APIDLLresetTextureCache", "APIDLLsetSrcBlend",
      "APIDLLsetDestBlend", "APIDLLsetAlphaRef", "APIDLLenableCulling", "APIDLLsetFog", "APIDLLsetViewport",
      "APIDLLsetTransform", "APIDLLsetLightConstants", "APIDLLsetAmbientLight", "APIDLLpolyList",
      "APIDLLpolyListD3DL", "APIDLLpolyListTL", "APIDLLbeginScene", "APIDLLendScene", "APIDLLselectCard",
      "APIDLLsetLightVector", "APIDLLenableClipping", "APIDLLlockFrame", "APIDLLunlockFrame",
      "APIDLLsetColorTable16", "APIDLLgetTextureInfo", "APIDLLgetTextureHandle"};
  std::string path = DC_DRIVER_FOLDER;
  path += "/fwrgl.so";  // appended, not concatenated: gcc 12 misreads the latter's bounds
  void* library = plat::loadLibrary(path.c_str());
  ASSERT_NE(library, nullptr) << path;
  int exported = 0;
  for (const SDriverEntryInfo& e : kDriverEntries) {
    bool expected = false;
    for (const char* name : kExported) expected = expected || std::strcmp(name, e.name) == 0;
    EXPECT_EQ(plat::libraryFunction(library, e.name) != nullptr, expected) << e.name;
    exported += plat::libraryFunction(library, e.name) ? 1 : 0;
  }
  EXPECT_EQ(plat::libraryFunction(library, "APIDLLsetTextureClamp"), nullptr);
  EXPECT_EQ(exported, 35);
  plat::freeLibrary(library);
}

TEST_F(OpenGLDriver, StubsAndTheCardListAnswerAsTheInterfaceSays) {
  SDriverTable& t = gDriverTable;
  EXPECT_EQ(t.APIDLLbeginScene(), 1);
  EXPECT_EQ(t.APIDLLendScene(), 1);
  EXPECT_EQ(t.APIDLLlockFrame(), 0);
  EXPECT_EQ(t.APIDLLunlockFrame(), 0);
  EXPECT_EQ(t.APIDLLgetTextureInfo(256), 0);
  EXPECT_EQ(t.APIDLLgetTextureHandle(), 0);
  // No frame locking: the binding never lends the frame out.
  EXPECT_EQ(APIlockFrame(), 0);
  EXPECT_EQ(gDriverActive, 1);

  int32_t count = -1;
  const char* names[4] = {};
  const char* descriptions[4] = {};
  int32_t vendors[4] = {7, 7, 7, 7};
  EXPECT_EQ(APIbuildCardList(&count, names, descriptions, vendors, nullptr), 1);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(names[0], "OpenGL");
  EXPECT_STREQ(descriptions[0], "OpenGL Compatible Card");
  EXPECT_EQ(vendors[0], 7);
}

// The scene of the driver's acceptance: a cleared frame, a textured quad,
// a blended triangle and a fogged quad, and lit untransformed vertices.
TEST_F(OpenGLDriver, DrawsAKnownSceneWithTexturesBlendingFogAndLighting) {
  SDriverTable& t = gDriverTable;

  // Top left: a texture of four coloured quadrants.
  std::vector<uint32_t> quadrants(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      quadrants[y * 32 + x] = y < 16 ? (x < 16 ? 0xFFFF0000 : 0xFF00FF00) : (x < 16 ? 0xFF0000FF : 0xFFFFFFFF);
  TextureRef quadRef(5, "quadrants.tga");
  ASSERT_EQ(t.APIDLLselectTextureBGRA(quadRef.ref(), 32, quadrants.data(), 0, 0), 1);
  EXPECT_EQ(drawQuad(quad(-0.9f, 0.1f, -0.1f, 0.9f, 2.0f, 1, 1, 1), kPolyTextured), 1);

  // Top right: an opaque blue quad, half covered by a red triangle at alpha 0.5.
  selectWhite();
  EXPECT_EQ(drawQuad(quad(0.1f, 0.1f, 0.9f, 0.9f, 2.0f, 0, 0, 1), kNoDepth), 1);
  STLVertex tri[3] = {tl(0.1f, 0.1f, 2.0f, 0, 0, 1, 0, 0, 0.5f), tl(0.9f, 0.1f, 2.0f, 0, 0, 1, 0, 0, 0.5f),
                            tl(0.1f, 0.9f, 2.0f, 0, 0, 1, 0, 0, 0.5f)};
  const uint16_t triIndices[3] = {0, 1, 2};
  EXPECT_EQ(t.APIDLLpolyListTL(tri, 3, triIndices, 1, kBlend), 1);

  // Bottom left: a red quad at depth 2 in green linear fog from 1 to 3,
  // its vertices carrying the fog of that depth.
  ASSERT_EQ(t.APIDLLsetFog(0, 1, 0, 1.0f, 3.0f), 1);
  EXPECT_EQ(drawQuad(withFog(quad(-0.9f, -0.9f, -0.1f, -0.1f, 2.0f, 1, 0, 0), 0.5f), kPolyFog), 1);

  // Bottom right: untransformed vertices lit by the driver, ambient 0.5 and
  // the light along +z: a normal against the light (d = -0.8) is at full
  // intensity, one along it at the ambient level.
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float light[3] = {0, 0, 1};
  ASSERT_EQ(t.APIDLLsetTransform(identity, 1.0f, 1.0f, 0, light, nullptr), 1);
  ASSERT_EQ(t.APIDLLsetAmbientLight(0.5f), 1);
  const float z = 2.0f;
  auto lit = [z](float ndcX, float ndcY, float ny, float nz) {
    return SVertex{ndcX * z, ndcY * z, z, 0, ny, nz, 0.5f, 0.5f};
  };
  const SVertex litQuads[8] = {lit(0.1f, -0.1f, 0.6f, -0.8f), lit(0.5f, -0.1f, 0.6f, -0.8f),
                               lit(0.5f, -0.9f, 0.6f, -0.8f), lit(0.1f, -0.9f, 0.6f, -0.8f),
                               lit(0.5f, -0.1f, 0, 1),        lit(0.9f, -0.1f, 0, 1),
                               lit(0.9f, -0.9f, 0, 1),        lit(0.5f, -0.9f, 0, 1)};
  const uint16_t litIndices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  EXPECT_EQ(t.APIDLLpolyList(litQuads, 8, litIndices, 4, kNoDepth), 1);

  present();
  EXPECT_GL_RGB_NEAR(at(-0.7f, 0.7f), 255, 0, 0);      // texture's top left
  EXPECT_GL_RGB_NEAR(at(-0.3f, 0.7f), 0, 255, 0);      // top right
  EXPECT_GL_RGB_NEAR(at(-0.7f, 0.3f), 0, 0, 255);      // bottom left
  EXPECT_GL_RGB_NEAR(at(-0.3f, 0.3f), 255, 255, 255);  // bottom right
  EXPECT_GL_RGB_NEAR(at(0.3f, 0.3f), 128, 0, 128);     // red at half alpha over blue
  EXPECT_GL_RGB_NEAR(at(0.8f, 0.8f), 0, 0, 255);       // outside the triangle
  EXPECT_GL_RGB_NEAR(at(-0.5f, -0.5f), 128, 128, 0);   // half-way into the fog
  EXPECT_GL_RGB_NEAR(at(0.3f, -0.5f), 255, 255, 255);  // lit against the light
  EXPECT_GL_RGB_NEAR(at(0.7f, -0.5f), 128, 128, 128);  // ambient only
  EXPECT_GL_RGB_NEAR(at(0.0f, 0.0f), 0, 0, 0);         // the cleared frame between them
  EXPECT_GL_RGB_NEAR(at(0.95f, -0.95f), 0, 0, 0);
}

TEST_F(OpenGLDriver, PreLitVerticesTakeTheirColourWord) {
  selectWhite();
  // Alpha 0x80 over the black frame: each channel at about half.
  const uint32_t color = 0x8020C040;
  const SLitVertex v[4] = {{-0.5f, 0.5f, 2, 0, color, 0, 0, 0},
                           {0.5f, 0.5f, 2, 0, color, 0, 1, 0},
                           {0.5f, -0.5f, 2, 0, color, 0, 1, 1},
                           {-0.5f, -0.5f, 2, 0, color, 0, 0, 1}};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ASSERT_EQ(gDriverTable.APIDLLsetTransform(identity, 1.0f, 1.0f, 0, nullptr, nullptr), 1);
  EXPECT_EQ(gDriverTable.APIDLLpolyListD3DL(v, 4, kQuadIndices, 2, kBlend), 1);
  present();
  EXPECT_GL_RGB_NEAR(at(0.0f, 0.0f), 0x10, 0x60, 0x20);
}

// The records given move, in the caller's array, by their depth over the
// view's size in pixels: half a pixel of the projection's -1 .. 1.
TEST_F(OpenGLDriver, TransformedDrawingMovesTheCallersRecordsByHalfAPixel) {
  SDriverTable& t = gDriverTable;
  selectWhite();
  struct Case {
    int left, top, right, bottom;
  } cases[] = {{0, 0, kWidth, kHeight}, {200, 240, 440, 360}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.right - c.left << " x " << c.bottom - c.top);
    ASSERT_EQ(t.APIDLLsetViewport(float(c.left), float(c.top), float(c.right), float(c.bottom), 1.0f, 100.0f), 1);
    const std::vector<STLVertex> given = quad(-0.5f, -0.5f, 0.5f, 0.5f, 2.0f, 1, 1, 0);
    std::vector<STLVertex> records = given;
    EXPECT_EQ(t.APIDLLpolyListTL(records.data(), int32_t(records.size()), kQuadIndices, 2, kNoDepth), 1);
    for (size_t i = 0; i < given.size(); ++i) {
      EXPECT_FLOAT_EQ(records[i].x, given[i].x + 2.0f / float(c.right - c.left)) << i;
      EXPECT_FLOAT_EQ(records[i].y, given[i].y + 2.0f / float(c.bottom - c.top)) << i;
      EXPECT_FLOAT_EQ(records[i].z, given[i].z) << i;
      EXPECT_FLOAT_EQ(records[i].u, given[i].u) << i;
    }
  }
  present();
  EXPECT_GL_RGB_NEAR(at(0.0f, -0.25f), 255, 255, 0);  // the middle of the small view
}

TEST_F(OpenGLDriver, RefusesListsItCannotDrawAndDrawsNothingForThem) {
  selectWhite();
  std::vector<SVertex> many(5001, SVertex{0, 0, 2, 0, 0, -1, 0, 0});
  many[0] = SVertex{-2, 2, 2, 0, 0, -1, 0, 0};
  many[1] = SVertex{2, 2, 2, 0, 0, -1, 0, 0};
  many[2] = SVertex{2, -2, 2, 0, 0, -1, 0, 0};
  const uint16_t one[3] = {0, 1, 2};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float light[3] = {0, 0, 1};
  ASSERT_EQ(gDriverTable.APIDLLsetTransform(identity, 1.0f, 1.0f, 0, light, nullptr), 1);

  EXPECT_EQ(gDriverTable.APIDLLpolyList(many.data(), 5001, one, 1, kNoDepth), 0);
  const uint16_t outside[3] = {0, 1, 3};  // index 3 is no vertex of a three-vertex call
  EXPECT_EQ(gDriverTable.APIDLLpolyList(many.data(), 3, outside, 1, kNoDepth), 0);
  EXPECT_EQ(gDriverTable.APIDLLpolyList(nullptr, 3, one, 1, kNoDepth), 0);
  EXPECT_EQ(gDriverTable.APIDLLpolyList(many.data(), 3, one, -1, kNoDepth), 0);
  present();
  EXPECT_GL_RGB_NEAR(at(0.5f, 0.5f), 0, 0, 0);

  // 5000 vertices are still drawn.
  EXPECT_EQ(gDriverTable.APIDLLpolyList(many.data(), 5000, one, 1, kNoDepth), 1);
  present();
  EXPECT_GL_RGB_NEAR(at(0.5f, 0.5f), 255, 255, 255);
}

TEST_F(OpenGLDriver, CullingModesHideTheFacesTheyName) {
  selectWhite();
  // Clockwise as the picture is seen, and the same triangle the other way round.
  const STLVertex tri[3] = {tl(-0.5f, 0.5f, 2, 0, 0, 1, 1, 1), tl(0.5f, 0.5f, 2, 0, 0, 1, 1, 1),
                            tl(0.0f, -0.5f, 2, 0, 0, 1, 1, 1)};
  const uint16_t clockwise[3] = {0, 1, 2};
  const uint16_t counterClockwise[3] = {0, 2, 1};
  struct Case {
    int mode;
    const uint16_t* indices;
    bool drawn;
  } cases[] = {
      // As in the software renderer: mode 0 hides counter-clockwise faces,
      // mode 1 clockwise ones.
      {2, clockwise, true}, {2, counterClockwise, true}, {0, clockwise, true},
      {0, counterClockwise, false}, {1, clockwise, false}, {1, counterClockwise, true},
  };
  for (const Case& c : cases) {
    APIclear();
    ASSERT_EQ(gDriverTable.APIDLLenableCulling(c.mode), 1);
    STLVertex records[3] = {tri[0], tri[1], tri[2]};  // the driver moves the records it draws
    gDriverTable.APIDLLpolyListTL(records, 3, c.indices, 1, kNoDepth);
    present();
    const int expected = c.drawn ? 255 : 0;
    EXPECT_NEAR(at(0.0f, 0.2f).r, expected, 4) << "mode " << c.mode << (c.indices == clockwise ? " cw" : " ccw");
  }
}

TEST_F(OpenGLDriver, DepthFlagsDecideWhatTheNearerPolygonKeeps) {
  selectWhite();
  struct Case {
    uint32_t secondFlags;
    Rgb expected;
  } cases[] = {
      {kPolyDepthTest | kPolyDepthWrite, {255, 0, 0}},  // the far green quad fails the test
      {kPolyDepthTest, {255, 0, 0}},
      {kPolyDepthWrite, {0, 255, 0}},  // compare always
      {kNoDepth, {0, 255, 0}},
  };
  for (const Case& c : cases) {
    APIclear();
    APIclearZBuffer();
    EXPECT_EQ(drawQuad(quad(-0.5f, -0.5f, 0.5f, 0.5f, 2.0f, 1, 0, 0), kPolyDepthTest | kPolyDepthWrite), 1);
    EXPECT_EQ(drawQuad(quad(-0.5f, -0.5f, 0.5f, 0.5f, 10.0f, 0, 1, 0), c.secondFlags), 1);
    present();
    EXPECT_GL_RGB_NEAR(at(0.0f, 0.0f), c.expected.r, c.expected.g, c.expected.b);
  }
}

// Screen vertices carry their own fog amount: a quad whose vertices carry
// none keeps its colour under the fog flag whatever its depth (overlays and
// the mirror's frame lie far beyond the fog), and one whose vertices carry
// the fog of their depth takes that much of the fog colour.
TEST_F(OpenGLDriver, ScreenVerticesAreFoggedByTheFogTheyCarry) {
  selectWhite();
  ASSERT_EQ(gDriverTable.APIDLLsetFog(0, 1, 0, 1.0f, 3.0f), 1);
  struct Case {
    float depth, fog;
    Rgb expected;
  } cases[] = {
      {2.0f, 0.0f, {255, 0, 0}},
      {50.0f, 0.0f, {255, 0, 0}},  // beyond the fog's end, as a frame at the far plane
      {2.0f, 0.5f, {128, 128, 0}},
      {3.0f, 1.0f, {0, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << " fog " << c.fog);
    APIclear();
    EXPECT_EQ(drawQuad(withFog(quad(-0.5f, -0.5f, 0.5f, 0.5f, c.depth, 1, 0, 0), c.fog), kPolyFog), 1);
    present();
    EXPECT_GL_RGB_NEAR(at(0.0f, 0.0f), c.expected.r, c.expected.g, c.expected.b);
  }
}

// A viewport away from the screen's origin: the projection's -1 .. 1 spans
// it, from its left column and top row (the screen's y runs down), for
// screen vertices and for vertices the driver transforms alike.
TEST_F(OpenGLDriver, AViewportInsideTheScreenTakesTheProjectionsSquare) {
  SDriverTable& t = gDriverTable;
  selectWhite();
  constexpr int left = 200, top = 240, right = 440, bottom = 360;  // 240 x 120 pixels
  ASSERT_EQ(t.APIDLLsetViewport(float(left), float(top), float(right), float(bottom), 1.0f, 100.0f), 1);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float light[3] = {0, 0, 1};
  ASSERT_EQ(t.APIDLLsetTransform(identity, 1.0f, 1.0f, 0, light, nullptr), 1);
  ASSERT_EQ(t.APIDLLsetAmbientLight(1.0f), 1);
  // Blue over the whole view; red screen vertices over its upper left
  // quarter; green transformed vertices over its lower right quarter.
  EXPECT_EQ(drawQuad(quad(-1.5f, -1.5f, 1.5f, 1.5f, 4.0f, 0, 0, 1), kNoDepth), 1);
  EXPECT_EQ(drawQuad(quad(-1.0f, 0.0f, 0.0f, 1.0f, 2.0f, 1, 0, 0), kNoDepth), 1);
  const float z = 2.0f;
  const SLitVertex green[4] = {{0, 0, z, 0, 0xFF00FF00, 0, 0.5f, 0.5f},
                               {z, 0, z, 0, 0xFF00FF00, 0, 0.5f, 0.5f},
                               {z, -z, z, 0, 0xFF00FF00, 0, 0.5f, 0.5f},
                               {0, -z, z, 0, 0xFF00FF00, 0, 0.5f, 0.5f}};
  EXPECT_EQ(t.APIDLLpolyListD3DL(green, 4, kQuadIndices, 2, kNoDepth), 1);
  present();
  auto pixel = [this](int x, int y) {
    const uint32_t p = mFrame[size_t(y) * kWidth + size_t(x)];
    return Rgb{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
  };
  const int midX = (left + right) / 2, midY = (top + bottom) / 2;
  struct Case {
    int x, y;
    Rgb expected;
  } cases[] = {
      // The view's corners a pixel in, and the screen a pixel outside it.
      {left + 1, top + 1, {255, 0, 0}},        {right - 2, top + 1, {0, 0, 255}},
      {left + 1, bottom - 2, {0, 0, 255}},     {right - 2, bottom - 2, {0, 255, 0}},
      {left - 2, midY, {0, 0, 0}},             {right + 1, midY, {0, 0, 0}},
      {midX, top - 2, {0, 0, 0}},              {midX, bottom + 1, {0, 0, 0}},
      // The quarters, each a few pixels from the view's middle.
      {midX - 4, midY - 4, {255, 0, 0}},       {midX + 4, midY - 4, {0, 0, 255}},
      {midX - 4, midY + 4, {0, 0, 255}},       {midX + 4, midY + 4, {0, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pixel " << c.x << "," << c.y);
    EXPECT_GL_RGB_NEAR(pixel(c.x, c.y), c.expected.r, c.expected.g, c.expected.b);
  }
}

// A viewport with no width is an empty view: the driver takes it (1) and
// nothing drawn through it reaches the screen, where keeping the previous
// viewport would draw the whole picture into that one.
TEST_F(OpenGLDriver, AViewportWithNoWidthIsTakenAndShowsNothing) {
  SDriverTable& t = gDriverTable;
  selectWhite();
  EXPECT_EQ(t.APIDLLsetViewport(320.0f, 0.0f, 320.0f, float(kHeight), 1.0f, 100.0f), 1);
  EXPECT_EQ(drawQuad(quad(-1.5f, -1.5f, 1.5f, 1.5f, 4.0f, 1, 1, 1), kNoDepth), 1);
  present();
  for (float x : {-0.9f, -0.3f, 0.3f, 0.9f}) {
    SCOPED_TRACE(testing::Message() << "x " << x);
    EXPECT_GL_RGB_NEAR(at(x, 0.0f), 0, 0, 0);
  }
}

TEST_F(OpenGLDriver, AlphaReferenceDropsFragmentsAtOrBelowIt) {
  selectWhite();
  ASSERT_EQ(gDriverTable.APIDLLsetAlphaRef(128), 1);
  gDriverTable.APIDLLsetSrcBlend(1);  // one
  gDriverTable.APIDLLsetDestBlend(4);  // zero
  EXPECT_EQ(drawQuad(quad(-0.9f, -0.5f, -0.1f, 0.5f, 2.0f, 1, 1, 1, 0.4f), kBlend), 1);
  EXPECT_EQ(drawQuad(quad(0.1f, -0.5f, 0.9f, 0.5f, 2.0f, 1, 1, 1, 0.6f), kBlend), 1);
  present();
  EXPECT_GL_RGB_NEAR(at(-0.5f, 0.0f), 0, 0, 0);
  EXPECT_GL_RGB_NEAR(at(0.5f, 0.0f), 255, 255, 255);
}

// Texture cache: entries keyed on handle and name (any case).
class OpenGLDriverTextures : public OpenGLDriver {
 protected:
  // Selects (or updates) a solid 32-bit picture and draws it over the frame centre.
  Rgb show(const TextureRef& ref, int size, uint32_t argb, bool update = false) {
    std::vector<uint32_t> pixels = solidPixels(size, argb);
    int32_t r = update ? gDriverTable.APIDLLupdateTextureBGRA(ref.ref(), size, pixels.data(), 0, 0)
                       : gDriverTable.APIDLLselectTextureBGRA(ref.ref(), size, pixels.data(), 0, 0);
    EXPECT_EQ(r, 1);
    APIclear();
    drawQuad(quad(-0.5f, -0.5f, 0.5f, 0.5f, 2.0f, 1, 1, 1), kPolyTextured);
    present();
    return at(0.0f, 0.0f);
  }
};

TEST_F(OpenGLDriverTextures, SelectKeepsAHeldTextureByItsNameAndRebuildsForAnother) {
  TextureRef red(7, "rock.tga");
  EXPECT_GL_RGB_NEAR(show(red, 64, 0xFFFF0000), 255, 0, 0);
  // The same name in other letters and the same size: the entry holds it.
  TextureRef shouted(7, "ROCK.TGA");
  EXPECT_GL_RGB_NEAR(show(shouted, 64, 0xFF00FF00), 255, 0, 0);
  // The size is not compared: the held texture is bound unchanged.
  EXPECT_GL_RGB_NEAR(show(red, 128, 0xFF0000FF), 255, 0, 0);
  // Another name under the same handle replaces it.
  TextureRef other(7, "sand.tga");
  EXPECT_GL_RGB_NEAR(show(other, 128, 0xFF00FF00), 0, 255, 0);
  // An update uploads whatever the entry held.
  EXPECT_GL_RGB_NEAR(show(other, 128, 0xFFFFFF00, true), 255, 255, 0);
}

TEST_F(OpenGLDriverTextures, UpdatingAndResettingLeaveNoTextureBehind) {
  TextureRef ref(9, "water.tga");
  for (int i = 0; i < 20; ++i) show(ref, 32, 0xFF000000 | uint32_t(i * 10), true);
  EXPECT_EQ(plat::countGLTextures(200), 1);
  TextureRef second(10, "sky.tga");
  show(second, 32, 0xFF808080);
  EXPECT_EQ(plat::countGLTextures(200), 2);
  EXPECT_EQ(gDriverTable.APIDLLresetTextureCache(), 1);
  EXPECT_EQ(plat::countGLTextures(200), 0);
  // The next select builds the entry again.
  EXPECT_GL_RGB_NEAR(show(ref, 32, 0xFF00FF00), 0, 255, 0);
}

// One texture unit: a picture given for another stage (a bump frame on
// stage 1) leaves the stage-0 texture in place, selected or updated.
TEST_F(OpenGLDriverTextures, PicturesForOtherStagesDoNotReplaceTheBaseTexture) {
  TextureRef base(14, "lake.tga"), bump(15, "ripple.tga");
  const std::vector<uint32_t> blue = solidPixels(32, 0xFF0000FF), grey = solidPixels(32, 0xFF808080);
  ASSERT_EQ(gDriverTable.APIDLLselectTextureBGRA(base.ref(), 32, blue.data(), 0, 0), 1);
  for (int update : {0, 1}) {
    SCOPED_TRACE(update);
    auto entry = update ? gDriverTable.APIDLLupdateTextureBGRA : gDriverTable.APIDLLselectTextureBGRA;
    EXPECT_EQ(entry(bump.ref(), 32, grey.data(), 0, 1), 1);
    APIclear();
    drawQuad(quad(-0.5f, -0.5f, 0.5f, 0.5f, 2.0f, 1, 1, 1), kPolyTextured);
    present();
    EXPECT_GL_RGB_NEAR(at(0.0f, 0.0f), 0, 0, 255);
  }
  // On stage 0 the same picture is bound as ever.
  EXPECT_GL_RGB_NEAR(show(bump, 32, 0xFF808080), 0x80, 0x80, 0x80);
}

TEST_F(OpenGLDriverTextures, PalettisedPicturesUseTheirPaletteAndOpacity) {
  std::vector<uint8_t> palette(768, 0);  // entry 0 is black
  palette[3 * 3 + 0] = 0x10;
  palette[3 * 3 + 1] = 0x80;
  palette[3 * 3 + 2] = 0xF0;
  std::vector<uint8_t> threes(32 * 32, 3);
  std::vector<uint8_t> zeros(32 * 32, 0);

  // Left: palette entry 3.
  TextureRef ref(11, "pal.tga");
  ASSERT_EQ(gDriverTable.APIDLLselectTexture(ref.ref(), 32, threes.data(), palette.data(), nullptr, 0), 1);
  drawQuad(quad(-0.9f, -0.5f, -0.4f, 0.5f, 2.0f, 1, 1, 1), kPolyTextured);

  // Middle and right: blue, then black texels blended over it; without an
  // opacity plane black is opaque, with a transparent plane nothing shows.
  selectWhite();
  drawQuad(quad(-0.3f, -0.5f, 0.9f, 0.5f, 2.0f, 0, 0, 1), kNoDepth);
  TextureRef black(12, "black.tga");
  ASSERT_EQ(gDriverTable.APIDLLselectTexture(black.ref(), 32, zeros.data(), palette.data(), nullptr, 0), 1);
  drawQuad(quad(-0.3f, -0.5f, 0.2f, 0.5f, 2.0f, 1, 1, 1), kBlend);
  TextureRef glass(13, "glass.tga");
  ASSERT_EQ(gDriverTable.APIDLLselectTexture(glass.ref(), 32, zeros.data(), palette.data(), zeros.data(), 0), 1);
  drawQuad(quad(0.3f, -0.5f, 0.9f, 0.5f, 2.0f, 1, 1, 1), kBlend);
  present();
  EXPECT_GL_RGB_NEAR(at(-0.65f, 0.0f), 0x10, 0x80, 0xF0);
  EXPECT_GL_RGB_NEAR(at(-0.05f, 0.0f), 0, 0, 0);
  EXPECT_GL_RGB_NEAR(at(0.6f, 0.0f), 0, 0, 255);
}

TEST_F(OpenGLDriverTextures, HalfSizeTexturesKeepTheirPicture) {
  useAGPFlag = 0;
  std::vector<uint32_t> halves(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) halves[y * 64 + x] = x < 32 ? 0xFFFF0000 : 0xFF0000FF;
  TextureRef ref(13, "halves.tga");
  ASSERT_EQ(gDriverTable.APIDLLselectTextureBGRA(ref.ref(), 64, halves.data(), 0, 0), 1);
  drawQuad(quad(-0.8f, -0.8f, 0.8f, 0.8f, 2.0f, 1, 1, 1), kPolyTextured);
  present();
  EXPECT_GL_RGB_NEAR(at(-0.4f, 0.0f), 255, 0, 0);
  EXPECT_GL_RGB_NEAR(at(0.4f, 0.0f), 0, 0, 255);
}

// A texture of four quadrants (red, green over blue, white) on a quad whose
// u and v run from 0 to 2: every texture stops at its edges both ways, so
// the quad's far half takes the texture's last column or row, never a
// repeat of the texture; the game's binding has no addressing entry to
// change that.
TEST_F(OpenGLDriverTextures, EveryTextureIsClampedAtItsEdgesInBothDirections) {
  EXPECT_EQ(gDriverTable.APIDLLsetTextureClamp, nullptr);
  std::vector<uint32_t> quadrants(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      quadrants[y * 32 + x] = y < 16 ? (x < 16 ? 0xFFFF0000 : 0xFF00FF00) : (x < 16 ? 0xFF0000FF : 0xFFFFFFFF);
  TextureRef ref(16, "tiles.tga");
  ASSERT_EQ(gDriverTable.APIDLLselectTextureBGRA(ref.ref(), 32, quadrants.data(), 0, 0), 1);
  APIclear();
  std::vector<STLVertex> q = quad(-0.8f, -0.8f, 0.8f, 0.8f, 2.0f, 1, 1, 1);
  for (STLVertex& v : q) v.u *= 2.0f, v.v *= 2.0f;
  drawQuad(q, kPolyTextured);
  present();
  // u 1.25 lies five eighths across the quad, v 0.25 one eighth down:
  // the last column there is green; u 0.25, v 1.25 meets the last row, blue.
  EXPECT_GL_RGB_NEAR(at(0.2f, 0.6f), 0, 255, 0);
  EXPECT_GL_RGB_NEAR(at(-0.6f, -0.2f), 0, 0, 255);
  EXPECT_GL_RGB_NEAR(at(0.2f, -0.2f), 255, 255, 255);  // past both: the last corner
  EXPECT_GL_RGB_NEAR(at(-0.6f, 0.6f), 255, 0, 0);      // the texture's own top left
}

TEST_F(OpenGLDriverTextures, RefusesReferencesAndSizesWithoutAnEntry) {
  std::vector<uint32_t> pixels = solidPixels(64, 0xFFFFFFFF);
  struct Case {
    int32_t handle;
    int32_t size;
  } cases[] = {{2048, 64}, {-1, 64}, {3, 48}, {3, 0}, {3, 4096}};
  for (const Case& c : cases) {
    TextureRef ref(c.handle, "bad.tga");
    EXPECT_EQ(gDriverTable.APIDLLselectTextureBGRA(ref.ref(), c.size, pixels.data(), 0, 0), 0)
        << c.handle << " " << c.size;
  }
  EXPECT_EQ(gDriverTable.APIDLLselectTextureBGRA(nullptr, 64, pixels.data(), 0, 0), 0);
  TextureRef ref(3, "none.tga");
  EXPECT_EQ(gDriverTable.APIDLLselectTexture(ref.ref(), 64, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(plat::countGLTextures(200), 0);
}

TEST_F(OpenGLDriver, RestoringTheModeKeepsTheWindowAndAModeCanBeSetAgain) {
  EXPECT_EQ(APIrestoreVideoMode(), 1);
  EXPECT_EQ(gDriverActive, 0);
  EXPECT_NE(plat::sdlWindow(gMainWindow), nullptr);
  EXPECT_EQ(gQuitRequested, 0);
  pumpMessages();
  EXPECT_EQ(gQuitRequested, 0);
  // Drawing calls without a mode do nothing.
  EXPECT_EQ(gDriverTable.APIDLLclear(), 0);

  // As after a focus loss: the mode is set again on the same window.
  ASSERT_EQ(APIsetVideoMode(320, 240, 16), 1);
  selectWhite();
  gDriverTable.APIDLLsetViewport(0, 0, 320, 240, 1.0f, 100.0f);
  gDriverTable.APIDLLenableCulling(2);
  drawQuad(quad(-0.5f, -0.5f, 0.5f, 0.5f, 2.0f, 1, 1, 1), kNoDepth);
  ASSERT_EQ(APItoggle(1), 1);
  int w = 0, h = 0;
  ASSERT_TRUE(plat::readGLFrame(mFrame, w, h));
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 240);
  const uint32_t centre = mFrame[120 * 320 + 160];
  EXPECT_GE(int(centre >> 16 & 0xFF), 250);
  EXPECT_EQ(mFrame[5 * 320 + 5], 0u);
}

// Mode set-up failures, with a platform of the test's whose context never
// comes: each failed step has its report, which ends the program.
std::string gSetUpLog;  // what the stand-in platform was asked, shown on standard error at the end

int32_t standInGLAvailable() { return 1; }
void* standInCreateGLContext(void*, int32_t width, int32_t height, int32_t bitsPerPixel, int32_t fullScreen,
                             int32_t* failedStep) {
  char line[128];
  formatText(line, sizeof line, "context %dx%dx%d full screen %d\n", width, height, bitsPerPixel, fullScreen);
  gSetUpLog += line;
  *failedStep = std::atoi(plat::environment("DC_FAILED_STEP") ? plat::environment("DC_FAILED_STEP") : "4");
  return nullptr;
}
int32_t standInMakeCurrent(void*) { return 0; }
void standInSwap(void*) {}
void standInDestroy(void*) {}
void standInShowCursor(int32_t) {}
void standInErrorBox(const char* text, const char* title) {
  std::fprintf(stderr, "%s[%s] %s\n", gSetUpLog.c_str(), title, text);
}
void standInExit(int32_t code) { plat::exitProcess(code); }
const SDriverPlatform kStandInPlatform = {standInGLAvailable, standInCreateGLContext, standInMakeCurrent,
                                          standInSwap,        standInDestroy,         standInShowCursor,
                                          plat::openFile,     standInErrorBox,        standInExit,
                                          nullptr};

class OpenGLDriverSetUp : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = DC_DRIVER_FOLDER;
    path += "/fwrgl.so";  // appended, not concatenated: gcc 12 misreads the latter's bounds
    mLibrary = plat::loadLibrary(path.c_str());
    ASSERT_NE(mLibrary, nullptr);
    mInit = reinterpret_cast<APIDLLinit_fn>(plat::libraryFunction(mLibrary, "APIDLLinit"));
    mSetVideoMode = reinterpret_cast<APIDLLsetVideoMode2_fn>(plat::libraryFunction(mLibrary, "APIDLLsetVideoMode2"));
    ASSERT_TRUE(mInit && mSetVideoMode);
  }
  void TearDown() override { plat::freeLibrary(mLibrary); }

  void* mLibrary = nullptr;
  APIDLLinit_fn mInit = nullptr;
  APIDLLsetVideoMode2_fn mSetVideoMode = nullptr;
};

TEST_F(OpenGLDriverSetUp, InitNeedsThePlatformsOpenGL) {
  int32_t agp = 1;
  SDriverInitBlock block = {};
  block.useAGPFlag = &agp;
  EXPECT_EQ(mInit(&block, &block), 0);  // no platform services in the block
  block.platform = &kStandInPlatform;
  EXPECT_EQ(mInit(&block, &block), 1);
}

TEST_F(OpenGLDriverSetUp, EachFailedStepHasItsReportInVideoErrAndEndsTheProgram) {
  struct Case {
    const char* step;
    const char* message;
  } cases[] = {
      {"1", "ChangeDisplaySettings(&dm, CDS_FULLSCREEN) failed!"},
      {"2", "GetDC(hwndAppMainFrame) failed!"},
      {"3", "SetPixelFormat(hDC, nPixelFormat, &pfd) failed!"},
      {"4", "wglCreateContext(hDC) failed to create the HGLRC!"},
  };
  int32_t agp = 1;
  SDriverInitBlock block = {};
  block.useAGPFlag = &agp;
  block.platform = &kStandInPlatform;
  int window = 0;
  ASSERT_EQ(mInit(&window, &block), 1);
  uint8_t* rows[480] = {};
  for (const Case& c : cases) {
    TempDir dir;
    ScopedCurrentFolder here(dir.path());
    setenv("DC_FAILED_STEP", c.step, 1);
    std::string pattern = std::string("\\[DirectX8 3D Driver error\\] ") + c.message;
    for (const char* special : {"(", ")", "&"}) {
      for (size_t at = pattern.find(special); at != std::string::npos; at = pattern.find(special, at + 2))
        pattern.insert(at, "\\");
    }
    EXPECT_EXIT(mSetVideoMode(640, 480, 32, rows), ::testing::ExitedWithCode(1), pattern) << c.step;
    EXPECT_EQ(dir.read("videoerr.txt"), std::string("Video card error message\n\n") + c.message + "\n");
  }
  unsetenv("DC_FAILED_STEP");
}

TEST_F(OpenGLDriverSetUp, RenderIniWindowModeKeepsTheGameInAWindow) {
  int32_t agp = 1;
  SDriverInitBlock block = {};
  block.useAGPFlag = &agp;
  block.platform = &kStandInPlatform;
  int window = 0;
  ASSERT_EQ(mInit(&window, &block), 1);
  uint8_t* rows[600] = {};
  struct Case {
    const char* ini;  // null: no render.ini
    int fullScreen;
  } cases[] = {
      {nullptr, 1},
      {"[Graphics]\nwindowMode=1\n", 0},
      {"; settings\n[graphics]\n  WINDOWMODE = 2 \n", 0},
      {"[Textures]\nwindowMode=1\n[Graphics]\nmipLevelCount=3\n", 1},
      {"[Graphics]\nwindowMode=0\n", 1},
      {"[Graphics]\nwindowMode=abc\n", 1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.ini) dir.write("system/render.ini", c.ini);
    ScopedCurrentFolder here(dir.path());
    std::string pattern = "context 800x600x16 full screen " + std::to_string(c.fullScreen);
    EXPECT_EXIT(mSetVideoMode(800, 600, 16, rows), ::testing::ExitedWithCode(1), pattern) << (c.ini ? c.ini : "none");
  }
}

}  // namespace
