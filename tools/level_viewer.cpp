// Draws one frame of a level from an install folder and writes it as a
// picture: the world (sky, terrain, trees, objects, water, rain) as the
// race would show it, through the software renderer or a renderer driver
// of the install folder.
//
//   level_viewer [options] <game folder> <picture file>
//
// The camera follows a vehicle in a camera mode, or stands where --camera
// puts it. The picture's kind follows its extension (".tga", ".tif").
// With --frames N it draws N frames and prints the frames per second;
// --mirror adds the rear-view mirror, --birds lets the flocks fly first,
// --no-tread-marks leaves the tyres' tread marks out;
// --showroom draws the truck showroom with the first vehicle's truck.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/level_view.h"
#include "foundation/config/settings.h"
#include "tool_options.h"
#include "scene/ai_life.h"

namespace {

// Multiplying by this turns the degrees of the command line into radians: 90 becomes about 1.571.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

const char* const kUsage =
    "usage: level_viewer [options] <game folder> <picture file>\n"
    "Draws one frame of a level of the install folder and writes it as a picture (.tga or .tif).\n"
    "  --level <file>           situation file (default sample.sit)\n"
    "  --renderer <name>        software (default) or fwrgl (a driver of the install folder)\n"
    "  --mode <n>               camera mode 0..18 but 14 (default 5, Chase Near)\n"
    "  --vehicle <n>            followed vehicle (default the player's)\n"
    "  --at <x,z[,heading]>     puts the followed vehicle there on the ground (heading in degrees)\n"
    "  --camera <x,y,z,pitch,heading>  places the camera itself (angles in degrees, pitch down)\n"
    "  --weather <n>            0 Clear, 1 Foggy, 2 Dense Fog, 3 Rain\n"
    "  --time <n>               0 Midday, 1 Dusk\n"
    "  --frames <n>             draws n frames and prints the frames per second\n"
    "  --mirror                 draws the followed vehicle's rear-view mirror over the frame\n"
    "  --birds <seconds>        lets the flocks fly that long before the frame and prints where they are\n"
    "  --run <x0,z0,x1,z1,s>    drives the followed vehicle from (x0, z0) to (x1, z1) over s seconds,\n"
    "                           sliding, one frame per 1/60 s, and writes the last frame\n"
    "  --no-tread-marks         the tyres lay no tread marks (the tireTrackFlag setting off)\n"
    "  --showroom <n>           draws the truck showroom instead: 0 the garage, 1 the mirror floor;\n"
    "                           with --frames the camera first circles that many frames of 1/60 s\n";

// Reads comma-separated numbers into out, which needs room for maximum values, and leaves in count
// how many it stored. Each strtof call starts where the previous one stopped, so "10,20,90" with
// bounds 2 and 3 gives count 3, while "10" fails for being too short. On failure out and count may
// already be partly written, so callers use them only after a true result.
bool readFloats(const char* text, float* out, int minimum, int maximum, int& count) {
  count = 0;
  const char* p = text;
  while (*p && count < maximum) {
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    // strtof consumes nothing when no number stands at p, and it accepts words such as "inf" and
    // "nan"; both cases are refused here, before they can reach a position or an angle.
    if (end == p || !std::isfinite(v)) return false;
    out[count++] = v;
    p = end;
    if (*p == ',') ++p;
    else if (*p) return false;
  }
  // The loop also ends once maximum numbers are stored, so text still left at p means too many
  // were given: "1,2,3,4" with a maximum of 3 stops at the "4" and fails.
  return *p == 0 && count >= minimum;
}

// The whole text must be one decimal number within low..high, both ends included; "5x" and an
// empty text fail. out is written only on success, so a default held there survives a refusal.
bool readInt(const char* text, int low, int high, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end || v < low || v > high) return false;
  out = int(v);
  return true;
}

// Where the flocks are, so that a camera can be aimed at them.
void printFlocks() {
  for (int i = 0; i < kBoidGroupCount; ++i) {
    const CBoidGroup* flock = gAILife.getGroup(i);
    int landed = 0;
    for (const CBoid& bird : flock->boids) landed += bird.landed;
    std::printf("flock %d: centre %.1f,%.1f,%.1f, mode %d, %d of %d birds landed\n", i, flock->wPos.x, flock->wPos.y,
                flock->wPos.z, flock->mode, landed, kBoidsPerGroup);
  }
}

// Returns 2, the exit code for a bad command line, so that main can report and leave in one
// statement. Failures after the options are read return 1 instead.
int refuse(const char* what, const char* value) {
  std::fprintf(stderr, "level_viewer: bad %s '%s'\n%s", what, value, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char *level = nullptr, *renderer = nullptr, *mode = nullptr, *vehicle = nullptr, *at = nullptr,
             *camera = nullptr, *weather = nullptr, *time = nullptr, *frames = nullptr, *birds = nullptr,
             *run = nullptr, *showroom = nullptr;
  bool mirror = false, noTreadMarks = false;
  std::vector<const char*> arguments;
  // A result of 0 or more is the exit code to leave with; a negative one means go on. The closing
  // 2, 2 bound the number of plain arguments, which the unchecked uses of arguments[0] and
  // arguments[1] further down rely on.
  const int done = readToolArguments(argc, argv, "level_viewer", kUsage,
                                     {{"--level", &level},
                                      {"--renderer", &renderer},
                                      {"--mode", &mode},
                                      {"--vehicle", &vehicle},
                                      {"--at", &at},
                                      {"--camera", &camera},
                                      {"--weather", &weather},
                                      {"--time", &time},
                                      {"--frames", &frames},
                                      {"--mirror", nullptr, &mirror},
                                      {"--no-tread-marks", nullptr, &noTreadMarks},
                                      {"--birds", &birds},
                                      {"--run", &run},
                                      {"--showroom", &showroom}},
                                     arguments, 2, 2);
  if (done >= 0) return done;

  // Options that are not given keep the defaults set in SLevelViewOptions, so each step below
  // writes a field only when its text pointer is set.
  SLevelViewOptions options;
  if (level) options.situation = level;
  if (renderer && std::string(renderer) != "software") {
    if (std::string(renderer) != "fwrgl") return refuse("renderer", renderer);
    options.renderer = "fwrgl.dll";
  }
  // 14 lies inside the range readInt accepts, so it needs its own test, made after readInt has
  // stored the number.
  if (mode && (!readInt(mode, 0, 18, options.mode) || options.mode == 14)) return refuse("mode", mode);
  if (vehicle && !readInt(vehicle, 0, 9, options.vehicle)) return refuse("vehicle", vehicle);
  if (weather && !readInt(weather, 0, 3, options.weather)) return refuse("weather", weather);
  if (time && !readInt(time, 0, 1, options.timeOfDay)) return refuse("time", time);
  options.mirror = mirror;
  // This setting is a global and not a field of options; it is switched off before the level
  // opens.
  if (noTreadMarks) tireTrackFlag = 0;
  if (showroom && !readInt(showroom, 0, 1, options.showroom)) return refuse("showroom scene", showroom);
  if (birds) {
    int seconds = 0;
    if (!readInt(birds, 0, 3600, seconds)) return refuse("bird time", birds);
    options.birdSeconds = float(seconds);
  }
  int frameCount = 1;
  if (frames && !readInt(frames, 1, 100000, frameCount)) return refuse("frame count", frames);
  // Shared by --at, --camera and --run in turn; five is the most that any of them reads.
  float values[5];
  int count = 0;
  if (at) {
    if (!readFloats(at, values, 2, 3, count)) return refuse("place", at);
    options.placeVehicle = true;
    options.vehicleX = values[0];
    options.vehicleZ = values[1];
    // The heading may be left out: "100,200" faces 0, while "100,200,90" gives about 1.571
    // radians.
    options.vehicleHeading = count > 2 ? values[2] * kDegrees : 0.0f;
  }
  if (camera) {
    if (!readFloats(camera, values, 5, 5, count)) return refuse("camera", camera);
    options.placeCamera = true;
    options.cameraPosition = CVector(values[0], values[1], values[2]);
    options.cameraAngles = CVector(values[3] * kDegrees, values[4] * kDegrees, 0.0f);
  }

  if (run) {
    // values[4], the duration, is looked at only after readFloats has confirmed all five numbers.
    // It must be above 0 and at most 600 seconds.
    if (!readFloats(run, values, 5, 5, count) || !(values[4] > 0.0f) || values[4] > 600.0f) return refuse("run", run);
    options.scriptedRun = true;
    options.runFrom = CVector(values[0], 0.0f, values[1]);
    options.runTo = CVector(values[2], 0.0f, values[3]);
    options.runSeconds = values[4];
    // scriptedRunFrames works from options, so the run's fields are filled in first. A count given
    // with --frames takes precedence.
    if (!frames) frameCount = scriptedRunFrames(options);
  }

  // The picture's path is taken before the tool moves into the install folder.
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string picture = fs::absolute(arguments[1], ec).string();
  fs::current_path(arguments[0], ec);
  // The error_code form of current_path throws nothing and clears ec on success, so this test sees
  // the folder change alone.
  if (ec) {
    std::fprintf(stderr, "level_viewer: cannot enter %s\n", arguments[0]);
    return 1;
  }

  std::string error;
  if (!openLevelView(options, error)) {
    std::fprintf(stderr, "level_viewer: %s\n", error.c_str());
    // closeLevelView runs after a failed opening too, as on the normal way out.
    closeLevelView();
    return 1;
  }
  if (birds) printFlocks();
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  // The clock starts once the level is open, so loading does not count towards the frame rate.
  const auto start = std::chrono::steady_clock::now();
  bool ok = true;
  // A failed read ends the loop at once and leaves ok false for the steps below.
  for (int i = 0; i < frameCount && ok; ++i) {
    drawLevelViewFrame(options);
    // A scripted run reads back only its last frame.
    if (!options.scriptedRun || i == frameCount - 1) ok = readLevelViewFrame(pixels, width, height);
  }
  // Taken before the picture is saved, so writing the file is not timed; reading frames back is.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // saveLevelViewFrame fills in error itself, whereas readLevelViewFrame gives no text, so its
  // message is set here. Either failure then leaves through the same report below.
  if (ok) ok = saveLevelViewFrame(picture.c_str(), pixels, width, height, error);
  else error = "cannot read the frame back";
  closeLevelView();
  if (!ok) {
    std::fprintf(stderr, "level_viewer: %s\n", error.c_str());
    return 1;
  }
  // Depends on --frames being given, not on the count, so a --run without it prints no rate. 300
  // frames in 2.5 s print as 120.0.
  if (frames) std::printf("%d frames in %.3f s: %.1f frames per second\n", frameCount, seconds, frameCount / seconds);
  std::printf("%s written\n", picture.c_str());
  return 0;
}
