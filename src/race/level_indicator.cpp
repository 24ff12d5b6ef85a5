#include "race/level_indicator.h"

#include <cstdlib>
#include <cstring>

#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "foundation/files/file_layer.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/image_file.h"
#include "gfx2d/palette_tables.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/screen.h"

CLevelIndicator gLevelIndicator;

namespace {

constexpr int kPictureSteps = 4;      // the picture is drawn on the steps below this
constexpr int kBorderWidth = 3;       // black border round the screen
constexpr uint32_t kDriverBarColour = 0x000080;  // dark blue
constexpr double kTicksPerSecond = 18.0 * 65536.0;

int32_t (*gIndicatorTickSource)() = nullptr;

int32_t now() { return gIndicatorTickSource ? gIndicatorTickSource() : int32_t(getTicks()); }

double indicatorSecondsSince(int32_t ticks) { return double(int32_t(uint32_t(now()) - uint32_t(ticks))) / kTicksPerSecond; }

}  // namespace

void setLevelIndicatorTickSource(int32_t (*source)()) { gIndicatorTickSource = source; }

SLevelBar levelBarGeometry(int w, int h) { return {w * 34 / 640, h * 440 / 480, w * 570 / 640, h * 8 / 480}; }

void CLevelIndicator::start(int total) {
  stepsDone = 0;
  totalSteps = total;
  barColour = 252;
  active = 1;
  startTicks = lastStepTicks = now();
  copyText(lastStepName, sizeof lastStepName, "Start level indicator");
  formatText(pictureName, sizeof pictureName, "loading%d", std::rand() % kLoadingPictureCount + 1);
}

void CLevelIndicator::step(const char* name) {
  if (!active) return;
  gNetGame.pollWhileLoading();
  if (stepsDone < totalSteps) ++stepsDone;
  draw(name != nullptr);
  if (!name) return;
  debugPrintf("Time for %s was %3.2f\n", lastStepName, indicatorSecondsSince(lastStepTicks));
  lastStepTicks = now();
  copyText(lastStepName, sizeof lastStepName, name);
}

void CLevelIndicator::end() {
  active = 0;
  debugPrintf("Total load time : %3.2f\n", indicatorSecondsSince(startTicks));
  lastStepTicks = now();
}

void CLevelIndicator::showOnce() {
  start(1);
  step(nullptr);
  step(nullptr);
  end();
}

void CLevelIndicator::draw(bool withBar) {
  const int w = gScreenWidth, h = gScreenHeight;
  // Without a screen (a tool, or before the video start-up) there is nothing to draw on.
  if (!gDriverActive && (w <= 0 || h <= 0 || !gScreenRows || gScreenRowCount < h || !gScreenRows[h - 1])) return;
  const SLevelBar bar = levelBarGeometry(w, h);
  const int filled = totalSteps > 0 ? int(int64_t(bar.fullWidth) * stepsDone / totalSteps) : 0;

  bool locked = false;
  if (gDriverActive && CMini3D::lockFrame()) locked = true;
  if (gDriverActive) {
    // The driver's frame cannot be drawn into: the bar alone on a cleared frame.
    CMini3D::beginScene();
    CMini3D::clear();
    CMini3D::clearZBuffer();
    CMini3D::setViewport(0.0f, 0.0f, float(w - 1), float(h - 1));
    if (withBar) {
      CMini3D::setColor(0);
      CMini3D::fillRect(bar.left - 1, bar.top - 1, bar.left + bar.fullWidth + 1, bar.top + bar.height + 1);
      CMini3D::setColor(kDriverBarColour);
      CMini3D::fillRect(bar.left, bar.top, bar.left + filled, bar.top + bar.height);
    }
    CMini3D::endScene();
    CMini3D::toggle();
    return;
  }
  if (stepsDone < kPictureSteps) loadActRawPicture(pictureName);
  setViewport(0, 0, w - 1, h - 1);
  if (withBar) {
    fillRect(bar.left - 1, bar.top - 1, bar.left + bar.fullWidth, bar.top + bar.height, 0);
    if (filled > 0) fillRect(bar.left, bar.top, bar.left + filled - 1, bar.top + bar.height - 1, barColour);
  }
  fillRect(0, 0, w - 1, kBorderWidth - 1, 0);
  fillRect(0, h - kBorderWidth, w - 1, h - 1, 0);
  fillRect(0, 0, kBorderWidth - 1, h - 1, 0);
  fillRect(w - kBorderWidth, 0, w - 1, h - 1, 0);
  if (locked) CMini3D::unlockFrame();
  CMini3D::toggle();
}

int loadActRawPicture(const char* name) {
  char fileName[kMaxPathLength];
  formatText(fileName, sizeof fileName, "%s.raw", name ? name : "");
  if (!isPlainFileName(fileName)) return 0;
  CImageFile image;
  image.setFile("art", fileName);
  char error[256];
  if (!image.load(error, sizeof error) || image.depth != 8 || image.width <= 0 || image.height <= 0) return 0;

  std::memcpy(gPalette, image.palette, sizeof gPalette);
  setpal();
  rebuildPixelLookupTables();
  const int width = gScreenWidth, height = gScreenHeight;
  for (int y = 0; y < height && gScreenRows && gScreenRows[y]; ++y) {
    const uint8_t* source = image.pixels + size_t(int64_t(y) * image.height / height) * size_t(image.pitch);
    uint8_t* row = gScreenRows[y];
    for (int x = 0; x < width; ++x) {
      const uint8_t index = source[int64_t(x) * image.width / width];
      switch (gScreenBpp) {
        case 8: row[x] = index; break;
        case 16: std::memcpy(row + size_t(x) * 2, &gColorTable16[index], 2); break;
        default: std::memcpy(row + size_t(x) * 4, &gColorTable32[index], 4); break;
      }
    }
  }
  return 1;
}
