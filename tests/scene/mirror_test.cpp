#include "scene/mirror.h"

#include <gtest/gtest.h>

#include <vector>

#include "scene/draw_recorder.h"
#include "foundation/config/settings.h"
#include "world/race_state.h"
#include "foundation/system/text_format.h"
#include "render/screen.h"
#include "scene/display_list.h"
#include "sim/vehicle.h"
#include "scene/truck_extras.h"
#include "scene/view.h"
#include "world/world_test_support.h"
#include "support/math_expect.h"

namespace {


// Settings of the mirror kept and restored around a test.
struct SavedMirrorSettings {
  int rearView = rearViewFlag, bigVis = bigVisFlag, replay = gReplayState;
  float objectVis = gBigObjectVis;
  int width = gScreenWidth, height = gScreenHeight;
  CMirror flags = *gMirror;
  ~SavedMirrorSettings() {
    rearViewFlag = rearView;
    bigVisFlag = bigVis;
    gReplayState = replay;
    gBigObjectVis = objectVis;
    gScreenWidth = width;
    gScreenHeight = height;
    *gMirror = flags;
  }
};

TEST(Mirror, FlagsAreTurnedOnOnlyWhileMirrorsAreAllowed) {
  SavedMirrorSettings saved;
  struct Case {
    int allowed;
    int player;
    int32_t expected0, expected1;  // the flags after enable
  };
  const Case cases[] = {{1, 0, 1, 0}, {1, 1, 0, 1}, {1, 7, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "allowed " << c.allowed << " player " << c.player);
    CMirror mirror;
    rearViewFlag = c.allowed;
    mirror.enable(c.player);
    EXPECT_EQ(mirror.player0On, c.expected0);
    EXPECT_EQ(mirror.player1On, c.expected1);
    EXPECT_EQ(mirror.isEnabled(c.player), c.allowed ? 1 : 0);
    // isEnabled answers 0 without the setting whatever the flags hold.
    mirror.player0On = mirror.player1On = 1;
    EXPECT_EQ(mirror.isEnabled(0), c.allowed);
    // disable works whatever the setting.
    mirror.disable(c.player);
    EXPECT_EQ(c.player == 0 ? mirror.player0On : mirror.player1On, 0);
    EXPECT_EQ(c.player == 0 ? mirror.player1On : mirror.player0On, 1);
  }
}

TEST(Mirror, InsetSitsCentredAtTheTopOfThePlayersScreenArea) {
  struct Case {
    int player, split;
    SMirrorRect expected;
  };
  const Case cases[] = {
      {0, 0, {209, 40, 431, 97}},
      {0, 1, {209, 40, 431, 82}},
      {1, 0, {209, 250, 431, 307}},
      {1, 1, {209, 250, 431, 292}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "player " << c.player << " split " << c.split);
    const SMirrorRect r = mirrorRectangle(c.player, 640, 480, c.split);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

// ---------------------------------------------------------------- the camera

int32_t acceptClear() { return 1; }

class MirrorCamera : public WorldDrawTest {
 protected:
  void SetUp() override {
    WorldDrawTest::SetUp();
    gDriverTable.APIDLLclearZBuffer = acceptClear;
  }
  // Screen x and y of a world point through the current camera.
  static CVector project(const CVector& point) {
    CMini3D::setPosition(CVector());
    STLVertex work{};
    CMini3D::transformVertex(point, work);
    return CVector(work.sx, work.sy, work.z);
  }
  CVehicle vehicle;
};

// Looking back from the driver's head, the picture is turned left to right
// as in a real mirror: what lies behind on the truck's left shows on the
// inset's left.
TEST_F(MirrorCamera, BehindLeftShowsOnTheLeftOfTheInset) {
  const SMirrorRect rect = mirrorRectangle(0, 640, 480, 0);
  const float centreX = (rect.left + 1 + rect.right - 1) / 2.0f;
  const float centreY = (rect.top + 1 + rect.bottom - 1) / 2.0f;
  struct Case {
    float heading;
    CVector left;  // the truck's left in world axes
    CVector back;  // its rear
  };
  const Case cases[] = {
      {0.0f, CVector(-1, 0, 0), CVector(0, 0, -1)},
      {kPi / 2, CVector(0, 0, 1), CVector(-1, 0, 0)},
      {kPi, CVector(1, 0, 0), CVector(0, 0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    vehicle.wPos = CVector(1000, 10, 1000);
    vehicle.wOrient = CVector(0, c.heading, 0);
    vehicle.orientation.setAngles(vehicle.wOrient);
    vehicle.driverHead.initBPos = CVector(0, 3, 0);
    setMirrorCamera(vehicle, rect);
    EXPECT_EQ(CMini3D::getCameraPosition(), CVector(1000, 13, 1000));  // the eye, not turned
    const CVector eye(1000, 13, 1000);
    const CVector behindLeft = project(eye + c.back * 50.0f + c.left * 10.0f);
    const CVector behindRight = project(eye + c.back * 50.0f - c.left * 10.0f);
    const CVector behindHigh = project(eye + c.back * 50.0f + CVector(0, 10, 0));
    const CVector ahead = project(eye - c.back * 50.0f);
    EXPECT_GT(behindLeft.z, 0.0f);
    EXPECT_LT(behindLeft.x, centreX - 10.0f);
    EXPECT_GT(behindRight.x, centreX + 10.0f);
    EXPECT_LT(behindHigh.y, centreY - 10.0f);  // up stays up
    EXPECT_NEAR(behindHigh.x, centreX, 0.5f);
    EXPECT_LT(ahead.z, 0.0f);  // what lies ahead is behind the mirror's eye
    EXPECT_EQ(CMini3D::cullingMode, 1);

    // Undone, the same camera shows the plain view back: left and right swap.
    const float mirrored[3] = {CMini3D::currentTransform().R[0], CMini3D::currentTransform().R[3],
                               CMini3D::currentTransform().R[6]};
    undoMirrorCamera();
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(CMini3D::currentTransform().R[i * 3], -mirrored[i]);
    EXPECT_GT(project(eye + c.back * 50.0f + c.left * 10.0f).x, centreX + 10.0f);
    EXPECT_EQ(CMini3D::cullingMode, 0);
  }
  float left, top, right, bottom;
  CMini3D::getViewport(&left, &top, &right, &bottom);
  EXPECT_EQ(left, 210.0f);
  EXPECT_EQ(top, 41.0f);
  EXPECT_EQ(right, 430.0f);
  EXPECT_EQ(bottom, 96.0f);
}

// ---------------------------------------------------------------- drawing the mirrors

std::vector<std::vector<SD3DTLVertex>> gFrames;
int32_t recordFrame(const SD3DTLVertex* v, int32_t n, const uint16_t*, int32_t, uint32_t) {
  gFrames.emplace_back(v, v + n);
  return 1;
}

class MirrorDraw : public WorldDrawTest {
 protected:
  void SetUp() override {
    WorldDrawTest::SetUp();
    gDriverTable.APIDLLpolyListD3DTL = recordFrame;
    gDriverTable.APIDLLclearZBuffer = acceptClear;
    gFrames.clear();
    CleanSituation::clear();
    gScreenWidth = 640;
    gScreenHeight = 480;
    rearViewFlag = 1;
    bigVisFlag = 1;
    gReplayState = 0;
    gBigObjectVis = 31.0f;
    gMirror->player0On = 1;
    gMirror->player1On = 0;
    CMini3D::init();  // the scratch block of the sky's fill
  }
  void TearDown() override {
    CMini3D::kill();
    gFrames.clear();
    CleanSituation::clear();
    WorldDrawTest::TearDown();
  }
  SavedMirrorSettings saved;
};

TEST_F(MirrorDraw, NoMirrorWithoutTheSettingsOrDuringPlayback) {
  struct Case {
    const char* name;
    int rearView, bigVis, replay;
    size_t frames;
  };
  const Case cases[] = {{"allowed", 1, 1, 0, 1},
                        {"no rear view", 0, 1, 0, 0},
                        {"no far visibility", 1, 0, 0, 0},
                        {"replay", 1, 1, 1, 0},
                        {"hot lap", 1, 1, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFrames.clear();
    rearViewFlag = c.rearView;
    bigVisFlag = c.bigVis;
    gReplayState = c.replay;
    drawMirrors(gMirror);
    EXPECT_EQ(gFrames.size(), c.frames);
  }
}

TEST_F(MirrorDraw, TheFrameIsABlackQuadRoundTheInset) {
  drawMirrors(gMirror);
  ASSERT_EQ(gFrames.size(), 1u);
  const std::vector<SD3DTLVertex>& quad = gFrames[0];
  ASSERT_EQ(quad.size(), 4u);
  // Over the pixels 209..431 x 40..97: to the far edges of the last column and row.
  const float corners[4][2] = {{209, 40}, {432, 40}, {432, 98}, {209, 98}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quad[size_t(i)].sx, corners[i][0]);
    EXPECT_EQ(quad[size_t(i)].sy, corners[i][1]);
    EXPECT_EQ(quad[size_t(i)].diffuse, 0xFF000000u);
    EXPECT_FLOAT_EQ(quad[size_t(i)].z, 8191.0f);
    EXPECT_FLOAT_EQ(quad[size_t(i)].rhw, 0.008f);
  }
  // The second player's mirror shows only in split screen.
  gFrames.clear();
  gMirror->player0On = 0;
  gMirror->player1On = 1;
  drawMirrors(gMirror);
  EXPECT_TRUE(gFrames.empty());
}

TEST_F(MirrorDraw, EverythingTheMirrorChangesIsRestored) {
  CVehicle& truck = gSituation.vehicles[0];
  CVehicle& other = gSituation.vehicles[1];
  gSituation.vehicleCount = 2;
  truck.localPlayer = 0;
  truck.wPos = CVector(1000, 10, 1000);
  other.wPos = CVector(1000, 10, 900);
  truck.visibleInView = 1;
  other.visibleInView = 0;
  SViewState view;
  initViewState(view);
  view.mode = kViewChaseNear;
  view.vehicle = &other;
  SViewState* savedView = gCurrentView;
  gCurrentView = &view;

  drawMirrors(gMirror);
  gCurrentView = savedView;

  EXPECT_EQ(gFrames.size(), 1u);
  EXPECT_EQ(truck.visibleInView, 1);
  EXPECT_EQ(other.visibleInView, 0);
  EXPECT_EQ(gBigObjectVis, 31.0f);
  EXPECT_EQ(view.mode, kViewChaseNear);
  EXPECT_EQ(view.vehicle, &other);
  EXPECT_EQ(gDrawingSecondaryView, 0);
  EXPECT_EQ(CMini3D::cullingMode, 0);
  float left, top, right, bottom;
  CMini3D::getViewport(&left, &top, &right, &bottom);
  EXPECT_EQ(left, 0.0f);
  EXPECT_EQ(top, 0.0f);
  EXPECT_EQ(right, 639.0f);
  EXPECT_EQ(bottom, 479.0f);
}

// The mirror's eye is the truck's position plus the driver's eye point in
// world axes, so a truck just across the world's edge puts it outside the
// world: the fence behind the truck, on the other side of the edge, is
// still in the inset.
TEST_F(MirrorDraw, AnEyeJustOutsideTheWorldStillSeesTheObjectsBehindTheTruck) {
  CVehicle& truck = gSituation.vehicles[0];
  gSituation.vehicleCount = 1;
  truck.localPlayer = 0;
  truck.wPos = CVector(0.5f, 10, 1000);  // heading +x, half a foot past x = 0
  truck.wOrient = CVector(0, kPi / 2, 0);
  truck.orientation.setAngles(truck.wOrient);
  truck.driverHead.initBPos = CVector(-1.2f, 3.6f, 0.6f);  // the eye at x -0.7
  CBox* fence = addBox<CBox>("CCollide", CVector(8150, 10, 1000), 8.0f);
  copyText(fence->props->staticName, sizeof fence->props->staticName, "fence.smf");
  fence->props->minCorner = CVector(-2, -2, -2);
  fence->props->maxCorner = CVector(2, 2, 2);
  gDisplayList.buildGrid();
  const int32_t savedRealTime = gRealTimeFlag;
  gRealTimeFlag = 1;  // a race frame: the draw keeps the display list's place

  drawMirrors(gMirror);
  gRealTimeFlag = savedRealTime;

  EXPECT_EQ(fence->drawPosition, CVector(8150.0f - 8192.0f, 10, 1000));
  EXPECT_GE(gDisplayList.findEntry(fence), 0);
}

// ---------------------------------------------------------------- the visual vertex block

TEST(VisualVertices, TheBlockIsHeldFromStartUpToShutdown) {
  CMini3D::init();
  killVisuals();
  EXPECT_EQ(gVisualVertices.vertices, nullptr);
  initVisuals();
  ASSERT_NE(gVisualVertices.vertices, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(gVisualVertices.vertices) % 32, 0u);
  gVisualVertices.vertices[kVisualVertexCount - 1].color = 0xFF123456u;  // the whole block is usable
  killVisuals();
  EXPECT_EQ(gVisualVertices.vertices, nullptr);
  CMini3D::kill();
}

}  // namespace
