#include "scene/skid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "scene/effects_test_support.h"
#include "sim/vehicle.h"
#include "world/situation.h"
#include "support/math_expect.h"

namespace {

using ::testing::ExitedWithCode;

class SkidMarks : public EffectsScene {
 protected:
  void SetUp() override {
    EffectsScene::SetUp();
    gSituation.vehicleCount = 1;
    truck().objectIndex = 0;
    truck().wPos = CVector(1000, kEffectsGround + 2.0f, 1000);
    // The marks are the vehicle's skid width wide, whatever its tyres' width.
    truck().skidWidth = 1.0f;
    for (int w = 0; w < 4; ++w) truck().wheel(w).width = 0.4f;
    speed(10.0f);
  }
  static CVehicle& truck(int i = 0) { return gSituation.vehicles[i]; }
  static void speed(float forward) { truck().simData->bvel = CVector(0, 0, forward); }
  // One frame of a wheel at a contact point, skidding (v) or not.
  static void step(int wheel, int v, const CVector& p) {
    gSkid.step(*gSkid.listOf(truck(), wheel), truck(), wheel, v, p);
  }
  static const CSkidList& list(int wheel = 0) { return *gSkid.listOf(truck(), wheel); }
  static CVector ground(float x, float z) { return {x, kEffectsGround, z}; }
};

TEST_F(SkidMarks, AOneFrameSkidLeavesNoQuad) {
  step(0, 3, ground(1000, 1000));
  step(0, 0, ground(1000, 1000.5f));
  EXPECT_EQ(list().next, 0);
  EXPECT_EQ(list().wrapped, 0);
  EXPECT_EQ(list().skidValue, 0);
  EXPECT_EQ(list().lastQuad, nullptr);
}

TEST_F(SkidMarks, AQuadIsFinishedOnceTheMarkPassesItsMinimumLength) {
  struct Case {
    float speed, move;
    int finished;
  };
  // One foot below 20 ft/s forward, four feet above.
  for (const Case& c : {Case{10, 0.9f, 0}, Case{10, 1.1f, 1}, Case{30, 3.9f, 0}, Case{30, 4.1f, 1}, Case{-30, 1.1f, 1}}) {
    SCOPED_TRACE(testing::Message() << c.speed << " ft/s, " << c.move << " ft");
    gSkid = CSkid{};
    speed(c.speed);
    step(0, 1, ground(1000, 1000));
    step(0, 1, ground(1000, 1000 + c.move));
    EXPECT_EQ(list().next, c.finished);
    const SSkidQuad& quad = c.finished ? list().quads[0] : list().liveQuad;
    EXPECT_FLOAT_EQ(quad.vSpan, c.speed > 20 ? 4.0f : 1.0f);
    if (c.finished) {
      EXPECT_EQ(list().lastQuad, &list().quads[0]);
    }
  }
}

TEST_F(SkidMarks, TheStripFollowsTheWheelOnTheGroundAndReversingSwapsItsSide) {
  // Driving along +z: the side axis is +x or -x, the skid width wide (the
  // tyres stay 0.4 ft wide).
  struct Case {
    int wheel;
    float speed, width;
    CVector end[2];
  };
  const Case cases[] = {{0, 10, 1.0f, {{1000, 0, 1002}, {1001, 0, 1002}}},
                        {1, 10, 1.0f, {{1000, 0, 1002}, {999, 0, 1002}}},
                        {0, -10, 1.0f, {{999, 0, 1002}, {1000, 0, 1002}}},
                        {1, -10, 1.0f, {{1001, 0, 1002}, {1000, 0, 1002}}},
                        {0, 10, 0.6f, {{1000, 0, 1002}, {1000.6f, 0, 1002}}},
                        {1, 10, 1.75f, {{1000, 0, 1002}, {998.25f, 0, 1002}}},
                        {0, -10, 1.75f, {{998.25f, 0, 1002}, {1000, 0, 1002}}},
                        {1, -10, 0.6f, {{1000.6f, 0, 1002}, {1000, 0, 1002}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wheel " << c.wheel << " at " << c.speed << ", " << c.width << " ft wide");
    gSkid = CSkid{};
    speed(c.speed);
    truck().skidWidth = c.width;
    step(c.wheel, 1, ground(1000, 1000));
    step(c.wheel, 1, ground(1000, 1002));
    const SSkidQuad& quad = list(c.wheel).quads[0];
    for (int k = 0; k < 2; ++k) {
      expectNear(quad.corners[2 + k], c.end[k] + CVector(0, kEffectsGround + 0.1f, 0), 1e-3f);
      // The first quad of a mark starts at the mark's first point, built the same way.
      expectNear(quad.corners[k], c.end[k] + CVector(0, kEffectsGround + 0.1f, -2), 1e-3f);
    }
    // The next quad starts where this one ended.
    step(c.wheel, 1, ground(1000, 1004));
    EXPECT_EQ(list(c.wheel).quads[1].corners[0], quad.corners[2]);
    EXPECT_EQ(list(c.wheel).quads[1].corners[1], quad.corners[3]);
  }
}

TEST_F(SkidMarks, TheStartReservesOneHundredVerticesAndTheStopGivesThemBack) {
  // 25 quads of four: a full ring draws 24 of its finished quads, then the live one.
  const void* block = CSkid::vertexBlock();
  ASSERT_NE(block, nullptr);
  int32_t count = 0;
  std::memcpy(&count, static_cast<const uint8_t*>(block) - 4, 4);  // the block's own count
  EXPECT_EQ(count, 100);
  CSkid::kill();
  EXPECT_EQ(CSkid::vertexBlock(), nullptr);
  CSkid::init();
}

// Finishing a quad leaves the live quad as it stands: it is built again
// only by the next step that finds no finished length, and the draw ends
// with it whatever it holds.
TEST_F(SkidMarks, AFinishedQuadLeavesTheLiveQuadAsItWasLastBuilt) {
  step(0, 1, ground(1000, 1000));
  step(0, 1, ground(1000, 1000.5f));  // short of a foot: the live quad
  const SSkidQuad live = list().liveQuad;
  EXPECT_NEAR(live.corners[2].z, 1000.5f, 1e-4f);
  step(0, 1, ground(1000, 1001.5f));  // finished into slot 0
  ASSERT_EQ(list().next, 1);
  EXPECT_FLOAT_EQ(list().liveQuad.vSpan, live.vSpan);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(list().liveQuad.corners[k], live.corners[k]) << "corner " << k;
  // The mark ends on the finish: the live quad is still drawn, last.
  step(0, 0, ground(1000, 1002.0f));
  CSkid::loadTextures();
  CMini3D::setCameraPosition(CVector(1000, kEffectsGround + 30, 1000));
  CMini3D::setCameraMatrix(CVector(1.2f, 0, 0));
  CMini3D::setPosition(CVector());
  gSkid.draw();
  ASSERT_EQ(gDrawnLists.size(), 1u);
  ASSERT_EQ(gDrawnLists[0].vertexCount(), 2 * 4) << "the finished quad, then the live one";
  EXPECT_NEAR(gDrawnLists[0].litVertices[6].z, 1000.5f, 1e-4f);
}

TEST_F(SkidMarks, AJumpOfMoreThanSixteenFeetLaysNothingUntilTheWheelStopsSkidding) {
  step(0, 1, ground(1000, 1000));
  step(0, 1, ground(1000, 1020));
  step(0, 1, ground(1000, 1021.5f));
  EXPECT_EQ(list().next, 0);
  expectNear(list().lastPoint, ground(1000, 1000), 1e-6f);
  step(0, 0, ground(1000, 1022));
  step(0, 1, ground(1000, 1030));
  step(0, 1, ground(1000, 1031.5f));
  EXPECT_EQ(list().next, 1) << "a new mark starts where the wheel is";
}

// The world wraps: a wheel that skids across its edge goes on laying the
// mark, each quad between the two points the short way round, its start
// corners on the side of the edge where it ends.
TEST_F(SkidMarks, AMarkGoesOnAcrossTheWorldsEdge) {
  struct Case {
    const char* what;
    CVector at[3];      // the wheel's contact in three frames (x, z)
    CVector direction;  // the way the wheel travels
    CVector side;       // the side offset of wheel 0 (one skid width)
    float length[2];    // the two quads' lengths, the short way round
  };
  const Case cases[] = {
      {"along +x across the edge", {{8190, 0, 100}, {0.5f, 0, 100}, {2, 0, 100}}, {1, 0, 0}, {0, 0, -1}, {2.5f, 1.5f}},
      {"a quad finished just before the edge",
       {{8188, 0, 100}, {8190, 0, 100}, {0.5f, 0, 100}},
       {1, 0, 0},
       {0, 0, -1},
       {2, 2.5f}},
      {"along -z across the edge",
       {{100, 0, 1}, {100, 0, 8190.5f}, {100, 0, 8189}},
       {0, 0, -1},
       {-1, 0, 0},
       {2.5f, 1.5f}},
      {"in the open", {{100, 0, 100}, {102.5f, 0, 100}, {104, 0, 100}}, {1, 0, 0}, {0, 0, -1}, {2.5f, 1.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSkid = CSkid{};
    for (const CVector& p : c.at) step(0, 3, ground(p.x, p.z));
    ASSERT_EQ(list().next, 2) << "both steps finish a quad";
    EXPECT_EQ(list().lastQuad, &list().quads[1]);
    expectNear(list().lastPoint, ground(c.at[2].x, c.at[2].z), 1e-4f);
    for (int q = 0; q < 2; ++q) {
      SCOPED_TRACE(q);
      const SSkidQuad& quad = list().quads[q];
      const CVector end = ground(c.at[q + 1].x, c.at[q + 1].z) + CVector(0, 0.1f, 0);
      expectNear(quad.corners[2], end, 1e-3f);
      expectNear(quad.corners[3], end + c.side, 1e-3f);
      const CVector back = c.direction * c.length[q];
      expectNear(quad.corners[0], end - back, 1e-3f);
      expectNear(quad.corners[1], end + c.side - back, 1e-3f);
    }
  }
}

TEST_F(SkidMarks, TheRingKeepsTheLastTwentyFiveQuadsAndTheOldestFadeOut) {
  step(0, 1, ground(1000, 1000));
  for (int i = 1; i <= 27; ++i) step(0, 1, ground(1000, 1000 + 1.5f * float(i)));
  step(0, 1, ground(1000, 1000 + 1.5f * 27 + 0.5f));  // an unfinished quad
  EXPECT_EQ(list().wrapped, 1);
  EXPECT_EQ(list().next, 2);
  // The 26th and 27th quads took the first two slots.
  EXPECT_NEAR(list().quads[1].corners[3].z, 1000 + 1.5f * 27, 1e-3f);

  CSkid::loadTextures();
  CMini3D::setCameraPosition(CVector(1000, kEffectsGround + 30, 1000));
  CMini3D::setCameraMatrix(CVector(1.2f, 0, 0));
  CMini3D::setPosition(CVector());
  gSkid.draw();
  ASSERT_EQ(gDrawnLists.size(), 1u) << "one list for the wheel";
  const SDrawnList& drawn = gDrawnLists[0];
  ASSERT_EQ(drawn.vertexCount(), 25 * 4) << "24 finished quads from the one after next, then the live one";
  for (int q = 0; q < 25; ++q) {
    SCOPED_TRACE(q);
    const uint32_t alpha = q < 15 ? uint32_t(4 * (q + 1)) : 63u;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(drawn.litVertices[size_t(q * 4 + k)].color, alpha << 24 | 0xFFFFFFu);
  }
  // The oldest drawn is the one in slot next + 1; the live quad comes last.
  EXPECT_NEAR(drawn.litVertices[2].z, list().quads[3].corners[2].z, 1e-4f);
  EXPECT_NEAR(drawn.litVertices[24 * 4 + 2].z, list().liveQuad.corners[2].z, 1e-4f);
  const float u[4] = {1, 0, 1, 0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(drawn.litVertices[size_t(k)].u, u[k]);
    EXPECT_FLOAT_EQ(drawn.litVertices[size_t(k)].v, k < 2 ? 1.0f : 0.0f);
  }
  EXPECT_EQ(std::vector<uint16_t>(drawn.indices.begin(), drawn.indices.begin() + 6),
            (std::vector<uint16_t>{0, 1, 3, 0, 3, 2}));
}

TEST_F(SkidMarks, AMarkNotYetWrappedIsDrawnWhole) {
  step(0, 1, ground(1000, 1000));
  for (int i = 1; i <= 3; ++i) step(0, 1, ground(1000, 1000 + 1.5f * float(i)));
  CSkid::loadTextures();
  CMini3D::setCameraPosition(CVector(1000, kEffectsGround + 30, 1000));
  CMini3D::setCameraMatrix(CVector(1.2f, 0, 0));
  CMini3D::setPosition(CVector());
  gSkid.draw();
  ASSERT_EQ(gDrawnLists.size(), 1u);
  // The three finished quads, then the live quad as it was last built: at
  // the mark's first point, where its first step found no length yet.
  ASSERT_EQ(gDrawnLists[0].vertexCount(), 4 * 4) << "three finished quads and the live one";
  for (const SLitVertex& v : gDrawnLists[0].litVertices) EXPECT_EQ(v.color >> 24, 63u);
  for (int k = 12; k < 16; ++k) EXPECT_NEAR(gDrawnLists[0].litVertices[size_t(k)].z, 1000.0f, 1e-4f) << k;
  // Behind the camera nothing is drawn; with the switch off neither.
  gDrawnLists.clear();
  CMini3D::setCameraMatrix(CVector(-1.2f, 3.14159f, 0));
  CMini3D::setPosition(CVector());
  gSkid.draw();
  EXPECT_TRUE(gDrawnLists.empty());
  tireTrackFlag = 0;
  CMini3D::setCameraMatrix(CVector(1.2f, 0, 0));
  CMini3D::setPosition(CVector());
  gSkid.draw();
  EXPECT_TRUE(gDrawnLists.empty());
}

// Marks just across the world's edge from the camera are drawn next to it,
// the short way round, not a world behind it.
TEST_F(SkidMarks, AMarkJustAcrossTheWorldsEdgeIsDrawnNextToTheCamera) {
  struct Case {
    const char* what;
    float from, to;  // the mark along x, at z 1000
    float cameraX;   // the camera looks along the mark, from beyond its end
    float heading;
    float startX, endX;  // where the finished quad is drawn
    float pitch = 0.2f;
  };
  const Case cases[] = {
      {"the camera just past x 0, the mark before the edge", 8190, 8187, 3, -kPi / 2.0f, -2, -5},
      {"the camera just before the edge, the mark past x 0", 2, 5, 8189, kPi / 2.0f, 8194, 8197},
      {"in the open", 190, 187, 193, -kPi / 2.0f, 190, 187},
      // A quad laid across the edge, seen from half a world away: its start
      // lies just under half a world ahead, and the quad stays whole beside it.
      {"half a world away, the mark across the edge", 8190, 0.5f, 4095.5f, kPi / 2.0f, 8190, 8192.5f, 0.0f},
      {"near half a world away, the mark across the edge", 8190, 0.5f, 4000, -kPi / 2.0f, -2, 0.5f, 0.0f},
      {"near the edge, the mark across it", 8190, 0.5f, 8185, kPi / 2.0f, 8190, 8192.5f},
  };
  CSkid::loadTextures();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSkid = CSkid{};
    gDrawnLists.clear();
    step(0, 1, ground(c.from, 1000));
    step(0, 1, ground(c.to, 1000));
    step(0, 0, ground(c.to, 1000));
    ASSERT_EQ(list().next, 1);
    CMini3D::setCameraPosition(CVector(c.cameraX, kEffectsGround + 5, 1000));
    CMini3D::setCameraMatrix(CVector(c.pitch, c.heading, 0));
    CMini3D::setPosition(CVector());
    gSkid.draw();
    // Wheel 0's list comes first (the other wheels' empty live quads lie at
    // the origin, which one of the views takes in).
    ASSERT_GE(gDrawnLists.size(), 1u);
    ASSERT_GE(gDrawnLists[0].vertexCount(), 4);
    // The finished quad comes first: its start corners at the mark's first
    // point, its end corners at the last.
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const SLitVertex& v = gDrawnLists[0].litVertices[size_t(k)];
      EXPECT_NEAR(v.x, k < 2 ? c.startX : c.endX, 1e-3f);
      EXPECT_NEAR(v.z, 1000.0f, 1.0f + 1e-3f);  // one skid width to the wheel's side
      EXPECT_EQ(v.color >> 24, 255u / 4);
    }
  }
}

TEST_F(SkidMarks, AWheelMarksOnlyWhileItSkidsOnTheGround) {
  SWheelRecord& r = truck().wheelRecords[2];
  r.offset = CVector(2, -1, 3);
  r.radius = 1.0f;
  struct Case {
    const char* what;
    int skidding;
    float truckHeight;  // the wheel's lowest point is 2 feet below
    int marks;
  };
  const Case cases[] = {{"skidding on the ground", 1, kEffectsGround + 2.0f, 1},
                        {"0.4 above the ground", 1, kEffectsGround + 2.4f, 1},
                        {"0.5 above the ground", 1, kEffectsGround + 2.5f, 0},
                        {"0.4 in the ground", 1, kEffectsGround + 1.6f, 1},
                        {"0.5 in the ground", 1, kEffectsGround + 1.5f, 1},
                        {"0.6 in the ground", 1, kEffectsGround + 1.4f, 0},
                        {"rolling", 0, kEffectsGround + 2.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSkid = CSkid{};
    r.skidding = c.skidding;
    truck().wPos.y = c.truckHeight;
    gSkid.add(&truck(), 2, ground(1002, 1003));
    EXPECT_EQ(list(2).skidValue != 0, c.marks != 0);
  }
  // Nothing at all with the switch off.
  tireTrackFlag = 0;
  truck().wPos.y = kEffectsGround + 2.0f;
  r.skidding = 1;
  gSkid = CSkid{};
  gSkid.add(&truck(), 2, ground(1002, 1003));
  EXPECT_EQ(list(2).skidValue, 0);
}

// The frame's update marks each wheel where it touches the ground now: the
// records as the game leaves them hold the contact of the last drawn frame
// in display[0] (copied there by the draw) and the current one, 1.5 ft
// further on, in display[1] (written by the simulation since).
TEST_F(SkidMarks, TheUpdateStartsEachWheelsMarkAtItsCurrentContact) {
  CVector current[4];
  for (int w = 0; w < 4; ++w) {
    SWheelRecord& r = truck().wheelRecords[w];
    r.offset = CVector(w % 2 == 0 ? 2.0f : -2.0f, -1.0f, w < 2 ? 3.0f : -3.0f);
    r.radius = 1.0f;
    r.inUse = 1;
    r.skidding = 1;
    r.skid = 2.0f;
    current[w] = ground(truck().wPos.x + r.offset.x, truck().wPos.z + r.offset.z);
    r.display[1] = current[w] - CVector(0, 0, 1.5f);
    CSituation::wheelRecordUpdate(&truck(), &r);
    r.display[1] = current[w];
  }
  gSkid.update();
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(w);
    EXPECT_EQ(list(w).skidValue, 2);
    EXPECT_EQ(list(w).lastPoint, current[w]);
  }
}

TEST_F(SkidMarks, EveryOneOfTenVehiclesHasItsRowAndABadWheelEndsTheProgram) {
  for (int i = 0; i < 10; ++i) {
    truck(i).objectIndex = int16_t(i);
    EXPECT_EQ(gSkid.listOf(truck(i), 3), &gSkid.lists[i * 4 + 3]);
  }
  truck(9).objectIndex = 10;
  EXPECT_EQ(gSkid.listOf(truck(9), 0), nullptr);
  EXPECT_EXIT(gSkid.add(&truck(), 4, CVector()), ExitedWithCode(1), "CSkid::add - Bad tire number");
  EXPECT_EXIT(gSkid.add(&truck(), -1, CVector()), ExitedWithCode(1), "CSkid::add - Bad tire number");
}

// A new race (or a rewound replay) starts with no mark at all: the piece of
// mark a wheel was laying before the clear is not drawn again.
TEST_F(SkidMarks, ClearingLeavesNoPieceOfTheLastMarkToDraw) {
  step(0, 1, ground(1000, 1000));
  step(0, 1, ground(1000, 1000.5f));  // the unfinished piece
  step(0, 0, ground(1000, 1000.5f));  // the wheel stops skidding
  CSkid::loadTextures();
  CMini3D::setCameraPosition(CVector(1000, kEffectsGround + 30, 1000));
  CMini3D::setCameraMatrix(CVector(1.2f, 0, 0));
  CMini3D::setPosition(CVector());
  gSkid.draw();
  ASSERT_EQ(gDrawnLists.size(), 1u) << "the piece is drawn while the race goes on";
  gSkid.clear();
  gDrawnLists.clear();
  CMini3D::setPosition(CVector());
  gSkid.draw();
  for (const SDrawnList& drawn : gDrawnLists)
    for (const SLitVertex& v : drawn.litVertices)
      EXPECT_FALSE(std::fabs(v.x - 1000.0f) < 2.0f && std::fabs(v.z - 1000.25f) < 1.0f)
          << "a corner of the old piece at " << v.x << ", " << v.z;
}

TEST_F(SkidMarks, ClearingEmptiesEveryVehiclesLists) {
  gSituation.vehicleCount = 2;
  truck(1).objectIndex = 1;
  step(0, 1, ground(1000, 1000));
  step(0, 1, ground(1000, 1002));
  gSkid.step(*gSkid.listOf(truck(1), 3), truck(1), 3, 1, ground(900, 900));
  gSkid.clear();
  for (int v = 0; v < 2; ++v)
    for (int w = 0; w < 4; ++w) {
      const CSkidList& l = *gSkid.listOf(truck(v), w);
      EXPECT_EQ(l.skidValue, 0);
      EXPECT_EQ(l.next, 0);
      EXPECT_EQ(l.wrapped, 0);
    }
}

}  // namespace
