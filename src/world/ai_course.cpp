/*
 * Reads, completes and writes driving courses kept as text: a header of settings, then a position,
 * a speed and flags for each point. load() builds the path and passes the file to loadText(),
 * which checks the numbers and has derivePoints() work out distances, directions and turns from
 * neighbouring points. These depend on gGround and raceType as they are at that moment, so both
 * should be set before a course is loaded. A refused text leaves the course cleared. save() goes
 * the other way, through formatText() and a temporary file.
 */
#include "world/ai_course.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/system/text_format.h"
#include "foundation/system/entry_point.h"
#include "platform/platform.h"
#include "world/angle_helpers.h"
#include "world/ground.h"
#include "world/race_state.h"

SAICourses gAICourses;

namespace {

constexpr int kRallyRace = 3;
constexpr float kDegreesPerRadian = 57.29578f;

// One line of the text at a time; a line longer than the buffer is cut.
struct SCourseLineReader {
  const char* at;
  const char* end;
  // False means the text is used up; an empty line still returns true. The rest of an overlong
  // line is skipped too, so the next call starts on the following line.
  bool next(char* line, size_t size) {
    if (at >= end) return false;
    size_t n = 0;
    while (at < end && *at != '\n') {
      if (n + 1 < size && *at != '\r' && *at != '\0') line[n++] = *at;
      ++at;
    }
    if (at < end) ++at;
    line[n] = '\0';
    return true;
  }
};

// Without a ground the normal points straight up and, below, the height is 0, so a course can be
// derived without one.
CVector groundNormalUnder(const CVector& p) {
  if (!gGround || !gGround->tiles) return CVector(0.0f, 1.0f, 0.0f);
  return gGround->groundNormal(p);
}

float groundHeightUnder(const CVector& p) {
  if (!gGround || !gGround->tiles) return 0.0f;
  return gGround->groundHeight(p);
}

// Two points in the same place have no direction; the zero vector avoids a division by zero.
CVector unitOrZero(const CVector& v) {
  const float length = v.length();
  return length > 0.0f ? v / length : CVector();
}

bool finitePoint(const CAICoursePoint& p) {
  return isFinite(p.position) && isFinite(p.direction) && isFinite(p.lateral) && std::isfinite(p.speed) &&
         std::isfinite(p.distanceToNext) && std::isfinite(p.turnAngle) && std::isfinite(p.heightAboveGround);
}

}  // namespace

void CAICourse::clear() {
  for (CAICoursePoint& p : points) p = CAICoursePoint{};
  spare = 0;
  axleRatio = suspension = brakeBalance = torqueSplit = handling = lapTime = 0.0f;
  pointCount = version = tireType = 0;
  std::memset(driverName, 0, sizeof driverName);
}

// Never returns null. In a rally the index stops at the ends, otherwise it wraps: with 10 points,
// index 10 gives point 9 or point 0, and index -1 gives point 0 or point 9. An empty course gives
// the first slot of the array.
const CAICoursePoint* CAICourse::getPointPtr(int index) const {
  const int count = pointCount < kMaxAICoursePoints ? pointCount : kMaxAICoursePoints;
  if (count <= 0) return &points[0];
  if (raceType == kRallyRace) {
    if (index >= count) index = count - 1;
    if (index < 0) index = 0;
    return &points[index];
  }
  index %= count;
  // The remainder of a negative index is negative or zero in C++, so it is moved up into range.
  if (index < 0) index += count;
  return &points[index];
}

// Class 2, variant 1 and "desert.sit" give "ai\class2\ai_21desert.txt"; only the part from the
// last dot on is dropped. A name or path that does not fit fails, since a cut one could point to a
// different file.
bool makeAICoursePath(char* out, size_t size, int truckClass, int variant, const char* situationName) {
  if (!situationName) return false;
  char name[64];
  std::snprintf(name, sizeof name, "%s", situationName);
  if (char* dot = std::strrchr(name, '.')) *dot = '\0';
  const int written = std::snprintf(out, size, "ai\\class%d\\ai_%d%d%s.txt", truckClass, truckClass, variant, name);
  return written > 0 && size_t(written) < size && std::strlen(situationName) < sizeof name;
}

void formatAILapTime(char* out, size_t size, float seconds) {
  // Written as a negated test so that NaN fails it as well and becomes 0, like a negative time.
  // The upper limit is 99m59s, the most that two-digit minutes can show.
  if (!(seconds >= 0.0f) || seconds > 5999.0f) seconds = seconds > 0.0f ? 5999.0f : 0.0f;
  const int whole = int(seconds);
  // Cuts rather than rounds, so the part stays below 100. 102.5 seconds gives "01m42s50ms".
  const int hundredths = int((seconds - float(whole)) * 100.0f);
  formatText(out, size, "%02dm%02ds%02dms", whole / 60, whole % 60, hundredths);
}

bool CAICourse::loadText(const char* text, size_t size) {
  clear();
  SCourseLineReader reader{text, text + size};
  char line[256];
  // Uses up one line whether or not it matches, so a bad header line costs only its own value,
  // which stays as clear() left it. A space in a format matches any run of blanks, which lets the
  // aligned columns of formatText() be read back.
  auto header = [&](const char* format, auto*... values) {
    if (!reader.next(line, sizeof line)) return false;
    return std::sscanf(line, format, values...) == int(sizeof...(values));
  };
  int fileVersion = 0;
  if (!header("File Version: %d", &fileVersion) || fileVersion < kAICourseVersion) return false;
  version = fileVersion;
  // The name is one word of at most 127 characters.
  if (!header("Driver Name: %127s", driverName)) driverName[0] = '\0';
  // Each part of the time is scanned from at most two characters, the third
  // taken as thousandths: "00m42s91ms" and "00m42s914ms" are both 42.091 s.
  // The parts the line does not give count 0.
  int minutes = 0, seconds = 0, thousandths = 0;
  header("Lap Time: %2dm%2ds%2dms", &minutes, &seconds, &thousandths);
  lapTime = float(double(minutes) * 60.0 + double(seconds) + double(thousandths) / 1000.0);
  reader.next(line, sizeof line);  // the class: read and ignored
  header("Tire Type: %d", &tireType);
  header("Suspension: %f", &suspension);
  header("Axle Ratio: %f", &axleRatio);
  header("Brake Balance: %f", &brakeBalance);
  header("Torque Split: %f", &torqueSplit);
  header("Handling: %f", &handling);
  reader.next(line, sizeof line);  // the checkpoint count: read and ignored
  int listed = 0;
  if (!header("Point Count: %d", &listed)) listed = 0;
  // A count above the limit is cut, not refused. A negative one ends up as 0 points below.
  if (listed > kMaxAICourseFilePoints) listed = kMaxAICourseFilePoints;
  // The last five points a file lists are never used; a file of five or
  // fewer still loads, as a course with no points.
  const int count = listed > kAICourseUnusedTail ? listed - kAICourseUnusedTail : 0;
  pointCount = count;
  for (int i = 0; i < count; ++i) {
    CAICoursePoint& p = points[i];
    // A short file leaves the remaining points cleared.
    if (reader.next(line, sizeof line)) std::sscanf(line, "%f, %f, %f", &p.position.x, &p.position.y, &p.position.z);
    if (reader.next(line, sizeof line)) std::sscanf(line, "%f", &p.speed);
    if (reader.next(line, sizeof line)) std::sscanf(line, "%d", &p.flags);
  }
  // The scan accepts words such as "inf" and "nan", so a text can carry values that are not
  // finite.
  for (float v : {axleRatio, suspension, brakeBalance, torqueSplit, handling, lapTime})
    if (!std::isfinite(v)) {
      clear();
      return false;
    }
  for (int i = 0; i < count; ++i)
    if (!isFinite(points[i].position) || !std::isfinite(points[i].speed)) {
      clear();
      return false;
    }
  // Needs all positions in place, as each point looks at its neighbours. The check is repeated
  // afterwards because large but finite coordinates can overflow in the lengths.
  derivePoints();
  for (int i = 0; i < count; ++i)
    if (!finitePoint(points[i])) {
      clear();
      return false;
    }
  return true;
}

void CAICourse::derivePoints() {
  const int count = pointCount < kMaxAICoursePoints ? pointCount : kMaxAICoursePoints;
  for (int i = 0; i < count; ++i) {
    CAICoursePoint& p = points[i];
    // The last point's next is the first one on a circuit. In a rally it is the point itself,
    // which gives distance 0 and zero direction and lateral vectors.
    const CVector next = getPointPtr(i + 1)->position;
    const CVector d = next - p.position;
    p.distanceToNext = d.length();
    p.direction = unitOrZero(d);
    p.lateral = unitOrZero(cross(p.direction, groundNormalUnder(p.position)));
    p.heightAboveGround = p.position.y - groundHeightUnder(p.position);
  }
  for (int i = 0; i < count; ++i) {
    CAICoursePoint& p = points[i];
    const CVector prev = getPointPtr(i - 1)->position, next = getPointPtr(i + 1)->position;
    // The last point keeps the flags it was read with.
    if (i <= count - 2) {
      const CVector a = prev - p.position, b = next - p.position;
      const float c = a.z * b.x - a.x * b.z;  // the y component of a x b
      // Replaces only the low three bits and leaves the rest as read; exactly one is then set.
      // With the previous point at 0,0,-10 from this one, a next point at 5,0,10 gives c = -50 and
      // flag 4, at -5,0,10 flag 2, and straight ahead flag 1.
      p.flags &= ~7;
      p.flags |= c == 0.0f ? 1 : c > 0.0f ? 2 : 4;
    }
    if (i >= 1) {
      // Both vectors point backwards along the course, so a straight line gives 0. For the points
      // above with x 5, the angles are 180 and -153.4 degrees; their difference of 333.4 has to be
      // wrapped to -26.6 before the sign is dropped.
      const CVector in = prev - p.position, out = p.position - next;
      const float turn = wrapAnglePi(std::atan2(in.x, in.z) - std::atan2(out.x, out.z));
      p.turnAngle = std::fabs(turn) * kDegreesPerRadian;
    } else {
      p.turnAngle = 0.0f;
    }
  }
}

bool CAICourse::load(int variant, int truckClass, const char* situationName) {
  // Done before anything can fail, so a missing file leaves an empty course and not the previous
  // one.
  clear();
  char path[128];
  if (!makeAICoursePath(path, sizeof path, truckClass, variant, situationName)) return false;
  std::vector<uint8_t> data;
  if (!readWholeFile(nullptr, path, data)) return false;
  // The size goes along because the file's bytes have no terminator.
  return loadText(reinterpret_cast<const char*>(data.data()), data.size());
}

// The settings and names come from the recording, while the lap time and the points are the
// course's own.
void CAICourse::formatText(const SAICourseRecording& recording, std::string& out) const {
  char time[24];
  formatAILapTime(time, sizeof time, lapTime);
  // loadText() reads a name as a single word, so blanks become underscores ("Red Truck" gives
  // "Red_Truck") and an empty name becomes "-".
  auto word = [](const char* text) {
    std::string w = text && *text ? text : "-";
    if (w.size() > kAICourseNameSize - 1) w.resize(kAICourseNameSize - 1);
    for (char& c : w)
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = '_';
    return w;
  };
  char line[256];
  out.clear();
  auto add = [&](const char* format, auto... values) {
    ::formatText(line, sizeof line, format, values...);
    out += line;
  };
  add("File Version:     %d\n", kAICourseVersion);
  add("Driver Name:      %s\n", word(recording.driverName).c_str());
  add("Lap Time:         %s\n", time);
  add("Class:            %s\n", word(recording.className).c_str());
  add("Tire Type:        %d\n", recording.tireType);
  add("Suspension:       %.2f\n", double(recording.suspension));
  add("Axle Ratio:       %.2f\n", double(recording.axleRatio));
  add("Brake Balance:    %.2f\n", double(recording.brakeBalance));
  add("Torque Split:     %.2f\n", double(recording.torqueSplit));
  add("Handling:         %.2f\n", double(recording.handling));
  add("Checkpoint Count: %d\n", recording.checkpointCount);
  add("Point Count:      %d\n", pointCount);
  const int count = pointCount < kMaxAICoursePoints ? pointCount : kMaxAICoursePoints;
  for (int i = 0; i < count; ++i) {
    const CAICoursePoint& p = points[i];
    add("%.2f, %.2f, %.2f\n%.2f\n%d\n", double(p.position.x), double(p.position.y), double(p.position.z),
        double(p.speed), int(p.flags));
  }
}

// Writes under a temporary name and renames only after a complete write, so a failure does not
// leave half a course under the final name. timeText, if given, must have room for 16 characters.
bool CAICourse::save(const SAICourseRecording& recording, const char* situationName, char* timeText) const {
  char name[64];
  ::formatText(name, sizeof name, "%s", situationName ? situationName : "");
  if (char* dot = std::strrchr(name, '.')) *dot = '\0';
  char time[24];
  formatAILapTime(time, sizeof time, lapTime);
  if (timeText) ::formatText(timeText, 16, "%s", time);
  char file[96];
  ::formatText(file, sizeof file, "%s_%s.txt", name, time);
  // The name comes from the caller, so it is checked before any folder or file is touched.
  if (!isPlainFileName(file)) return false;
  std::string text;
  // Inside the class this name means the member, which is why the free function is called with a
  // leading ::.
  formatText(recording, text);
  const char* folder = "ai\\saved";
  createFolders("ai\\saved");  // false when it is there already: the file open tells
  char temporary[128];
  ::formatText(temporary, sizeof temporary, "%s.new", file);
  FILE* f = openFile(folder, temporary, "w+");
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Closed even after a failed write, and the result counts: buffered data may reach the disk only
  // now.
  const bool closed = std::fclose(f) == 0;
  char from[192], to[192];
  joinPath(from, folder, temporary);
  joinPath(to, folder, file);
  if (!written || !closed || !plat::renameFile(from, to)) {
    deleteFile(from);
    return false;
  }
  debugPrintf("%s\n", to);
  return true;
}
