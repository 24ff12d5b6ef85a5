// Writes a level's course file for the computer drivers from the level's own
// course: the situation is loaded as the game loads it, and its course of
// straights and arcs is walked with a point every few feet. A point on an
// arc takes the arc's cornering speed; a point on a straight the speed from
// which the truck can still brake to the cornering speed of the arc ahead,
// but no more than the top speed given. "Lap Time" is the sum of each
// point's distance to the next over its speed.
//
//   make_ai_course <game folder> [--situation <name>] [--class <1..3>] [--variant <1..3>]
//                  [--top-speed <ft/s>] [--braking <ft/s²>] [--spacing <ft>]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tool_startup.h"
#include "platform/platform.h"
#include "tool_options.h"
#include "world/ai_course.h"
#include "world/course.h"
#include "world/ground.h"
#include "world/situation.h"

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "make_ai_course: %s\n", what.c_str());
  return 1;
}

bool readValue(const char* text, double low, double high, double& out) {
  if (!text) return true;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end || !(v >= low && v <= high)) return false;
  out = v;
  return true;
}

float wrapCourseAngle(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  return a;
}

struct SWalkPoint {
  CVector position;
  float cornerSpeed;  // the arc's speed; 0 on a straight
  int record;         // the course record the point lies on
};

// Points along the course's records, about spacing feet apart.
std::vector<SWalkPoint> walkCourse(const courseStruct& c, float spacing) {
  std::vector<SWalkPoint> out;
  for (int r = 1; r <= c.c1Count && r < kMaxCourseRecords; ++r) {
    const course& record = c.records[r];
    if (record.ctype == kStraightRecord) {
      const CVector d = record.cend - record.cstart;
      const float length = std::sqrt(d.x * d.x + d.z * d.z);
      const int steps = std::max(1, int(length / spacing));
      for (int i = 0; i < steps; ++i)
        out.push_back({record.cstart + d * (float(i) / float(steps)), 0.0f, r});
    } else if (record.ctype == kArcRecord) {
      const float start = record.cend.x, sweep = wrapCourseAngle(record.cend.y - record.cend.x);
      const float radius = record.cend.z;
      const int steps = std::max(1, int(std::fabs(sweep) * radius / spacing));
      for (int i = 0; i < steps; ++i) {
        const float a = start + sweep * (float(i) / float(steps));
        out.push_back({CVector(record.cstart.x + radius * std::sin(a), 0.0f, record.cstart.z + radius * std::cos(a)),
                       record.cspeed, r});
      }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char *situationText = nullptr, *classText = nullptr, *variantText = nullptr, *topText = nullptr,
             *brakingText = nullptr, *spacingText = nullptr;
  std::vector<const char*> arguments;
  const int refused = readToolArguments(
      argc, argv, "make_ai_course",
      "usage: make_ai_course [--situation <name>] [--class <1..3>] [--variant <1..3>] [--top-speed <ft/s>]\n"
      "                      [--braking <ft/s2>] [--spacing <ft>] <game folder>\n"
      "Writes ai\\class<c>\\ai_<c><variant><level>.txt from the level's course (default sample.sit, class 1,\n"
      "variant 1, top speed 90 ft/s, braking 12 ft/s2, a point every 12 ft).\n",
      {{"--situation", &situationText},
       {"--class", &classText},
       {"--variant", &variantText},
       {"--top-speed", &topText},
       {"--braking", &brakingText},
       {"--spacing", &spacingText}},
      arguments, 1, 1);
  if (refused >= 0) return refused;
  double truckClass = 1, variant = 1, topSpeed = 90.0, braking = 12.0, spacing = 12.0;
  if (!readValue(classText, 1, 3, truckClass) || truckClass != std::floor(truckClass))
    return fail("--class must be 1, 2 or 3");
  if (!readValue(variantText, 1, 3, variant) || variant != std::floor(variant))
    return fail("--variant must be 1, 2 or 3");
  if (!readValue(topText, 10.0, 400.0, topSpeed)) return fail("--top-speed must be 10..400 ft/s");
  if (!readValue(brakingText, 1.0, 100.0, braking)) return fail("--braking must be 1..100 ft/s2");
  if (!readValue(spacingText, 2.0, 100.0, spacing)) return fail("--spacing must be 2..100 ft");
  const std::string situation = situationText ? situationText : "sample.sit";
  if (situation.empty() || situation.find_first_of("/\\") != std::string::npos)
    return fail("--situation must be a file name in the folder world");
  if (!plat::setCurrentFolder(arguments[0])) return fail(std::string("cannot enter ") + arguments[0]);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  SToolStartup startup;
  startup.renderer = EToolRenderer::kNone;
  std::string error;
  if (!startToolGame(startup, error)) {
    shutdownToolGame();
    return fail(error);
  }
  gSituation.load(situation.c_str(), 1);
  CCourse::select(0);
  const courseStruct& c = CCourse::current();
  std::vector<SWalkPoint> walk = walkCourse(c, float(spacing));
  const int listed = int(walk.size()) + kAICourseUnusedTail;
  if (walk.size() < 2 || listed > kMaxAICourseFilePoints) {
    shutdownToolGame();
    return fail("the level's course gives " + std::to_string(walk.size()) + " points (2.." +
                std::to_string(kMaxAICourseFilePoints - kAICourseUnusedTail) + " fit a course file)");
  }

  CAICourse course;
  course.clear();
  // The speeds: the arcs' own; on a straight the speed that still brakes
  // down to the next arc's, at most the top speed (walked backwards twice
  // so that the lap's last straight sees the first arc).
  const int n = int(walk.size());
  std::vector<float> speed(n, float(topSpeed));
  for (int i = 0; i < n; ++i)
    if (walk[i].cornerSpeed > 0.0f) speed[i] = std::min(walk[i].cornerSpeed, float(topSpeed));
  for (int pass = 0; pass < 2; ++pass)
    for (int i = n - 1; i >= 0; --i) {
      if (walk[i].cornerSpeed > 0.0f) continue;
      const int next = (i + 1) % n;
      const float d = (walk[next].position - walk[i].position).length();
      speed[i] = std::min(float(topSpeed), std::sqrt(speed[next] * speed[next] + 2.0f * float(braking) * d));
    }
  float lapTime = 0.0f;
  // The file lists five points more than are used: the walk's first five again.
  course.pointCount = listed;
  for (int i = 0; i < listed; ++i) {
    CAICoursePoint& p = course.points[i];
    const SWalkPoint& w = walk[i % n];
    p.position = w.position;
    p.position.y = gGround->groundHeight(w.position) + 1.0f;
    p.speed = speed[i % n];
    p.flags = 1;
  }
  for (int i = 0; i < n; ++i) lapTime += (walk[(i + 1) % n].position - walk[i].position).length() / speed[i];
  course.lapTime = lapTime;

  SAICourseRecording recording;
  recording.driverName = "Course_maker";
  const std::string className = "Class_" + std::to_string(int(truckClass));
  recording.className = className.c_str();
  recording.tireType = 1;
  recording.suspension = 0.5f;
  recording.axleRatio = 0.5f;
  recording.brakeBalance = 0.5f;
  recording.torqueSplit = 0.5f;
  recording.handling = 1.0f;
  recording.checkpointCount = checkpointCount;
  std::string text;
  course.formatText(recording, text);
  shutdownToolGame();

  char path[128];
  if (!makeAICoursePath(path, sizeof path, int(truckClass), int(variant), situation.c_str()))
    return fail("the situation name is too long");
  std::string diskPath = path;
  for (char& ch : diskPath)
    if (ch == '\\') ch = '/';
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(diskPath).parent_path(), ec);
  const std::string temporary = diskPath + ".new";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return fail("cannot write " + diskPath);
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) return fail("cannot write " + diskPath);
  std::filesystem::rename(temporary, diskPath, ec);
  if (ec) return fail("cannot write " + diskPath);
  std::printf("%s written: %d points, lap time %.2f s\n", diskPath.c_str(), n, double(lapTime));
  return 0;
}
