/*
 * Checks how a vehicle is registered, named, copied and reset to the default truck. A vehicle
 * holds its own simulation, property, contact and scrape records and reaches them through inner
 * pointers, so after every kind of copy those pointers must lead into the destination. Assignment,
 * the first-level copy and copyVehicle differ in how much they take, and the tests pin down those
 * differences. The last tests run setDefaults on fresh and on scribbled-over vehicles, to show
 * which fields it rewrites, which it leaves alone and which it reads as input.
 */
#include "sim/vehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/system/text_format.h"

#include "world/box.h"

namespace {

using ::testing::ExitedWithCode;

TEST(Vehicle, IsABoxClassOfItsOwn) {
  const SBoxClassRecord& record = CVehicle::classRecord();
  EXPECT_STREQ(record.name, "CVehicle");
  EXPECT_EQ(record.currentVersion, 6);
  EXPECT_EQ(record.parent, &CBox::classRecord());
  // The lookup ignores case, and it returns the very record the class exposes, so addresses can be
  // compared.
  EXPECT_EQ(findBoxClass("cvehicle"), &record);
  // The caller owns what createBox returns; the unique_ptr deletes it through the base class.
  std::unique_ptr<CBox> made(createBox("CVehicle", 0));
  auto* vehicle = boxCast<CVehicle>(made.get());
  ASSERT_NE(vehicle, nullptr);
  EXPECT_EQ(vehicle->props, &vehicle->ownProps);  // whatever the switch, its sets are its own
  EXPECT_EQ(boxCast<CLinkableBox>(made.get()), nullptr);
}

// A plain member-by-member copy would leave b's pointers aimed at a's records, so later changes to
// b would land in a, and the pointers would dangle once a was gone. The test therefore checks
// addresses as well as values.
TEST(Vehicle, CopiesPointBackAtTheVehiclesOwnRecords) {
  CVehicle a, b;
  a.wPos = CVector(1, 2, 3);
  a.mass = 200.0f;
  a.simData->bvel = CVector(0, 0, 44);
  a.props->boundRadius = 8.0f;
  a.ownContacts[16].height = 1.5f;
  b = a;
  EXPECT_EQ(b.wPos, CVector(1, 2, 3));
  EXPECT_EQ(b.mass, 200.0f);
  EXPECT_EQ(b.simData, &b.ownSimData);
  EXPECT_EQ(b.simData->bvel, CVector(0, 0, 44));
  EXPECT_EQ(b.simData->contactPoints, b.ownContacts);
  EXPECT_EQ(b.props, &b.ownProps);
  EXPECT_EQ(b.props->boundRadius, 8.0f);
  EXPECT_EQ(b.props->scrapePoints, b.ownScrapePoints);
  EXPECT_EQ(b.ownContacts[16].height, kNoContactHeight);  // the records themselves stay
  // The first-level typed copy is the same operation, for vehicles only.
  CVehicle c;
  EXPECT_TRUE(c.assignFirstLevel(a));
  EXPECT_EQ(c.simData, &c.ownSimData);
  // A source of another class is refused with a false result here, whereas copyVehicle ends the
  // process for the same mismatch.
  CCollide other(1);
  EXPECT_FALSE(c.assignFirstLevel(other));
}

TEST(Vehicle, ItsNameIsTheTruckFileKeptToFifteenCharacters) {
  CVehicle v;
  v.setName("monster_truck_deluxe.trk");
  // The extension is not stripped, it merely falls beyond the fifteenth character here; the
  // shorter name below keeps its own.
  EXPECT_STREQ(v.props->staticName, "monster_truck_d");
  v.setName("pickup.trk");
  EXPECT_STREQ(v.props->staticName, "pickup.trk");
  // The threadsafe style runs the test program afresh for the dying statement, so the exit cannot
  // take this process with it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(v.setName(nullptr), ExitedWithCode(1), "Null name pointer");
}

TEST(Vehicle, CopyingOntoItselfChangesNothing) {
  CVehicle v;
  v.wPos = CVector(1, 2, 3);
  v.simData->bvel = CVector(4, 5, 6);
  CVehicle& same = v;
  v = same;
  // Both ways of copying must cope with a source that is also the destination, leaving values and
  // inner pointers as they were.
  copyVehicle(&v, &v, 0);
  EXPECT_EQ(v.wPos, CVector(1, 2, 3));
  EXPECT_EQ(v.simData->bvel, CVector(4, 5, 6));
  EXPECT_EQ(v.simData, &v.ownSimData);
}

TEST(Vehicle, AWholeCopyTakesEveryRecordButPointsIntoTheCopy) {
  CVehicle a, b;
  a.objectIndex = 3;
  b.objectIndex = 7;
  a.wPos = CVector(10, 20, 30);
  a.faxle.ltire.radius = 2.5f;
  a.xm.gear = 6;
  a.laps = 2;
  a.lights[4].type = 5;
  // Contact and scrape records are filled in because copyVehicle carries them over, unlike plain
  // assignment, which leaves the destination's contact records alone.
  a.ownContacts[14].height = 0.75f;
  a.ownScrapePoints[13] = CVector(1, -2, 3);
  a.simData->rates = CVector(0, 1, 0);
  copyText(a.driverName, sizeof a.driverName, "Rosa");
  for (int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    // The pass with keep = 0 overwrites the index with 3, so it is set back to 7 before the pass
    // that must preserve it.
    b.objectIndex = 7;
    copyVehicle(&b, &a, keep);
    EXPECT_EQ(b.objectIndex, keep ? 7 : 3);
    EXPECT_EQ(b.wPos, CVector(10, 20, 30));
    EXPECT_EQ(b.faxle.ltire.radius, 2.5f);
    EXPECT_EQ(b.xm.gear, 6);
    EXPECT_EQ(b.laps, 2);
    EXPECT_EQ(b.lights[4].type, 5);
    EXPECT_STREQ(b.driverName, "Rosa");
    EXPECT_EQ(b.simData->rates, CVector(0, 1, 0));
    // The four inner pointers point into the copy, never into the source.
    EXPECT_EQ(b.simData, &b.ownSimData);
    EXPECT_EQ(b.simData->contactPoints, b.ownContacts);
    EXPECT_EQ(b.props, &b.ownProps);
    EXPECT_EQ(b.props->scrapePoints, b.ownScrapePoints);
    EXPECT_EQ(b.ownContacts[14].height, 0.75f);
    EXPECT_EQ(b.ownScrapePoints[13], CVector(1, -2, 3));
  }
  // The source still points at its own.
  EXPECT_EQ(a.simData->contactPoints, a.ownContacts);
  EXPECT_EQ(a.props->scrapePoints, a.ownScrapePoints);
}

TEST(Vehicle, CopyingBetweenAVehicleAndAnotherObjectIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CVehicle v;
  CCollide other(1);
  // Either side may be the wrong type, so both directions are tried, and with both values of the
  // last argument.
  EXPECT_EXIT(copyVehicle(&v, &other, 0), ExitedWithCode(1), "Different vehicle object types");
  EXPECT_EXIT(copyVehicle(&other, &v, 1), ExitedWithCode(1), "Different vehicle object types");
}

// Every value of the default truck, read from one vehicle.
struct SDefaultValues {
  std::vector<float> values;
  std::string texts;

  static SDefaultValues of(const CVehicle& v) {
    SDefaultValues d;
    // Everything is flattened into one list of floats so that two trucks can be compared by
    // position. Braced lists reject narrowing, hence the casts on integers. A terrain type of
    // 0x640000 is 6553600, below 2^24, so it survives the conversion exactly.
    auto add = [&](std::initializer_list<float> list) { d.values.insert(d.values.end(), list); };
    auto vec = [&](const CVector& c) { add({c.x, c.y, c.z}); };
    for (int i = 0; i < 4; ++i) {
      const tireStruct& t = v.wheel(i);
      vec(t.static_bpos);
      add({t.radius, t.width, t.CF, t.origCF, t.initCF, t.spring_arm, float(t.terrainType), t.tireDirt});
    }
    for (const axleStruct* a : {&v.faxle, &v.raxle})
      add({a->pivotY, a->pivotZ, a->angle, a->zeroed, a->maxangle, a->maxcompr, a->damping_friction, a->axleBias,
           float(a->slipDiffType), a->designLoad, a->axleWeight, a->torque_pct, a->spring_rate, a->damping_cf});
    add({v.faxle.wheelShareLeft, v.faxle.wheelShareRight});
    vec(v.cgPos);
    add({v.dry_weight, v.xm.final_drive, v.xm.finalDriveStock, v.xm.axle_ratio, v.xm.xfrLowRatio, v.xm.finalRatio,
         v.xm.pct_loss, float(v.xm.gear), float(v.xm.maxGear), float(v.xm.type)});
    for (int g = 1; g < kGearCount; ++g) add({v.xm.gear_ratio[g], v.xm.gearInertia[g]});
    add({v.eng.rpm, v.eng.fuel_consum, v.eng.friction_cf, v.eng.curve[0], v.eng.curve[1], v.eng.curve[2],
         v.eng.curve[3], v.eng.redline, v.eng.redlineTimer, v.eng.upshift_rpm, v.eng.dnshift_rpm, v.eng.maxHP,
         v.eng.maxHPRPM, v.eng.maxTorque, v.eng.maxTorqueRPM, float(v.eng.torqueTableCount), float(v.eng.type),
         float(v.eng.aspiration), v.eng.displacement});
    vec(v.zeroVector);
    add({v.fuel.weight, float(v.ap.autopilot), float(v.ap.cnumber), v.ap.speed_control, v.ap.course_control,
         v.ap.lasterror, v.ap.courseSpeedFactor, v.ap.courseDistanceFactor});
    for (float w : v.ap.work) add({w});
    vec(v.refArea);
    add({v.CL, v.CD, v.CY, v.clp, v.cmq, v.cnr, v.ixx, v.iyy, v.izz, float(v.drive_type), float(v.driveMode),
         float(v.tractionControlFlag), v.steering_scaler, v.max_brake_force_pct, v.brakeBalance,
         float(v.ebrakeFlag), float(v.drawing[0]), float(v.drawing[1]), float(v.frontSuspType),
         float(v.rearSuspType), float(v.frontSuspSpringType), float(v.rearSuspSpringType), v.tireCfModifier,
         v.torqueFactor, v.tireGripFactor, v.dirtiness, v.startDirtiness});
    vec(v.cgModifier);
    vec(v.driverHead.initBPos);
    vec(v.whipAntenna.bPos);
    vec(v.snorkelPos);
    add({float(v.teamRequirement), float(v.hornOn), float(v.truckQuickClass), float(v.truckCost),
         float(v.truckModelYear), v.truckLength, v.truckWidth, v.truckHeight, v.truckWheelbase, v.truckFrontTrack,
         v.truckRearTrack, v.truckAcceleration, v.truckTopSpeed, v.truckHandling, float(v.drivingLights),
         float(v.fogLights), float(v.highDrivingLights), float(v.skidplates), float(v.bushguard),
         float(v.antenna), float(v.winchType), v.headlightBrightness, v.headlightRange, v.headlightBeam});
    // Scrape points count from 1. Slots 13 to 16 are left out; the contact probes of the wheels
    // are written there.
    for (int i = 1; i <= 12; ++i) vec(v.props->scrapePoints[i]);
    vec(v.simData->bvel);
    vec(v.simData->rates);
    // The separators keep neighbouring texts apart, so "ab" and "c" cannot pass for "a" and "bc".
    d.texts = std::string(v.truckName) + "|" + v.truckMake + "|" + v.truckModel + "|" + v.truckClass + "|" +
              v.instrumentCluster + "|" + v.waveFile[0] + "|" + v.waveFile[1] + "|" + v.waveFile[2] + "|" +
              v.bodyDirtTexture.name + "|" + v.wheelDirtTextureL[1].name + "|" + v.wheelDirtTextureR[2].name;
    return d;
  }
};

TEST(Vehicle, TheDefaultTruckIsTheSameWhateverWasLoadedBefore) {
  CVehicle fresh, used;
  fresh.setDefaults();
  // A loaded, raced and damaged truck: every field of the records scribbled over.
  std::memset(static_cast<void*>(&used.faxle), 0x41, offsetof(SVehicleRecords, ffCrash));
  // The inner pointers must be valid again before setDefaults, since the results are read back
  // through simData and props.
  used.pointAtOwnRecords();
  used.ownSimData.bvel = CVector(1, 2, 3);
  // The course level is an input: setDefaults derives the autopilot's course factors from it, so a
  // stray level could make the two trucks differ.
  used.courseLevel = 0;
  used.lights[2].type = 3;
  used.numberOfLights = 5;
  used.numColors = 4;
  used.colorList[1].rgb[0] = 0.5f;
  used.numStockParts = 2;
  used.stockPartList[1] = 17;
  used.damageCode = 12;
  used.laps = 3;
  used.lapTimes[0] = 61.0f;
  used.place = 4;
  used.setDefaults();
  const SDefaultValues a = SDefaultValues::of(fresh), b = SDefaultValues::of(used);
  // An assertion, not an expectation: the loop below indexes both lists by the length of the
  // first.
  ASSERT_EQ(a.values.size(), b.values.size());
  for (size_t i = 0; i < a.values.size(); ++i) EXPECT_EQ(a.values[i], b.values[i]) << "value " << i;
  EXPECT_EQ(a.texts, b.texts);
  // Lights, colours, stock parts, damage and race progress keep what they had.
  EXPECT_EQ(used.lights[2].type, 3);
  EXPECT_EQ(used.numberOfLights, 5);
  EXPECT_EQ(used.colorList[1].rgb[0], 0.5f);
  EXPECT_EQ(used.stockPartList[1], 17);
  EXPECT_EQ(used.damageCode, 12u);
  EXPECT_EQ(used.laps, 3);
  EXPECT_EQ(used.lapTimes[0], 61.0f);
  EXPECT_EQ(used.place, 4);
}

TEST(Vehicle, TheDefaultTruckHasTheListedValues) {
  CVehicle v;
  // Index and course level are set before the call because setDefaults reads both. The name counts
  // from one, so index 0 gives "Truck 1" and index 4, further down, "Truck 5".
  v.objectIndex = 0;
  v.courseLevel = 1;
  v.setDefaults();
  EXPECT_STREQ(v.truckName, "Truck 1");
  EXPECT_STREQ(v.truckMake, "Custom");
  EXPECT_STREQ(v.instrumentCluster, "NULL");
  EXPECT_STREQ(v.waveFile[2], "default.wav");
  EXPECT_EQ(v.faxle.ltire.static_bpos, CVector(-4, -4, 5.67f));
  EXPECT_EQ(v.raxle.rtire.spring_arm, 5.0f);
  EXPECT_EQ(v.raxle.ltire.spring_arm, -5.0f);
  // The surface number sits in the upper 16 bits: 0x64 is surface 100.
  EXPECT_EQ(v.faxle.rtire.terrainType, 0x640000u);
  // The springs share half of 4000 lb by the lever rule about cg z = 2 between the axles at 5.67 and -4.
  EXPECT_NEAR(v.raxle.spring_rate, 3.67f / 9.67f * 2000.0f, 0.01f);
  EXPECT_NEAR(v.faxle.spring_rate, 6.0f / 9.67f * 2000.0f, 0.01f);
  // Damping follows the square root of the spring rate: about 35.23 x 3.5 = 123.3 at the front.
  EXPECT_NEAR(v.faxle.damping_cf, std::sqrt(6.0f / 9.67f * 2000.0f) * 3.5f, 0.001f);
  // The final ratio is a product of two ratios, about 15.94, so it must be recomputed whenever
  // either changes.
  EXPECT_NEAR(v.xm.finalRatio, 5.86f * 2.72f, 1e-4f);
  EXPECT_EQ(v.xm.gear_ratio[2], -2.2f);
  EXPECT_EQ(v.xm.gear_ratio[9], 0.4f);
  EXPECT_EQ(v.xm.gearInertia[4], 1.1f);
  EXPECT_NEAR(v.headlightBeam, 1.19175f, 1e-4f);
  EXPECT_EQ(v.winchType, -1);
  EXPECT_EQ(v.props->scrapePoints[7], CVector(-3.17f, 4.67f, -1.33f));
  EXPECT_EQ(v.ap.courseSpeedFactor, 0.75f) << "the course level's factors follow the level";
  EXPECT_EQ(v.ap.work[4], 22.0f);
  v.objectIndex = 4;
  v.setDefaults();
  EXPECT_STREQ(v.truckName, "Truck 5");
}

}  // namespace
