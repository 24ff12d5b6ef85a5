/*
 * Draws and runs the editor's modal windows, message boxes, mouse pointer and 3D markers on top of
 * the renderer. Windows form a stack: opening one saves the pixels, clip rectangle, viewport and
 * projection beneath it, and closing restores them, so windows must be closed in reverse order. A
 * box opens a window, then repeats input checks and a beginFrame to endFrame pass until it has an
 * answer, and closes it. Colours, font metrics, mouse state and the clipboard copy are shared
 * globals. Text sizes depend on font() having run, since it refreshes the metrics the layout code
 * reads.
 */
#include "ui/editor_tools.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/math/dir_matrix.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/heap_report.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "platform/platform.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "ui/bit_font.h"
#include "ui/component.h"
#include "ui/draw_surface.h"
#include "ui/editor_tools_internal.h"
#include "ui/editor_widgets.h"
#include "ui/fonts.h"
#include "ui/key_state.h"
#include "ui/str_list.h"

// Indexed by the kEd colour constants and filled by the CEditorTools constructor.
uint32_t gEditorColours[kEdColourCount];

namespace edtools {

SWindow gWindows[kMaxWindows];
int gWindowCount = 0;
// Both metrics stay 0 until font() runs, so a layout that uses them must call it first.
int gCellWidth = 0;
int gLineHeight = 0;
const void* gCaptured = nullptr;
// Remembers the left button's earlier state, so that leftPressedNow can tell a new press from a
// button being held.
int gLeftWasDown = 0;
int32_t gLastClickTime = 0;
int gLastClickItem = -1;

namespace {

constexpr int kMaxTitleLines = 20;
constexpr int kTitleLineSize = 200;  // 199 characters and the terminator
constexpr int kBoxTextSize = 1024;

// Called by endFrame for every frame. While it is set, interactive() is true even without a real
// display.
std::function<void()> gFrameHook;
int gPointerType = kEdPointerCross;
int gPointerWidth = 9;
int gPointerHeight = 9;
int gAcceleration = 0;
// The last text copied or fetched, which serves as the clipboard when the system one cannot be
// read.
std::string gClipboardCopy;

// The rows of the current drawing target, width x bytes per pixel each.
size_t rowBytes() { return size_t(screenW()) * size_t(gScreenBpp > 0 ? gScreenBpp / 8 : 0); }
// Takes the smaller of screen height and row table size, so no row pointer past the table is read.
int rowCount() { return screenH() < gScreenRowCount ? screenH() : gScreenRowCount; }

// The frame's rows as they are now (the software frame outside a lock).
std::vector<uint8_t*> currentRows() {
  // Copies the row pointers, not the pixels. The two copy functions need them after lockFrame,
  // when gScreenRows may point to other memory.
  const int n = gScreenRows ? rowCount() : 0;
  return std::vector<uint8_t*>(gScreenRows, gScreenRows + (n > 0 ? n : 0));
}

void colourText(uint32_t argb) { CBitFont::setTrueColorRGB(argb & 0xFFFFFF); }

}  // namespace

CBitFont& font() {
  // Every call stores the metrics again, so a newly set gEdFont takes effect at the next call.
  if (!gEdFont) FATAL_ERROR("gEdFont must be set by the application.");
  gCellWidth = gEdFont->maxWidth;
  gLineHeight = gEdFont->getCharHeight('j');
  return *gEdFont;
}

int screenW() { return gScreenWidth; }
int screenH() { return gScreenHeight; }
// Margins scale with the screen: at 640 by 480 both are 5 pixels.
int marginX() { return gScreenWidth / 128; }
int marginY() { return gScreenHeight / 96; }

SWindow& topWindow(const char* fatalText) {
  // The text goes through "%s" so that a percent sign in it is not taken as a format.
  if (gWindowCount <= 0) FATAL_ERROR("%s", fatalText);
  return gWindows[gWindowCount - 1];
}

// Returns the area inside the margins and below the title band. The window's x1 and y1 lie one
// past its last pixel, but the right and bottom given here are inclusive, so x1 = 500 with margin
// 5 gives 494. Callers may pass null for edges they do not want.
void contentArea(int* left, int* top, int* right, int* bottom) {
  const SWindow& w = topWindow("CEditorTools::getContentArea() called but no window was opened!");
  if (left) *left = w.x0 + marginX();
  if (top) *top = w.y0 + marginY() + w.band;
  if (right) *right = w.x1 - marginX() - 1;
  if (bottom) *bottom = w.y1 - marginY() - 1;
}

void fill(int x0, int y0, int x1, int y1, uint32_t colour) {
  CMini3D::setColorARGB(colour);
  CMini3D::fillRect(x0, y0, x1, y1);
}

void hline(int x0, int y, int x1, uint32_t colour) {
  if (x1 < x0) return;
  CMini3D::setColorARGB(colour);
  CMini3D::drawHLine(x0, y, x1);
}

void vline(int x, int y0, int y1, uint32_t colour) {
  if (y1 < y0) return;
  CMini3D::setColorARGB(colour);
  CMini3D::drawVLine(x, y0, y1);
}

void outline(int x0, int y0, int x1, int y1, uint32_t colour) {
  CMini3D::setColorARGB(colour);
  CMini3D::drawRect(x0, y0, x1, y1);
}

// Returns the value of the font's own print, which promptFileName adds to x to continue on the
// same line.
int print(int x, int y, uint32_t colour, const char* line) {
  colourText(colour);
  return font().print(x, y, kFontTrueColor, kFontNoShadow, line ? line : "");
}

// A text of several lines is centred as one block: every line starts at the
// column that centres the widest.
void printBetween(int x0, int x1, int y, uint32_t colour, const char* lines) {
  colourText(colour);
  font().printCenteredBetween(x0, x1, y, kFontTrueColor, kFontNoShadow, lines ? lines : "");
}

int measureWidth(const char* line) { return font().getTextWidth(line ? line : ""); }
int measureHeight(const char* line) { return font().getTextHeight(line ? line : ""); }

bool interactive() { return gFrameHook || plat::hasRealDisplay(); }

bool quitting() { return gQuitRequested != 0; }

// The mask of 511 keeps nine bits, enough for the codes above 255 that isNavKeyPressed asks about.
// Callers hold the returned old mask and give it to restoreKeyMask on every way out.
int setDialogKeyMask() {
  const int previous = gScanCodeMask;
  gScanCodeMask = 511;
  return previous;
}

void restoreKeyMask(int mask) { gScanCodeMask = mask; }

void clearKeyboard() {
  flushKeyboard();
  // A button still held from before counts as already down, so it cannot press a button of the
  // dialog that is just opening.
  gLeftWasDown = leftDown() ? 1 : 0;
}

void beginFrame() { CMini3D::lockFrame(); }

// Counterpart of beginFrame, and the order matters: the fonts are flushed before the toggle so
// this frame's text is part of it, and the hook runs last before the frame is shown.
void endFrame(bool wholeScreenChanged) {
  CMini3D::unlockFrame();
  if (wholeScreenChanged) APIsetDirtyRect(0, 0, screenW(), screenH());
  flushAllFonts();
  endWidgetFrame();
  if (gFrameHook) gFrameHook();
  CMini3D::toggle();
}

// A press and release within one pump still leaves the button's key flag
// set until the next pump, so a quick click is seen for one frame.
bool leftDown() { return (gMouseButtons & 1) != 0 || gKeyDown[kKeyMouseLeft] != 0; }
// True only for a press that gLeftWasDown has not recorded yet; holding the button does not repeat
// it once recorded.
bool leftPressedNow() { return leftDown() && !gLeftWasDown; }

// Brings the renderer's picture into the software rows, where pushWindow can save it. The software
// row pointers must be collected before lockFrame, because afterwards gScreenRows stands for the
// locked picture. If the lock fails nothing is copied.
void copyRendererToFrame() {
  const std::vector<uint8_t*> software = currentRows();
  const size_t bytes = rowBytes();
  if (!CMini3D::lockFrame()) return;
  // The pixel depth is read again after the lock, and the shorter of the two row sizes is copied
  // so neither side is overrun.
  const size_t locked = size_t(screenW()) * size_t(gScreenBpp > 0 ? gScreenBpp / 8 : 0);
  for (size_t y = 0; y < software.size() && int(y) < gScreenRowCount; ++y)
    if (software[y] && gScreenRows[y] && software[y] != gScreenRows[y])
      std::memcpy(software[y], gScreenRows[y], bytes < locked ? bytes : locked);
  APIunlockFrame(1);
  CMini3D::unlockFrame();
}

// The same copy in the other direction, used by closeWindow to hand the restored pixels to the
// renderer.
void copyFrameToRenderer() {
  const std::vector<uint8_t*> software = currentRows();
  const size_t bytes = rowBytes();
  if (!CMini3D::lockFrame()) return;
  const size_t locked = size_t(screenW()) * size_t(gScreenBpp > 0 ? gScreenBpp / 8 : 0);
  for (size_t y = 0; y < software.size() && int(y) < gScreenRowCount; ++y)
    if (software[y] && gScreenRows[y] && software[y] != gScreenRows[y])
      std::memcpy(gScreenRows[y], software[y], bytes < locked ? bytes : locked);
  APIunlockFrame(1);
  CMini3D::unlockFrame();
}

}  // namespace edtools

using namespace edtools;

namespace {

// Its constructor sets the colours at program start. It is defined after gClipboardCopy, so that
// string still exists when the destructor empties it.
CEditorTools gEditorTools;

// The box texts of the printf forms, bounded.
std::string formatBox(const char* format, va_list args) {
  char buffer[kBoxTextSize];
  formatTextV(buffer, sizeof buffer, format ? format : "", args);
  return buffer;
}

// What a box says when nobody can see it.
void printBox(const char* title, const char* body) { plat::messageBox(body, title, plat::kBoxOk, plat::kIconNone); }

}  // namespace

// ---------------------------------------------------------------- life

CEditorTools::CEditorTools() {
  // The order follows the colour constants: inserting a constant in the middle shifts the colours
  // after it, and entries beyond this list would be 0.
  static const uint32_t kScheme[kEdColourCount] = {
      0xFF000000, 0xFFC0C0C0, 0xFFC0C0C0, 0xFFFFFF00, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
      0xFF000080, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF00FF00, 0xFF000000,
      0xFF000080, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF808080, 0xFF008000, 0xFF00FF00,
      0xFFC0C0C0, 0xFF000000, 0xFFC0C0C0, 0xFFC0C0C0, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFF808080,
  };
  std::memcpy(gEditorColours, kScheme, sizeof kScheme);
}

// Uses popWindow rather than closeWindow, so windows left open free their memory without any
// drawing at exit.
CEditorTools::~CEditorTools() {
  while (gWindowCount > 0) popWindow();
  std::string().swap(gClipboardCopy);
}

void CEditorTools::setFrameHook(std::function<void()> hook) { gFrameHook = std::move(hook); }

// ---------------------------------------------------------------- windows

int CEditorTools::windowCount() { return gWindowCount; }

void CEditorTools::getContentArea(int* left, int* top, int* right, int* bottom) {
  contentArea(left, top, right, bottom);
}

// Width and height are those of the content; pushWindow adds margins and title band around it. On
// a screen 640 wide, a width of 200 gives 220 to 420 before the margins.
void CEditorTools::openWindow(int width, int height, const char* title, int flags) {
  CBitFont& f = font();
  if (title && *title) {
    // Widening to the title plus two spaces keeps a title that fits the screen from being wrapped.
    const int least = measureWidth(title) + 2 * f.getCharWidth(' ');
    if (width < least) width = least;
  }
  const int x0 = (screenW() - width) / 2, y0 = (screenH() - height) / 2;
  pushWindow(x0, y0, screenW() - x0, screenH() - y0, title, flags);
}

void CEditorTools::pushWindow(int x0, int y0, int x1, int y1, const char* title, int flags) {
  CBitFont& f = font();
  if (gWindowCount >= kMaxWindows) FATAL_ERROR("Can't open another window!");
  SWindow& w = gWindows[gWindowCount++];
  w = SWindow();
  const int W = screenW(), H = screenH(), m = marginX(), v = marginY();

  // The horizontal edges are final before the title is wrapped, since the wrap width depends on
  // them. The vertical edges are clamped only later, when the height of the wrapped title is
  // known.
  x0 -= m;
  if (x0 < 0) x0 = 0;
  x1 += m;
  if (x1 > W) x1 = W;
  y0 -= v;
  y1 += v;

  // The title, word-wrapped to the window, and the band it takes.
  if (title && *title) {
    std::vector<char> lines(size_t(kMaxTitleLines) * kTitleLineSize, 0);
    const int n = f.wrapText(title, lines.data(), kMaxTitleLines, kTitleLineSize, x1 - x0 - 2 * m);
    for (int i = 0; i < n; ++i) {
      if (i > 0) appendText(w.title, sizeof w.title, "\n");
      appendText(w.title, sizeof w.title, &lines[size_t(i) * kTitleLineSize]);
    }
  }
  const int a = measureHeight(w.title) + gLineHeight;
  const int b = measureHeight("j") + gLineHeight;
  // An untitled window still gets a band for one line. A title taller than that line sets the band
  // itself, with the font's line gap added.
  w.band = a > b ? a + f.lineGap : b;
  // Half the band goes above and half below, which keeps the content height and moves it down.
  // With margin 5 and band 24, content from 100 to 150 ends up from 112 to 162. Clamping to the
  // screen edge can still shrink it.
  y0 -= w.band / 2;
  y1 += w.band / 2;
  if (y0 < 0) y0 = 0;
  if (y1 > H) y1 = H;

  // The screen under the window, whole, so that closing puts it back exactly.
  w.flags = flags;
  if (!(flags & kEdNoBackground)) {
    // With an active driver the picture is in the renderer, so for the first window it is fetched
    // into the software rows that are saved below.
    if (gWindowCount == 1 && gDriverActive) copyRendererToFrame();
    const size_t bytes = size_t(W) * size_t(gScreenBpp > 0 ? gScreenBpp / 8 : 0);
    const int rows = gScreenRows ? (H < gScreenRowCount ? H : gScreenRowCount) : 0;
    if (rows > 0 && bytes > 0) {
      // If memory runs out the window still opens; it merely has no saved pixels, and
      // paintWindowBackground then does nothing.
      w.background = new (std::nothrow) uint8_t[bytes * size_t(rows)];
      if (w.background) {
        for (int y = 0; y < rows; ++y) {
          if (gScreenRows[y])
            std::memcpy(w.background + bytes * size_t(y), gScreenRows[y], bytes);
          else
            std::memset(w.background + bytes * size_t(y), 0, bytes);
        }
        // The depth is kept so that pixels saved at another depth are not written back after a
        // mode change.
        w.backgroundBpp = gScreenBpp;
        w.bgWidth = W;
        w.bgHeight = rows;
      }
    }
  }

  // All of this must be saved before the two viewport calls below replace it; popWindow puts it
  // back.
  w.savedClip[0] = gClipLeft, w.savedClip[1] = gClipTop, w.savedClip[2] = gClipRight, w.savedClip[3] = gClipBottom;
  w.savedProjection[0] = gProjScaleX, w.savedProjection[1] = gProjCentreX, w.savedProjection[2] = gProjScaleY;
  w.savedProjection[3] = gProjCentreY, w.savedProjection[4] = gClipWidth, w.savedProjection[5] = gClipHeight;
  CMini3D::getViewport(&w.savedViewport[0], &w.savedViewport[1], &w.savedViewport[2], &w.savedViewport[3]);
  w.x0 = x0, w.y0 = y0, w.x1 = x1, w.y1 = y1;
  // The overlay covers the pixels before the viewport's right and bottom edges.
  CMini3D::setViewport(float(x0), float(y0), float(x1), float(y1));
  // These are the same inclusive edges that contentArea reports, so text is clipped to the
  // content.
  setViewport(x0 + m, y0 + v + w.band, x1 - m - 1, y1 - v - 1);
}

// Restores the drawing state and frees the saved pixels, but paints nothing; closeWindow is the
// call that also repairs the screen.
void CEditorTools::popWindow() {
  SWindow& w = topWindow("CEditorTools::popWindow() called but no window was opened!");
  CMini3D::setViewport(w.savedViewport[0], w.savedViewport[1], w.savedViewport[2], w.savedViewport[3]);
  setViewport(w.savedClip[0], w.savedClip[1], w.savedClip[2], w.savedClip[3]);
  // The projection values are written after both viewport calls, so the exact saved numbers stand
  // whatever those calls set.
  gProjScaleX = w.savedProjection[0], gProjCentreX = w.savedProjection[1], gProjScaleY = w.savedProjection[2];
  gProjCentreY = w.savedProjection[3], gClipWidth = w.savedProjection[4], gClipHeight = w.savedProjection[5];
  delete[] w.background;
  // Clearing the slot also drops the pointer that was just freed.
  w = SWindow();
  --gWindowCount;
}

void CEditorTools::paintWindowBackground() {
  const SWindow& w = topWindow("paintWindowBackground called but no window was opened!");
  if (!w.background || w.backgroundBpp != gScreenBpp || !gScreenRows) return;
  const size_t bytes = size_t(w.bgWidth) * size_t(gScreenBpp / 8);
  // The row table may have become shorter since the window opened, so the smaller count is used.
  const int rows = w.bgHeight < gScreenRowCount ? w.bgHeight : gScreenRowCount;
  for (int y = 0; y < rows; ++y)
    if (gScreenRows[y]) std::memcpy(gScreenRows[y], w.background + bytes * size_t(y), bytes);
}

// The order is fixed: the saved pixels go to the software rows, then to the renderer, and only
// then may popWindow free them.
void CEditorTools::closeWindow() {
  paintWindowBackground();
  if (gDriverActive) copyFrameToRenderer();
  popWindow();
}

void CEditorTools::paintWindow() {
  const SWindow& w = topWindow("CEditorTools::paintWindow() called but no window was opened!");
  CBitFont& f = font();
  // Restoring the whole saved screen first wipes the previous frame, including a mouse pointer
  // drawn outside the window.
  paintWindowBackground();
  const int m = marginX();
  outline(w.x0, w.y0, w.x1 - 1, w.y1 - 1, gEditorColours[kEdBorder]);
  // A window too small to have an inside gets its border only.
  if (w.x1 - 2 >= w.x0 + 1 && w.y1 - 2 >= w.y0 + 1)
    fill(w.x0 + 1, w.y0 + 1, w.x1 - 2, w.y1 - 2, gEditorColours[kEdWindowFill]);
  // The bottom and right edges are drawn again in the second border colour, over the outline.
  hline(w.x0, w.y1 - 1, w.x1 - 1, gEditorColours[kEdBorder2]);
  vline(w.x1 - 1, w.y0, w.y1 - 1, gEditorColours[kEdBorder2]);

  if (w.title[0]) {
    const int th = measureHeight(w.title), jh = measureHeight("j");
    const int h = th > jh ? th : jh;
    const int c = f.getHeight() - 1;
    const int ty = w.y0 + gLineHeight / 2;
    // The band leaves a quarter of c around the text. With c = 15, a title 16 high gets 15 * 5 / 4
    // = 18 pixels, and one 32 high gets 32 + 3 = 35.
    const int k = c * 5 / 4 < h ? h + c / 4 : c * 5 / 4;
    fill(w.x0 + m, ty - 1, w.x1 - m - 1, ty - 1 + k - 1, gEditorColours[kEdTitleBand]);
    // The title lies above the content area the text is clipped to.
    const int32_t clip[4] = {gClipLeft, gClipTop, gClipRight, gClipBottom};
    gClipLeft = w.x0, gClipTop = w.y0, gClipRight = w.x1 - 1, gClipBottom = w.y1 - 1;
    printBetween(w.x0, w.x1, ty, gEditorColours[kEdTitleText], w.title);
    gClipLeft = clip[0], gClipTop = clip[1], gClipRight = clip[2], gClipBottom = clip[3];
    hline(w.x0 + m, w.y0 + h + c, w.x1 - m - 1, gEditorColours[kEdBorder]);
    if (gEditorColours[kEdBorder] != gEditorColours[kEdBorder2])
      hline(w.x0 + m, w.y0 + h + c - 1, w.x1 - m - 1, gEditorColours[kEdBorder2]);
  }
  APIsetDirtyRect(w.x0, w.y0, w.x1 - w.x0, w.y1 - w.y0);
}

void CEditorTools::paintButtonSeparator(int rows) {
  const SWindow& w = topWindow("CEditorTools::paintWindow() called but no window was opened!");
  const int m = marginX(), v = marginY();
  // Leaves a margin below each row of buttons and one above the topmost. With y1 = 400, button
  // height 20 and margin 5, one row gives y = 370, while the buttons start at 375.
  const int y = w.y1 - rows * buttonHeight("Cancel") - v * (rows + 1);
  hline(w.x0 + m, y, w.x1 - m - 1, gEditorColours[kEdBorder]);
  if (gEditorColours[kEdBorder] != gEditorColours[kEdBorder2])
    hline(w.x0 + m, y - 1, w.x1 - m - 1, gEditorColours[kEdBorder2]);
}

// ---------------------------------------------------------------- boxes

void CEditorTools::showMessageWindow(const char* title, const char* message, uint32_t colour) {
  if (!message) message = "";
  if (!interactive()) {
    printBox(title, message);
    return;
  }
  font();
  const char* okLabel = "OK";
  const char* cancelLabel = "Cancel";
  const int bw = buttonWidth(cancelLabel), bh = buttonHeight(cancelLabel), v = marginY();
  int width = measureWidth(title);
  if (measureWidth(message) > width) width = measureWidth(message);
  if (bw > width) width = bw;
  // The widest of title, message and button decides, with two character cells to spare on each
  // side.
  width += 4 * gCellWidth;
  const int height = measureHeight(message) + 2 * gLineHeight + bh + 2 * v;
  openWindow(width, height, title, 0);
  int left, top, right, bottom;
  contentArea(&left, &top, &right, &bottom);
  CEdButton ok;
  // The 1 is added because right is inclusive. With left 100, right 299 and bw 60 the button spans
  // 170 to 229, leaving 70 pixels on both sides.
  const int bx = (left + right + 1 - bw) / 2;
  ok.place(bx, bottom - bh + 1, bx + bw - 1, bottom, okLabel);

  const int mask = setDialogKeyMask();
  clearKeyboard();
  for (;;) {
    // The key is only noticed here, not taken; clearKeyboard after the loop removes it so that it
    // does not reach the caller.
    if (isTypedKeyWaiting() || quitting()) break;
    if (ok.update()) break;
    beginFrame();
    paintWindow();
    paintButtonSeparator(1);
    // The message is centred in the space that remains above the button row.
    const int ty = (top + bottom - measureHeight(message) - (bh + 2 * v)) / 2;
    printBetween(left, right + 1, ty, colour, message);
    ok.draw(1);
    drawPointer();
    endFrame(true);
  }
  clearKeyboard();
  restoreKeyMask(mask);
  closeWindow();
}

void CEditorTools::messageBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = formatBox(format, args);
  va_end(args);
  showMessageWindow("Message", message.c_str(), gEditorColours[kEdMessageText]);
}

void CEditorTools::warningBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = formatBox(format, args);
  va_end(args);
  showMessageWindow("Warning", message.c_str(), gEditorColours[kEdWarningText]);
}

void CEditorTools::errorBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = formatBox(format, args);
  va_end(args);
  showMessageWindow("Error", message.c_str(), gEditorColours[kEdErrorText]);
}

// Draws a single frame and returns without waiting for anyone. closeWindow then writes the old
// pixels back but does not toggle the display.
void CEditorTools::showText(const char* title, const char* message, uint32_t colour) {
  if (!message) message = "";
  if (!interactive()) {
    printBox(title, message);
    return;
  }
  font();
  int width = measureWidth(title);
  if (measureWidth(message) > width) width = measureWidth(message);
  openWindow(width + 4 * gCellWidth, measureHeight(message) + gLineHeight, title, 0);
  int left, top, right, bottom;
  contentArea(&left, &top, &right, &bottom);
  beginFrame();
  paintWindow();
  printBetween(left, right + 1, (top + bottom - measureHeight(message)) / 2, colour, message);
  endFrame(true);
  closeWindow();
}

void CEditorTools::showStatus(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = formatBox(format, args);
  va_end(args);
  showText("Status", message.c_str(), gEditorColours[kEdStatusText]);
}

// Prints on the first content line of the window that is already open, such as one from
// openTitleWindow; without an open window contentArea raises a fatal error. The window itself is
// not repainted.
void CEditorTools::drawStatusLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = formatBox(format, args);
  va_end(args);
  int left, top;
  contentArea(&left, &top, nullptr, nullptr);
  beginFrame();
  print(left, top, gEditorColours[kEdProgressText], message.c_str());
  endFrame(false);
}

// The window stays open for drawStatusLine to write into, and the caller ends it with closeWindow.
void CEditorTools::openTitleWindow(const char* title) {
  font();
  openWindow(screenW() * 4 / 5, gLineHeight, title, 0);
}

// Shows one button per label and returns the chosen index, or -1 for Escape, a quit request or an
// empty list. A caret in a label marks the next character as its hot key. The carets are removed
// from the caller's own list.
int CEditorTools::chooseButton(const char* message, CStrList* labels, int vertical) {
  if (!labels || labels->getCount() == 0) return -1;
  font();
  const int n = labels->getCount();
  std::vector<int> hotKeys(size_t(n), 0);
  // All buttons share one width: that of the widest label, but at least that of "Cancel".
  int b = buttonWidth("Cancel");
  for (int i = 0; i < n; ++i) {
    std::string label = labels->get(i);
    const size_t caret = label.find('^');
    if (caret != std::string::npos) {
      // For example "Yes to ^All" becomes "Yes to All" with hot key A. A caret at the very end
      // sets no hot key.
      label.erase(caret, 1);
      if (caret < label.size()) hotKeys[size_t(i)] = uint8_t(label[caret]);
      labels->set(i, label.c_str());
    }
    if (buttonWidth(label.c_str()) > b) b = buttonWidth(label.c_str());
  }
  if (!interactive()) {
    std::string all = message ? message : "";
    for (int i = 0; i < n; ++i) all += formatString("%s[%s]", i ? " " : "\n", labels->get(i));
    printBox("Message", all.c_str());
    // With nobody to ask, the first label is the answer, so its place in the list matters:
    // askYesNo then answers yes.
    return 0;
  }

  const int m = marginX(), v = marginY(), bh = buttonHeight("Cancel");
  // Two buttons with b = 60 and m = 5 give 3 + 120 + 1 = 124 pixels: one from 0 to 59, the other
  // from 64 to 123.
  const int totalWidth = vertical ? b : (n - 1) * (m - 2) + n * b + 1;
  const int height = vertical ? (n - 1) * (v - 2) + n * bh : bh - 1;
  const int messageWidth = measureWidth(message);
  openWindow(messageWidth > totalWidth ? messageWidth : totalWidth, height, message, 0);
  int left, top, right, bottom;
  contentArea(&left, &top, &right, &bottom);
  std::vector<CEdButton> buttons(static_cast<size_t>(n));
  const int startX = (left + right + 1 - totalWidth) / 2;
  for (int i = 0; i < n; ++i) {
    CEdButton& button = buttons[size_t(i)];
    if (vertical) {
      const int y = top + (bh + v - 1) * i;
      button.place(startX, y, startX + b - 1, y + bh - 1, labels->get(i));
    } else {
      const int x = startX + (b + m - 1) * i;
      button.place(x, bottom - bh + 1, x + b - 1, bottom, labels->get(i));
    }
    button.hotKey = hotKeys[size_t(i)];
  }

  const int mask = setDialogKeyMask();
  clearKeyboard();
  int focus = 0;
  // The loop runs on -2 because -1 is already a real answer, the cancel.
  int result = -2;
  while (result == -2) {
    // Adding n - 1 steps backwards without going below zero: with three buttons, Shift+Tab on 0
    // leads to 2.
    if (gKey->wasPressed(kScanTab)) focus = gKey->isShiftDown() ? (focus + n - 1) % n : (focus + 1) % n;
    if (quitting()) {
      result = -1;
      break;
    }
    while (result == -2 && isTypedKeyWaiting()) {
      // Both sides are put in upper case, so hot keys work with or without Shift. They are tried
      // before Enter, which picks the focused button.
      const int c = std::toupper(takeTypedKey() & 0xFF);
      for (int i = 0; i < n && hotKeys[size_t(i)]; ++i)
        if (std::toupper(hotKeys[size_t(i)]) == c) {
          result = i;
          break;
        }
      if (result != -2) break;
      if (c == 13) result = focus;
      if (c == 27) result = -1;
    }
    if (result != -2) break;
    for (int i = 0; i < n; ++i) {
      if (buttons[size_t(i)].update()) result = i;
      // Pressing a button with the mouse also gives it the focus, even if the click is not
      // completed.
      if (buttons[size_t(i)].holdsMouse()) focus = i;
    }
    if (result != -2) break;
    beginFrame();
    paintWindow();
    for (int i = 0; i < n; ++i) buttons[size_t(i)].draw(i == focus);
    drawPointer();
    endFrame(true);
  }
  buttons.clear();
  restoreKeyMask(mask);
  clearKeyboard();
  closeWindow();
  return result;
}

int CEditorTools::askYesNo(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = formatBox(format, args);
  va_end(args);
  CStrList labels;
  labels.add("^Yes");
  labels.add("^No");
  // Only the Yes button gives 1; No, Escape and a quit request all give 0.
  return chooseButton(message.c_str(), &labels, 0) == 0 ? 1 : 0;
}

int CEditorTools::askYesNoAllCancel(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = formatBox(format, args);
  va_end(args);
  CStrList labels;
  labels.add("^Yes");
  labels.add("Yes to ^All");
  labels.add("^No");
  labels.add("^Cancel");
  // Translates button positions into the answers 1 for yes, 2 for yes to all and 0 for no. The
  // Cancel button, Escape and quitting share -1.
  switch (chooseButton(message.c_str(), &labels, 0)) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 0;
    default: return -1;
  }
}

// ---------------------------------------------------------------- mouse pointer

void CEditorTools::setMousePointerType(int type, int height, int width) {
  if (type == kEdPointerCross || type == kEdPointerDiagonal) {
    if (height <= 0) height = 11;
    // The default width is corrected for a 4:3 display, so the pointer looks as wide as it is
    // high. Height 11 gives 11 at 640 by 480, but 13 at 320 by 200.
    if (width <= 0) width = screenH() > 0 ? height * screenW() * 3 / screenH() / 4 : height;
    if (height % 2 == 0) ++height;
  } else if (type == kEdPointerIBeam) {
    if (height <= 0) height = 11;
    if (width <= 0) width = height / 2;
  } else {
    FATAL_ERROR("CEditorTools::setMousePointerType - invalid type!");
  }
  // Odd sizes give the pointer a middle pixel, which lies exactly on the mouse position.
  if (width % 2 == 0) ++width;
  gPointerType = type;
  gPointerHeight = height;
  gPointerWidth = width;
}

int CEditorTools::getMousePointerType() { return gPointerType; }

void CEditorTools::drawPointer() {
  static const uint32_t kColours[4] = {0xFF000000, 0xFFFFFFFF, 0xFF00FF00, 0xFFFF00FF};
  // Bits 16 and 17 of the tick count pick the colour, so it changes every 65536 ticks and the
  // pointer stays visible on most backgrounds.
  const uint32_t colour = kColours[(uint32_t(getTicks()) >> 16) & 3];
  float saved[4];
  CMini3D::getViewport(&saved[0], &saved[1], &saved[2], &saved[3]);
  // An open window limits the viewport to itself, so the whole screen is set while the pointer is
  // drawn and the old viewport is restored afterwards.
  CMini3D::setViewport(0.0f, 0.0f, float(screenW()), float(screenH()));
  CMini3D::setColorARGB(colour);
  const int x = gMouseX, y = gMouseY;
  switch (gPointerType) {
    case kEdPointerCross:
      CMini3D::drawPixel(x, y);
      // Width 9 draws four pixels on either side of the centre, nine in all.
      for (int i = 1; i <= gPointerWidth / 2; ++i) CMini3D::drawPixel(x - i, y), CMini3D::drawPixel(x + i, y);
      for (int i = 1; i <= gPointerHeight / 2; ++i) CMini3D::drawPixel(x, y - i), CMini3D::drawPixel(x, y + i);
      break;
    case kEdPointerIBeam: {
      // With height 11 the ends lie at y - 5 and y + 5. The stem fills only the rows between them,
      // and the end strokes leave out the stem's column.
      const int top = y - gPointerHeight / 2, bottom = top + gPointerHeight - 1;
      for (int row = top + 1; row <= bottom - 1; ++row) CMini3D::drawPixel(x, row);
      for (int i = 1; i <= gPointerWidth / 2; ++i) {
        CMini3D::drawPixel(x - i, top), CMini3D::drawPixel(x + i, top);
        CMini3D::drawPixel(x - i, bottom), CMini3D::drawPixel(x + i, bottom);
      }
      break;
    }
    case kEdPointerDiagonal:
      CMini3D::drawPixel(x, y);
      // Both diagonals take their length from the width; the height plays no part here.
      for (int i = 1; i <= gPointerWidth / 2; ++i) {
        CMini3D::drawPixel(x - i, y - i), CMini3D::drawPixel(x + i, y - i);
        CMini3D::drawPixel(x - i, y + i), CMini3D::drawPixel(x + i, y + i);
      }
      break;
    default:
      FATAL_ERROR("CEditorTools::setMousePointerType - invalid type!");
  }
  CMini3D::setViewport(saved[0], saved[1], saved[2], saved[3]);
}

// ---------------------------------------------------------------- clipboard

int CEditorTools::setClipboardText(const char* text) {
  if (!text) text = "";
  gClipboardCopy = text;
  // 0 when the system clipboard did not take the text (no window system yet).
  if (!plat::setClipboardText(text)) return 0;
  return int(gClipboardCopy.size()) + 1;
}

const char* CEditorTools::getClipboardText() {
  std::string text;
  if (plat::getClipboardText(text)) gClipboardCopy = text;
  // The pointer refers to the shared copy and may become invalid at the next clipboard call, so
  // callers that keep the text must copy it, as CInputString::paste does.
  return gClipboardCopy.c_str();
}

// ---------------------------------------------------------------- other

void CEditorTools::setAcceleration(int on) {
  gAcceleration = on;
  if (gEdFont) gEdFont->setAcceleration(on);
}

int CEditorTools::getAcceleration() { return gAcceleration; }

void CEditorTools::getHeapReport(char* buffer, size_t size) {
  std::vector<SHeapBlock> blocks;
  const int code = walkHeap(blocks);
  int used = 0;
  double total = 0.0, largest = 0.0;
  for (const SHeapBlock& b : blocks) {
    // Free blocks count towards none of the three figures.
    if (!b.used) continue;
    ++used;
    total += double(b.size);
    if (double(b.size) > largest) largest = double(b.size);
  }
  // A walk that reached the end without a used block also counts as empty. Any code other than the
  // empty and end ones is reported as corruption. Used blocks of 2048 and 1024 bytes read "Blocks:
  // 2 Total: 3.0k Max: 2.0k".
  if (code == kHeapEmpty || (code == kHeapEnd && used == 0))
    formatText(buffer, size, "Heap is empty.");
  else if (code == kHeapEnd)
    formatText(buffer, size, "Blocks: %d Total: %.1fk Max: %.1fk", used, total / 1024.0, largest / 1024.0);
  else
    formatText(buffer, size, "Memory corruption detected!");
}

// Shows what has been drawn without the dirty rectangle, widget step and frame hook of endFrame.
void CEditorTools::present() {
  flushAllFonts();
  CMini3D::toggle();
}

void CEditorTools::drawDottedRect(int x0, int y0, int x1, int y1, int dash) {
  // A dash of 0 would make the remainder below divide by zero.
  if (dash < 1) dash = 1;
  int counter = 1;
  walkBoxBorder(x0, y0, x1, y1, [&](int x, int y) {
    // The counter runs on around the whole border, so the pattern does not restart at corners.
    // With dash 3, steps 1 and 2 are drawn, 3 to 5 are left out and 6 to 8 are drawn.
    if (counter % (2 * dash) < dash) CMini3D::drawPixel(x, y);
    ++counter;
  });
}

// ---------------------------------------------------------------- 3D markers

namespace {

SLitVertex litVertex(const CVector& p, uint32_t colour) {
  SLitVertex v{};
  v.x = p.x, v.y = p.y, v.z = p.z;
  v.color = colour;
  return v;
}

void line3D(const CVector& a, const CVector& b, uint32_t colour) {
  const SLitVertex ends[2] = {litVertex(a, colour), litVertex(b, colour)};
  CMini3D::lineListD3DL(ends, 2);
}

// The screen position of a point of the current object; false when clipped.
bool projected(const CVector& point, int* x, int* y) {
  STLVertex work{};
  CMini3D::projectPoint(point, work);
  // A clipped point leaves x and y untouched, and the callers pass uninitialised ones, so the
  // result must be checked before they are used.
  if (work.unused16 != 0) return false;
  *x = int(work.sx);
  *y = int(work.sy);
  return true;
}

// The corner number holds one bit per axis, 1 for x, 2 for y and 4 for z, and a set bit takes the
// maximum. Corner 5 thus has the maximum x and z but the minimum y.
CVector corner(const CVector& minimum, const CVector& maximum, int bits) {
  return CVector(bits & 1 ? maximum.x : minimum.x, bits & 2 ? maximum.y : minimum.y, bits & 4 ? maximum.z : minimum.z);
}

}  // namespace

void CEditorTools::drawAxes(float length) {
  static const char* const kNames[3] = {"X", "Y", "Z"};
  static const uint32_t kColours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (int axis = 0; axis < 3; ++axis) {
    CVector end;
    end[axis] = length;
    line3D(CVector(), end, kColours[axis]);
    int x, y;
    // Testing gEdFont first lets the axes be drawn without labels when no font is set, since print
    // would otherwise end in the fatal error of font().
    if (gEdFont && projected(end, &x, &y)) print(x, y, gEditorColours[kEdAxisLabels], kNames[axis]);
  }
}

void CEditorTools::drawAxesAt(const CVector& position, const CVector& angles, float length) {
  // The push must be matched by popMatrix, or the rotation would also apply to whatever is drawn
  // next.
  CMini3D::pushRotation(angles, position);
  drawAxes(length);
  CMini3D::popMatrix();
}

// Draws only the first fifth of the way: from (0, 0, 0) towards (10, 0, 0) the line ends at (2, 0,
// 0).
void CEditorTools::drawLineToward(const CVector& from, const CVector& to, uint32_t colour) {
  line3D(from, from * 0.8f + to * 0.2f, colour);
}

void CEditorTools::drawBoxCorners(const CVector& minimum, const CVector& maximum, float length, uint32_t colour) {
  for (int c = 0; c < 8; ++c) {
    const CVector p = corner(minimum, maximum, c);
    for (int axis = 0; axis < 3; ++axis) {
      CVector q = p;
      // Finds the opposite corner along this axis, so the stroke follows the box edge inwards.
      // From 0 to 10 with length 2, the strokes run from 0 to 2 and from 10 to 8. Comparing the
      // values keeps this right even if minimum and maximum are swapped.
      const float toward = (c >> axis) & 1 ? minimum[axis] : maximum[axis];
      q[axis] += toward > p[axis] ? length : -length;
      line3D(p, q, colour);
    }
  }
}

namespace {

// The twelve edges of a box: pairs of corners differing in one bit.
template <typename Colour>
void boxEdges(const CVector& minimum, const CVector& maximum, Colour colourOf) {
  for (int c = 0; c < 8; ++c)
    for (int bit = 1; bit < 8; bit <<= 1) {
      // Each edge is met from both of its corners; taking it only from the one with the bit clear
      // leaves 12 of the 24 pairs.
      if (c & bit) continue;
      const SLitVertex ends[2] = {litVertex(corner(minimum, maximum, c), colourOf(c)),
                                  litVertex(corner(minimum, maximum, c | bit), colourOf(c | bit))};
      CMini3D::lineListD3DL(ends, 2);
    }
}

}  // namespace

void CEditorTools::drawBox3D(const CVector& minimum, const CVector& maximum, uint32_t colour) {
  boxEdges(minimum, maximum, [colour](int) { return colour; });
}

void CEditorTools::drawShadedBox3D(const CVector& minimum, const CVector& maximum, int low, int high, float opacity) {
  // An opacity of 0.5 becomes 127 and 1.0 becomes 255. Values above 1 wrap round instead of
  // saturating, so callers should stay between 0 and 1.
  const uint32_t alpha = uint32_t(int(opacity * 255.0f) & 255) << 24;
  boxEdges(minimum, maximum, [&](int c) {
    // Red follows x, green y and blue z: corner 0 has low in all three and corner 7 has high. The
    // colour callback gets the corner number, so an edge can have different colours at its ends.
    const uint32_t r = uint32_t((c & 1 ? high : low) & 255), g = uint32_t((c & 2 ? high : low) & 255),
                   b = uint32_t((c & 4 ? high : low) & 255);
    return alpha | r << 16 | g << 8 | b;
  });
}

void CEditorTools::drawMarker(int x, int y, int radius, uint32_t colour) {
  CMini3D::setColorARGB(colour);
  if (radius <= 0) {
    CMini3D::drawPixel(x, y);
    return;
  }
  // Walks the four sides of a diamond at once, each starting at a different tip, so no pixel is
  // drawn twice. Radius 2 gives the four tips and four pixels between them, eight in all.
  for (int i = 0; i < radius; ++i) {
    CMini3D::drawPixel(x - radius + i, y - i);
    CMini3D::drawPixel(x + i, y - radius + i);
    CMini3D::drawPixel(x + radius - i, y + i);
    CMini3D::drawPixel(x - i, y + radius - i);
  }
}

// The radius is in screen pixels, so the marker keeps its size at any distance. A clipped point
// draws nothing.
void CEditorTools::drawMarker3D(const CVector& point, int radius, uint32_t colour) {
  int x, y;
  if (projected(point, &x, &y)) drawMarker(x, y, radius, colour);
}

// ---------------------------------------------------------------- helpers

bool isNavKeyPressed(int scanCode) {
  const int grey = gKey->wasPressed(scanCode + 256);
  const int pad = gKey->wasPressed(scanCode);
  return grey || (pad && !gKey->isNumLockOn());
}

// Copies the part before the first tab into out, cut to fit, and returns the rest, or null when
// there is no tab. With outSize 2, "ab\tcd" stores "a" but still returns "cd". A tab at the end
// returns an empty string, not null, so a loop over columns sees the last empty one.
const char* splitAtTab(const char* line, char* out, size_t outSize) {
  if (!line) line = "";
  const char* tab = std::strchr(line, '\t');
  const size_t length = tab ? size_t(tab - line) : std::strlen(line);
  if (out && outSize) {
    const size_t n = length < outSize - 1 ? length : outSize - 1;
    std::memcpy(out, line, n);
    out[n] = 0;
  }
  return tab ? tab + 1 : nullptr;
}
