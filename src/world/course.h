// The courses: the racing line of a track as a closed chain of straights
// joined by arcs, which race progress and the computer drivers follow record
// by record. They are read from the course section of the situation file;
// every course is rebuilt by each situation load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math/vector.h"

class CInStream;
class COutStream;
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
  float cBank;          // arc: bank of the ground across it, positive when the outside is higher
  int32_t lastentry;    // 1 on the last record of the course
};
static_assert(sizeof(course) == 56);

constexpr int kMaxCourseRecords = 200;   // records 1..199; record 0 is not used
constexpr int kMaxCourses = 5;           // course 0 and four extended courses
constexpr int kMaxCourseSegments = 99;   // two records each
constexpr int kMaxExtendedCourses = kMaxCourses - 1;
constexpr int kStraightRecord = 1;
constexpr int kArcRecord = 2;

// One course: odd records are the straights, each followed by the arc to the
// next straight.
struct courseStruct {
  int32_t course_direction;  // non-zero: driven backwards (arcs from their end angle to their start angle)
  int32_t c1Count;           // index of the last record
  course records[kMaxCourseRecords];
};

// Set by the race set-up: computer drivers corner harder (the course's
// cornering speeds are then worked out with more grip).
extern int32_t gAIGripFlag;

class CCourse {
 public:
  // Reserve / return the 1000-vertex block used to draw the course map.
  static void init();
  static void kill();
  // The level's map picture / the mission's map picture on texture stage 0
  // (the map pages and the minimap draw them).
  static void selectMapTexture();
  static void selectMissionMapTexture();
  // The minimap's plain white picture and its compass frame "COMPASS.TIF".
  static void selectMapWhiteTexture();
  static void selectCompassTexture();
  static const char* mapTextureName();
  static const char* missionMapTextureName();
  // With the scene textures at race start: the map picture "_M_<level>.tif"
  // of the art folder (the white picture when missing or its name does not
  // fit 15 characters) and, in a mission, "<level>_M.tif" (else the map's).
  static void loadMapTextures();
  // The minimap of a player view (row 0 or 1): the race's
  // (race/course_minimap.cpp).
  static void drawMap(int row);
  // The map's vertex block (1000 screen vertices; null before init).
  static void* mapVertexBlock();
  // The outline of course 0 that the loader leaves in the vertex block (up
  // to 512 points; never drawn) and its point count.
  static void buildMapOutline();
  static int mapOutlinePointCount();
  // No segments, no courses: every course empty, course 0 current.
  static void clear();
  // The course section (from its first line): course 0's segments, their
  // negative coordinates brought into the world, built into straights and
  // arcs; the extended courses, which are checked and then all follow
  // course 0. Course 0's segments beyond 99 are read and dropped. False with
  // the reason when an extended course is malformed or too long.
  static bool load(CInStream* stream, char* error, size_t errorSize);
  // Writes course 0's straights and four empty extended courses; false when
  // the stream fails.
  static bool save(COutStream* stream);
  // Course 0's length in feet: each straight followed by a straight adds its
  // own length and the gap to the next one (ground plane); 0 without records.
  static float getLength();
  // Turns the segment list into course k's straights and arcs.
  static void buildCourse(int k);
  // Builds the courses again from course 0's segments as read, so that the
  // arcs take the heights, banks and cornering speeds of the terrain now
  // loaded: the level set-up calls it once the level's own terrain is in
  // (the course is read before it). Nothing without a loaded course.
  static void fitToTerrain();
  // Makes course k (0..4; another number is taken as 0) the current course.
  static void select(int k);
  // select of the vehicle's ap.courseToFollow (course 0 without a vehicle);
  // the simulation's, which knows the vehicle (sim/race_progress.cpp).
  static void selectForVehicle(const CVehicle* vehicle);
  // The current course.
  static const courseStruct& current();

  static courseStruct courses[kMaxCourses];
  static int32_t courseCount;             // 1 plus the extended definitions read
  static int32_t segmentCount;            // the segment list: the segments as read
  static course segments[kMaxCourseRecords];
  static CVector centre;                  // mean of course 0's segment midpoints
};

// The arc between the legs corner->entry and corner->exit: fitted to the
// farther leg end (reverse or fromLegs), else touching both legs 30 ft from
// the corner (or of radius 30 for a sharp turn).
course makeCourseArc(const CVector& entry, const CVector& corner, const CVector& exit, int reverse, int fromLegs);
// Where the line p1p2 meets the line p3p4 in the ground plane (y 0); the
// midpoint of p2 and p3 for parallel lines.
CVector intersectLinesXZ(const CVector& p1, const CVector& p2, const CVector& p3, const CVector& p4);
