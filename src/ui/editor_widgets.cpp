/*
 * Runs and draws the push buttons, scroll bars and check boxes of the dialogs, which a dialog's
 * loop updates and paints once a frame. The widgets share one mouse capture, gCaptured: a widget
 * takes it only while it is null and keeps it until the button is released or it lets go itself,
 * so two widgets never react to one press. Placement comes first, since hit tests, thumb and
 * drawing use the stored rectangle. Once a frame's widgets are updated, endWidgetFrame records the
 * button state from which the next frame tells a new press from a held one.
 */
#include "ui/editor_widgets.h"

#include <cctype>
#include <cstring>

#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "ui/bit_font.h"
#include "ui/editor_tools.h"
#include "ui/editor_tools_internal.h"

using namespace edtools;

namespace {

constexpr int32_t kRepeatDelay = 294912;  // 0.25 s before the first repeat
// Both delays are in clock units of 1179648 a second: a quarter is 294912, and a thirtieth is
// 39321.6, cut to 39321.
constexpr int32_t kRepeatRate = 39321;    // then one step every 1/30 s

// What the scroll bar holding the mouse is doing.
enum : int { kDragThumb = 0, kBackArrow = 1, kForwardArrow = 2, kPageBack = 3, kPageForward = 4 };

// One record serves all scroll bars because only one can hold the mouse. It means something only
// to the bar that gCaptured points to.
struct SScrollPress {
  int x = 0, y = 0;            // where the press was
  int position = 0;            // the bar's position then
  int thumbStart = 0;          // and its thumb
  int mode = kDragThumb;
  int32_t nextRepeat = 0;      // clock reading of the next auto-repeat
};
SScrollPress gPress;

bool mouseInside(int x0, int y0, int x1, int y1) {
  return gMouseX >= x0 && gMouseX < x1 && gMouseY >= y0 && gMouseY < y1;
}

}  // namespace

// ---------------------------------------------------------------- drawing

void drawBevel(int x0, int y0, int x1, int y1, int sunken) {
  // Sunken swaps the two edge colours. The dark edges come last and so own the top-right and
  // bottom-left corners. The face needs at least three pixels each way, or its inclusive rectangle
  // would be inverted.
  const uint32_t light = gEditorColours[sunken ? kEdBevelDark : kEdBevelLight];
  const uint32_t dark = gEditorColours[sunken ? kEdBevelLight : kEdBevelDark];
  hline(x0, y0, x1 - 1, light);
  vline(x0, y0, y1 - 1, light);
  hline(x0, y1 - 1, x1 - 1, dark);
  vline(x1 - 1, y0, y1 - 1, dark);
  if (x1 - 2 >= x0 + 1 && y1 - 2 >= y0 + 1) fill(x0 + 1, y0 + 1, x1 - 2, y1 - 2, gEditorColours[kEdBevelFace]);
}

// Directions 0 to 3 point up, down, left and right. The triangle grows from its tip by one pixel
// on each side per line. In a 15 by 15 box at 0 with direction 0, b is 5 and cx is 7, so rows 6 to
// 10 are 1, 3, 5, 7 and 9 pixels wide. The offset shifts it along with a pressed box.
void drawArrow(int x0, int y0, int x1, int y1, int offset, int direction) {
  const int a = (x1 - x0) / 3, b = (y1 - y0) / 3;
  const int cx = offset + (x0 + x1 - 1) / 2, cy = offset + (y0 + y1 - 1) / 2;
  const uint32_t colour = gEditorColours[kEdArrow];
  switch (direction) {
    case 0:
      for (int j = 0; j < b; ++j) hline(cx - j, offset + y0 + b + 1 + j, cx + j, colour);
      break;
    case 1:
      for (int j = 0; j < b; ++j) hline(cx - j, offset + y1 - b - 2 - j, cx + j, colour);
      break;
    case 2:
      for (int j = 0; j < a; ++j) vline(offset + x0 + a + 1 + j, cy - j, cy + j, colour);
      break;
    default:
      for (int j = 0; j < a; ++j) vline(offset + x1 - a - 2 - j, cy - j, cy + j, colour);
      break;
  }
}

int buttonWidth(const char* label) { return measureWidth(label) + screenW() / 40; }

int buttonHeight(const char* label) {
  // A null or empty label still gives a button of full text height.
  const int h = label && *label ? measureHeight(label) : font().maxHeight;
  return h + screenH() / 80;
}

int scrollBarWidth() { return screenW() / 48; }

// Converts the bar's thickness from horizontal to vertical pixels for a 4:3 picture. The divisions
// truncate in turn: at 640 by 480, 13 becomes 9, then 36 / 3 = 12.
int scrollBarHeight() {
  const int w = screenW();
  return w > 0 ? (w / 48) * screenH() / w * 4 / 3 : 0;
}

void endWidgetFrame() { gLeftWasDown = leftDown() ? 1 : 0; }

// ---------------------------------------------------------------- CEdButton

CEdButton::CEdButton() = default;

// A destroyed widget must give up the mouse, or the stale pointer would keep every other widget
// from taking it.
CEdButton::~CEdButton() {
  if (gCaptured == this) gCaptured = nullptr;
}

bool CEdButton::holdsMouse() const { return gCaptured == this; }

// Right and bottom come in inclusive and are stored exclusive, as the hit test and drawBevel
// expect.
void CEdButton::place(int left, int top, int right, int bottom, const char* text) {
  copyText(label, sizeof label, text);
  x0 = left;
  y0 = top;
  x1 = right + 1;
  y1 = bottom + 1;
}

void CEdButton::placeAuto(int x, int y, const char* text) {
  place(x, y, x + buttonWidth(text) - 1, y + buttonHeight(text) - 1, text);
}

// Returns 1 in the one frame where the button is released over the widget. Dragging off shows it
// raised but keeps the capture, so coming back presses it again and releasing outside cancels.
// Only a fresh press starts this; a held button dragged on does nothing.
int CEdButton::update() {
  const bool hover = !disabled && mouseInside(x0, y0, x1, y1);
  if (gCaptured == this) {
    pressed = hover ? 1 : 0;
    if (!leftDown()) {
      gCaptured = nullptr;
      pressed = 0;
      return hover ? 1 : 0;
    }
    return 0;
  }
  if (!gCaptured && leftPressedNow() && hover) {
    gCaptured = this;
    pressed = 1;
  }
  return 0;
}

void CEdButton::draw(int focused) {
  CBitFont& f = font();
  drawBevel(x0, y0, x1, y1, pressed);
  const int tx = (x0 + x1 - measureWidth(label)) / 2 + pressed;
  const int ty = (y0 + y1 - measureHeight(label) - f.getCharYOffset('A')) / 2 + pressed;
  print(tx, ty, gEditorColours[kEdButtonText], label);
  if (focused) {
    CMini3D::setColorARGB(gEditorColours[kEdButtonText]);
    CEditorTools::drawDottedRect(x0 + 3, y0 + 3, x1 - 5, y1 - 4, 1);
  }
  // Values outside a byte are not looked up, which also keeps toupper within its valid range. Only
  // the first match in the label is underlined, whatever its case.
  if (hotKey <= 0 || hotKey > 255) return;
  const int key = std::toupper(hotKey);
  int at = -1;
  for (int i = 0; label[i]; ++i)
    if (std::toupper(uint8_t(label[i])) == key) {
      at = i;
      break;
    }
  if (at < 0) return;
  int ux = tx;
  // The underline starts after the measured text before the hot key. For V in "Save", at is 2, and
  // a size of 3 holds "Sa" and the terminator.
  if (uint8_t(label[0]) != key) {
    char before[200];
    copyText(before, size_t(at) + 1 <= sizeof before ? size_t(at) + 1 : sizeof before, label);
    ux = tx + measureWidth(before) + f.charSpacing;
  }
  const int uy = ty + f.getCharHeight('A') + 1;
  const int length = f.getCharWidth(uint8_t(label[at]));
  if (length > 0) hline(ux, uy, ux + length - 1, gEditorColours[kEdButtonText]);
}

// ---------------------------------------------------------------- CEdScrollBar

CEdScrollBar::CEdScrollBar() = default;

CEdScrollBar::~CEdScrollBar() {
  if (gCaptured == this) gCaptured = nullptr;
}

bool CEdScrollBar::holdsMouse() const { return gCaptured == this; }

void CEdScrollBar::setPosition(int left, int top, int right, int bottom) {
  x0 = left;
  y0 = top;
  x1 = right + 1;
  y1 = bottom + 1;
  // A square bar counts as vertical.
  horizontal = (y1 - y0) < (x1 - x0) ? 1 : 0;
  // The arrow boxes are squares of the bar's thickness at either end.
  if (horizontal) {
    trackStart = x0 + (y1 - y0);
    trackEnd = right - (bottom - top) + 1;
  } else {
    trackStart = y0 + (x1 - x0);
    trackEnd = bottom - (right - left) + 1;
  }
  if (x1 - x0 <= 3 || y1 - y0 <= 3 || trackEnd - trackStart <= 3)
    FATAL_ERROR("CEdScrollBar::setPosition - invalid dimensions.");
  computeThumb();
}

// Thumb size is to track length as page is to total, but at least the bar's thickness so that it
// can be grabbed. With a track of 200, total 100, page 25 and position 30, the size is 50 and the
// offset 150 * 30 / 75 = 60. The early return for content that fits also prevents a division by
// zero.
void CEdScrollBar::computeThumb() {
  if (page >= total || total <= 0) {
    thumbStart = trackStart;
    thumbEnd = trackEnd;
    return;
  }
  const int length = trackEnd - trackStart;
  if (length <= 0) FATAL_ERROR("CEdScrollBar::computeThumb - invalid dimensions");
  const int thickness = horizontal ? y1 - y0 : x1 - x0;
  int size = int(int64_t(page) * length / total);
  if (size < thickness) size = thickness;
  if (size > length) size = length;
  thumbStart = trackStart + int(int64_t(length - size) * position / (total - page));
  if (thumbStart < trackStart) thumbStart = trackStart;
  thumbEnd = thumbStart + size;
  if (thumbEnd > trackEnd) {
    thumbEnd = trackEnd;
    thumbStart = trackEnd - size;
    if (thumbStart < trackStart) thumbStart = trackStart;
  }
}

// The upper limit goes first: with total 3 and page 10 it gives -7, which the second test lifts to
// 0.
void CEdScrollBar::clampPosition() {
  if (position > total - page) position = total - page;
  if (position < 0) position = 0;
}

// An empty list yields 0, which is then no valid item.
int CEdScrollBar::clampIndex(int index) const {
  if (index > total - 1) index = total - 1;
  if (index < 0) index = 0;
  return index;
}

// Scrolls just far enough to show the index: with page 10 and position 0, index 12 gives position
// 3, showing 3 to 12.
void CEdScrollBar::scrollTo(int index) {
  if (index - page >= position) position = index - page + 1;
  if (index < position) position = index;
  clampPosition();
}

// Keeps selection and view together both ways. The index first pulls the view to itself, then
// update lets the mouse scroll, and an index left outside the page moves to its nearest edge. If
// the mouse takes the position to 20, index 12 becomes 20.
int CEdScrollBar::followIndex(int index) {
  index = clampIndex(index);
  scrollTo(index);
  update();
  if (index < position) index = position;
  if (index > position + page - 1) index = position + page - 1;
  return clampIndex(index);
}

void CEdScrollBar::update() {
  const int c = horizontal ? gMouseX : gMouseY;
  const int now = getTicks();
  if (gCaptured != this) {
    // A held button dragged onto the bar takes it as well as a fresh press.
    if (gCaptured || !leftDown() || !mouseInside(x0, y0, x1, y1)) {
      clampPosition();
      computeThumb();
      return;
    }
    gCaptured = this;
    gPress.x = gMouseX;
    gPress.y = gMouseY;
    gPress.position = position;
    // Saved before the press moves anything, because a drag is measured from this state.
    gPress.thumbStart = thumbStart;
    if (c < trackStart) {
      gPress.mode = kBackArrow;
      position -= step;
    } else if (c >= trackEnd) {
      gPress.mode = kForwardArrow;
      position += step;
    } else if (c < thumbStart) {
      gPress.mode = kPageBack;
      position -= page;
    } else if (c < thumbEnd) {
      gPress.mode = kDragThumb;
    } else {
      gPress.mode = kPageForward;
      position += page;
    }
    gPress.nextRepeat = now + kRepeatDelay;
    clampPosition();
    computeThumb();
  }

  if (!leftDown()) {
    gCaptured = nullptr;
  } else if (gPress.mode != kDragThumb) {
    if (int32_t(now - gPress.nextRepeat) >= 0) {
      // Counting from now gives at most one step per update, so a slow frame causes no burst of
      // steps.
      gPress.nextRepeat = now + kRepeatRate;
      switch (gPress.mode) {
        case kBackArrow: position -= step; break;
        case kForwardArrow: position += step; break;
        case kPageBack:
          // Paging ends once the thumb reaches the pointer. As a held button can take the bar
          // again, the next update starts a new press there, which becomes a drag if the pointer
          // is on the thumb.
          if (thumbStart <= c)
            gCaptured = nullptr;
          else
            position -= page;
          break;
        default:
          if (thumbEnd >= c)
            gCaptured = nullptr;
          else
            position += page;
          break;
      }
    }
    // Pins the pointer to the press point while an arrow or page press repeats, so it cannot slide
    // onto another part of the bar.
    if (gCaptured == this) setMousePosition(gPress.x, gPress.y);
  } else {
    // The thumb follows the pointer, which is kept where the thumb can go.
    const int length = thumbEnd - thumbStart;
    const int pressC = horizontal ? gPress.x : gPress.y;
    // Measuring from the press, not from the last frame, keeps rounding errors from adding up.
    int start = gPress.thumbStart + (c - pressC);
    if (start > trackEnd - length) start = trackEnd - length;
    if (start < trackStart) start = trackStart;
    // The pointer stays on the limited point of the bar's axis and at the
    // press point across it.
    const int limited = pressC + (start - gPress.thumbStart);
    const int wantX = horizontal ? limited : gPress.x, wantY = horizontal ? gPress.y : limited;
    if (wantX != gMouseX || wantY != gMouseY) setMousePosition(wantX, wantY);
    const int room = (trackEnd - trackStart) - length;
    // The ends are set exactly, and an unmoved thumb restores the position at the press, because
    // one pixel can stand for many positions. With room 90 and 900 positions, 305 puts the thumb
    // at 30, which would convert back to 300, so a mere click would scroll.
    if (start <= trackStart)
      position = 0;
    else if (start >= trackEnd - length)
      position = total - page;
    else if (start == gPress.thumbStart)
      position = gPress.position;
    else if (room > 0)
      position = int(int64_t(start - trackStart) * (total - page) / room);
  }
  clampPosition();
  computeThumb();
}

void CEdScrollBar::draw() {
  outline(x0, y0, x1 - 1, y1 - 1, gEditorColours[kEdScrollOutline]);
  if (x1 - 2 >= x0 + 1 && y1 - 2 >= y0 + 1) fill(x0 + 1, y0 + 1, x1 - 2, y1 - 2, gEditorColours[kEdScrollTrack]);
  // The mode in gPress may belong to another bar, so it counts only while this one holds the
  // mouse.
  const bool held = gCaptured == this;
  const int dragging = held && gPress.mode == kDragThumb;
  const int backDown = held && gPress.mode == kBackArrow;
  const int forwardDown = held && gPress.mode == kForwardArrow;
  if (horizontal) {
    const int t = y1 - y0;
    drawBevel(thumbStart, y0, thumbEnd, y1, dragging);
    drawBevel(x0, y0, x0 + t, y1, backDown);
    drawArrow(x0, y0, x0 + t, y1, backDown, 2);
    drawBevel(x1 - t, y0, x1, y1, forwardDown);
    drawArrow(x1 - t, y0, x1, y1, forwardDown, 3);
  } else {
    const int t = x1 - x0;
    drawBevel(x0, thumbStart, x1, thumbEnd, dragging);
    drawBevel(x0, y0, x1, y0 + t, backDown);
    drawArrow(x0, y0, x1, y0 + t, backDown, 0);
    drawBevel(x0, y1 - t, x1, y1, forwardDown);
    drawArrow(x0, y1 - t, x1, y1, forwardDown, 1);
  }
}

// ---------------------------------------------------------------- CEdCheckBox

CEdCheckBox::CEdCheckBox() = default;

CEdCheckBox::~CEdCheckBox() {
  if (gCaptured == this) gCaptured = nullptr;
}

// The box is 7/8 of the line high, with its width corrected to look square in a 4:3 picture: a
// height of 14 gives a width of 14 at 640 by 480 and 18 at 1280 by 720.
int CEdCheckBox::boxWidth() const {
  const int s = (bottom - y) * 7 / 8;
  const int h = screenH();
  return h > 0 ? s * screenW() * 3 / 4 / h : s;
}

void CEdCheckBox::place(int left, int top, const char* text) {
  copyText(label, sizeof label, text);
  x = left;
  y = top;
  // Called for its side effect of refreshing gLineHeight. The bottom must then be set before
  // boxWidth, which derives the box from it.
  font();
  bottom = top + gLineHeight;
  const int box = boxWidth();
  right = x + box + box / 2 + measureWidth(label);
}

int CEdCheckBox::update() {
  const bool hover = !disabled && mouseInside(x, y, right, bottom);
  if (gCaptured == this) {
    pressed = hover ? 1 : 0;
    if (leftDown()) return 0;
    gCaptured = nullptr;
    pressed = 0;
    if (!hover) return 0;
    // Type 1 cycles through 0, 1, 2 and back to 0; other types switch between 0 and 1. The label
    // is part of the clickable area.
    state = type == 1 ? (state + 1) % 3 : (state ? 0 : 1);
    return 1;
  }
  if (!gCaptured && leftPressedNow() && hover) {
    gCaptured = this;
    pressed = 1;
  }
  return 0;
}

void CEdCheckBox::draw() {
  const int s = (bottom - y) * 7 / 8;
  const int box = boxWidth();
  const int top = y + ((bottom - y) - s) / 2;
  drawBevel(x, top, x + box, top + s, pressed);
  if (state == 1) {
    CMini3D::setColorARGB(colour);
    // The box's right and bottom edges are exclusive, so subtracting 3 leaves the same two-pixel
    // gap as adding 2 at the left and top.
    CMini3D::drawLine(x + 2, top + 2, x + box - 3, top + s - 3);
    CMini3D::drawLine(x + box - 3, top + 2, x + 2, top + s - 3);
  }
  const int ty = y + ((bottom - y) - measureHeight(label)) / 2;
  print(x + box + box / 2, ty, colour, label);
}
