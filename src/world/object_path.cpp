#include "world/object_path.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "foundation/io/labelled_text.h"
#include "foundation/io/streams.h"
#include "foundation/math/dir_matrix.h"
#include "foundation/math/quaternion.h"
#include "foundation/math/spline.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "world/race_state.h"
#include "world/angle_helpers.h"
#include "world/ground.h"
#include "world/situation.h"

CObjectPath gObjectPaths;
CVector gPathGroundNormal;

namespace {

constexpr int kTitleWidth = 40;
constexpr const char* kNoSound = "NULL.WAV";


// A sound name: "NULL.WAV" (exactly) is none. No sound is played from it,
// so a name too long for its field is cut to fit rather than refused.
void soundName(const char* word, char* out) {
  if (std::strcmp(word, kNoSound) == 0) {
    out[0] = 0;
    return;
  }
  copyText(out, kPathWavNameSize, word);
}

// One point's lines, each read as its scan reads it: a value a line does not
// give, also past the end of the text, keeps the point's start value. False
// with the reason when a place, angle, speed or time is not a finite number.
bool readPoint(CLabelledText& text, objPointStruct& p, char* error, size_t errorSize) {
  p = objPointStruct{};
  char pointWav[kLabelledLineSize] = "", continuousWav[kLabelledLineSize] = "";
  text.skip(1);
  text.values("%f,%f,%f", &p.wPos.x, &p.wPos.y, &p.wPos.z);
  text.values("%f,%f,%f", &p.wOrient.x, &p.wOrient.z, &p.wOrient.y);
  text.values("%f", &p.vel);
  text.values("%f", &p.time);
  text.values("%f", &p.pauseTime);
  for (int32_t* flag :
       {&p.segmentFlag, &p.orientFlag, &p.velFlag, &p.followTerrainFlag, &p.animationFlag, &p.lightFlag, &p.AIFlag})
    text.values("%d", flag);
  text.values("%255s", pointWav);
  text.values("%255s", continuousWav);
  if (!isFinite(p.wPos) || !isFinite(p.wOrient) || !std::isfinite(p.vel) || !std::isfinite(p.time) ||
      !std::isfinite(p.pauseTime)) {
    formatText(error, errorSize, "Bad path point: %s", text.lastLine());
    return false;
  }
  soundName(pointWav, p.pointWavName);
  soundName(continuousWav, p.continuousWavName);
  return true;
}

// The path's values up to its object number, read as the point's are. A
// point count line must give its number: the point records that follow are
// read by it. A negative count reads no points, a path that never moves; a
// text that ends first leaves the count at 0.
bool readPathValues(CLabelledText& text, objPathStruct& path, int* objectNumber, char* error, size_t errorSize) {
  text.skip(1);
  const bool ok = text.values("%d", &path.pointCount) != 0;
  if (ok) {
    for (int32_t* value : {&path.type, &path.direction, &path.cycles}) text.values("%d", value);
    for (float* value : {&path.time, &path.pauseTimeElapsed, &path.t, &path.tension}) text.values("%f", value);
    text.values("%d", &path.stopFlag);
    text.values("%d", &path.collisionType);
    text.values("%d", objectNumber);
  }
  if (!ok || !std::isfinite(path.time) || !std::isfinite(path.pauseTimeElapsed) || !std::isfinite(path.t) ||
      !std::isfinite(path.tension)) {
    formatText(error, errorSize, "Bad object path: %s", text.lastLine());
    return false;
  }
  return true;
}

int wrapPoint(int i, int n) { return wrapPathPoint(i, n); }

// The segment lengths, the total length and the total pause of a path.
void measure(objPathStruct& path) {
  const int n = path.pointCount;
  const int segments = path.direction == 0 ? n : n - 1;
  path.totalLength = 0.0f;
  path.totalPauseTime = 0.0f;
  for (int i = 0; i < n; ++i) path.totalPauseTime += path.points[i].pauseTime;
  for (int i = 0; i < segments; ++i) {
    objPointStruct& point = path.points[i];
    const CVector& next = path.points[wrapPoint(i + 1, n)].wPos;
    if (point.segmentFlag) {
      point.segmentLength = (next - point.wPos).length();
    } else {
      const CVector& p0 = path.points[wrapPoint(i - 1, n)].wPos;
      const CVector& p3 = path.points[wrapPoint(i + 2, n)].wPos;
      CVector last = point.wPos;
      float sum = 0.0f;
      point.lengthTable[0] = 0.0f;
      for (int k = 1; k <= kPathLengthSteps; ++k) {
        const SSplineWeights w = computeSplineWeights(float(k) / float(kPathLengthSteps), path.tension);
        const CVector at = splinePoint(w, p0, point.wPos, next, p3);
        sum += (at - last).length();
        point.lengthTable[k] = sum;
        last = at;
      }
      point.segmentLength = sum;
    }
    path.totalLength += point.segmentLength;
  }
}

}  // namespace

void CObjectPath::reset() {
  pathCount = 0;
  for (objPathStruct& path : paths) path = objPathStruct{};
}

bool CObjectPath::isPathObject(const CBox* object) const {
  if (!object) return false;
  for (int i = 0; i < pathCount && i < kMaxObjectPaths; ++i)
    if (paths[i].object == object) return true;
  return false;
}

bool readPaths(CObjectPath* paths, CInStream* stream, char* error, size_t errorSize) {
  paths->reset();
  CLabelledText text(stream);
  // A count line that gives no number leaves the count 0; a negative
  // count is no paths.
  int total = 0;
  text.values("%d", &total);
  objPathStruct surplusPath;
  objPointStruct surplusPoint;
  for (int i = 0; i < total; ++i) {
    const bool kept = i < kMaxObjectPaths;
    // Past the end of the text a path that is not kept has nothing to give.
    if (!kept && text.ended()) break;
    objPathStruct& path = kept ? paths->paths[i] : surplusPath;
    path = objPathStruct{};
    int number = 0;
    if (!readPathValues(text, path, &number, error, errorSize)) return false;
    const int points = path.pointCount;
    for (int k = 0; k < points; ++k) {
      const bool keptPoint = kept && k < kMaxPathPoints;
      if (!keptPoint && text.ended()) break;
      objPointStruct& point = keptPoint ? path.points[k] : surplusPoint;
      if (!readPoint(text, point, error, errorSize)) return false;
    }
    if (points > kMaxPathPoints) {
      debugPrintf("Object path %d has %d points: the first %d are kept\n", i + 1, points, kMaxPathPoints);
      path.pointCount = kMaxPathPoints;
    }
    if (!kept) continue;
    path.object = number >= 1 && number <= gSituation.boxCount ? gSituation.boxes[number - 1] : nullptr;
    measure(path);
    paths->pathCount = i + 1;
  }
  if (total > kMaxObjectPaths) debugPrintf("%d object paths: the first %d are kept\n", total, kMaxObjectPaths);
  return true;
}

bool writePaths(const CObjectPath* paths, COutStream* stream) {
  if (streamPrintf(stream, "pathCount\n%d\n", paths->pathCount) < 0) return false;
  for (int i = 0; i < paths->pathCount && i < kMaxObjectPaths; ++i) {
    const objPathStruct& path = paths->paths[i];
    char title[64], line[kTitleWidth + 1];
    formatText(title, sizeof title, "Path %d of %d", i + 1, paths->pathCount);
    formatTitle(line, sizeof line, kTitleWidth, title);
    const int object = path.object ? path.object->objectIndex + 1 : 0;
    if (streamPrintf(stream,
                     "%s\npointCount\n%d\ntype\n%d\ndirection\n%d\ncycles\n%d\ntime\n%g\npauseTimeElapsed\n%g\nt\n%g\n"
                     "tension\n%g\nstopFlag\n%d\ncollisionType\n%d\nobject\n%d\n",
                     line, path.pointCount, path.type, path.direction, path.cycles, double(path.time),
                     double(path.pauseTimeElapsed), gInPlay ? double(path.t) : 0.0, double(path.tension),
                     path.stopFlag, path.collisionType, object) < 0)
      return false;
    for (int k = 0; k < path.pointCount && k < kMaxPathPoints; ++k) {
      const objPointStruct& p = path.points[k];
      formatText(title, sizeof title, "Point %d of %d", k + 1, path.pointCount);
      formatTitle(line, sizeof line, kTitleWidth, title);
      if (streamPrintf(stream,
                       "%s\nwPos\n%g,%g,%g\nwOrient\n%g,%g,%g\nvel\n%g\ntime\n%g\npauseTime\n%g\nsegmentFlag\n%d\n"
                       "orientFlag\n%d\nvelFlag\n%d\nfollowTerrainFlag\n%d\nanimationFlag\n%d\nlightFlag\n%d\n"
                       "AIFlag\n%d\npointWavName\n%s\ncontinuousWavName\n%s\n",
                       line, double(p.wPos.x), double(p.wPos.y), double(p.wPos.z), double(p.wOrient.x),
                       double(p.wOrient.z), double(p.wOrient.y), double(p.vel), double(p.time), double(p.pauseTime),
                       p.segmentFlag, p.orientFlag, p.velFlag, p.followTerrainFlag, p.animationFlag, p.lightFlag,
                       p.AIFlag, p.pointWavName[0] ? p.pointWavName : kNoSound,
                       p.continuousWavName[0] ? p.continuousWavName : kNoSound) < 0)
        return false;
    }
  }
  return true;
}

void forgetPathObject(CObjectPath* paths, const CBox* object) {
  if (!object) return;
  for (objPathStruct& path : paths->paths)
    if (path.object && path.object->objectIndex == object->objectIndex) path.object = nullptr;
}

// ---------------------------------------------------------------- travel

namespace {

constexpr float kMphToFeet = 1.4666667f;

// The segments travelled, trunc(t), modulo a period, in 0 .. period - 1 for
// any t (a negative or huge t read from a level must not index outside the
// points).
long segmentsModulo(float t, long period) {
  double k = std::fmod(std::trunc(double(t)), double(period));
  if (!std::isfinite(k)) return 0;
  if (k < 0.0) k += double(period);
  return long(k);
}

CVector unitOrZero(const CVector& v) {
  const float length = v.length();
  return length > 0.0f ? v * (1.0f / length) : CVector();
}

// The stretch of path the object travels now: a back-and-forth path comes
// back along the segments it went out on, each run from its end to its start.
struct SPathLeg {
  int segment;  // the segment travelled (from point segment to the next)
  float u;      // fraction along that segment in its own direction
  bool back;    // travelled from its end to its start
  int from, to; // the point left and the point ahead
};

bool onReturn(const objPathStruct& path) {
  const int n = path.pointCount;
  if (path.direction != 1 || n < 2) return false;
  return segmentsModulo(path.t, 2L * (n - 1)) >= n - 1;
}

SPathLeg legOf(const objPathStruct& path, int i, float f) {
  const int n = path.pointCount;
  if (onReturn(path) && i >= 1) return {i - 1, 1.0f - f, true, i, i - 1};
  return {i, f, false, i, wrapPathPoint(i + 1, n)};
}

// The spline parameter at a distance along the spline segment.
float parameterAt(const objPointStruct& point, float s) {
  const float* table = point.lengthTable;
  int lo = 0, hi = kPathLengthSteps;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (s >= table[mid]) lo = mid;
    else hi = mid - 1;
  }
  float u = float(lo) / float(kPathLengthSteps);
  if (lo < kPathLengthSteps) {
    const float step = table[lo + 1] - table[lo];
    if (step > 0.0f) u += (s - table[lo]) / step / float(kPathLengthSteps);
  }
  return u;
}

SSplineWeights weightsAt(const objPathStruct& path, const SPathLeg& leg) {
  const objPointStruct& point = path.points[leg.segment];
  return computeSplineWeights(parameterAt(point, leg.u * point.segmentLength), path.tension);
}

// The four control points of the spline segment.
void controlPoints(const objPathStruct& path, int i, const CVector* out[4]) {
  const int n = path.pointCount;
  out[0] = &path.points[wrapPathPoint(i - 1, n)].wPos;
  out[1] = &path.points[i].wPos;
  out[2] = &path.points[wrapPathPoint(i + 1, n)].wPos;
  out[3] = &path.points[wrapPathPoint(i + 2, n)].wPos;
}

CVector wrapAngles(const CVector& a) { return {wrapAngle2Pi(a.x), wrapAngle2Pi(a.y), wrapAngle2Pi(a.z)}; }

// Pitch and bank from the terrain under the object, heading from the direction.
CVector terrainAngles(const CVector& position, const CVector& direction, float dt) {
  const CVector normal = gGround->groundNormal(position);
  gPathGroundNormal = unitOrZero(gPathGroundNormal * (1.0f - dt) + normal * dt);
  const CVector right = unitOrZero(cross(gPathGroundNormal, direction));
  const CVector forward = unitOrZero(cross(right, gPathGroundNormal));
  CMatrix m;
  for (int r = 0; r < 3; ++r) {
    m.m[r][0] = (&right.x)[r];
    m.m[r][1] = (&gPathGroundNormal.x)[r];
    m.m[r][2] = (&forward.x)[r];
  }
  const CVector tilt = m.getAngles();
  return {tilt.x, vectorToAngles(direction).y, tilt.z};
}

}  // namespace

int wrapPathPoint(int i, int n) {
  if (n <= 0) return 0;
  return i < 0 ? n - 1 : (i > n - 1 ? i % n : i);
}

int currentPathPoint(const objPathStruct& path) {
  const int n = path.pointCount;
  if (n <= 0) return 0;
  if (path.direction == 0) return int(segmentsModulo(path.t, n));
  if (path.direction == 1) {
    if (n < 2) return 0;
    const long k = segmentsModulo(path.t, 2L * (n - 1));
    return int(k <= n - 1 ? k : 2L * (n - 1) - k);
  }
  return 0;
}

float pathEnd(const objPathStruct& path) {
  const int n = path.pointCount;
  return path.direction == 1 ? float(path.cycles) * float(2 * (n - 1)) : float(path.cycles) * float(n);
}

int getPathCycle(const objPathStruct& path) {
  const int n = path.pointCount;
  if (n <= 0) return 0;
  if (path.direction == 0) return int(std::trunc(path.t / float(n)));
  return n > 1 ? int(std::trunc(path.t / float(2 * (n - 1)))) : 0;
}

int getPathAIFlag(const CObjectPath* paths, const CBox* object) {
  if (!object) return 1;
  for (int i = 0; i < paths->pathCount && i < kMaxObjectPaths; ++i) {
    const objPathStruct& path = paths->paths[i];
    if (path.object == object && path.pointCount > 0) return path.points[currentPathPoint(path)].AIFlag;
  }
  return 1;
}

void replacePathObject(CObjectPath* paths, const CBox* oldObject, CBox* newObject) {
  if (!oldObject) return;
  for (objPathStruct& path : paths->paths)
    if (path.object && path.object->objectIndex == oldObject->objectIndex) path.object = newObject;
}

CVector pathPosition(const objPathStruct& path, int i, float f) {
  const SPathLeg leg = legOf(path, i, f);
  const objPointStruct& point = path.points[leg.segment];
  const CVector* p[4];
  controlPoints(path, leg.segment, p);
  if (point.segmentFlag) return *p[1] + (*p[2] - *p[1]) * leg.u;
  return splinePoint(weightsAt(path, leg), *p[0], *p[1], *p[2], *p[3]);
}

CVector pathOrientation(const objPathStruct& path, int i, float f, float dt) {
  const SPathLeg leg = legOf(path, i, f);
  const objPointStruct& from = path.points[leg.from];
  if (from.orientFlag == 1) {
    const CQuaternion a = quaternionFromAngles(from.wOrient);
    const CQuaternion b = quaternionFromAngles(path.points[leg.to].wOrient);
    return wrapAngles(quaternionToAngles(slerpQuaternions(a, b, f)));
  }
  const objPointStruct& point = path.points[leg.segment];
  const CVector* p[4];
  controlPoints(path, leg.segment, p);
  CVector direction = point.segmentFlag ? *p[2] - *p[1]
                                        : splinePointSlope(weightsAt(path, leg), *p[0], *p[1], *p[2], *p[3]);
  if (leg.back) direction = direction * -1.0f;
  if (!from.followTerrainFlag) return wrapAngles(vectorToAngles(direction));
  return wrapAngles(terrainAngles(pathPosition(path, i, f), direction, dt));
}

void advancePath(objPathStruct& path, int i, float f, float dt) {
  const SPathLeg leg = legOf(path, i, f);
  const float length = path.points[leg.segment].segmentLength;
  const objPointStruct& from = path.points[leg.from];
  if (path.time > path.totalPauseTime) {
    const float speed = path.totalLength / (path.time - path.totalPauseTime);
    if (length > 0.0f) path.t += speed * dt / length;
  } else if (from.time > 0.0f) {
    path.t += dt / from.time;
  } else {
    const float vel = from.velFlag ? from.vel : from.vel + (path.points[leg.to].vel - from.vel) * f;
    if (length > 0.0f) path.t += vel * kMphToFeet * dt / length;
  }
}

void CObjectPath::update() { update(frameSeconds()); }

void CObjectPath::update(float dt) {
  for (int k = 0; k < pathCount && k < kMaxObjectPaths; ++k) {
    objPathStruct& path = paths[k];
    if (path.type == 0 && !(pathEnd(path) > path.t)) path.stopFlag = 1;
    if (path.pointCount < 4 || path.pointCount > kMaxPathPoints || !path.object || path.stopFlag) continue;
    const int i = currentPathPoint(path);
    const float f = path.t - std::trunc(path.t);
    const objPointStruct& point = path.points[i];
    // A path that is neither a loop nor back and forth holds its object at
    // the first point; its position along the path still counts on.
    const float placed = path.direction == 0 || path.direction == 1 ? f : 0.0f;

    CBox* object = path.object;
    object->wPos = pathPosition(path, i, placed);
    if (point.followTerrainFlag) {
      const float lift = object->props ? std::fabs(object->props->minCorner.y) : 0.0f;
      object->wPos.y = gGround->groundHeight(object->wPos) + lift;
    }
    object->wOrient = pathOrientation(path, i, placed, dt);
    object->orientation.setAngles(object->wOrient);

    float step = dt;
    if (point.pauseTime > 0.0f && f == 0.0f) {
      path.pauseTimeElapsed += dt;
      if (path.pauseTimeElapsed <= point.pauseTime) continue;
      step = path.pauseTimeElapsed - point.pauseTime;
    }
    const float oldT = path.t;
    const float whole = std::trunc(oldT);
    advancePath(path, i, f, step);
    if (path.t >= whole + 1.0f) {
      const float over = path.t > oldT ? (path.t - (whole + 1.0f)) / (path.t - oldT) * step : 0.0f;
      path.t = std::trunc(path.t);
      const int next = currentPathPoint(path);
      if (path.points[next].pauseTime > 0.0f) {
        path.pauseTimeElapsed = over;
      } else {
        path.pauseTimeElapsed = 0.0f;
        advancePath(path, next, 0.0f, over);
      }
    }
  }
}
