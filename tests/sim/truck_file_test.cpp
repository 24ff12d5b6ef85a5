#include "sim/truck_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/io/streams.h"
#include "sim/vehicle.h"

namespace {

// Each light goes to the lens role its type and side give it; a role that no
// light fills stays empty, and a later light of a role replaces an earlier.
TEST(TruckLightRoles, SortedByTypeAndSide) {
  struct Case {
    int type;
    float x;
    int role;  // -1: no role
  };
  const Case cases[] = {
      {kTruckLightBrake, 0.0f, 0},   {kTruckLightBrake, 0.09f, 0},   {kTruckLightBrake, -0.09f, 0},
      {kTruckLightBrake, -0.1f, 1},  {kTruckLightBrake, -2.0f, 1},   {kTruckLightBrake, 0.1f, 2},
      {kTruckLightBrake, 2.0f, 2},   {kTruckLightHead, -2.5f, 3},    {kTruckLightHead, 2.5f, 4},
      {kTruckLightHead, 0.0f, 4},    {kTruckLightReverse, -1.0f, 5}, {kTruckLightReverse, 1.0f, 6},
      {kTruckLightTail, -1.0f, -1},  {kTruckLightHead2, 1.0f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " x " << c.x);
    CVehicle truck;
    truck.numberOfLights = 1;
    truck.lights[0].type = c.type;
    truck.lights[0].designPos = CVector(c.x, 2.0f, 7.0f);
    for (truckLightStruct*& role : truck.lightRole) role = &truck.lights[5];  // stale roles are cleared
    assignLightRoles(&truck);
    for (int r = 0; r < 7; ++r) EXPECT_EQ(truck.lightRole[r], r == c.role ? &truck.lights[0] : nullptr) << "role " << r;
  }
}

TEST(TruckLightRoles, LaterLightWinsAndTheCountIsBounded) {
  CVehicle truck;
  truck.numberOfLights = 3;
  truck.lights[0].type = truck.lights[2].type = kTruckLightHead;
  truck.lights[0].designPos.x = truck.lights[2].designPos.x = -2.0f;
  truck.lights[1].type = kTruckLightBrake;
  assignLightRoles(&truck);
  EXPECT_EQ(truck.lightRole[3], &truck.lights[2]);
  EXPECT_EQ(truck.lightRole[0], &truck.lights[1]);

  // A count past the record array reads no further than its last light.
  truck.numberOfLights = 1000;
  truck.lights[kMaxTruckLights - 1].type = kTruckLightReverse;
  truck.lights[kMaxTruckLights - 1].designPos.x = 1.0f;
  assignLightRoles(&truck);
  EXPECT_EQ(truck.lightRole[6], &truck.lights[kMaxTruckLights - 1]);
  truck.numberOfLights = -4;
  assignLightRoles(&truck);
  for (const truckLightStruct* role : truck.lightRole) EXPECT_EQ(role, nullptr);
}

// The least truck file, up to its antenna line; the lights section follows.
const char kTruckHead[] =
    "version\n3\ntruckModel\nLamp Truck\n"
    "bodyModelLow,bodyModelMid,bodyModelHigh\nl.smf,m.smf,h.smf\n"
    "wheels\nw.smf,w.smf,w.smf,w.smf,w.smf,w.smf\n"
    "axleModelName,barTextureName,bodyDirtTexture\n,,\n"
    "wheel dirt\n,,,,,\n"
    "frontSuspType,rearSuspType,tireModelScale\n1,1,1\n"
    "wheels\n3,1.4,5,1.4,1\n-3,1.4,5,1.4,1\n3,1.4,-5,1.4,1\n-3,1.4,-5,1.4,1\n"
    "driverHead x,y,z\n-1,3,0\nantenna x,y,z,installed\n0,0,0,0\n";

// One light's six label-and-value pairs.
std::string lightLines(int n, const char* type, const char* place, const char* angles, const char* cone,
                       const char* source, const char* blink) {
  const std::string i = std::to_string(n);
  return "Light " + i + " type\n" + type + "\nLight " + i + " pos\n" + place + "\nLight " + i + " heading\n" +
         angles + "\nLight " + i + " cone\n" + cone + "\nLight " + i + " source\n" + source + "\nLight " + i +
         " ms\n" + blink + "\n";
}

bool readTruck(const std::string& text, CVehicle& truck, std::string& error) {
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  char message[300] = "";
  const bool ok = readTruckDefinition(&truck, &in, message, sizeof message);
  error = message;
  return ok;
}

// A truck's lights as the file gives them: type, place and glow radius,
// angles and spin, cone and source textures ("NULL.RAW" none), blink
// phases; the current place and angles start at the design ones.
TEST(TruckFileLights, ReadsEveryFieldOfEachLight) {
  const std::string text = std::string(kTruckHead) + "Number of Lights\n2\n" +
                           lightLines(0, "0", "-2.1,2.6,8.2,1.25", "0.1,-0.17,0", "75,0.7,11,lgtcnew1.raw",
                                      "lgtsrcw1.raw", "0,0") +
                           lightLines(1, "1", "2.5,2.6,-8.2,0.8", "3.14,0,2.5", "0,0,0,NULL.RAW", "null.raw", "400,600");
  CVehicle truck;
  truck.numberOfLights = 9;
  truck.lights[5].type = kTruckLightReverse;  // stale: cleared by the read
  std::string error;
  ASSERT_TRUE(readTruck(text, truck, error)) << error;
  ASSERT_EQ(truck.numberOfLights, 2);
  const truckLightStruct& head = truck.lights[0];
  EXPECT_EQ(head.type, kTruckLightHead);
  EXPECT_FLOAT_EQ(head.designPos.x, -2.1f);
  EXPECT_FLOAT_EQ(head.designPos.z, 8.2f);
  EXPECT_FLOAT_EQ(head.bitmapRadius, 1.25f);
  EXPECT_FLOAT_EQ(head.designHeading, 0.1f);
  EXPECT_FLOAT_EQ(head.designPitch, -0.17f);
  EXPECT_FLOAT_EQ(head.coneLength, 75.0f);
  EXPECT_FLOAT_EQ(head.coneBaseRadius, 0.7f);
  EXPECT_FLOAT_EQ(head.coneRimRadius, 11.0f);
  EXPECT_STREQ(head.coneTexture.name, "lgtcnew1.raw");
  EXPECT_STREQ(head.sourceBitmap.name, "lgtsrcw1.raw");
  EXPECT_FLOAT_EQ(head.pos.y, 2.6f);
  EXPECT_FLOAT_EQ(head.heading, 0.1f);
  EXPECT_FLOAT_EQ(head.pitch, -0.17f);
  const truckLightStruct& brake = truck.lights[1];
  EXPECT_EQ(brake.type, kTruckLightBrake);
  EXPECT_FLOAT_EQ(brake.headingSpinSpeed, 2.5f);
  EXPECT_EQ(brake.coneTexture.name[0], 0);
  EXPECT_EQ(brake.sourceBitmap.name[0], 0);
  EXPECT_EQ(brake.msOn, 400);
  EXPECT_EQ(brake.msOff, 600);
  EXPECT_EQ(truck.lights[5].type, 0);

  // Without the section the truck has no lights.
  ASSERT_TRUE(readTruck(kTruckHead, truck, error)) << error;
  EXPECT_EQ(truck.numberOfLights, 0);
  EXPECT_EQ(truck.lights[0].sourceBitmap.name[0], 0);
}

// The writer's lights read back the same, and 14 lights (the most) fit.
TEST(TruckFileLights, WrittenLightsReadBack) {
  CVehicle truck;
  std::string error;
  ASSERT_TRUE(readTruck(kTruckHead, truck, error)) << error;
  truck.numberOfLights = kMaxTruckLights;
  for (int i = 0; i < kMaxTruckLights; ++i) {
    truckLightStruct& l = truck.lights[i];
    l.type = i % 2 ? kTruckLightBrake : kTruckLightHead;
    l.designPos = CVector(float(i) - 7.0f, 2.5f, i % 2 ? -8.0f : 8.0f);
    l.bitmapRadius = 0.5f + float(i) * 0.25f;
    l.designHeading = i % 2 ? 3.25f : 0.0f;
    l.msOn = i * 100;
    l.msOff = i % 3 ? i * 50 : 0;
    if (i % 2 == 0) std::strcpy(l.sourceBitmap.name, "lgtsrcw1.raw");
  }
  CVehicle copy;
  COutStreamMemory out;
  ASSERT_TRUE(writeTruckDefinition(truck, &out));
  const std::string text(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
  ASSERT_TRUE(readTruck(text, copy, error)) << error;
  ASSERT_EQ(copy.numberOfLights, kMaxTruckLights);
  for (int i = 0; i < kMaxTruckLights; ++i) {
    SCOPED_TRACE(i);
    const truckLightStruct &a = truck.lights[i], &b = copy.lights[i];
    EXPECT_EQ(b.type, a.type);
    EXPECT_FLOAT_EQ(b.designPos.x, a.designPos.x);
    EXPECT_FLOAT_EQ(b.bitmapRadius, a.bitmapRadius);
    EXPECT_FLOAT_EQ(b.designHeading, a.designHeading);
    EXPECT_EQ(b.msOn, a.msOn);
    EXPECT_EQ(b.msOff, a.msOff);
    EXPECT_STREQ(b.sourceBitmap.name, a.sourceBitmap.name);
  }
}

// A lights section that cannot be right is refused with its reason: too
// many lights, a negative count, blink phases that would divide by zero or
// run backwards, a texture name that is a path, a number that is no number.
TEST(TruckFileLights, RefusesBadSections) {
  const std::string good = lightLines(0, "0", "0,2,8,1", "0,0,0", "0,0,0,NULL.RAW", "lgtsrcw1.raw", "0,0");
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += good;
  struct Case {
    std::string section;
    const char* message;
  };
  const Case cases[] = {
      {"Number of Lights\n15\n" + fifteen, "Too many lights on Lamp Truck!  Max = 14."},
      {"Number of Lights\n-1\n", "bad light count"},
      {"Number of Lights\n1\n" + lightLines(0, "0", "0,2,8,1", "0,0,0", "0,0,0,NULL.RAW", "a.raw", "0,500"),
       "bad light blink times"},
      {"Number of Lights\n1\n" + lightLines(0, "0", "0,2,8,1", "0,0,0", "0,0,0,NULL.RAW", "a.raw", "-5,0"),
       "bad light blink times"},
      {"Number of Lights\n1\n" + lightLines(0, "0", "0,2,8,1", "0,0,0", "0,0,0,NULL.RAW", "a.raw", "100,-100"),
       "bad light blink times"},
      {"Number of Lights\n1\n" + lightLines(0, "0", "0,2,8,1", "0,0,0", "0,0,0,NULL.RAW", "../x.raw", "0,0"),
       "Bad light texture name"},
      {"Number of Lights\n1\n" + lightLines(0, "0", "0,2,nan,1", "0,0,0", "0,0,0,NULL.RAW", "a.raw", "0,0"),
       "bad light"},
      {"Number of Lights\n2\n" + good, "bad light"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CVehicle truck;
    std::string error;
    EXPECT_FALSE(readTruck(std::string(kTruckHead) + c.section, truck, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // Fourteen are the most a truck carries; a blinking light with an on phase is fine.
  std::string fourteen;
  for (int i = 0; i < 14; ++i) fourteen += good;
  CVehicle truck;
  std::string error;
  EXPECT_TRUE(readTruck(std::string(kTruckHead) + "Number of Lights\n14\n" + fourteen, truck, error)) << error;
  EXPECT_EQ(truck.numberOfLights, 14);
}

}  // namespace
