/*
 * Checks how a truck's models and lights are set up: which body parts show at each detail level,
 * where fog lights and default lights are placed, and which lens role each light fills. Every test
 * builds its own CVehicle, writes the models, lights or counts it needs straight into the fields,
 * calls the function under test and reads the same fields back. Expected values are worked out
 * from those inputs.
 */
#include "sim/truck_models.h"

#include <gtest/gtest.h>

#include "render/model_3d.h"
#include "render/simple_model.h"
#include "sim/vehicle.h"

namespace {

// Adds a part named name: a box between lo and hi (its eight corners).
void addBox(C3DModel& model, const char* name, const CVector& lo, const CVector& hi) {
  // addPart gives the index of the new part in parts. The part gets eight vertices in one list and
  // no triangles, so only its corners can matter to the code under test. The bits of i pick the
  // corner: i = 5 is hi.x, lo.y, hi.z.
  CSimpleModel& part = *model.parts[model.addPart(name)];
  part.resize(8, 1, 0);
  SVertex* p = part.getVertexList(0);
  for (int i = 0; i < 8; ++i) p[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 0, 0, 0, 0, 0};
  part.geometryChanged();
}

TEST(TruckModels, ShownBodyPartsByDetailLevel) {
  CVehicle truck;
  const char* const names[] = {"BODY", "BODYL", "COCKPIT", "GLASSI", "SKID", "LIGHTHL", "bumperf"};
  for (int level = 0; level < 3; ++level) {
    truck.truckModels[level] = new C3DModel;
    for (const char* name : names) addBox(*truck.truckModels[level], name, CVector(), CVector(1, 1, 1));
  }
  showTruckBodyParts(&truck);
  // Shown at levels 0, 1, 2.
  const int expected[7][3] = {{0, 1, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 1, 1}};
  // The table has a row per part and a column per level, and visible[i] follows the order in which
  // names were added. BODYL stands in for BODY at level 0 only.
  for (int level = 0; level < 3; ++level)
    for (int i = 0; i < 7; ++i) EXPECT_EQ(truck.truckModels[level]->visible[i], expected[i][level]) << names[i] << level;
  // Runs on the truck as the call above left it, so it must turn hidden parts back on: BODY at
  // level 0, BODYL at 1 and 2, SKID at all three. COCKPIT and GLASSI still show only at level 2,
  // and LIGHTHL nowhere.
  showAllTruckParts(&truck);
  const int all[7][3] = {{1, 1, 1}, {1, 1, 1}, {0, 0, 1}, {0, 0, 1}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}};
  for (int level = 0; level < 3; ++level)
    for (int i = 0; i < 7; ++i) EXPECT_EQ(truck.truckModels[level]->visible[i], all[i][level]) << names[i] << level;
}

TEST(TruckModels, FogLightsByTheShapeOfTheirFrontFace) {
  struct Case {
    float width, height;
    const char* bitmap;
  };
  for (const Case& c : {Case{0.3f, 0.2f, "FogS.raw"}, Case{0.2f, 0.2f, "FogR.raw"}}) {
    SCOPED_TRACE(c.bitmap);
    CVehicle truck;
    // Two lights already counted put the new one at index 2.
    truck.numberOfLights = 2;
    truck.truckModels[2] = new C3DModel;
    addBox(*truck.truckModels[2], "FOGB1", CVector(1.0f, 1.0f, 7.0f), CVector(1.0f + c.width, 1.0f + c.height, 7.5f));
    addFogLight(&truck, "FOGB1");
    addFogLight(&truck, "FOGB9");  // no such part: no light
    ASSERT_EQ(truck.numberOfLights, 3);
    const truckLightStruct& l = truck.lights[2];
    EXPECT_EQ(l.type, kTruckLightHead2);
    EXPECT_STREQ(l.sourceBitmap.name, c.bitmap);
    EXPECT_STREQ(l.coneTexture.name, "");
    // The light sits at the middle of the face and 0.01 ahead of its front at z 7.5. For the 0.3
    // wide box that is x 1.15, with a radius of 0.15 x 1.5 = 0.225.
    EXPECT_FLOAT_EQ(l.designPos.x, 1.0f + c.width / 2.0f);
    EXPECT_FLOAT_EQ(l.designPos.z, 7.51f);
    EXPECT_FLOAT_EQ(l.bitmapRadius, c.width / 2.0f * 1.5f);
  }
}

TEST(TruckModels, DefaultLightsFromTheScrapePoints) {
  CVehicle truck;
  truck.setDefaults();
  setDefaultTruckLights(&truck);
  ASSERT_EQ(truck.numberOfLights, 4);
  const CVector* s = truck.ownScrapePoints;
  EXPECT_FLOAT_EQ(truck.lights[0].designPos.x, s[3].x + 0.7f);
  EXPECT_FLOAT_EQ(truck.lights[1].designPos.y, s[4].y - 0.7f);
  EXPECT_FLOAT_EQ(truck.lights[3].designPos.x, s[12].x - 0.2f);
  // In radians, about 195 degrees: 15 past straight back.
  EXPECT_FLOAT_EQ(truck.lights[2].designHeading, 3.403392f);
  EXPECT_FLOAT_EQ(truck.lights[0].pitch, -10.0f * 3.14159265f / 180.0f);
  EXPECT_EQ(truck.lights[0].coneLength, 75.0f);
  EXPECT_EQ(truck.lights[2].coneLength, 0.0f);
  EXPECT_STREQ(truck.lights[3].sourceBitmap.name, "lgtsrcr1.raw");
  EXPECT_EQ(truck.lights[1].pos.z, truck.lights[1].designPos.z);
}

// Each light goes to the lens role its type and side give it; a role that no
// light fills stays empty, and a later light of a role replaces an earlier.
TEST(TruckLightRoles, SortedByTypeAndSide) {
  struct Case {
    int type;
    float x;
    int role;  // -1: no role
  };
  // A brake light less than 0.1 from the middle takes the centre role; at exactly 0.1 it already
  // counts as a side light. Head lights have no centre role, so x = 0 falls to role 4.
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
  // The last record must still be reached when the count is cut down to the array size.
  truck.lights[kMaxTruckLights - 1].type = kTruckLightReverse;
  truck.lights[kMaxTruckLights - 1].designPos.x = 1.0f;
  assignLightRoles(&truck);
  EXPECT_EQ(truck.lightRole[6], &truck.lights[kMaxTruckLights - 1]);
  // A negative count means no lights, yet the roles filled by the call before are still cleared.
  truck.numberOfLights = -4;
  assignLightRoles(&truck);
  for (const truckLightStruct* role : truck.lightRole) EXPECT_EQ(role, nullptr);
}

}  // namespace
