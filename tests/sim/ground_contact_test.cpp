// Ground contact of world objects: the settle pass, the contact forces and
// the solvers for one to four touching points.
#include "sim/ground_contact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim_test_support.h"
#include "support/math_expect.h"

namespace {

constexpr float kMass = 10.0f;
constexpr float kWeight = kMass * kG;

bool finite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class GroundContact : public SimScene {
 protected:
  GroundContact() : box(addDynamicBox(CVector(100, 101, 100), CVector(4, 2, 4), kMass)) {
    gSimList.dt = 0.05f;
    gSimOrient = CMatrix();
  }
  simDataStruct& data() { return *box->simData; }

  // The work state of a resting object whose touching points lie at the
  // given body positions, each on the ground with the given normal.
  void touch(const std::vector<CVector>& points, const CVector& normal = CVector(0, 1, 0)) {
    gSimContactForce = {};
    gSimContactTorque = {};
    gSimPoints[0] = box->wPos;
    gSimBodyVel = CVector();
    gSimRates = CVector();
    gSimForce = CVector(0, -kWeight, 0);
    gSimWeight = kWeight;
    gSimInertia = {50.0f, 50.0f, 50.0f};
    gSimContactCount = int32_t(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      gSimPoints[i + 1] = points[i];
      gSimContactIndex[i] = int32_t(i + 1);
      data().contactPoints[i + 1].height = 0.0f;
      data().contactPoints[i + 1].normal = normal;
    }
  }
  void solveFor(int count) {
    switch (count) {
      case 1:
        solveContact1(box);
        break;
      case 2:
        solveContact2(box);
        break;
      case 3:
        solveContact3(box);
        break;
      default:
        solveContact4(box);
        break;
    }
  }

  CBox* box;
};

// ---------------------------------------------------------------- the settle pass

TEST_F(GroundContact, APointMoreThanAQuarterFootDeepLiftsTheObject) {
  struct Case {
    float depth;  // of the four bottom corners
    int contacts;
    float rise;
    float recorded;  // depth recorded for the bottom corners
  };
  const Case cases[] = {
      {0.25f, 4, 0.0f, 0.25f},                           // exactly the allowance: touching, not moved
      {0.3f, 4, 0.05f, 0.25f},                           // lifted once, the other corners measured from there
      {0.0f, 4, 0.0f, 0.0f},                             // at the surface: touching
      {2.0f, 4, 1.75f, 0.25f}, {-0.1f, 0, 0.0f, -0.1f},  // above the ground
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    for (int i = 1; i <= 8; ++i) data().contactPoints[i].height = kNoContactHeight;
    box->wPos = CVector(100, kFlatHeight + 1.0f - c.depth, 100);
    const float start = box->wPos.y;
    settleOnGround(box);
    EXPECT_EQ(data().groundContacts, c.contacts);
    EXPECT_NEAR(box->wPos.y - start, c.rise, 1e-4f);
    EXPECT_EQ(box->wPos.x, 100.0f);
    EXPECT_EQ(box->wPos.z, 100.0f);
    for (int i = 1; i <= 4; ++i) {
      EXPECT_NEAR(data().contactPoints[i].height, c.recorded, 1e-4f) << i;
      EXPECT_EQ(data().contactPoints[i].normal, CVector(0, 1, 0));
    }
    for (int i = 5; i <= 8; ++i) EXPECT_NEAR(data().contactPoints[i].height, c.recorded - 2.0f, 1e-4f) << i;
  }
}

TEST_F(GroundContact, ADeeperRecordedContactIsKept) {
  // The crash pass recorded 0.5 ft at point 1 before the settle pass.
  box->wPos = CVector(100, kFlatHeight + 1.0f - 0.1f, 100);
  for (int i = 1; i <= 8; ++i) data().contactPoints[i].height = kNoContactHeight;
  data().contactPoints[1].height = 0.5f;
  settleOnGround(box);
  // Lifted by 0.5 - 0.25: every corner is then 0.25 higher.
  EXPECT_NEAR(box->wPos.y, kFlatHeight + 0.9f + 0.25f, 1e-4f);
  EXPECT_NEAR(data().contactPoints[1].height, 0.25f, 1e-5f);
  EXPECT_NEAR(data().contactPoints[2].height, -0.15f, 1e-4f);
  EXPECT_EQ(data().groundContacts, 1);
}

TEST_F(GroundContact, PointsJustAboveTheGroundTouchOnlyBesideOneThatTouched) {
  // Corner 2 is raised 0.2 ft: with the box 0.1 ft into the ground it hangs
  // 0.1 ft above; corners 3 and 4 are far above.
  box->props->scrape[2].y = -0.8f;
  box->props->scrape[3].y = box->props->scrape[4].y = 1.0f;
  struct Case {
    float depth;
    int settled, touching;
  };
  const Case cases[] = {{0.1f, 1, 2}, {-0.05f, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    for (int i = 1; i <= 8; ++i) data().contactPoints[i].height = kNoContactHeight;
    box->wPos = CVector(100, kFlatHeight + 1.0f - c.depth, 100);
    settleOnGround(box);
    EXPECT_EQ(data().groundContacts, c.settled);
    box->addGravity();
    box->groundContact();
    EXPECT_EQ(gSimContactCount, c.touching);
    if (c.touching == 2) {
      EXPECT_EQ(gSimContactIndex[0], 1);
      EXPECT_EQ(gSimContactIndex[1], 2);
      EXPECT_EQ(gSimPoints[2], box->props->scrape[2]);
    }
  }
}

TEST_F(GroundContact, ARecordedDepthOfExactlyAQuarterFootAboveTouches) {
  // Point 1 touched in the settle pass; point 2's recorded depth decides.
  struct Case {
    float depth;
    int touching;
  };
  const Case cases[] = {{-0.25f, 2}, {std::nextafter(-0.25f, -1.0f), 1}, {-0.2f, 2}, {-0.3f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    for (int i = 1; i <= 8; ++i) data().contactPoints[i].height = kNoContactHeight;
    data().contactPoints[1].height = 0.0f;
    data().contactPoints[2].height = c.depth;
    data().groundContacts = 1;
    box->addGravity();
    box->groundContact();
    EXPECT_EQ(gSimContactCount, c.touching);
  }
}

TEST_F(GroundContact, TheSettlePassLeavesTheSharedIdleRecordAlone) {
  box->simData = gBoxProperties.idleRecord();
  box->wPos.y = kFlatHeight;  // a metre deep
  settleOnGround(box);
  EXPECT_EQ(box->wPos.y, kFlatHeight);
  EXPECT_EQ(gBoxProperties.idleRecord()->groundContacts, 0);
}

// ---------------------------------------------------------------- shares of the weight

// The vertical force at each point from the totals: total y and the torque
// about x and z of vertical forces at points with the given x and z.
struct SShares {
  float total, torqueX, torqueZ;
};
SShares observedTotals() { return {gSimContactForce.y, gSimContactTorque.x, gSimContactTorque.z}; }

TEST_F(GroundContact, TwoPointsShareTheWeightByTheLever) {
  struct Case {
    float xA, xB;
    float shareA;  // of the weight
  };
  const Case cases[] = {
      {-1.0f, 3.0f, 0.75f},  // the centre a quarter of the way from A
      {-2.0f, 2.0f, 0.5f},
      {-7.0f, -3.0f, 0.3f},  // the centre beyond B: shares by the distances
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xA << " .. " << c.xB);
    touch({{c.xA, -1, 0}, {c.xB, -1, 0}});
    solveContact2(box);
    const SShares s = observedTotals();
    EXPECT_NEAR(s.total, kWeight, 1e-2f);
    // total = NA + NB, torque about z = xA NA + xB NB.
    const float shareA = (c.xB * s.total - s.torqueZ) / (c.xB - c.xA) / kWeight;
    EXPECT_NEAR(shareA, c.shareA, 1e-5f);
    EXPECT_EQ(gSimContactForce.x, 0.0f);
    EXPECT_EQ(gSimStopForce, 0.0f);
  }
}

// Solves total = sum N, torque x = -sum z N, torque z = sum x N for three points.
std::vector<float> threeShares(const CVector p[3], const SShares& s) {
  const float m[3][3] = {{1, 1, 1}, {-p[0].z, -p[1].z, -p[2].z}, {p[0].x, p[1].x, p[2].x}};
  const float rhs[3] = {s.total, s.torqueX, s.torqueZ};
  auto det = [](const float a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const float d = det(m);
  std::vector<float> shares;
  for (int k = 0; k < 3; ++k) {
    float a[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) a[i][j] = j == k ? rhs[i] : m[i][j];
    shares.push_back(det(a) / d / kWeight);
  }
  return shares;
}

TEST_F(GroundContact, ThreePointsShareTheWeightThroughTheOppositeEdge) {
  struct Case {
    CVector a, b, c;
    float shares[3];
  };
  const Case cases[] = {
      {{-1, -1, -1}, {1, -1, -1}, {0, -1, 2}, {1.0f / 3, 1.0f / 3, 1.0f / 3}},
      // The line from C through the centre meets AB at x = -1/3: C takes
      // |qX| / |CX| = 1/4, A (|XB| / |AB|) x 3/4 = 0.4375, B the rest.
      {{-2, -1, -1}, {2, -1, -1}, {1, -1, 3}, {0.4375f, 0.3125f, 0.25f}},
      {{1, -1, 3}, {-2, -1, -1}, {2, -1, -1}, {0.25f, 0.4375f, 0.3125f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.z << " " << c.b.x << "," << c.b.z << " " << c.c.x << ","
                                    << c.c.z);
    touch({c.a, c.b, c.c});
    solveContact3(box);
    const CVector points[3] = {c.a, c.b, c.c};
    const std::vector<float> shares = threeShares(points, observedTotals());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(shares[i], c.shares[i], 1e-4f) << i;
  }
}

TEST_F(GroundContact, FourPointsBalanceTheObjectAndAFifthIsLeftOut) {
  struct Case {
    std::vector<CVector> points;
  };
  const Case cases[] = {
      {{{-2, -1, -1}, {2, -1, -1}, {2, -1, 3}, {-2, -1, 3}}},
      {{{-2, -1, -1}, {2, -1, -1}, {1, -1, 3}, {-3, -1, 3}}},  // a trapezoid
      {{{-2, -1, -2}, {2, -1, -2}, {2, -1, 2}, {-2, -1, 2}}},  // centred: a quarter each
  };
  for (const Case& c : cases) {
    touch(c.points);
    solveContact4(box);
    const SShares s = observedTotals();
    EXPECT_NEAR(s.total, kWeight, 1e-2f);
    EXPECT_NEAR(s.torqueX, 0.0f, 1e-2f);
    EXPECT_NEAR(s.torqueZ, 0.0f, 1e-2f);
  }
  // Five touching points through the object's own contact step: the fifth,
  // on a steep face that would push the object sideways, is not used.
  for (int i = 1; i <= 8; ++i) data().contactPoints[i].height = kNoContactHeight;
  for (int i = 1; i <= 5; ++i) {
    data().contactPoints[i].height = 0.0f;
    data().contactPoints[i].normal = CVector(0, 1, 0);
  }
  data().contactPoints[5].normal = CVector(0.6f, 0.8f, 0.0f);
  data().groundContacts = 5;
  box->addGravity();
  box->groundContact();
  EXPECT_EQ(gSimContactCount, 5);
  EXPECT_NEAR(gSimContactForce.x, 0.0f, 1e-3f);
  EXPECT_NEAR(gSimContactForce.y, kWeight, 1e-2f);
  EXPECT_NEAR(gSimContactTorque.x, 0.0f, 1e-2f);
  EXPECT_NEAR(gSimContactTorque.z, 0.0f, 1e-2f);
}

TEST_F(GroundContact, DegeneratePointSetsAreCarriedByFewerPoints) {
  struct Case {
    const char* what;
    std::vector<CVector> points;
    bool carries;  // the weight is carried (else the contact plane is vertical)
  };
  const Case cases[] = {
      {"two coincident", {{0, -1, 0}, {0, -1, 0}}, true},
      {"two at the centre", {{0, 0, 0}, {0, 0, 0}}, true},
      {"three in a line", {{-1, -1, 0}, {0.5f, -1, 0}, {3, -1, 0}}, true},
      {"three, two coincident", {{-1, -1, 0}, {-1, -1, 0}, {1, -1, 0}}, true},
      {"three at the centre", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, true},
      {"three in a vertical plane", {{0, -1, -1}, {0, 1, -1}, {0, -1, 1}}, false},
      {"four, first two coincident", {{-2, -1, -2}, {-2, -1, -2}, {3, -1, 2}, {-2, -1, 2}}, true},
      {"four, first three in a line", {{-2, -1, -1}, {0, -1, -1}, {2, -1, -1}, {0, -1, 2}}, true},
      {"four, last two coincident", {{-2, -1, -1}, {2, -1, -1}, {0, -1, 3}, {0, -1, 3}}, true},
      {"four at the centre", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, true},
      {"four, edges through the centre", {{-2, -1, 0}, {2, -1, 0}, {0, -1, -2}, {0, -1, 2}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    touch(c.points);
    solveFor(int(c.points.size()));
    const CVector force = gSimContactForce.vector(), torque = gSimContactTorque.vector();
    ASSERT_TRUE(finite(force));
    ASSERT_TRUE(finite(torque));
    ASSERT_TRUE(finite(gSimNormal));
    if (c.carries) {
      EXPECT_NEAR(force.y, kWeight, 1e-2f);
      EXPECT_NEAR(torque.x, 0.0f, 1e-2f);
      EXPECT_NEAR(torque.z, 0.0f, 1e-2f);
    } else {
      EXPECT_EQ(force, CVector());
    }
  }
}

// ---------------------------------------------------------------- normal and friction forces

TEST_F(GroundContact, AnObjectHeldOnASlopeByOnePoint) {
  struct Case {
    float slope;  // radians
    int surface;
    float grip;
    bool held;  // friction holds it in full
  };
  const Case cases[] = {
      {0.3f, 100, 1.0f, true},   // cement: up to 1.5 x the normal force
      {1.2f, 100, 1.0f, false},  // steeper than tan = 1.5
      {1.2f, 100, 0.8f, false},  // in rain 80 % of that
      {0.3f, 800, 1.0f, true},   // ice: 1.5 x 0.3
      {0.5f, 800, 1.0f, false}, {0.5f, 810, 0.8f, false},
  };
  const float friction[] = {1.0f, 1.0f, 1.0f, 0.3f, 0.3f, 0.3f};
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slope " << c.slope << " surface " << c.surface << " grip " << c.grip);
    setSurface(c.surface);
    gSimGrip = c.grip;
    const CVector n(std::sin(c.slope), std::cos(c.slope), 0.0f);
    touch({{0, -1, 0}}, n);
    solveContact1(box);
    const float normalForce = kWeight * std::cos(c.slope);
    const CVector tangential = CVector(0, kWeight, 0) - n * (kWeight * n.y);
    const float limit = 1.5f * normalForce * friction[k++] * c.grip;
    ASSERT_EQ(c.held, tangential.length() <= limit);
    const CVector holding = c.held ? tangential : tangential * (limit / tangential.length());
    expectNear(gSimContactForce.vector(), n * normalForce + holding, 0.05f);
    EXPECT_EQ(gSimNormal, n);
    EXPECT_EQ(gSimStopForce, 0.0f);
    EXPECT_EQ(gSimWeightVector, CVector(0, kWeight, 0));
  }
}

TEST_F(GroundContact, SlidingFrictionIsLimitedByTheSurfaceTheWeatherAndTheStop) {
  struct Case {
    float speed;
    int surface;
    float grip;
    float friction;  // expected force against the motion
  };
  const Case cases[] = {
      {10.0f, 100, 1.0f, 1.5f * kWeight},
      {10.0f, 100, 0.8f, 1.5f * kWeight * 0.8f},
      {10.0f, 800, 1.0f, 1.5f * kWeight * 0.3f},
      {10.0f, 1299, 1.0f, 1.5f * kWeight * 0.6f},  // rock
      // A slow slide needs less than the limit to stop within the step: the
      // sliding vector counts the velocity twice, 0.02 ft/s x 10 slugs / 0.05 s.
      {0.01f, 100, 1.0f, kMass * 0.02f / 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " on " << c.surface << " grip " << c.grip);
    setSurface(c.surface);
    gSimGrip = c.grip;
    touch({{0, -1, 0}});
    gSimBodyVel = CVector(c.speed, 0, 0);
    solveContact1(box);
    EXPECT_NEAR(gSimContactForce.x, -c.friction, 1e-3f * c.friction);
    EXPECT_NEAR(gSimContactForce.y, kWeight, 1e-2f);
    EXPECT_EQ(gSimSlipDir, CVector(1, 0, 0));
  }
}

TEST_F(GroundContact, WithFewerThanThreePointsFrictionTakesThePointVelocityOfATurningObject) {
  // The box turns about y at 1 rad/s without moving: its points at x = +-2
  // slide at 2 ft/s, and with one or two touching points friction pulls
  // against that, a torque against the turn; with three or more the turn
  // is left out and the still body is held with no friction on flat ground.
  struct Case {
    std::vector<CVector> points;
    bool turnCounts;
  };
  const Case cases[] = {
      {{{2, -1, 0}}, true},
      {{{2, -1, 0}, {-2, -1, 0}}, true},
      {{{2, -1, 0}, {-2, -1, 0}, {0, -1, 2}}, false},
      {{{2, -1, 2}, {-2, -1, 2}, {-2, -1, -2}, {2, -1, -2}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points.size());
    touch(c.points);
    gSimRates = CVector(0, 1, 0);
    solveFor(int(c.points.size()));
    if (c.turnCounts) {
      EXPECT_LT(gSimContactTorque.y, -1.0f) << "against the turn";
      if (c.points.size() == 2) {
        EXPECT_NEAR(gSimContactForce.z, 0.0f, 1e-3f) << "the two pulls cancel";
      }
    } else {
      EXPECT_EQ(gSimContactTorque.y, 0.0f);
      EXPECT_EQ(gSimContactForce.x, 0.0f);
      EXPECT_EQ(gSimContactForce.z, 0.0f);
    }
  }
}

TEST_F(GroundContact, TheImpactForceStopsThePointsApproachUpToTwentyThousandPounds) {
  struct Case {
    CVector arm, bodyVel, rates;
    float share, total;
    float force;
  };
  // Moments 100 about z, 60 about x, 40 about y; step 0.05 s.
  const Case cases[] = {
      // r x n = (0,0,1): the moment about z; speed factor 2/3 x 0.75.
      {{1, -1, 0}, {0, -2, 0}, {0, 0, 0}, 0, 0, 100.0f * 1.0f / (0.05f * 2.0f)},
      {{1, -1, 0}, {0, -2, 0}, {0, 0, 0}, 100, 400, 1000.0f * 100.0f / 400.0f},  // its part of the total
      {{1, -1, 0}, {0, -9, 0}, {0, 0, 0}, 0, 0, 100.0f * 6.75f / 0.1f},          // full factor 0.75
      {{1, -1, 0}, {0, -200, 0}, {0, 0, 0}, 0, 0, 20000.0f},                     // the limit
      {{1, -1, 0}, {0, 2, 0}, {0, 0, 0}, 0, 0, 0.0f},                            // moving away
      {{1, -1, 0}, {0, -0.3f, 0}, {0, 0, -5}, 0, 0, 100.0f * 0.3975f / 0.1f},    // the turn adds to the point's speed
      {{0, 0, 1}, {0, -2, 0}, {0, 0, 0}, 0, 0, 60.0f * 1.0f / 0.05f},            // r x n along x
      {{0, -2, 0}, {0, -2, 0}, {0, 0, 0}, 0, 0, 40.0f * 1.0f / (0.05f * 4.0f)},  // r along n: taken about y
      {{0, 0, 0}, {0, -3, 0}, {0, 0, 0}, 0, 0, kMass * 2.25f / 0.05f},           // at the centre: the whole mass
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "arm " << c.arm.x << "," << c.arm.y << "," << c.arm.z << " v " << c.bodyVel.y);
    gSimPoints[1] = c.arm;
    gSimBodyVel = c.bodyVel;
    gSimRates = c.rates;
    gSimInertia = {100.0f, 60.0f, 40.0f};
    gSimWeight = kWeight;
    gSimTmp = c.share;
    EXPECT_NEAR(impactNormalForce(CVector(0, 1, 0), 1, c.total), c.force, 1e-3f * c.force + 1e-3f);
  }
  gSimList.dt = 0.0f;
  gSimPoints[1] = CVector(1, -1, 0);
  gSimBodyVel = CVector(0, -50, 0);
  EXPECT_EQ(impactNormalForce(CVector(0, 1, 0), 1, 0.0f), 0.0f);
}

TEST_F(GroundContact, ALandingPointGetsTheLargerOfItsShareAndItsImpact) {
  touch({{1, -1, 0}});
  gSimBodyVel = CVector(0, -9, 0);
  gSimInertia = {100.0f, 60.0f, 40.0f};
  solveContact1(box);
  // The impact, 6750 lbf, is above the weight's share. The sliding vector of
  // a point moving straight down is its velocity: friction then adds what
  // stops it within the step against the weight, below its limit of
  // 1.5 x 0.9 x 6750 on dirt.
  const float stopping = kMass * 9.0f / 0.05f + kWeight;
  EXPECT_NEAR(gSimContactForce.y, 6750.0f + stopping, 1.0f);
  EXPECT_EQ(gSimSlipDir, CVector(0, -1, 0));
  EXPECT_NEAR(gSimStopForce, 9.0f * kMass / 0.05f, 1e-2f);
}

TEST_F(GroundContact, NoContactForcesWithoutTouchingPointsOrWithoutAStep) {
  // A record of the previous pass that found nothing: depths are ignored.
  for (int i = 1; i <= 8; ++i) data().contactPoints[i].height = 0.1f;
  data().groundContacts = 0;
  box->addGravity();
  box->groundContact();
  EXPECT_EQ(gSimContactCount, 0);
  EXPECT_EQ(gSimContactForce.vector(), CVector());
  // A step of no length adds nothing, whatever the solver.
  for (int count = 1; count <= 4; ++count) {
    SCOPED_TRACE(count);
    std::vector<CVector> points = {{-2, -1, -2}, {2, -1, -2}, {2, -1, 2}, {-2, -1, 2}};
    points.resize(size_t(count));
    touch(points);
    gSimBodyVel = CVector(3, -20, 0);
    gSimList.dt = 0.0f;
    solveFor(count);
    EXPECT_EQ(gSimContactForce.vector(), CVector());
    EXPECT_EQ(gSimContactTorque.vector(), CVector());
    EXPECT_EQ(gSimStopForce, 0.0f);
    gSimList.dt = 0.05f;
  }
}

}  // namespace
