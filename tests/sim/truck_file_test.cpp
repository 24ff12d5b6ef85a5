/*
 * Checks how truck definition files are read and written, mostly in memory. The usual path fills a
 * truck with known values, writes it to text, changes a line or a section of that text and reads
 * the result into a fresh truck. That fresh truck starts from the defaults, so a value the text
 * does not give shows up as a default. Stock parts are looked up in a global catalogue, which the
 * fixture fills before a test and clears after it. Files of older versions are put together by
 * hand, because the writer produces version 7.
 */
#include "sim/truck_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/io/streams.h"
#include "sim/parts_catalogue.h"
#include "sim/vehicle.h"
#include "support/temp_dir.h"

namespace {

// A catalogue of 21 parts named P0 .. P20.
void fillCatalogue() {
  // Clearing first drops changes an earlier test made to a part, such as a torque gain.
  gPartsCatalogue.clear();
  gPartsCatalogue.partCount = 21;
  for (int i = 0; i < 21; ++i) std::snprintf(gPartsCatalogue.parts[i].code, kPartCodeSize, "P%d", i);
}

// The file name matters beyond saving: refusal messages quote it, and the name amt.trk brings
// fixed axle bars with it.
std::unique_ptr<CVehicle> freshTruck(const char* fileName = "test.trk") {
  auto v = std::make_unique<CVehicle>();
  v->setName(fileName);
  v->setDefaults();
  return v;
}

// A fully set truck of every entry, with values a written file keeps exactly.
void fillTruck(CVehicle& v) {
  std::snprintf(v.truckName, sizeof v.truckName, "Round Trip Special");
  std::snprintf(v.truckMake, sizeof v.truckMake, "Maker");
  std::snprintf(v.truckModel, sizeof v.truckModel, "Model X");
  std::snprintf(v.truckClass, sizeof v.truckClass, "Pro");
  v.truckCost = 23456;
  v.truckModelYear = 1999;
  // The fractions here are sums of halves, quarters and eighths, which a short decimal gives back
  // exactly. That is what lets the round trip compare most floats with plain equality.
  v.truckLength = 17.5f, v.truckWidth = 7.25f, v.truckHeight = 6.5f, v.truckWheelbase = 10.5f;
  v.truckFrontTrack = 6.25f, v.truckRearTrack = 6.5f, v.truckAcceleration = 8.5f, v.truckTopSpeed = 95.0f;
  v.truckHandling = 0.75f;
  v.truckQuickClass = 3;
  std::snprintf(v.truckModelBaseName, sizeof v.truckModelBaseName, "RT.SMF");
  std::snprintf(v.tireModelBaseName, sizeof v.tireModelBaseName, "rtwheel");
  std::snprintf(v.axleModelName, sizeof v.axleModelName, "RTAXLE.BIN");
  std::snprintf(v.shockTextureName, sizeof v.shockTextureName, "S.RAW");
  // An empty texture name has to survive the round trip as empty, just as a set one survives as
  // itself.
  v.barTextureName[0] = 0;
  v.axlebarOffset = CVector(1.5f, 0.25f, 0.5f);
  v.driveshaftPos = CVector(0.0f, 0.5f, 0.75f);
  v.driverHead.initBPos = CVector(-1.25f, 3.5f, 0.5f);
  v.whipAntenna.bPos = CVector(2.5f, 5.25f, -1.5f);
  // Wheels 0 and 1 are the front pair and 2 and 3 the rear pair; even wheels have positive x. The
  // front at 5.5 and the rear at -5 agree with the wheelbase of 10.5 set above.
  for (int w = 0; w < 4; ++w) {
    tireStruct& t = v.wheel(w);
    t.static_bpos = CVector(w & 1 ? -3.25f : 3.25f, 1.5f, w < 2 ? 5.5f : -5.0f);
    // The writer takes a wheel's rest z from staticZ, so it has to be set along with static_bpos
    // or the written file would not match the truck.
    v.staticZ[w] = t.static_bpos.z;
    t.spring_arm = 1.0f + 0.25f * float(w);
    // One CF value in the file feeds both fields on reading, so the two are set alike.
    t.CF = t.origCF = 1.5f + 0.125f * float(w);
  }
  v.faxle.maxangle = 0.5f, v.raxle.maxangle = 0.25f, v.faxle.maxcompr = 1.25f, v.raxle.maxcompr = 1.5f;
  v.faxle.spring_rate = 3000.0f, v.raxle.spring_rate = 3500.0f, v.faxle.torque_pct = 0.375f;
  v.raxle.torque_pct = 0.625f, v.faxle.axleBias = 0.5f, v.raxle.axleBias = 0.75f;
  v.faxle.slipDiffType = 1, v.raxle.slipDiffType = 2;
  v.xm.maxGear = 9;
  // Gear slots count from 1, and the top slot is maxGear itself.
  for (int g = 1; g <= 9; ++g) v.xm.gear_ratio[g] = 0.5f * float(g), v.xm.gearInertia[g] = 0.125f * float(g);
  v.xm.final_drive = 1.25f, v.xm.axle_ratio = 4.5f, v.xm.pct_loss = 0.125f, v.xm.xfrLowRatio = 2.5f;
  v.xm.type = 1;
  v.eng.maxHP = 450.0f, v.eng.maxHPRPM = 4800.0f, v.eng.maxTorque = 600.0f, v.eng.maxTorqueRPM = 3000.0f;
  v.eng.redline = 6500.0f, v.eng.redlineTimer = 25.0f;
  v.eng.torqueTableCount = kTorqueTableSize;
  // The file holds torque divided by 1.5, so this table is written as 100, 110, 120 and so on, and
  // is multiplied back on reading.
  for (int k = 0; k < kTorqueTableSize; ++k) v.eng.torqueTable[k] = 150.0f + 15.0f * float(k);
  v.eng.upshift_rpm = 4600.0f, v.eng.dnshift_rpm = 2100.0f, v.eng.friction_cf = 0.25f, v.eng.fuel_consum = 0.5f;
  v.eng.type = 2, v.eng.aspiration = 1, v.eng.displacement = 5.75f;
  v.fuel.weight = 125.0f;
  // Hull points count from 1 to 12, like the damage zones; slot 0 is not set.
  for (int p = 1; p <= 12; ++p) v.ownScrapePoints[p] = CVector(p & 1 ? -3.0f : 3.0f, 0.25f * float(p), 8.0f - float(p));
  v.dry_weight = 4321.0f;
  v.ixx = 2600.0f, v.iyy = 2700.0f, v.izz = 3800.0f;
  v.refArea = CVector(120.0f, 140.0f, 70.0f);
  v.CL = 1.25f, v.CD = 1.5f, v.CY = 4.5f;
  v.drive_type = 1;
  v.cgModifier = CVector(0.0f, 0.25f, -0.5f);
  v.steering_scaler = 0.75f, v.brakeBalance = 0.625f, v.max_brake_force_pct = 0.875f;
  v.cnr = -0.375f;
  v.frontSuspType = 2, v.rearSuspType = 3, v.frontSuspSpringType = 1, v.rearSuspSpringType = 4;
  std::snprintf(v.instrumentCluster, sizeof v.instrumentCluster, "dash1");
  std::snprintf(v.waveFile[0], sizeof v.waveFile[0], "eng.wav");
  std::snprintf(v.waveFile[1], sizeof v.waveFile[1], "horn.wav");
  std::snprintf(v.waveFile[2], sizeof v.waveFile[2], "skid.wav");
  v.numberOfLights = 2;
  v.lights[0] = truckLightStruct{};
  v.lights[0].type = kTruckLightHead, v.lights[0].designPos = CVector(-2.0f, 2.5f, 8.25f);
  v.lights[0].bitmapRadius = 1.25f, v.lights[0].designPitch = -0.125f, v.lights[0].coneLength = 75.0f;
  v.lights[0].coneBaseRadius = 0.75f, v.lights[0].coneRimRadius = 11.0f;
  std::snprintf(v.lights[0].coneTexture.name, kTextureNameSize, "cone.raw");
  std::snprintf(v.lights[0].sourceBitmap.name, kTextureNameSize, "src.raw");
  v.lights[1] = truckLightStruct{};
  v.lights[1].type = kTruckLightBrake, v.lights[1].designPos = CVector(0.0f, 3.0f, -8.0f);
  v.lights[1].designHeading = 3.125f, v.lights[1].headingSpinSpeed = 2.5f, v.lights[1].msOn = 250;
  v.lights[1].msOff = 500;
  v.numStockParts = 3;
  // The list holds catalogue indexes, while the file holds part codes: 4, 0 and 20 are written as
  // P4, P0 and P20. Zero is a real part, not an end mark, and 20 is the last entry of the test
  // catalogue.
  v.stockPartList[0] = 4, v.stockPartList[1] = 0, v.stockPartList[2] = 20;
  v.numColors = 2;
  // One colour has a name with a space in it and the other has none, so both forms of a colour
  // line are written.
  v.colorList[0] = SVehicleColor{{120.0f, 50.0f, 75.0f}, {0.25f, 0.5f, 0.75f}, "Desert Sand"};
  v.colorList[1] = SVehicleColor{{10.0f, 90.0f, 60.0f}, {1.0f, 0.0f, 0.0f}, ""};
}

// A failed write marks the test as failed but does not stop it; the caller still gets whatever
// text reached the stream.
std::string writeToText(const CVehicle& v) {
  COutStreamMemory out;
  EXPECT_TRUE(writeTruckFile(v, &out));
  return std::string(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
}

// Reads text into a fresh truck named fileName; the refusal reason in error.
bool readFromText(const std::string& text, CVehicle& v, std::string* error = nullptr) {
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  // The reader reports a refusal through its result and this buffer, so a bad file can be tested
  // without a child process.
  char reason[512] = "";
  const bool ok = tryReadTruckFile(&v, &in, reason, sizeof reason);
  if (error) *error = reason;
  return ok;
}

// Besides the catalogue, the fixture gives each test its own temporary folder as the current
// folder. Saving and loading use relative paths, so no test touches files outside it.
class TruckFile : public ::testing::Test {
 protected:
  void SetUp() override { fillCatalogue(); }
  void TearDown() override { gPartsCatalogue.clear(); }
  // The order of these two members matters: here is built from the path of dir, and since members
  // are destroyed in reverse, it goes before the folder does.
  TempDir dir;
  ScopedCurrentFolder here{dir.path()};
};

// Compares the fields one by one so that a failure names the field, then writes the read truck
// again, which also catches a difference in text that the comparisons do not look at.
TEST_F(TruckFile, WrittenFileReadsBackEveryField) {
  auto a = freshTruck();
  fillTruck(*a);
  const std::string text = writeToText(*a);
  auto b = freshTruck();
  std::string error;
  ASSERT_TRUE(readFromText(text, *b, &error)) << error;
  EXPECT_EQ(b->truckVersion, 7);
  EXPECT_STREQ(b->truckName, a->truckName);
  EXPECT_STREQ(b->truckMake, a->truckMake);
  EXPECT_STREQ(b->truckModel, a->truckModel);
  EXPECT_STREQ(b->truckClass, a->truckClass);
  EXPECT_EQ(b->truckCost, a->truckCost);
  EXPECT_EQ(b->truckModelYear, a->truckModelYear);
  EXPECT_EQ(b->truckQuickClass, a->truckQuickClass);
  // Pointers to members let one comparison serve a whole group of floats; a new float field in the
  // file needs an entry here to be covered.
  for (auto f : {&CVehicle::truckLength, &CVehicle::truckWidth, &CVehicle::truckHeight, &CVehicle::truckWheelbase,
                 &CVehicle::truckFrontTrack, &CVehicle::truckRearTrack, &CVehicle::truckAcceleration,
                 &CVehicle::truckTopSpeed, &CVehicle::truckHandling, &CVehicle::dry_weight, &CVehicle::ixx,
                 &CVehicle::iyy, &CVehicle::izz, &CVehicle::CL, &CVehicle::CD, &CVehicle::CY,
                 &CVehicle::steering_scaler, &CVehicle::brakeBalance, &CVehicle::max_brake_force_pct, &CVehicle::cnr})
    EXPECT_EQ((*b).*f, (*a).*f);
  EXPECT_STREQ(b->truckModelBaseName, "RT.SMF");
  EXPECT_STREQ(b->tireModelBaseName, "rtwheel");
  EXPECT_STREQ(b->axleModelName, "RTAXLE.BIN");
  EXPECT_STREQ(b->shockTextureName, "S.RAW");
  EXPECT_STREQ(b->barTextureName, "");
  for (auto vec : {&CVehicle::axlebarOffset, &CVehicle::driveshaftPos, &CVehicle::refArea, &CVehicle::cgModifier}) {
    EXPECT_EQ(((*b).*vec).x, ((*a).*vec).x);
    EXPECT_EQ(((*b).*vec).y, ((*a).*vec).y);
    EXPECT_EQ(((*b).*vec).z, ((*a).*vec).z);
  }
  EXPECT_EQ(b->driverHead.initBPos.y, a->driverHead.initBPos.y);
  EXPECT_EQ(b->whipAntenna.bPos.z, a->whipAntenna.bPos.z);
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(w);
    EXPECT_EQ(b->wheel(w).static_bpos.x, a->wheel(w).static_bpos.x);
    EXPECT_EQ(b->wheel(w).static_bpos.y, a->wheel(w).static_bpos.y);
    EXPECT_EQ(b->wheel(w).static_bpos.z, a->wheel(w).static_bpos.z);
    EXPECT_EQ(b->wheel(w).spring_arm, a->wheel(w).spring_arm);
    EXPECT_EQ(b->wheel(w).CF, a->wheel(w).CF);
    // The original CF is compared with the CF of the written truck because both come from the same
    // value line.
    EXPECT_EQ(b->wheel(w).origCF, a->wheel(w).CF);
  }
  for (auto axle : {&CVehicle::faxle, &CVehicle::raxle}) {
    const axleStruct &x = (*a).*axle, &y = (*b).*axle;
    EXPECT_EQ(y.maxangle, x.maxangle);
    EXPECT_EQ(y.maxcompr, x.maxcompr);
    EXPECT_EQ(y.spring_rate, x.spring_rate);
    EXPECT_EQ(y.torque_pct, x.torque_pct);
    EXPECT_EQ(y.axleBias, x.axleBias);
    EXPECT_EQ(y.slipDiffType, x.slipDiffType);
  }
  EXPECT_EQ(b->xm.maxGear, 9);
  for (int g = 1; g <= 9; ++g) {
    EXPECT_EQ(b->xm.gear_ratio[g], a->xm.gear_ratio[g]);
    EXPECT_EQ(b->xm.gearInertia[g], a->xm.gearInertia[g]);
  }
  EXPECT_EQ(b->xm.final_drive, a->xm.final_drive);
  EXPECT_EQ(b->xm.axle_ratio, a->xm.axle_ratio);
  EXPECT_EQ(b->xm.pct_loss, a->xm.pct_loss);
  EXPECT_EQ(b->xm.xfrLowRatio, a->xm.xfrLowRatio);
  EXPECT_EQ(b->xm.type, a->xm.type);
  // The engine reads back as strong as it was written.
  EXPECT_FLOAT_EQ(b->eng.maxHP, a->eng.maxHP);
  // Engine strength gets a near comparison because it is divided by 1.5 for the file and
  // multiplied back, which can change the last bit.
  EXPECT_FLOAT_EQ(b->eng.maxTorque, a->eng.maxTorque);
  EXPECT_EQ(b->eng.maxHPRPM, a->eng.maxHPRPM);
  EXPECT_EQ(b->eng.redline, a->eng.redline);
  // The count is asserted before the loop, so a wrong count stops the test instead of comparing
  // entries that were not read.
  ASSERT_EQ(b->eng.torqueTableCount, kTorqueTableSize);
  for (int k = 0; k < kTorqueTableSize; ++k) EXPECT_FLOAT_EQ(b->eng.torqueTable[k], a->eng.torqueTable[k]) << k;
  EXPECT_EQ(b->eng.upshift_rpm, a->eng.upshift_rpm);
  EXPECT_EQ(b->eng.fuel_consum, a->eng.fuel_consum);
  EXPECT_EQ(b->eng.type, 2);
  EXPECT_EQ(b->eng.aspiration, 1);
  EXPECT_EQ(b->eng.displacement, 5.75f);
  EXPECT_EQ(b->fuel.weight, 125.0f);
  for (int p = 1; p <= 12; ++p) {
    EXPECT_EQ(b->ownScrapePoints[p].x, a->ownScrapePoints[p].x);
    EXPECT_EQ(b->ownScrapePoints[p].y, a->ownScrapePoints[p].y);
    EXPECT_EQ(b->ownScrapePoints[p].z, a->ownScrapePoints[p].z);
  }
  EXPECT_EQ(b->drive_type, 1);
  // fillTruck does not touch clp and cmq, so these two checks are for a fixed value and not for
  // the round trip.
  EXPECT_EQ(b->clp, -0.05f);
  EXPECT_EQ(b->cmq, -0.05f);
  EXPECT_EQ(b->rearSuspSpringType, 4);
  EXPECT_STREQ(b->instrumentCluster, "dash1");
  EXPECT_STREQ(b->waveFile[2], "skid.wav");
  ASSERT_EQ(b->numberOfLights, 2);
  for (int n = 0; n < 2; ++n) {
    const truckLightStruct &x = a->lights[n], &y = b->lights[n];
    EXPECT_EQ(y.type, x.type);
    EXPECT_EQ(y.designPos.z, x.designPos.z);
    EXPECT_EQ(y.pos.z, x.designPos.z);  // the current place starts at the design place
    EXPECT_EQ(y.bitmapRadius, x.bitmapRadius);
    EXPECT_EQ(y.designHeading, x.designHeading);
    EXPECT_EQ(y.designPitch, x.designPitch);
    EXPECT_EQ(y.headingSpinSpeed, x.headingSpinSpeed);
    EXPECT_EQ(y.coneLength, x.coneLength);
    EXPECT_EQ(y.coneBaseRadius, x.coneBaseRadius);
    EXPECT_EQ(y.coneRimRadius, x.coneRimRadius);
    EXPECT_STREQ(y.coneTexture.name, x.coneTexture.name);
    EXPECT_STREQ(y.sourceBitmap.name, x.sourceBitmap.name);
    EXPECT_EQ(y.msOn, x.msOn);
    EXPECT_EQ(y.msOff, x.msOff);
  }
  ASSERT_EQ(b->numStockParts, 3);
  EXPECT_EQ(b->stockPartList[0], 4);
  EXPECT_EQ(b->stockPartList[1], 0);
  EXPECT_EQ(b->stockPartList[2], 20);
  ASSERT_EQ(b->numColors, 2);
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(b->colorList[c].hsv[k], a->colorList[c].hsv[k]);
      EXPECT_EQ(b->colorList[c].rgb[k], a->colorList[c].rgb[k]);
    }
  EXPECT_STREQ(b->colorList[0].name, "Desert Sand");
  EXPECT_STREQ(b->colorList[1].name, "");
  // And writing the read truck gives the same file.
  EXPECT_EQ(writeToText(*b), text);
}

// Replaces the value line after the key line `key` (and count following lines) in a written file.
std::string withValue(std::string text, const std::string& key, const std::string& value) {
  // The key must be a whole line: either it opens the text, or it has a newline on both sides. A
  // key that is only part of a longer line is therefore not taken for it.
  const size_t found = text.rfind(key + "\n", 0) == 0 ? 0 : text.find("\n" + key + "\n");
  EXPECT_NE(found, std::string::npos) << key;
  // When the key opens the text, only its own newline is skipped; otherwise the match starts at
  // the newline before it, which makes two. For version at the start the value begins at 0 + 7 + 1
  // = 8.
  const size_t start = found + key.size() + (found == 0 ? 1 : 2);
  const size_t end = text.find('\n', start);
  // Only the one line after the key is replaced. For a list such as stockPartList[] that is its
  // first entry; the later ones stay.
  return text.replace(start, end - start, value);
}

// Lists in a file: n lights, n stock parts, n colours, a colour name of n characters.
std::string lightsText(int n) {
  // A light takes six pairs of a key line and a value line: type, place with radius, heading with
  // pitch and spin, cone, bitmap and blink times. Single letters serve as keys because the reader
  // goes by position here and does not match their text.
  std::string s = "Number of Lights\n" + std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i)
    s += "t\n0\np\n1,2,3,1\nh\n0,0,0\nc\n0,0,0,NULL.RAW\nb\nNULL.RAW\nm\n0,0\n";
  return s;
}

// The first case fills the lists and the colour name to their limits together; the others go one
// past a single limit and want the message for that limit.
TEST_F(TruckFile, ListLimits) {
  auto base = freshTruck();
  fillTruck(*base);
  base->numStockParts = 0;
  base->numColors = 0;
  const std::string text = writeToText(*base);
  const size_t lightsAt = text.find("Number of Lights\n");
  const size_t partsAt = text.find("numStockParts\n");
  const size_t colorsAt = text.find("numColors\n");
  // Keeps the written file up to its light section and builds the three lists after it anew, in
  // the order in which the reader expects them.
  auto make = [&](int lights, int parts, int colors, int nameLength) {
    std::string s = text.substr(0, lightsAt) + lightsText(lights) + "numStockParts\n" + std::to_string(parts) +
                    "\nstockPartList[]\n";
    // The codes are in small letters while the catalogue has P0, P1 and so on, so the accepted
    // case also shows that the lookup ignores case. Part p20 exists too, so 21 parts are refused
    // for their number and not for an unknown code.
    for (int i = 0; i < parts; ++i) s += "p" + std::to_string(i) + "\n";
    s += "numColors\n" + std::to_string(colors) + "\ncolorList[]\n";
    for (int i = 0; i < colors; ++i) s += "1,2,3,4,5,6," + std::string(size_t(nameLength), 'c') + "\n";
    return s;
  };
  (void)partsAt;
  (void)colorsAt;
  struct Case {
    int lights, parts, colors, nameLength;
    const char* refusal;  // null: accepted
  };
  const Case cases[] = {
      {14, 20, 16, 31, nullptr},
      {15, 0, 0, 0, "Too many lights on Round Trip Special!  Max = 14."},
      {0, 21, 0, 0, "Too many stock parts for Round Trip Special!  Max = 20."},
      {0, 0, 17, 0, "Too many colors for Round Trip Special!  Max = 16."},
      {0, 0, 1, 32, "Color name longer than 31 characters: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lights << " lights " << c.parts << " parts " << c.colors << " colours "
                                    << c.nameLength << " name");
    auto v = freshTruck();
    std::string error;
    const bool ok = readFromText(make(c.lights, c.parts, c.colors, c.nameLength), *v, &error);
    if (!c.refusal) {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(v->numberOfLights, c.lights);
      EXPECT_EQ(v->numStockParts, c.parts);
      // The fixed indexes 19 and 15 are the last entries of the full lists. They fit because the
      // one accepted case has 20 parts and 16 colours; another accepted case with shorter lists
      // would need its own checks.
      EXPECT_EQ(v->stockPartList[19], 19);
      EXPECT_EQ(v->numColors, c.colors);
      EXPECT_EQ(std::strlen(v->colorList[15].name), 31u);
    } else {
      EXPECT_FALSE(ok);
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // message begins with the expected text.
      EXPECT_EQ(error.rfind(c.refusal, 0), 0u) << error;
    }
  }
}

// A light count that is no number leaves the cleared count: the truck has
// no lights (not the four of a file without the section), and the stock
// parts and colours after it are read in their places.
TEST_F(TruckFile, ALightCountThatIsNoNumberGivesNoLights) {
  auto base = freshTruck();
  fillTruck(*base);
  const std::string text = writeToText(*base);
  const size_t lightsAt = text.find("Number of Lights\n");
  const size_t partsAt = text.find("numStockParts\n");
  ASSERT_NE(lightsAt, std::string::npos);
  ASSERT_NE(partsAt, std::string::npos);
  // Neither a word nor an empty line scans as a number.
  for (const char* count : {"none", ""}) {
    SCOPED_TRACE(std::string("count line \"") + count + "\"");
    // The light entries are cut out together with the count. If the reader went on with a count of
    // four, it would take the stock part and colour lines for light data, and the checks on those
    // lists would fail.
    const std::string changed =
        text.substr(0, lightsAt) + "Number of Lights\n" + count + "\n" + text.substr(partsAt);
    auto v = freshTruck();
    std::string error;
    ASSERT_TRUE(readFromText(changed, *v, &error)) << error;
    EXPECT_EQ(v->numberOfLights, 0);
    EXPECT_EQ(v->lights[0].type, truckLightStruct{}.type);
    EXPECT_EQ(v->lights[0].designPos, CVector());
    ASSERT_EQ(v->numStockParts, 3);
    EXPECT_EQ(v->stockPartList[0], 4);
    EXPECT_EQ(v->stockPartList[2], 20);
    ASSERT_EQ(v->numColors, 2);
    EXPECT_STREQ(v->colorList[0].name, "Desert Sand");
    EXPECT_EQ(v->colorList[1].rgb[0], 1.0f);
  }
}

// A truck file without torque values: a part's torque gain raises the
// horsepower figure by the gain, at the file's rpm.
TEST_F(TruckFile, ATorqueGainRaisesTheHorsepowerOfATruckWithoutATorqueTable) {
  auto base = freshTruck();
  fillTruck(*base);
  // A count of zero makes the writer produce a file without torque values, so the engine is known
  // only by its horsepower and torque figures.
  base->eng.torqueTableCount = 0;
  base->eng.maxHP = 200.0f * 1.5f;  // written as the file's 200
  base->eng.maxHPRPM = 4800.0f;
  base->eng.maxTorque = 250.0f * 1.5f;
  const std::string text = writeToText(*base);
  // A gain of 0.5 stands for half as much again. The fixture fills the catalogue anew for the next
  // test, so the change does not spread.
  gPartsCatalogue.parts[5].torqueMod = 0.5f;
  auto v = freshTruck();
  std::string error;
  ASSERT_TRUE(readFromText(text, *v, &error)) << error;
  ASSERT_EQ(v->eng.torqueTableCount, 0);
  ASSERT_FLOAT_EQ(v->eng.maxHP, 300.0f);
  const int parts[] = {5};
  v->applyParts(parts, 1);
  // The file's 200 becomes 300 on reading, and the gain makes it 300 * (1 + 0.5) = 450.
  EXPECT_FLOAT_EQ(v->eng.maxHP, 450.0f);
  EXPECT_EQ(v->eng.maxHPRPM, 4800.0f);
  // The torque figure keeps its value from reading, 250 * 1.5 = 375; here the gain shows in the
  // horsepower alone.
  EXPECT_FLOAT_EQ(v->eng.maxTorque, 375.0f);
}

// Each case spoils a single line of a file that is otherwise accepted, so the refusal can only
// come from that line.
TEST_F(TruckFile, RefusedValues) {
  auto base = freshTruck();
  fillTruck(*base);
  const std::string text = writeToText(*base);
  struct Case {
    std::string text;
    const char* refusal;
  };
  // Numeric limits are tried just past their end: an 80-character name where 79 fit, and 10 gears
  // where 9 are accepted. The model name with folders in it is refused because such names must
  // stay plain file names.
  const Case cases[] = {
      {withValue(text, "version", "8"), "Invalid truck version: 8, current version is 7."},
      {withValue(text, "truckName", std::string(80, 'n')), "Truck name longer than 79 characters"},
      {withValue(text, "xm.maxGear", "10"), "Too many gears"},
      {withValue(text, "eng.torqueTableCount", "24"), "Too many torque values"},
      {withValue(text, "stockPartList[]", "NOPART"), "Invalid stock part for Round Trip Special!  Part = NOPART."},
      {withValue(text, "truckModelBaseName", "../../etc/x.smf"), "Truck model name is no plain file name"},
      {withValue(text, "tireModelBaseName", std::string(40, 'w')), "Tire model name longer than 31 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    auto v = freshTruck();
    std::string error;
    EXPECT_FALSE(readFromText(c.text, *v, &error));
    // The expected text may stand anywhere in the message, since some refusals put the truck's
    // file name in front.
    EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
  }
  auto v = freshTruck();
  // The same kind of replacement with a valid version is accepted, which shows that withValue
  // itself does not break the file.
  EXPECT_TRUE(readFromText(withValue(text, "version", "7"), *v));
}

// Each value line is read as its scan reads it: a line with fewer values
// sets those it gives and the others keep what they held (the defaults, or a
// cleared light's), text after the last value is not looked at; the lines
// after it are read as usual.
TEST_F(TruckFile, ValueLinesReadAsTheirScansRead) {
  auto base = freshTruck();
  fillTruck(*base);
  const std::string text = writeToText(*base);
  const auto defaults = freshTruck();
  // Kept from an untouched truck, so the cases can tell a value that was left alone from one that
  // was read.
  const CVector rfRest = defaults->faxle.rtire.static_bpos;
  struct Case {
    const char* key;
    const char* value;
    std::function<void(const CVehicle&)> check;
  };
  const std::string light0 = "Light 0 ";
  // A rest place given as 1.75,2.5 sets x and y and leaves z at the default, while 3.25 ft sets z
  // to 3.25 and the unit is passed over. The checks are functions because the cases look at
  // different fields.
  const Case cases[] = {
      {"faxle.rtire.static_bpos", "1.75,2.5",
       [&](const CVehicle& v) { EXPECT_EQ(v.faxle.rtire.static_bpos, CVector(1.75f, 2.5f, rfRest.z)); }},
      {"faxle.rtire.static_bpos", "1.75",
       [&](const CVehicle& v) { EXPECT_EQ(v.faxle.rtire.static_bpos, CVector(1.75f, rfRest.y, rfRest.z)); }},
      {"faxle.rtire.static_bpos", "1.75,2.5,3.25 ft",
       [](const CVehicle& v) { EXPECT_EQ(v.faxle.rtire.static_bpos, CVector(1.75f, 2.5f, 3.25f)); }},
      {"ixx,iyy,izz", "2600,2700",
       [&](const CVehicle& v) { EXPECT_EQ(CVector(v.ixx, v.iyy, v.izz), CVector(2600.0f, 2700.0f, defaults->izz)); }},
      {"cgModifier", "0.5", [](const CVehicle& v) { EXPECT_EQ(v.cgModifier, CVector(0.5f, 0.0f, 0.0f)); }},
      {"dry_weight", "4000 lb", [](const CVehicle& v) { EXPECT_EQ(v.dry_weight, 4000.0f); }},
      {"xm.maxGear", "9 gears", [](const CVehicle& v) { EXPECT_EQ(v.xm.maxGear, 9); }},
      {"Light 0 body axis pos x,y,z (ft), bitmap radius (ft)", "-2,2.5",
       [](const CVehicle& v) {
         // Values a short light line leaves out are those of a cleared light, so z and the radius
         // are 0 and not the 8.25 and 1.25 of the written truck.
         EXPECT_EQ(v.lights[0].designPos, CVector(-2.0f, 2.5f, 0.0f));
         EXPECT_EQ(v.lights[0].bitmapRadius, 0.0f);
       }},
      {"Light 0 heading (rad), pitch (rad), heading spin speed (rad/sec)", "0.5",
       [](const CVehicle& v) {
         EXPECT_EQ(v.lights[0].designHeading, 0.5f);
         EXPECT_EQ(v.lights[0].designPitch, 0.0f);
       }},
      {"Light 0 cone: length (ft), base radius (ft), rim radius (ft), texture name", "60,0.5,9",
       [](const CVehicle& v) {
         EXPECT_EQ(v.lights[0].coneLength, 60.0f);
         EXPECT_EQ(v.lights[0].coneRimRadius, 9.0f);
         EXPECT_STREQ(v.lights[0].coneTexture.name, "") << "a cleared light's";
       }},
      {"Light 1 ms on, ms off (0 if light doesn't blink)", "300",
       [](const CVehicle& v) {
         EXPECT_EQ(v.lights[1].msOn, 300);
         // The written truck had 500 here; a line with only one value leaves the cleared 0.
         EXPECT_EQ(v.lights[1].msOff, 0);
       }},
      {"Light 1 ms on, ms off (0 if light doesn't blink)", "300,400 ms",
       [](const CVehicle& v) {
         EXPECT_EQ(v.lights[1].msOn, 300);
         EXPECT_EQ(v.lights[1].msOff, 400);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    auto v = freshTruck();
    std::string error;
    ASSERT_TRUE(readFromText(withValue(text, c.key, c.value), *v, &error)) << error;
    c.check(*v);
    // The lines after it are read as usual.
    EXPECT_EQ(v->numColors, 2);
    EXPECT_STREQ(v->colorList[0].name, "Desert Sand");
  }
}

// Values without which the truck cannot move, or that no whole number
// holds, refuse the truck: the message names the file and the value.
TEST_F(TruckFile, ValuesATruckCannotHaveAreRefused) {
  auto base = freshTruck();
  fillTruck(*base);
  const std::string text = writeToText(*base);
  struct Case {
    const char* key;
    const char* value;
    const char* refusal;
  };
  // There are two kinds of refusal. A number outside its range is named by its field, even when
  // several share a line, so iyy is blamed and not ixx. A line holding nan or inf is quoted as a
  // whole, because a range check by comparison can let nan through.
  const Case cases[] = {
      {"dry_weight", "1e38", "dry_weight 1e+38 is out of range"},
      {"dry_weight", "-3000", "dry_weight -3000 is out of range"},
      {"dry_weight", "0", "dry_weight 0 is out of range"},
      {"dry_weight", "nan", "the value \"nan\""},
      {"fuel.weight", "-1", "fuel.weight -1 is out of range"},
      {"ixx,iyy,izz", "2600,-2700,3800", "iyy -2700 is out of range"},
      {"ixx,iyy,izz", "0,2700,3800", "ixx 0 is out of range"},
      {"faxle.spring_rate", "0", "faxle.spring_rate 0 is out of range"},
      {"raxle.spring_rate", "-5", "raxle.spring_rate -5 is out of range"},
      {"xm.final_drive", "0", "xm.final_drive 0 is out of range"},
      {"xm.axle_ratio", "-4.5", "xm.axle_ratio -4.5 is out of range"},
      {"xm.xfrLowRatio", "0", "xm.xfrLowRatio 0 is out of range"},
      {"eng.redline", "0", "eng.redline 0 is out of range"},
      {"eng.redline", "1e30", "eng.redline 1e+30 is out of range"},
      {"faxle.rtire.static_bpos", "nan,1.5,5.5", "the value \"nan,1.5,5.5\""},
      {"raxle.ltire.static_bpos", "-3.25,inf,-5", "the value \"-3.25,inf,-5\""},
      {"CD", "inf", "the value \"inf\""},
      {"colorList[]", "1,2,nan,4,5,6,Bad Paint", "the value \"1,2,nan,4,5,6,Bad Paint\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value);
    auto v = freshTruck();
    std::string error;
    EXPECT_FALSE(readFromText(withValue(text, c.key, c.value), *v, &error));
    // These refusals open with the file name, so a player with many trucks can tell which one is
    // at fault.
    EXPECT_EQ(error.rfind("Unable to load truck : test.trk (", 0), 0u) << error;
    EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
  }
  // The ends of the ranges that a truck may have.
  for (const auto& [key, value] : {std::pair{"fuel.weight", "0"}, std::pair{"dry_weight", "1000000"}}) {
    // Fuel may weigh exactly 0, unlike the truck itself, for which 0 is refused above.
    SCOPED_TRACE(key);
    auto v = freshTruck();
    std::string error;
    EXPECT_TRUE(readFromText(withValue(text, key, value), *v, &error)) << error;
  }
}

// A file cut anywhere before its end is refused with its name, never read
// with defaults for what is missing.
TEST_F(TruckFile, AFileCutShortIsRefused) {
  auto base = freshTruck();
  fillTruck(*base);
  const std::string text = writeToText(*base);
  // These two cuts go by size and so can fall inside a line; the loop below adds the cuts between
  // lines.
  std::vector<size_t> cuts = {text.size() * 3 / 10, text.size() * 8 / 10};
  // Adds a cut after each line but the last, where nothing would be missing. The loop relies on
  // the text ending in a newline, since that last newline is what stops it.
  for (size_t at = text.find('\n'); at + 1 < text.size(); at = text.find('\n', at + 1)) cuts.push_back(at + 1);
  for (size_t cut : cuts) {
    // Shows up to 30 bytes before the cut, which is enough to find the entry whose loss went
    // unnoticed.
    SCOPED_TRACE(testing::Message() << "cut after " << cut << " of " << text.size() << " bytes: ..."
                                    << text.substr(cut > 30 ? cut - 30 : 0, cut > 30 ? 30 : cut));
    auto v = freshTruck();
    std::string error;
    ASSERT_FALSE(readFromText(text.substr(0, cut), *v, &error));
    EXPECT_EQ(error.rfind("Unable to load truck : test.trk (", 0), 0u) << error;
  }
}

// A stock part missing from a catalogue that failed to load names the
// catalogue's fault, not the truck.
TEST_F(TruckFile, AStockPartMissingFromAFaultyCatalogueNamesTheCatalogue) {
  auto base = freshTruck();
  fillTruck(*base);
  // The text has to be written while the catalogue still holds P0 to P20, because the writer turns
  // part indexes into codes. The catalogue is replaced only afterwards.
  const std::string text = writeToText(*base);
  // A parts list of one part, meant to be read with a names list whose count line says 2. The
  // mismatch makes the loader refuse the catalogue as a whole.
  const std::string txt = "parts\n1\n-\n-\n-\nCode\nP4\nCategory\nEngine\nPrice\n10\n"
                          "a\n0\nb\n0\nc\n0\nd\n0\ne\n0\nf\n0\nm\n\np\n\ni\n\nt\n\nteam\n\n\n\n";
  const std::string loc = "names\n2\n-\n-\nPart four\nd\nIt is four.\n";
  CInStreamMemory a, b;
  a.open(txt.data(), int32_t(txt.size()));
  b.open(loc.data(), int32_t(loc.size()));
  char reason[256] = "";
  ::testing::internal::CaptureStderr();
  // The loader returns true even for a refused catalogue, so the count of 0 that follows is what
  // shows the refusal. What it prints on stderr is captured to keep the test output readable.
  ASSERT_TRUE(loadPartsFrom(gPartsCatalogue, &a, &b, reason, sizeof reason));
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(gPartsCatalogue.partCount, 0);
  auto v = freshTruck();
  std::string error;
  EXPECT_FALSE(readFromText(text, *v, &error));
  // The refused catalogue holds no part: the stock part is not blamed for it.
  EXPECT_NE(error.find("Stock part P4 of Round Trip Special cannot be looked up: the parts catalogue was refused at "
                       "parts\\parts.loc line 2: Localized and non-localized part counts do not match"),
            std::string::npos)
      << error;
  // The two messages that would blame the truck must not appear beside the one about the
  // catalogue.
  EXPECT_EQ(error.find("not in"), std::string::npos) << error;
  EXPECT_EQ(error.find("Invalid stock part"), std::string::npos) << error;

  // A catalogue that left a part out (its code too long) may have left this one out.
  const std::string longCode = std::string(32, 'k');
  std::string leftOut = txt;
  // Swaps the code P4 for one of 32 characters, one more than fits. The 4 is the length of the
  // replaced text with its two newlines.
  leftOut.replace(leftOut.find("\nP4\n"), 4, "\n" + longCode + "\n");
  // This time the names count agrees with the parts count, so the catalogue is accepted and only
  // its one part is at fault.
  const std::string oneName = "names\n1\n-\n-\nPart four\nd\nIt is four.\n";
  a.open(leftOut.data(), int32_t(leftOut.size()));
  b.open(oneName.data(), int32_t(oneName.size()));
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(loadPartsFrom(gPartsCatalogue, &a, &b, reason, sizeof reason));
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(gPartsCatalogue.partCount, 1);
  ASSERT_FALSE(gPartsCatalogue.refused());
  // A new truck is used because the refused read may already have filled part of the old one.
  v = freshTruck();
  EXPECT_FALSE(readFromText(text, *v, &error));
  EXPECT_NE(error.find("Stock part P4 of Round Trip Special is not in the parts catalogue, which left parts out at "
                       "parts\\parts.txt line 7: part code longer than 31 characters: " +
                       longCode),
            std::string::npos)
      << error;
}

// All six values of every colour line reach the colour: the hue, saturation
// and value changes, then red, green and blue.
TEST_F(TruckFile, EverySixValuesOfEachColourReadBack) {
  auto base = freshTruck();
  fillTruck(*base);
  base->numColors = kMaxTruckColors;
  for (int k = 0; k < kMaxTruckColors; ++k) {
    SVehicleColor& c = base->colorList[k];
    for (int j = 0; j < 3; ++j) {
      // No two numbers in the list are alike, so a swapped or shifted value is noticed. Colour 2
      // has 201, 202 and 203 as its changes and 204.5, 205.5 and 206.5 as red, green and blue.
      c.hsv[j] = float(100 * k + j + 1);
      c.rgb[j] = float(100 * k + j + 4) + 0.5f;
    }
    std::snprintf(c.name, sizeof c.name, "Paint %d", k);
  }
  std::string text = writeToText(*base);
  // Version 6 is version 7 without the team line.
  std::string six = withValue(text, "version", "6");
  // Removes the key line and its value line: the inner search finds the end of the key, the outer
  // one the end of the value, and the 1 takes in that last newline.
  const size_t team = six.find("teamRequirement\n");
  six.erase(team, six.find('\n', six.find('\n', team) + 1) + 1 - team);
  for (const std::string& file : {text, six}) {
    auto v = freshTruck();
    std::string error;
    ASSERT_TRUE(readFromText(file, *v, &error)) << error;
    ASSERT_EQ(v->numColors, kMaxTruckColors);
    for (int k = 0; k < kMaxTruckColors; ++k) {
      SCOPED_TRACE(k);
      const SVehicleColor& c = v->colorList[k];
      EXPECT_EQ(c.hsv[0], float(100 * k + 1));
      EXPECT_EQ(c.hsv[1], float(100 * k + 2));
      EXPECT_EQ(c.hsv[2], float(100 * k + 3));
      EXPECT_EQ(c.rgb[0], float(100 * k + 4) + 0.5f);
      EXPECT_EQ(c.rgb[1], float(100 * k + 5) + 0.5f);
      EXPECT_EQ(c.rgb[2], float(100 * k + 6) + 0.5f);
      EXPECT_EQ(std::string(c.name), "Paint " + std::to_string(k));
    }
  }
}

// A colour line holds its six values in the short general form (six
// significant digits), then the name, "NULL" for none.
TEST_F(TruckFile, ColourLinesAreWrittenInTheShortGeneralForm) {
  auto v = freshTruck();
  fillTruck(*v);
  v->numColors = 2;
  v->colorList[0] = SVehicleColor{{123.4567f, 45.5f, 60.0f}, {0.123456789f, 1.0f, 0.0f}, "Teal"};
  // Chosen for the edges of rounding: 99.99999 is written as 100, a third as 0.333333, and 1e-5 in
  // exponent form.
  v->colorList[1] = SVehicleColor{{200.0f, 1.0f / 3.0f, 99.99999f}, {0.5f, 0.25f, 1e-5f}, ""};
  const std::string text = writeToText(*v);
  const size_t at = text.find("colorList[]\n");
  ASSERT_NE(at, std::string::npos);
  // The colours are the last section of the file, so the comparison runs to the end of the text
  // and would also catch anything written after them.
  EXPECT_EQ(text.substr(at), "colorList[]\n123.457,45.5,60,0.123457,1,0,Teal\n200,0.333333,100,0.5,0.25,1e-05,NULL\n");
}

// A colour named "NULL" has no name; the same word in other letters is a
// name like any other.
TEST_F(TruckFile, OnlyTheColourNameNULLMeansNone) {
  auto base = freshTruck();
  fillTruck(*base);
  const char* const written[] = {"NULL", "null", "Null", "NULLS"};
  base->numColors = 4;
  for (int k = 0; k < 4; ++k) base->colorList[k] = SVehicleColor{{10, 20, 30}, {0, 0, 0}, "Paint"};
  std::string text = writeToText(*base);
  // Each pass renames the first colour still called Paint, so the names go to the colours in list
  // order. The search includes the comma, which at + 1 leaves in place; 5 is the length of Paint.
  for (const char* name : written) {
    const size_t at = text.find(",Paint\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 1, 5, name);
  }
  auto v = freshTruck();
  std::string error;
  ASSERT_TRUE(readFromText(text, *v, &error)) << error;
  ASSERT_EQ(v->numColors, 4);
  EXPECT_STREQ(v->colorList[0].name, "");
  // Starts at 1 because colour 0 carries the exact word and must come back empty. NULLS shows that
  // the whole name is compared and not just its beginning.
  for (int k = 1; k < 4; ++k) EXPECT_STREQ(v->colorList[k].name, written[k]);
}

// The gear-ratio key line names the truck's gears, Park first, as far as
// its top gear.
TEST_F(TruckFile, TheGearRatioKeyLineNamesTheGearsUpToTheTopGear) {
  // Park, Reverse and Neutral count as the first three gears, so a top gear of 9 ends at 6th and
  // one of 6 ends at 3rd. With 0 the list is empty, but the key line is still written.
  struct Case {
    int maxGear;
    const char* line;
  };
  const Case cases[] = {
      {9, "xm.gear_ratio[] - Park/Reverse/Neutral/1st/2nd/3rd/4th/5th/6th\n"},
      {6, "xm.gear_ratio[] - Park/Reverse/Neutral/1st/2nd/3rd\n"},
      {1, "xm.gear_ratio[] - Park\n"},
      {0, "xm.gear_ratio[] - \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxGear);
    auto v = freshTruck();
    fillTruck(*v);
    v->xm.maxGear = c.maxGear;
    // The newline in front and the one that ends the expected line make this a whole-line match,
    // so one gear name too many would fail it.
    EXPECT_NE(writeToText(*v).find(std::string("\n") + c.line), std::string::npos);
  }
}

// A truck saved under its file name in the folder "truck" loads back as it
// was saved.
TEST_F(TruckFile, ASavedTruckLoadsBackFromItsFolder) {
  auto a = freshTruck("saved.trk");
  fillTruck(*a);
  a->saveDefinition();
  // The saved file must equal the in-memory text byte for byte, which ties the file path to the
  // tests that use only streams.
  EXPECT_EQ(dir.read("truck/saved.trk"), writeToText(*a));
  auto b = freshTruck("saved.trk");
  b->loadDefinition();
  EXPECT_STREQ(b->truckName, a->truckName);
  EXPECT_EQ(b->numColors, a->numColors);
  EXPECT_EQ(b->numberOfLights, a->numberOfLights);
  EXPECT_EQ(b->eng.torqueTableCount, a->eng.torqueTableCount);
  EXPECT_FLOAT_EQ(b->eng.torqueTable[3], a->eng.torqueTable[3]);
}

using TruckFileDeathTest = TruckFile;

// Saving ends the program when the file cannot be created, so both calls run in a child process.
// The dots in the first pattern are escaped because the message is matched as a regular
// expression.
TEST_F(TruckFileDeathTest, ASaveThatCannotCreateItsFileStops) {
  // A name that would leave the folder is never opened.
  auto outside = freshTruck("../saved.trk");
  EXPECT_EXIT(outside->saveDefinition(), testing::ExitedWithCode(1), "Unable to create truck : \\.\\./saved.trk");
  // What a child process does to the disk stays after it ends, so a file written outside the truck
  // folder would be found here.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()) / "saved.trk"));
  // A folder that is a file cannot take the truck.
  dir.write("truck", "not a folder");
  auto v = freshTruck("saved.trk");
  EXPECT_EXIT(v->saveDefinition(), testing::ExitedWithCode(1), "Unable to create truck : saved.trk");
}

TEST_F(TruckFile, VersionThreeComputesTheTorqueCountAndRefusesTooMany) {
  // A version-3 file: entries 28 on, no catalogue entries, the torque count from the redline.
  auto build = [](float redline) {
    // Keys are shortened at will because the reader takes these entries by position; the order and
    // the number of the lines are what count.
    std::string s = "version\n3\ntruckName\nOld Three\ntruckModelBaseName\nold.smf\ntireModelBaseName\nwh\n"
                    "axle\nNULL.BIN\nshock\nNULL.RAW\nbar\nNULL.RAW\nab\n0,0,0\nds\n0,0,0\n";
    for (int w = 0; w < 4; ++w) s += "pos\n3,1,5\n";
    for (int w = 0; w < 4; ++w) s += "arm\n1\n";
    for (int k = 0; k < 10; ++k) s += "axle\n1\n";
    // Nine gears, the eighth (5th gear) of ratio 0.
    s += "gears\n9\nratios\n2\n2\n2\n2\n2\n2\n2\n0\n2\ninertia\n";
    for (int g = 0; g < 9; ++g) s += "0.5\n";
    s += "fd\n1\nar\n4\nloss\n0\n";
    s += "hp\n100\nhprpm\n4000\ntq\n200\ntqrpm\n3000\nredline\n" + std::to_string(redline) + "\ntimer\n30\n";
    // One torque value per 500 rpm, rounded up, plus one for zero. This has to agree with the
    // reader's own count, since version 3 does not store it and a difference would shift the lines
    // that follow.
    const int count = int((redline + 499.0f) / 500.0f) + 1;
    s += "torque\n";
    for (int k = 0; k < count; ++k) s += "100\n";
    s += "up\n4000\ndn\n2000\nfr\n0\nfuel\n0\nfw\n100\nsc\n";
    for (int p = 0; p < 12; ++p) s += "1,1,1\n";
    s += "dw\n3000\ni\n1,2,3\nra\n1,2,3\ncl\n1\ncd\n1\ncy\n1\ndt\n0\ncg\n0.5\nss\n1\nbb\n0.5\n";
    s += "numColors\n1\ncolorList[]\n10,20,30\n";
    return s;
  };
  auto v = freshTruck();
  std::string error;
  ASSERT_TRUE(readFromText(build(6000.0f), *v, &error)) << error;
  EXPECT_EQ(v->truckVersion, 3);
  EXPECT_EQ(v->eng.torqueTableCount, 13);  // trunc(6499 / 500) + 1
  // The file's 100 is multiplied by 1.5 on reading, as in version 7.
  EXPECT_FLOAT_EQ(v->eng.torqueTable[12], 150.0f);
  // The cg entry is a single number in version 3, and it goes to the y part.
  EXPECT_EQ(v->cgModifier.y, 0.5f);
  EXPECT_EQ(v->xm.type, 1);  // no eighth gear ratio before version 5: automatic
  EXPECT_EQ(v->numColors, 1);
  // A version 3 colour line has only the three changes, without red, green, blue or a name.
  EXPECT_EQ(v->colorList[0].hsv[2], 30.0f);
  auto w = freshTruck();
  // A redline of 11001 gives trunc(11500 / 500) + 1 = 24, one line of arithmetic past what the
  // table takes; the file does hold those 24 values, so it is refused for the count and not for
  // being short.
  EXPECT_FALSE(readFromText(build(11001.0f), *w, &error));  // 24 values
  EXPECT_NE(error.find("Too many torque values"), std::string::npos) << error;
}

// An unversioned file: a header line, then the truck name; the front wheels
// at z = front, the rear ones at z = rear.
std::string oldFile(const char* header, float front = 8.0f, float rear = -8.0f) {
  std::string s = std::string(header) + "\nOld Timer\nmodel\nold.smf\ntire\nwh\n";
  // A 2 in the header adds the axle, shock and bar names and the two offsets, which the older form
  // does not have.
  if (std::strchr(header, '2')) s += "axle\nA2.BIN\nshock\nNULL.RAW\nbar\nB2.RAW\nab\n1,2,3\nds\n4,5,6\n";
  // The numbers go by axis and not by wheel: four x values, then four y, then four z, with the
  // front wheels first within each group.
  const float pos[12] = {3, -3, 3, -3, 1, 1, 1, 1, front, front, rear, rear};
  for (float p : pos) s += "w\n" + std::to_string(p) + "\n";
  for (int p = 0; p < 12; ++p) s += "sc\n1,1,1\n";
  return s;
}

TEST_F(TruckFile, UnversionedHeaders) {
  auto one = freshTruck();
  std::string error;
  ASSERT_TRUE(readFromText(oldFile("DUNECREST TRUCK FILE"), *one, &error)) << error;
  EXPECT_EQ(one->truckVersion, 1);
  EXPECT_STREQ(one->truckName, "Old Timer");
  // Version 1 names no axle, shock or bar files, so these are fixed names supplied on reading.
  EXPECT_STREQ(one->axleModelName, "AXLE.BIN");
  EXPECT_STREQ(one->shockTextureName, "SHOCK.RAW");
  EXPECT_STREQ(one->barTextureName, "AXLEBAR.RAW");
  EXPECT_EQ(one->eng.redline, 8500.0f);  // the defaults stay
  EXPECT_STREQ(one->tireModelNameL[2], "wh");
  // Wheels 8 ft ahead and behind: 4.4 ft too far apart, each pulled in by 2.2 ft.
  EXPECT_FLOAT_EQ(one->faxle.rtire.static_bpos.z, 5.8f);
  EXPECT_FLOAT_EQ(one->raxle.ltire.static_bpos.z, -5.8f);
  EXPECT_EQ(one->numberOfLights, 4);

  auto two = freshTruck();
  ASSERT_TRUE(readFromText(oldFile("TRUCK FILE 2"), *two, &error)) << error;
  EXPECT_EQ(two->truckVersion, 2);
  EXPECT_STREQ(two->axleModelName, "A2.BIN");
  // NULL.RAW in the file means no texture and is read as an empty name.
  EXPECT_STREQ(two->shockTextureName, "");
  // Version 2 builds the tire model names from the base name, a number that differs by detail
  // level and a letter for the side, whereas version 1 used the name as it stood.
  EXPECT_STREQ(two->tireModelNameL[2], "wh16l.bin");
  EXPECT_STREQ(two->tireModelNameR[0], "wh08r.bin");
  EXPECT_EQ(two->driveshaftPos.z, 6.0f);
}

// Versions 1 and 2 hold each side's wheels within 11.6 ft: the excess is
// taken half from the front and half from the rear, neither crossing z = 0.
// The rest z as the file gives it is kept for the writer.
TEST_F(TruckFile, OldFilesHoldTheWheelbaseWithin11Point6Feet) {
  struct Case {
    const char* header;
    float front, rear, frontAfter, rearAfter;
  };
  // With 6.5 and -5.5 the wheels are 12 ft apart, 0.4 too far, so each end moves in by 0.2. In the
  // last case the share is 0.75 but the front can give only 0.5. The rear still moves by just its
  // own 0.75, so the result stays longer than 11.6.
  const Case cases[] = {
      {"DUNECREST TRUCK FILE", 5.8f, -5.8f, 5.8f, -5.8f},  // exactly 11.6: kept
      {"DUNECREST TRUCK FILE", 5.0f, -5.0f, 5.0f, -5.0f},
      {"DUNECREST TRUCK FILE", 6.0f, -6.0f, 5.8f, -5.8f},  // 0.4 too long
      {"TRUCK FILE 2", 6.5f, -5.5f, 6.3f, -5.3f},          // 0.4 too long
      {"TRUCK FILE 2", 1.0f, -12.6f, 0.0f, -11.6f},        // 2.0 too long: the front stops at 0
      {"TRUCK FILE 2", 0.5f, -12.6f, 0.0f, -11.85f},       // 1.5 too long: the front stops at 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.header << " " << c.front << " " << c.rear);
    auto v = freshTruck();
    std::string error;
    ASSERT_TRUE(readFromText(oldFile(c.header, c.front, c.rear), *v, &error)) << error;
    for (int w = 0; w < 4; ++w) {
      EXPECT_FLOAT_EQ(v->wheel(w).static_bpos.z, w < 2 ? c.frontAfter : c.rearAfter) << w;
      EXPECT_FLOAT_EQ(v->staticZ[w], w < 2 ? c.front : c.rear) << "as the file gives it, wheel " << w;
    }
  }
  // Version 3 and later keep the wheels where the file puts them.
  auto base = freshTruck();
  fillTruck(*base);
  // Only staticZ is changed, because that is the z the writer puts in the file. The 16 ft between
  // the axles would be shortened in version 1 or 2.
  for (int w = 0; w < 4; ++w) base->staticZ[w] = w < 2 ? 8.0f : -8.0f;
  auto v = freshTruck();
  ASSERT_TRUE(readFromText(writeToText(*base), *v));
  EXPECT_EQ(v->faxle.rtire.static_bpos.z, 8.0f);
  EXPECT_EQ(v->raxle.ltire.static_bpos.z, -8.0f);
}

// The text names other textures and offsets, so the expected values can only come from the special
// case for this file name.
TEST_F(TruckFile, AmtTruckGetsItsFixedAxleBarsInAnyCase) {
  auto base = freshTruck();
  fillTruck(*base);
  const std::string text = writeToText(*base);
  for (const char* name : {"AMT.TRK", "amt.trk", "Amt.Trk"}) {
    SCOPED_TRACE(name);
    auto v = freshTruck(name);
    ASSERT_TRUE(readFromText(text, *v));
    EXPECT_STREQ(v->shockTextureName, "shock2.tif");
    EXPECT_STREQ(v->barTextureName, "axlebar2.tif");
    EXPECT_EQ(v->axlebarOffset.x, 1.3f);
    EXPECT_EQ(v->driveshaftPos.y, 0.6f);
  }
  // The whole file name has to match; one that merely begins with amt keeps what its file says.
  auto other = freshTruck("amt2.trk");
  ASSERT_TRUE(readFromText(text, *other));
  EXPECT_STREQ(other->shockTextureName, "S.RAW");
}

TEST_F(TruckFile, DerivedValues) {
  auto base = freshTruck();
  fillTruck(*base);
  // Zero in these three makes the reader work them out from the wheels. The front track then comes
  // out as 3.25 + 3.25 = 6.5 and not the 6.25 that fillTruck had set.
  base->truckWheelbase = base->truckFrontTrack = base->truckRearTrack = 0.0f;
  std::string text = writeToText(*base);
  // No light section: the four default lights.
  const size_t lights = text.find("Number of Lights\n");
  const size_t parts = text.find("numStockParts\n");
  // Joins the text before the light section to the text from the stock parts on, so even the count
  // line is gone. That gives the default lights, unlike a count line that cannot be read, which
  // gives none.
  text = text.substr(0, lights) + text.substr(parts);
  auto v = freshTruck();
  std::string error;
  ASSERT_TRUE(readFromText(text, *v, &error)) << error;
  EXPECT_FLOAT_EQ(v->truckWheelbase, 10.5f);  // 5.5 - -5
  EXPECT_FLOAT_EQ(v->truckFrontTrack, 6.5f);
  EXPECT_FLOAT_EQ(v->truckRearTrack, 6.5f);
  EXPECT_EQ(v->faxle.pivotY, 1.5f);
  EXPECT_EQ(v->raxle.pivotZ, -5.0f);
  // The final ratio is the product of final drive, low transfer ratio and axle ratio: 1.25 * 2.5 *
  // 4.5 = 14.0625.
  EXPECT_FLOAT_EQ(v->xm.finalRatio, 1.25f * 2.5f * 4.5f);
  EXPECT_EQ(v->xm.finalDriveStock, 1.25f);
  ASSERT_EQ(v->numberOfLights, 4);
  EXPECT_EQ(v->lights[0].type, kTruckLightHead);
  EXPECT_EQ(v->lights[3].type, kTruckLightBrake);
  // The default lights are placed from the truck's own hull points, so they depend on those points
  // having been read first.
  EXPECT_FLOAT_EQ(v->lights[2].designPos.y, v->ownScrapePoints[11].y + 1.8f);
  EXPECT_STREQ(v->lights[1].sourceBitmap.name, "lgtsrcw1.raw");
  // Body model names fall back to the most detailed one when a level's file is missing.
  EXPECT_STREQ(v->bodyModelName[2], "RT.bin");
  EXPECT_STREQ(v->bodyModelName[0], "RT.bin");
  // The left-hand name is the base name rtwheel with l.bin added, which is why the letter l
  // appears twice.
  EXPECT_STREQ(v->tireModelNameL[1], "rtwheell.bin");
}

}  // namespace
