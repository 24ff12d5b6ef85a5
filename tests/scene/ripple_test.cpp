#include "scene/ripple.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scene/effects_test_support.h"
#include "sim/vehicle.h"
#include "world/situation.h"
#include "support/math_expect.h"

namespace {

constexpr float kWater = kEffectsGround + 2.0f;

class WakesAndSpray : public EffectsScene {
 protected:
  void SetUp() override {
    EffectsScene::SetUp();
    setWaterLevel(kWater, true);
    setWaterRed(40);
    setWaterGreen(80);
    setWaterBlue(120);
    gSimList.dt = 0.05f;
    gSituation.vehicleCount = 1;
    for (int i = 0; i < 10; ++i) {
      CVehicle& v = truck(i);
      v.objectIndex = int16_t(i);
      v.props->maxCorner = CVector(3, 2, 8);
      v.props->minCorner = CVector(-3, -1, -8);
      v.wPos = CVector(1000 + 50.0f * float(i), kEffectsGround + 2.0f, 1000);
      v.visibleInView = 1;
      for (int w = 0; w < 4; ++w) {
        SWheelRecord& r = v.wheelRecords[w];
        r.offset = CVector(w % 2 == 0 ? 2.5f : -2.5f, -1.0f, w < 2 ? 5.0f : -5.0f);
        r.radius = 1.0f;
        r.inUse = 1;
      }
      // The truck drove 1.5 ft along +z since the last drawn frame, its
      // wheels in the water both times.
      contacts(v, -2.0f, -2.0f);
    }
    gRipple.clear();
    gRipple.spawnTimer = 0.0f;
    speed(30.0f);
  }
  static CVehicle& truck(int i = 0) { return gSituation.vehicles[i]; }
  // The wheel records as the game leaves them when the effects run: the
  // draw copied the contact of that frame into display[0], then the
  // simulation wrote the current contact, 1.5 ft further on, into display[1].
  // The heights are the contacts' y relative to the truck: the water stands
  // at the truck's height, the ground 2 ft below it.
  static void contacts(CVehicle& v, float drawnY, float currentY, int wheel = -1) {
    for (int w = 0; w < 4; ++w) {
      if (wheel >= 0 && w != wheel) continue;
      SWheelRecord& r = v.wheelRecords[w];
      r.display[1] = v.wPos + CVector(r.offset.x, drawnY, r.offset.z - 1.5f);
      CSituation::wheelRecordUpdate(&v, &r);
      r.display[1] = v.wPos + CVector(r.offset.x, currentY, r.offset.z);
    }
  }
  static void speed(float forward, int i = 0) { truck(i).simData->bvel = CVector(0, 0, forward); }
  static int quadsInUse(const CWake& wake) {
    int n = 0;
    for (const SWakeQuad& q : wake.quads) n += q.inUse;
    return n;
  }
};

TEST_F(WakesAndSpray, SpawningRunsAtMostThirtyTimesASecond) {
  // 120 frames of 1/120 s: 30 passes, each a wake quad.
  for (int i = 0; i < 120; ++i) gRipple.update(1.0f / 120.0f);
  EXPECT_NEAR(gRipple.wakes[0].next, 30, 1);
  // One long frame is one pass.
  gRipple.clear();
  gRipple.spawnTimer = 0.0f;
  gRipple.update(0.5f);
  EXPECT_EQ(gRipple.wakes[0].next, 1);
  // A pass throws three sprays from each of the four wheels in the water.
  gRipple.clear();
  gRipple.spawnTimer = 0.0f;
  gRipple.update(0.001f);
  EXPECT_EQ(gRipple.spraysInUse(), 12);
}

TEST_F(WakesAndSpray, AWakeQuadStartsInsideTheLeadingEndOfTheTruck) {
  seedRandomNumbers(5);
  gRipple.wakes[0].extend(0x0F);
  const SWakeQuad& q = gRipple.wakes[0].quads[0];
  ASSERT_EQ(q.inUse, 1);
  // 30 ft/s is 20.45 mph: f = 0.2324, k = 1 + f^3.
  const float f = 30.0f * 15.0f / 22.0f / 88.0f, k = 1.0f + f * f * f;
  seedRandomNumbers(5);
  const float backSpread = (5.0f + 5.0f * float(randomNumber()) / 32767.0f) * k;
  const float frontSpread = (5.0f + 5.0f * float(randomNumber()) / 32767.0f) * k;
  expectNear(q.back.position, truck().wPos + CVector(0, 0, 6), 1e-4f);
  expectNear(q.front.position, truck().wPos + CVector(0, 0, 6 + 30.0f * 0.05f), 1e-4f);
  EXPECT_FLOAT_EQ(q.back.halfWidth, 3.0f);
  EXPECT_FLOAT_EQ(q.back.spread, backSpread);
  EXPECT_FLOAT_EQ(q.front.spread, frontSpread);
  EXPECT_FLOAT_EQ(q.back.life, 2.0f);
  EXPECT_EQ(q.back.color, 0x00DFDFDFu);
  EXPECT_FLOAT_EQ(q.back.sideX, 1.0f);
  EXPECT_FLOAT_EQ(q.back.sideZ, 0.0f);
  // Reversing: two feet inside the rear of the box.
  speed(-30.0f);
  gRipple.wakes[0].extend(0x0F);
  expectNear(gRipple.wakes[0].quads[1].back.position, truck().wPos + CVector(0, 0, -6), 1e-4f);
}

TEST_F(WakesAndSpray, ACrawlingTruckLaysNoQuadButKeepsItsStripToJoin) {
  CWake& wake = gRipple.wakes[0];
  wake.extend(0x0F);
  ASSERT_EQ(wake.lastQuad, 0);
  speed(5.0f);  // 3.4 mph
  wake.extend(0x0F);
  EXPECT_EQ(wake.next, 1);
  EXPECT_EQ(wake.lastQuad, 0) << "the strip does not end";
  speed(30.0f);
  truck().wPos.z += 10.0f;
  wake.extend(0x0F);
  // The new quad's back edge replaced the old quad's front edge: no gap.
  EXPECT_EQ(wake.quads[0].front.position, wake.quads[1].back.position);
  EXPECT_EQ(wake.quads[0].front.spread, wake.quads[1].back.spread);
}

TEST_F(WakesAndSpray, LeavingTheWaterEndsTheStripAndComingBackStartsANewOne) {
  CWake& wake = gRipple.wakes[0];
  wake.extend(0x0F);
  const SWakeEdge front = wake.quads[0].front;
  wake.extend(0);
  EXPECT_EQ(wake.lastQuad, -1);
  wake.extend(0x0F);
  EXPECT_EQ(wake.quads[0].front.position, front.position) << "no joining quad";
  // Far apart or narrower than half: no join either.
  wake.extend(0x0F);
  truck().wPos.z += 25.0f;
  const CVector before = wake.quads[2].front.position;
  wake.extend(0x0F);
  EXPECT_EQ(wake.quads[2].front.position, before);
  // Nothing while the simulation's sub-step is 0.
  gSimList.dt = 0.0f;
  wake.extend(0x0F);
  EXPECT_EQ(wake.next, 4);
}

TEST_F(WakesAndSpray, TheFortyFirstQuadReplacesTheOldest) {
  CWake& wake = gRipple.wakes[0];
  for (int i = 0; i < 40; ++i) {
    truck().wPos.z = 1000.0f + 30.0f * float(i);  // no joining
    wake.extend(0x0F);
  }
  EXPECT_EQ(wake.next, 0);
  truck().wPos.z = 5000.0f;
  wake.extend(0x0F);
  EXPECT_EQ(wake.next, 1);
  EXPECT_NEAR(wake.quads[0].back.position.z, 5006.0f, 1e-3f);
  EXPECT_EQ(quadsInUse(wake), 40);
}

TEST_F(WakesAndSpray, AnEdgeFadesInThenOutAndNeverReaches128) {
  CWake& wake = gRipple.wakes[0];
  wake.extend(0x0F);
  SWakeQuad& q = wake.quads[0];
  const float width = q.back.halfWidth, spread = q.back.spread;
  struct Case {
    float t;   // simulated seconds of this update
    float life;
    uint32_t alpha;
  };
  // Life 2 at laying; (2 - L) / 0.6 above 1.4, (L - 0.4) / 1.4 below, times 128.
  const Case cases[] = {{0.3f, 1.7f, 64}, {0.2999f, 1.4001f, 127}, {0.0001f, 1.4f, 91}, {0.7f, 0.7f, 27}, {0.3f, 0.4f, 0}};
  float total = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.life);
    wake.update(c.t);
    total += c.t;
    EXPECT_NEAR(q.back.life, c.life, 1e-4f);
    // Within one step of the byte, as the edge's life is a float.
    EXPECT_NEAR(double(q.back.color >> 24), double(c.alpha), 1.0);
    EXPECT_LT(q.back.color >> 24, 128u);
    EXPECT_EQ(q.back.color & 0xFFFFFF, 0xDFDFDFu);
    EXPECT_NEAR(q.back.halfWidth, width + spread * total, 1e-3f);
    EXPECT_EQ(wake.active, 1);
  }
  wake.update(0.4f);
  EXPECT_EQ(q.inUse, 0) << "both edges' lives ran out";
  EXPECT_EQ(wake.active, 0);
}

TEST_F(WakesAndSpray, SpraysComeFromWheelsInTheWaterAtTwoFeetASecondOrMore) {
  struct Case {
    float speed;
    float minSize, maxSize;
    int sprays;
  };
  // v = |speed| / 2; s = 2v; size 3f(1 + u) with f = s / 88, at least 0.5; above 88 ft/s 5.5 + 0.5u.
  const Case cases[] = {{1.9f, 0, 0, 0}, {2.0f, 0.5f, 0.5f, 12}, {44.0f, 1.5f, 3.0f, 12}, {100.0f, 5.5f, 6.0f, 12},
                        {300.0f, 5.5f, 6.0f, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    gRipple.clear();
    gRipple.spawnTimer = 0.0f;
    speed(c.speed);
    gRipple.update(0.01f);
    EXPECT_EQ(gRipple.spraysInUse(), c.sprays);
    for (const SWaterSpray& s : gRipple.sprays) {
      if (!s.inUse) continue;
      EXPECT_GE(s.size, c.minSize);
      EXPECT_LE(s.size, c.maxSize);
      EXPECT_FLOAT_EQ(s.position.y, kWater + s.size * 0.5f);
      EXPECT_GE(s.rate, 15.0f);
      EXPECT_LE(s.rate, 30.0f);
      // The water's colour taken 90% of the way to white.
      EXPECT_EQ(s.color, 0xFF000000u | uint32_t(40 + 215 * 0.9f) << 16 | uint32_t(80 + 175 * 0.9f) << 8 |
                             uint32_t(120 + 135 * 0.9f));
    }
  }
}

TEST_F(WakesAndSpray, EachWheelThrowsThreeSpraysAlongItsWayToItsOwnSide) {
  // Only the front right wheel in the water: its contacts lie below the surface, the others above.
  for (int w = 1; w < 4; ++w) contacts(truck(), 1.0f, 1.0f, w);
  seedRandomNumbers(3);
  gRipple.update(0.01f);
  ASSERT_EQ(gRipple.spraysInUse(), 3);
  // From the current contact (z 1005) back a third of the way to the last
  // drawn one (z 1003.5) each time.
  const float z[3] = {1005.0f, 1004.5f, 1004.0f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const SWaterSpray& s = gRipple.sprays[i];
    EXPECT_EQ(s.side, 1) << "wheel 0 throws to the positive side";
    EXPECT_NEAR(s.position.x, 1002.5f + s.size, 1e-4f);
    EXPECT_NEAR(s.position.z, z[i], 1e-4f);
    // The first and the third are turned 30 degrees.
    EXPECT_NEAR(s.orientation.m[0][0], i % 2 == 0 ? 0.866025f : 1.0f, 1e-5f);
  }
  // A vehicle out of view, or sunk, throws nothing and ends its wake.
  gRipple.clear();
  gRipple.spawnTimer = 0.0f;
  truck().visibleInView = 0;
  gRipple.wakes[0].lastQuad = 7;
  gRipple.update(0.01f);
  EXPECT_EQ(gRipple.spraysInUse(), 0);
  EXPECT_EQ(gRipple.wakes[0].lastQuad, -1);
}

// Whether a wheel is in the water goes by its current contact, not by the
// one of the last drawn frame.
TEST_F(WakesAndSpray, AWheelSpraysWhileItsCurrentContactIsInTheWater) {
  struct Case {
    const char* what;
    float drawnY, currentY;  // contact heights relative to the truck; the water is at 0
    int sprays;
  };
  const Case cases[] = {
      {"in the water both frames", -2.0f, -2.0f, 3},
      {"just entered the water", 1.0f, -2.0f, 3},
      {"just left the water", -2.0f, 1.0f, 0},
      {"out of the water both frames", 1.0f, 1.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gRipple.clear();
    gRipple.spawnTimer = 0.0f;
    for (int w = 1; w < 4; ++w) contacts(truck(), 1.0f, 1.0f, w);
    contacts(truck(), c.drawnY, c.currentY, 0);
    gRipple.update(0.01f);
    EXPECT_EQ(gRipple.spraysInUse(), c.sprays);
    EXPECT_EQ(gRipple.wakes[0].lastQuad, c.sprays ? 0 : -1);
    if (c.sprays == 0) continue;
    EXPECT_NEAR(gRipple.sprays[0].position.z, 1005.0f, 1e-4f) << "the first at the current contact";
    EXPECT_NEAR(gRipple.sprays[2].position.z, 1004.0f, 1e-4f);
  }
}

// The frame after a wheel lands in the water it has no contact of the last
// drawn frame (the draw left its point zero): it throws no spray, none at the
// world's origin.
TEST_F(WakesAndSpray, AWheelWithNoDrawnContactThrowsNoSpray) {
  for (int w = 1; w < 4; ++w) {
    SWheelRecord& r = truck().wheelRecords[w];
    const CVector current = r.display[1];
    r.inUse = 0;  // off the ground when the frame was drawn
    CSituation::wheelRecordUpdate(&truck(), &r);
    r.inUse = 1;
    r.display[1] = current;
  }
  gRipple.update(0.01f);
  ASSERT_EQ(gRipple.spraysInUse(), 3) << "the front right wheel's three only";
  for (int i = 0; i < 3; ++i) {
    const CVector d = gRipple.sprays[i].position - truck().wPos;
    EXPECT_LT(std::hypot(d.x, d.z), 15.0f) << i;
  }
}

// A bounce in shallow water: every wheel is back in the water, but none had
// a contact when the last frame was drawn. The strip goes on without a gap;
// only the sprays are left out.
TEST_F(WakesAndSpray, AWakeGoesOnThroughABounceWithNoDrawnContacts) {
  speed(10.0f);
  for (int i = 0; i < 8; ++i) {
    truck().wPos.z += 0.5f;
    gRipple.wakes[0].extend(0x0F);
  }
  ASSERT_EQ(gRipple.wakes[0].next, 8);
  ASSERT_EQ(gRipple.wakes[0].lastQuad, 7);
  for (SWheelRecord& r : truck().wheelRecords) {
    const CVector current = r.display[1];
    r.inUse = 0;  // off the ground when the frame was drawn
    CSituation::wheelRecordUpdate(&truck(), &r);
    r.inUse = 1;
    r.display[1] = current;
  }
  truck().wPos.z += 0.5f;
  gRipple.update(0.01f);
  EXPECT_EQ(gRipple.wakes[0].lastQuad, 8);
  EXPECT_EQ(gRipple.wakes[0].next, 9);
  EXPECT_EQ(gRipple.spraysInUse(), 0);
}

// The world wraps: the stretch a wheel travelled since the last drawn frame,
// and the gap between a wake's quads, are measured the short way round
// when the truck has just crossed the world's edge.
TEST_F(WakesAndSpray, SpraysAndTheWakeGoOnAcrossTheWorldsEdge) {
  struct SprayCase {
    const char* what;
    CVector current, drawn;  // wheel 0's contacts (x, z)
    CVector at[3];           // where its three sprays start, before the sideways step
  };
  const SprayCase sprays[] = {
      {"along +x across the edge",
       {1, 0, 100},
       {8191, 0, 100},
       {{1, 0, 100}, {1.0f / 3.0f, 0, 100}, {-1.0f / 3.0f, 0, 100}}},
      {"along -x across the edge",
       {8191.5f, 0, 100},
       {0.5f, 0, 100},
       {{8191.5f, 0, 100}, {8191.5f + 1.0f / 3.0f, 0, 100}, {8191.5f + 2.0f / 3.0f, 0, 100}}},
      {"along +z across the edge",
       {100, 0, 0.5f},
       {100, 0, 8190.5f},
       {{100, 0, 0.5f}, {100, 0, 0.5f - 2.0f / 3.0f}, {100, 0, 0.5f - 4.0f / 3.0f}}},
      {"in the open",
       {101, 0, 100},
       {99, 0, 100},
       {{101, 0, 100}, {101 - 2.0f / 3.0f, 0, 100}, {101 - 4.0f / 3.0f, 0, 100}}},
  };
  // Only wheel 0 is in the water; the truck heads along +z, its sideways axis +x.
  for (int w = 1; w < 4; ++w) contacts(truck(), 1.0f, 1.0f, w);
  for (const SprayCase& c : sprays) {
    SCOPED_TRACE(c.what);
    gRipple.clear();
    gRipple.spawnTimer = 0.0f;
    SWheelRecord& r = truck().wheelRecords[0];
    r.display[0] = c.drawn + CVector(0, kEffectsGround, 0);
    r.display[1] = c.current + CVector(0, kEffectsGround, 0);
    gRipple.update(0.01f);
    ASSERT_EQ(gRipple.spraysInUse(), 3);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const SWaterSpray& s = gRipple.sprays[i];
      EXPECT_NEAR(s.position.x - s.size, c.at[i].x, 1e-3f);
      EXPECT_NEAR(s.position.z, c.at[i].z, 1e-3f);
    }
  }

  struct WakeCase {
    const char* what;
    float from, to;  // the truck's x in two spawn passes, heading along +x
    bool joined;
  };
  const WakeCase wakes[] = {
      {"across the edge", 8189, 1.5f, true},
      {"too far beyond the edge", 8189, 25, false},
      {"in the open", 4000, 4004.5f, true},
  };
  CMatrix heading;
  heading.setAngles(CVector(0, kPi / 2.0f, 0));
  truck().orientation = heading;
  for (const WakeCase& c : wakes) {
    SCOPED_TRACE(c.what);
    gRipple.clear();
    CWake& wake = gRipple.wakes[0];
    truck().wPos = CVector(c.from, kEffectsGround + 2.0f, 100);
    wake.extend(0x0F);
    const SWakeEdge old = wake.quads[0].front;
    truck().wPos = CVector(c.to, kEffectsGround + 2.0f, 100);
    wake.extend(0x0F);
    ASSERT_EQ(wake.next, 2);
    // Joined: the new quad's back edge, every field of it, over the old front edge.
    const SWakeEdge& front = wake.quads[0].front;
    const SWakeEdge& want = c.joined ? wake.quads[1].back : old;
    EXPECT_EQ(front.position, want.position);
    EXPECT_EQ(front.sideX, want.sideX);
    EXPECT_EQ(front.sideZ, want.sideZ);
    EXPECT_EQ(front.halfWidth, want.halfWidth);
    EXPECT_EQ(front.spread, want.spread);
    EXPECT_EQ(front.life, want.life);
    EXPECT_EQ(front.color, want.color);
  }
}

TEST_F(WakesAndSpray, SpraysAgeOutAfterFifteenFrames) {
  gRipple.update(0.01f);
  ASSERT_GT(gRipple.spraysInUse(), 0);
  for (SWaterSpray& s : gRipple.sprays) s.rate = 20.0f;
  truck().visibleInView = 0;
  gRipple.update(0.4f);  // 0.5 s scaled: age 10
  EXPECT_EQ(gRipple.sprays[0].frame, 10);
  EXPECT_EQ(gRipple.spraysAlive, 1);
  gRipple.update(0.2f);  // age 15
  EXPECT_EQ(gRipple.spraysInUse(), 0);
  EXPECT_EQ(gRipple.spraysAlive, 0);
}

TEST_F(WakesAndSpray, EveryOneOfTenVehiclesLaysItsWake) {
  gSituation.vehicleCount = 10;
  for (int i = 0; i < 10; ++i) speed(30.0f, i);
  gRipple.update(0.01f);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gRipple.wakes[i].vehicleIndex, i);
    EXPECT_EQ(gRipple.wakes[i].next, 1);
    EXPECT_NEAR(gRipple.wakes[i].quads[0].back.position.x, truck(i).wPos.x, 1e-4f);
  }
}

TEST_F(WakesAndSpray, TheWakeIsOneListOnTheWaterAndSpraysNearTheCameraAreLeftOut) {
  CRipple::loadTextures();
  CWake& wake = gRipple.wakes[0];
  truck().wPos = CVector(0, kEffectsGround + 2.0f, 40);
  wake.extend(0x0F);
  truck().wPos.z += 10.0f;
  wake.extend(0x0F);
  wake.update(0.5f);
  gRipple.addSpray(CVector(0, 0, 0.5f), CMatrix(), 10.0f, 1, 0);
  gRipple.addSpray(CVector(0, 0, 60.0f), CMatrix(), 10.0f, 1, 0);
  gRipple.sprays[0].position = CVector(0, 0, 0.5f);
  gRipple.draw();
  ASSERT_EQ(gDrawnLists.size(), 2u);
  const SDrawnList& wakeList = gDrawnLists[0];
  EXPECT_EQ(wakeList.vertexCount(), 8) << "both quads of the wake in one list";
  for (const SLitVertex& v : wakeList.litVertices) EXPECT_FLOAT_EQ(v.y, kWater - 0.1f);
  EXPECT_FLOAT_EQ(wakeList.litVertices[0].u, 1.0f / 64.0f);
  EXPECT_FLOAT_EQ(wakeList.litVertices[0].v, 63.0f / 64.0f);
  EXPECT_FLOAT_EQ(wakeList.litVertices[3].v, 1.0f / 64.0f);
  EXPECT_GT(wakeList.litVertices[0].x, wakeList.litVertices[1].x) << "the plus corner first";
  EXPECT_EQ(gDrawnLists[1].vertexCount(), 4) << "only the spray beyond the camera plane";
  const SLitVertex* top = gDrawnLists[1].litVertices.data();
  EXPECT_EQ(top[0].color, 0xFFDFDFDFu);
  EXPECT_EQ(top[2].color >> 24, 0u);
  EXPECT_FLOAT_EQ(top[0].u, 1.0f / 64.0f);
}

// Sprays and wakes just across the world's edge from the camera are measured
// and drawn next to it, the short way round, not a world behind it.
TEST_F(WakesAndSpray, WaterEffectsJustAcrossTheWorldsEdgeAreDrawnNextToTheCamera) {
  CRipple::loadTextures();
  struct Case {
    const char* what;
    bool wake;
    float x[2];      // the spray's x, or the wake quad's back and front edges' x
    float ahead[2];  // how far ahead of the camera they are drawn
    float cameraX = 8180;
  };
  const Case cases[] = {
      {"a spray across the edge", false, {5, 5}, {17, 17}},
      {"a spray on the camera's side", false, {8190, 8190}, {10, 10}},
      {"a wake across the edge", true, {3, 6}, {15, 18}},
      {"a wake reaching across the edge", true, {8190, 1}, {10, 13}},
      {"a wake on the camera's side", true, {8183, 8186}, {3, 6}},
      // Seen from half a world away, a quad reaching across the edge stays
      // whole: its front follows its back, just under half a world ahead.
      {"a wake reaching across the edge, half a world away", true, {8190, 1}, {4094.5f, 4097.5f}, 4095.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CVector camera(c.cameraX, kWater + 5.0f, 100);
    gRipple.clear();
    gDrawnLists.clear();
    CMini3D::setCameraPosition(camera);
    CMini3D::setCameraMatrix(CVector(0.2f, kPi / 2.0f, 0));  // along +x, a little down
    CMini3D::setPosition(CVector());
    if (c.wake) {
      CWake& wake = gRipple.wakes[0];
      SWakeQuad& q = wake.quads[0];
      q.inUse = 1;
      q.back.position = CVector(c.x[0], 0, 100);
      q.front.position = CVector(c.x[1], 0, 100);
      for (SWakeEdge* e : {&q.back, &q.front}) {
        e->sideX = 0.0f;
        e->sideZ = 1.0f;
        e->halfWidth = 2.0f;
        e->color = 100u << 24 | 0xDFDFDFu;
      }
      wake.active = 1;
    } else {
      gRipple.addSpray(CVector(c.x[0], 0, 100), CMatrix(), 10.0f, 1, 0);
      SWaterSpray& s = gRipple.sprays[0];
      s.position = CVector(c.x[0], kWater + 1.0f, 100);
      s.size = 1.0f;
      s.frame = 3;
      s.age = 3.0f;
    }
    gRipple.draw();
    EXPECT_EQ(gDrawnLists.size(), 1u);
    if (gDrawnLists.size() != 1u) continue;
    const std::vector<SLitVertex>& drawn = gDrawnLists[0].litVertices;
    EXPECT_EQ(drawn.size(), 4u);
    if (drawn.size() != 4u) continue;
    if (c.wake) {
      // Back edge first, then the front edge, each 2 ft either side.
      for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(drawn[size_t(k)].x - camera.x, c.ahead[k / 2], 1e-3f);
        EXPECT_NEAR(std::fabs(drawn[size_t(k)].z - 100.0f), 2.0f, 1e-3f);
      }
    } else {
      CVector centre;
      for (const SLitVertex& v : drawn) centre += CVector(v.x, v.y, v.z) * 0.25f;
      EXPECT_NEAR(centre.x - camera.x, c.ahead[0], 1e-2f);
      EXPECT_NEAR(centre.z - camera.z, 0.0f, 1e-2f);
      EXPECT_NEAR(gRipple.sprays[0].depth, c.ahead[0] * std::cos(0.2f) + 4.0f * std::sin(0.2f), 0.05f);
    }
  }
}

}  // namespace
