// The courses of a track: straight segments that the race progress and the
// computer drivers follow, read from the course section of the situation
// file. This is their least form: the segments of course 0 as read, the
// course count and the course length; the arcs between the segments, the
// course table and the course map are not built yet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math/vector.h"

class CInStream;
class COutStream;

constexpr int kMaxCourseSegments = 99;  // 2 records each, of 200
constexpr int kMaxExtendedCourses = 4;

// One segment as the course section gives it.
struct courseSegment {
  int32_t ctype = 0;        // 1 straight
  int32_t cspeed_type = 0;
  CVector cstart;
  CVector cend;
  float cdec_point = 0.0f;
  float cspeed = 0.0f;
  int32_t lastentry = 0;
  float cSpeedLimit = 0.0f;
  float cTrackWidth = 32.0f;
};

class CCourse {
 public:
  // Reserve / return the 1000-vertex block used to draw the course map.
  static void init();
  static void kill();
  // No segments, no courses.
  static void clear();
  // The course section (from its first line): course 0's segments, their
  // negative coordinates brought into the world, and the extended courses,
  // which are checked and then all follow course 0. Segments beyond the
  // table's 99 are read and dropped. False with the reason when an extended
  // course is malformed.
  static bool load(CInStream* stream, char* error, size_t errorSize);
  // Writes course 0 and four empty extended courses; false when the stream fails.
  static bool save(COutStream* stream);
  // Course 0's length in feet: each straight followed by a straight adds its
  // own length and the gap to the next one (ground plane); 0 without segments.
  static float getLength();

  static int32_t segmentCount;
  static courseSegment segments[kMaxCourseSegments];
  static int32_t courseDirection;  // of course 0
  static int32_t courseCount;      // 1 plus the extended definitions read
  static CVector centre;           // mean of the segment midpoints
};
