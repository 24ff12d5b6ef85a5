/*
 * Brings the game up to the point where the menu can open, and takes it down again. gameMain first
 * checks for the settings file, then starts timing, drawing, world effects and simulation, and
 * reads the command line last. The memory figures it warns about are globals that must be filled
 * before it runs. shutdownGame releases the overlay, world effects and course before the texture
 * and drawing layers that were started ahead of them.
 */
#include "foundation/startup.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "foundation/clock.h"
#include "foundation/entry_point.h"
#include "foundation/fatal_error.h"
#include "foundation/text_format.h"
#include "race/course.h"
#include "race/overlay.h"
#include "race/race_hooks.h"
#include "render/mini3d.h"
#include "render/model.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "sim/simulation.h"
#include "ui/desktop.h"
#include "ui/draw2d.h"
#include "ui/editor_tools.h"
#include "ui/fonts.h"
#include "world/world_effects.h"

int32_t gVersion = 0;

namespace {

constexpr int64_t kLowRam = 29360128;        // 28 MB
constexpr int64_t kLowSwap = 104857600;      // 100 MB
constexpr double kBytesToMB = 1.0 / 1048576.0;

const char* tr(const char* english) { return english; }

}  // namespace

// Both texts are emptied first, and an empty text means no warning; gameMain tests just the first
// character. The RAM limit is 28 MB although the message asks for 32, so a machine reporting 30 MB
// gets no warning, while 16777216 bytes is shown as 16.0MB.
void composeMemoryWarnings(int64_t totalPhysical, int64_t availablePageFile, SMemoryWarnings& out) {
  out.ram[0] = out.swap[0] = 0;
  if (totalPhysical < kLowRam) {
    formatText(out.ram, sizeof out.ram, "%s%.1f%s\n%s\n%s\n%s\n%s", tr("Windows is reporting "),
               double(totalPhysical) * kBytesToMB, tr("MB of system RAM."),
               tr("Dunecrest requires at least 32MB of system RAM."),
               tr("If you think you have at least 32MB of system RAM"), tr("then ignore this message."),
               tr("See README.TXT for more information."));
  }
  if (availablePageFile < kLowSwap) {
    formatText(out.swap, sizeof out.swap, "%s%.1f%s\n%s\n%s", tr("Windows is reporting "),
               double(availablePageFile) * kBytesToMB, tr("MB of free swap disk space."),
               tr("Dunecrest runs best with at least 100MB free."), tr("See README.TXT for more information."));
  }
}

void parseCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Options start with '-' or '/' and are compared without regard to case; other arguments are
    // passed over.
    if (!arg || (arg[0] != '-' && arg[0] != '/')) continue;
    const char* option = arg + 1;
    if (strcasecmp(option, "server") == 0) {
      // hosting: wired to the network game below
    } else if (strcasecmp(option, "client") == 0) {
      if (i + 1 >= argc) break;
      ++i;
    }
  }
}

void gameMain(int argc, char** argv) {
  gVersion = 139;

  // Mode "r+b" needs a file that already exists and can be written, so a copy on a read-only
  // medium stops here. The handle serves only this check and is closed at once.
  FILE* settings = plat::openFile("system\\stone.ini", "r+b");
  if (!settings) FATAL_ERROR("%s", tr("Please install Dunecrest to your hard disk."));
  std::fclose(settings);

  initTimer();
  detectProcessor();

  perfTestInit();
  initTexture(1500);

  init2d();
  CMini3D::init();
  initModelVertexPool();

  initStadium();
  initFonts();

  SMemoryWarnings warnings;
  composeMemoryWarnings(gTotalPhysicalMemory, gAvailablePageFile, warnings);
  if (warnings.ram[0]) CEditorTools::warningBox("%s", warnings.ram);
  if (warnings.swap[0]) CEditorTools::warningBox("%s", warnings.swap);

  initDesktop();

  initSmoke();
  initSkidMarks();
  initWeather();
  gEnvLight.init();
  initRipples();
  initMirror();
  initDriveLineVisuals();
  CCourse::init();

  setpal();

  initSimulation();
  gOverlay.init();
  resetStats();
  resetSky();
  sceneResetHook();

  parseCommandLine(argc, argv);
  debugPrint("going to menu\n");
}

void shutdownGame() {
  gOverlay.kill();
  killWeather();
  gEnvLight.kill();
  killSmoke();
  killSkidMarks();
  killRipples();
  CCourse::kill();
  killMirror();
  killDriveLineVisuals();
  releaseTimer();
  kill2d();
  killTexture();
  CMini3D::kill();
  killModelVertexPool();
  disableMmx();
  killStadium();
  killDesktop();
  freeFonts();
  killSimulation();
  aiResetHook();
}
