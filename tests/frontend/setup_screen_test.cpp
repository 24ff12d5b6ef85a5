// The setup screen: the list's row texts by setting, the resolution steps,
// the renderer choice read from the settings, the renderer stepped through
// the three real drivers with the card list rebuilt, a driver that fails,
// Restore Defaults, the Run step's mipMapFlag and levels, the ways out that
// still register the custom tracks, the network roles that skip the list,
// and the custom-track picker.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/config/ini_file.h"
#include "foundation/config/language.h"
#include "foundation/system/entry_point.h"
#include "frontend/front_end_services.h"
#include "frontend/frontend_support.h"
#include "frontend/game_menu.h"
#include "frontend/setup_screen.h"
#include "net/net_game.h"
#include "support/scoped_message_table.h"
#ifdef DC_FAKE_DRIVER_FOLDER
#include "support/fake_driver_log.h"
#endif
#include "ui/editor_tools.h"
#include "ui/pick_list.h"

namespace {

namespace fs = std::filesystem;

class SetupScreen : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    saved = {gamePIXX, gamePIXY, gameBPP, useDirect3D, useAGPFlag, currentBoard, airShadowFlag,
             truckReflectionFlag, firstTimeFlag, bigVisFlag, lensFlareFlag, groundShadowFlag, tireTrackFlag,
             smokeEffectFlag, truckDetailFlag};
    savedGround = gBigGroundVis;
    savedObject = gBigObjectVis;
    savedRenderer = rendererDLLPath;
    savedLanguage = gLanguage;
    std::error_code ignored;
    fs::remove_all(sFixture->file("customtracks"), ignored);
    fs::remove(sFixture->file("system/render.ini"), ignored);
    sFixture->write("system/.keep", "");
    CEditorTools::setFrameHook([this] { onDialogFrame(); });
    gNetGame.startMode = 0;
  }
  void TearDown() override {
    CEditorTools::setFrameHook({});
    while (CEditorTools::windowCount() > 0) CEditorTools::popWindow();
    int* values[] = {&gamePIXX, &gamePIXY, &gameBPP, &useDirect3D, &useAGPFlag, &currentBoard, &airShadowFlag,
                     &truckReflectionFlag, &firstTimeFlag, &bigVisFlag, &lensFlareFlag, &groundShadowFlag,
                     &tireTrackFlag, &smokeEffectFlag, &truckDetailFlag};
    for (size_t i = 0; i < saved.size(); ++i) *values[i] = saved[i];
    gBigGroundVis = savedGround;
    gBigObjectVis = savedObject;
    copyText(rendererDLLPath, sizeof rendererDLLPath, savedRenderer.c_str());
    copyText(gLanguage, sizeof gLanguage, savedLanguage.c_str());
    gNetGame.startMode = 0;
    gQuitRequested = 0;
    clearCardList();
    EXPECT_TRUE(script.empty()) << script.size() << " dialog steps were not reached";
    FrontEndBench::TearDown();
  }
  // One step per dialog frame: the keys it posts arrive in the next frame.
  void then(std::function<void()> step) { script.push_back(std::move(step)); }
  void press(int key, bool extended = false) {
    then([=] { keyPress(key, extended); });
  }
  // Enter, as the dialogs read it: a typed carriage return.
  void enter() {
    then([] { post(plat::kMsgChar, uintptr_t('\r'), 1); });
  }
  // Enter on a pick list, which answers two frames later; input posted in
  // the frame it answers in is dropped with its window.
  void pickRow() {
    enter();
    then([] {});
    then([] {});
  }
  // Esc on a pick list, which answers in the next frame.
  void cancelList() {
    press(1);
    then([] {});
  }
  void onDialogFrame() {
    if (script.empty()) {
      if (++overrun > 6) {
        gQuitRequested = 1;
        ADD_FAILURE() << "a dialog was still open after its script";
      }
      return;
    }
    std::function<void()> step = std::move(script.front());
    script.pop_front();
    step();
  }
  std::string row(int index, int renderer) {
    char text[256];
    setupRowText(index, renderer, text, sizeof text);
    return text;
  }
  std::string renderIni() { return sFixture->read("system/render.ini"); }
#ifdef DC_DRIVER_FOLDER
  // The real drivers, bound as the start-up does, OpenGL first.
  void bindRealDrivers() {
    ASSERT_NO_FATAL_FAILURE(loadTestDriver("fwrgl.dll"));
  }
#endif

  std::vector<int> saved;
  float savedGround = 0, savedObject = 0;
  std::string savedRenderer, savedLanguage;
  std::deque<std::function<void()>> script;
  int overrun = 0;
};

TEST_F(SetupScreen, RowTextsFollowTheSettings) {
  const struct {
    int width, height;
    const char* text;
  } resolutions[] = {{320, 240, "Resolution\t320x240 (Fastest)"},   {640, 480, "Resolution\t640x480 (Fastest)"},
                     {800, 600, "Resolution\t800x600 (Slower)"},    {1024, 768, "Resolution\t1024x768 (Slower)"},
                     {1152, 864, "Resolution\t1152x864 (Slowest)"}, {1920, 1440, "Resolution\t1920x1440 (Slowest)"}};
  for (const auto& r : resolutions) {
    SCOPED_TRACE(r.text);
    gamePIXX = r.width;
    gamePIXY = r.height;
    EXPECT_EQ(row(0, 1), r.text);
  }
  gameBPP = 32;
  EXPECT_EQ(row(1, 1), "Color Depth\t32 (Slower)");
  gameBPP = 16;
  EXPECT_EQ(row(1, 1), "Color Depth\t16 (Faster)");
  gameBPP = 24;
  EXPECT_EQ(row(1, 1), "Color Depth\t16 (Faster)");
  const char* labels[] = {"Renderer\tSoftware", "Renderer\tOpenGL (Faster)", "Renderer\tDirect3D8 (Slower)",
                          "Renderer\tDirect3D8 Hardware TnL (Faster)"};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(row(2, r), labels[r]);
  clearCardList();
  EXPECT_EQ(row(3, 1), "3D Card\tNone Detected");
  useAGPFlag = 2;
  EXPECT_EQ(row(4, 1), "Texture Detail\tHigh (Slower)");
  useAGPFlag = 0;
  EXPECT_EQ(row(4, 1), "Texture Detail\tNormal (Faster)");
  EXPECT_EQ(row(5, 1), "Restore Defaults");
  copyText(gLanguage, sizeof gLanguage, "ENG");
  EXPECT_EQ(row(6, 1), "Language\tEnglish");
  EXPECT_EQ(row(7, 1), "Custom Tracks");
  EXPECT_EQ(row(8, 1), "Run dunecrest");
}

// The rows' formats take a translation only when it asks for the same
// values; one asking for others would read values that are not there.
TEST_F(SetupScreen, RowFormatsTakeOnlyTranslationsOfTheSameValues) {
  gamePIXX = 640;
  gamePIXY = 480;
  gameBPP = 32;
  useAGPFlag = 0;
  const struct {
    int row;
    const char* english;
    const char* translation;
    const char* otherValues;
    const char* shownEnglish;
    const char* shownTranslated;
  } cases[] = {
      {0, "Resolution\t%dx%d (Fastest)", "Resolution\t%dx%d (Rapide)", "Resolution\t%s (Rapide)",
       "Resolution\t640x480 (Fastest)", "Resolution\t640x480 (Rapide)"},
      {1, "Color Depth\t%s", "Couleurs\t%s", "Couleurs\t%d", "Color Depth\t32 (Slower)", "Couleurs\t32 (Slower)"},
      {4, "Texture Detail\t%s", "Textures\t%s", "Textures\t%f", "Texture Detail\tNormal (Faster)",
       "Textures\tNormal (Faster)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    for (const bool same : {true, false}) {
      SCOPED_TRACE(same ? "the same values" : "other values");
      const ScopedMessageTable table(std::vector<SMessagePair>{{c.english, same ? c.translation : c.otherValues}});
      EXPECT_EQ(row(c.row, 1), same ? c.shownTranslated : c.shownEnglish);
    }
  }
}

// The colour depth's and the texture detail's values are shown in the
// loaded language; the renderer labels and the card name stay as they are.
TEST_F(SetupScreen, TheDepthAndDetailValuesAreTranslatedButNotTheRendererOrCard) {
  const ScopedMessageTable table(std::vector<SMessagePair>{{"32 (Slower)", "32 (lent)"},
                                                           {"16 (Faster)", "16 (rapide)"},
                                                           {"High (Slower)", "Haute (lent)"},
                                                           {"Normal (Faster)", "Normale (rapide)"},
                                                           {"OpenGL (Faster)", "OpenGL (rapide)"},
                                                           {"None Detected", "Aucune"}});
  const struct {
    int row;
    void (*set)();
    const char* shown;
  } cases[] = {
      {1, [] { gameBPP = 32; }, "Color Depth\t32 (lent)"},
      {1, [] { gameBPP = 16; }, "Color Depth\t16 (rapide)"},
      {4, [] { useAGPFlag = 2; }, "Texture Detail\tHaute (lent)"},
      {4, [] { useAGPFlag = 0; }, "Texture Detail\tNormale (rapide)"},
      {3, [] { clearCardList(); }, "3D Card\tNone Detected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    c.set();
    EXPECT_EQ(row(c.row, 1), c.shown);
  }
  EXPECT_EQ(row(2, 1), "Renderer\tOpenGL (Faster)");
}

TEST_F(SetupScreen, ResolutionStepsThroughItsTable) {
  const struct {
    int height, width, next;
  } steps[] = {{240, 400, 300},   {300, 512, 384},   {384, 640, 480},   {480, 800, 600},  {600, 1024, 768},
               {768, 1152, 864},  {864, 1280, 960},  {960, 1600, 1200}, {1200, 1920, 1440},
               {1440, 320, 240},  {123, 320, 240},   {0, 320, 240}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.height);
    int width = 0, height = 0;
    nextResolution(s.height, width, height);
    EXPECT_EQ(width, s.width);
    EXPECT_EQ(height, s.next);
  }
}

TEST_F(SetupScreen, From1920x1440TheListStepsTo320x240AndRaisesItTo640x480) {
  gamePIXX = 1920;
  gamePIXY = 1440;
  useDirect3D = 0;
  // The list opens on "Run dunecrest" (row 8): up to "Resolution" and Enter.
  for (int i = 0; i < 8; ++i) press(72, true);
  pickRow();
  // The next pass shows the raised mode; Esc leaves.
  then([] {
    EXPECT_EQ(gamePIXX, 640);
    EXPECT_EQ(gamePIXY, 480);
  });
  press(1);
  EXPECT_EQ(setupOptionsMenu(), 0);
  EXPECT_EQ(gamePIXX, 640);
  EXPECT_EQ(gamePIXY, 480);
}

TEST_F(SetupScreen, RendererChoiceIsReadFromTheSettings) {
  const struct {
    const char* name;
    int choice;
  } names[] = {{"fwrgl.dll", 1},    {"fwrgl", 1},       {"FWRGL.DLL", 1},     {"fwrgl.so", 1},
               {"fwrdx8.dll", 2},   {"fwrdx8", 2},      {"fwrdx8tl.dll", 3},  {"fwrdx8tl", 3},
               {"fwrdx8tl.so", 3},  {"fwrd3d.dll", 0},  {"", 0},              {"fwrglx", 0},
               {"none", 0},         {"fwrdx8t", 0}};
  useDirect3D = 1;
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    copyText(rendererDLLPath, sizeof rendererDLLPath, n.name);
    EXPECT_EQ(getRendererChoice(), n.choice);
  }
  copyText(rendererDLLPath, sizeof rendererDLLPath, "fwrgl.dll");
  useDirect3D = 0;
  EXPECT_EQ(getRendererChoice(), 0);
}

#ifdef DC_DRIVER_FOLDER
TEST_F(SetupScreen, RendererStepsThroughTheThreeDriversAndRebuildsTheCardList) {
  ASSERT_NO_FATAL_FAILURE(bindRealDrivers());
  int choice = getRendererChoice();
  ASSERT_EQ(choice, 1);
  currentBoard = 3;
  const struct {
    int choice;
    const char* file;
    const char* label;
  } steps[] = {{2, "fwrdx8.dll", "Renderer\tDirect3D8 (Slower)"},
               {3, "fwrdx8tl.dll", "Renderer\tDirect3D8 Hardware TnL (Faster)"},
               {1, "fwrgl.dll", "Renderer\tOpenGL (Faster)"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.file);
    EXPECT_EQ(applySetupChoice(2, choice), 0);
    EXPECT_EQ(choice, s.choice);
    EXPECT_STREQ(rendererDLLPath, s.file);
    EXPECT_EQ(useDirect3D, 1);
    EXPECT_EQ(gDriverBound, 1);
    EXPECT_EQ(currentBoard, 0);
    EXPECT_EQ(getRendererChoice(), s.choice);
    EXPECT_GE(setupCardCount(), 1);
    EXPECT_NE(row(3, choice), "3D Card\tNone Detected");
    EXPECT_EQ(row(2, choice), s.label);
  }
  // The card row steps and wraps at the count.
  const int cards = setupCardCount();
  for (int i = 1; i <= cards; ++i) {
    applySetupChoice(3, choice);
    EXPECT_EQ(currentBoard, i % cards);
  }
}

TEST_F(SetupScreen, ADriverThatFailsShowsNoCard) {
  ASSERT_NO_FATAL_FAILURE(bindRealDrivers());
  TempDir empty;
  useProgramFolder(empty.path().c_str());  // no driver library there
  int choice = 1;
  applySetupChoice(2, choice);
  EXPECT_EQ(useDirect3D, 0);
  EXPECT_EQ(setupCardCount(), 0);
  EXPECT_EQ(row(3, choice), "3D Card\tNone Detected");
  applySetupChoice(3, choice);
  EXPECT_EQ(currentBoard, 0);
  // Restore Defaults: Direct3D 8 asked for, nothing bound: 32 bits.
  applySetupChoice(5, choice);
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(useDirect3D, 0);
  EXPECT_EQ(gameBPP, 32);
  useProgramFolder(DC_DRIVER_FOLDER);
}

TEST_F(SetupScreen, RestoreDefaultsChoosesDirect3D8At640x480x16) {
  ASSERT_NO_FATAL_FAILURE(bindRealDrivers());
  gamePIXX = 1024;
  gamePIXY = 768;
  gameBPP = 32;
  useAGPFlag = 2;
  bigVisFlag = 0;
  gBigGroundVis = 30.0f;
  gBigObjectVis = 40.0f;
  airShadowFlag = truckReflectionFlag = smokeEffectFlag = truckDetailFlag = 0;
  lensFlareFlag = groundShadowFlag = tireTrackFlag = 0;
  int choice = 1;
  EXPECT_EQ(applySetupChoice(5, choice), 0);
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(gamePIXX, 640);
  EXPECT_EQ(gamePIXY, 480);
  EXPECT_EQ(gameBPP, 16);
  EXPECT_EQ(useAGPFlag, 0);
  EXPECT_EQ(bigVisFlag, 1);
  EXPECT_EQ(gBigGroundVis, 80.0f);
  EXPECT_EQ(gBigObjectVis, 32.0f);
  for (int flag : {airShadowFlag, truckReflectionFlag, smokeEffectFlag, truckDetailFlag, lensFlareFlag,
                   groundShadowFlag, tireTrackFlag})
    EXPECT_EQ(flag, 1);
  EXPECT_STREQ(rendererDLLPath, "fwrdx8.dll");
  EXPECT_EQ(useDirect3D, 1);
  EXPECT_EQ(row(2, choice), "Renderer\tDirect3D8 (Slower)");
  // Run with it: no mip-maps for Direct3D 8.
  applySetupRun(choice);
  EXPECT_EQ(readMipMapFlag(), 0);
}
#endif

TEST_F(SetupScreen, RunWritesMipMapFlagAndSetsTheDetailLevels) {
  EXPECT_EQ(readMipMapFlag(), 0) << "absent key";
  const struct {
    int renderer, mipMap, tnl, reflections;
  } runs[] = {{2, 0, 0, 2}, {3, 65535, 1, 3}, {1, 65535, 0, 2}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.renderer);
    truckReflectionFlag = 3;
    gExtraShadowLevelsFlag = 1;
    applySetupRun(r.renderer);
    EXPECT_EQ(readMipMapFlag(), r.mipMap);
    EXPECT_EQ(gHardwareTnLFlag, r.tnl);
    EXPECT_EQ(truckReflectionFlag, r.reflections);
    EXPECT_EQ(gExtraShadowLevelsFlag, 0);
  }
  EXPECT_NE(renderIni().find("[Textures]"), std::string::npos);
  EXPECT_NE(renderIni().find("mipMapFlag=65535"), std::string::npos);
  writeMipMapFlag(7);
  EXPECT_EQ(readMipMapFlag(), 7);
}

TEST_F(SetupScreen, CancellingRegistersTheCustomTracksAndRunsNothing) {
  // A listed archive that is no track: registering it warns, which shows
  // that the list was registered.
  sFixture->write("customtracks/bogus.pod", "not an archive");
  sFixture->write("customtracks/tracklist.txt", "bogus.pod\n");
  useDirect3D = 0;
  cancelList();  // Esc on the setup list
  enter();  // the warning about the track
  runGameMenu();
  EXPECT_TRUE(gRunnerCalls.empty());
  EXPECT_EQ(gSingleUI, nullptr);
}

#ifdef DC_FAKE_DRIVER_FOLDER
// The setup list asks the bound driver for its cards with all four of its
// buffers (names, descriptions, vendor and device ids): a driver may fill
// every one of them.
TEST_F(SetupScreen, TheCardListIsAskedForWithAllFourBuffers) {
  TempDir program;
  fs::copy_file(std::string(DC_FAKE_DRIVER_FOLDER) + "/fake_required_only.so", program.file("fwrdx8.so"));
  useProgramFolder(program.path().c_str());
  APIkill();
  copyText(rendererDLLPath, sizeof rendererDLLPath, "fwrdx8.dll");
  useDirect3D = 1;
  ASSERT_EQ(initRenderDriver(gMainWindow), 1);
  const std::string here = fs::current_path().string();
  takeFakeDriverCalls(here);
  cancelList();
  runGameMenu();
  std::vector<std::string> cardCalls;
  for (const std::string& call : takeFakeDriverCalls(here))
    if (call.rfind("buildCardList", 0) == 0) cardCalls.push_back(call);
  EXPECT_EQ(cardCalls, std::vector<std::string>{"buildCardList names descriptions vendorIds deviceIds"});
  EXPECT_EQ(row(3, 2), "3D Card\tFake A");
  APIkill();
  useProgramFolder(DC_DRIVER_FOLDER);
}
#endif

TEST_F(SetupScreen, AnotherLanguageRegistersTheCustomTracksAndRunsNothing) {
  sFixture->write("ENGtxt.pod", "x");
  sFixture->write("GERtxt.pod", "x");
  sFixture->write("customtracks/bogus.pod", "not an archive");
  sFixture->write("customtracks/tracklist.txt", "bogus.pod\n");
  copyText(gLanguage, sizeof gLanguage, "ENG");
  useDirect3D = 0;
  press(72, true);  // up to "Language"
  press(72, true);
  pickRow();
  // The language list: the other of the two.
  const bool germanFirst = languageIndex("GER") < languageIndex("ENG");
  press(germanFirst ? 72 : 80, true);
  pickRow();
  enter();  // "The program will be terminated ..."
  enter();  // the warning about the listed track: the list was registered
  runGameMenu();
  EXPECT_STREQ(gLanguage, "GER");
  EXPECT_TRUE(gRunnerCalls.empty());
  std::remove(sFixture->file("ENGtxt.pod").c_str());
  std::remove(sFixture->file("GERtxt.pod").c_str());
}


TEST_F(SetupScreen, ANetworkRoleSkipsTheListAndRunsTheMultiplayerFrontEnd) {
  for (int role : {1, 2}) {
    SCOPED_TRACE(role);
    gNetGame.startMode = role;
    gRunnerCalls.clear();
    useDirect3D = 0;
    gamePIXX = 800;
    gamePIXY = 600;
    gameBPP = 32;
    runGameMenu();  // no dialog opens: the script is empty
    EXPECT_EQ(gRunnerCalls, std::vector<std::string>{"multiplayerGame"});
    EXPECT_EQ(gScreenWidth, 800);
    EXPECT_EQ(gScreenHeight, 600);
  }
}

TEST_F(SetupScreen, AVideoModeThatCannotBeSetEvenAt640x480IsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  gNetGame.startMode = 1;  // straight to the run step
  useDirect3D = 1;
  gamePIXX = 800;
  gamePIXY = 600;
  gameBPP = 7;  // no such depth
  EXPECT_EXIT(runGameMenu(), ::testing::ExitedWithCode(1),
              "Unable to set the video mode to 640x480x7\n\nFile: menu\n");
}

TEST_F(SetupScreen, LocalPlayersAreAddedUpToTheOneTheRaceRaces) {
  gRace.localPlayerCount = 0;
  EXPECT_EQ(setLocalPlayerCount(1), 1);
  EXPECT_EQ(gRace.getLocalPlayerProfile(0), 0) << "the first free profile";
  EXPECT_EQ(setLocalPlayerCount(2), 1) << "the race object races one local player";
  EXPECT_EQ(setLocalPlayerCount(1), 1);
}


// ---------------------------------------------------------------- custom tracks

TEST_F(SetupScreen, CustomTrackFilesAreSortedAndTheListKeepsOnlyListedOnes) {
  for (const char* name : {"c.pod", "B.pod", "a.pod", "notes.txt"}) sFixture->write(std::string("customtracks/") + name, "x");
  EXPECT_EQ(listCustomTrackFiles(), (std::vector<std::string>{"a.pod", "B.pod", "c.pod"})) << "case-blind, as the list sorts";
  sFixture->write("customtracks/tracklist.txt",
                  "C.POD\r\ngone.pod\n" + std::string(300, 'x') + "\na.pod\n");
  enter();  // "gone.pod not found"
  enter();  // the cut line: 256 x's, not found either
  const std::vector<std::string> selected = readSelectedCustomTracks(listCustomTrackFiles());
  EXPECT_EQ(selected, (std::vector<std::string>{"C.POD", "a.pod"}));
}

TEST_F(SetupScreen, ThePickerTogglesInOrderAndRewritesTheList) {
  for (const char* name : {"a.pod", "b.pod", "c.pod"}) sFixture->write(std::string("customtracks/") + name, "x");
  sFixture->write("customtracks/tracklist.txt", "a.pod\n");
  // Row 0 first: down twice, toggle c on; from row 2 up twice, toggle a off;
  // down once, toggle b on; then Close.
  press(80, true);
  press(80, true);
  pickRow();
  press(72, true);
  press(72, true);
  pickRow();
  press(80, true);
  pickRow();
  press(1);
  pickCustomTracks();
  EXPECT_EQ(sFixture->read("customtracks/tracklist.txt"), "c.pod\nb.pod\n");
}

TEST_F(SetupScreen, WithoutCustomTracksThePickerSaysSoAndWritesAnEmptyList) {
  sFixture->write("customtracks/tracklist.txt", "old.pod\n");
  enter();  // "old.pod not found"
  enter();  // "No custom tracks found"
  pickCustomTracks();
  EXPECT_EQ(sFixture->read("customtracks/tracklist.txt"), "");
}

TEST_F(SetupScreen, AnUnwritableListIsReported) {
  sFixture->write("customtracks/a.pod", "x");
  fs::create_directories(sFixture->file("customtracks/tracklist.txt/inside"));
  enter();  // the warning
  EXPECT_FALSE(writeSelectedCustomTracks({"a.pod"}));
  EXPECT_TRUE(fs::is_directory(sFixture->file("customtracks/tracklist.txt")));
}

// ---------------------------------------------------------------- pictures

// The setup list as the player sees it: drawn on the software screen before
// the driver's video mode is set, with no driver and with fwrgl bound (its
// card listed); a window with its title and the nine rows, alike in both.
#ifdef DC_DRIVER_FOLDER
TEST_F(SetupScreen, TheListIsDrawnBeforeTheDriversModeWithOrWithoutADriver) {
  SPicture pictures[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    stopScreen();
    ASSERT_NO_FATAL_FAILURE(startScreen(640, 480, nullptr));
    CEditorTools::setFrameHook([this] { onDialogFrame(); });
    if (i == 1) {
      ASSERT_NO_FATAL_FAILURE(loadTestDriver("fwrgl.dll"));  // bound, its mode not set
    } else {
      useDirect3D = 0;
    }
    gamePIXX = 800;
    gamePIXY = 600;
    gameBPP = 32;
    useAGPFlag = 0;
    copyText(gLanguage, sizeof gLanguage, "ENG");
    SPicture* shot = &pictures[i];
    then([shot] { *shot = readSoftwarePicture(gScreenWidth, gScreenHeight); });
    cancelList();
    EXPECT_EQ(setupOptionsMenu(), 0);
    EXPECT_EQ(gDriverActive, 0);
    char card[128];
    setupRowText(3, 1, card, sizeof card);
    EXPECT_STREQ(card, i ? "3D Card\tOpenGL" : "3D Card\tNone Detected");
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER"))
      savePicture(*shot, (std::string(folderName) + "/setup_list_" + (i ? "fwrgl" : "software") + ".tga").c_str());
    if (i == 1) {
      APIkill();
      useDirect3D = 0;
    }
  }
  ASSERT_EQ(pictures[0].width, 640);
  ASSERT_EQ(pictures[1].width, 640);
  // The rows' texts: light pixels left of the highlighted last row.
  for (const SPicture& p : pictures) {
    int light = 0;
    for (int y = 150; y < 305; ++y)
      for (int x = 170; x < 470; ++x) {
        const Rgb c = p.at(x, y);
        light += c.r > 180 && c.g > 180 && c.b > 180;
      }
    EXPECT_GT(light, 400);
  }
  const SPictureDifference d = comparePictures(pictures[0], pictures[1], 24, 12);
  EXPECT_GE(d.shareClose, 0.99) << "only the card's name differs";
}
#endif

}  // namespace
