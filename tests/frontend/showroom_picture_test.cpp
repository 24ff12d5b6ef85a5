// Pictures of the career's truck screens over what the sample install's
// makers write (the showroom's garage and marble floor, the sample trucks,
// the menus' art), through the game's software renderer and the OpenGL
// driver: the floor under the truck wears no placeholder checker, the owned
// truck on Install/Remove Parts wears its bought paint, the status block's
// icons stay clear of the BACK button, of the racing menu's description box
// and of the dealer sheet, and its grey texts read over the garage floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/frontend_support.h"
#include "race/category_names.h"
#include "race/showroom.h"
#include "scene/truck_draw.h"
#include "sim/parts_catalogue.h"
#include "sim/truck_models.h"
#include "support/run_tool.h"
#include "support/sample_menus.h"
#include "world/situation.h"

namespace {

constexpr int kHaulerMake = 5;  // Chevrolet
constexpr int kSkyBlue = 1;     // the hauler's second paint: (90, 179, 225)
constexpr const char* kRenderers[] = {nullptr, "fwrgl.dll"};

const char* rendererName(const char* renderer) { return renderer ? "fwrgl" : "software"; }

// The placeholder of a texture that cannot be had: a magenta and green checker.
bool checkerMagenta(const Rgb& c) { return c.r > 150 && c.b > 150 && c.g < 100; }
bool checkerGreen(const Rgb& c) { return c.g > 150 && c.r < 100 && c.b < 100; }
// The sample paint texture's own red, and the hauler's sky blue, lit or shaded.
bool baseRed(const Rgb& c) { return c.r > 90 && c.r > c.g + 60 && c.r > c.b + 60; }
bool skyBlue(const Rgb& c) { return c.b > 90 && c.b > c.r + 50 && c.g > c.r + 20; }
// The status block's icons, white pictures tinted (180, 160, 80).
bool iconTint(const Rgb& c) { return std::abs(c.r - 180) < 16 && std::abs(c.g - 160) < 16 && std::abs(c.b - 80) < 16; }

template <typename Test>
int countIn(const SPicture& p, int left, int top, int right, int bottom, Test test) {
  int n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, p.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, p.width); ++x) n += test(p.at(x, y));
  return n;
}

struct SRect {
  int left, top, right, bottom;  // [left, right) x [top, bottom)
  bool empty() const { return right <= left || bottom <= top; }
  bool meets(const SRect& o) const {
    return !empty() && !o.empty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};
std::ostream& operator<<(std::ostream& out, const SRect& r) {
  return out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

// The smallest rectangle round the pixels of a region that pass the test.
template <typename Test>
SRect boundsOf(const SPicture& p, const SRect& region, Test test) {
  SRect r = {p.width, p.height, 0, 0};
  for (int y = region.top; y < region.bottom; ++y)
    for (int x = region.left; x < region.right; ++x)
      if (test(p.at(x, y))) {
        r.left = std::min(r.left, x), r.right = std::max(r.right, x + 1);
        r.top = std::min(r.top, y), r.bottom = std::max(r.bottom, y + 1);
      }
  return r;
}

// The relative luminance of a grey or colour (sRGB), and the contrast of two.
double luminance(const Rgb& c) {
  const auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}
double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

class ShowroomPicture : public FrontEndBench {
 protected:
  static void SetUpTestSuite() {
    // As the game wires it: the truck's drawing learns that the menus show it.
    setFrontEndShowsTruckHook(frontEndShowsShowroomTruck);
    FrontEndBench::SetUpTestSuite();
    for (const char* tool : {"make_sample_install", "make_sample_truck"}) {
      const SRun run = runTool(tool, quoted(sFixture->path()));
      if (run.exitCode != 0) ADD_FAILURE() << tool << " failed: " << run.output;
    }
    const std::string menus = writeSampleMenus(sFixture->path());
    if (!menus.empty()) ADD_FAILURE() << menus;
  }
  static void TearDownTestSuite() {
    setFrontEndShowsTruckHook(nullptr);
    FrontEndBench::TearDownTestSuite();
  }
  void SetUp() override {}
  void TearDown() override { stop(); }

  // The menus on a renderer's screen in career, the player owning the
  // hauler in the given paint.
  void start(const char* renderer, int paint) {
    startScreen(640, 480, renderer);
    if (HasFatalFailure()) return;
    loadParts(gPartsCatalogue);
    gRace.loadTrucks();
    rematchIncompatibleTrucks(gPartsCatalogue);
    hauler = gRace.findTruck("hauler.trk");
    ASSERT_GE(hauler, 0);
    gResumeState = kStateMainMenu;
    openMenus();
    gGameMode = kModeCareer;
    gRace.setMyTruckType(0, 1);
    ASSERT_EQ(gRace.giveTruck(0, hauler, paint), 0);
    gRace.setMyCurrentTruck(0, 0);
    gRace.setMyMoney(0, 20000);
    gMouseX = gMouseY = 0;
    // The camera some way round its orbit, as a moment after the screen opens.
    gShowroomAngle = 0.7f;
  }
  void stop() {
    if (!folder) return;
    if (gShowroom) gShowroom->active = 0;
    freeTruckModels(&gSituation.vehicles[0]);
    gSituation.vehicleCount = 0;
    gPartsCatalogue.clear();
    gShowroomAngle = 0.0f;
    stopScreen();
  }
  // The screen as its build left it, drawn once (and kept as a file when
  // DC_PICTURE_FOLDER names a folder).
  SPicture shot(const char* renderer, const char* name) {
    ui().fadeTime = 0.0f;
    ui().fadeActive = ui().fadeOut = 0;
    gFrameTime = 0;
    ui().update();
    SPicture p = drawnPicture();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER"))
      savePicture(p, (std::string(folderName) + "/" + name + "_" + rendererName(renderer) + ".tga").c_str());
    return p;
  }

  // The three showroom screens: the garage menu (the garage's floor), the
  // dealer's new-vehicle sheet (the mirror floor) and the parts of a category.
  void openGarage() { buildFrom(48, 50); }
  void openDealerSheet() {
    ui().chosenMake = kHaulerMake;
    buildFrom(72, 75);
    enterAndBuild();
    ASSERT_EQ(gCurrentState, 76);
  }
  void openLights() {
    // As the garage menu leads there: the showroom is on show first.
    openGarage();
    drawnPicture();
    buildFrom(50, 56);
    chooseAndBuild(partCategoryDisplayName(8));
    ASSERT_EQ(gCurrentState, 57);
  }

  int hauler = -1;
};

TEST_F(ShowroomPicture, TheFloorUnderTheTruckWearsNoPlaceholder) {
  const char* const screens[] = {"garage_menu", "dealer_sheet", "install_parts"};
  for (const char* renderer : kRenderers) {
    for (int screen = 0; screen < 3; ++screen) {
      SCOPED_TRACE(std::string(screens[screen]) + " " + rendererName(renderer));
      ASSERT_NO_FATAL_FAILURE(start(renderer, kSkyBlue));
      if (screen == 0) openGarage();
      if (screen == 1) {
        ASSERT_NO_FATAL_FAILURE(openDealerSheet());
      }
      if (screen == 2) {
        ASSERT_NO_FATAL_FAILURE(openLights());
      }
      ASSERT_EQ(gSituation.vehicleCount, 1) << "a truck on show";
      const SPicture p = shot(renderer, screens[screen]);
      stop();
      EXPECT_LT(countIn(p, 0, 0, 640, 480, checkerMagenta), 20);
      EXPECT_LT(countIn(p, 0, 0, 640, 480, checkerGreen), 20);
    }
  }
}

// Install/Remove Parts sets the truck up afresh with its installed parts:
// it still wears the paint bought with it, as the garage shows it.
TEST_F(ShowroomPicture, InstallRemovePartsShowsTheTruckInItsBoughtPaint) {
  for (const char* renderer : kRenderers) {
    SCOPED_TRACE(rendererName(renderer));
    ASSERT_NO_FATAL_FAILURE(start(renderer, kSkyBlue));
    openGarage();
    const SPicture garage = shot(renderer, "garage_paint");
    ASSERT_NO_FATAL_FAILURE(openLights());
    const SPicture parts = shot(renderer, "install_parts_paint");
    stop();
    for (const SPicture* p : {&garage, &parts}) {
      EXPECT_GT(countIn(*p, 0, 0, 640, 480, skyBlue), 2000);
      EXPECT_LT(countIn(*p, 0, 0, 640, 480, baseRed), 50) << "not the paint texture's own red";
    }
  }
}

// The icons of the career status block (90 x 90 at y 390) against the
// rectangles the screens place near them: the BACK button (100 x 20 at the
// margin, y 456), the racing menu's description box (to y 400) and the
// dealer sheet (its last row ending at y 416). The racing menu shows the
// icons on a plain backdrop, where their pixels are found by their tint.
TEST_F(ShowroomPicture, TheStatusIconsKeepClearOfTheButtonTheDescriptionAndTheSheet) {
  for (const char* renderer : kRenderers) {
    SCOPED_TRACE(rendererName(renderer));
    ASSERT_NO_FATAL_FAILURE(start(renderer, kSkyBlue));
    ASSERT_NO_FATAL_FAILURE(openDealerSheet());
    shot(renderer, "dealer_sheet");
    const CColumnText& sheet = ui().columnText;
    ASSERT_GT(sheet.rowCount, 0);
    const int sheetBottom = sheet.getRowY(sheet.rowCount - 1) + ui().getFontHeight();
    const SRect sheetRect = {ui().leftMargin, sheet.getRowY(0), 640 - ui().leftMargin, sheetBottom};
    buildFrom(48, 98);
    const SPicture racing = shot(renderer, "racing_menu");
    const CScrollingTextBox& box = ui().list.descriptionBox;
    ASSERT_TRUE(ui().list.showDescription);
    const SRect boxRect = {box.x, box.y, box.x + box.getWidth(), box.y + box.getHeight()};
    const CTextButton3D& back = ui().backButton;
    const SRect backRect = {back.x, back.y, back.x + back.getWidth(), back.y + back.getHeight()};
    stop();

    // The cash icon at the margin, the truck icon after the money column
    // (the list's rows are far above them).
    const SRect icons = boundsOf(racing, SRect{0, 300, 640, 480}, [](const Rgb& c) { return iconTint(c); });
    ASSERT_FALSE(icons.empty()) << "the icons are drawn";
    EXPECT_GE(icons.top, 390);
    EXPECT_FALSE(icons.meets(backRect)) << "icons " << icons << ", BACK " << backRect;
    EXPECT_FALSE(icons.meets(boxRect)) << "icons " << icons << ", description " << boxRect;
    EXPECT_FALSE(icons.meets(sheetRect)) << "icons " << icons << ", sheet " << sheetRect;
  }
}

// The grey of the status block's texts (153, 153, 153) against what lies
// behind them, the garage floor or the backdrop picture's bottom: a contrast
// of at least 3 to 1.
TEST_F(ShowroomPicture, TheStatusTextsReadOverTheGarageFloorAndTheBackdrop) {
  for (const char* renderer : kRenderers) {
    for (const bool garage : {true, false}) {
      SCOPED_TRACE(std::string(garage ? "garage " : "racing menu ") + rendererName(renderer));
      ASSERT_NO_FATAL_FAILURE(start(renderer, kSkyBlue));
      if (garage) openGarage();
      else buildFrom(48, 98);
      const SPicture p = shot(renderer, garage ? "garage_status" : "backdrop_status");
      const int m = ui().leftMargin;
      stop();
      // The middle brightness of the band of the two text lines (texts and
      // icons cover less than half of it).
      std::vector<double> band;
      for (int y = 416; y < 448; ++y)
        for (int x = m + 90; x < 640 - m; ++x) band.push_back(luminance(p.at(x, y)));
      std::nth_element(band.begin(), band.begin() + band.size() / 2, band.end());
      const double behind = band[band.size() / 2];
      EXPECT_GE(contrast(luminance(Rgb{153, 153, 153}), behind), 3.0) << "luminance behind " << behind;
    }
  }
}

// The screen headings' grey (130, 130, 130) at the top left, "Home" over the
// garage and "Install/Remove Parts" over a category's parts, against the
// showroom behind them: a contrast of at least 3 to 1.
TEST_F(ShowroomPicture, TheHeadingsReadOverTheShowroomWall) {
  for (const char* renderer : kRenderers) {
    for (const bool garage : {true, false}) {
      SCOPED_TRACE(std::string(garage ? "Home " : "Install/Remove Parts ") + rendererName(renderer));
      ASSERT_NO_FATAL_FAILURE(start(renderer, kSkyBlue));
      if (garage) openGarage();
      else ASSERT_NO_FATAL_FAILURE(openLights());
      const SPicture p = shot(renderer, garage ? "home_heading" : "parts_heading");
      EXPECT_STREQ(ui().screenHeading, garage ? "Home" : "Install/Remove Parts");
      const int m = ui().leftMargin;
      const int top = 64 - ui().getSmallFontHeight();
      stop();
      // The middle brightness of the heading's line (its letters cover less
      // than half of it).
      std::vector<double> band;
      for (int y = top; y < 64; ++y)
        for (int x = m; x < m + 160; ++x) band.push_back(luminance(p.at(x, y)));
      std::nth_element(band.begin(), band.begin() + band.size() / 2, band.end());
      const double behind = band[band.size() / 2];
      EXPECT_GE(contrast(luminance(Rgb{130, 130, 130}), behind), 3.0) << "luminance behind " << behind;
    }
  }
}

}  // namespace
