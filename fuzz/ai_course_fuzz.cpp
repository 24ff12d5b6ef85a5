// Fuzz target for the computer drivers' course file reader: any text either
// gives a course of up to the most points, every one of them finite (a file
// listing five points or fewer gives none), or is not used (no points). The seeds are course files written by make_ai_course
// and by CAICourse::save.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "world/ai_course.h"

namespace {

CAICourse gFuzzCourse;

bool finiteVector(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool loaded = gFuzzCourse.loadText(reinterpret_cast<const char*>(data), size);
  const int count = gFuzzCourse.getPointCount();
  if (!loaded) {
    if (count != 0) std::abort();
    return 0;
  }
  if (count < 0 || count > kMaxAICoursePoints) std::abort();
  for (int i = 0; i < count; ++i) {
    const CAICoursePoint& p = gFuzzCourse.points[i];
    if (!finiteVector(p.position) || !finiteVector(p.direction) || !finiteVector(p.lateral) ||
        !std::isfinite(p.speed) || !std::isfinite(p.distanceToNext) || !std::isfinite(p.turnAngle) ||
        !std::isfinite(p.heightAboveGround))
      std::abort();
  }
  if (!std::isfinite(gFuzzCourse.lapTime)) std::abort();
  return 0;
}
