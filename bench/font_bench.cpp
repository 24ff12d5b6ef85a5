// Glyphs per second of the bitmap font: drawn in software into a 640 x 480
// frame (plain glyphs at 8, 16 and 32 bits, opacity-blended glyphs at 16
// and 32), and as textured quads through the OpenGL driver (Mesa under the
// offscreen video driver), flushed and presented once per iteration. The
// font is the sample install's on-screen font made from the system's sans
// face; glyphs/s counts the characters drawn (spaces included).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/config/settings.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"
#include "platform/gl_context.h"
#include "platform/platform.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "ui/bit_font.h"
#include "ui/font_writer.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
const char kLine[] = "The quick brown fox jumps over the lazy dog 0123456789";
constexpr int kLines = 20;

// The on-screen fonts in a temporary art folder that the program runs in.
void useFontFolder() {
  static const bool made = [] {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "dc_font_bench";
    std::filesystem::create_directories(dir / "art");
    std::string error;
    if (!writeScreenFonts((dir / "art").string(), "DejaVu Sans", error)) std::abort();
    std::filesystem::current_path(dir);
    return true;
  }();
  (void)made;
}

void useSoftwareScreen(int bpp) {
  gScreenWidth = kWidth;
  gScreenHeight = kHeight;
  gScreenBpp = bpp;
  if (bpp == 16) {
    gRedShift = 11, gRedScale = 8, gRedLoss = 3, gGreenShift = 5, gGreenScale = 4, gGreenLoss = 2;
    gBlueShift = 0, gBlueScale = 8, gBlueLoss = 3;
  } else {
    gRedShift = 16, gRedScale = 1, gRedLoss = 0, gGreenShift = 8, gGreenScale = 1, gGreenLoss = 0;
    gBlueShift = 0, gBlueScale = 1, gBlueLoss = 0;
  }
  allocateScreenBuffers();
  buildColorTable16();
  buildColorTable32();
  gClipLeft = 0, gClipTop = 0, gClipRight = kWidth - 1, gClipBottom = kHeight - 1;
}

void drawLines(CBitFont& font, benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) font.drawString(kLine, 4, 4 + i * 20, 15, kFontNoShadow);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLines * int64_t(sizeof kLine - 1));
}

// Arguments: bits per pixel, opacity blending.
void BM_SoftwareGlyphs(benchmark::State& state) {
  useFontFolder();
  useSoftwareScreen(int(state.range(0)));
  CMini3D::setOpacity(1.0f);
  CBitFont font;
  font.load("dunecrestfont.raw", 256, 256, 0);
  if (state.range(1)) font.setOpacityMapped();
  drawLines(font, state);
  freeScreenBuffers();
}
BENCHMARK(BM_SoftwareGlyphs)->Args({8, 0})->Args({16, 0})->Args({32, 0})->Args({16, 1})->Args({32, 1});

void BM_AcceleratedGlyphs(benchmark::State& state) {
  useFontFolder();
  if (!plat::startWindowSystem()) {
    state.SkipWithError("no window system");
    return;
  }
  if (!gMainWindow) createGameWindow();
  gAppActive = 1;
  gPauseWhenInactive = 0;
  if (!gMainWindow || !plat::glAvailable()) {
    state.SkipWithError("no OpenGL");
    return;
  }
  copyText(const_cast<char*>(getProgramFolder()), 256, DC_DRIVER_FOLDER);
  copyText(rendererDLLPath, sizeof rendererDLLPath, "fwrgl.dll");
  useDirect3D = 1;
  useAGPFlag = 1;
  if (initRenderDriver(gMainWindow) != 1 || APIsetVideoMode(kWidth, kHeight, 32) != 1) {
    state.SkipWithError("the OpenGL driver did not start");
    return;
  }
  mini3d::resetModuleState();
  initTexture(16);
  CMini3D::setViewport(0, 0, kWidth - 1, kHeight - 1);
  CMini3D::setNearFar(1.0f, 8192.0f);
  CMini3D::enableCulling(2);
  {
    CBitFont font;
    font.load("dunecrestfont.raw", 256, 256, 0);
    font.setOpacityMapped();
    font.setAcceleration(1);
    for (auto _ : state) {
      CMini3D::clear();
      for (int i = 0; i < kLines; ++i) font.drawString(kLine, 4, 4 + i * 20, 15, kFontNoShadow);
      flushAllFonts();
      CMini3D::toggle();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines * int64_t(sizeof kLine - 1));
  }
  killTexture();
  mini3d::resetModuleState();
  APIrestoreVideoMode();
  APIkill();
}
BENCHMARK(BM_AcceleratedGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace
