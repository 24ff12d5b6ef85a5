// The computer drivers' courses: recorded driving lines of points. This is
// their least form: the loaded courses and the point access that race
// progress and the wildlife use; loading, recording and driving come with
// the computer drivers. The courses are the world's data, which the
// simulation and the scene read; the computer drivers are the race's.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

struct CAICoursePoint {
  CVector position;  // point of the driving line
  CVector direction; // unit vector to the next point
  CVector lateral;   // unit sideways vector
  float speed;       // recorded speed, ft/s
  float distanceToNext;
  float turnAngle;   // degrees
  float heightAboveGround;
  int32_t flags;
};

constexpr int kMaxAICoursePoints = 1850;
constexpr int kMaxAICourses = 3;

class CAICourse {
 public:
  int getPointCount() const { return pointCount; }
  // The point at an index taken round the lap (clamped to the last point in
  // rally races); point 0 when the course has none.
  void getPoint(int index, CAICoursePoint& out) const { out = *getPointPtr(index); }
  const CAICoursePoint* getPointPtr(int index) const;

  CAICoursePoint points[kMaxAICoursePoints] = {};
  int32_t pointCount = 0;  // 0..kMaxAICoursePoints
};

class CAIManager {
 public:
  bool coursesLoaded() const { return courseCount > 0; }
  bool hasSecondCourse() const { return courseCount > 1; }
  // The courses of the loaded track; the course files come with the
  // computer drivers, so until then a race has none.
  void loadCourses();

  CAICourse courses[kMaxAICourses];
  int32_t courseCount = 0;  // courses loaded (0..3)
};

extern CAIManager gAIManager;  // the computer drivers' manager
