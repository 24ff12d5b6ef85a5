// The courses race progress follows, the computer drivers' courses, the lap
// count, the scored race types and the finish announcement.
#include "race/course.h"

#include <gtest/gtest.h>

#include "race/ai_course.h"
#include "race/game_message.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "sim/vehicle.h"

namespace {

// Race type 2 wraps the index by the point count, so with 4 points 5 gives 1 and -9 gives 3. Type
// 3 clamps it to 0..3, so 7 gives 3 and -2 gives 0. Each point's x equals its own index, which
// tells the copies apart.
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
  // The last case left race type 3 set, so this is the clamped lookup on a course without points:
  // it still returns the first entry, not null.
  course.pointCount = 0;
  EXPECT_EQ(course.getPointPtr(12), &course.points[0]);
  raceType = 0;
  CAIManager manager;
  EXPECT_FALSE(manager.coursesLoaded());
  manager.courseCount = 2;
  EXPECT_TRUE(manager.coursesLoaded());
  EXPECT_TRUE(manager.hasSecondCourse());
}

TEST(Course, AVehiclesCourseIsCurrentOtherNumbersTakeTheFirst) {
  CCourse::clear();
  // A count on course 2 that the second clear() below must bring back to 0.
  CCourse::courses[2].c1Count = 6;
  CVehicle vehicle;
  for (const int number : {2, 4, 0, 5, -1, 99}) {
    SCOPED_TRACE(number);
    vehicle.ap.courseToFollow = number;
    CCourse::selectForVehicle(&vehicle);
    // The expected course follows kMaxCourses, so the test holds if that limit changes; -1 falls
    // back to course 0.
    EXPECT_EQ(&CCourse::current(), &CCourse::courses[number >= 0 && number < kMaxCourses ? number : 0]);
  }
  CCourse::clear();
  EXPECT_EQ(CCourse::courses[2].c1Count, 0);
  EXPECT_EQ(&CCourse::current(), &CCourse::courses[0]);
}

TEST(RaceRules, TheLapCountIsAtLeastOneAndScoredTypesAreKingAndBombTag) {
  // lapCount is a global, so its value is put back for the tests that run after this one.
  const int saved = lapCount;
  for (const int laps : {-2, 0, 1, 5}) {
    lapCount = laps;
    EXPECT_EQ(gRace.getLapCount(), laps < 1 ? 1 : laps) << laps;
  }
  lapCount = saved;
  for (int type = 0; type <= 6; ++type) EXPECT_EQ(isScoredRaceType(type), type == 4 || type == 5 ? 1 : 0) << type;
}

TEST(RaceRules, CircuitAndRallyRacesAnnounceTheFinish) {
  const int saved = lapCount;
  lapCount = 2;
  CVehicle vehicle;
  vehicle.setName("pickup.trk");
  struct Case {
    int type, laps;
    bool announced;
  };
  // Only types 2 and 3 announce, and only once the truck's laps reach lapCount (2): type 2 with 1
  // lap stays silent, as does type 4 with 2 laps.
  const Case cases[] = {{2, 2, true}, {3, 2, true}, {2, 1, false}, {4, 2, false}, {6, 2, false}, {0, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.laps);
    gGameMessages.clear();
    raceType = c.type;
    vehicle.laps = c.laps;
    announceRaceFinish(&vehicle);
    ASSERT_EQ(gGameMessages.count, c.announced ? 1 : 0);
    if (c.announced) {
      EXPECT_STREQ(gGameMessages.messages[0].text, "pickup.trk has finished the race.");
      EXPECT_EQ(gGameMessages.messages[0].type, 256);
    }
  }
  gGameMessages.clear();
  raceType = 0;
  lapCount = saved;
}

}  // namespace
