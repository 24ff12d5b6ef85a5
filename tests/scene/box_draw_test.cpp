/*
 * Checks what boxes send to the renderer: texture corners, positions, normals, blend flags and the
 * state left after a draw. Apart from the face code table, which calls the corner function
 * directly, the tests fill in a box's props, or bare corners, then draw and read the recorded
 * result from gDrawnLists or CMini3D. Level type, fade and texture count are globals shared with
 * other tests, so the fixture or the test itself resets them. Expected texture coordinates depend
 * on gTextureSize, because 256-texel textures use another inset.
 */
#include "scene/box_draw.h"

#include <gtest/gtest.h>

#include "scene/draw_recorder.h"
#include "world/race_state.h"
#include "render/texture_cache.h"
#include "render/texture_list.h"
#include "world/ground.h"
#include "scene/display_list.h"
#include "world/weather.h"
#include "world/world_test_support.h"

namespace {

// An inset of 1/32 from either side of the texture, 31/32 being the far side.
constexpr float kLo = 0.03125f, kHi = 0.96875f;

// Corner coordinates before the code bits: 0 (lo, hi), 1 (hi, hi), 2 (hi, lo), 3 (lo, lo).
TEST(GroundBoxFaceCode, TextureCornersFollowRotateAndSwapBits) {
  // The top two bits count quarter turns, each giving corner k the coordinates of corner k + 1.
  // After that 0x2000 exchanges 0 with 1 and 2 with 3, and 0x1000 exchanges 0 with 3 and 1 with 2.
  // The order matters: 0x6000 turns the corners into 1, 2, 3, 0 and then swaps them to 2, 1, 0, 3.
  struct Case {
    uint16_t code;
    float uv[4][2];
  } cases[] = {
      {0x0000, {{kLo, kHi}, {kHi, kHi}, {kHi, kLo}, {kLo, kLo}}},
      {0x0ABC, {{kLo, kHi}, {kHi, kHi}, {kHi, kLo}, {kLo, kLo}}},  // the texture index moves nothing
      {0x4000, {{kHi, kHi}, {kHi, kLo}, {kLo, kLo}, {kLo, kHi}}},  // corner 0 takes corner 1's
      {0x8000, {{kHi, kLo}, {kLo, kLo}, {kLo, kHi}, {kHi, kHi}}},
      {0xC005, {{kLo, kLo}, {kLo, kHi}, {kHi, kHi}, {kHi, kLo}}},
      {0x2000, {{kHi, kHi}, {kLo, kHi}, {kLo, kLo}, {kHi, kLo}}},  // side by side
      {0x1000, {{kLo, kLo}, {kHi, kLo}, {kHi, kHi}, {kLo, kHi}}},  // diagonally
      {0x3000, {{kHi, kLo}, {kLo, kLo}, {kLo, kHi}, {kHi, kHi}}},  // sides, then diagonal
      {0x6000, {{kHi, kLo}, {kHi, kHi}, {kLo, kHi}, {kLo, kLo}}},  // a quarter turn, then sides
      {0xD000, {{kHi, kLo}, {kHi, kHi}, {kLo, kHi}, {kLo, kLo}}},  // three quarters, then diagonal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    float uv[4][2];
    faceCornerCoordinates(c.code, kLo, kHi, uv);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(uv[k][0], c.uv[k][0]);
      EXPECT_EQ(uv[k][1], c.uv[k][1]);
    }
  }
}

class BoxDrawTest : public WorldDrawTest {
 protected:
  void SetUp() override {
    WorldDrawTest::SetUp();
    gRealTimeFlag = 0;
    gLevelType = 0;
  }
  // The fade test ends with currentFade at 0.5, which would make later draws blend.
  void TearDown() override {
    gLevelType = 0;
    gDisplayList.currentFade = 1.0f;
    WorldDrawTest::TearDown();
  }
  CleanSituation situation;
};

// A ground box between (-1, 0, 10) and (3, 2, 14): six faces, each a list
// of four corners on its own side, textured by its face code.
TEST_F(BoxDrawTest, AGroundBoxDrawsEachFaceWithItsCode) {
  auto* box = addBox<CGroundBox>("CGroundBox", CVector(0, 0, 0));
  box->props->minCorner = CVector(-1, 0, 10);
  box->props->maxCorner = CVector(3, 2, 14);
  const uint16_t codes[6] = {0x0000, 0x4000, 0x8000, 0x2000, 0x1000, 0xC000};  // faces 1 .. 6
  // A ground box keeps binary data in its name field: two zero bytes, then six little-endian
  // 16-bit codes. Face n has its code at byte 2 + 2(n - 1), so face 3 is at bytes 6 and 7.
  auto* name = reinterpret_cast<uint8_t*>(box->props->staticName);
  name[0] = name[1] = 0;
  for (int k = 0; k < 6; ++k) writeLE16(name + 2 + 2 * k, codes[k]);
  box->draw();
  ASSERT_EQ(gDrawnLists.size(), 6u);
  // The draw order: codes 4, 3, 6, 5, 1, 2; each face's fixed axis and side.
  struct Face {
    int code;
    int axis;
    // The face's coordinate on its axis (0 is x, 1 y, 2 z) and the sign of its normal there. Face
    // 3 lies at x = 3, the box's maximum, and points to +x.
    float at, normal;
  } faces[6] = {{4, 0, -1, -1}, {3, 0, 3, 1}, {6, 1, 0, -1}, {5, 1, 2, 1}, {1, 2, 10, -1}, {2, 2, 14, 1}};
  const float lo = gTextureSize == 256 ? 0.0000977f : kLo;
  const float hi = gTextureSize == 256 ? 0.9999024f : kHi;
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(faces[f].code);
    const SDrawnList& list = gDrawnLists[size_t(f)];
    ASSERT_EQ(list.vertexCount(), 4);
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    const uint16_t expected[6] = {0, 3, 2, 0, 2, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(list.indices[size_t(i)], expected[i]);
    float uv[4][2];
    // Faces are numbered from 1, the codes array from 0.
    faceCornerCoordinates(codes[faces[f].code - 1], lo, hi, uv);
    for (int k = 0; k < 4; ++k) {
      const SVertex& v = list.vertices[size_t(k)];
      const float position[3] = {v.x, v.y, v.z};
      const float normal[3] = {v.nx, v.ny, v.nz};
      EXPECT_EQ(position[faces[f].axis], faces[f].at);
      EXPECT_EQ(normal[faces[f].axis], faces[f].normal);
      EXPECT_EQ(v.u, uv[k][0]);
      EXPECT_EQ(v.v, uv[k][1]);
    }
  }
}

// A ground box face whose texture index the level's texture list does not
// hold (a damaged layer file) stops the program through the list, as a
// terrain tile does; the level's list holds three textures.
TEST_F(BoxDrawTest, AFaceTextureBeyondTheLevelsListStopsTheProgram) {
  // In this style the child process runs the test again from its start, so the set-up below
  // happens there too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  gGround->init();
  gTextureList.count = 3;
  auto* box = addBox<CGroundBox>("CGroundBox", CVector(0, 0, 0));
  box->props->minCorner = CVector(-1, 0, 10);
  box->props->maxCorner = CVector(3, 2, 14);
  auto* name = reinterpret_cast<uint8_t*>(box->props->staticName);
  name[0] = name[1] = 0;
  // No turn or swap bits, just texture index 5, where a list of three ends at 2. Every face has
  // it, so whichever is drawn first stops the program.
  for (int k = 0; k < 6; ++k) writeLE16(name + 2 + 2 * k, 0x0005);
  EXPECT_EXIT(box->draw(), testing::ExitedWithCode(1), "CTextureList::select - invalid index 5, count = 3");
  // The exit happened in the child; this process goes on with its own globals, which still need
  // resetting.
  gTextureList.count = 0;
  gGround->kill();
}

TEST_F(BoxDrawTest, FaceInsetFollowsTheLevelType) {
  SVertex corners[4] = {};
  struct Case {
    int levelType;
    float lo, hi;
  } cases[] = {{4, 0.0078125f, 0.9921875f}, {2, 0.03125f, 0.96875f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levelType);
    gLevelType = c.levelType;
    gDrawnLists.clear();
    // With face code 0, corner 0 takes (lo, hi), which is what the checks below compare.
    drawBoxFace(corners, 0, 1, 2, 3, 0);
    ASSERT_EQ(gDrawnLists.size(), 1u);
    // Skipping leaves the test at once, so the second level type is not drawn then.
    if (gTextureSize == 256) GTEST_SKIP() << "the white texture is 256 texels wide";
    EXPECT_EQ(gDrawnLists[0].vertices[0].u, c.lo);
    EXPECT_EQ(gDrawnLists[0].vertices[0].v, c.hi);
  }
}

TEST_F(BoxDrawTest, AnObjectWithoutAModelIsAHalfTransparentWhiteBox) {
  auto* object = addBox<CCollisionBox>("CCollisionBox", CVector(0, 0, 20));
  object->props->minCorner = CVector(-1, -1, -1);
  object->props->maxCorner = CVector(1, 1, 1);
  object->draw();
  ASSERT_EQ(gDrawnLists.size(), 1u);
  // Six faces of four corners and two triangles each, all in one list, unlike a ground box's six
  // lists.
  EXPECT_EQ(gDrawnLists[0].vertexCount(), 24);
  EXPECT_EQ(gDrawnLists[0].triangles(), 12);
  EXPECT_TRUE(gDrawnLists[0].flags & kPolyAlphaBlend);
  EXPECT_EQ(gDrawnLists[0].vertices[5].u, 0.5f);
  // Blending and opacity must be back at their defaults, or the next object drawn would inherit
  // them.
  EXPECT_EQ(CMini3D::alphaBlendingEnabled, 0);
  EXPECT_EQ(CMini3D::opacity, 1.0f);
  EXPECT_EQ(object->drawPosition.z, 20.0f);  // outside race frames the position is taken
}

TEST_F(BoxDrawTest, AModelIsBlendedOnlyWhileTheListFadesIt) {
  auto model = squareModel(2.0f, 0.0f);
  auto* object = addBox<CNonCollide>("CNonCollide", CVector(0, -3, 20));
  std::strcpy(object->props->staticName, "square.bin");
  // The local unique_ptr keeps ownership; the box only borrows the model, so the pointer is
  // cleared before the test ends.
  object->props->model = model.get();
  for (float fade : {1.0f, 0.5f}) {
    SCOPED_TRACE(fade);
    gDisplayList.currentFade = fade;
    gDrawnLists.clear();
    object->draw();
    ASSERT_FALSE(gDrawnLists.empty());
    EXPECT_EQ((gDrawnLists[0].flags & kPolyAlphaBlend) != 0, fade < 1.0f);
    EXPECT_EQ(CMini3D::alphaBlendingEnabled, 0);
  }
  object->props->model = nullptr;
}

TEST_F(BoxDrawTest, TreesAreLitByAmbientLightAndTheLightIsPutBack) {
  auto model = squareModel(2.0f, 0.0f);
  auto* tree = addBox<CTree>("CTree", CVector(0, -3, 20));
  std::strcpy(tree->props->staticName, "tree.bin");
  tree->props->model = model.get();
  CMini3D::setLightVector(CVector(0, -1, 0), 0.9f);
  tree->draw();
  CVector direction;
  float intensity = 0.0f;
  CMini3D::getLightVector(&direction, &intensity);
  // The expected intensity is the weather's sun intensity, not the 0.9 set before the draw.
  EXPECT_FLOAT_EQ(intensity, gWeather.getSunIntensity());
  tree->props->model = nullptr;
}

}  // namespace
