// Object paths: world objects that travel along fixed courses of control
// points (a boat, a plane), read from the path section of the situation
// file. Up to 20 paths of up to 50 points each; path numbers of event
// scripts count from 1. This module reads, measures and writes the paths,
// and once a frame moves every running path's object along its path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math/vector.h"

class CBox;
class CInStream;
class COutStream;

constexpr const char* kObjectPathErrorFile = "core/objpath";  // the module its fatal reports name
constexpr int kMaxObjectPaths = 20;
constexpr int kMaxPathPoints = 50;
constexpr int kPathWavNameSize = 16;
constexpr int kPathLengthSteps = 64;  // chords per spline segment

struct objPointStruct {
  CVector wPos;
  CVector wOrient;           // pitch, heading, bank
  float segmentLength = 0.0f;  // of the segment that starts here
  float vel = 10.0f;         // miles per hour
  float time = 0.0f;         // seconds for the segment (used when above 0)
  float pauseTime = 0.0f;
  int32_t segmentFlag = 0;   // the segment from here is straight
  int32_t orientFlag = 0;
  int32_t velFlag = 0;
  int32_t followTerrainFlag = 1;
  int32_t animationFlag = 0;
  int32_t lightFlag = 0;
  int32_t AIFlag = 1;
  char pointWavName[kPathWavNameSize] = {};
  char continuousWavName[kPathWavNameSize] = {};
  float lengthTable[kPathLengthSteps + 1] = {};  // running chord length along the spline segment
};

struct objPathStruct {
  int32_t pointCount = 0;
  objPointStruct points[kMaxPathPoints];
  int32_t type = 1;        // 0 runs `cycles` cycles, otherwise without end
  int32_t direction = 0;   // 0 closed loop, 1 back and forth
  int32_t cycles = 0;
  float time = 0.0f;
  float totalPauseTime = 0.0f;
  float pauseTimeElapsed = 0.0f;
  float totalLength = 0.0f;
  float t = 0.0f;
  float tension = 0.0f;
  int32_t stopFlag = 0;
  int32_t collisionType = 0;
  CBox* object = nullptr;
};

class CObjectPath {
 public:
  // No paths, every path and point at its start values.
  void reset();
  // True when the object is not null and some path moves it.
  bool isPathObject(const CBox* object) const;
  // Once a frame: places every running path's object on its path at the
  // state of the frame's start and moves the path on by the frame time
  // (gFrameTime; nothing moves while it is 0).
  void update();
  // The same with the frame time given in seconds.
  void update(float dt);

  int32_t pathCount = 0;
  objPathStruct paths[kMaxObjectPaths];
};

extern CObjectPath gObjectPaths;

// The path section of a situation file; objects are named by their 1-based
// index in the situation's box list. Paths beyond the twentieth and points
// beyond the fiftieth are read and dropped. Each path's segments are
// measured. A count line that gives no number, or a negative count, reads no
// paths (or no points). False with the reason when a point count does not
// read, the text ends inside the section or a value is not finite.
bool readPaths(CObjectPath* paths, CInStream* stream, char* error, size_t errorSize);
// Writes the section; false when the stream fails.
bool writePaths(const CObjectPath* paths, COutStream* stream);
// Every path that moves an object of the same index loses its object.
void forgetPathObject(CObjectPath* paths, const CBox* object);

// ---- travel along the paths

// The point index wrapped into the path: n - 1 below 0, i mod n above n - 1.
int wrapPathPoint(int i, int n);
// The point the path's object is at or leaving now, from its t.
int currentPathPoint(const objPathStruct& path);
// The t at which a path of a fixed number of cycles stops.
float pathEnd(const objPathStruct& path);
// Completed cycles (0 for an empty path).
int getPathCycle(const objPathStruct& path);
// The AIFlag of the current point of the path that moves the object; 1 when none does.
int getPathAIFlag(const CObjectPath* paths, const CBox* object);
// Every path whose object has the same object index as oldObject moves newObject instead.
void replacePathObject(CObjectPath* paths, const CBox* oldObject, CBox* newObject);
// Where a path's object stands at fraction f of the segment from point i,
// and how it is turned (pitch, heading, bank in [0, 2 pi)). Turning to the
// terrain blends the terrain normal into the shared smoothed normal by dt.
CVector pathPosition(const objPathStruct& path, int i, float f);
CVector pathOrientation(const objPathStruct& path, int i, float f, float dt);
// Moves the path's t on by dt seconds from fraction f of the segment from point i.
void advancePath(objPathStruct& path, int i, float f, float dt);
// The shared smoothed ground normal of the terrain-following paths (zero at start).
extern CVector gPathGroundNormal;
