// The computer drivers' courses: recorded driving lines of points, one or
// more variants per track and truck class, kept as text files in the folder
// "ai". The courses are the world's data, which the simulation, the scene
// and the computer drivers read; the drivers and their manager are the
// race's (race/ai_manager.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/math/vector.h"

struct CAICoursePoint {
  CVector position;  // point of the driving line
  CVector direction; // unit vector to the next point
  CVector lateral;   // unit sideways vector
  float speed;       // recorded speed, ft/s
  float distanceToNext;
  float turnAngle;   // degrees
  float heightAboveGround;
  int32_t flags;     // bit 0 straight, bit 1 turning one way, bit 2 the other; higher bits as read
};

constexpr int kMaxAICoursePoints = 1850;
constexpr int kMaxAICourses = 3;
constexpr int kAICourseVersion = 12;           // the version written; older files are not used
constexpr int kMaxAICourseFilePoints = 1849;   // points a file may list
constexpr int kAICourseUnusedTail = 5;         // the last points a file lists are never used
constexpr int kAICourseNameSize = 128;

// What a recorded course's file says of its recording besides the points.
struct SAICourseRecording {
  const char* driverName = "";   // the profile's name
  const char* className = "";    // the truck's class name
  int tireType = 0;
  float suspension = 0.0f, axleRatio = 0.0f, brakeBalance = 0.0f, torqueSplit = 0.0f, handling = 0.0f;
  int checkpointCount = 0;
};

class CAICourse {
 public:
  // No points and a zero header.
  void clear();
  int getPointCount() const { return pointCount; }
  // The point at an index taken round the lap (clamped to the last point in
  // rally races); point 0 when the course has none.
  void getPoint(int index, CAICoursePoint& out) const { out = *getPointPtr(index); }
  const CAICoursePoint* getPointPtr(int index) const;

  // Reads "ai\class<c>\ai_<c><variant><situation>.txt" (the situation name's
  // extension replaced) through the file lookup. False, with the course
  // cleared, when the file is missing, older than version 12, or holds a
  // value that is not a number. A file listing five points or fewer loads as
  // a course with no points.
  bool load(int variant, int truckClass, const char* situationName);
  // The same from a file's text (the fuzz target and the tools use it).
  bool loadText(const char* text, size_t size);
  // The derived point fields from the positions: distances, directions,
  // sideways vectors, turn classes and angles, heights above the ground.
  void derivePoints();
  // The file's text of this course (version 12, the lap time as the file
  // name gives it, its third number in hundredths).
  void formatText(const SAICourseRecording& recording, std::string& out) const;
  // Writes the course as "ai\saved\<situation>_<time>.txt" (the folder made
  // when missing); the time text goes to timeText (16 characters). False
  // when the file cannot be written.
  bool save(const SAICourseRecording& recording, const char* situationName, char* timeText) const;

  CAICoursePoint points[kMaxAICoursePoints] = {};
  int32_t spare = 0;
  float axleRatio = 0.0f, suspension = 0.0f, brakeBalance = 0.0f, torqueSplit = 0.0f, handling = 0.0f;
  float lapTime = 0.0f;    // seconds
  int32_t pointCount = 0;  // 0..kMaxAICoursePoints
  int32_t version = 0;
  int32_t tireType = 0;    // 0 shallow, 1 medium, 2 deep, 3 studded
  char driverName[kAICourseNameSize] = {};
};

// The path of a course file: "ai\class%d\ai_%d%d%s" with ".txt" for the
// extension. False when it does not fit.
bool makeAICoursePath(char* out, size_t size, int truckClass, int variant, const char* situationName);

// The lap time as "%02dm%02ds%02dms" from seconds, the third number in
// hundredths (cut off, never rounded up).
void formatAILapTime(char* out, size_t size, float seconds);

// The loaded variants of the current track, filled in order.
struct SAICourses {
  bool coursesLoaded() const { return courseCount > 0; }
  bool hasSecondCourse() const { return courseCount > 1; }
  CAICourse courses[kMaxAICourses];
  int32_t courseCount = 0;  // courses loaded (0..3)
};

extern SAICourses gAICourses;  // the computer drivers' loaded courses
