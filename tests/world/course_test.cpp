// The courses race progress follows, the computer drivers' courses, the lap
// count and the scored race types.
#include "world/course.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

#include "foundation/io/streams.h"

#include "world/ai_course.h"
#include "world/race_state.h"
#include "foundation/system/text_format.h"
#include "support/math_expect.h"
#include "world/world_test_support.h"

namespace {

TEST(AICourse, PointsAreTakenRoundTheLapOrClampedInRallies) {
  CAICourse course;
  course.pointCount = 4;
  for (int i = 0; i < 4; ++i) course.points[i].position = CVector(float(i), 0, 0);
  struct Case {
    int type, index, point;
  };
  const Case cases[] = {{2, 1, 1}, {2, 5, 1}, {2, -1, 3}, {2, -9, 3}, {3, 7, 3}, {3, -2, 0}, {3, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.index);
    raceType = c.type;
    EXPECT_EQ(course.getPointPtr(c.index), &course.points[c.point]);
    CAICoursePoint copy{};
    course.getPoint(c.index, copy);
    EXPECT_EQ(copy.position.x, float(c.point));
  }
  course.pointCount = 0;
  EXPECT_EQ(course.getPointPtr(12), &course.points[0]);
  raceType = 0;
  const auto loaded = std::make_unique<SAICourses>();
  EXPECT_FALSE(loaded->coursesLoaded());
  loaded->courseCount = 2;
  EXPECT_TRUE(loaded->coursesLoaded());
  EXPECT_TRUE(loaded->hasSecondCourse());
}

TEST(RaceRules, TheLapCountIsAtLeastOneAndScoredTypesAreKingAndBombTag) {
  const int saved = lapCount;
  for (const int laps : {-2, 0, 1, 5}) {
    lapCount = laps;
    EXPECT_EQ(raceLapCount(), laps < 1 ? 1 : laps) << laps;
  }
  lapCount = saved;
  for (int type = 0; type <= 6; ++type) EXPECT_EQ(isScoredRaceType(type), type == 4 || type == 5 ? 1 : 0) << type;
}

// ---------------------------------------------------------------- building courses


std::string segmentBlock(int index, CVector start, CVector end) {
  char text[512];
  std::snprintf(text, sizeof text,
                "********************************************* %d\nctype,cspeed_type\n1,3\ncstart\n%g,%g,%g\ncend\n%g,%g,%g\n"
                "cdec_point,cspeed,lastentry\n7,99,1\n",
                index, double(start.x), double(start.y), double(start.z), double(end.x), double(end.y), double(end.z));
  return text;
}

bool loadCourse(const std::string& text, char* error, size_t size) {
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  return CCourse::load(&in, error, size);
}

// The speed of an arc of radius r on flat ground: v^2 = r g mu (sin 0 + 1.75 cos 0).
float flatCornerSpeed(float radius) { return std::sqrt(radius * 32.174f * 0.725f * 1.75f); }

// A square lap: up +z, across +x, down -z, back -x, corners shared (no gap).
std::string squareLap(int extended) {
  std::string text = "c1Count,course_direction\n4,0\n" + segmentBlock(1, {0, 0, 0}, {0, 0, 100}) +
                     segmentBlock(3, {0, 0, 100}, {100, 0, 100}) + segmentBlock(5, {100, 0, 100}, {100, 0, 0}) +
                     segmentBlock(7, {100, 0, 0}, {0, 0, 0});
  if (extended > 0) {
    text += "@*********** Extended Course Definitions *************\n" + std::to_string(extended) + "\n";
    for (int b = 1; b <= extended; ++b)
      text += "[Course " + std::to_string(b) + "] c1Count,course_direction\n1,1\n" +
              segmentBlock(1, {5, 0, 5}, {5, 0, 50});
  }
  return text;
}

TEST(CourseBuild, SegmentsBecomeStraightsEachFollowedByItsArc) {
  char error[128] = "";
  ASSERT_TRUE(loadCourse(squareLap(0), error, sizeof error)) << error;
  const courseStruct& c = CCourse::courses[0];
  ASSERT_EQ(c.c1Count, 8);
  for (int r = 1; r <= 8; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(c.records[r].ctype, r % 2 ? kStraightRecord : kArcRecord);
    EXPECT_EQ(c.records[r].lastentry, r == 8 ? 1 : 0) << "only the last arc closes the course";
  }
  EXPECT_EQ(c.records[1].cspeed_type, 3) << "a straight keeps what the file gives";
  EXPECT_FLOAT_EQ(c.records[1].cdec_point, 7.0f);
  EXPECT_EQ(c.records[2].cspeed_type, 1);
  EXPECT_EQ(CCourse::centre, CVector(50, 0, 50)) << "the mean of the segment midpoints";

  // Corners shared by both segments: the arc touches each leg 30 ft from the
  // corner, so for a right angle its radius is 30 and its centre lies 30 ft
  // inside along both legs.
  const course& arc = c.records[2];
  EXPECT_NEAR(arc.cstart.x, 30.0f, 1e-3f);
  EXPECT_NEAR(arc.cstart.z, 70.0f, 1e-3f);
  EXPECT_NEAR(arc.cend.z, 30.0f, 1e-3f);
  EXPECT_NEAR(arc.cend.x, -kPi / 2.0f, 1e-4f) << "starts on the first leg, west of the centre";
  EXPECT_NEAR(arc.cend.y, 0.0f, 1e-4f) << "ends on the second leg, north of the centre";
  EXPECT_FLOAT_EQ(arc.cdec_point, 10.0f) << "a third of the radius";
  EXPECT_NEAR(arc.cspeed, flatCornerSpeed(30.0f), 1e-3f);
  EXPECT_FLOAT_EQ(c.records[1].cspeed, arc.cspeed) << "a straight takes the speed of the arc after it, not the file's";
  EXPECT_FLOAT_EQ(c.records[7].cspeed, c.records[8].cspeed);
  EXPECT_FLOAT_EQ(CCourse::getLength(), 400.0f) << "four sides, no gaps: arcs count as the chords they cut";
}

TEST(CourseBuild, AGapIsBridgedByAnArcFittedToBothLines) {
  // Up +z ending at (0, 100); the next starts at (50, 150) going +x: the lines
  // meet at (0, 150), each end 50 ft from it.
  const std::string text = "c1Count,course_direction\n2,0\n" + segmentBlock(1, {0, 0, 0}, {0, 0, 100}) +
                           segmentBlock(3, {50, 0, 150}, {150, 0, 150});
  char error[128] = "";
  ASSERT_TRUE(loadCourse(text, error, sizeof error)) << error;
  const course& arc = CCourse::courses[0].records[2];
  EXPECT_NEAR(arc.cend.z, 50.0f, 1e-3f);
  EXPECT_NEAR(arc.cstart.x, 50.0f, 1e-3f);
  EXPECT_NEAR(arc.cstart.z, 100.0f, 1e-3f);
  EXPECT_NEAR(arc.cend.x, -kPi / 2.0f, 1e-4f);
  EXPECT_NEAR(arc.cend.y, 0.0f, 1e-4f);
  EXPECT_NEAR(arc.cdec_point, 50.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(arc.cspeed, flatCornerSpeed(50.0f), 1e-3f);
}

TEST(CourseBuild, LineIntersectionsInTheGroundPlane) {
  struct Case {
    CVector p1, p2, p3, p4, expected;
  };
  const Case cases[] = {
      {{0, 9, 0}, {10, 9, 10}, {0, 0, 10}, {10, 0, 0}, {5, 0, 5}},          // sloped lines
      {{0, 0, 0}, {0, 0, 100}, {50, 0, 150}, {150, 0, 150}, {0, 0, 150}},   // the first along z
      {{0, 0, 0}, {0, 0, 100}, {150, 0, 150}, {50, 0, 150}, {0, 0, 150}},   // walked the other way
      {{50, 0, 150}, {150, 0, 150}, {0, 0, 0}, {0, 0, 100}, {0, 0, 150}},   // the second along z
      {{0, 0, 0}, {0, 0, 10}, {4, 0, 20}, {4, 0, 30}, {2, 0, 15}},          // both along z: the midpoint
      {{0, 0, 0}, {10, 0, 0}, {20, 0, 4}, {30, 0, 4}, {15, 0, 2}},          // parallel: the midpoint
  };
  for (const Case& c : cases) {
    const CVector r = intersectLinesXZ(c.p1, c.p2, c.p3, c.p4);
    SCOPED_TRACE(testing::Message() << r.x << "," << r.y << "," << r.z);
    EXPECT_NEAR(r.x, c.expected.x, 1e-3f);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_NEAR(r.z, c.expected.z, 1e-3f);
  }
}

TEST(CourseBuild, ExtendedCoursesAreCheckedButEveryCourseIsCourseZero) {
  char error[128] = "";
  ASSERT_TRUE(loadCourse(squareLap(2), error, sizeof error)) << error;
  EXPECT_EQ(CCourse::courseCount, 3);
  for (int k = 1; k < kMaxCourses; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(CCourse::courses[k].c1Count, 8);
    EXPECT_EQ(CCourse::courses[k].course_direction, 0);
    EXPECT_EQ(CCourse::courses[k].records[3].cstart, CCourse::courses[0].records[3].cstart);
  }
  EXPECT_EQ(&CCourse::current(), &CCourse::courses[0]);

  // An extended course with a short block, too many segments or a bad count is refused.
  const std::string base = squareLap(0) + "@*********** Extended Course Definitions *************\n";
  for (const std::string& tail :
       {std::string("x\n"), std::string("1\n[Course 1]\n1,0\n") + "*** 1\nctype\n1,1\ncstart\n1,2\n",
        std::string("1\n[Course 1]\n100,0\n") + segmentBlock(1, {0, 0, 0}, {0, 0, 1})}) {
    SCOPED_TRACE(tail);
    error[0] = 0;
    EXPECT_FALSE(loadCourse(base + tail, error, sizeof error));
    EXPECT_STREQ(error, "CCourse::load - corrupt!");
  }
}

// Each line is read as its scan reads it: text after the last value is
// ignored, and in course 0 a line with fewer values leaves the rest at the
// cleared zero (the extended courses refuse it, as above).
TEST(CourseBuild, LinesWithFewerValuesOrTextAfterTheirLastValueLoad) {
  const std::string shortBlock =
      "********************************************* 1\nctype,cspeed_type\n1\ncstart\n0,0,0 the start\n"
      "cend\n0,0,100\ncdec_point,cspeed,lastentry\n7\n";
  const std::string text = "c1Count,course_direction\n2,0 segments\n" + shortBlock +
                           segmentBlock(3, {50, 0, 150}, {150, 0, 150}) +
                           "@*********** Extended Course Definitions *************\n1 course\n"
                           "[Course 1] c1Count,course_direction\n1,1 segment\n" +
                           segmentBlock(1, {5, 0, 5}, {5, 0, 50});
  char error[128] = "";
  ASSERT_TRUE(loadCourse(text, error, sizeof error)) << error;
  EXPECT_EQ(CCourse::courseCount, 2);
  const courseStruct& c = CCourse::courses[0];
  ASSERT_EQ(c.c1Count, 4);
  EXPECT_EQ(c.records[1].ctype, kStraightRecord);
  EXPECT_EQ(c.records[1].cspeed_type, 0) << "not given";
  EXPECT_EQ(c.records[1].cend, CVector(0, 0, 100));
  EXPECT_FLOAT_EQ(c.records[1].cdec_point, 7.0f);
  EXPECT_FLOAT_EQ(c.records[1].cTrackWidth, 32.0f);
  EXPECT_EQ(c.records[3].cstart, CVector(50, 0, 150));
}

TEST(CourseBuild, ACourseZeroLongerThanTheTableKeepsItsFirst99Segments) {
  std::string text = "c1Count,course_direction\n120,0\n";
  for (int i = 0; i < 120; ++i) text += segmentBlock(2 * i + 1, {float(i), 0, 0}, {float(i), 0, 50});
  text += "*** next\n";
  char error[128] = "";
  ASSERT_TRUE(loadCourse(text, error, sizeof error)) << error;
  EXPECT_EQ(CCourse::courses[0].c1Count, 2 * kMaxCourseSegments);
  EXPECT_EQ(CCourse::courses[0].records[2 * kMaxCourseSegments].lastentry, 1);
}

TEST(CourseBuild, ASavedCourseRebuildsTheSameStraightsAndArcs) {
  char error[128] = "";
  ASSERT_TRUE(loadCourse(squareLap(0), error, sizeof error)) << error;
  const courseStruct before = CCourse::courses[0];
  COutStreamMemory out;
  ASSERT_TRUE(CCourse::save(&out));
  const std::string written(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
  EXPECT_EQ(written.rfind("c1Count,course_direction\n4,0\n", 0), 0u) << "the count is c1Count / 2";
  EXPECT_NE(written.find("[Course 4] c1Count,course_direction\n0,0\n"), std::string::npos);
  EXPECT_EQ(written.find("[Course 5]"), std::string::npos);
  CCourse::clear();
  ASSERT_TRUE(loadCourse(written, error, sizeof error)) << error;
  EXPECT_EQ(CCourse::courseCount, 5);
  const courseStruct& after = CCourse::courses[0];
  ASSERT_EQ(after.c1Count, before.c1Count);
  for (int r = 1; r <= after.c1Count; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(after.records[r].ctype, before.records[r].ctype);
    EXPECT_NEAR(after.records[r].cstart.x, before.records[r].cstart.x, 1e-3f);
    EXPECT_NEAR(after.records[r].cend.z, before.records[r].cend.z, 1e-3f);
    EXPECT_NEAR(after.records[r].cspeed, before.records[r].cspeed, 1e-3f);
  }
  CCourse::clear();
}


TEST(CourseBuild, ArcsTakeTheHeightAndBankOfTheTerrainLoadedAfterTheCourse) {
  // The course is read first (on flat ground at 0, as before any terrain);
  // then the level's terrain comes in: a slope rising 0.25 ft per ft along x
  // around the course, 100 ft high at x = 1024.
  gGround->init();
  const std::string lap = "c1Count,course_direction\n4,0\n" + segmentBlock(1, {1000, 0, 1000}, {1000, 0, 1100}) +
                          segmentBlock(3, {1000, 0, 1100}, {1100, 0, 1100}) +
                          segmentBlock(5, {1100, 0, 1100}, {1100, 0, 1000}) +
                          segmentBlock(7, {1100, 0, 1000}, {1000, 0, 1000});
  char error[128] = "";
  ASSERT_TRUE(loadCourse(lap, error, sizeof error)) << error;
  EXPECT_EQ(CCourse::courses[0].records[2].cstart.y, 0.0f);
  // Raw heights are 1/32 ft; tile corners 32 ft apart rise 8 ft each.
  setCorners([](int x, int) { return std::clamp(3200 + 256 * (x - 32), 0, 60000); }, 3);
  CCourse::fitToTerrain();

  // Arc 2 turns round the corner (1000, 1100) about the centre (1030, 1070),
  // radius 30; the middle of the turn lies toward the corner, heading -pi/4.
  // The bank compares the ground 35 and 25 ft out that way: 10 ft x
  // sin(-pi/4) along x, 0.25 ft per ft. Arc 4 turns the other way round
  // (1100, 1100): its outside lies +x, higher.
  const float slope = 0.25f;
  const float bank = std::atan(slope * 10.0f * -std::sqrt(0.5f) / 10.0f);
  struct Case {
    int record;
    float x, bank;
  };
  const Case cases[] = {{2, 1030.0f, bank}, {4, 1070.0f, -bank}, {6, 1070.0f, -bank}, {8, 1030.0f, bank}};
  for (int k = 0; k < kMaxCourses; ++k) {
    const courseStruct& c = CCourse::courses[k];
    for (const Case& a : cases) {
      SCOPED_TRACE(testing::Message() << "course " << k << " record " << a.record);
      const course& arc = c.records[a.record];
      ASSERT_EQ(arc.ctype, kArcRecord);
      EXPECT_NEAR(arc.cstart.x, a.x, 1e-3f);
      EXPECT_NEAR(arc.cstart.y, 100.0f + slope * (a.x - 1024.0f), 0.05f) << "the terrain under the centre";
      EXPECT_NEAR(arc.cBank, a.bank, 2e-3f);
      // The cornering speed follows the bank: v^2 = r g mu (sin b + 1.75 cos b).
      const float v2 = 30.0f * 32.174f * 0.725f * (std::sin(a.bank) + 1.75f * std::cos(a.bank));
      EXPECT_NEAR(arc.cspeed, std::sqrt(v2), 0.05f);
      EXPECT_FLOAT_EQ(c.records[a.record - 1].cspeed, arc.cspeed) << "the straight before it";
    }
  }
  // The same terrain gives the same course however often it is fitted.
  const courseStruct once = CCourse::courses[0];
  CCourse::fitToTerrain();
  EXPECT_EQ(std::memcmp(&once, &CCourse::courses[0], sizeof once), 0);
  CCourse::clear();
  CCourse::fitToTerrain();
  EXPECT_EQ(CCourse::courses[0].c1Count, 0) << "nothing without a loaded course";
  gGround->kill();
}

}  // namespace
