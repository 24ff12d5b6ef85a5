/*
 * Turns the straight segments of a situation file into a closed course of alternating straights
 * and corner arcs, with a cornering speed for each arc. load reads the segments into a working
 * list, keeps course 0's in a copy and builds from the list; fitToTerrain builds again from that
 * copy, because arc banks are sampled from the terrain. Records count from 1: segment i (from 0)
 * becomes record 2i + 1 and the arc after it 2i + 2, which save and getLength rely on when they
 * step by two. All state is static, and current returns the course that select chose.
 */
#include "world/course.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/io/labelled_text.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "world/angle_helpers.h"
#include "world/ground.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "foundation/math/vector.h"

int32_t gAIGripFlag = 0;

courseStruct CCourse::courses[kMaxCourses] = {};
int32_t CCourse::courseCount = 0;
int32_t CCourse::segmentCount = 0;
course CCourse::segments[kMaxCourseRecords] = {};
CVector CCourse::centre;

namespace {

constexpr float kGravityFt = 32.174f;
constexpr float kFixedCornerDistance = 30.0f;  // feet from the corner the fixed-rule arc touches its legs
constexpr float kSmall = 1e-6f;

void* gMapVertices = nullptr;
const courseStruct* gCurrentCourse = &CCourse::courses[0];
// Course 0's segments as read (the working list goes on to the extended
// courses): the course is built again from them once the terrain is in.
course gCourseSegments[kMaxCourseRecords] = {};
int gCourseSegmentCount = 0;

// One segment block; false when the text ended first or, for a checked
// block, when any scan came up short. Course 0's blocks are not checked:
// values that do not convert keep the cleared zero.
bool readSegment(CLabelledText& text, course& s, bool checked) {
  s = course{};
  s.cTrackWidth = 32.0f;
  if (!text.skip(2)) return false;
  const bool types = text.scan(2, "%d,%d", &s.ctype, &s.cspeed_type);
  const bool start = text.value(3, "%f,%f,%f", &s.cstart.x, &s.cstart.y, &s.cstart.z);
  const bool end = text.value(3, "%f,%f,%f", &s.cend.x, &s.cend.y, &s.cend.z);
  const bool speed = text.value(3, "%f,%f,%d", &s.cdec_point, &s.cspeed, &s.lastentry);
  bool limits = true;
  if (text.next('&')) limits = text.value(2, "%f,%f", &s.cSpeedLimit, &s.cTrackWidth);
  const bool whole = types && start && end && speed && limits;
  // An unchecked short block is refused only once the text has run out; a whole last block is kept
  // even if it ends with the text.
  if (text.stream()->isEof() == 1 && !whole) return false;
  return !checked || whole;
}

// Negative x and z lie across the world's edge.
void wrapSegment(course& s) {
  const float edge = gGround ? float(gGround->width) * gGround->tileSize : kWorldSize;
  for (float* v : {&s.cstart.x, &s.cstart.z, &s.cend.x, &s.cend.z})
    if (*v < 0.0f) *v += edge;
}

bool corrupt(char* error, size_t errorSize) {
  copyText(error, errorSize, "CCourse::load - corrupt!");
  return false;
}

// Angles run from the +z axis towards +x: 0 along z, a quarter turn along x. atHeading follows the
// same convention, with the sine on x.
float heading(const CVector& d) { return atan2Safe(d.x, d.z); }
CVector flat(const CVector& v) { return {v.x, 0.0f, v.z}; }
float groundLength(const CVector& v) { return flat(v).length(); }
CVector flatDirection(const CVector& v) {
  const CVector f = flat(v);
  const float length = f.length();
  return length > 0.0f ? f * (1.0f / length) : CVector();
}
// Terrain height under a point; flat ground before a level is loaded.
float heightAt(const CVector& p) { return gGround && gGround->tiles ? terrainHeightAt(p.z, p.x) : 0.0f; }
CVector atHeading(const CVector& centre, float angle, float distance) {
  return {centre.x + distance * std::sin(angle), centre.y, centre.z + distance * std::cos(angle)};
}

}  // namespace

void CCourse::init() {
  if (!gMapVertices) gMapVertices = CMini3D::alloc32(1000);
}

void* CCourse::mapVertexBlock() { return gMapVertices; }

void CCourse::kill() {
  CMini3D::free32(gMapVertices);
  gMapVertices = nullptr;
}

void CCourse::clear() {
  segmentCount = 0;
  for (course& s : segments) s = course{};
  for (courseStruct& c : courses) c = courseStruct{};
  courseCount = 0;
  gCurrentCourse = &courses[0];
  gCourseSegmentCount = 0;
}

CVector intersectLinesXZ(const CVector& p1, const CVector& p2, const CVector& p3, const CVector& p4) {
  const bool firstAlongZ = p1.x == p2.x;
  const bool secondAlongZ = p3.x == p4.x;
  const CVector midpoint((p2.x + p3.x) * 0.5f, 0.0f, (p2.z + p3.z) * 0.5f);
  if (firstAlongZ && secondAlongZ) return midpoint;
  if (firstAlongZ || secondAlongZ) {
    // Walk along the other line to the x of the one parallel to the z axis.
    const CVector& from = firstAlongZ ? p4 : p1;
    const CVector d = flatDirection(firstAlongZ ? p3 - p4 : p2 - p1);
    const float targetX = firstAlongZ ? p1.x : p4.x;
    if (std::fabs(d.x) < kSmall) return midpoint;
    // Example in (x, z): for a first line from (0, 0) to (0, 100) and a second from (50, 200) to
    // (100, 200), the walk starts at (100, 200), goes 100 along (-1, 0) and ends at (0, 200).
    const CVector r = flat(from) + d * ((targetX - from.x) / d.x);
    return {r.x, 0.0f, r.z};
  }
  const float m1 = (p2.z - p1.z) / (p2.x - p1.x);
  const float m2 = (p4.z - p3.z) / (p4.x - p3.x);
  if (!(std::fabs(m2 - m1) > kSmall) || !std::isfinite(m1) || !std::isfinite(m2)) return midpoint;
  const float b1 = p1.z - m1 * p1.x;
  const float b2 = p3.z - m2 * p3.x;
  const float x = (b1 - b2) / (m2 - m1);
  return {x, 0.0f, b1 + m1 * x};
}

course makeCourseArc(const CVector& entry, const CVector& corner, const CVector& exit, int reverse, int fromLegs) {
  const CVector u = flatDirection(exit - corner);
  const CVector w = flatDirection(entry - corner);
  const float legA = groundLength(entry - corner);
  const float legC = groundLength(exit - corner);
  // Half the angle between the legs as seen from the corner, not half the turn: 90 degrees when
  // the road runs straight on, 0 when it folds back. The clamp keeps rounding from pushing the
  // cosine outside the range of acos.
  const float half = std::acos(std::clamp(dot(u, w), -1.0f, 1.0f)) * 0.5f;
  const CVector m = flatDirection(u + w);
  const float sinHalf = std::sin(half), cosHalf = std::cos(half);

  // Legs that run straight on (half a right angle from each side) make an
  // arc too wide to matter: a world wide, centred on the corner; legs that
  // fold back on each other turn about the corner itself.
  float radius;
  CVector centre;
  if (cosHalf < kSmall) {
    radius = kWorldSize;
    centre = corner;
  } else if (reverse || fromLegs) {
    // The arc touches the line of the longer leg at that leg's far end. For a right angle with
    // legs of 40, the radius is 40 * tan 45 = 40 and the centre lies 40 / sin 45 = 56.6 along the
    // bisector.
    radius = std::max(legA, legC) * (sinHalf / cosHalf);
    centre = sinHalf > kSmall ? corner + m * (radius / sinHalf) : corner;
  } else {
    const float p = kFixedCornerDistance / cosHalf;
    const float fixed2 = 2.0f * kFixedCornerDistance * kFixedCornerDistance;
    // True from a half angle of 45 degrees up, where the arc touches the legs 30 from the corner:
    // 60 degrees gives p = 60 and a radius of sqrt(3600 - 900), about 52. Sharper corners keep a
    // radius of 30 instead of tightening and touch further out.
    if (fixed2 <= p * p) {
      centre = corner + m * p;
      const float r2 = p * p - kFixedCornerDistance * kFixedCornerDistance;
      radius = r2 > 0.0f ? std::sqrt(r2) : 0.0f;
    } else {
      radius = kFixedCornerDistance;
      centre = corner + m * (sinHalf > kSmall ? kFixedCornerDistance / sinHalf : kFixedCornerDistance);
    }
  }

  // The middle of the arc as seen from its centre: back towards the corner, or away from it when
  // the arc goes the long way round.
  const float mid = wrapAnglePi(reverse ? heading(m) : heading(m * -1.0f));
  // Half the angle swept. At a right-angled corner the short way is 90 - 45 = 45 degrees to each
  // side and the long way 135; together they close the circle.
  const float sweep = reverse ? kPi / 2.0f + half : kPi / 2.0f - half;
  const float turn = wrapAnglePi(heading(u) - (reverse ? heading(w) : heading(w * -1.0f)));
  // A positive turn runs through rising angles. Arriving along +z and leaving along +x, mid is -45
  // and sweep 45 degrees, so the arc starts at -90 and ends at 0.
  const float startAngle = wrapAnglePi(turn <= 0.0f ? mid + sweep : mid - sweep);
  const float endAngle = wrapAnglePi(turn <= 0.0f ? mid - sweep : mid + sweep);

  course arc{};
  arc.ctype = kArcRecord;
  arc.cspeed_type = 1;
  arc.cstart = CVector(centre.x, heightAt(centre), centre.z);
  // An arc record reuses the point fields: cstart is the centre, and cend holds start angle, end
  // angle (radians) and radius. Code that reads cend as a position must check ctype first.
  arc.cend = CVector(startAngle, endAngle, radius);
  const CVector outside = atHeading(arc.cstart, mid, radius + 5.0f);
  const CVector inside = atHeading(arc.cstart, mid, radius - 5.0f);
  arc.cBank = std::atan((heightAt(outside) - heightAt(inside)) / 10.0f);
  const float mu = gAIGripFlag ? 0.75f : 0.725f;
  // The floor of 0.1 keeps some speed on a steep adverse bank. On flat ground f is 1.75, so a
  // radius of 40 with mu 0.725 gives sqrt(40 * 32.174 * 0.725 * 1.75), about 40.4.
  const float f = std::max(std::sin(arc.cBank) + 1.75f * std::cos(arc.cBank), 0.1f);
  const float v2 = radius * kGravityFt * mu * f;
  arc.cspeed = v2 > 0.0f ? std::sqrt(v2) : 0.0f;
  arc.cdec_point = std::min(radius / 3.0f, 20.0f);
  return arc;
}

namespace {

// Builds a course of straights and arcs from a segment list.
void buildFromSegments(const course* segments, int segmentCount, courseStruct& c) {
  const int count = std::clamp(segmentCount, 0, kMaxCourseSegments);
  int n = 1;
  for (int i = 0; i < count; ++i) {
    const course& a = segments[i];
    const course& b = segments[i + 1 < count ? i + 1 : 0];
    const float h1 = wrapAnglePi(heading(a.cend - a.cstart));
    const float h2 = wrapAnglePi(heading(b.cend - b.cstart));
    const float turn = wrapAnglePi(h2 - h1);
    course arc;
    // Segments a foot or more apart have the gap bridged by an arc fitted to their facing ends.
    // Closer ones share a corner at a's end, and the fixed rule rounds it while the straights keep
    // their full length.
    if ((b.cstart - a.cend).length() >= 1.0f) {
      const float g = wrapAnglePi(heading(b.cstart - a.cend) - h1);
      const CVector corner = intersectLinesXZ(a.cstart, a.cend, b.cstart, b.cend);
      int reverse = 0;
      // Above a right angle, a gap that leads off to the side opposite the turn means the long way
      // round: a turn of +120 with g at -60 degrees is reversed.
      if (std::fabs(turn) > kPi / 2.0f) reverse = (g <= 0.0f && turn >= 0.0f) || (g > 0.0f && turn <= 0.0f);
      arc = makeCourseArc(a.cend, corner, b.cstart, reverse, 1);
    } else {
      arc = makeCourseArc(a.cstart, a.cend, b.cend, 0, 0);
    }
    c.records[n] = a;
    // The file's own flag is dropped; the last record, an arc, gets it after the loop.
    c.records[n].lastentry = 0;
    arc.lastentry = 0;
    c.records[n + 1] = arc;
    n += 2;
  }
  n = 2 * count;
  if (n > 0) c.records[n].lastentry = 1;
  c.c1Count = n;
  // A straight is driven at the cornering speed of what follows it.
  for (int r = 1; r <= n; ++r)
    if (c.records[r].ctype == kStraightRecord) c.records[r].cspeed = c.records[r + 1 <= n ? r + 1 : 1].cspeed;
}

}  // namespace

void CCourse::buildCourse(int k) {
  if (k < 0 || k >= kMaxCourses) return;
  buildFromSegments(segments, segmentCount, courses[k]);
}

void CCourse::fitToTerrain() {
  if (gCourseSegmentCount <= 0) return;
  buildFromSegments(gCourseSegments, gCourseSegmentCount, courses[0]);
  for (int b = 1; b < kMaxCourses; ++b) courses[b] = courses[0];
}

bool CCourse::load(CInStream* stream, char* error, size_t errorSize) {
  // Comes before any reading, so a failed load has already lost the old course, and courseCount
  // then stays 0.
  clear();
  CLabelledText text(stream);
  int count = 0, direction = 0;
  text.value(2, "%d,%d", &count, &direction);
  courses[0].course_direction = direction;
  CVector sum;
  course surplus;
  for (int i = 0; i < count; ++i) {
    // Segments beyond the limit are still read, into a throwaway, so that the text stands at the
    // extended section afterwards.
    course& s = i < kMaxCourseSegments ? segments[i] : surplus;
    if (!readSegment(text, s, false)) break;  // the section ends with the text
    wrapSegment(s);
    if (i >= kMaxCourseSegments) continue;  // more than the course holds: dropped
    sum += (s.cstart + s.cend) * 0.5f;
    segmentCount = i + 1;
  }
  centre = segmentCount > 0 ? sum * (1.0f / float(segmentCount)) : CVector();
  std::copy(segments, segments + kMaxCourseRecords, gCourseSegments);
  gCourseSegmentCount = segmentCount;
  buildCourse(0);

  int extended = 0;
  if (text.next('@')) {
    if (!text.value(1, "%d", &extended) || extended < 0) return corrupt(error, errorSize);
    for (int b = 1; b <= extended; ++b) {
      int n = 0;
      if (!text.value(2, "%d,%d", &n, &direction) || n < 0 || n > kMaxCourseSegments) return corrupt(error, errorSize);
      segmentCount = n;
      for (int i = 0; i < n; ++i) {
        if (!readSegment(text, segments[i], true)) return corrupt(error, errorSize);
        wrapSegment(segments[i]);
      }
      if (b < kMaxCourses) {
        courses[b].course_direction = direction;
        buildCourse(b);
      }
    }
  }
  courseCount = 1 + extended;
  gCurrentCourse = &courses[0];
  // Every vehicle follows course 0: the extended courses are read and checked only.
  for (int b = 1; b < kMaxCourses; ++b) courses[b] = courses[0];
  // The outline of the course in the map block, outside the arena types.
  if (raceType != 1 && raceType != 4 && raceType != 5) buildMapOutline();
  return true;
}

bool CCourse::save(COutStream* stream) {
  const courseStruct& c = courses[0];
  const int last = std::clamp(int(c.c1Count), 0, kMaxCourseRecords - 1);
  if (streamPrintf(stream, "c1Count,course_direction\n%d,%d\n", c.c1Count / 2, c.course_direction) < 0) return false;
  // Odd records only, as load works the arcs out again. A c1Count of 8 writes records 1, 3, 5 and
  // 7 under a count of 4.
  for (int i = 1; i < last; i += 2) {
    const course& s = c.records[i];
    if (streamPrintf(stream,
                     "********************************************* %d\nctype,cspeed_type\n%d,%d\ncstart\n%f,%f,%f\n"
                     "cend\n%f,%f,%f\ncdec_point,cspeed,lastentry\n%f,%f,%d\n&cSpeedLimit,cTrackWidth\n%f,%f\n",
                     i, s.ctype, s.cspeed_type, double(s.cstart.x), double(s.cstart.y), double(s.cstart.z),
                     double(s.cend.x), double(s.cend.y), double(s.cend.z), double(s.cdec_point), double(s.cspeed),
                     s.lastentry, double(s.cSpeedLimit), double(s.cTrackWidth)) < 0)
      return false;
  }
  if (streamPrintf(stream, "@*********** Extended Course Definitions *************\n%d\n", kMaxExtendedCourses) < 0)
    return false;
  for (int i = 1; i <= kMaxExtendedCourses; ++i)
    if (streamPrintf(stream, "[Course %d] c1Count,course_direction\n0,0\n", i) < 0) return false;
  return true;
}

float CCourse::getLength() {
  const courseStruct& c = courses[0];
  const int last = std::clamp(int(c.c1Count), 0, kMaxCourseRecords - 1);
  float length = 0.0f;
  for (int i = 1; i <= last; i += 2) {
    const course& s = c.records[i];
    // The last straight is paired with the first. A gap between straights counts as a direct line,
    // not along its arc: two straights of 100 with gaps of 20 give 240.
    const course& next = c.records[i + 2 <= last ? i + 2 : 1];
    if (s.ctype != kStraightRecord || next.ctype != kStraightRecord) continue;
    length += groundLength(s.cend - s.cstart) + groundLength(next.cstart - s.cend);
  }
  return length;
}

// An index out of range falls back to course 0, so current has a course to return.
void CCourse::select(int index) { gCurrentCourse = &courses[index >= 0 && index < kMaxCourses ? index : 0]; }

const courseStruct& CCourse::current() { return *gCurrentCourse; }
