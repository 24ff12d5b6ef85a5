// The tree collision boxes: the trunk shape of each tree kind taken from its
// model, and the boxes placed every frame at the trees within reach of each
// vehicle (which trees, where, with which corners, in which order, at most
// 128), each carrying the tree marker the impact sound recognises.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "world/sim_data.h"
#include "sim/tree_collision.h"
#include "sim/vehicle.h"
#include "world/world_test_support.h"

namespace {

constexpr float kBias = -2.0f;  // every kind's base offset in these tests

// A tree model 30 ft high whose trunk (the vertices below 5 ft) is a square
// column of half-width `half` centred on x = 3, z = 0; its crown, and one
// vertex exactly 5 ft up, reach far wider and must not count as trunk.
void makeTreeModel(C3DModel& model, float half) {
  model.freeParts();
  model.addPart("TREE");
  CSimpleModel& part = *model.parts[0];
  part.resize(12, 1, 2);
  SVertex* v = part.getVertexList(0);
  int n = 0;
  for (float y : {0.0f, 4.0f})
    for (float sx : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) v[n++] = {3.0f + sx * half, y, sz * half, 0, 1, 0, 0, 0};
  v[n++] = {-10.0f, 5.0f, 0.0f, 0, 1, 0, 0, 0};
  v[n++] = {10.0f, 30.0f, 10.0f, 0, 1, 0, 0, 0};
  v[n++] = {-10.0f, 30.0f, -10.0f, 0, 1, 0, 0, 0};
  v[n++] = {0.0f, 20.0f, 12.0f, 0, 1, 0, 0, 0};
  const uint16_t faces[6] = {0, 1, 2, 8, 9, 10};
  for (int i = 0; i < 6; ++i) part.faces[i] = faces[i];
  part.geometryChanged();
  model.computeBounds();
}

float trunkHalf(int kind) { return 1.0f + float(kind); }

// Four tree kinds of different trunk widths, empty tree meshes, vehicles of
// bound radius 5.
class TreeBoxes : public ::testing::Test {
 protected:
  TreeBoxes() {
    gGround->init();
    for (int k = 0; k < kTreeKinds; ++k) {
      makeTreeModel(*gGround->getTreeModel(k), trunkHalf(k));
      gTreeBiasY[k] = kBias;
    }
    buildTreeCollisionShapes();
    clearTrees();
    for (CVehicle& v : gSituation.vehicles) v.props->boundRadius = 5.0f;
    gSituation.vehicleCount = 1;
    gSimList.count = 0;
  }
  ~TreeBoxes() override {
    clearTrees();
    for (CVehicle& v : gSituation.vehicles) v.props->boundRadius = 0.0f;
    for (int k = 0; k < kTreeKinds; ++k) {
      gGround->getTreeModel(k)->freeParts();
      gTreeBiasY[k] = -28.0f;
    }
    CleanSituation::clear();
    gGround->kill();
  }
  static void clearTrees() {
    for (int mz = 0; mz < kTreeMeshes; ++mz)
      for (int mx = 0; mx < kTreeMeshes; ++mx) gGround->getMeshTreeGrid(mz, mx).count = 0;
  }
  static void addTree(int mz, int mx, const CVector& position, uint8_t heading = 0) {
    STreeGrid& grid = gGround->getMeshTreeGrid(mz, mx);
    grid.positions[grid.count] = position;
    grid.headings[grid.count] = heading;
    grid.simSlots[grid.count] = kStandingTree;
    ++grid.count;
  }
  static CTreeCollisionBox& box(int i) { return *treeCollisionBox(i); }
  static float reach(int kind) { return treeShape(kind).radius + 5.0f; }
};

TEST_F(TreeBoxes, EachKindsTrunkBoxComesFromTheLowPartOfItsModel) {
  float largest = 0.0f;
  for (int k = 0; k < kTreeKinds; ++k) {
    SCOPED_TRACE(k);
    const STreeShape& s = treeShape(k);
    // Trunk x from 3 - w to 3 + w, z from -w to w; the box keeps 65% of it,
    // from the model's bottom plus the base offset to 30% of its height.
    const float h = trunkHalf(k) * 0.65f;
    EXPECT_NEAR(s.centreOffset.x, 3.0f, 1e-6f);
    EXPECT_EQ(s.centreOffset.y, 0.0f);
    EXPECT_NEAR(s.centreOffset.z, 0.0f, 1e-6f);
    EXPECT_NEAR(s.minCorner.x, -h, 1e-5f);
    EXPECT_NEAR(s.minCorner.y, kBias, 1e-5f);
    EXPECT_NEAR(s.minCorner.z, -h, 1e-5f);
    EXPECT_NEAR(s.maxCorner.x, h, 1e-5f);
    EXPECT_NEAR(s.maxCorner.y, kBias + 9.0f, 1e-5f);
    EXPECT_NEAR(s.maxCorner.z, h, 1e-5f);
    // The radius reaches the farthest face on each axis: 7 ft up, not 2 down.
    EXPECT_NEAR(s.radius, std::sqrt(2.0f * h * h + 49.0f), 1e-5f);
    // Scrape points: the origin, then the corners; point 2 carries high x.
    EXPECT_EQ(s.scrape[0].x, 0.0f);
    EXPECT_EQ(s.scrape[0].y, 0.0f);
    EXPECT_NEAR(s.scrape[2].x, h, 1e-5f);
    EXPECT_NEAR(s.scrape[2].y, kBias, 1e-5f);
    EXPECT_NEAR(s.scrape[2].z, h, 1e-5f);
    EXPECT_NEAR(s.scrape[5].x, -h, 1e-5f);
    EXPECT_NEAR(s.scrape[5].y, kBias + 9.0f, 1e-5f);
    EXPECT_NEAR(s.scrape[5].z, -h, 1e-5f);
    EXPECT_NEAR(s.scrape[8].x, h, 1e-5f);
    EXPECT_NEAR(s.scrape[8].z, -h, 1e-5f);
    largest = std::max(largest, s.radius);
  }
  EXPECT_EQ(maxTreeRadius(), largest);
  // The winch reads the same corners and offset, by kind & 3.
  CVector lo, hi, centre;
  getTreeBoxCorners(&gSituation, 6, &lo, &hi);
  getTreeBoxCentre(&gSituation, 6, &centre);
  EXPECT_EQ(lo.x, treeShape(2).minCorner.x);
  EXPECT_EQ(hi.y, treeShape(2).maxCorner.y);
  EXPECT_EQ(centre.x, treeShape(2).centreOffset.x);
}

TEST_F(TreeBoxes, TreesStrictlyWithinReachOnEveryAxisGetABoxAtTheirTrunk) {
  // The vehicle stands in the middle of mesh (row 1, column 1).
  const CVector at(768.0f, 50.0f, 768.0f);
  gSituation.vehicles[0].wPos = at;
  addTree(1, 1, at + CVector(reach(0), 0.0f, 0.0f));           // 0: exactly at the reach: none
  addTree(1, 1, at + CVector(3.0f, 1.0f, -4.0f));              // 1: box
  addTree(1, 1, at + CVector(0.0f, 20.0f, 0.0f));              // 2: too high above: none
  addTree(1, 1, at + CVector(2.0f, -2.0f, 4.0f), 128);         // 3: box, turned half round
  addTree(1, 1, at + CVector(0.0f, 0.0f, -reach(0) + 0.1f));   // 4: just within: box
  addTree(1, 1, at + CVector(-8.0f, 0.0f, 2.0f), 64);          // 5: box, turned a quarter
  placeTreeCollisionBoxes(gSituation);

  ASSERT_EQ(treeCollisionBoxesInUse(), 4);
  const int trees[4] = {1, 3, 4, 5};
  const STreeGrid& grid = gGround->getMeshTreeGrid(1, 1);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const CTreeCollisionBox& b = box(i);
    const int kind = trees[i] & 3;
    const STreeShape& shape = treeShape(kind);
    EXPECT_EQ(b.treeIndex, trees[i]);
    EXPECT_EQ(b.meshColumn, 1);
    EXPECT_EQ(b.meshRow, 1);
    // The kind's trunk box, its radius and scrape points, and the marker.
    EXPECT_EQ(b.props->minCorner.x, shape.minCorner.x);
    EXPECT_EQ(b.props->maxCorner.z, shape.maxCorner.z);
    EXPECT_EQ(b.props->maxCorner.y, shape.maxCorner.y);
    EXPECT_EQ(b.props->boundRadius, shape.radius);
    ASSERT_NE(b.props->scrapePoints, nullptr);
    for (int p = 0; p < kTreeScrapePoints; ++p) EXPECT_EQ(b.props->scrapePoints[p].x, shape.scrape[p].x) << p;
    EXPECT_STREQ(b.props->soundEffectWavName, "IAMATREE");
    // Upright: the identity orientation.
    EXPECT_EQ(b.orientation.multiply(CVector(1.0f, 2.0f, 3.0f)).z, 3.0f);
    // The box centre stands off the tree's base point by the kind's offset
    // (3 ft), turned with the tree's heading; the height stays.
    const CVector& tree = grid.positions[trees[i]];
    const CVector off = b.wPos - tree;
    EXPECT_NEAR(off.y, 0.0f, 1e-4f);
    EXPECT_NEAR(std::sqrt(off.x * off.x + off.z * off.z), 3.0f, 1e-4f);
  }
  // Heading 0 keeps the offset along +x, a half turn reverses it, a quarter
  // turn puts it across.
  EXPECT_NEAR(box(0).wPos.x, grid.positions[1].x + 3.0f, 1e-4f);
  EXPECT_NEAR(box(1).wPos.x, grid.positions[3].x - 3.0f, 1e-3f);
  EXPECT_NEAR(box(1).wPos.z, grid.positions[3].z, 1e-3f);
  EXPECT_NEAR(box(3).wPos.x, grid.positions[5].x, 1e-3f);
}

TEST_F(TreeBoxes, TreesAcrossTheWorldsEdgeAreWithinReachTheShortWayRound) {
  // The world wraps at 8192 ft: a tree 5 ft from the vehicle across x = 0,
  // z = 0 or both corners is as near as one 5 ft away in the open.
  struct Case {
    const char* where;
    CVector vehicle, tree;
    int row, column;  // the tree's mesh
  };
  const Case cases[] = {
      {"across x = 0", CVector(2.0f, 50.0f, 768.0f), CVector(8189.0f, 50.0f, 768.0f), 1, 15},
      {"across x = 8192", CVector(8190.0f, 50.0f, 768.0f), CVector(3.0f, 50.0f, 768.0f), 1, 0},
      {"across z = 0", CVector(768.0f, 50.0f, 1.0f), CVector(768.0f, 50.0f, 8188.0f), 15, 1},
      {"across the corner", CVector(1.0f, 50.0f, 1.0f), CVector(8189.0f, 50.0f, 8189.0f), 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    clearTrees();
    addTree(c.row, c.column, c.tree);
    gSituation.vehicles[0].wPos = c.vehicle;
    placeTreeCollisionBoxes(gSituation);
    ASSERT_EQ(treeCollisionBoxesInUse(), 1);
    EXPECT_EQ(box(0).meshRow, c.row);
    EXPECT_EQ(box(0).meshColumn, c.column);
    // The box stands at the tree's own trunk, on its side of the edge.
    EXPECT_NEAR(box(0).wPos.x, c.tree.x + 3.0f, 1e-3f);
    EXPECT_NEAR(box(0).wPos.z, c.tree.z, 1e-3f);
  }
}

TEST_F(TreeBoxes, TwoTreesAtOnePlaceTakeTheShapesOfTheirOwnKinds) {
  const CVector at(768.0f, 50.0f, 768.0f);
  gSituation.vehicles[0].wPos = at;
  addTree(1, 1, at);
  addTree(1, 1, at);
  placeTreeCollisionBoxes(gSituation);
  ASSERT_EQ(treeCollisionBoxesInUse(), 2);
  // Kind 0 has a trunk 2 ft across, kind 1 one 4 ft across.
  EXPECT_NEAR(box(0).props->maxCorner.x, 0.65f, 1e-5f);
  EXPECT_NEAR(box(1).props->maxCorner.x, 1.3f, 1e-5f);
  EXPECT_EQ(box(0).props->boundRadius, treeShape(0).radius);
  EXPECT_EQ(box(1).props->boundRadius, treeShape(1).radius);
}

TEST_F(TreeBoxes, AVehicleExaminesTheMeshesUnderTheCornersOfItsReachOnce) {
  // Every mesh lists a tree at the vehicle's own place: only the meshes that
  // the four corners of its reach fall into are examined, each once.
  struct Case {
    const char* where;
    CVector at;
    int boxes;
    int rows[4], columns[4];
  };
  const Case cases[] = {
      {"middle of a mesh", CVector(768.0f, 50.0f, 768.0f), 1, {1}, {1}},
      // Corners in order: (-x, +z), (+x, +z), (+x, -z), (-x, -z).
      {"mesh corner", CVector(1024.0f, 50.0f, 1024.0f), 4, {2, 2, 1, 1}, {1, 2, 2, 1}},
      {"mesh edge", CVector(1024.0f, 50.0f, 768.0f), 2, {1, 1}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    clearTrees();
    gSimList.count = 0;
    for (int mz = 0; mz < kTreeMeshes; ++mz)
      for (int mx = 0; mx < kTreeMeshes; ++mx) addTree(mz, mx, c.at + CVector(0.5f, 0.0f, 0.5f));
    gSituation.vehicles[0].wPos = c.at;
    placeTreeCollisionBoxes(gSituation);
    ASSERT_EQ(treeCollisionBoxesInUse(), c.boxes);
    for (int i = 0; i < c.boxes; ++i) {
      EXPECT_EQ(box(i).meshRow, c.rows[i]) << i;
      EXPECT_EQ(box(i).meshColumn, c.columns[i]) << i;
      EXPECT_EQ(box(i).treeIndex, 0);
    }
  }
}

TEST_F(TreeBoxes, TenVehiclesInAForestPlaceAtMost128BoxesTheEarlierVehiclesFirst) {
  // Vehicle n stands in the middle of mesh (row 1, column n), among the
  // mesh's 100 trees.
  gSituation.vehicleCount = kMaxVehicles;
  for (int n = 0; n < kMaxVehicles; ++n) {
    const CVector at(256.0f + 512.0f * float(n), 50.0f, 768.0f);
    gSituation.vehicles[n].wPos = at;
    for (int i = 0; i < kMaxMeshTrees; ++i)
      addTree(1, n, at + CVector(float(i % 10) - 4.5f, 0.0f, float(i / 10) - 4.5f), uint8_t(i));
  }
  placeTreeCollisionBoxes(gSituation);
  ASSERT_EQ(treeCollisionBoxesInUse(), kTreeCollisionBoxes);
  for (int i = 0; i < kTreeCollisionBoxes; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(box(i).meshColumn, i < kMaxMeshTrees ? 0 : 1);
    EXPECT_EQ(box(i).treeIndex, i < kMaxMeshTrees ? i : i - kMaxMeshTrees);
  }
  // Placing again starts from an empty pool: the same 128, not more.
  placeTreeCollisionBoxes(gSituation);
  EXPECT_EQ(treeCollisionBoxesInUse(), kTreeCollisionBoxes);
  EXPECT_EQ(box(kTreeCollisionBoxes - 1).treeIndex, kTreeCollisionBoxes - 1 - kMaxMeshTrees);
}

TEST_F(TreeBoxes, EachPlacingRestoresTheTreeMarkerAndTheKindsCorners) {
  const CVector at(768.0f, 50.0f, 768.0f);
  gSituation.vehicles[0].wPos = at;
  addTree(1, 1, at + CVector(1.0f, 0.0f, 1.0f));
  placeTreeCollisionBoxes(gSituation);
  ASSERT_EQ(treeCollisionBoxesInUse(), 1);
  // The foliage test of the contact code renames the box and moves its corners.
  std::strcpy(box(0).props->soundEffectWavName, "IAMFOLIAGE");
  box(0).props->minCorner = CVector(-9.0f, -9.0f, -9.0f);
  box(0).props->maxCorner = CVector(9.0f, 30.0f, 9.0f);
  // The set's size is none of the placing's business: it keeps any value.
  box(0).props->size = CVector(7.0f, 8.0f, 9.0f);
  gSimList.count = 0;
  placeTreeCollisionBoxes(gSituation);
  ASSERT_EQ(treeCollisionBoxesInUse(), 1);
  EXPECT_STREQ(box(0).props->soundEffectWavName, "IAMATREE");
  EXPECT_EQ(box(0).props->minCorner.x, treeShape(0).minCorner.x);
  EXPECT_EQ(box(0).props->maxCorner.y, treeShape(0).maxCorner.y);
  EXPECT_EQ(box(0).props->size, CVector(7.0f, 8.0f, 9.0f));
}

}  // namespace
