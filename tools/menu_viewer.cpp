// Runs the single-player menus of an install folder on a held clock, feeds
// them keys, and writes the last frame as a picture: the title screen with
// no keys, the main menu after Enter, and so on.
//
//   menu_viewer [options] <game folder> <picture file>
//
// Each key is pressed once the screen has settled (no fade running), and
// the picture is taken once the last screen has settled. With --race the
// races, replays and hot laps the menus start run too, on the same clock,
// the player's truck driven by the scripted driver, and the menus that
// follow them (results, statistics, the end of the race) come up as in the
// game; a race still running after that many seconds is left through its
// pause menu, a replay through Esc.
//
// Two more pictures can be taken instead of the last menu frame: with
// --race-frame <n> the frame shown when the first race or replay the menus
// start reaches its n-th frame (a replay played from the Replay menu, say),
// and with --loading the loading screen as the first race left it after its
// last named loading step.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/level_view.h"
#include "app/tool_startup.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "frontend/front_end_loop.h"
#include "frontend/front_end_state.h"
#include "frontend/single_ui.h"
#include "race/game_menus.h"
#include "race/level_indicator.h"
#include "race/race_loop.h"
#include "ui/key_state.h"
#include "platform/gl_context.h"
#include "platform/platform.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "tool_options.h"
#include "ui/desktop.h"
#include "ui/fonts.h"

namespace {

const char* const kUsage =
    "usage: menu_viewer [options] <game folder> <picture file>\n"
    "Runs the single-player menus of the install folder, presses the keys and writes the last frame\n"
    "as a picture (.tga or .tif).\n"
    "  --renderer <name>   software (default) or fwrgl (a driver of the install folder)\n"
    "  --keys <k1,k2,...>  keys pressed in turn: Enter, Esc, Up, Down, Left, Right, Tab, Home, End,\n"
    "                      PageUp, PageDown, Space\n"
    "  --size <WxH>        screen size (default 640x480)\n"
    "  --race <seconds>    runs the races and replays the menus start, on the same clock with the\n"
    "                      scripted driver, leaving any still running after that many seconds\n"
    "  --race-frame <n>    with --race: the picture is the frame shown at frame n of the first race\n"
    "                      or replay the menus start\n"
    "  --loading           with --race: the picture is the loading screen of the first race after\n"
    "                      its last named loading step\n";

struct SKeyName {
  const char* name;
  int scanCode;
  bool extended;
};
constexpr SKeyName kKeys[] = {
    {"Enter", 28, false}, {"Esc", 1, false},       {"Up", 72, true},        {"Down", 80, true},
    {"Left", 75, true},   {"Right", 77, true},     {"Tab", 15, false},      {"Home", 71, true},
    {"End", 79, true},    {"PageUp", 73, true},    {"PageDown", 81, true},  {"Space", 57, false},
};

const SKeyName* findKey(const std::string& name) {
  for (const SKeyName& k : kKeys)
    if (name == k.name) return &k;
  return nullptr;
}

uint64_t gNow = 0;
int gRaceFrameLimit = -1;  // --race: frames a race or replay may run (-1: the menus start none)
int gRaceFrames = 0;

// --race-frame and --loading: a frame of the first race or replay.
int gPictureRaceFrame = -1;
bool gPictureLoading = false;
bool gRacePictureTaken = false;  // the race's picture is final
std::vector<uint32_t> gRacePixels;
int gRacePictureWidth = 0, gRacePictureHeight = 0;

// The frame last presented, as it stands (nothing drawn again).
bool readPresentedFrame(std::vector<uint32_t>& pixels, int& width, int& height) {
  if (gDriverActive) return plat::readGLFrame(pixels, width, height);
  width = gScreenWidth;
  height = gScreenHeight;
  if (!gScreenRows || gScreenRowCount < height) return false;
  pixels.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) std::memcpy(&pixels[size_t(y) * size_t(width)], gScreenRows[y], size_t(width) * 4);
  return true;
}

void takeRacePicture() {
  if (!readPresentedFrame(gRacePixels, gRacePictureWidth, gRacePictureHeight)) gRacePixels.clear();
}

// The loading indicator reads its clock after each named step has been
// drawn and presented: the loading screen is kept as it was then.
int32_t loadingTicks() {
  if (gPictureLoading && !gRacePictureTaken && gLevelIndicator.active && gLevelIndicator.stepsDone > 0) takeRacePicture();
  return int32_t(getTicks());
}

// One frame of a race or replay the menus started: 1/60 s of the held
// clock; the player's truck drives itself; past the limit the race is left
// through its pause menu ("Quit", "Yes"), a replay through Esc.
int32_t raceFrameTicks() {
  gNow += kTicksPerSecond / 60;
  advanceTicksTo(gNow);
  ++gRaceFrames;
  if (gPictureLoading && !gRacePixels.empty()) gRacePictureTaken = true;
  if (gPictureRaceFrame >= 0 && !gRacePictureTaken && gRaceFrames == gPictureRaceFrame) {
    takeRacePicture();
    gRacePictureTaken = true;
  }
  driveScriptedPlayer();
  if (gRaceFrames > gRaceFrameLimit && gKey && gRaceFrames % 20 == 0) {
    const char* wanted = gInGameMenuMode == kMenuQuitQuestion ? "Yes" : gInGameMenuMode == kMenuPause ? "Quit" : nullptr;
    int line = -1;
    for (int i = 0; wanted && i < gInGameMenuLineCount; ++i)
      if (std::strstr(gInGameMenuLines[i], wanted)) line = i;
    if (line >= 0) {
      gInGameMenuSelection = line;
      gKey->press(28);  // Enter
    } else if (gInGameMenuMode == kMenuNone) {
      gKey->press(1);  // Esc
    }
  }
  if (gRaceFrames > gRaceFrameLimit + 60 * 60) gQuitRequested = 1;  // nothing left it: give up
  return int32_t(getTicks());
}

// One UI frame of 1/60 s of the held clock; with --race the front end's
// pass, which runs the races it starts.
void runFrame() {
  gNow += kTicksPerSecond / 60;
  advanceTicksTo(gNow);
  if (gRaceFrameLimit < 0) {
    gSingleUI->runFrame();
    return;
  }
  gRaceFrames = 0;
  runFrontEndPass();
}

bool settled() {
  return gSingleUI && !gSingleUI->fadeActive && !gSingleUI->rebuildPending && gSingleUI->fadeTime <= 0.0f;
}

// Runs frames until no fade runs (at most ten seconds of frames).
void settle() {
  for (int i = 0; i < 600; ++i) {
    runFrame();
    if (gQuitRequested) return;
    if (settled()) return;
  }
}

void press(const SKeyName& key) {
  const intptr_t param = intptr_t(1 | key.scanCode << 16 | (key.extended ? 1 << 24 : 0));
  plat::postMessage(gMainWindow, plat::kMsgKeyDown, 0, param);
  plat::postMessage(gMainWindow, plat::kMsgKeyUp, 0, param | intptr_t(3) << 30);
}

// The frame drawn again without presenting it, then read back.
bool readFrame(std::vector<uint32_t>& pixels, int& width, int& height) {
  gDesktop.update();
  CMini3D::beginScene();
  CMini3D::clear();
  CMini3D::clearZBuffer();
  CMini3D::setViewport(0.0f, 0.0f, 639.0f, 479.0f);
  gDesktop.draw();
  gSingleUI->flushText();
  CMini3D::endScene();
  if (gDriverActive) CMini3D::toggle();
  return readPresentedFrame(pixels, width, height);
}

}  // namespace

int main(int argc, char** argv) {
  const char *renderer = nullptr, *keys = nullptr, *size = nullptr, *race = nullptr, *raceFrame = nullptr;
  std::vector<const char*> arguments;
  const int done = readToolArguments(argc, argv, "menu_viewer", kUsage,
                                     {{"--renderer", &renderer},
                                      {"--keys", &keys},
                                      {"--size", &size},
                                      {"--race", &race},
                                      {"--race-frame", &raceFrame},
                                      {"--loading", nullptr, &gPictureLoading}},
                                     arguments,
                                     2, 2);
  if (done >= 0) return done;

  SToolStartup startup;
  if (renderer && std::string(renderer) != "software") {
    if (std::string(renderer) != "fwrgl") {
      std::fprintf(stderr, "menu_viewer: bad renderer '%s'\n%s", renderer, kUsage);
      return 2;
    }
    startup.renderer = EToolRenderer::kDriver;
    startup.driver = "fwrgl.dll";
  }
  if (size) {
    int w = 0, h = 0;
    if (std::sscanf(size, "%dx%d", &w, &h) != 2 || w < 320 || h < 240 || w > 4096 || h > 4096) {
      std::fprintf(stderr, "menu_viewer: bad size '%s'\n%s", size, kUsage);
      return 2;
    }
    startup.width = w;
    startup.height = h;
  }
  if (race) {
    char* end = nullptr;
    const long seconds = std::strtol(race, &end, 10);
    if (end == race || *end || seconds < 1 || seconds > 3600) {
      std::fprintf(stderr, "menu_viewer: bad race seconds '%s'\n%s", race, kUsage);
      return 2;
    }
    gRaceFrameLimit = int(seconds * 60);
  }
  if (raceFrame) {
    char* end = nullptr;
    const long frame = std::strtol(raceFrame, &end, 10);
    if (end == raceFrame || *end || frame < 1 || frame > 3600 * 60) {
      std::fprintf(stderr, "menu_viewer: bad race frame '%s'\n%s", raceFrame, kUsage);
      return 2;
    }
    gPictureRaceFrame = int(frame);
  }
  if ((raceFrame || gPictureLoading) && (!race || (raceFrame && gPictureLoading))) {
    std::fprintf(stderr, "menu_viewer: --race-frame or --loading goes with --race, one of them\n%s", kUsage);
    return 2;
  }
  std::vector<const SKeyName*> pressed;
  if (keys) {
    std::string list = keys;
    size_t start = 0;
    while (start <= list.size()) {
      const size_t comma = list.find(',', start);
      const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      const SKeyName* key = findKey(name);
      if (!key) {
        std::fprintf(stderr, "menu_viewer: unknown key '%s'\n%s", name.c_str(), kUsage);
        return 2;
      }
      pressed.push_back(key);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }

  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string picture = fs::absolute(arguments[1], ec).string();
  fs::current_path(arguments[0], ec);
  if (ec) {
    std::fprintf(stderr, "menu_viewer: cannot enter %s\n", arguments[0]);
    return 1;
  }
  std::string error;
  if (!startToolGame(startup, error)) {
    std::fprintf(stderr, "menu_viewer: %s\n", error.c_str());
    shutdownToolGame();
    return 1;
  }
  initFonts();
  initDesktop();
  resetTicks(kTicksPerSecond, 0);
  holdTicks(true);
  resetFrontEndState();

  if (gRaceFrameLimit >= 0) setRaceTickSource(raceFrameTicks);
  if (gPictureLoading) setLevelIndicatorTickSource(loadingTicks);
  createSingleUI();
  settle();
  for (const SKeyName* key : pressed) {
    if (gQuitRequested || !gSingleUI) break;
    press(*key);
    settle();
  }
  // Most of a second more, so that the selected row's highlight has risen.
  for (int i = 0; i < 45 && gSingleUI && !gQuitRequested; ++i) runFrame();
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  bool ok = false;
  if (gPictureRaceFrame >= 0 || gPictureLoading) {
    ok = !gRacePixels.empty();
    pixels = gRacePixels;
    width = gRacePictureWidth;
    height = gRacePictureHeight;
  } else {
    ok = gSingleUI && !gQuitRequested && readFrame(pixels, width, height);
  }
  if (gSingleUI) destroySingleUI();
  setRaceTickSource(nullptr);
  setLevelIndicatorTickSource(nullptr);
  holdTicks(false);
  killDesktop();
  freeFonts();
  shutdownToolGame();
  if (ok) ok = saveLevelViewFrame(picture.c_str(), pixels, width, height, error);
  else error = "cannot read the frame back";
  if (!ok) {
    std::fprintf(stderr, "menu_viewer: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s written (state %d)\n", picture.c_str(), gCurrentState);
  return 0;
}
