/*
 * Reads, writes and measures the straight segments of course 0, held in static members so that
 * there is one course set for the whole program. load() clears that state and fills it from
 * labelled text, save() writes the same layout back, and getLength() walks the stored segments.
 * Extended courses are parsed only to check them and count them; their segments are not kept. The
 * map vertex block is separate from this state, and clear() leaves it alone.
 */
#include "race/course.h"

#include <cmath>

#include "foundation/io/labelled_text.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"

int32_t CCourse::segmentCount = 0;
courseSegment CCourse::segments[kMaxCourseSegments];
int32_t CCourse::courseDirection = 0;
int32_t CCourse::courseCount = 0;
CVector CCourse::centre;

namespace {

constexpr float kWorldEdge = 8192.0f;
void* gMapVertices = nullptr;

// One segment block. Course 0's scans are not checked (a value that does
// not convert stays as cleared); checked blocks need every value. False
// when the text ended, or a checked block is short.
bool readSegment(CLabelledText& text, courseSegment& s, bool checked) {
  // Resetting first gives unread fields their defaults, such as a track width of 32 when the
  // optional '&' line is absent.
  s = courseSegment{};
  if (!text.skip(2)) return false;
  const bool types = text.scan(2, "%d,%d", &s.ctype, &s.cspeed_type);
  const bool start = text.value(3, "%f,%f,%f", &s.cstart.x, &s.cstart.y, &s.cstart.z);
  const bool end = text.value(3, "%f,%f,%f", &s.cend.x, &s.cend.y, &s.cend.z);
  const bool speed = text.value(3, "%f,%f,%d", &s.cdec_point, &s.cspeed, &s.lastentry);
  bool limits = true;
  if (text.next('&')) limits = text.value(2, "%f,%f", &s.cSpeedLimit, &s.cTrackWidth);
  // Even an unchecked block fails if the text ends before all its values were read. A last block
  // that is complete still counts, although the stream is then at its end.
  if (text.stream()->isEof() == 1 && !(types && start && end && speed && limits)) return false;
  return !checked || (types && start && end && speed && limits);
}

// Adds one world width at most: -100 becomes 8092, while a value below -8192 stays negative.
float wrapEdge(float v) { return v < 0.0f ? v + kWorldEdge : v; }

float groundDistance(const CVector& a, const CVector& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

bool corrupt(char* error, size_t errorSize) {
  copyText(error, errorSize, "CCourse::load - corrupt!");
  return false;
}

}  // namespace

void CCourse::init() {
  // A second call keeps the existing block; kill() resets the pointer so that a later init()
  // allocates again.
  if (!gMapVertices) gMapVertices = CMini3D::alloc32(1000);
}

void CCourse::kill() {
  CMini3D::free32(gMapVertices);
  gMapVertices = nullptr;
}

void CCourse::clear() {
  segmentCount = 0;
  for (courseSegment& s : segments) s = courseSegment{};
  courseDirection = 0;
  courseCount = 0;
  centre = CVector();
}

bool CCourse::load(CInStream* stream, char* error, size_t errorSize) {
  clear();
  CLabelledText text(stream);
  int count = 0;
  // Not checked: count starts at 0, so a count that can't be read means no segments.
  text.value(2, "%d,%d", &count, &courseDirection);
  CVector sum;
  courseSegment surplus;
  for (int i = 0; i < count; ++i) {
    // Segments past the table still have to be read to reach the '@' section. With a count of 120,
    // indices 0 to 98 are stored and 99 to 119 go through surplus.
    courseSegment& s = i < kMaxCourseSegments ? segments[i] : surplus;
    if (!readSegment(text, s, false)) break;  // the section ends with the text
    s.cstart.x = wrapEdge(s.cstart.x);
    s.cstart.z = wrapEdge(s.cstart.z);
    s.cend.x = wrapEdge(s.cend.x);
    s.cend.z = wrapEdge(s.cend.z);
    sum += (s.cstart + s.cend) * 0.5f;
    // Raised only after a successful read, so a half-read entry stays outside the count.
    if (i < kMaxCourseSegments) segmentCount = i + 1;
  }
  if (segmentCount > 0) centre = sum * (1.0f / float(segmentCount));

  int extended = 0;
  // Without the '@' section there are no extended courses and courseCount becomes 1. A failure in
  // the section leaves course 0 loaded but courseCount at 0.
  if (text.next('@')) {
    if (!text.value(1, "%d", &extended) || extended < 0) return corrupt(error, errorSize);
    for (int b = 1; b <= extended; ++b) {
      int n = 0, direction = 0;
      if (!text.value(2, "%d,%d", &n, &direction) || n < 0) return corrupt(error, errorSize);
      for (int i = 0; i < n; ++i)
        if (!readSegment(text, surplus, true)) return corrupt(error, errorSize);
    }
  }
  courseCount = 1 + extended;
  return true;
}

bool CCourse::save(COutStream* stream) {
  if (streamPrintf(stream, "c1Count,course_direction\n%d,%d\n", segmentCount, courseDirection) < 0) return false;
  for (int i = 0; i < segmentCount; ++i) {
    const courseSegment& s = segments[i];
    // The star line is numbered by twos: segment 0 gets 1, segment 1 gets 3.
    if (streamPrintf(stream,
                     "********************************************* %d\nctype,cspeed_type\n%d,%d\ncstart\n%f,%f,%f\n"
                     "cend\n%f,%f,%f\ncdec_point,cspeed,lastentry\n%f,%f,%d\n&cSpeedLimit,cTrackWidth\n%f,%f\n",
                     2 * i + 1, s.ctype, s.cspeed_type, double(s.cstart.x), double(s.cstart.y), double(s.cstart.z),
                     double(s.cend.x), double(s.cend.y), double(s.cend.z), double(s.cdec_point), double(s.cspeed), 0,
                     double(s.cSpeedLimit), double(s.cTrackWidth)) < 0)
      return false;
  }
  if (streamPrintf(stream, "@*********** Extended Course Definitions *************\n%d\n", kMaxExtendedCourses) < 0)
    return false;
  // The number of blocks must equal the count just written, as load() reads that many and fails if
  // one is missing.
  for (int i = 1; i <= kMaxExtendedCourses; ++i)
    if (streamPrintf(stream, "[Course %d] c1Count,course_direction\n0,0\n", i) < 0) return false;
  return true;
}

float CCourse::getLength() {
  float length = 0.0f;
  for (int i = 0; i < segmentCount; ++i) {
    const courseSegment& s = segments[i];
    // The modulo makes the last segment's successor the first, closing the lap. A straight
    // followed by another type adds nothing, not even its own length.
    const courseSegment& next = segments[(i + 1) % segmentCount];
    if (s.ctype != 1 || next.ctype != 1) continue;
    length += groundDistance(s.cstart, s.cend) + groundDistance(s.cend, next.cstart);
  }
  return length;
}
