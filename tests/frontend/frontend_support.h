// The single-player menus on a bench: a folder with what the menus read
// (the on-screen fonts and the small font made from the system's face, the
// two models, and pictures of one flat colour each), written once per
// suite; the game's screen at a chosen size through the software renderer
// or the OpenGL driver; a race object with one profile; a clock that moves
// only when the test says so; keys and clicks posted as the window's own
// messages and delivered by the next frame; and a runner that records the
// actions instead of racing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "frontend/front_end_loop.h"
#include "frontend/front_end_state.h"
#include "frontend/single_ui.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/image_file.h"
#include "platform/platform.h"
#include "platform/system_font.h"
#include "race/race.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/model.h"
#include "render/model_writer.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/wav_header.h"
#include "sound/sound.h"
#include "support/desktop_picture.h"
#include "support/gl_driver.h"
#include "support/fixture_art.h"
#include "support/picture.h"
#include "support/temp_dir.h"
#include "ui/desktop.h"
#include "ui/font_writer.h"
#include "ui/fonts.h"
#include "ui/key_state.h"

// The flat colours of the fixture's pictures (0xRRGGBB).
constexpr uint32_t kFixtureMainBackdrop = 0xC8A028;  // BG_MAIN.tif
constexpr uint32_t kFixtureLogo = 0x14C83C;          // BG_LOGO.tif
constexpr uint32_t kFixtureCursor = 0xFF00FF;        // cursor.RAW
constexpr const char* kFixtureTrack = "Dune Loop";   // the race object's one track

inline void writeFixtureModel(const std::string& path) {
  SMeshDescription mesh;
  const SVertex a = {0, 0, 0, 0, 0, -1, 0, 0}, b = {1, 0, 0, 0, 0, -1, 1, 0}, c = {0, 1, 0, 0, 0, -1, 0, 1};
  mesh.vertices = {a, b, c};
  mesh.faces = {0, 1, 2};
  ASSERT_TRUE(writeModelFile(path, writeMultiPartText({mesh})));
}

// Everything the menus read, in a folder.
inline void writeMenuFixture(const TempDir& dir) {
  dir.write("art/.keep", "");
  dir.write("models/.keep", "");
  {
    // The menu's select sound: a few frames of 8-bit silence.
    std::vector<uint8_t> wav = wavHeader(8, 1, 22050, 64);
    wav.insert(wav.end(), 64, 0x80);
    dir.write("sound/burst.wav", std::string(wav.begin(), wav.end()));
  }
  std::string error;
  ASSERT_TRUE(writeScreenFonts(dir.file("art"), "DejaVu Sans", error)) << error;
  ASSERT_NO_FATAL_FAILURE(writeSmallFont(dir.file("art")));
  ASSERT_NO_FATAL_FAILURE(writeFixtureModel(dir.file("models/logo.smf")));
  ASSERT_NO_FATAL_FAILURE(writeFixtureModel(dir.file("models/flag4.smf")));
  ASSERT_NO_FATAL_FAILURE(writeFixtureModel(dir.file("models/garage.smf")));  // the showroom's
  dir.write("art/BBWHITE.RAW", std::string(64 * 64, char(255)));
  dir.write("art/BBWHITE.ACT", std::string(768, char(255)));
  // Every backdrop of the frames in a colour of its own; the overlays white.
  const char* backdrops[] = {"BG_RESULTS.tif", "BG_CAREER.tif", "BG_FREEROAM.tif", "BG_OPTIONS.tif",
                             "BG_TIME.tif",    "BG_PROFILE.tif", "BG_MISSION.tif", "BG_QR.tif",
                             "BG_REPLAY.tif",  "BG_BEST.tif",    "BG_QUAL.tif",    "BG_FULL.tif",
                             "BG_PARTS.tif",   "CONFIG1.tif",    "BG_PTBRKS.tif",  "BG_PTCHAS.tif",
                             "BG_PTDRVT.tif",  "BG_PTELEC.tif",  "BG_PTENGN.tif",  "BG_PTLIGT.tif",
                             "BG_PTSUSP.tif",  "BG_PTTIRE.tif"};
  uint32_t colour = 0x402010;
  for (const char* name : backdrops) {
    ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file(std::string("art/") + name), 64, colour));
    colour += 0x081008;
  }
  ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file("art/BG_MAIN.tif"), 64, kFixtureMainBackdrop));
  ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file("art/RIM.tif"), 64, 0xFFFFFF));
  ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file("art/WaveBack.tif"), 64, 0xFFFFFF));
  ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file("art/BG_LOGO.tif"), 64, kFixtureLogo));
  ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file("art/cursor.RAW"), 64, kFixtureCursor));
  for (const char* name : {"myIcons.RAW", "manulogo.RAW", "notrack.raw", "UI_TRUCK.tif", "UI_CASH.tif"})
    ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file(std::string("art/") + name), 64, 0x808080));
  // The showroom's floor and gloss, the career podium's face and the ten team logos.
  ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file("art/MARBFLR.RAW"), 64, 0x584838));
  ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file("art/GLOSS2.RAW"), 64, 0x808080));
  ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file("art/profFace1.tif"), 64, 0xC09070));
  for (const char* tag : {"LAKE", "GRAV", "MESA", "RIDG", "CANY", "SAND", "BOLT", "IRON", "SUMM", "DUNE"})
    ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file(std::string("art/TM_") + tag + ".tif"), 64, 0x306090));
}

// The actions the loop ran, by name, in order.
inline std::vector<std::string> gRunnerCalls;
inline void recordCall(const char* name) { gRunnerCalls.push_back(name); }
inline SFrontEndRunner recordingRunner() {
  SFrontEndRunner r;
  r.runSingleRace = [] { recordCall("runSingleRace"); };
  r.runQualifier = [](int team) { recordCall(("runQualifier " + std::to_string(team)).c_str()); };
  r.runSeriesEvent = [] { recordCall("runSeriesEvent"); };
  r.runMission = [] { recordCall("runMission"); };
  r.timeTrial = [] { recordCall("timeTrial"); };
  r.playReplay = [] { recordCall("playReplay"); };
  r.playHotLap = [] { recordCall("playHotLap"); };
  r.multiplayerGame = [] { recordCall("multiplayerGame"); };
  return r;
}

// A race object with one track and one profile (not the generated one).
inline void prepareRaceObject() {
  gRace.truckCount = 0;
  gRace.trackCount = 1;
  gRace.tracks[0] = STrackInfo{};
  std::strcpy(gRace.tracks[0].fileName, "dune.sit");
  std::strcpy(gRace.tracks[0].displayName, kFixtureTrack);
  gRace.tracks[0].raceType = 2;
  gRace.currentTrackIndex = 0;
  gRace.profileCount = 1;
  gRace.initProfileRecord(1, gRace.profiles[0]);
  std::strcpy(gRace.profiles[0].name, "Tester");
  gRace.profiles[0].nameIsDefault = 0;
  gRace.localPlayerCount = 1;
  gRace.localPlayerProfile = 0;
  gRace.driverCount = 0;
  gRace.setLapCount(3);  // the lap count the program starts with, whatever a race before set
  gRace.fastLapCount = gRace.fastLapLoads = gRace.fastLapSaves = 0;
  for (SFastLapRecord& lap : gRace.fastLaps) lap = SFastLapRecord{};
}

// The race object's truck list made of one class-1 truck of one colour,
// "ram.trk" ("Ram"), returned for the case to fill in further.
inline STruckInfo& oneTruckList() {
  gRace.truckCount = 1;
  STruckInfo& t = gRace.trucks[0];
  t = STruckInfo{};
  std::strcpy(t.fileName, "ram.trk");
  std::strcpy(t.name, "Ram");
  t.quickClass = 1;
  t.colourCount = 1;
  return t;
}

// A renderer driver that takes every call and draws nothing, for the tests
// that look at the menus' state rather than at pixels: frames cost little.
template <typename... Arguments>
int32_t acceptMenuDriverCall(Arguments...) {
  return 1;
}
inline std::vector<uint8_t> gQuietFrame;
inline int32_t quietVideoMode(int32_t width, int32_t height, int32_t bitsPerPixel, uint8_t** rows) {
  if (width <= 0 || height <= 0) return 0;
  const size_t pitch = size_t(width) * size_t(bitsPerPixel / 8);
  gQuietFrame.assign(pitch * size_t(height), 0);
  if (rows)
    for (int32_t y = 0; y < height && y < gScreenRowCount; ++y) rows[y] = gQuietFrame.data() + pitch * size_t(y);
  return 1;
}
inline void installQuietDriver(int width, int height) {
#define DC_MENU_ACCEPT_ENTRY(slot, name, required, params) gDriverTable.name = &acceptMenuDriverCall;
  DC_APIDLL_ENTRIES(DC_MENU_ACCEPT_ENTRY)
#undef DC_MENU_ACCEPT_ENTRY
  gDriverTable.APIDLLsetVideoMode2 = quietVideoMode;
  gDriverTable.APIDLLgetTextureInfo = [](int32_t) -> int32_t { return 0; };
  gDriverBound = 1;
  useDirect3D = 1;
  ASSERT_EQ(APIsetVideoMode(width, height, 32), 1);
  ASSERT_EQ(gDriverActive, 1);
}
constexpr const char* kQuietRenderer = "quiet";

class FrontEndBench : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sFixture = new TempDir;
    writeMenuFixture(*sFixture);
  }
  static void TearDownTestSuite() {
    delete sFixture;
    sFixture = nullptr;
  }

  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startScreen(640, 480, kQuietRenderer)); }
  void TearDown() override { stopScreen(); }

  // The screen (a driver's mode when one is named), the 3D front end, the
  // desktop, the race object and the front-end globals as at program start.
  void startScreen(int width, int height, const char* driver) {
    folder = std::make_unique<ScopedCurrentFolder>(sFixture->path());
    ASSERT_NO_FATAL_FAILURE(openTestWindow());
    plat::Message drained;
    while (plat::peekMessage(drained)) {
    }
    driverName = driver;
    detectProcessor();
    gDriverTable = SDriverTable{};
    gScreenBpp = 32;
    initVideo();
    ASSERT_EQ(setScreenResolution(width, height, 32), 1);
    if (driver && std::strcmp(driver, kQuietRenderer) == 0) {
      ASSERT_NO_FATAL_FAILURE(installQuietDriver(width, height));
      driver = nullptr;
    }
#ifdef DC_DRIVER_FOLDER
    if (driver) {
      ASSERT_NO_FATAL_FAILURE(loadTestDriver(driver));
      gScreenWidth = width;
      gScreenHeight = height;
      ASSERT_EQ(APIsetVideoMode(width, height, 32), 1);
      CMini3D::enableAcceleration();
      ASSERT_EQ(gDriverActive, 1);
    }
#endif
    mini3d::resetModuleState();
    initTexture(256);
    CMini3D::init();
    initModelVertexPool();
    clearWindowsMessageHooks();
    clearKeyTables();
    CKey::overrideToggles(0, 0);
    resetTicks(kTicksPerSecond, 0);
    holdTicks(true);
    now = 0;
    initFonts();
    initDesktop();
    prepareRaceObject();
    resetFrontEndState();
    resetBestLapTableRead();
    setFrontEndRunner(recordingRunner());
    gRunnerCalls.clear();
    setSfxChannelVol(0, 0.2f);
    setSfxChannelVol(1, 1.0f);
    gQuitRequested = 0;
    gMouseX = gMouseY = 0;
    gFrameTime = 0;
  }

  void stopScreen() {
    if (gSingleUI) destroySingleUI();
    gDesktop.removeAll();
    setModalComponent(nullptr);
    freeFonts();
    clearWindowsMessageHooks();
    CKey::overrideToggles(-1, -1);
    holdTicks(false);
    clearKeyTables();
    killModelVertexPool();
    killTexture();
    CMini3D::kill();
    mini3d::resetModuleState();
    releaseTestScreen(driverName != nullptr);
    setFrontEndRunner(raceFrontEndRunner());
    gQuitRequested = 0;
    gFrameTime = 0;
    CMini3D::resolutionFactor = 1.0f;
    folder.reset();
  }

  // ---- the menu object's states and rows
  // Builds a state at once, coming from `from`.
  void buildFrom(int from, int state) {
    gCurrentState = from;
    ui().rebuildPending = 1;
    ui().changeState(state);
    ASSERT_EQ(gCurrentState, state);
  }
  std::string rowTitle(int row) {
    const CListItem& r = ui().list.rows[row];
    return r.source && r.source->title[0] ? r.source->title : r.title;
  }
  std::vector<std::string> rowTitles() {
    std::vector<std::string> titles;
    for (int r = 0; r < ui().list.getRowCount(); ++r) titles.push_back(rowTitle(r));
    return titles;
  }
  int rowOf(const std::string& title) {
    for (int r = 0; r < ui().list.getRowCount(); ++r)
      if (rowTitle(r) == title) return r;
    return -1;
  }
  // Selects the row titled so and chooses it.
  void choose(const std::string& title) {
    const int row = rowOf(title);
    ASSERT_GE(row, 0) << title;
    ui().list.setSelection(row);
    ui().select();
  }
  // Enter on the selected row, then the state it asks for built.
  void enterAndBuild() {
    const int from = gCurrentState;
    ui().requestedState = from;
    ui().select();
    if (ui().requestedState != from) buildFrom(from, ui().requestedState);
  }
  // Selects the row titled so, then as enterAndBuild.
  void chooseAndBuild(const std::string& title) {
    const int row = rowOf(title);
    ASSERT_GE(row, 0) << title;
    ui().list.setSelection(row);
    enterAndBuild();
  }

  // ---- the clock and frames
  void advance(double seconds) {
    now += uint64_t(seconds * kTicksPerSecond + 0.5);
    advanceTicksTo(now);
  }
  // One UI frame taking `seconds` of clock: the posted input arrives in it.
  void frame(double seconds = 0.04) {
    advance(seconds);
    gSingleUI->runFrame();
  }
  // Frames until no fade runs.
  void settle() {
    for (int i = 0; i < 200; ++i) {
      frame();
      if (!gSingleUI->fadeActive && !gSingleUI->rebuildPending && gSingleUI->fadeTime <= 0.0f) return;
    }
    ADD_FAILURE() << "the screen never settled";
  }
  // A menu object built and settled on its first screen.
  void openMenus() {
    createSingleUI();
    ASSERT_NE(gSingleUI, nullptr);
    settle();
  }
  CSinglePlayerUI& ui() { return *gSingleUI; }

  // ---- input, as the window's messages
  static void post(uint32_t message, uintptr_t first, intptr_t second) {
    plat::postMessage(gMainWindow, message, first, second);
  }
  static intptr_t keyParam(int key, bool extended) { return intptr_t(1 | (key & 0xFF) << 16 | (extended ? 1 << 24 : 0)); }
  static void keyDown(int key, bool extended = false) { post(plat::kMsgKeyDown, 0, keyParam(key, extended)); }
  static void keyUp(int key, bool extended = false) {
    post(plat::kMsgKeyUp, 0, keyParam(key, extended) | intptr_t(3) << 30);
  }
  static void keyPress(int key, bool extended = false) {
    keyDown(key, extended);
    keyUp(key, extended);
  }
  static intptr_t point(int x, int y) { return intptr_t(uint32_t(y) << 16 | uint32_t(x)); }
  static void click(int x, int y) {
    post(plat::kMsgMouseMove, 0, point(x, y));
    post(plat::kMsgLButtonDown, 0, point(x, y));
    post(plat::kMsgLButtonUp, 0, point(x, y));
  }
  static void hover(int x, int y) { post(plat::kMsgMouseMove, 0, point(x, y)); }
  // A key press delivered, then frames until the screen settles.
  void pressAndSettle(int key, bool extended = false) {
    keyPress(key, extended);
    settle();
  }
  // The centre of a row of the list on the screen (640 x 480 coordinates).
  void rowCentre(int row, int& x, int& y) {
    const CComponentList& l = ui().list;
    x = l.originX + 8;
    y = l.originY + (row - l.getFirstVisibleRow()) * l.rowHeight + l.rowHeight / 2;
  }

  // ---- pictures
  // The frame drawn without presenting it (nothing moves), then read back.
  SPicture drawnPicture() { return drawDesktopPicture(); }

  inline static TempDir* sFixture = nullptr;
  std::unique_ptr<ScopedCurrentFolder> folder;
  const char* driverName = nullptr;
  uint64_t now = 0;
};
