/*
 * Collects texts during a frame and draws them together in flush, and draws text with a system
 * font. queueText scales positions and packs colours for the screen's depth at once, so flush only
 * has to find a surface: the locked frame or, failing that, a layer of its own. CWinFont renders a
 * text into a memory bitmap filled with a key colour, then writes the wanted colour to the screen
 * wherever a pixel differs from the key.
 */
#include "ui/queued_font.h"

#include <algorithm>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "platform/system_font.h"
#include "render/driver_binding.h"
#include "render/driver_layer.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "ui/bit_font.h"
#include "ui/bit_font_internal.h"

namespace {

constexpr int kDefaultBitmapRows = 100;

// The queued texts under a renderer driver that lends no frame: drawn into
// this layer and shown over the driver's frame.
CDriverLayer gTextLayer("TEXTLAYER");

// The code page of the texts the program hands to the system font.
int textCodePage() { return gMessageFileDoubleByte ? plat::kCodePageJapanese : plat::kCodePageWestern; }

// Writes one pixel in the screen's depth and nothing at other depths. There is no bounds check, so
// the caller has to clip x. Copying bytes avoids any demand on the row's alignment.
void writePixel(uint8_t* row, int x, uint32_t value) {
  switch (gScreenBpp) {
    case 8: row[x] = uint8_t(value); break;
    case 16: {
      const uint16_t v = uint16_t(value);
      std::memcpy(row + size_t(x) * 2, &v, 2);
      break;
    }
    case 32: std::memcpy(row + size_t(x) * 4, &value, 4); break;
    default: break;
  }
}

uint32_t readPixel(const uint8_t* row, int x, int bpp) {
  switch (bpp) {
    case 8: return row[x];
    case 16: {
      uint16_t v;
      std::memcpy(&v, row + size_t(x) * 2, 2);
      return v;
    }
    default: {
      uint32_t v;
      std::memcpy(&v, row + size_t(x) * 4, 4);
      return v;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- the queue

CQueuedFont::CQueuedFont() : count(0) {
  std::memset(x, 0, sizeof x);
  std::memset(y, 0, sizeof y);
  std::memset(text, 0, sizeof text);
  std::memset(colour, 0, sizeof colour);
  std::memset(flag, 0, sizeof flag);
}

CQueuedFont::~CQueuedFont() = default;

int CQueuedFont::getCharWidth(int) { return 0; }

int CQueuedFont::queueText(const char* newText, int newX, int newY, int newColour, int newFlag) {
  if (count >= kQueuedTextCount) return 0;
  const int i = count++;
  copyText(text[i], sizeof text[i], newText ? newText : "");
  x[i] = int32_t(float(newX) * CMini3D::resolutionFactor);
  y[i] = int32_t(float(newY) * CMini3D::resolutionFactor);
  flag[i] = newFlag;
  // A negative colour stands for the current true colour of CBitFont. An 8-bit screen needs a
  // palette index instead, looked up by five bits per channel: red 200, green 100, blue 50 give 25
  // << 10 | 12 << 5 | 6 = 25990.
  if (newColour < 0) {
    colour[i] = CBitFont::getTrueColor();
    if (gScreenBpp == 8) {
      const bitfont::STrueColor& t = bitfont::gTrueColor;
      colour[i] = gQuickColorMap[(t.red >> 3 & 31) << 10 | (t.green >> 3 & 31) << 5 | (t.blue >> 3 & 31)];
    }
  } else {
    // Only the low eight bits count, so 256 means entry 0. Packed colours are fixed here; a later
    // palette change affects only texts queued on an 8-bit screen.
    const uint8_t* rgb = gPalette[newColour & 255];
    if (gScreenBpp == 16 || gScreenBpp == 32)
      colour[i] = bitfont::packColor(rgb[0], rgb[1], rgb[2], gScreenBpp);
    else if (gScreenBpp == 8)
      colour[i] = uint32_t(newColour & 255);  // the palette index itself
    else
      colour[i] = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  }
  return 0;
}

void CQueuedFont::flush() {
  if (count <= 0) return;
  // A frame the caller has already locked is used as it is and left locked.
  const bool lock = gDriverActive && !gDriverFrameLocked;
  // The layer is tried only when the frame cannot be locked. If that fails too, the queue is still
  // passed to drawText and emptied, so old texts do not pile up.
  if (lock && !CMini3D::lockFrame() && flushThroughLayer()) return;
  for (int i = 0; i < count; ++i) drawText(text[i], x[i], y[i], colour[i], flag[i]);
  if (lock) CMini3D::unlockFrame();
  count = 0;
}

bool CQueuedFont::flushThroughLayer() {
  // The screen's depth, which the queued colours are packed for; the layer
  // takes them as they are.
  const int pixelBits = gScreenBpp;
  // Failure leaves the queue untouched, so flush can carry on with it.
  if (!gTextLayer.map()) return false;
  for (int i = 0; i < count; ++i) drawText(text[i], x[i], y[i], colour[i], flag[i]);
  gTextLayer.unmap();
  CMini3D::disableClipping();
  CMini3D::disableFog();
  gTextLayer.show(pixelBits);
  count = 0;
  return true;
}

// ---------------------------------------------------------------- the system font

CWinFont::CWinFont(const char* face, int height, int top, int bottom)
    : font(plat::openSystemFont(face, textCodePage(), height)),
      textWidth(0),
      textHeight(0),
      dibWidth(0),
      dibHeight(0),
      dibBitsPerPixel(0),
      marginTop(top),
      marginBottom(bottom) {
  buffer[0] = 0;
}

CWinFont::~CWinFont() { plat::closeSystemFont(font); }

// The fill and the later comparison must use the same value. Black text differs from it at every
// depth.
uint32_t CWinFont::keyColor(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 16: return 0x7C1F;      // magenta in the bitmap's 5-5-5 layout
    case 32: return 0x00FF00FF;  // magenta
    default: return 0xFF;
  }
}

bool CWinFont::makeBitmap(int width, int height) {
  if (width <= 0) width = gScreenWidth;
  if (height <= 0) height = kDefaultBitmapRows;
  if (!font || width <= 0 || (gScreenBpp != 8 && gScreenBpp != 16 && gScreenBpp != 32)) return false;
  // A bitmap that is large enough and has the right depth is kept, old pixels included. A change
  // of screen depth forces a new one.
  if (!mBits.empty() && dibWidth >= width && dibHeight >= height && dibBitsPerPixel == gScreenBpp) return true;
  mBits.clear();
  // The sizes read zero until the new memory is there, so a failed allocation leaves no size
  // without pixels.
  dibWidth = dibHeight = dibBitsPerPixel = 0;
  // At 640 pixels and 16 bits a row takes 1280 bytes, and the default 100 rows take 128000.
  mStride = width * (gScreenBpp / 8);
  mBits.assign(size_t(mStride) * size_t(height), 0);
  dibWidth = width;
  dibHeight = height;
  dibBitsPerPixel = gScreenBpp;
  return true;
}

int CWinFont::measureWidth(const char* t) {
  int w = 0, h = 0;
  return plat::systemTextExtent(font, t, textCodePage(), w, h) ? w : 0;
}

int CWinFont::measureHeight(const char* t) {
  int w = 0, h = 0;
  return plat::systemTextExtent(font, t, textCodePage(), w, h) ? h : 0;
}

int CWinFont::getTextWidth(const char* t) {
  // Without a font or at an unsupported depth the text measures 0, in keeping with drawText, which
  // then draws nothing.
  if (!makeBitmap(0, 0)) return 0;
  char copy[kQueuedTextSize];
  // Cut to the length of a queued text, so that the measure fits what flush draws.
  copyText(copy, sizeof copy, t ? t : "");
  return measureWidth(copy);
}

int CWinFont::getTextHeight(const char* t) {
  if (!makeBitmap(0, 0)) return 0;
  char copy[kQueuedTextSize];
  copyText(copy, sizeof copy, t ? t : "");
  // The margins are part of the height here, while measureHeight gives the bare text.
  return measureHeight(copy) + marginTop + marginBottom;
}

int CWinFont::drawText(const char* t, int px, int py, uint32_t pixel, int /*flag*/) {
  if (!makeBitmap(0, 0) || !gScreenRows) return 0;
  copyText(buffer, sizeof buffer, t ? t : "");
  textWidth = getTextWidth(buffer);
  textHeight = getTextHeight(buffer);

  // The text in black on the key colour, its whole box painted first.
  const int bpp = dibBitsPerPixel;
  const uint32_t key = keyColor(bpp);
  // Only the text's own box is repainted. The rest of the bitmap may hold earlier texts, so the
  // copy below is limited to the same width and height.
  const int boxWidth = std::min(textWidth, dibWidth), boxHeight = std::min(textHeight, dibHeight);
  for (int r = 0; r < boxHeight; ++r) {
    uint8_t* row = mBits.data() + size_t(r) * mStride;
    for (int c = 0; c < boxWidth; ++c) {
      switch (bpp) {
        case 8: row[c] = uint8_t(key); break;
        case 16: {
          const uint16_t v = uint16_t(key);
          std::memcpy(row + size_t(c) * 2, &v, 2);
          break;
        }
        default: std::memcpy(row + size_t(c) * 4, &key, 4); break;
      }
    }
  }
  plat::PixelBitmap dib;
  dib.bits = mBits.data();
  dib.width = dibWidth;
  dib.height = dibHeight;
  dib.stride = mStride;
  dib.depth = bpp;
  plat::drawSystemText(font, buffer, textCodePage(), dib, 0, 0, 0);

  // Every pixel that is not the key takes the colour.
  int columns = dibWidth;
  // Clips at the right edge: at px 600 on a 640 wide screen 40 columns remain. Beyond the edge the
  // count is 0 or negative and the loop does not run.
  if (px + dibWidth >= gScreenWidth) columns = gScreenWidth - px;
  columns = std::min(columns, textWidth);
  int rows = dibHeight;
  if (py + dibHeight >= gScreenHeight) rows = gScreenHeight - py;
  rows = std::min(rows, textHeight);
  const int screenRows = std::min(gScreenHeight, gScreenRowCount);
  for (int i = 0; i < rows; ++i) {
    // The top margin shifts the target row after the row count was clipped, so each row is checked
    // again here.
    const int target = py + i + marginTop;
    if (target < 0 || target >= screenRows || !gScreenRows[target]) continue;
    const uint8_t* src = mBits.data() + size_t(i) * mStride;
    // Starting at -px skips the columns left of the screen, so px + j does not go below 0.
    for (int j = std::max(0, -px); j < columns; ++j)
      if (readPixel(src, j, bpp) != key) writePixel(gScreenRows[target], px + j, pixel);
  }
  return 0;
}
