#include "world/ai_course.h"

#include "world/race_state.h"

CAIManager gAIManager;

const CAICoursePoint* CAICourse::getPointPtr(int index) const {
  constexpr int kRally = 3;
  const int count = pointCount < kMaxAICoursePoints ? pointCount : kMaxAICoursePoints;
  if (count <= 0) return &points[0];
  if (raceType == kRally) {
    if (index >= count) index = count - 1;
    if (index < 0) index = 0;
    return &points[index];
  }
  index %= count;
  if (index < 0) index += count;
  return &points[index];
}

void CAIManager::loadCourses() {
  for (CAICourse& course : courses) course.pointCount = 0;
  courseCount = 0;
}
