/*
 * Builds a small vehicle by hand, feeds it parts and tuning values, and compares the resulting
 * fields with figures worked out in the tests. Parts reach the vehicle as indices into the global
 * gPartsCatalogue, so a test fills the catalogue first and then passes the index list to
 * applyParts. The tuning setters and placeSnorkel work on the vehicle directly and need no
 * catalogue. Since applyParts builds on the values it finds, tests with several cases call SetUp
 * again to begin from a new vehicle.
 */
#include "sim/truck_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/parts_catalogue.h"
#include "sim/vehicle.h"
#include "support/math_expect.h"

namespace {


// A modifier left out is 0 and adds nothing to the sums, so a part given by its code alone tests
// only what the code does.
struct SPartSpec {
  const char* code;
  float aero = 0, brake = 0, torque = 0, weight = 0;
};

// A catalogue of the given parts; the list of all their indices.
std::vector<int> catalogue(const std::vector<SPartSpec>& parts) {
  // Indices from an earlier list lose their meaning here, as the new parts fill the catalogue from
  // its start.
  gPartsCatalogue.clear();
  std::vector<int> list;
  for (const SPartSpec& p : parts) {
    SPartInfo& info = gPartsCatalogue.parts[gPartsCatalogue.partCount];
    // A code longer than the field is cut to kPartCodeSize - 1 characters and still ends in a zero
    // byte.
    std::snprintf(info.code, kPartCodeSize, "%s", p.code);
    info.aeroMod = p.aero, info.brakeMod = p.brake, info.torqueMod = p.torque, info.weightMod = p.weight;
    // The post-increment yields the index of the entry just filled, then counts that entry.
    list.push_back(gPartsCatalogue.partCount++);
  }
  return list;
}

class TruckSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    v = std::make_unique<CVehicle>();
    v->setDefaults();
    v->CD = 1.5f;
    v->max_brake_force_pct = 1.0f;
    v->dry_weight = 4000.0f;
    v->faxle.axleWeight = v->raxle.axleWeight = 500.0f;
    for (int w = 0; w < 4; ++w) {
      tireStruct& t = v->wheel(w);
      // Odd wheels lie at x = -3 and the first two at the front: wheel 0 is at (3, 1, 5), wheel 3
      // at (-3, 1, -5).
      t.static_bpos = CVector(w & 1 ? -3.0f : 3.0f, 1.0f, w < 2 ? 5.0f : -5.0f);
      // Differs from CF and initCF, so a test can tell whether applyParts went back to the loaded
      // coefficient.
      t.origCF = 2.0f;
      t.CF = t.initCF = 1.0f;  // as loaded and then tuned
    }
    v->faxle.pivotY = v->raxle.pivotY = 1.0f;
    v->eng.torqueTableCount = 4;
    for (int k = 0; k < 4; ++k) v->eng.torqueTable[k] = 100.0f * float(k + 1);
    v->eng.maxTorque = 400.0f;
    v->eng.maxHP = 250.0f;
    v->headlightRange = 125.0f;
    v->headlightBrightness = 3.5f;
  }
  // The catalogue is global and would otherwise carry its parts into the next test.
  void TearDown() override { gPartsCatalogue.clear(); }
  std::unique_ptr<CVehicle> v;
};

TEST_F(TruckSetup, NoPartsChangeNothing) {
  // If index 0 were read despite the zero count, the supercharger would show up as aspiration 2.
  catalogue({{"Supercharger"}});
  v->applyParts(nullptr, 0);
  const int none[1] = {0};
  v->applyParts(none, 0);
  // A call with parts resets CF to 2, so the tuned 1 shows that an empty list skips even that
  // reset.
  EXPECT_EQ(v->wheel(0).CF, 1.0f);
  EXPECT_EQ(v->eng.aspiration, 0);
  gPartsCatalogue.clear();
  v->applyParts(none, 1);  // an empty catalogue
  EXPECT_EQ(v->wheel(0).CF, 1.0f);
}

TEST_F(TruckSetup, ModifierSums) {
  // The last four fields are the values after applyParts, where torqueFirst is table entry 0,
  // which starts at 100.
  struct Case {
    std::vector<SPartSpec> parts;
    float cd, brake, dryWeight, torqueFirst;
  };
  // A small weight modifier is a share of this 5000, while a large one is added as it is: 0.1 adds
  // 500, but 150 adds 150. Only dry_weight takes the change.
  const float body = 4000.0f + 1000.0f;  // dry weight and both axles
  const Case cases[] = {
      {{{"A", 0.1f, 0.2f, 0.0f, 0.1f}}, 1.65f, 1.2f, 4000.0f + 0.1f * body, 100.0f},
      {{{"A", 0, 0, 0, 150.0f}}, 1.5f, 1.0f, 4150.0f, 100.0f},
      {{{"A", 0.8f, -0.7f, 1.5f, -0.5f}, {"B", 0.8f, -0.7f, 1.5f, 200.0f}}, 3.0f, 0.0f, 4000.0f - 0.5f * body + 200.0f,
       300.0f},  // aero and brake sums held to 1 and -1, torque 3 used as 2
      {{{"A", 0, 0, -2.0f, 0}}, 1.5f, 1.0f, 4000.0f, 0.0f},  // torque -2 used as -1
      {{{"A", 0, 0, 0, -0.8f}, {"B", 0, 0, 0, -0.8f}}, 1.5f, 1.0f, 4000.0f - body, 100.0f},  // weight share held to -1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts.size());
    // The framework calls SetUp once per test, so without this call each case would multiply the
    // drag and brake left by the one before.
    SetUp();
    const std::vector<int> list = catalogue(c.parts);
    v->applyParts(list.data(), int(list.size()));
    EXPECT_FLOAT_EQ(v->CD, c.cd);
    EXPECT_FLOAT_EQ(v->max_brake_force_pct, c.brake);
    EXPECT_FLOAT_EQ(v->dry_weight, c.dryWeight);
    EXPECT_FLOAT_EQ(v->eng.torqueTable[0], c.torqueFirst);
    for (const tireStruct& t : v->wheels()) {
      EXPECT_EQ(t.CF, 2.0f);  // back to the loaded CF
      EXPECT_EQ(t.initCF, 2.0f);
    }
  }
}

TEST_F(TruckSetup, PartCodes) {
  // The lower-case "turbocharger" counts too: the result is its 1 and not the supercharger's 2.
  // "Gizmo" is a code with no expected effect, placed last.
  const std::vector<int> list = catalogue({{"Supercharger"}, {"turbocharger"}, {"RaceTransferCase"},
                                           {"TractionControlSystem"}, {"FrontLSD"}, {"RearLSD"}, {"Skidplates"},
                                           {"Bushguard"}, {"Antenna"}, {"Winch7"}, {"24RaceSprings"}, {"SS35Tire"},
                                           {"Gizmo"}});
  v->drive_type = 0;
  v->applyParts(list.data(), int(list.size()));
  EXPECT_EQ(v->eng.aspiration, 1);  // the later of the two
  EXPECT_EQ(v->drive_type, 1);
  EXPECT_EQ(v->tractionControlFlag, 1);
  EXPECT_EQ(v->faxle.slipDiffType, 2);
  EXPECT_EQ(v->raxle.slipDiffType, 2);
  EXPECT_EQ(v->skidplates, 1);
  EXPECT_EQ(v->bushguard, 1);
  EXPECT_EQ(v->antenna, 1);
  // One less than the number in "Winch7".
  EXPECT_EQ(v->winchType, 6);
  // The 24 in "24RaceSprings" divided by 12.
  EXPECT_FLOAT_EQ(v->faxle.maxcompr, 2.0f);
  EXPECT_FLOAT_EQ(v->raxle.maxcompr, 2.0f);
  // The array index picks the middle number, 08, 12 or 16 for 0, 1 or 2, and the side picks the
  // final letter.
  EXPECT_STREQ(v->tireModelNameL[2], "35x12_16l.smf");
  EXPECT_STREQ(v->tireModelNameR[1], "35x12_12r.smf");
  EXPECT_STREQ(v->tireModelNameL[0], "35x12_08l.smf");
  EXPECT_EQ(v->tireModelScale, 1.0f);
  // Beam without light parts: 80 degrees.
  EXPECT_FLOAT_EQ(v->headlightBeam, 1.0f / std::tan(40.0f * kPi / 180.0f));

  // A four-wheel drive keeps its drive type; the supercharger listed last decides.
  SetUp();
  const std::vector<int> two = catalogue({{"Turbocharger"}, {"RaceTransferCase"}, {"Supercharger"}});
  v->drive_type = 2;
  v->applyParts(two.data(), 3);
  EXPECT_EQ(v->eng.aspiration, 2);
  EXPECT_EQ(v->drive_type, 2);
}

// A lift lowers the wheels relative to the body, so y falls: "4LiftKit" takes it from 1 to about
// 0.667, and the drop kit raises it to about 1.333. "3LiftKit" changes nothing.
TEST_F(TruckSetup, LiftAndDropKits) {
  struct Case {
    const char* code;
    float wheelY;  // the wheels' rest y after the kit (from 1)
  };
  const Case cases[] = {{"4LiftKit", 1.0f - 4.0f / 12.0f}, {"14LiftKit", 1.0f - 14.0f / 12.0f},
                        {"DropKit", 1.0f + 4.0f / 12.0f}, {"3LiftKit", 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SetUp();
    const std::vector<int> list = catalogue({{c.code}});
    v->applyParts(list.data(), 1);
    for (const tireStruct& t : v->wheels()) EXPECT_FLOAT_EQ(t.static_bpos.y, c.wheelY);
    // The pivots must move by the same amount as the wheels, or the suspension geometry would
    // change with the kit.
    EXPECT_FLOAT_EQ(v->faxle.pivotY, c.wheelY);
    EXPECT_FLOAT_EQ(v->raxle.pivotY, c.wheelY);
  }
}

TEST_F(TruckSetup, HeadlightsWithEveryLightPart) {
  const std::vector<int> list = catalogue({{"DrivingLights"}, {"FogLights"}, {"HighDrivingLights"}});
  v->applyParts(list.data(), 3);
  // The beam value is the cotangent of half the angle, so a wider beam gives a smaller number:
  // about 1.19 at 80 degrees, 0.84 at 100.
  EXPECT_FLOAT_EQ(v->headlightBeam, 1.0f / std::tan(50.0f * kPi / 180.0f));  // 100 degrees
  EXPECT_FLOAT_EQ(v->headlightRange, 200.0f);
  EXPECT_FLOAT_EQ(v->headlightBrightness, 5.0f);
}

TEST_F(TruckSetup, TorqueGainFindsTheEnginePeaksAgain) {
  // A flat table: torque at maxTorqueRPM, power grown with the sum.
  v->eng.torqueTableCount = 5;
  for (int k = 0; k < 5; ++k) v->eng.torqueTable[k] = 300.0f;
  // The fraction is there to show that the stored rpm is cut to a whole number, 2500.
  v->eng.maxTorque = 300.0f, v->eng.maxTorqueRPM = 2500.7f;
  v->eng.maxHP = 200.0f, v->eng.maxHPRPM = 4000.0f;
  const std::vector<int> list = catalogue({{"Tune", 0, 0, 0.5f, 0}});
  v->applyParts(list.data(), 1);
  EXPECT_FLOAT_EQ(v->eng.maxTorque, 450.0f);
  EXPECT_EQ(v->eng.maxTorqueRPM, 2500.0f);
  // Scaled from the old peak, 200 x 1.5, and not computed from torque and rpm.
  EXPECT_FLOAT_EQ(v->eng.maxHP, 300.0f);
  EXPECT_EQ(v->eng.maxHPRPM, 4000.0f);

  // A rising table: the spline's samples from 500 rpm in steps of 50.
  SetUp();
  // Peaks far below the table's values, so the results below can't be leftovers from before the
  // call.
  v->eng.maxTorque = 10.0f, v->eng.maxHP = 1.0f;
  // The index list is still valid because SetUp replaces the vehicle but leaves the catalogue
  // alone.
  v->applyParts(list.data(), 1);
  // Values 150, 300, 450, 600: the one segment is a straight line from 300 to
  // 450 between 500 and 950 rpm; its last sample (i = 9) is the largest.
  EXPECT_NEAR(v->eng.maxTorque, 300.0f + 0.9f * 150.0f, 0.5f);
  EXPECT_EQ(v->eng.maxTorqueRPM, 950.0f);
  // Horsepower is rpm times torque over 5252: 950 x 435 / 5252 is about 78.7.
  EXPECT_NEAR(v->eng.maxHP, 950.0f * (300.0f + 0.9f * 150.0f) / 5252.0f, 0.2f);
  EXPECT_EQ(v->eng.maxHPRPM, 950.0f);
}

// A table of no values is flat: the power grows with the torque sum at the
// truck's own rpm. No torque value is taken from the slots past the table,
// which still hold an earlier truck's.
TEST_F(TruckSetup, TorqueGainOnATruckWithoutTorqueValuesGrowsItsPower) {
  const std::vector<int> list = catalogue({{"Tune", 0, 0, 0.5f, 0}});
  v->eng.torqueTableCount = 0;
  // Scaling this slot would make it 1350, and reading it as a peak would lift maxTorque above 375.
  v->eng.torqueTable[0] = 900.0f;  // left by an earlier truck
  v->eng.maxTorque = 375.0f, v->eng.maxTorqueRPM = 2500.0f;
  v->eng.maxHP = 300.0f, v->eng.maxHPRPM = 4800.9f;
  v->applyParts(list.data(), 1);
  EXPECT_FLOAT_EQ(v->eng.maxHP, 450.0f);
  EXPECT_EQ(v->eng.maxHPRPM, 4800.0f);
  EXPECT_FLOAT_EQ(v->eng.maxTorque, 375.0f);
  EXPECT_EQ(v->eng.maxTorqueRPM, 2500.0f);
  EXPECT_EQ(v->eng.torqueTable[0], 900.0f);
}

TEST_F(TruckSetup, TuningSetters) {
  v->xm.finalDriveStock = 2.0f, v->xm.axle_ratio = 4.0f, v->xm.xfrLowRatio = 2.5f;
  struct Gear {
    float t, factor;
  };
  // The factor falls in a straight line, 1.75 - 1.5t, with t held to 0..1, so 1.5 acts as 1 and -1
  // as 0.
  for (const Gear& g : {Gear{0.0f, 1.75f}, Gear{1.0f, 0.25f}, Gear{1.5f, 0.25f}, Gear{-1.0f, 1.75f}, Gear{0.5f, 1.0f}}) {
    SCOPED_TRACE(g.t);
    v->setTransferGear(g.t);
    // Computed from finalDriveStock on each call, so repeated settings don't pile up.
    EXPECT_FLOAT_EQ(v->xm.final_drive, 2.0f * g.factor);
    EXPECT_FLOAT_EQ(v->xm.finalRatio, 2.0f * g.factor * 4.0f * 2.5f);
  }
  struct Handling {
    float h, front;
  };
  // Front grip is the loaded 2 plus 1.5 times the setting, held to 0..1: 0.5 gives 2.75. The rear
  // stays at 2.
  for (const Handling& c : {Handling{1.0f, 3.5f}, Handling{0.0f, 2.0f}, Handling{2.0f, 3.5f}, Handling{0.5f, 2.75f}}) {
    SCOPED_TRACE(c.h);
    v->setHandling(c.h);
    EXPECT_FLOAT_EQ(v->faxle.rtire.CF, c.front);
    EXPECT_FLOAT_EQ(v->faxle.ltire.initCF, c.front);
    EXPECT_FLOAT_EQ(v->raxle.rtire.CF, 2.0f);
    EXPECT_FLOAT_EQ(v->raxle.ltire.initCF, 2.0f);
  }
  v->setBrakeBalance(1.5f);
  EXPECT_EQ(v->brakeBalance, 1.0f);
  v->setBrakeBalance(-0.5f);
  EXPECT_EQ(v->brakeBalance, 0.0f);
  // The argument is the rear axle's share, and the front gets the rest.
  v->setTorqueSplit(0.25f);
  EXPECT_EQ(v->faxle.torque_pct, 0.75f);
  EXPECT_EQ(v->raxle.torque_pct, 0.25f);
  v->setTorqueSplit(3.0f);
  EXPECT_EQ(v->faxle.torque_pct, 0.0f);
  v->setTireCut(2);
  for (const tireStruct& t : v->wheels()) EXPECT_EQ(t.tireCut, 2);
  v->setAutoShift(1);
  EXPECT_EQ(v->ap.autoShift, 1);
  v->setCourseLevel(1);
  EXPECT_EQ(v->ap.courseSpeedFactor, 0.75f);
}

TEST_F(TruckSetup, SpringsFromTravelWeightAndBalance) {
  v->faxle.maxcompr = 1.0f, v->raxle.maxcompr = 1.2f;  // m = 1
  v->faxle.pivotZ = 5.0f, v->raxle.pivotZ = -5.0f;
  v->cgPos = CVector(0.0f, 0.0f, 1.0f);
  v->cgModifier = CVector(0.0f, 0.5f, 0.0f);
  struct Case {
    float s, d;
  };
  // The divisor d is 0.7 - 0.4s with s held to 0..1, so a higher setting gives stiffer springs and
  // a lower centre of gravity.
  for (const Case& c : {Case{1.0f, 0.3f}, Case{0.5f, 0.5f}, Case{0.0f, 0.7f}, Case{-1.0f, 0.7f}}) {
    SCOPED_TRACE(c.s);
    v->setSprings(c.s);
    const float w = 5000.0f;
    // An axle's load follows the distance from the centre of gravity to the other axle. With the
    // centre at z = 1, the rear takes 4/10 and the front 6/10; at s = 1 the rates are about 3333
    // and 5000.
    EXPECT_FLOAT_EQ(v->raxle.spring_rate, (5.0f - 1.0f) / 10.0f * w * 0.5f / c.d);
    EXPECT_FLOAT_EQ(v->faxle.spring_rate, -(-5.0f - 1.0f) / 10.0f * w * 0.5f / c.d);
    EXPECT_FLOAT_EQ(v->faxle.damping_cf, std::sqrt(v->faxle.spring_rate) * 3.5f);
    EXPECT_FLOAT_EQ(v->cgPos.y, c.d + 1.0f + 0.5f + 0.25f);
  }
  // The suspension alone leaves the centre of gravity.
  v->cgPos.y = 9.0f;
  // Sets the same spring rates as setSprings(1), but the marker 9 must survive.
  v->setSuspension(1.0f);
  EXPECT_EQ(v->cgPos.y, 9.0f);
  EXPECT_FLOAT_EQ(v->raxle.spring_rate, 0.4f * 5000.0f * 0.5f / 0.3f);
}

TEST_F(TruckSetup, SnorkelWithoutAModelSitsAboveTheFront) {
  v->ownScrapePoints[3] = CVector(-3.0f, 2.0f, 8.0f);
  v->ownScrapePoints[4] = CVector(3.0f, 2.0f, 8.0f);
  // A zero position makes placeSnorkel work one out: x midway between the two points, y 0.8 above
  // them and z behind them.
  v->snorkelPos = CVector();
  placeSnorkel(v.get());
  EXPECT_FLOAT_EQ(v->snorkelPos.x, 0.0f);
  EXPECT_FLOAT_EQ(v->snorkelPos.y, 2.8f);
  EXPECT_FLOAT_EQ(v->snorkelPos.z, 5.2f);
  v->snorkelPos = CVector(1.0f, 1.0f, 1.0f);  // fitted, but the model has no SNORKEL: unchanged
  placeSnorkel(v.get());
  EXPECT_EQ(v->snorkelPos.z, 1.0f);
}

}  // namespace
