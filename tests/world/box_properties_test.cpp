/*
 * Checks the global gBoxProperties, which hands out property sets found by name or made
 * anonymously, and simulation records lent from a fixed pool. Both kinds live in that one object,
 * so a set or record taken in one test would shift the counts and pointers of the next unless it
 * is emptied in between. Overfull tables and a foreign pointer end the process with code 1, so
 * those cases run as death tests. The last two tests check which fields of a record the
 * initialising and reset functions touch.
 */
#include "world/box_properties.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ::testing::ExitedWithCode;

// Resets on both sides of a test: before, so absolute counts such as namedCount hold, and after,
// so other tests in the same binary start from empty tables.
class BoxProperties : public ::testing::Test {
 protected:
  BoxProperties() { reset(); }
  ~BoxProperties() override { reset(); }
  static void reset() {
    gBoxProperties.resetPool();
    gBoxProperties.resetProperties();
  }
};

TEST_F(BoxProperties, NamedSetsAreSharedWithoutRegardToCase) {
  propsStruct* a = gBoxProperties.getProperties("fence.smf");
  propsStruct* b = gBoxProperties.getProperties("FENCE.SMF");
  propsStruct* c = gBoxProperties.getProperties("gate.smf");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Two, not three: the upper-case lookup found the existing fence set and added nothing.
  EXPECT_EQ(gBoxProperties.namedCount, 2);
  // Anonymous sets are one per call.
  propsStruct* first = gBoxProperties.getProperties(nullptr);
  EXPECT_NE(first, gBoxProperties.getProperties(nullptr));
  EXPECT_EQ(gBoxProperties.anonymousCount, 2);
  // A name is kept to its 15 characters, so the long form finds the same set.
  EXPECT_EQ(gBoxProperties.getProperties("abcdefghijklmnopqrst"), gBoxProperties.getProperties("ABCDEFGHIJKLMNO"));
}

TEST_F(BoxProperties, TablesHoldOneLessThanTheirSize) {
  // The names run from model0 to model126, at most 8 characters, so the cut at 15 can't merge two
  // of them.
  for (int i = 0; i < 127; ++i) gBoxProperties.getProperties(("model" + std::to_string(i)).c_str());
  EXPECT_EQ(gBoxProperties.namedCount, 127);
  for (int i = 0; i < 999; ++i) gBoxProperties.getProperties(nullptr);
  EXPECT_EQ(gBoxProperties.anonymousCount, 999);
  // In this style the child process runs the test again from its start, so it fills both tables
  // itself before it reaches the failing call.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(gBoxProperties.getProperties("one.more"), ExitedWithCode(1),
              "CBoxPropertiesManager::getProperties - We have wrapped on : one.more");
  EXPECT_EXIT(gBoxProperties.getProperties(nullptr), ExitedWithCode(1),
              "CBoxPropertiesManager::getProperties - We have wrapped");
}

TEST_F(BoxProperties, ResetClearsEverySet) {
  propsStruct* set = gBoxProperties.getProperties("tank.smf");
  set->boundRadius = 3.0f;
  set->size = CVector(1, 2, 3);
  set->soundEffectWavName[0] = 'x';
  set->ownedByObject = 1;
  // Null stands for a lost pointer: the reset has to aim it at the set's own scrape array again,
  // not merely zero it.
  set->scrapePoints = nullptr;
  gBoxProperties.resetProperties();
  EXPECT_EQ(gBoxProperties.namedCount, 0);
  EXPECT_EQ(set->boundRadius, 0.0f);
  EXPECT_EQ(set->size, CVector());
  EXPECT_EQ(set->soundEffectWavName[0], 0);
  EXPECT_EQ(set->ownedByObject, 0);
  EXPECT_EQ(set->scrapePoints, set->scrape);
}

TEST_F(BoxProperties, ThePoolLendsRecordsOneToThirtySevenThenTheIdleOne) {
  simDataStruct* idle = gBoxProperties.idleRecord();
  // Argument 1 takes nothing from the pool, as the 137 loans that follow show.
  EXPECT_EQ(gBoxProperties.allocSimData(1), idle);
  simDataStruct* records[137];
  for (int i = 0; i < 137; ++i) {
    records[i] = gBoxProperties.allocSimData(0);
    ASSERT_EQ(records[i], &gBoxProperties.simData[i + 1]);
  }
  EXPECT_EQ(gBoxProperties.allocSimData(0), idle);
  // A given-back record keeps its contents until it is lent again, cleared.
  records[40]->wvel = CVector(3, 0, 0);
  gBoxProperties.releaseSimData(records[40]);
  EXPECT_EQ(records[40]->wvel, CVector(3, 0, 0));
  // With the other 136 records still out, the one just given back is the only candidate.
  EXPECT_EQ(gBoxProperties.allocSimData(0), records[40]);
  EXPECT_EQ(records[40]->wvel, CVector());
  gBoxProperties.releaseSimData(idle);  // ignored
  EXPECT_EQ(gBoxProperties.simDataInUse[0], 1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  simDataStruct outside;
  EXPECT_EXIT(gBoxProperties.releaseSimData(&outside), ExitedWithCode(1),
              "CBoxPropertiesManager::releaseSimData - Invalid sim data pointer");
}

// The fields get different non-zero values, so a kept field can be told from a cleared one.
TEST_F(BoxProperties, InitialisingARecordKeepsTheAccelerationsAndFirstWord) {
  simDataStruct record;
  record.wvel = record.bvel = record.rates = record.extForce = record.extTorque = CVector(1, 1, 1);
  record.bacc = CVector(2, 2, 2);
  record.rateDot = CVector(3, 3, 3);
  record.groundContacts = 4;
  for (int& w : record.contactWork) w = 5;
  record.contactPoints = nullptr;
  for (simDataScrape& s : record.scrape) {
    s.point = CVector(6, 6, 6);
    s.normal = CVector(1, 0, 0);
    s.height = 2.0f;
    s.contactWord = 7;
  }
  CBoxPropertiesManager::initSimData(&record);
  EXPECT_EQ(record.wvel, CVector());
  EXPECT_EQ(record.rates, CVector());
  EXPECT_EQ(record.extTorque, CVector());
  EXPECT_EQ(record.groundContacts, 0);
  EXPECT_EQ(record.bacc, CVector(2, 2, 2));
  EXPECT_EQ(record.rateDot, CVector(3, 3, 3));
  EXPECT_EQ(record.contactWork[0], 5);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(record.contactWork[i], 0);
  EXPECT_EQ(record.contactPoints, record.scrape);
  for (const simDataScrape& s : record.scrape) {
    EXPECT_EQ(s.normal, CVector(0, 1, 0));
    EXPECT_EQ(s.height, kNoContactHeight);
    EXPECT_EQ(s.point, CVector(6, 6, 6));
    EXPECT_EQ(s.contactWord, 7);
  }
}

TEST_F(BoxProperties, TheVehicleResetGivesSeventeenRecordsOnlyToAListOfSeventeen) {
  // Places the longer contact list directly behind the record, with contactPoints aimed at it
  // instead of at the record's own nine.
  struct SVehicleRecords {
    simDataStruct record;
    simDataScrape contacts[kVehicleContactCount];
  } v;
  for (simDataScrape& s : v.contacts) s.height = 1.0f;
  v.record.contactPoints = v.contacts;
  CBoxPropertiesManager::resetSimData(&v.record);
  EXPECT_EQ(v.record.contactPoints, v.contacts);
  for (const simDataScrape& s : v.contacts) EXPECT_EQ(s.height, kNoContactHeight);

  // A pooled record has nine: the reset stops there and its neighbour is untouched.
  simDataStruct* a = gBoxProperties.allocSimData(0);
  // Lent straight after a, so b is the next record in the pool and would be hit by a reset running
  // past a's contacts.
  simDataStruct* b = gBoxProperties.allocSimData(0);
  b->wvel = CVector(9, 9, 9);
  CBoxPropertiesManager::resetSimData(a);
  EXPECT_EQ(b->wvel, CVector(9, 9, 9));
}

}  // namespace
