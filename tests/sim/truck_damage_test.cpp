// The damage zones of a truck: the level an impact gives, levels that only
// rise, zones outside 1..12, a missing vehicle, and the lights that impacts
// knock out of aim and dim.
#include "sim/truck_damage.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/system/random_number.h"
#include "sim/vehicle.h"
#include "world/angle_helpers.h"
#include "world/race_state.h"

namespace {

using ::testing::ExitedWithCode;

// A level begins strictly above its threshold, so 55000 still gives 0 while 55000.1 gives 1; the
// next steps lie just above 80000 and 110000.
TEST(TruckDamage, AnImpactRaisesItsZoneByTheStrengthThresholds) {
  struct Case {
    float strength;
    int level;
  };
  const Case cases[] = {{55000.0f, 0}, {55000.1f, 1}, {80000.0f, 1}, {80000.5f, 2}, {110000.0f, 2}, {110001.0f, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strength);
    CVehicle truck;
    applyTruckDamage(&truck, 5, c.strength);
    EXPECT_EQ(getZoneDamage(truck.damageCode, 5), c.level);
    // Zone 5 owns bits 8 and 9, from 2 * (5 - 1), so clearing those two must leave nothing.
    EXPECT_EQ(truck.damageCode & ~(3u << 8), 0u) << "only zone 5";
  }
}

TEST(TruckDamage, LevelsOnlyRiseAndZonesOutsideTheBodyAreIgnored) {
  CVehicle truck;
  applyTruckDamage(&truck, 12, 90000.0f);
  EXPECT_EQ(getZoneDamage(truck.damageCode, 12), 2);
  applyTruckDamage(&truck, 12, 60000.0f);
  EXPECT_EQ(getZoneDamage(truck.damageCode, 12), 2) << "a weaker impact changes nothing";
  applyTruckDamage(&truck, 12, 200000.0f);
  EXPECT_EQ(getZoneDamage(truck.damageCode, 12), 3);
  const uint32_t code = truck.damageCode;
  applyTruckDamage(&truck, 0, 200000.0f);
  applyTruckDamage(&truck, 13, 200000.0f);
  EXPECT_EQ(truck.damageCode, code);
  // Twelve zones of two bits fill bits 0 to 23. A level written for zone 13 would land in bits 24
  // and 25.
  EXPECT_EQ(truck.damageCode >> 24, 0u);
  EXPECT_EQ(getZoneDamage(code, 13), 0);
}

// EXPECT_EXIT runs the call in a child process and wants both exit code 1 and the message on
// stderr, so the test program itself goes on.
TEST(TruckDamageDeathTest, AMissingVehicleIsFatal) {
  EXPECT_EXIT(applyTruckDamage(nullptr, 1, 1e6f), ExitedWithCode(1), "Null vehicle pointer!");
  EXPECT_EXIT(refreshTruckDamage(nullptr), ExitedWithCode(1), "Null vehicle pointer!");
}

// Zone z sits at bits 2 * (z - 1): level 3 in zone 1 gives 3, level 2 in zone 12 gives 2 << 22,
// and zones 0 and 13 leave the code alone.
TEST(TruckDamage, ZoneLevelsPackTwoBitsAZone) {
  uint32_t code = 0;
  setZoneDamage(&code, 1, 3);
  setZoneDamage(&code, 12, 2);
  setZoneDamage(&code, 13, 3);
  setZoneDamage(&code, 0, 3);
  EXPECT_EQ(code, 3u | 2u << 22);
  // The setter can lower a level, here from 3 to 1. The rule that damage only rises belongs to
  // applyTruckDamage, not to the packing.
  setZoneDamage(&code, 1, 1);
  EXPECT_EQ(getZoneDamage(code, 1), 1);
}

constexpr float kDamageDegree = 3.14159265f / 180.0f;

// How far an angle lies from another, -pi..pi.
float damageAngleOff(float angle, float base) {
  // The wrapped difference is folded so that headings on either side of zero compare as close: 6.2
  // against 0.1 gives 6.1, which becomes about -0.18.
  float d = wrapAngle2Pi(angle - base);
  return d > 3.14159265f ? d - 2.0f * 3.14159265f : d;
}

// A truck with its most detailed model loaded and four lights: two
// headlights beside hull point 1 (front left, bottom), one beside hull point
// 2 (front right) and a brake light with a cone beside hull point 11.
class TruckLightDamage : public ::testing::Test {
 protected:
  // A fixed seed makes the random knocks repeat from run to run. gVcrActive is a global, so it is
  // set here and put back to 0 by the destructor, or a replay test would change the tests after
  // it.
  TruckLightDamage() {
    seedRandomNumbers(55);
    gVcrActive = 0;
    // Bit 2 stands for the most detailed model. With only the two lower bits set, a mask of 3,
    // impacts leave the lights alone.
    truck.loadedDetailMask = 4;
    // The hull points: front bottom left and right, ..., rear bottom left and right.
    for (int z = 1; z <= 12; ++z)
      truck.ownScrapePoints[z] = CVector(z % 2 ? -3.2f : 3.2f, float((z - 1) / 2 % 3), z <= 6 ? 8.0f : -8.0f);
    const CVector* s = truck.ownScrapePoints;
    setLight(0, kTruckLightHead, s[1] + CVector(0.5f, 0.5f, 0.0f), 0.1f, -0.2f);
    // Heading 6.2 is just short of a full turn, so a knock can carry it past zero and exercise the
    // wrapping that expectWithinTenDegrees checks.
    setLight(1, kTruckLightHead, s[1] + CVector(2.0f, 0.5f, 0.0f), 6.2f, 0.0f);
    setLight(2, kTruckLightHead, s[2] + CVector(-0.5f, 0.5f, 0.0f), 0.0f, -0.1f);
    setLight(3, kTruckLightBrake, s[11] + CVector(0.2f, 1.0f, 0.0f), 3.4f, 0.0f);
    truck.numberOfLights = 4;
    brightness = truck.headlightBrightness;
  }
  ~TruckLightDamage() override { gVcrActive = 0; }
  void setLight(int i, int type, const CVector& pos, float heading, float pitch) {
    truckLightStruct& l = truck.lights[i];
    l.type = type;
    // Current and design values start equal, so atDesign holds until something knocks the light.
    l.designPos = l.pos = pos;
    l.designHeading = l.heading = heading;
    l.designPitch = l.pitch = pitch;
    l.coneLength = 20.0f;
  }
  // The comparison is exact because both sides start as the same float; even a tiny knock must
  // count as moved.
  bool atDesign(int i) const {
    const truckLightStruct& l = truck.lights[i];
    return l.heading == l.designHeading && l.pitch == l.designPitch;
  }
  void expectWithinTenDegrees() {
    for (int i = 0; i < truck.numberOfLights; ++i) {
      SCOPED_TRACE(i);
      const truckLightStruct& l = truck.lights[i];
      EXPECT_LE(std::fabs(damageAngleOff(l.heading, l.designHeading)), 10.0f * kDamageDegree + 1e-5f);
      EXPECT_LE(std::fabs(damageAngleOff(l.pitch, l.designPitch)), 10.0f * kDamageDegree + 1e-5f);
      EXPECT_GE(l.heading, 0.0f) << "kept within one turn";
      EXPECT_LT(l.heading, 2.0f * 3.14159265f);
    }
  }
  CVehicle truck;
  float brightness = 0.0f;
};

TEST_F(TruckLightDamage, AnImpactKnocksTheLightsNearItsZoneAndDimsOnce) {
  applyTruckDamage(&truck, 1, 60000.0f);
  EXPECT_FALSE(atDesign(0));
  EXPECT_FALSE(atDesign(1)) << "2 ft from the hull point";
  EXPECT_TRUE(atDesign(2)) << "the other side of the truck";
  EXPECT_TRUE(atDesign(3));
  EXPECT_FLOAT_EQ(truck.headlightBrightness, brightness * 0.95f) << "two headlights hit, dimmed once";
  expectWithinTenDegrees();

  // A weaker (or equal) impact changes nothing; a stronger one knocks again.
  const truckLightStruct before = truck.lights[0];
  applyTruckDamage(&truck, 1, 56000.0f);
  EXPECT_EQ(truck.lights[0].heading, before.heading);
  EXPECT_FLOAT_EQ(truck.headlightBrightness, brightness * 0.95f);
  applyTruckDamage(&truck, 1, 90000.0f);
  EXPECT_NE(truck.lights[0].heading, before.heading);
  // The dimming factors are 0.95, 0.8 and 0.65 for levels 1, 2 and 3, and they multiply up: after
  // levels 1 and 2 the headlights keep 0.76 of their brightness.
  EXPECT_FLOAT_EQ(truck.headlightBrightness, brightness * 0.95f * 0.8f);
  applyTruckDamage(&truck, 2, 120000.0f);
  EXPECT_FLOAT_EQ(truck.headlightBrightness, brightness * 0.95f * 0.8f * 0.65f);
}

TEST_F(TruckLightDamage, ABushguardKeepsTheHeadlightsOnly) {
  truck.bushguard = 1;
  applyTruckDamage(&truck, 1, 200000.0f);
  applyTruckDamage(&truck, 11, 200000.0f);
  EXPECT_TRUE(atDesign(0));
  EXPECT_TRUE(atDesign(1));
  EXPECT_EQ(truck.headlightBrightness, brightness);
  EXPECT_FALSE(atDesign(3)) << "the brake light is knocked";
}

TEST_F(TruckLightDamage, LightsOnlyDamageTheMostDetailedModel) {
  truck.loadedDetailMask = 3;
  applyTruckDamage(&truck, 1, 200000.0f);
  // The level is stored even when the lights are out of reach of damage.
  EXPECT_EQ(getZoneDamage(truck.damageCode, 1), 3);
  EXPECT_TRUE(atDesign(0));
  EXPECT_EQ(truck.headlightBrightness, brightness);
}

TEST_F(TruckLightDamage, AimNeverStraysTenDegreesWhateverTheImpacts) {
  for (int i = 0; i < 1000; ++i) {
    // The code is cleared on each pass, since a zone already at level 3 would ignore another
    // impact and the lights would be knocked only once per zone.
    truck.damageCode = 0;
    applyTruckDamage(&truck, 1 + i % 12, 200000.0f);
  }
  EXPECT_FALSE(atDesign(0));
  expectWithinTenDegrees();
  for (int i = 0; i < 2000; ++i) {
    const float angle = jitterAngle(0.05f, 0.0f);
    ASSERT_LE(std::fabs(damageAngleOff(angle, 0.0f)), 10.0f * kDamageDegree + 1e-5f);
  }
}

TEST_F(TruckLightDamage, RefreshBringsTheLightsInLineWithTheCode) {
  applyTruckDamage(&truck, 1, 200000.0f);
  ASSERT_FALSE(atDesign(0));
  // Refreshing compares the two codes; equal ones mean there is nothing to do, so the knocked aim
  // must survive.
  truck.appliedDamageCode = truck.damageCode;
  refreshTruckDamage(&truck);
  EXPECT_FALSE(atDesign(0)) << "already in line";
  truck.damageCode = 0;
  refreshTruckDamage(&truck);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(atDesign(i)) << i;
  // Outside the replay viewer the applied code ends at 1 here, although the damage code is 0.
  EXPECT_EQ(truck.appliedDamageCode, 1u);

  // A set-up with a stored code: the risen zones' lights are knocked, five passes each.
  truck.headlightBrightness = brightness;
  truck.damageCode = 2u << 2;  // zone 2 at level 2
  truck.appliedDamageCode = 1;
  refreshTruckDamage(&truck);
  EXPECT_FALSE(atDesign(2));
  EXPECT_TRUE(atDesign(0));
  // Level 2 dims by 0.8 on each of the five passes, which leaves about 0.33 of the brightness.
  EXPECT_NEAR(truck.headlightBrightness, brightness * std::pow(0.8f, 5.0f), 1e-4f);
  EXPECT_EQ(truck.appliedDamageCode, 1u) << "outside the replay viewer the applied code stays";
  expectWithinTenDegrees();
}

TEST_F(TruckLightDamage, TheReplayViewerGoingBackResetsAndReapplies) {
  gVcrActive = 1;
  truck.damageCode = 3u;  // zone 1 at level 3
  truck.appliedDamageCode = 0;
  refreshTruckDamage(&truck);
  // In the viewer the applied code follows the damage code, which lets the next refresh tell
  // whether a zone rose or fell.
  EXPECT_EQ(truck.appliedDamageCode, 3u);
  EXPECT_FALSE(atDesign(0));
  EXPECT_TRUE(atDesign(2)) << "zone 2 did not rise";

  // Back in time: zone 1 falls to level 1; every zone is applied again,
  // level-0 zones knocked but not dimming.
  truck.headlightBrightness = brightness;
  truck.damageCode = 1u;
  refreshTruckDamage(&truck);
  EXPECT_EQ(truck.appliedDamageCode, 1u);
  EXPECT_EQ(truck.damageCode, 1u) << "the viewer keeps the recorded code";
  EXPECT_FALSE(atDesign(2)) << "zone 2's light is knocked at level 0";
  EXPECT_NEAR(truck.headlightBrightness, brightness * std::pow(0.95f, 5.0f), 1e-4f)
      << "only zone 1 dims, five passes";
  expectWithinTenDegrees();

  // Forward again: only the zone that rose is applied.
  resetTruckDamage(&truck);
  EXPECT_TRUE(atDesign(0));
  EXPECT_EQ(truck.damageCode, 1u) << "no clearing in the viewer";
  // Level 1 in zone 11 is bit 20, from 2 * (11 - 1). Zone 1 keeps its level, so light 0 must stay
  // at its design aim.
  truck.damageCode = 1u | 1u << 20;  // zone 11 rises
  refreshTruckDamage(&truck);
  EXPECT_TRUE(atDesign(0));
  EXPECT_FALSE(atDesign(3));
}

}  // namespace
