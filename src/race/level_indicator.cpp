/*
 * Keeps the state of one loading sequence and repaints the screen at each step, either through the
 * 3D driver or straight into the screen rows. start must come first, since step does nothing until
 * it has set active; step then counts, draws and logs, and end closes the sequence. The picture
 * loaders in the second half need no sequence: they read a palette and an index file, check both,
 * and only then write converted pixels to gScreenRows, so a bad file leaves the screen as it was.
 */
#include "race/level_indicator.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/image_file.h"
#include "net/net_game.h"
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

// The subtraction is done unsigned and read back as signed, so a tick counter that wraps between
// the two readings still gives the right span, up to 2^31 ticks or about 1820 seconds.
double indicatorSecondsSince(int32_t ticks) { return double(int32_t(uint32_t(now()) - uint32_t(ticks))) / kTicksPerSecond; }

}  // namespace

void setLevelIndicatorTickSource(int32_t (*source)()) { gIndicatorTickSource = source; }

// Each value is scaled from a 640 x 480 layout and rounded down: 800 x 600 gives left 42, top 550,
// width 712 and height 10.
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

// The count rises before drawing, so the first of ten steps already shows a tenth of the bar. A
// null name draws without the bar and leaves the timing alone.
void CLevelIndicator::step(const char* name) {
  if (!active) return;
  gNetGame.pollWhileLoading();
  if (stepsDone < totalSteps) ++stepsDone;
  draw(name != nullptr);
  if (!name) return;
  // The time logged belongs to the step that ends now, under the name stored by an earlier call.
  // It includes the redraw above; the clock is read again afterwards, so the logging is charged to
  // neither step.
  debugPrintf("Time for %s was %3.2f\n", lastStepName, indicatorSecondsSince(lastStepTicks));
  lastStepTicks = now();
  copyText(lastStepName, sizeof lastStepName, name);
}

void CLevelIndicator::end() {
  active = 0;
  debugPrintf("Total load time : %3.2f\n", indicatorSecondsSince(startTicks));
  lastStepTicks = now();
}

// The second step finds the count already at its limit of 1. In software drawing both steps
// therefore load the picture, and each draw ends in its own toggle.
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
  // Multiplied in 64 bits before the division. With a full width of 570, step 3 of 10 fills 171
  // pixels; a total of zero or less fills none.
  const int filled = totalSteps > 0 ? int(int64_t(bar.fullWidth) * stepsDone / totalSteps) : 0;

  bool locked = false;
  if (gDriverActive && CMini3D::lockFrame()) locked = true;
  if (gDriverActive) {
    // The driver's frame cannot be drawn into: the bar alone on a cleared frame.
    CMini3D::beginScene();
    CMini3D::clear();
    CMini3D::clearZBuffer();
    CMini3D::setViewport(0.0f, 0.0f, float(w - 1), float(h - 1));
    // The overlay's rectangles include their right and bottom edges, as
    // the software fills below do: the same frame and bar in both.
    if (withBar) {
      CMini3D::setColor(0);
      // One pixel larger than the bar on each side, so a black frame stays visible round the fill:
      // x 33 to 604 and y 439 to 448 at 640 x 480.
      CMini3D::fillRect(bar.left - 1, bar.top - 1, bar.left + bar.fullWidth, bar.top + bar.height);
      CMini3D::setColor(kDriverBarColour);
      // With inclusive edges a fill of zero would put the right edge left of the left one, hence
      // the test.
      if (filled > 0) CMini3D::fillRect(bar.left, bar.top, bar.left + filled - 1, bar.top + bar.height - 1);
    }
    CMini3D::endScene();
    CMini3D::toggle();
    return;
  }
  // Steps 1 to 3 repaint the picture. From step 4 on only the bar and the border are drawn over
  // what the frame holds, which spares two file reads and a full-screen filter pass.
  if (stepsDone < kPictureSteps) loadActRawPicture(pictureName);
  setViewport(0, 0, w - 1, h - 1);
  if (withBar) {
    fillRect(bar.left - 1, bar.top - 1, bar.left + bar.fullWidth, bar.top + bar.height, 0);
    if (filled > 0) fillRect(bar.left, bar.top, bar.left + filled - 1, bar.top + bar.height - 1, barColour);
  }
  // The border goes on last because the picture covers the whole screen and would overwrite it.
  fillRect(0, 0, w - 1, kBorderWidth - 1, 0);
  fillRect(0, h - kBorderWidth, w - 1, h - 1, 0);
  fillRect(0, 0, kBorderWidth - 1, h - 1, 0);
  fillRect(w - kBorderWidth, 0, w - 1, h - 1, 0);
  if (locked) CMini3D::unlockFrame();
  CMini3D::toggle();
}

namespace {

constexpr int kActRawWidth = 640, kActRawHeight = 480;
constexpr int kActPaletteSize = 768;

// A buffer of a picture file, from the non-throwing allocator.
struct SArtBytes {
  // Owned here and released by the destructor; deleting null is harmless when nothing was read.
  uint8_t* bytes = nullptr;
  ~SArtBytes() { ::operator delete(bytes); }
  const uint8_t& operator[](size_t i) const { return bytes[i]; }
};

// Reads exactly `size` bytes of art\<name><extension>; false (with a debug
// line) when the name is not a plain file name or the file is shorter.
bool readArtBytes(const char* name, const char* extension, SArtBytes& out, size_t size) {
  char fileName[kMaxPathLength];
  formatText(fileName, sizeof fileName, "%s%s", name ? name : "", extension);
  // Tested before the open, because the name is joined to the art folder and must not lead out of
  // it.
  if (!isPlainFileName(fileName)) {
    debugPrintf("loadActRawPicture - %s is not a plain file name\n", fileName);
    return false;
  }
  CInStreamFile in;
  if (!in.openInDir(kArtFolder, fileName, true)) {
    debugPrintf("loadActRawPicture - cannot open %s\\%s\n", kArtFolder, fileName);
    return false;
  }
  out.bytes = static_cast<uint8_t*>(::operator new(size, std::nothrow));
  if (!out.bytes) FATAL_ERROR_IN(kMenuModule, "Out of memory");
  const int32_t got = in.read(out.bytes, int32_t(size));
  in.close();
  // A longer file passes, with only its first size bytes used. On failure the buffer stays with
  // out, whose destructor frees it.
  if (got != int32_t(size)) {
    debugPrintf("loadActRawPicture - %s\\%s is shorter than %zu bytes\n", kArtFolder, fileName, size);
    return false;
  }
  return true;
}

// Clears the top two and the bottom two rows of the frame.
void clearActRawEdgeRows(int width, int height) {
  const size_t rowBytes = size_t(width) * size_t(gScreenBpp / 8 > 0 ? gScreenBpp / 8 : 1);
  for (int y : {0, 1, height - 2, height - 1})
    if (y >= 0 && y < height && gScreenRows && gScreenRows[y]) std::memset(gScreenRows[y], 0, rowBytes);
}

// A pixel of 8-bit channels in the screen's format: 16 or 32 bits.
void storeActRawPixel(uint8_t* row, int x, int red, int green, int blue) {
  if (gScreenBpp == 16) {
    // Dividing by the scale shrinks a channel to its bit field before the shift: with a scale of 8
    // and a shift of 11, red 255 becomes 31 and then 0xF800. A scale of zero counts as 1, which
    // avoids a division by zero.
    const uint16_t p = uint16_t((red / (gRedScale > 0 ? gRedScale : 1)) << gRedShift |
                                (green / (gGreenScale > 0 ? gGreenScale : 1)) << gGreenShift |
                                (blue / (gBlueScale > 0 ? gBlueScale : 1)) << gBlueShift);
    std::memcpy(row + size_t(x) * 2, &p, 2);
  } else if (gScreenBpp == 32) {
    const uint32_t p = uint32_t(red) << gRedShift | uint32_t(green) << gGreenShift | uint32_t(blue) << gBlueShift;
    std::memcpy(row + size_t(x) * 4, &p, 4);
  } else {
    const uint32_t p = uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
    std::memcpy(row + size_t(x) * 4, &p, 4);
  }
}

// The loaders write colour values of at least two bytes a pixel, so an 8-bit palette screen is
// refused.
bool actRawDepthSupported() { return gScreenBpp == 16 || gScreenBpp >= 24; }

}  // namespace

int loadActRawPicture(const char* name) {
  SArtBytes palette, picture;
  if (!readArtBytes(name, ".act", palette, kActPaletteSize)) return 0;
  if (!readArtBytes(name, ".raw", picture, size_t(kActRawWidth) * kActRawHeight)) return 0;
  const int width = gScreenWidth, height = gScreenHeight;
  // The picture's palette colours its own pixels only: the 2D layer's
  // palette stays, and with it the screen's (or the driver's) colour tables.
  if (!actRawDepthSupported() || width <= 0 || height <= 0 || !gScreenRows) return 0;
  for (int y = 0; y < height && y < gScreenRowCount && gScreenRows[y]; ++y) {
    // The source row as a fraction: on a 600-row screen, row 101 gives 80.8, so iy is 80 and fy
    // 0.8, a mix of one fifth row 80 and four fifths row 81.
    const float sy = float(y) * float(kActRawHeight) / float(height);
    const int iy = int(sy);
    const float fy = sy - float(iy);
    // The last source row has no neighbour below and is blended with itself; columns are treated
    // alike.
    const int iy1 = iy + 1 > kActRawHeight - 1 ? kActRawHeight - 1 : iy + 1;
    uint8_t* row = gScreenRows[y];
    for (int x = 0; x < width; ++x) {
      const float sx = float(x) * float(kActRawWidth) / float(width);
      const int ix = int(sx);
      const float fx = sx - float(ix);
      const int ix1 = ix + 1 > kActRawWidth - 1 ? kActRawWidth - 1 : ix + 1;
      // In these names the first digit is the column step and the second the row step, so c01 lies
      // below c00 and c10 to its right. An index byte of 255 reaches palette byte 767, the last
      // one.
      const uint8_t* c00 = &palette[size_t(picture[size_t(iy) * kActRawWidth + size_t(ix)]) * 3];
      const uint8_t* c01 = &palette[size_t(picture[size_t(iy1) * kActRawWidth + size_t(ix)]) * 3];
      const uint8_t* c10 = &palette[size_t(picture[size_t(iy) * kActRawWidth + size_t(ix1)]) * 3];
      const uint8_t* c11 = &palette[size_t(picture[size_t(iy1) * kActRawWidth + size_t(ix1)]) * 3];
      int channel[3];
      for (int c = 0; c < 3; ++c) {
        // Blends down both columns first, then across: left 100, right 200 and fx 0.25 give 125.
        const float left = float(c00[c]) + (float(c01[c]) - float(c00[c])) * fy;
        const float right = float(c10[c]) + (float(c11[c]) - float(c10[c])) * fy;
        const int v = int(left + (right - left) * fx);
        channel[c] = v > 255 ? 255 : v < 0 ? 0 : v;
      }
      storeActRawPixel(row, x, channel[0], channel[1], channel[2]);
    }
  }
  clearActRawEdgeRows(width, height);
  return 1;
}

int loadActRawPictureSized(const char* name, int size, int scale) {
  // The limit of 4096 keeps size times size at 16777216, well within the 32-bit count that
  // readArtBytes passes to the stream.
  if (size <= 0 || size > 4096 || scale <= 0) return 0;
  SArtBytes palette, picture;
  if (!readArtBytes(name, ".act", palette, kActPaletteSize)) return 0;
  if (!readArtBytes(name, ".raw", picture, size_t(size) * size_t(size))) return 0;
  const int width = gScreenWidth, height = gScreenHeight;
  if (!actRawDepthSupported() || width <= 0 || height <= 0 || !gScreenRows) return 0;

  // At 800 x 600 a scale of 320 gives a 400 x 300 rectangle at left 200, top 150. A scale above
  // 640 makes left negative, and the pixels outside the screen are skipped below.
  const int w = int(int64_t(width) * scale / kActRawWidth), h = int(int64_t(height) * scale / kActRawHeight);
  const int left = (width - w) / 2, top = (height - h) / 2;
  for (int y = 0; y < h; ++y) {
    const int sy = top + y;
    if (sy < 0 || sy >= height || sy >= gScreenRowCount || !gScreenRows[sy]) continue;
    uint8_t* row = gScreenRows[sy];
    // Nearest source row, rounded down: size 256 and h 300 take row 128 for y 150. The division is
    // reached only when h is above zero.
    const uint8_t* source = &picture[size_t(int64_t(y) * size / h) * size_t(size)];
    for (int x : {0, 1}) storeActRawPixel(row, x, 0, 0, 0);
    for (int x = 0; x < w; ++x) {
      const int sx = left + x;
      if (sx < 0 || sx >= width) continue;
      const uint8_t* c = &palette[size_t(source[int64_t(x) * size / w]) * 3];
      storeActRawPixel(row, sx, c[0], c[1], c[2]);
    }
    for (int x : {left + w, left + w + 1})
      if (x >= 0 && x < width) storeActRawPixel(row, x, 0, 0, 0);
  }
  clearActRawEdgeRows(width, height);
  return 1;
}
