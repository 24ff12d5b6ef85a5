#include "app/startup.h"

#include <strings.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/system/clock.h"
#include "foundation/input/controller_manager.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/config/ini_file.h"
#include "foundation/config/message_table.h"
#include "foundation/files/pod_manager.h"
#include "foundation/config/settings.h"
#include "foundation/system/text_format.h"
#include "foundation/input/truck_force.h"
#include "foundation/math/point_transform.h"
#include "gfx2d/cockpit_utils.h"
#include "net/net_game.h"
#include "race/race.h"
#include "sound/sound.h"
#include "scene/ai_life.h"
#include "world/backdrop.h"
#include "world/ground.h"
#include "world/course.h"
#include "race/overlay.h"
#include "race/perf_test.h"
#include "race/race_hooks.h"
#include "render/mini3d.h"
#include "render/model.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "sim/simulation.h"
#include "sim/vehicle_stats.h"
#include "ui/console.h"
#include "ui/desktop.h"
#include "gfx2d/draw2d.h"
#include "ui/editor_tools.h"
#include "ui/fonts.h"
#include "world/stadium.h"
#include "platform/platform.h"
#include "world/weather.h"
#include "scene/mirror.h"
#include "scene/running_gear.h"
#include "scene/world_effects.h"


namespace {

constexpr int64_t kLowRam = 29360128;        // 28 MB
constexpr int64_t kLowSwap = 104857600;      // 100 MB
constexpr double kBytesToMB = 1.0 / 1048576.0;
constexpr int kMaxDamagedCopies = 99;  // ".bad" to ".bad99" beside the settings file

const char* tr(const char* english) { return translateMessage(english); }

// The port after "address:" of the client option, read as the C integer
// conversion reads it (its leading number; 0 when there is none). A number
// the 16-bit port cannot hold is refused: stored, it would name another port.
bool parsePort(const char* text, uint16_t& port) {
  errno = 0;
  const long value = std::strtol(text ? text : "", nullptr, 10);
  if (errno == ERANGE || value < 0 || value > 65535) return false;
  port = uint16_t(value);
  return true;
}

// A refused address leaves the start mode as it is; only the trace tells.
void refuseServerAddress(const char* text) {
  debugPrintf("client: \"%s\" is not an address of the form a.b.c.d[:port]\n", text);
}

}  // namespace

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
    if (!arg || (arg[0] != '-' && arg[0] != '/')) continue;
    const char* option = arg + 1;
    if (strcasecmp(option, "server") == 0) {
      gNetGame.startMode = 1;
    } else if (strcasecmp(option, "client") == 0) {
      if (i + 1 >= argc) break;
      const char* target = argv[++i];
      // The whole argument is read: a copy cut short could drop its port.
      std::string address = target;
      uint16_t port = 0;
      const size_t colon = address.find(':');
      if (colon != std::string::npos) {
        if (!parsePort(address.c_str() + colon + 1, port)) {
          refuseServerAddress(target);
          continue;
        }
        address.resize(colon);
      }
      IpAddr ip;
      if (!ip.parse(address.c_str())) {
        refuseServerAddress(target);
        continue;
      }
      gNetGame.serverAddress = ip;
      gNetGame.serverPort = port;
      gNetGame.startMode = 2;
    }
  }
}

void openGameFiles() {
  readSettings();
  CPod::init(gPod);

  // While the message table loads a loose file wins over an archived one;
  // from then on the archives are asked first.
  addGetFileInfoHook(getDiskFileInfo);
  addGetFileInfoHook(getArchiveFileInfo);
  loadMessageFile(".\\msglist.txt");
  removeGetFileInfoHook(getArchiveFileInfo);
  removeGetFileInfoHook(getDiskFileInfo);
  addGetFileInfoHook(getArchiveFileInfo);
  addGetFileInfoHook(getDiskFileInfo);
}

void startRaceObject() {
  gRace.init();
  gSettings.setSection("Game");
  gRace.readRaceSettings(gSettings);
  gSettings.setSection("Players");
  const SProfileReadReport report = gRace.readProfiles(gSettings);
  keepDamagedSettings(gSettings, report);
}

std::string keepDamagedSettings(CIniFile& settings, const SProfileReadReport& report) {
  const bool notSettings = !settings.holdsSections();
  if (!notSettings && !report.any()) return "";
  const char* file = settings.getFilename();
  std::string why;
  if (notSettings) why += std::string(tr("It holds no settings.")) + "\n";
  if (report.listUnreadable) why += std::string(tr("Its list of profiles cannot be read.")) + "\n";
  for (int i = 0; i < report.refusedCount; ++i)
    why += formatString(translateFormat("Profile_%d is missing or cut short and was not loaded."), report.refused[i]) +
           "\n";
  for (int i = 0; i < report.seriesUnreadableCount; ++i)
    why += formatString(translateFormat("Profile_%d holds series progress that cannot be read."),
                        report.seriesUnreadable[i]) +
           "\n";

  // The damaged file is kept beside the new one, under a name no earlier copy has.
  std::string kept;
  for (int n = 1; n <= kMaxDamagedCopies && kept.empty(); ++n) {
    std::string name = std::string(file) + ".bad" + (n > 1 ? std::to_string(n) : "");
    plat::FileStat stat;
    if (!plat::statFile(name.c_str(), stat)) kept = name;
  }
  std::string copyError;
  const bool copied = !kept.empty() && copyFileIfExists(file, kept.c_str(), &copyError) == 1;
  std::string message = formatString(translateFormat("The settings file %s is damaged."), file) + "\n" + why;
  if (copied) {
    message += formatString(translateFormat("It is kept as %s, and the game writes new settings in its place."),
                            kept.c_str());
    // A file of no settings at all is not added to: the new settings start empty.
    COutStreamFile fresh;
    if (notSettings && fresh.open(file, "wb")) fresh.close();
  } else {
    // Without a copy the file is not written over this run.
    settings.setWritable(false);
    message += tr("It could not be copied, so the game will not write over it.");
  }
  debugPrintf("%s\n", message.c_str());
  CEditorTools::warningBox("%s", message.c_str());
  return copied ? kept : "";
}

void startWorldEffects() {
  initSmoke();
  initSkidMarks();
  gWeather.init();
  gEnvLight.init();
  initRipples();
  initVisuals();
  initRunningGearVisuals();
  CCourse::init();
}

void gameMain(int argc, char** argv) {
  gVersion = kProgramVersion;

  FILE* settings = plat::openFile("system\\stone.ini", "r+b");
  if (!settings) FATAL_ERROR("%s", tr("Please install Dunecrest to your hard disk."));
  std::fclose(settings);

  // The console's log of the last run goes (nothing switches the log on).
  gConsole->clear();

  initTimer();
  detectProcessor();
  initPointTransform();

  openGameFiles();

  gSound.openDevice();
  perfTestInit();
  initTexture(1500);

  init2d();
  CMini3D::init();
  initModelVertexPool();

  CStadium::init();
  initFonts();
  gAILife.init();
  gGround->init();

  SMemoryWarnings warnings;
  composeMemoryWarnings(gTotalPhysicalMemory, gAvailablePageFile, warnings);
  if (warnings.ram[0]) CEditorTools::warningBox("%s", warnings.ram);
  if (warnings.swap[0]) CEditorTools::warningBox("%s", warnings.swap);

  initDesktop();
  gTruckForce.init();

  startRaceObject();
  resetRaceSelection();

  startWorldEffects();

  // The controllers start, the network game starts, and the controllers
  // start once more (closing writes their settings file, then they reopen).
  initControllers();
  gNetGame.init();
  gControllerManager.init();

  setpal();

  initSimulation();
  gOverlay.init();
  resetStats();
  resetSky();
  resetCockpit();
  sceneResetHook();

  parseCommandLine(argc, argv);
  debugPrint("going to menu\n");
}

void shutdownGame() {
  initPointTransform();
  writeSettings();
  gAILife.kill();
  gOverlay.kill();
  perfTestKill();
  gNetGame.shutdown();
  gTruckForce.release();
  gSound.shutdown();
  gRace.kill();
  gWeather.kill();
  gEnvLight.kill();
  releaseControllers();
  killSmoke();
  killSkidMarks();
  killRipples();
  CCourse::kill();
  killVisuals();
  resetSky();
  resetStats();
  resetCockpit();
  freeRunningGearVisuals();
  releaseTimer();
  releaseControllers();
  kill2d();
  killTexture();
  CMini3D::kill();
  killModelVertexPool();
  disableMmx();
  gGround->kill();
  CStadium::kill();
  killDesktop();
  freeFonts();
  killSimulation();
  aiResetHook();
  writeSettings();
  if (gPod) gPod->close();
  freeMessageFile();
}
