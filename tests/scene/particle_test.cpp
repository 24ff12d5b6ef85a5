#include "scene/particle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/math/point_transform.h"
#include "render/model_3d.h"
#include "scene/effects_test_support.h"
#include "world/situation.h"
#include "sim/sim_hooks.h"
#include "sim/vehicle.h"
#include "support/math_expect.h"

namespace {

class Particles : public EffectsScene {
 protected:
  void SetUp() override {
    EffectsScene::SetUp();
    CParticleManager& m = *gParticles;
    m.kill();
    for (CParticle& p : m.particles) p.reset();
    m.nextParticle = 0;
    m.vehicleCount = 0;
    for (SParticleVehicle& r : m.vehicles) r = SParticleVehicle{};
    m.leaves = SLeafList{};
    m.initialised = 1;
    m.models[0] = squareModel(1.0f, 0.0f).release();
    m.models[1] = squareModel(0.5f, 0.0f).release();
    m.vertices = CMini3D::alloc32(kParticleVertices);
    gParticleThrowTimer = 0.0f;
    gSituation.vehicleCount = 1;
    std::strcpy(gSituation.baseName, "autumn");
    for (int i = 0; i < 10; ++i) setUpTruck(gSituation.vehicles[i], CVector(1000 + 40.0f * float(i), 0, 1000));
  }
  void TearDown() override {
    gParticles->kill();
    gParticles->leaves = SLeafList{};
    gSituation.baseName[0] = 0;
    EffectsScene::TearDown();
  }
  // The tyre's points as the game leaves them when the debris is thrown:
  // the draw kept the contact of its frame (`back` feet behind) in the wheel
  // record's display[0] and in the tyre's oldpos, then the simulation wrote
  // the current contact into display[1].
  static void contacts(CVehicle& v, int w, float back) {
    tireStruct& t = v.wheel(w);
    SWheelRecord& r = v.wheelRecords[w];
    const CVector contact = v.wPos + CVector(t.ipos.x, -1.5f, t.ipos.z);
    r.inUse = 1;
    r.display[1] = contact - CVector(0, 0, back);
    CSituation::wheelRecordUpdate(&v, &r);
    t.oldpos = r.display[1];
    r.display[1] = contact;
  }
  // A truck standing on the ground with its wheels 1.5 feet below its
  // position, on dirt, moving at 20 ft/s.
  static void setUpTruck(CVehicle& v, const CVector& at) {
    v.wPos = CVector(at.x, kEffectsGround + 1.5f, at.z);
    v.visibleInView = 1;
    v.simData->bvel = CVector(0, 0, 20);
    v.simData->wvel = CVector(0, 0, 20);
    for (int w = 0; w < 4; ++w) {
      tireStruct& t = v.wheel(w);
      t.ipos = CVector(w % 2 == 0 ? 2.5f : -2.5f, -0.5f, w < 2 ? 5.0f : -5.0f);
      t.radius = 1.0f;
      t.on_gnd = 1;
      t.terrainType = 200u << 16;
      contacts(v, w, 1.0f);
    }
  }
  static CVehicle& truck(int i = 0) { return gSituation.vehicles[i]; }
  static int flying() {
    int n = 0;
    for (const CParticle& p : gParticles->particles) n += p.state != 0;
    return n;
  }
};

TEST_F(Particles, TheSurfaceClassChoosesTheKindAndCount) {
  struct Case {
    int surfaceClass, kind, count;
  };
  const Case cases[] = {{100, -1, 3}, {200, 0, 3}, {300, 0, 3}, {400, 4, 5}, {500, 3, 5},
                        {700, 1, 3},  {800, 0, 3}, {900, 5, 5}, {1300, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surfaceClass);
    int count = 0;
    EXPECT_EQ(particleKindFor(c.surfaceClass, &count), c.kind);
    EXPECT_EQ(count, c.count);
  }
  // Grass: kind 2 exactly when the random number is a multiple of seven.
  for (uint32_t seed = 1; seed < 40; ++seed) {
    seedRandomNumbers(seed);
    const bool seventh = randomNumber() % 7 == 0;
    seedRandomNumbers(seed);
    int count = 0;
    EXPECT_EQ(particleKindFor(600, &count), seventh ? 2 : 0);
  }
}

TEST_F(Particles, TheKindSetsGravitySizeAndTextureOffsets) {
  struct Case {
    int kind;
    float gravity, size, sizeSpan;  // gravity base + r, size base + span r
    float u, v;
  };
  const Case cases[] = {{0, 0.6f, 0.3f, 0.6f, 0, 0},       {1, 0.9f, 0.3f, 0.6f, 0.5f, 0.5f},
                        {2, 0.6f, 0.3f, 0.6f, 0.5f, 0.5f}, {3, 0.5f, 0.25f, 0.55f, 0.5f, 0.5f},
                        {4, 0.7f, 0.15f, 0.35f, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CParticle p;
    seedRandomNumbers(4);
    const float r1 = float(randomNumber()) / 32767.0f, r2 = float(randomNumber()) / 32767.0f;
    seedRandomNumbers(4);
    p.setKind(c.kind);
    EXPECT_FLOAT_EQ(p.gravity, c.gravity + r1);
    EXPECT_FLOAT_EQ(p.size, c.size + c.sizeSpan * r2);
    EXPECT_EQ(p.u, c.u);
    EXPECT_EQ(p.v, c.v);
  }
  for (int i = 0; i < 50; ++i) {
    CParticle p;
    p.setKind(5);
    EXPECT_TRUE(p.u == 0.0f || p.u == 0.15625f);
    EXPECT_TRUE(p.v == 0.0f || p.v == 0.25f || p.v == 0.5f || p.v == 0.75f);
    EXPECT_GE(p.size, 0.2f);
    EXPECT_LE(p.size, 0.4f);
  }
}

TEST_F(Particles, AParticleFliesFromTheGroundAndLandsOnIt) {
  CParticleManager& m = *gParticles;
  // Launched a tenth of a second ago (a particle with no time yet lies on the ground and lands).
  m.spawnParticle(0.1f, 0, CVector(500, kEffectsGround - 3.0f, 500), CVector(10, 20, 0));
  CParticle& p = m.particles[0];
  EXPECT_EQ(p.state, 1);
  EXPECT_FLOAT_EQ(p.age, 0.1f);
  EXPECT_FLOAT_EQ(p.start.y, kEffectsGround) << "raised to the ground";
  EXPECT_EQ(p.color >> 24, 255u);
  // Without a colour map: (80, 55, 0) shaded by 192 or 256 of 256.
  const uint32_t rgb = p.color & 0xFFFFFF;
  EXPECT_TRUE(rgb == (60u << 16 | 41u << 8) || rgb == (80u << 16 | 55u << 8)) << std::hex << rgb;
  m.update(0.4f);
  const float y = kEffectsGround + 20.0f * 0.5f - 16.0f * p.gravity * 0.25f;
  expectNear(p.position, CVector(505, std::max(y, kEffectsGround), 500), 1e-3f);
  for (int i = 0; i < 20 && p.state != 2; ++i) m.update(0.25f);
  EXPECT_EQ(p.state, 2);
  EXPECT_FLOAT_EQ(p.position.y, kEffectsGround);
  const CVector landed = p.position;
  m.update(1.0f);
  EXPECT_EQ(p.position, landed) << "a landed particle stays";
  // Debris of kind 5 is white.
  m.spawnParticle(0.0f, 5, CVector(500, kEffectsGround, 500), CVector(0, 5, 0));
  EXPECT_EQ(m.particles[1].color, 0xFFFFFFFFu);
}

TEST_F(Particles, TheThreeHundredAndFirstParticleTakesTheFirstSlot) {
  CParticleManager& m = *gParticles;
  for (int i = 0; i < kMaxParticles; ++i)
    m.spawnParticle(0.0f, 0, CVector(float(i), kEffectsGround, 0), CVector(0, 10, 0));
  EXPECT_EQ(m.nextParticle, 0);
  m.spawnParticle(0.0f, 4, CVector(7777, kEffectsGround, 0), CVector(0, 10, 0));
  EXPECT_EQ(m.particles[0].kind, 4);
  EXPECT_FLOAT_EQ(m.particles[0].start.x, 7777.0f);
  EXPECT_EQ(m.nextParticle, 1);
}

TEST_F(Particles, LandedStonesStayDrawnAndLandedSandAndSnowGo) {
  CParticleManager& m = *gParticles;
  for (int kind = 0; kind <= 5; ++kind) {
    CParticle& p = m.particles[kind];
    p.reset();
    p.setKind(kind);
    p.model = m.models[0];
    p.state = 2;
    p.position = CVector(float(kind) - 2.5f, 0, 30);
  }
  m.draw();
  ASSERT_EQ(gDrawnLists.size(), 1u) << "every particle in one list";
  EXPECT_EQ(gDrawnLists[0].vertexCount(), 4 * 4) << "kinds 0, 1, 2 and 4";
  // Flying, kinds 3 and 5 are drawn too: kind 5 as a quad facing the camera.
  gDrawnLists.clear();
  m.particles[3].state = 1;
  m.particles[5].state = 1;
  m.draw();
  ASSERT_EQ(gDrawnLists.size(), 1u);
  EXPECT_EQ(gDrawnLists[0].vertexCount(), 6 * 4);
  // Out of view: nothing.
  gDrawnLists.clear();
  for (CParticle& p : m.particles) p.position.z = -30.0f;
  m.draw();
  EXPECT_TRUE(gDrawnLists.empty());
}

// A model particle's vertices and a leaf's corners are placed through the
// point transform: the particle's angles times its size with its position,
// then the leaf's angles with its position, which the transform keeps.
TEST_F(Particles, ParticlesAndLeavesArePlacedThroughThePointTransform) {
  CParticleManager& m = *gParticles;
  CParticle& p = m.particles[0];
  p.reset();
  p.kind = 0;
  p.model = m.models[0];
  p.state = 1;
  p.size = 2.0f;
  p.angles = CVector(0, kPi / 2.0f, 0);  // +x turns to -z, +z to +x
  p.position = CVector(1, 2, 30);
  m.draw();
  ASSERT_EQ(gDrawnLists.size(), 1u);
  expectNear(transformPointCurrent(CVector()), CVector(1, 2, 30), 1e-5f);
  expectNear(transformPointCurrent(CVector(1, 0, 0)), CVector(1, 2, 28), 1e-5f);
  expectNear(transformPointCurrent(CVector(0, 0, 1)), CVector(3, 2, 30), 1e-5f);

  throwLeaf(&m.leaves, CVector(0, 5, 30), kLeafKind, 10);
  m.leaves.leaves[0].angles = CVector(0, 0, kPi / 2.0f);  // +x turns to +y
  gDrawnLists.clear();
  m.draw();
  ASSERT_EQ(gDrawnLists.size(), 2u) << "the particles, then the leaves";
  expectNear(transformPointCurrent(CVector()), CVector(0, 5, 30), 1e-5f);
  expectNear(transformPointCurrent(CVector(1, 0, 0)), CVector(0, 6, 30), 1e-5f);
  setPointTransform(CMatrix{}, gZeroVector);
}

// Debris and leaves just across the world's edge from the camera are drawn
// next to it, the short way round, not a world away.
TEST_F(Particles, DebrisJustAcrossTheWorldsEdgeIsDrawnNextToTheCamera) {
  const CVector camera(8180, 20, 100);
  CMini3D::setCameraPosition(camera);
  CMini3D::setCameraMatrix(CVector(0, kPi / 2.0f, 0));  // looking along +x
  struct Case {
    const char* what;
    bool leaf;
    float x;
    float ahead;  // along +x from the camera
  };
  const Case cases[] = {
      {"flying sand across the edge", false, 5.0f, 17.0f},
      {"leaf across the edge", true, 5.0f, 17.0f},
      {"flying sand on the camera's side", false, 8190.0f, 10.0f},
      {"leaf on the camera's side", true, 8190.0f, 10.0f},
  };
  CParticleManager& m = *gParticles;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (CParticle& p : m.particles) p.reset();
    m.leaves = SLeafList{};
    const CVector at(c.x, 20, 100);
    if (c.leaf) {
      throwLeaf(&m.leaves, at, kLeafKind, 10);
    } else {
      CParticle& p = m.particles[0];
      p.setKind(5);
      p.state = 1;
      p.size = 0.3f;
      p.color = 0xFFFFFFFFu;
      p.position = at;
    }
    gDrawnLists.clear();
    m.draw();
    EXPECT_EQ(gDrawnLists.size(), 1u);
    if (gDrawnLists.size() != 1u) continue;
    const std::vector<SLitVertex>& drawn = gDrawnLists[0].litVertices;
    EXPECT_EQ(drawn.size(), 4u);
    if (drawn.size() != 4u) continue;
    CVector centre;
    for (const SLitVertex& v : drawn) centre += CVector(v.x, v.y, v.z) * 0.25f;
    // The world's transform stands at the origin: the quad lies 'ahead' feet
    // in front of the camera (a leaf drifts at most 0.71 ft off its place).
    const float slack = c.leaf ? 0.75f : 1e-2f;
    EXPECT_NEAR(centre.x - camera.x, c.ahead, slack);
    EXPECT_NEAR(centre.y - camera.y, 0.0f, slack);
    EXPECT_NEAR(centre.z - camera.z, 0.0f, slack);
  }
}

TEST_F(Particles, ParticlesBeyondTheDrawsLimitsAreLeftOutAndLaterOnesTried) {
  CParticleManager& m = *gParticles;
  // Models of 1494 and 8 vertices: the second no longer fits, the camera-facing quad after it does.
  auto modelOf = [](int vertices) {
    auto model = squareModel(1.0f, 0.0f);
    CSimpleModel& part = *model->parts[0];
    part.resize(vertices, 1, 2);
    SVertex* v = part.getVertexList(0);
    for (int i = 0; i < vertices; ++i) v[i] = SVertex{float(i % 2), float(i % 3), 0, 0, 1, 0, 0, 0};
    const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
    std::copy(faces, faces + 6, part.faces);
    return model;
  };
  auto big = modelOf(1494), small = modelOf(8);
  for (int i = 0; i < 3; ++i) {
    CParticle& p = m.particles[i];
    p.reset();
    p.kind = i == 2 ? 5 : 0;
    p.size = 0.3f;
    p.model = i == 0 ? big.get() : small.get();
    p.state = 1;
    p.position = CVector(0, 0, 30);
  }
  m.draw();
  ASSERT_EQ(gDrawnLists.size(), 1u);
  EXPECT_EQ(gDrawnLists[0].vertexCount(), 1498);
  EXPECT_EQ(gDrawnLists[0].triangles(), 4);
  for (CParticle& p : m.particles) p.model = nullptr;
}

TEST_F(Particles, ATruckThrowsDebrisAndDustWhereItsTyresSpin) {
  CParticleManager& m = *gParticles;
  std::strcpy(gSituation.baseName, "sample");
  for (int w = 0; w < 4; ++w) {
    truck().wheel(w).rotationrate = 10.0f;
    truck().wheel(w).slipRatio = 50.0f;
  }
  m.throwLeaves(0.1f, &truck());
  // Each tyre: three particles of dirt and one puff.
  EXPECT_EQ(flying(), 12);
  EXPECT_EQ(smokePuffsInUse(), 4);
  // Each emission empties its tyre's accumulator; the slide test then adds the time again.
  for (const SWheelEmitter& e : m.getVehicleRecord(&truck())->tyres) EXPECT_FLOAT_EQ(e.accumulator, 0.125f);
  // A throw comes every fifteenth of a second, for all vehicles in turn.
  m.throwLeaves(0.03f, &truck());
  EXPECT_EQ(flying(), 12);
  // Sliding sideways throws too.
  for (int w = 0; w < 4; ++w) {
    truck().wheel(w).slipRatio = 0.0f;
    truck().wheel(w).bvel.x = 12.0f;
  }
  gParticleThrowTimer = 0.0f;
  m.throwLeaves(0.5f, &truck());
  EXPECT_EQ(flying(), 24);
}

// Every throw that gets past the checks of a drawn vehicle tells the
// vehicle sounds of it, once; a throw that is not due, or a vehicle not
// drawn this frame, tells nothing.
std::vector<std::pair<CVehicle*, int>> gThrowSoundEvents;
TEST_F(Particles, EachThrowIsAnEventOfTheVehicleSounds) {
  CParticleManager& m = *gParticles;
  gThrowSoundEvents.clear();
  setVehicleSfxEventHook([](CVehicle* vehicle, int code) { gThrowSoundEvents.emplace_back(vehicle, code); });
  m.throwLeaves(0.1f, &truck());
  m.throwLeaves(0.03f, &truck());  // not due yet
  truck(1).visibleInView = 0;
  gParticleThrowTimer = 0.0f;
  m.throwLeaves(0.1f, &truck(1));  // not drawn this frame
  setVehicleSfxEventHook(nullptr);
  ASSERT_EQ(gThrowSoundEvents.size(), 1u);
  EXPECT_EQ(gThrowSoundEvents[0].first, &truck());
  EXPECT_EQ(gThrowSoundEvents[0].second, 0);
}

// The frame after a tyre lands: it had no contact when last drawn (the draw
// left its record's display[0] and its oldpos zero). It throws from its
// current contact, none spread towards the world's origin; with no contact
// point at all (the helicopter cleared it) it throws nothing.
TEST_F(Particles, ATyreThatJustLandedThrowsNothingFromTheOrigin) {
  CParticleManager& m = *gParticles;
  std::strcpy(gSituation.baseName, "sample");
  for (int w = 0; w < 4; ++w) {
    tireStruct& t = truck().wheel(w);
    t.rotationrate = 10.0f;
    t.slipRatio = 50.0f;
    SWheelRecord& r = truck().wheelRecords[w];
    const CVector current = r.display[1];
    r.inUse = 0;
    CSituation::wheelRecordUpdate(&truck(), &r);
    r.inUse = 1;
    r.display[1] = current;
    t.oldpos = CVector();
  }
  m.throwLeaves(0.1f, &truck());
  ASSERT_EQ(flying(), 12);
  for (const CParticle& p : m.particles) {
    if (p.state == 0) continue;
    float nearest = 1e9f;
    for (const SWheelRecord& r : truck().wheelRecords)
      nearest = std::min(nearest, std::hypot(p.start.x - r.display[1].x, p.start.z - r.display[1].z));
    EXPECT_LT(nearest, 0.5f) << "thrown from its tyre's contact";
  }
  for (CParticle& p : m.particles) p = CParticle{};
  clearSmokePuffs(&gSmokePuffs);
  for (SWheelRecord& r : truck().wheelRecords) r.display[0] = r.display[1] = CVector();
  gParticleThrowTimer = 0.0f;
  m.throwLeaves(0.1f, &truck());
  EXPECT_EQ(flying(), 0);
  EXPECT_EQ(smokePuffsInUse(), 0);
}

// A spinning tyre's debris starts at its current contact and is spread back
// The world wraps every 8192 feet on x and z. The frame a sliding tyre
// crosses the edge, its debris is spread back along the short way to where it
// stood when last drawn, a third of that way each, not across the world.
TEST_F(Particles, ABurstAcrossTheWorldsEdgeIsStrungAlongTheShortWay) {
  struct Case {
    const char* name;
    CVector drawn, contact;  // oldpos and the current contact
    CVector step;            // a third of the short way back
  };
  const float y = kEffectsGround;
  const Case cases[] = {
      {"same side", {1.5f, y, 100}, {0.5f, y, 100}, {1.0f / 3.0f, 0, 0}},
      {"crossed the x edge forward", {8191.5f, y, 100}, {0.5f, y, 100}, {-1.0f / 3.0f, 0, 0}},  // back to -0.5
      {"crossed the x edge backward", {0.5f, y, 100}, {8191.5f, y, 100}, {1.0f / 3.0f, 0, 0}},  // on to 8192.5
      {"crossed the z edge", {100, y, 8191}, {100, y, 1}, {0, 0, -2.0f / 3.0f}},
  };
  // a - b on one axis, taken within half a world of zero
  auto around = [](float a, float b) {
    float d = std::fmod(a - b, 8192.0f);
    if (d >= 4096.0f) d -= 8192.0f;
    if (d < -4096.0f) d += 8192.0f;
    return d;
  };
  CParticleManager& m = *gParticles;
  CVehicle& v = truck();
  v.orientation = CMatrix();
  tireStruct& t = v.wheel(0);
  t.slip_angle = 0.1f;
  t.terrainType = 200u << 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (CParticle& p : m.particles) p = CParticle{};
    m.nextParticle = 0;
    t.oldpos = c.drawn;
    v.wheelRecords[0].display[1] = c.contact;
    SWheelEmitter emitter;
    m.emitWheelSlide(0.1f, v, 0, emitter);
    ASSERT_EQ(flying(), 3);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const CVector expected = c.contact + c.step * float(i);
      const CParticle& p = m.particles[i];
      EXPECT_LE(std::fabs(around(p.start.x, expected.x)), 0.2501f);
      EXPECT_LE(std::fabs(around(p.start.z, expected.z)), 0.2501f);
    }
  }
}

// along its way to where it stood when last drawn, a third of the way each.
TEST_F(Particles, SpinDebrisIsSpreadFromTheCurrentContactBackToTheDrawnOne) {
  CParticleManager& m = *gParticles;
  std::strcpy(gSituation.baseName, "sample");
  for (int w = 0; w < 4; ++w) {
    tireStruct& t = truck().wheel(w);
    t.rotationrate = 10.0f;
    t.slipRatio = 50.0f;
    contacts(truck(), w, 3.0f);
  }
  m.throwLeaves(0.1f, &truck());
  ASSERT_EQ(flying(), 12);
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(w);
    const CVector contact = truck().wheelRecords[w].display[1];
    int found[3] = {};
    for (const CParticle& p : m.particles) {
      if (p.state == 0 || std::fabs(p.start.x - contact.x) > 0.3f) continue;
      for (int i = 0; i < 3; ++i)
        if (std::fabs(p.start.z - (contact.z - float(i))) <= 0.26f) ++found[i];
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(found[i], 1) << "the particle " << i << " ft behind the contact";
  }
}

TEST_F(Particles, NothingIsThrownOnClassOneHundredWhoseTyresKeepCounting) {
  CParticleManager& m = *gParticles;
  for (int w = 0; w < 4; ++w) {
    truck().wheel(w).rotationrate = 10.0f;
    truck().wheel(w).slipRatio = 50.0f;
    truck().wheel(w).terrainType = 100u << 16;
  }
  m.throwLeaves(0.1f, &truck());
  m.throwLeaves(0.1f, &truck());
  EXPECT_EQ(flying(), 0);
  const SParticleVehicle* record = m.getVehicleRecord(&truck());
  ASSERT_NE(record, nullptr);
  // Twice per throw (spin, then slide) by 1.25 x the frame time.
  EXPECT_NEAR(record->tyres[0].accumulator, 4 * 0.125f, 1e-5f);
  // Under water nothing is thrown either.
  for (int w = 0; w < 4; ++w) truck().wheel(w).terrainType = 200u << 16;
  setWaterLevel(kEffectsGround + 0.5f, true);
  m.throwLeaves(0.1f, &truck());
  EXPECT_EQ(flying(), 0);
}

// Records go to the first eight vehicles that throw; of ten trucks spinning
// their tyres in view, the last two throw no debris and raise no dust.
TEST_F(Particles, OnlyEightVehiclesGetRecordsUntilTheNextStart) {
  CParticleManager& m = *gParticles;
  std::strcpy(gSituation.baseName, "sample");
  gSituation.vehicleCount = 10;
  for (int i = 0; i < 10; ++i)
    for (int w = 0; w < 4; ++w) {
      truck(i).wheel(w).rotationrate = 10.0f;
      truck(i).wheel(w).slipRatio = 50.0f;
    }
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const int particles = flying(), puffs = smokePuffsInUse();
    gParticleThrowTimer = 0.0f;
    m.throwLeaves(0.1f, &truck(i));
    EXPECT_EQ(flying() - particles, i < 8 ? 12 : 0);
    EXPECT_EQ(smokePuffsInUse() - puffs, i < 8 ? 4 : 0);
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m.getVehicleRecord(&truck(i)), &m.vehicles[i]);
  EXPECT_EQ(m.getVehicleRecord(&truck(8)), nullptr);
  EXPECT_EQ(m.getVehicleRecord(&truck(9)), nullptr);
}

TEST_F(Particles, AFastTruckOnTheAutumnLevelThrowsSixteenLeaves) {
  CParticleManager& m = *gParticles;
  // Above 15 ft/s forward: four leaves from each tyre.
  m.throwLeaves(0.1f, &truck());
  EXPECT_EQ(m.leaves.count, 16);
  m.leaves = SLeafList{};
  truck().simData->bvel.z = 14.0f;
  gParticleThrowTimer = 0.0f;
  m.throwLeaves(0.1f, &truck());
  EXPECT_EQ(m.leaves.count, 0);
  truck().simData->bvel.z = 30.0f;
  gParticleThrowTimer = 0.0f;
  m.throwLeaves(0.1f, &truck());
  EXPECT_EQ(m.leaves.count, 16);
  std::strcpy(gSituation.baseName, "sample");
  gParticleThrowTimer = 0.0f;
  m.throwLeaves(0.1f, &truck());
  EXPECT_EQ(m.leaves.count, 16) << "only on the autumn level";
}

// A leaf's rise grows with the truck's world speed, taken with the effects'
// fast square root: bits of the squared length shifted right by one plus
// 0x1FC00000. For 20 ft/s (400) that is 20.5; for 16 ft/s (256, an even
// power of two) it is exactly 16. The same seed gives the same random draws,
// so each leaf's rise at 20 ft/s is 20.5/16 of its rise at 16 ft/s.
TEST_F(Particles, ALeafsRiseScalesWithTheFastRootOfTheWorldSpeed) {
  CParticleManager& m = *gParticles;
  auto rises = [&m](CVehicle& v, float worldSpeed) {
    v.simData->wvel = CVector(0, 0, worldSpeed);
    m.leaves = SLeafList{};
    gParticleThrowTimer = 0.0f;
    seedRandomNumbers(11);
    m.throwLeaves(0.1f, &v);
    std::vector<float> out;
    for (const SLeaf& leaf : m.leaves.leaves)
      if (leaf.kind != 0) out.push_back(leaf.peak - leaf.position.y);
    return out;
  };
  const std::vector<float> fast = rises(truck(0), 20.0f);
  const std::vector<float> exact = rises(truck(1), 16.0f);
  ASSERT_EQ(fast.size(), 16u);
  ASSERT_EQ(exact.size(), 16u);
  for (size_t i = 0; i < fast.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(fast[i], exact[i] * 20.5f / 16.0f, 1e-4f);
  }
}

TEST_F(Particles, ALeafRisesAtMostTenFeetThenFallsToTheGround) {
  SLeafList leaves;
  for (float speed : {10.0f, 100.0f, 1000.0f}) {
    SCOPED_TRACE(speed);
    leaves = SLeafList{};
    throwLeaf(&leaves, CVector(0, kEffectsGround + 1.0f, 0), kLeafKind, speed);
    const SLeaf& leaf = leaves.leaves[0];
    EXPECT_EQ(leaves.count, 1);
    EXPECT_LE(leaf.peak - (kEffectsGround + 1.0f), 10.0f);
    EXPECT_GE(leaf.peak - (kEffectsGround + 1.0f), std::min(0.03f * speed, 10.0f) - 1e-4f);
    EXPECT_LT(leaf.fallSpeed, 0.0f) << "rising first";
    EXPECT_TRUE(leaf.color == 0xFFFF5000u || leaf.color == 0xFFFFA800u);
    float highest = leaf.position.y;
    for (int i = 0; i < 1000 && leaves.count; ++i) {
      updateLeaves(&leaves, 0.01f);
      highest = std::max(highest, leaf.position.y);
    }
    EXPECT_EQ(leaves.count, 0) << "it reached the ground";
    EXPECT_LE(highest, leaf.peak + 0.1f);
  }
  // The hundred-and-first leaf in flight is dropped; kinds above 7 are refused.
  leaves = SLeafList{};
  for (int i = 0; i < 101; ++i) throwLeaf(&leaves, CVector(0, 200, 0), kLeafKind, 10);
  EXPECT_EQ(leaves.count, 100);
  throwLeaf(&leaves, CVector(0, 200, 0), 8, 10);
  EXPECT_EQ(leaves.count, 100);
}

TEST_F(Particles, AHeldReplayStartsAndDrawsNoLeavesButStillDrawsTheParticles) {
  CParticleManager& m = *gParticles;
  throwLeaf(&m.leaves, CVector(0, 5, 30), kLeafKind, 10);
  m.spawnParticle(0.0f, 0, CVector(0, kEffectsGround, 30), CVector(0, 1, 0));
  m.particles[0].position = CVector(0, 0, 30);
  m.particles[0].model = m.models[0];
  m.draw();
  EXPECT_EQ(gDrawnLists.size(), 2u) << "the particles, then the leaves";
  gReplayState = 1;
  gGamePaused = 1;
  gDrawnLists.clear();
  m.draw();
  EXPECT_EQ(gDrawnLists.size(), 1u);
  throwLeaf(&m.leaves, CVector(0, 5, 30), kLeafKind, 10);
  EXPECT_EQ(m.leaves.count, 1);
}

TEST_F(Particles, ATumblingTruckRaisesDustWhereItsBodyTouches) {
  CParticleManager& m = *gParticles;
  std::strcpy(gSituation.baseName, "sample");
  for (int w = 0; w < 4; ++w) truck().wPos.y = kEffectsGround + 10.0f;  // the tyres off the ground
  CVector points[kVehicleContactCount];
  for (int i = 0; i < kVehicleContactCount; ++i) points[i] = CVector(float(i % 3) - 1.0f, -1.0f, float(i) - 8.0f);
  truck().props->scrapePoints = points;
  simDataStruct& s = *truck().simData;
  // As the body contact leaves them: six points pushed out of the ground,
  // the first four of them (the even ones from 4 on) named in its list; the
  // others lie within its allowance of a quarter foot (not pushed) or clear
  // of the ground.
  for (int i = 1; i <= 16; ++i) s.contactPoints[i].height = i % 2 == 0 && i >= 4 ? 0.3f : i < 4 ? 0.1f : -1.0f;
  s.groundContacts = 6;
  const int pushed[4] = {4, 6, 8, 10};
  for (int k = 0; k < 4; ++k) truck().bodyContactIndex[k] = pushed[k];
  s.rates = CVector(0.8f, 5.0f, 0.5f);  // sqrt(0.89) < 1: no dust
  m.throwLeaves(0.1f, &truck());
  EXPECT_EQ(smokePuffsInUse(), 0);
  s.rates = CVector(1.0f, 0.0f, 0.5f);
  gParticleThrowTimer = 0.0f;
  m.throwLeaves(0.1f, &truck());
  ASSERT_EQ(smokePuffsInUse(), 4) << "the listed contacts";
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const CVector at = truck().wPos + points[pushed[k]];
    // A puff lands within a foot of its point either way.
    EXPECT_NEAR(gSmokePuffs.puffs[k].position.x, at.x, 1.0f);
    EXPECT_NEAR(gSmokePuffs.puffs[k].position.z, at.z, 1.0f);
    EXPECT_NEAR(gSmokePuffs.puffs[k].position.y, kEffectsGround + 1.0f, 1e-4f);
  }
  truck().props->scrapePoints = nullptr;
}

}  // namespace
