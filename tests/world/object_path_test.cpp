#include "world/object_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/io/streams.h"
#include "support/math_expect.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/water.h"
#include "world_test_support.h"

namespace {

constexpr float kGroundRaw = 3200;  // flat ground at 100 feet

struct SPointSpec {
  CVector position;
  float vel = 10.0f;
  float time = 0.0f;
  float pause = 0.0f;
  int straight = 1;
  int velFlag = 0;
  int followTerrain = 0;
};

class ObjectPaths : public ::testing::Test {
 protected:
  ObjectPaths() {
    gGround->init();
    setWaterLevel(0.0f, true);
    setCorners([](int, int) { return int(kGroundRaw); }, 1);
    gObjectPaths.reset();
    gPathGroundNormal = CVector();
    boat = addBox<CNonCollide>("CNonCollide", CVector(0, 0, 0));
    boat->props->minCorner = CVector(-2, -1.5f, -6);
  }
  ~ObjectPaths() override {
    gObjectPaths.reset();
    gGround->kill();
  }

  // Reads one path of the given points through the path section, so that
  // its segments are measured as a situation file's are.
  objPathStruct& load(const std::vector<SPointSpec>& points, int direction = 0, int type = 1, int cycles = 0,
                      float time = 0.0f, float tension = 0.0f) {
    CObjectPath source;
    source.pathCount = 1;
    objPathStruct& p = source.paths[0];
    p.pointCount = int(points.size());
    p.direction = direction;
    p.type = type;
    p.cycles = cycles;
    p.time = time;
    p.tension = tension;
    p.object = boat;
    for (size_t i = 0; i < points.size(); ++i) {
      objPointStruct& q = p.points[i];
      q.wPos = points[i].position;
      q.vel = points[i].vel;
      q.time = points[i].time;
      q.pauseTime = points[i].pause;
      q.segmentFlag = points[i].straight;
      q.velFlag = points[i].velFlag;
      q.followTerrainFlag = points[i].followTerrain;
    }
    COutStreamMemory out;
    EXPECT_TRUE(writePaths(&source, &out));
    CInStreamMemory in;
    in.open(out.data(), out.size());
    char error[256] = "";
    EXPECT_TRUE(readPaths(&gObjectPaths, &in, error, sizeof error)) << error;
    return gObjectPaths.paths[0];
  }

  // A square of four straight sides of the given length along +x, +z, -x, -z.
  static std::vector<SPointSpec> square(float side, float y = 110.0f) {
    return {{CVector(1000, y, 1000)}, {CVector(1000 + side, y, 1000)}, {CVector(1000 + side, y, 1000 + side)},
            {CVector(1000, y, 1000 + side)}};
  }

  CleanSituation clean;
  CNonCollide* boat = nullptr;
};

// Each value line of the section is read as its scan reads it: values a
// line does not give keep the path's and the point's start values, text
// after the last value is ignored. Only a point count that does not read is
// refused.
TEST_F(ObjectPaths, LinesAreReadAsTheirScansReadThem) {
  load(square(100));
  CObjectPath source = gObjectPaths;
  source.paths[0].pointCount = 1;
  COutStreamMemory out;
  ASSERT_TRUE(writePaths(&source, &out));
  const std::string whole(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
  // The section with the value line after a label replaced.
  auto with = [&whole](const std::string& label, const std::string& value) {
    std::string text = whole;
    const size_t start = text.find("\n" + label + "\n") + label.size() + 2;
    return text.replace(start, text.find('\n', start) - start, value);
  };
  auto read = [](const std::string& text, std::string& error) {
    CInStreamMemory in;
    in.open(text.data(), int32_t(text.size()));
    char message[256] = "";
    const bool ok = readPaths(&gObjectPaths, &in, message, sizeof message);
    error = message;
    return ok;
  };
  struct Case {
    const char* label;
    const char* value;
    void (*expect)(const objPathStruct&);
  };
  const Case cases[] = {
      {"type", "0 cycles", [](const objPathStruct& p) { EXPECT_EQ(p.type, 0); }},
      {"direction", "", [](const objPathStruct& p) { EXPECT_EQ(p.direction, 0); }},
      {"tension", "tight", [](const objPathStruct& p) { EXPECT_EQ(p.tension, 0.0f); }},
      {"object", "1 the boat", [](const objPathStruct& p) { EXPECT_NE(p.object, nullptr); }},
      {"wPos", "1000,110", [](const objPathStruct& p) { EXPECT_EQ(p.points[0].wPos, CVector(1000, 110, 0)); }},
      {"vel", "25 mph", [](const objPathStruct& p) { EXPECT_EQ(p.points[0].vel, 25.0f); }},
      {"vel", "fast", [](const objPathStruct& p) { EXPECT_EQ(p.points[0].vel, 10.0f); }},
      {"followTerrainFlag", "", [](const objPathStruct& p) { EXPECT_EQ(p.points[0].followTerrainFlag, 1); }},
      {"AIFlag", "", [](const objPathStruct& p) { EXPECT_EQ(p.points[0].AIFlag, 1); }},
      {"continuousWavName", "", [](const objPathStruct& p) { EXPECT_STREQ(p.points[0].continuousWavName, ""); }},
      {"pointWavName", "horn.wav and more",
       [](const objPathStruct& p) { EXPECT_STREQ(p.points[0].pointWavName, "horn.wav"); }},
      // No sound is played from the names: one too long for its 16-character
      // field is cut to fit, and the path still loads.
      {"pointWavName", "ABCDEFGHIJKLMNOP.WAV",
       [](const objPathStruct& p) { EXPECT_STREQ(p.points[0].pointWavName, "ABCDEFGHIJKLMNO"); }},
      {"continuousWavName", "ABCDEFGHIJKLMNOP.WAV",
       [](const objPathStruct& p) { EXPECT_STREQ(p.points[0].continuousWavName, "ABCDEFGHIJKLMNO"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + ": " + c.value);
    std::string error;
    ASSERT_TRUE(read(with(c.label, c.value), error)) << error;
    ASSERT_EQ(gObjectPaths.pathCount, 1);
    c.expect(gObjectPaths.paths[0]);
  }
  std::string error;
  EXPECT_FALSE(read(with("pointCount", "some"), error));
  EXPECT_NE(error.find("Bad object path"), std::string::npos) << error;
  EXPECT_TRUE(read(with("pathCount", "one"), error)) << error;
  EXPECT_EQ(gObjectPaths.pathCount, 0) << "a count that does not read is 0";
}

// A section that ends early keeps what it gave: the lines it never reached
// leave their values at the start values, and every path it counts is there.
TEST_F(ObjectPaths, ASectionCutShortKeepsWhatItGave) {
  load(square(100));
  CObjectPath source = gObjectPaths;
  source.pathCount = 2;
  source.paths[1] = source.paths[0];
  source.paths[0].points[0].AIFlag = 0;
  source.paths[0].points[0].vel = 30.0f;
  source.paths[0].stopFlag = 1;
  COutStreamMemory out;
  ASSERT_TRUE(writePaths(&source, &out));
  const std::string whole(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
  // The text up to the end of the line where the first `what` ends.
  auto upTo = [&whole](const std::string& what) {
    const size_t at = whole.find(what);
    return whole.substr(0, whole.find('\n', at + what.size()) + 1);
  };
  struct Case {
    const char* why;
    std::string text;
    int pointCount;        // of the first path
    float firstPointVel;   // 30 as written, 10 at the start value
    int firstPointAIFlag;  // 0 as written, 1 at the start value
    int stopFlag;          // 1 as written, 0 at the start value
  };
  const Case cases[] = {
      {"after the first point's AIFlag label", upTo("AIFlag"), 4, 30.0f, 1, 1},
      {"after the first path's stopFlag", upTo("stopFlag\n1"), 4, 10.0f, 1, 1},
      {"after the first path's point count", upTo("pointCount\n4"), 4, 10.0f, 1, 0},
      {"after the first path's title", upTo("Path 1 of 2"), 0, 10.0f, 1, 0},
      {"after the count", upTo("pathCount\n2"), 0, 10.0f, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CInStreamMemory in;
    in.open(c.text.data(), int32_t(c.text.size()));
    char error[256] = "";
    ASSERT_TRUE(readPaths(&gObjectPaths, &in, error, sizeof error)) << error;
    ASSERT_EQ(gObjectPaths.pathCount, 2);
    const objPathStruct& first = gObjectPaths.paths[0];
    EXPECT_EQ(first.pointCount, c.pointCount);
    EXPECT_EQ(first.points[0].vel, c.firstPointVel);
    EXPECT_EQ(first.points[0].AIFlag, c.firstPointAIFlag);
    EXPECT_EQ(first.stopFlag, c.stopFlag);
    EXPECT_STREQ(first.points[0].pointWavName, "");
    EXPECT_EQ(first.points[3].followTerrainFlag, 1);
    const objPathStruct& second = gObjectPaths.paths[1];
    EXPECT_EQ(second.pointCount, 0);
    EXPECT_EQ(second.type, 1);
    EXPECT_EQ(second.object, nullptr);
  }
}

TEST_F(ObjectPaths, TheCurrentPointRunsRoundALoopOrBackAndForth) {
  struct Case {
    int direction, points;
    std::vector<int> expected;  // for t = 0, 1, 2, ...
  };
  const Case cases[] = {{1, 4, {0, 1, 2, 3, 2, 1, 0, 1}},
                        {0, 4, {0, 1, 2, 3, 0, 1, 2}},
                        {1, 5, {0, 1, 2, 3, 4, 3, 2, 1, 0}},
                        {2, 4, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << c.direction << ", " << c.points << " points");
    objPathStruct path;
    path.pointCount = c.points;
    path.direction = c.direction;
    for (size_t t = 0; t < c.expected.size(); ++t) {
      path.t = float(t) + 0.25f;
      EXPECT_EQ(currentPathPoint(path), c.expected[t]) << "t " << path.t;
    }
  }
  // Index wrap: below 0 the last point, beyond the end from the start.
  EXPECT_EQ(wrapPathPoint(-1, 5), 4);
  EXPECT_EQ(wrapPathPoint(5, 5), 0);
  EXPECT_EQ(wrapPathPoint(7, 5), 2);
  EXPECT_EQ(wrapPathPoint(3, 5), 3);
}

TEST_F(ObjectPaths, APositionBeforeTheStartOrFarAlongStillNamesOneOfThePoints) {
  // t comes from the level file: the segments travelled, counted modulo the
  // loop (n) or the out-and-back (2(n - 1)), always name a point of the path.
  struct Case {
    int direction;
    float t;
    int expected;
  };
  const Case cases[] = {{0, -2.5f, 2}, {0, -1.0f, 3}, {0, -0.5f, 0}, {1, -2.5f, 2},
                        {1, -5.0f, 1}, {0, 1e30f, 0}, {1, 1e30f, 0}};
  for (const Case& c : cases) {
    objPathStruct path;
    path.pointCount = 4;
    path.direction = c.direction;
    path.t = c.t;
    EXPECT_EQ(currentPathPoint(path), c.expected) << "direction " << c.direction << ", t " << c.t;
  }
  objPathStruct& read = load(square(100.0f));
  read.t = -2.5f;
  gObjectPaths.update(0.1f);
  EXPECT_TRUE(std::isfinite(boat->wPos.x) && std::isfinite(boat->wPos.z));
  EXPECT_NEAR(boat->wPos.x, 1050.0f, 200.0f);
  EXPECT_NEAR(boat->wPos.z, 1050.0f, 200.0f);
}

TEST_F(ObjectPaths, AClosedPathMeasuresTheSegmentBackToTheStartAndABackAndForthOneDoesNot) {
  const objPathStruct& loop = load(square(100.0f), 0);
  EXPECT_FLOAT_EQ(loop.totalLength, 400.0f);
  const objPathStruct& line = load(square(100.0f), 1);
  EXPECT_FLOAT_EQ(line.totalLength, 300.0f);
  EXPECT_FLOAT_EQ(line.points[3].segmentLength, 0.0f);
}

TEST_F(ObjectPaths, APathOfFixedCyclesStopsAtItsEnd) {
  struct Case {
    int direction, points, cycles;
    float end;
  };
  // A loop of 5 points runs 5 segments a cycle; back and forth 2 x 4.
  for (const Case& c : {Case{0, 5, 2, 10.0f}, Case{1, 5, 2, 16.0f}, Case{0, 4, 0, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << "direction " << c.direction << ", cycles " << c.cycles);
    std::vector<SPointSpec> points;
    for (int i = 0; i < c.points; ++i) points.push_back({CVector(1000.0f + 50.0f * float(i), 110, 1000)});
    objPathStruct& path = load(points, c.direction, 0, c.cycles);
    EXPECT_FLOAT_EQ(pathEnd(path), c.end);
    if (c.end > 0.0f) {
      path.t = c.end - 0.01f;
      gObjectPaths.update(0.0f);
      EXPECT_EQ(path.stopFlag, 0);
    }
    path.t = c.end;
    gObjectPaths.update(0.0f);
    EXPECT_EQ(path.stopFlag, 1);
    // A stopped path does not move.
    const float t = path.t;
    gObjectPaths.update(1.0f);
    EXPECT_EQ(path.t, t);
  }
  // Completed cycles.
  objPathStruct path;
  EXPECT_EQ(getPathCycle(path), 0);
  path.pointCount = 5;
  path.t = 12.5f;
  EXPECT_EQ(getPathCycle(path), 2);
  path.direction = 1;
  EXPECT_EQ(getPathCycle(path), 1);
}

TEST_F(ObjectPaths, SpeedComesFromTheLapTimeThePointTimeOrThePointSpeeds) {
  struct Case {
    const char* what;
    float lapTime;
    SPointSpec first, second;
    float expectedFeetPerSecond;
  };
  // Sides of 250 feet: 1000 feet a lap. A pause of 10 s at the third point
  // leaves 50 s of a 60 s lap for the 1000 feet: 20 ft/s whatever the speeds.
  const Case cases[] = {
      {"lap time", 60.0f, {CVector(), 99.0f}, {CVector(), 5.0f}, 20.0f},
      {"a point's own speed", 0.0f, {CVector(), 30.0f, 0, 0, 1, 1}, {CVector(), 90.0f}, 44.0f},
      {"speeds blended", 0.0f, {CVector(), 10.0f}, {CVector(), 30.0f}, 20.0f * 1.4666667f},
      {"a point's time", 0.0f, {CVector(), 10.0f, 5.0f}, {CVector(), 10.0f}, 50.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SPointSpec> points = square(250.0f);
    points[0].vel = c.first.vel;
    points[0].velFlag = c.first.velFlag;
    points[0].time = c.first.time;
    points[1].vel = c.second.vel;
    points[2].pause = c.lapTime > 0.0f ? 10.0f : 0.0f;
    objPathStruct& path = load(points, 0, 1, 0, c.lapTime);
    path.t = 0.5f;  // halfway along the first side
    gObjectPaths.update(0.5f);
    EXPECT_NEAR(boat->wPos.x, 1125.0f, 1e-3f) << "drawn where the frame began";
    EXPECT_NEAR((path.t - 0.5f) * 250.0f, c.expectedFeetPerSecond * 0.5f, 1e-3f);
  }
}

TEST_F(ObjectPaths, ArrivingAtAPointThePathWaitsItsPauseCountingTheArrivalFramesExcess) {
  // Sides of 44 feet at 30 mph (44 ft/s): one second a side; two at the second point.
  std::vector<SPointSpec> points = square(44.0f);
  for (SPointSpec& p : points) {
    p.vel = 30.0f;
    p.velFlag = 1;
  }
  points[1].pause = 2.0f;
  objPathStruct& path = load(points);
  path.t = 0.5f;
  gObjectPaths.update(0.75f);  // reaches the point 0.25 s before the frame ends
  EXPECT_FLOAT_EQ(path.t, 1.0f);
  EXPECT_FLOAT_EQ(path.pauseTimeElapsed, 0.25f);
  for (float elapsed : {0.75f, 1.25f, 1.75f}) {
    SCOPED_TRACE(elapsed);
    gObjectPaths.update(0.5f);
    EXPECT_FLOAT_EQ(path.pauseTimeElapsed, elapsed);
    EXPECT_FLOAT_EQ(path.t, 1.0f);
    expectNear(boat->wPos, CVector(1044, 110, 1000), 1e-3f);
  }
  // The fourth half second passes the pause by a quarter second, which is travelled.
  gObjectPaths.update(0.5f);
  EXPECT_NEAR(path.t, 1.25f, 1e-5f);
}

TEST_F(ObjectPaths, TheObjectSitsOnTheTerrainAndFacesItsWay) {
  std::vector<SPointSpec> points = square(200.0f);
  for (SPointSpec& p : points) p.followTerrain = 1;
  objPathStruct& path = load(points);
  path.t = 0.25f;
  gObjectPaths.update(0.0f);
  // The box's lowest corner 1.5 feet down rests on the ground at 100 feet.
  expectNear(boat->wPos, CVector(1050, 101.5f, 1000), 1e-3f);
  EXPECT_NEAR(boat->wOrient.y, kPi / 2.0f, 1e-5f) << "heading along +x";
  // Without terrain following: the point's own height and the direction's angles.
  for (int i = 0; i < 4; ++i) path.points[i].followTerrainFlag = 0;
  path.t = 1.5f;
  gObjectPaths.update(0.0f);
  expectNear(boat->wPos, CVector(1200, 110, 1100), 1e-3f);
  EXPECT_NEAR(boat->wOrient.y, 0.0f, 1e-5f) << "heading along +z";
  EXPECT_NEAR(boat->orientation.m[2][2], 1.0f, 1e-5f);
  path.t = 2.5f;
  gObjectPaths.update(0.0f);
  EXPECT_NEAR(boat->wOrient.y, 3.0f * kPi / 2.0f, 1e-4f) << "heading along -x, wrapped into [0, 2 pi)";
}

TEST_F(ObjectPaths, ABackAndForthPathComesBackThroughItsPointsFacingBack) {
  std::vector<SPointSpec> points;
  for (int i = 0; i < 4; ++i) points.push_back({CVector(1000.0f + 100.0f * float(i), 110, 1000), 45.0f / 1.4666667f});
  for (SPointSpec& p : points) p.velFlag = 1;
  objPathStruct& path = load(points, 1);
  // 100-foot segments at 45 ft/s; sample every whole and half segment.
  const float expectedX[] = {1000, 1050, 1100, 1150, 1200, 1250, 1300, 1250, 1200, 1150, 1100, 1050, 1000, 1050};
  for (size_t k = 0; k < std::size(expectedX); ++k) {
    SCOPED_TRACE(testing::Message() << "t " << float(k) * 0.5f);
    path.t = float(k) * 0.5f;
    gObjectPaths.update(0.0f);
    EXPECT_NEAR(boat->wPos.x, expectedX[k], 1e-3f);
    const bool back = k >= 6 && k < 12;
    EXPECT_NEAR(boat->wOrient.y, back ? 3.0f * kPi / 2.0f : kPi / 2.0f, 1e-4f);
  }
  // Travelling back moves t on at the same speed over the segment it runs back along.
  path.t = 4.5f;
  gObjectPaths.update(1.0f);
  EXPECT_NEAR(path.t, 4.95f, 1e-5f);
  EXPECT_NEAR(boat->wPos.x, 1150.0f, 1e-3f);
}

// A direction that is neither a loop (0) nor back and forth (1) keeps the
// object at the first point, however long the path runs; the path's position
// still counts on, so a path of fixed cycles still ends (cycles x points).
TEST_F(ObjectPaths, ADirectionOtherThanLoopOrBackAndForthKeepsTheObjectAtTheFirstPoint) {
  for (const int direction : {2, -1}) {
    SCOPED_TRACE(testing::Message() << "direction " << direction);
    // Sides of 100 feet at 30 mph (44 ft/s).
    std::vector<SPointSpec> points = square(100.0f);
    for (SPointSpec& p : points) {
      p.vel = 30.0f;
      p.velFlag = 1;
    }
    load(points, direction);
    for (int frame = 1; frame <= 4; ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame);
      gObjectPaths.update(1.0f);
      expectNear(boat->wPos, CVector(1000, 110, 1000), 1e-3f);
    }
    objPathStruct& fixed = load(points, direction, 0, 1);
    EXPECT_FLOAT_EQ(pathEnd(fixed), 4.0f);
    fixed.t = 3.5f;
    gObjectPaths.update(1.0f);
    EXPECT_EQ(fixed.stopFlag, 0);
    expectNear(boat->wPos, CVector(1000, 110, 1000), 1e-3f);
    fixed.t = 4.0f;
    gObjectPaths.update(1.0f);
    EXPECT_EQ(fixed.stopFlag, 1);
  }
}

TEST_F(ObjectPaths, ASplineSegmentIsTravelledByArcLength) {
  // Points on a line 100 feet apart with tension 0: the spline is the line,
  // and half of the arc length is the segment's middle.
  std::vector<SPointSpec> points;
  for (int i = 0; i < 4; ++i) points.push_back({CVector(1000.0f + 100.0f * float(i), 110, 1000)});
  for (SPointSpec& p : points) p.straight = 0;
  objPathStruct& path = load(points, 1);
  EXPECT_NEAR(path.points[1].segmentLength, 100.0f, 0.01f);
  for (float f : {0.0f, 0.25f, 0.5f, 0.9f}) {
    SCOPED_TRACE(f);
    expectNear(pathPosition(path, 1, f), CVector(1100.0f + 100.0f * f, 110, 1000), 0.05f);
  }
  // A round path: the object keeps to the circle through its points.
  std::vector<SPointSpec> ring;
  for (int i = 0; i < 8; ++i) {
    const float a = 2.0f * kPi * float(i) / 8.0f;
    ring.push_back({CVector(2000.0f + 100.0f * std::cos(a), 110, 2000.0f + 100.0f * std::sin(a))});
    ring.back().straight = 0;
  }
  objPathStruct& round = load(ring, 0, 1, 0, 0.0f, 0.0f);
  EXPECT_NEAR(round.totalLength, 2.0f * kPi * 100.0f, 10.0f);
  for (float f : {0.2f, 0.5f, 0.8f}) {
    const CVector p = pathPosition(round, 3, f);
    EXPECT_NEAR(std::hypot(p.x - 2000.0f, p.z - 2000.0f), 100.0f, 3.0f);
  }
}

TEST_F(ObjectPaths, TurnedPointsAreBlendedByQuaternions) {
  std::vector<SPointSpec> points = square(100.0f);
  objPathStruct& path = load(points);
  path.points[0].orientFlag = 1;
  path.points[0].wOrient = CVector(0, 0, 0);
  path.points[1].wOrient = CVector(0, kPi / 2.0f, 0);
  const CVector half = pathOrientation(path, 0, 0.5f, 0.0f);
  EXPECT_NEAR(half.y, kPi / 4.0f, 1e-5f);
  EXPECT_NEAR(half.x, 0.0f, 1e-5f);
}

TEST_F(ObjectPaths, ShortPathsPathsWithoutObjectsAndZeroLengthSegmentsDoNotMove) {
  std::vector<SPointSpec> three = square(100.0f);
  three.pop_back();
  objPathStruct& shortPath = load(three);
  boat->wPos = CVector(1, 2, 3);
  gObjectPaths.update(1.0f);
  EXPECT_EQ(shortPath.t, 0.0f);
  EXPECT_EQ(boat->wPos, CVector(1, 2, 3));

  objPathStruct& free = load(square(100.0f));
  free.object = nullptr;
  gObjectPaths.update(1.0f);
  EXPECT_EQ(free.t, 0.0f);

  std::vector<SPointSpec> same(4, SPointSpec{CVector(500, 110, 500)});
  objPathStruct& still = load(same);
  gObjectPaths.update(1.0f);
  EXPECT_EQ(still.t, 0.0f);
  expectNear(boat->wPos, CVector(500, 110, 500), 1e-4f);
}

// A path count that is negative or gives no number reads no paths; a
// negative point count reads no points: that path never moves, and the
// paths after it are read as written.
TEST_F(ObjectPaths, NegativeOrMissingCountsLoadWithoutPathsOrPoints) {
  for (const char* section : {"pathCount\n-1\n", "pathCount\none\n", "pathCount\n"}) {
    SCOPED_TRACE(section);
    load(square(100.0f));
    const std::string text = section;
    CInStreamMemory in;
    in.open(text.data(), int32_t(text.size()));
    char error[256] = "";
    EXPECT_TRUE(readPaths(&gObjectPaths, &in, error, sizeof error)) << error;
    EXPECT_EQ(gObjectPaths.pathCount, 0);
    EXPECT_FALSE(gObjectPaths.isPathObject(boat));
  }

  CNonCollide* raft = addBox<CNonCollide>("CNonCollide", CVector(0, 0, 0));
  raft->props->minCorner = CVector(-2, -1.5f, -6);
  load(square(100.0f));
  CObjectPath source = gObjectPaths;
  source.pathCount = 2;
  source.paths[1] = source.paths[0];
  source.paths[1].object = raft;
  source.paths[0].pointCount = -2;
  COutStreamMemory out;
  ASSERT_TRUE(writePaths(&source, &out));
  CInStreamMemory in;
  in.open(out.data(), out.size());
  char error[256] = "";
  ASSERT_TRUE(readPaths(&gObjectPaths, &in, error, sizeof error)) << error;
  ASSERT_EQ(gObjectPaths.pathCount, 2);
  EXPECT_EQ(gObjectPaths.paths[0].object, boat);
  EXPECT_EQ(gObjectPaths.paths[1].object, raft);
  EXPECT_EQ(gObjectPaths.paths[1].pointCount, 4);
  EXPECT_NEAR(gObjectPaths.paths[1].totalLength, 400.0f, 1e-3f);
  boat->wPos = CVector(1, 2, 3);
  gObjectPaths.update(1.0f);
  EXPECT_EQ(gObjectPaths.paths[0].t, 0.0f);
  EXPECT_EQ(boat->wPos, CVector(1, 2, 3)) << "the path of no points never moves its object";
  EXPECT_GT(gObjectPaths.paths[1].t, 0.0f) << "the next path runs";
}

TEST_F(ObjectPaths, QueriesFollowTheObjectsIndex) {
  objPathStruct& path = load(square(100.0f));
  path.points[2].AIFlag = 0;
  path.t = 2.5f;
  EXPECT_TRUE(gObjectPaths.isPathObject(boat));
  EXPECT_EQ(getPathAIFlag(&gObjectPaths, boat), 0);
  EXPECT_EQ(getPathAIFlag(&gObjectPaths, nullptr), 1);
  CNonCollide* other = addBox<CNonCollide>("CNonCollide", CVector());
  EXPECT_EQ(getPathAIFlag(&gObjectPaths, other), 1);
  replacePathObject(&gObjectPaths, boat, other);
  EXPECT_EQ(path.object, other);
  EXPECT_FALSE(gObjectPaths.isPathObject(boat));
  forgetPathObject(&gObjectPaths, other);
  EXPECT_EQ(path.object, nullptr);
}

}  // namespace
