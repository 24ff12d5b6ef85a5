// A demo screen with each 3D-drawn widget, drawn by one UI frame through the
// OpenGL driver (Mesa under the offscreen video driver) and by the software
// renderer. Each picture must
// show what the widgets draw: the colours and rectangles their geometry
// gives, checked pixel by pixel within the rasteriser's tolerance, and ink
// where their texts are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl_context.h"
#include "render/driver_binding.h"
#include "render/software_screen_fixture.h"
#include "support/gl_driver.h"
#include "support/temp_dir.h"
#include "ui/font_writer.h"
#include "ui/fonts.h"
#include "ui/widgets_3d.h"
#include "ui_fixture.h"

namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 480;

// The demo screen: a button, a highlighted button, a label naming the text
// field, the text field, a scroll bar and a slider.
struct DemoScreen {
  DemoScreen(CBitFont* font) {
    ui.mainFont = font;
    ui.setBounds(0, 0, kScreenWidth, kScreenHeight);
    button.setLabel("Race");
    button.setBounds(40, 40, 120, 30);
    lit.setLabel("Garage");
    lit.highlight = 1;
    lit.setBounds(40, 90, 120, 30);
    label.setText("Name");
    label.setBounds(200, 40, 60, 20);
    label.setTarget(&field);
    field.setBounds(270, 40, 200, 24);
    field.setText("Driver");
    bar.setBounds(560, 40, 20, 300);
    bar.setTotal(100);
    bar.setPageSize(25);
    bar.setPosition(25);
    slider.setBounds(40, 200, 400, 30);
    slider.setMinText("0");
    slider.setMaxText("9");
    slider.labelWidth = 20;
    slider.setValueText("50%");
    slider.setValue(0.5f);
    // The field is added first so that it has the focus, not the button.
    for (CComponent* c : std::initializer_list<CComponent*>{&field, &button, &lit, &label, &bar, &slider})
      ui.add(c);
    gDesktop.add(&ui);
  }
  ~DemoScreen() { gDesktop.removeAll(); }
  CBaseUI ui;
  CTextButton3D button, lit;
  CComponentLabel3D label;
  CTextField3D field;
  CScrollBar3D bar;
  CSlider3D slider;
};

// 0x00RRGGBB of the colour c blended over black with its alpha a.
uint32_t overBlack(uint32_t argb) {
  const uint32_t a = argb >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) out |= (((argb >> shift) & 255) * a / 255) << shift;
  return out;
}

class DemoScreenPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The plain white texture of the overlays, as the sample install has it.
    dir.write("art/BBWHITE.RAW", std::string(64 * 64, char(255)));
    dir.write("art/BBWHITE.ACT", std::string(768, char(255)));
    std::string error;
    ASSERT_TRUE(writeScreenFonts(dir.file("art"), "DejaVu Sans", error)) << error;
    inDir = std::make_unique<ScopedCurrentFolder>(dir.path());
    resetTicks(kTicksPerSecond, 0);
    holdTicks(true);
  }
  void TearDown() override {
    holdTicks(false);
    inDir.reset();
  }

  // One UI frame of the demo screen; the font accelerated when a driver draws.
  void drawDemo(bool accelerated) {
    CBitFont font;
    font.load("dunecrestfont.raw", 256, 256, 0);
    // Lowered as the screens lower its letters (initFonts at 480 rows).
    font.setCharYOffset(screenFontChoice(480).yOffset, 32, 126);
    font.setOpacityMapped();
    if (accelerated) font.setAcceleration(1);
    CMini3D::init();
    CMini3D::setZoom(1.0f);
    CMini3D::setCameraPosition(CVector(0, 0, 0));
    CMini3D::setCameraMatrix(CVector(0, 0, 0));
    CMini3D::enableCulling(2);  // overlay quads are drawn whatever their winding
    clearWindowsMessageHooks();
    initDesktop();
    DemoScreen demo(&font);
    resetFrameTimer();
    demo.ui.runFrame();
    ASSERT_EQ(getFocusComponent(), &demo.field);
    CMini3D::kill();
  }

  std::vector<uint32_t> driverPicture() {
    std::vector<uint32_t> frame;
    openTestWindow();
    bindTestDriver("fwrgl.dll", kScreenWidth, kScreenHeight);
    if (::testing::Test::HasFatalFailure()) return frame;
    mini3d::resetModuleState();
    initTexture(16);
    gPauseWhenInactive = 0;
    drawDemo(true);
    int w = 0, h = 0;
    EXPECT_TRUE(plat::readGLFrame(frame, w, h));
    EXPECT_EQ(w, kScreenWidth);
    EXPECT_EQ(h, kScreenHeight);
    frame.resize(size_t(kScreenWidth) * kScreenHeight);
    for (uint32_t& p : frame) p &= 0xFFFFFF;
    killTexture();
    mini3d::resetModuleState();
    APIrestoreVideoMode();
    APIkill();
    return frame;
  }

  std::vector<uint32_t> softwarePicture() {
    // The software screen at 640 x 480 x 32, as start-up makes it.
    std::vector<uint32_t> frame;
    openTestWindow();
    startSoftwareScreen();
    if (::testing::Test::HasFatalFailure()) return frame;
    drawDemo(false);
    frame.resize(size_t(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        frame[size_t(y) * kScreenWidth + x] = reinterpret_cast<const uint32_t*>(gScreenRows[y])[x] & 0xFFFFFF;
    killTexture();
    mini3d::resetModuleState();
    kill2d();
    return frame;
  }

  TempDir dir;
  std::unique_ptr<ScopedCurrentFolder> inDir;
};

// The picture of either renderer must show what the widgets draw.
void expectDemoPicture(const std::vector<uint32_t>& gl) {
  ASSERT_EQ(gl.size(), size_t(kScreenWidth) * kScreenHeight);
  const auto at = [](const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * kScreenWidth + x]; };
  const auto near = [](uint32_t got, uint32_t want) {
    for (int shift = 0; shift <= 16; shift += 8)
      if (std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)) > 3) return false;
    return true;
  };
  // What the widgets must draw, from their rectangles and colours.
  struct Probe {
    const char* what;
    int x, y;
    uint32_t colour;
  } probes[] = {
      {"button face", 45, 45, 0x646464},
      {"button top edge", 100, 40, 0xB4B4B4},
      {"button left edge", 40, 60, 0xB4B4B4},
      {"button bottom edge", 100, 69, 0x323232},
      {"button right edge", 159, 50, 0x323232},
      {"outside the button", 161, 50, 0x000000},
      {"highlighted button panel", 45, 95, overBlack(0xA5325181)},
      {"text field panel", 465, 60, overBlack(0xA5325181)},
      {"scroll bar track", 570, 200, 0x404040},
      {"scroll bar first arrow face", 570, 30 + 20, 0x808080},
      {"scroll bar thumb face", 570, 40 + 20 + 70, 0x808080},  // thumb 20 + 65 .. 20 + 65 + 65
      {"scroll bar thumb top edge", 565, 40 + 20 + 65, 0xC0C0C0},
      {"slider bar", 100, 215, 0x0000C0},
      {"slider knob", 240, 208, 0x0000C0},
      {"empty screen", 300, 400, 0x000000},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_TRUE(near(at(gl, p.x, p.y), p.colour)) << std::hex << "driver " << at(gl, p.x, p.y) << " want " << p.colour;
  }
  // The texts are there: white ink of "Driver" in the field, the focused
  // label's white "Name", the highlighted button's white "Garage" and the
  // black "Race" on the grey face.
  const auto countInk = [&](int x0, int y0, int x1, int y1, bool dark) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const uint32_t p = at(gl, x, y);
        const int v = int(((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) / 3);
        if (dark ? v < 0x30 : v > 0xC0) ++n;
      }
    return n;
  };
  EXPECT_GT(countInk(270, 40, 469, 63, false), 30) << "field text";
  EXPECT_GT(countInk(200, 40, 259, 59, false), 20) << "label";
  EXPECT_GT(countInk(41, 91, 158, 118, false), 20) << "highlighted button's label";
  EXPECT_GT(countInk(42, 42, 157, 67, true), 20) << "button label";
  EXPECT_EQ(countInk(300, 300, 500, 470, false), 0) << "nothing below the widgets";
}

TEST_F(DemoScreenPicture, TheDriverDrawsWhatTheWidgetsGeometryGives) {
  const std::vector<uint32_t> picture = driverPicture();
  ASSERT_FALSE(HasFatalFailure());
  expectDemoPicture(picture);
}

TEST_F(DemoScreenPicture, TheSoftwareRendererDrawsTheSame) {
  const std::vector<uint32_t> picture = softwarePicture();
  ASSERT_FALSE(HasFatalFailure());
  expectDemoPicture(picture);
}

}  // namespace
