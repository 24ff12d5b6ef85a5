// The career's truck-type menu answering scripted keys: a stock truck
// chosen from the sorted list under its heading, a cancelled stock list or
// a career choice without career trucks leaving the earlier truck type,
// "Custom truck" changing nothing; the showroom's dealer refusing a ninth
// career truck; the range resets.
#include "race/career_menus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "race/one_profile.h"
#include "race/race.h"
#include "ui/editor_fixture.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// Three trucks listed in the order Zebra, Alder, Mesa; one default profile
// whose stock truck is Zebra (list index 0).
class CareerMenus : public EditorBench {
 protected:
  void SetUp() override {
    EditorBench::SetUp();
    gRace.truckCount = 3;
    const char* names[] = {"Zebra", "Alder", "Mesa"};
    for (int i = 0; i < 3; ++i) {
      gRace.trucks[i] = STruckInfo{};
      std::strcpy(gRace.trucks[i].name, names[i]);
      std::snprintf(gRace.trucks[i].fileName, sizeof gRace.trucks[i].fileName, "t%d.trk", i);
      gRace.trucks[i].colourCount = 1;
      gRace.trucks[i].maxHP = 200.0f + 100.0f * float(i);
      gRace.trucks[i].weight = 4000;
    }
    startOneDefaultProfile();
    gRace.setMyTruckType(0, 0);
    gRace.setMyTruck(0, 0);
  }
  void TearDown() override {
    clearProfilesAndTrucks();
    EditorBench::TearDown();
  }
  int timesDrawn(const std::string& text) {
    int n = 0;
    for (const RecordingQueue::Drawn& d : queue->drawn) n += d.text == text;
    return n;
  }
  // The y of the first drawing of a text, -1 when it was not drawn.
  int drawnAt(const std::string& text) {
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text == text) return d.y;
    return -1;
  }

  CleanSituation clean;
};

TEST_F(CareerMenus, StockTruckFromTheSortedListUnderItsHeading) {
  chooseRow(0);      // "Stock truck", the current type
  press(kGreyUp);    // from Zebra (the current stock truck, last by name) up to Mesa
  answer("\r");
  back();            // the type list again: closed
  truckTypeMenu(0);
  EXPECT_EQ(gRace.getMyTruckType(0), 0);
  EXPECT_EQ(gRace.getMyTruck(0, -1, 0), 2) << "Mesa";
  // The heading above the rows, the rows by name.
  EXPECT_NE(drawnAt("Name"), -1);
  EXPECT_LT(drawnAt("Name"), drawnAt("Alder"));
  EXPECT_LT(drawnAt("Alder"), drawnAt("Mesa"));
  EXPECT_LT(drawnAt("Mesa"), drawnAt("Zebra"));
  EXPECT_FALSE(scriptOverrun);
}

TEST_F(CareerMenus, CancellingTheStockListKeepsTheEarlierType) {
  gRace.setMyTruckType(0, 1);  // career (the type list preselects it)
  press(kGreyUp);
  answer("\r");     // "Stock truck"
  back();            // the stock list cancelled
  back();            // the type list closed
  truckTypeMenu(0);
  EXPECT_TRUE(wasDrawn("Select Stock Truck"));
  EXPECT_EQ(gRace.getMyTruckType(0), 1);
  EXPECT_EQ(gRace.getMyTruck(0, -1, 0), 0);
  EXPECT_FALSE(scriptOverrun);
}

TEST_F(CareerMenus, CareerTruckWithoutCareerTrucksIsRefusedAndKeepsTheType) {
  chooseRow(1);      // "Career truck"
  answer(" ");       // the message
  back();
  truckTypeMenu(0);
  EXPECT_TRUE(wasDrawn("You don't have any career trucks"));
  EXPECT_FALSE(wasDrawn("Select Career Truck"));
  EXPECT_EQ(gRace.getMyTruckType(0), 0);
  EXPECT_FALSE(scriptOverrun);
}

TEST_F(CareerMenus, CustomTruckChangesNothingAndListsTheTypesAgain) {
  chooseRow(2);      // "Custom truck"
  then([this] { queue->drawn.clear(); });
  back();
  truckTypeMenu(0);
  EXPECT_TRUE(wasDrawn("Select Truck Type")) << "the list came again";
  EXPECT_EQ(gRace.getMyTruckType(0), 0);
  EXPECT_EQ(gRace.getMyTruck(0, -1, 0), 0);
  EXPECT_FALSE(scriptOverrun);
}

TEST_F(CareerMenus, DealerRefusesANinthCareerTruck) {
  gRace.setMyTruckType(0, 1);
  gRace.setMyTruckCount(0, 1, 8);
  answer(" ");
  buyTruckMenu();
  bool told = false;
  for (const RecordingQueue::Drawn& d : queue->drawn) told = told || d.text.find("maximum number of career") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_FALSE(wasDrawn("Select Truck"));
  EXPECT_EQ(gRace.getMyTruckCount(0, 1), 8);
  EXPECT_FALSE(scriptOverrun);
}

TEST(CareerMenuRanges, OutsideValuesBecomeTheLowEnd) {
  const struct {
    int value, low, high, result;
  } kInts[] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 2, 10, 2}, {10, 2, 10, 10}, {2, 2, 10, 2}};
  for (const auto& c : kInts) {
    SCOPED_TRACE(c.value);
    int v = c.value;
    resetIfOutside(v, c.low, c.high);
    EXPECT_EQ(v, c.result);
  }
  float f = 1.5f;
  resetIfOutsideF(f, 0.0f, 1.0f);
  EXPECT_EQ(f, 0.0f);
  f = 0.25f;
  resetIfOutsideF(f, 0.0f, 1.0f);
  EXPECT_EQ(f, 0.25f);
  f = std::nanf("");
  resetIfOutsideF(f, 0.5f, 1.0f);
  EXPECT_EQ(f, 0.5f) << "not a number is outside every range";
}

}  // namespace
