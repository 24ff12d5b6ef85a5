// The courses: the racing line of a track as a closed chain of straights
// joined by arcs, which race progress follows record by record; and the map
// of the computer drivers' paths. This is the courses' least form: the
// course table and the current course (what race progress reads); the
// course section reader comes with the race module.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

class CVehicle;

// One course record. A heading is atan2(dx, dz): 0 along +z, pi/2 along +x.
struct course {
  int32_t ctype;        // 1 straight, 2 arc
  int32_t cspeed_type;
  CVector cstart;       // straight: start point; arc: centre
  CVector cend;         // straight: end point; arc: x start angle, y end angle (headings from the centre), z radius
  float cdec_point;     // the record counts as reached this far (feet) before its end
  float cspeed;         // target speed at its end, ft/s
  float cSpeedLimit;
  float cTrackWidth;
  float cBank;
  int32_t lastentry;    // 1 on the last record of the course
};
static_assert(sizeof(course) == 56);

constexpr int kMaxCourseRecords = 200;  // records 1..199; record 0 is not used
constexpr int kMaxCourses = 5;

// One course: odd records are the straights, each followed by the arc to the
// next straight.
struct courseStruct {
  int32_t course_direction;  // non-zero: driven backwards (arcs from their end angle to their start angle)
  int32_t c1Count;           // index of the last record
  course records[kMaxCourseRecords];
};

class CCourse {
 public:
  // Reserve / return the 1000-vertex block used to draw the course map.
  static void init();
  static void kill();
  // No course: every course empty, course 0 current.
  static void clear();
  // Makes course ap.courseToFollow of the vehicle (0..4; another number is
  // taken as 0) the current course.
  static void selectForVehicle(const CVehicle* vehicle);
  // The current course.
  static const courseStruct& current();

  static courseStruct courses[kMaxCourses];
  static int32_t courseCount;  // courses read
};
