#include "scene/display_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/system/text_format.h"
#include "world/race_state.h"
#include "world/weather.h"
#include "render/mini3d.h"
#include "sim/vehicle.h"
#include "scene/view.h"
#include "world/world_test_support.h"

namespace {

// A camera at `camera` looking along +z with zoom 1 on a 640 x 480 view, so
// that a sphere of radius r at distance d ahead projects to r / d x 240
// pixels. The view range is 1000 feet (the big-visibility setting) unless a
// test changes it.
class DisplayList : public ::testing::Test {
 protected:
  DisplayList() {
    gGround->init();
    CleanSituation::clear();
    bigVisFlag = 1;
    gBigObjectVis = 1000.0f / 32.0f;
    detailLevel = 2;
    lookFrom(CVector(4000, 10, 4000));
  }
  ~DisplayList() override {
    bigVisFlag = savedBigVis;
    gBigObjectVis = savedObjectVis;
    detailLevel = savedDetail;
    gLevelType = 0;
    gGround->setVisibleTiles(20);
    CMini3D::setFog(0, 0, 0, 0.0f, 1600.0f);
    CMini3D::disableClipping();
    CleanSituation::clear();
    gGround->kill();
  }

  static void lookFrom(const CVector& camera) {
    CMini3D::setViewport(0, 0, 639, 479);
    CMini3D::setZoom(1.0f);
    CMini3D::setNearFar(1.0f, 20000.0f);
    CMini3D::setCameraPosition(camera);
    CMini3D::setCameraMatrix(CVector(0, 0, 0));
    CMini3D::setPosition(CVector());
    gDisplayList.beginFrame();
  }

  // An object of the situation with a model name (none loaded), a cube of
  // half-size `half` as its box and the given reach.
  template <class T = CBox>
  static T* object(const CVector& position, float radius = 2.0f, const char* className = "CCollide",
                   float half = 1.0f) {
    T* o = addBox<T>(className, position, radius);
    copyText(o->props->staticName, sizeof o->props->staticName, "thing.smf");
    o->props->minCorner = CVector(-half, -half, -half);
    o->props->maxCorner = CVector(half, half, half);
    o->drawPosition = position;
    return o;
  }

  static int indexOf(const CBox* o) {
    for (int i = 0; i < gDisplayList.count; ++i)
      if (gDisplayList.order[i]->object == o) return i;
    return -1;
  }

  const int savedBigVis = bigVisFlag;
  const float savedObjectVis = gBigObjectVis;
  const int savedDetail = detailLevel;
};

// An object of the display list blocks the segment to the sun when the
// segment passes through its box, also where the object and the segment lie
// across the world's edge from each other.
TEST_F(DisplayList, AnObjectAcrossTheWorldsEdgeBlocksTheSun) {
  SViewState* const savedView = gCurrentView;
  gCurrentView = nullptr;  // no view: no vehicle is left out
  const struct {
    CVector object, from, to;
    int blocked;
  } cases[] = {
      {{8191, 10, 100}, {2, 10, 90}, {2, 10, 110}, 1},     // x -8189 the short way: +3, inside the box
      {{1, 10, 100}, {8190, 10, 90}, {8190, 10, 110}, 1},  // 8189 the short way: -3
      {{8190, 10, 100}, {8190, 10, 90}, {8190, 10, 110}, 1},
      {{30, 10, 100}, {2, 10, 90}, {2, 10, 110}, 0},  // beside the segment
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.object.x << " from " << c.from.x);
    CleanSituation::clear();
    lookFrom(CVector(c.from.x, 10, 60));
    CBox* o = object(c.object, 6.0f, "CCollide", 4.0f);
    // Drawn within half a world of the camera, as the list's build places it.
    if (c.from.x - c.object.x > 4096.0f) o->drawPosition.x += 8192.0f;
    if (c.from.x - c.object.x < -4096.0f) o->drawPosition.x -= 8192.0f;
    ASSERT_EQ(gDisplayList.add(o), 1);
    EXPECT_EQ(gWeather.isSegmentBlocked(c.from, c.to), c.blocked);
  }
  gCurrentView = savedView;
}

TEST_F(DisplayList, SortsFarToNearWithTreesAndAlphaModelsAfterTheRest) {
  const float x = 4000, z = 4000, r = 6.0f;
  CBox* nearBox = object({x, 10, z + 100}, r);
  CBox* farBox = object({x, 10, z + 300}, r);
  CBox* middleBox = object({x, 10, z + 200}, r);
  CBox* nearTree = object<CTree>({x, 10, z + 150}, r, "CTree");
  CBox* farTree = object<CTree>({x, 10, z + 250}, r, "CTree");
  // A model with one part drawn blended, farther than every other object.
  std::unique_ptr<C3DModel> glass = squareModel(1.0f, 0.0f);
  glass->parts[0]->material.transparent = 1;
  CBox* glassBox = object({x, 10, z + 400}, r);
  glassBox->props->model = glass.get();

  for (CBox* o : {nearBox, farBox, middleBox, nearTree, farTree, glassBox}) ASSERT_EQ(gDisplayList.add(o), 1);
  gDisplayList.sort();
  const CBox* expected[] = {farBox, middleBox, nearBox, glassBox, farTree, nearTree};
  ASSERT_EQ(gDisplayList.count, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(gDisplayList.order[i]->object, expected[i]) << "position " << i;
  // The key: camera depth plus reach, less 10000 for a tree or per blended part.
  EXPECT_FLOAT_EQ(gDisplayList.order[0]->depth, 306.0f);
  EXPECT_FLOAT_EQ(gDisplayList.order[3]->depth, 406.0f - 10000.0f);
  glassBox->props->model = nullptr;
}

TEST_F(DisplayList, FadesBySizeBetweenTwoAndThreePixelsAndOverTheLastReachBeforeTheFadeEnd) {
  // 240 feet ahead a reach of r projects to r pixels. The view range and the
  // fade end are 1000 feet; the reach counts at most 64 there.
  struct Case {
    float distance;
    float radius;
    const char* className;
    int result;
    float fade;
    const char* why;
  };
  const Case cases[] = {
      {240.0f, 1.5f, "CCollide", 2, 0.0f, "below two pixels: too small"},
      {240.0f, 2.5f, "CCollide", 1, 0.5f, "half way from two to three pixels"},
      {240.0f, 3.5f, "CCollide", 1, 1.0f, "above three pixels: opaque"},
      {240.0f, 2.5f, "CFlyingObject", 1, 1.0f, "flying objects do not fade by size"},
      {968.0f, 100.0f, "CCollide", 1, 0.5f, "half way through the last 64 feet"},
      {936.0f, 100.0f, "CCollide", 1, 1.0f, "where the fade starts"},
      {995.0f, 10.0f, "CCollide", 1, 0.5f, "a small reach fades over its own length"},
      {1001.0f, 100.0f, "CCollide", 2, 0.0f, "beyond the view range"},
      {5000.0f, 400.0f, "CFlyingObject", 1, 1.0f, "a flying object counts as at distance 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    gDisplayList.beginFrame();
    CBox* o = object({4000, 10, 4000 + c.distance}, c.radius, c.className);
    EXPECT_EQ(gDisplayList.add(o), c.result);
    if (c.result == 1) {
      EXPECT_NEAR(gDisplayList.entries[0].fade, c.fade, 1e-4f);
    }
  }
}

TEST_F(DisplayList, WithoutBigVisibilityTheFogEndIsTheFadeEnd) {
  bigVisFlag = 0;
  gGround->setVisibleTiles(20);
  CMini3D::setFog(0, 0, 0, 0.0f, 500.0f);
  gDisplayList.beginFrame();
  EXPECT_FLOAT_EQ(gDisplayList.viewRange, 20.0f * 32.0f);
  EXPECT_FLOAT_EQ(gDisplayList.fadeEnd, 500.0f);
  CBox* o = object({4000, 10, 4495}, 10.0f);
  ASSERT_EQ(gDisplayList.add(o), 1);
  EXPECT_NEAR(gDisplayList.entries[0].fade, 0.5f, 1e-4f);

  gGround->setVisibleTiles(21);
  gDisplayList.beginFrame();
  EXPECT_FLOAT_EQ(gDisplayList.fadeEnd, 21.0f * 32.0f) << "beyond 20 tiles the view range is the fade end";
}

TEST_F(DisplayList, ObjectsAcrossTheWorldsEdgeAreDrawnBesideTheCamera) {
  lookFrom(CVector(50, 10, 4000));
  CBox* east = object({8100, 10, 4300}, 5.0f);    // static, 142 feet to the side across the edge
  CBox* moving = object({8150, 10, 4350}, 5.0f);  // moving, across the edge too
  moving->mass = 5.0f;
  CBox* farAway = object({4000, 10, 4100});        // 3950 feet away without a wrap
  gDisplayList.buildGrid();
  gDisplayList.build();
  EXPECT_FLOAT_EQ(east->drawPosition.x, -92.0f);
  EXPECT_FLOAT_EQ(moving->drawPosition.x, -42.0f);
  EXPECT_GE(indexOf(east), 0);
  EXPECT_GE(indexOf(moving), 0);
  EXPECT_LT(indexOf(farAway), 0);

  // And the other way: from near the far edge an object near 0 lies beyond it.
  lookFrom(CVector(8150, 10, 8150));
  CBox* corner = object({30, 10, 60});
  gDisplayList.buildGrid();
  gDisplayList.build();
  EXPECT_FLOAT_EQ(corner->drawPosition.x, 30.0f + 8192.0f);
  EXPECT_FLOAT_EQ(corner->drawPosition.z, 60.0f + 8192.0f);
  EXPECT_GE(indexOf(corner), 0);
}

// A camera just outside the world (the rear-view mirror's eye of a truck
// that has just crossed the edge) still finds the static objects round it:
// its cell is taken where it stands, and each visited column and row is
// shifted by the world's width toward it, on either side of the edge.
TEST_F(DisplayList, ACameraJustOutsideTheWorldFindsTheObjectsOnBothSidesOfTheEdge) {
  struct Case {
    const char* why;
    CVector camera, object, drawn;
  };
  const Case cases[] = {
      {"west of 0: across the edge", {-50, 10, 4000}, {8100, 10, 4300}, {-92, 10, 4300}},
      {"west of 0: on the world's side", {-50, 10, 4000}, {100, 10, 4300}, {100, 10, 4300}},
      {"a whole cell west of 0", {-300, 10, 4000}, {8000, 10, 4300}, {-192, 10, 4300}},
      {"east of 8192: across the edge", {8250, 10, 4000}, {30, 10, 4300}, {8222, 10, 4300}},
      {"east of 8192: on the world's side", {8250, 10, 4000}, {8150, 10, 4300}, {8150, 10, 4300}},
      {"south of 0: across the edge", {4000, 10, -300}, {4000, 10, 7990}, {4000, 10, -202}},
      {"south of 0: on the world's side", {4000, 10, -300}, {4000, 10, 100}, {4000, 10, 100}},
      {"north of 8192: across the edge", {4000, 10, 8300}, {4000, 10, 200}, {4000, 10, 8392}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CleanSituation::clear();
    lookFrom(c.camera);  // looking along +z
    CBox* o = object(c.object, 5.0f);
    gDisplayList.buildGrid();
    gDisplayList.build();
    EXPECT_EQ(o->drawPosition, c.drawn);
    EXPECT_GE(indexOf(o), 0);
  }
}

TEST_F(DisplayList, KeepsAtMostFourHundredEntries) {
  std::vector<CBox*> objects;
  for (int i = 0; i < 402; ++i)
    objects.push_back(object({4000.0f + float(i % 20) * 5.0f - 50.0f, 10, 4200.0f + float(i / 20) * 5.0f}, 5.0f));
  for (int i = 0; i < 400; ++i) ASSERT_EQ(gDisplayList.add(objects[i]), 1) << i;
  EXPECT_EQ(gDisplayList.add(objects[400]), 2) << "the 401st candidate is dropped";
  EXPECT_EQ(gDisplayList.add(objects[401]), 2);
  EXPECT_EQ(gDisplayList.count, 400);
  EXPECT_EQ(indexOf(objects[400]), -1);
  CBox* behind = object({4000, 10, 3900});
  EXPECT_EQ(gDisplayList.add(behind), 0) << "outside the view is still told apart";
  gDisplayList.sort();
  for (int i = 0; i + 1 < 400; ++i) ASSERT_GE(gDisplayList.order[i]->depth, gDisplayList.order[i + 1]->depth);
}

TEST_F(DisplayList, ClipsOnlyWhatReachesOverTheNearPlane) {
  CBox* ahead = object({4000, 10, 4050});
  CBox* behind = object({4000, 10, 3950});
  CBox* around = object({4000, 10, 4000}, 10.0f, "CCollide", 5.0f);  // the camera is inside its box
  EXPECT_EQ(gDisplayList.add(ahead), 1);
  EXPECT_EQ(gDisplayList.add(behind), 0);
  EXPECT_EQ(gDisplayList.add(around), 1);
  EXPECT_EQ(gDisplayList.entries[0].clip, 0);
  EXPECT_EQ(gDisplayList.entries[1].clip, 1);

  EXPECT_EQ(gDisplayList.findEntry(around), 1);
  EXPECT_NE(CMini3D::getClipping(), 0);
  EXPECT_EQ(gDisplayList.findEntry(ahead), 0);
  EXPECT_EQ(CMini3D::getClipping(), 0);
  EXPECT_EQ(gDisplayList.findEntry(behind), -1);

  gDisplayList.sort();
  gDisplayList.draw();
  EXPECT_EQ(CMini3D::getClipping(), 0);
  EXPECT_EQ(gDisplayList.currentTransform, &gDisplayList.order[1]->transform);
  EXPECT_FLOAT_EQ(gDisplayList.currentFade, gDisplayList.order[1]->fade);
}

TEST_F(DisplayList, TheGridHoldsStaticDrawableObjectsAndTheMovingListTheRest) {
  CBox* rock = object({100, 10, 300});
  CBox* barrel = object({110, 10, 300});
  barrel->mass = 2.0f;
  CBox* train = object({120, 10, 300}, 2.0f, "CTrain");
  CBox* gate = object({130, 10, 300}, 2.0f, "CCheckpoint");
  CBox* blank = object({140, 10, 300});
  blank->props->staticName[0] = 0;
  CBox* ground = object({150, 10, 300}, 2.0f, "CGroundBox");
  ground->props->staticName[0] = 0;
  CBox* second = object({200, 10, 300});
  gDisplayList.buildGrid();

  // Row trunc(300 / 256) = 1, column 0, in list order.
  EXPECT_EQ(gDisplayList.grid[1][0], rock);
  EXPECT_EQ(rock->gridNext, ground);
  EXPECT_EQ(ground->gridNext, second);
  EXPECT_EQ(second->gridNext, nullptr);
  ASSERT_EQ(gDisplayList.movingCount, 2);
  EXPECT_EQ(gDisplayList.movingObjects[0], barrel);
  EXPECT_EQ(gDisplayList.movingObjects[1], train);
  (void)gate;
  (void)blank;
}

TEST_F(DisplayList, BuildVisitsOnlyTheCellsWithinTheViewRange) {
  gBigObjectVis = 300.0f / 32.0f;  // n = 1: cells within two of the camera's
  lookFrom(CVector(1000, 10, 1000));
  CBox* inRange = object({1000, 10, 1200}, 50.0f);
  CBox* twoCells = object({1000, 10, 1000 + 2 * 256 + 10}, 50.0f);
  CBox* threeCells = object({1000, 10, 1000 + 3 * 256}, 50.0f);
  int offers = 0;
  gDisplayList.buildGrid();
  twoCells->drawPosition = CVector();
  gDisplayList.build();
  for (int i = 0; i < gDisplayList.count; ++i) offers += gDisplayList.order[i]->object != nullptr;
  EXPECT_GE(indexOf(inRange), 0);
  EXPECT_LT(indexOf(twoCells), 0) << "visited but beyond the view range";
  EXPECT_FLOAT_EQ(twoCells->drawPosition.z, twoCells->wPos.z) << "its cell was visited";
  threeCells->drawPosition = CVector();
  gDisplayList.build();
  EXPECT_FLOAT_EQ(threeCells->drawPosition.z, 0.0f) << "a cell three away is not visited";
  EXPECT_EQ(offers, 1);
}

TEST_F(DisplayList, VehiclesAreOfferedEveryFrameAndKnowWhetherTheyAreIn) {
  gSituation.vehicleCount = 2;
  CVehicle& ahead = gSituation.vehicles[0];
  CVehicle& behind = gSituation.vehicles[1];
  for (CVehicle* v : {&ahead, &behind}) {
    copyText(v->props->staticName, sizeof v->props->staticName, "truck.trk");
    v->props->boundRadius = 8.0f;
    v->props->minCorner = CVector(-3, -3, -8);
    v->props->maxCorner = CVector(3, 3, 8);
  }
  ahead.wPos = CVector(4000 + 8192, 10, 4100);  // wrapped in beside the camera
  behind.wPos = CVector(4000, 10, 3800);
  gDisplayList.build();
  EXPECT_FLOAT_EQ(ahead.drawPosition.x, 4000.0f);
  EXPECT_GE(indexOf(&ahead), 0);
  EXPECT_EQ(ahead.visibleInView, 1);
  EXPECT_EQ(behind.visibleInView, 0);
  for (CVehicle* v : {&ahead, &behind}) v->props->staticName[0] = 0;
}

TEST_F(DisplayList, AVehicleWatchedFromItsOwnCockpitIsNeverInTheList) {
  gSituation.vehicleCount = 1;
  CVehicle& truck = gSituation.vehicles[0];
  copyText(truck.props->staticName, sizeof truck.props->staticName, "truck.trk");
  truck.props->boundRadius = 8.0f;
  truck.props->minCorner = CVector(-3, -3, -8);
  truck.props->maxCorner = CVector(3, 3, 8);
  truck.wPos = CVector(4000, 10, 4100);
  SViewState* const savedView = gCurrentView;
  const SViewState savedMain = gMainView;
  gCurrentView = &gMainView;
  gMainView.vehicle = &truck;
  struct Case {
    int mode;
    const CVehicle* watched;
    int visible;
  };
  const Case cases[] = {{1, &truck, 0}, {0, &truck, 1}, {1, nullptr, 1}};  // cockpit, hood, another's cockpit
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.watched ? " watching it" : " watching another"));
    gMainView.mode = c.mode;
    gMainView.vehicle = const_cast<CVehicle*>(c.watched);
    truck.visibleInView = 1 - c.visible;
    gDisplayList.beginFrame();
    gDisplayList.build();
    EXPECT_EQ(truck.visibleInView, c.visible);
    EXPECT_EQ(indexOf(&truck) >= 0, c.visible == 1);
  }
  gMainView = savedMain;
  gCurrentView = savedView;
  truck.props->staticName[0] = 0;
}

// While the helicopter carries the player's truck the first view looks
// straight down on it in mode 6; afterwards the view takes its own mode back,
// set up anew. A view already in mode 6 is left as it is.
TEST_F(DisplayList, TheHelicopterLiftLooksDownOnThePlayersTruckAndGivesTheViewBack) {
  gSituation.vehicleCount = 1;
  CVehicle& truck = gSituation.vehicles[0];
  copyText(truck.props->staticName, sizeof truck.props->staticName, "truck.trk");
  truck.props->boundRadius = 8.0f;
  truck.props->minCorner = CVector(-3, -3, -8);
  truck.props->maxCorner = CVector(3, 3, 8);
  truck.wPos = CVector(4000, 10, 4100);
  SViewState* const savedView = gCurrentView;
  const SViewState savedMain = gMainView;
  CVehicle* const savedPlayer = gPlayerVehicle;
  gPlayerVehicle = &truck;
  initViewState(gMainView);
  gCurrentView = &gMainView;
  setViewVehicle(gMainView, &truck);
  const auto frame = [&](float heliTimer) {
    truck.heliTimer = heliTimer;
    gDisplayList.beginFrame();
    gDisplayList.build();
  };

  setViewMode(gMainView, kViewChaseNear);
  gMainView.pitch = 300;
  frame(14.0f);
  EXPECT_EQ(gMainView.mode, 6);
  EXPECT_EQ(gMainView.pitch, 0x4000) << "a quarter turn down";
  EXPECT_EQ(gMainView.distance, 8191) << "the views set up for mode 6";
  EXPECT_EQ(gMainView.settleTime, 131072);
  EXPECT_FLOAT_EQ(gMainView.zoom, 1.0f);
  gMainView.pitch = 1000;
  frame(13.0f);
  EXPECT_EQ(gMainView.pitch, 1000) << "set up once, when the lift starts";
  frame(0.0f);
  EXPECT_EQ(gMainView.mode, kViewChaseNear);
  EXPECT_EQ(gMainView.distance, 6500) << "its own mode set up anew";
  EXPECT_FLOAT_EQ(gMainView.zoom, 4.0f / 3.0f);
  gMainView.pitch = 500;
  frame(0.0f);
  EXPECT_EQ(gMainView.pitch, 500) << "given back once";

  setViewMode(gMainView, 6);
  gMainView.pitch = 777;
  frame(14.0f);
  frame(0.0f);
  EXPECT_EQ(gMainView.mode, 6);
  EXPECT_EQ(gMainView.pitch, 777) << "already in mode 6: nothing set up";

  truck.heliTimer = 0.0f;
  gPlayerVehicle = savedPlayer;
  gMainView = savedMain;
  gCurrentView = savedView;
  truck.props->staticName[0] = 0;
}

TEST_F(DisplayList, ObjectsOfferThemselvesOnlyWhenDrawable) {
  // Far beyond the view range, an offered object is refused with result 2.
  lookFrom(CVector(-100000, 10, 0));
  struct Case {
    const char* className;
    const char* model;
    int priority;
    int levelType;
    bool offered;
    const char* why;
  };
  const Case cases[] = {
      {"CCollide", "rock.smf", 2, 0, true, "a model at the detail level"},
      {"CCollide", "rock.smf", 3, 0, false, "priority above the detail level"},
      {"CCollide", "", 0, 0, false, "no model"},
      {"CCollide", "", 0, 4, true, "no model on a level of type 4"},
      {"CGroundBox", "", 0, 0, true, "ground boxes have no model"},
      {"CCheckpoint", "gate.smf", 0, 0, false, "checkpoints are never drawn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::unique_ptr<CBox> o(createBox(c.className, 1));
    copyText(o->props->staticName, sizeof o->props->staticName, c.model);
    o->priority = uint8_t(c.priority);
    gLevelType = c.levelType;
    EXPECT_EQ(o->addToDisplayList(), c.offered ? 2 : 0);
  }
}

}  // namespace
