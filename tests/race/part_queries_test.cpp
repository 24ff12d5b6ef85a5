/*
 * Sets up a small parts catalogue and one player's truck, then asks the part queries what is
 * owned, installed, missing, clashing or usable. Each test writes requirement and clash lines into
 * the global catalogue and replaces the truck's entries, and the queries read both through gRace
 * and gPartsCatalogue. The order of the entries matters, because some queries take an entry's
 * position and the listed results are compared in order.
 */
#include "race/part_queries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>

#include "race/one_profile.h"
#include "race/race.h"
#include "render/binary_model.h"
#include "render/model_3d.h"
#include "sim/truck_models.h"
#include "ui/str_list.h"

namespace {

// These values index the catalogue and must keep the order of the codes in the fixture's
// constructor. The base part takes index 0, so none of the parts the tests link to each other has
// that number.
enum { kPartBase, kPartA, kPartB, kPartC, kPartP, kPartX, kPartCount };

// Six catalogue parts on one truck; each case sets the truck's part
// entries and the parts' prerequisite and incompatible lines.
class PartQueries : public ::testing::Test {
 protected:
  // The catalogue is global, so it is cleared for each test; otherwise requirement lines from an
  // earlier test would still apply. The codes must be in place before a test parses a line,
  // because the lines name parts by code.
  PartQueries() {
    gPartsCatalogue.clear();
    gPartsCatalogue.partCount = kPartCount;
    const char* codes[] = {"BASE", "A", "B", "C", "P", "X"};
    for (int i = 0; i < kPartCount; ++i) std::strcpy(gPartsCatalogue.parts[i].code, codes[i]);
    gRace.truckCount = 2;
    for (int i = 0; i < 2; ++i) {
      gRace.trucks[i] = STruckInfo{};
      std::strcpy(gRace.trucks[i].fileName, i == 0 ? "frsc43.trk" : "other.trk");
      gRace.trucks[i].colourCount = 1;
    }
    startOneDefaultProfile();
  }
  ~PartQueries() override { clearProfilesAndTrucks(); }
  // The current truck's entries: part and installed flag.
  void entries(std::initializer_list<SProfilePart> list) {
    // Replaces the whole list and keeps the given order, duplicates included.
    SProfileTruck& t = gRace.myTruck(0);
    t.partCount = 0;
    for (const SProfilePart& e : list) {
      t.parts[t.partCount][0] = e.part;
      t.parts[t.partCount][1] = e.installed;
      ++t.partCount;
    }
  }
  // A failed ASSERT leaves only this helper; the calling test runs on.
  void needs(int part, const char* line) {
    ASSERT_TRUE(parsePartPrerequisites(gPartsCatalogue, gPartsCatalogue.parts[part], line));
  }
  static std::string listed(const CStrList& list) {
    std::string s;
    for (int i = 0; i < list.getCount(); ++i) s += std::string(i ? " " : "") + list.get(i);
    return s;
  }
};

TEST_F(PartQueries, OwnedAndInstalledSetsComeFromTheEntries) {
  // A stands here twice, first uninstalled and then installed. The installed list takes in the
  // second entry and so counts 2, while both list calls return 3, the number of entries.
  entries({{kPartA, 0}, {kPartB, 1}, {kPartA, 1}});
  int parts[kMaxParts], count = -1;
  EXPECT_EQ(listInstalledParts(gRace, parts, count), 3);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(parts[0], kPartB);
  EXPECT_EQ(listOwnedParts(gRace, parts, count), 3);
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(isPartOwned(gRace, kPartA));
  EXPECT_FALSE(isPartInstalled(gRace, kPartA)) << "the first entry of A decides";
  EXPECT_TRUE(isPartInstalled(gRace, kPartB));
  EXPECT_FALSE(isPartOwned(gRace, kPartC));

  // P needs A: owned (not installed) A counts only for the owned test.
  needs(kPartP, "A");
  entries({{kPartA, 0}});
  EXPECT_FALSE(lacksOwnedPrerequisites(gRace, kPartP));
  EXPECT_TRUE(lacksInstalledPrerequisites(gRace, kPartP));
  // hasUnmetPrerequisites looks at the truck as it stands: P is installed, but the A it needs is
  // only owned.
  entries({{kPartA, 0}, {kPartP, 1}});
  EXPECT_TRUE(hasUnmetPrerequisites(gRace));
  entries({{kPartA, 1}, {kPartP, 1}});
  EXPECT_FALSE(hasUnmetPrerequisites(gRace));
  entries({});
  EXPECT_FALSE(hasUnmetPrerequisites(gRace));
  EXPECT_FALSE(hasIncompatibleParts(gRace));
}

TEST_F(PartQueries, AClashCountsBothWays) {
  // Only X's line names P, so a query about P has to search the installed parts' lines as well as
  // P's own.
  parseIncompatibleParts(gPartsCatalogue, gPartsCatalogue.parts[kPartX], "P", "X");
  ASSERT_EQ(gPartsCatalogue.parts[kPartX].incompatiblePartCount, 1);
  entries({{kPartX, 1}});
  EXPECT_TRUE(isIncompatibleWithInstalled(gRace, kPartP)) << "only X lists P";
  EXPECT_FALSE(isIncompatibleWithInstalled(gRace, kPartA));
  CStrList list;
  listConflictingParts(gRace, kPartP, list);
  EXPECT_EQ(listed(list), "X");
  EXPECT_FALSE(hasIncompatibleParts(gRace));
  entries({{kPartX, 1}, {kPartP, 1}});
  EXPECT_TRUE(hasIncompatibleParts(gRace));
  entries({{kPartX, 0}});
  EXPECT_FALSE(isIncompatibleWithInstalled(gRace, kPartP)) << "an uninstalled part clashes with nothing";
}

TEST_F(PartQueries, RemovalsBringDownTheChainOfNeeds) {
  // B needs A, C needs B; A needs nothing.
  needs(kPartB, "A");
  needs(kPartC, "B");
  // listDependentParts takes a position in this list, not a part number: 2 is A and 0 is C. C
  // stands before B, so it is passed over while B is still there and falls only on the next round.
  entries({{kPartC, 1}, {kPartB, 1}, {kPartA, 1}});
  CStrList list;
  listDependentParts(gRace, 2, list);
  EXPECT_EQ(listed(list), "B C") << "C falls on the round after B";
  CStrList none;
  listDependentParts(gRace, 0, none);
  EXPECT_EQ(none.getCount(), 0) << "nothing needs C";

  // Installing P, which X clashes with, takes off X and what needs X.
  parseIncompatibleParts(gPartsCatalogue, gPartsCatalogue.parts[kPartP], "X", "P");
  // With the earlier lines still in force, the chain is now C needs B, B needs A, A needs X.
  // Losing X therefore brings down A and then B.
  needs(kPartA, "X");
  entries({{kPartX, 1}, {kPartA, 1}, {kPartB, 1}, {kPartC, 0}});
  CStrList conflicts;
  listConflictingParts(gRace, kPartP, conflicts);
  EXPECT_EQ(listed(conflicts), "X A B") << "C is not installed";
}

TEST_F(PartQueries, TrucksTeamsAndModelsDecideUse) {
  const char* grille = getTruckPartName(0);
  const char* other = getTruckPartName(1);
  // Stops before the model is allocated if the name lookup finds nothing, as the model cases below
  // would then prove little.
  ASSERT_STRNE(grille, "NOTFOUND");
  SPartInfo& withModel = gPartsCatalogue.parts[kPartA];
  withModel.models[0] = 0;
  withModel.modelCount = 1;
  SPartInfo& otherModel = gPartsCatalogue.parts[kPartB];
  otherModel.models[0] = 1;
  otherModel.modelCount = 1;
  SPartInfo& noModel = gPartsCatalogue.parts[kPartC];
  // This is a truck's index, so the part is barred on other.trk and not on the truck the player
  // starts with.
  noModel.incompatibleTrucks[0] = 1;
  noModel.incompatibleTruckCount = 1;
  noModel.team = 4;

  CVehicle vehicle;
  // Only this one slot gets a model, holding just the first part name. The checks that follow are
  // EXPECTs, so freeTruckModels is reached even when one fails.
  vehicle.truckModels[2] = new C3DModel;
  vehicle.truckModels[2]->addPart(grille);
  EXPECT_TRUE(canUsePart(gRace, kPartA, &vehicle)) << "the model has " << grille;
  EXPECT_FALSE(canUsePart(gRace, kPartB, &vehicle)) << "the model lacks " << other;
  EXPECT_TRUE(canUsePart(gRace, kPartC, &vehicle)) << "no models, a truck it is not barred from";
  // Changing the player's truck alone turns the answer for C, with the vehicle and its model
  // unchanged.
  gRace.setMyTruck(0, 1);
  EXPECT_TRUE(isIncompatibleWithTruck(gRace, kPartC));
  EXPECT_FALSE(canUsePart(gRace, kPartC, &vehicle));
  freeTruckModels(&vehicle);

  EXPECT_TRUE(requiresOtherTeam(gRace, kPartC));
  EXPECT_FALSE(requiresOtherTeam(gRace, kPartA));
  // The team is compared with the player's current one: C asks for team 4, so joining it lifts the
  // requirement. A names no team and was never held back.
  gRace.setMyTeam(0, 4);
  EXPECT_FALSE(requiresOtherTeam(gRace, kPartC));
}

}  // namespace
