/*
 * Draws a button, a label, a text field, a scroll bar and a slider as flat rectangles with
 * main-font text, and handles keys and pointer for the field and the slider. In the text field,
 * update() brings the focus, the editing flag and the virtual keyboard's attached field into
 * agreement, and onKey() passes keys to that keyboard, starts editing or edits. wrapLines() gives
 * the cursor keys and the multi-line drawing the same line breaks. firstVisible and lastVisible
 * keep the scroll position between draws, counted in characters for a single-line field and in
 * wrapped lines for a multi-line one.
 */
#include "ui/widgets_3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "ui/base_ui.h"
#include "ui/bit_font.h"
#include "ui/desktop.h"
#include "ui/key_state.h"
#include "ui/overlay_rect.h"
#include "ui/virtual_keyboard.h"

namespace {

constexpr uint32_t kPanelColour = 0xA5325181;
constexpr uint32_t kSelectionColour = 0x7F91B4C8;
constexpr uint32_t kCaretColour = 0x7FFFFFFF;

CBitFont* mainFont() { return gBaseUI ? gBaseUI->mainFont : nullptr; }

int fontHeight() { return CBaseUI::fontHeight(mainFont()); }

// Width in the main font of n characters of a text.
int prefixWidth(const char* text, int n) {
  const CBitFont* font = mainFont();
  if (!font || n <= 0) return 0;
  char part[kTextFieldSize + 1];
  // The buffer has one place more than this limit, so the terminator at part[n] still fits when n
  // is cut.
  if (n > kTextFieldSize) n = kTextFieldSize;
  std::memcpy(part, text, size_t(n));
  part[n] = 0;
  return font->getTextWidth(part);
}

// x1 and y1 are the last column and row filled, so callers pass px + w - 1; drawOverlayRect is
// given px + w instead.
void fillArgb(int x0, int y0, int x1, int y1, uint32_t colour) {
  CMini3D::setColorARGB(colour);
  CMini3D::fillRect(x0, y0, x1, y1);
}

// The text in the main font, colour and shadow set by the caller.
void drawUiText(const char* text, int x, int y, int alignment) {
  if (!gBaseUI) return;
  if (alignment == 1)
    gBaseUI->drawTextRight(text, x, y, 1.0f);
  else if (alignment == 2)
    gBaseUI->drawTextCentered(text, x, y, 1.0f);
  else
    gBaseUI->drawText(text, x, y, 1.0f);
}

// A pulse that grows with the frame time once per frame, shared by all buttons;
// it wraps after nine hours or so, which the fold below does not notice.
uint32_t gPulse = 0;
uint32_t gPulseFrame = ~0u;

// Folds the pulse into a triangle wave between 70 and 170: the shifted pulse counts 0 to 511, and
// counts from 256 on run back down. A pulse of 40000 gives 312, folded to 200, then 200 * 100 /
// 255 = 78 and a level of 148. A cycle is 65536 units, which divides the 32-bit range exactly, so
// the wrap lands on the start of a cycle.
int pulseLevel() {
  if (gPulseFrame != gFrameNumber) {
    gPulseFrame = gFrameNumber;
    gPulse += uint32_t(gFrameTime);
  }
  int f = (gPulse >> 7) & 511;
  if (f >= 256) f = 512 - f;
  return f * 100 / 255 + 70;
}

}  // namespace

// x1 and y1 lie one past the box. The bottom and right edges are drawn after the top and left ones
// and so own the two corners they share. A box from 0,0 to 10,10 has its edges on rows and columns
// 0 and 9 and its face on 1 to 8.
void drawBevelBox(int x0, int y0, int x1, int y1, int pressed) {
  const uint32_t light = pressed ? 0xFF404040 : 0xFFC0C0C0, dark = pressed ? 0xFFC0C0C0 : 0xFF404040;
  // Each piece covers a..b inclusive: a box of no length or width leaves the
  // pieces that run along that side empty.
  const auto piece = [](int a0, int b0, int a1, int b1, uint32_t colour) {
    if (a1 >= a0 && b1 >= b0) fillArgb(a0, b0, a1, b1, colour);
  };
  piece(x0, y0, x1 - 1, y0, light);
  piece(x0, y0, x0, y1 - 1, light);
  piece(x0, y1 - 1, x1 - 1, y1 - 1, dark);
  piece(x1 - 1, y0, x1 - 1, y1 - 1, dark);
  piece(x0 + 1, y0 + 1, x1 - 2, y1 - 2, 0xFF808080);
}

// ---------------------------------------------------------------- CTextButton3D

void CTextButton3D::draw() {
  const int px = originX, py = originY, w = width, h = height;
  // Besides swapping the edge colours, lit moves the label one pixel right and down, so that the
  // button looks pushed in.
  const int lit = isLit() ? 1 : 0;
  if (highlight) {
    drawOverlayRect(px, py, px + w, py + h, kPanelColour, 0.0f);
  } else {
    fillArgb(px, py, px + w - 1, py + h - 1, 0xFF646464);
    const uint32_t topLeft = lit ? 0xFF323232 : 0xFFB4B4B4, bottomRight = lit ? 0xFFB4B4B4 : 0xFF323232;
    fillArgb(px, py, px + w - 1, py, topLeft);
    fillArgb(px, py, px, py + h - 1, topLeft);
    fillArgb(px, py + h - 1, px + w - 1, py + h - 1, bottomRight);
    fillArgb(px + w - 1, py, px + w - 1, py + h - 1, bottomRight);
  }
  if (!gBaseUI) return;
  // The order of the tests sets the priority: a disabled button stays grey whatever else holds,
  // and the focus pulse hides the highlight's white.
  if (!enabled) {
    gBaseUI->setTextColor(70, 70, 70);
  } else if (hasFocus()) {
    const int level = pulseLevel();
    // Blue moves half as far as red and green and stays above them: level 70 gives blue 165, level
    // 170 gives 215.
    gBaseUI->setTextColor(level, level, level / 2 + 130);
    gBaseUI->setTextShadow(1);
  } else if (highlight) {
    gBaseUI->setTextWhite();
    gBaseUI->setTextShadow(1);
  } else {
    gBaseUI->setTextBlack();
  }
  // Both sums are halved only once, after adding, so no pixel is lost to a second rounding. With
  // py 100, h 30 and a font 14 high the text starts at (200 + 30 - 14) / 2 = 108.
  drawUiText(label, (2 * px + w) / 2 + lit, (2 * py + h - fontHeight()) / 2 + lit, 2);
}

// ---------------------------------------------------------------- CComponentLabel3D

CComponentLabel3D::CComponentLabel3D() { focusable = 0; }

void CComponentLabel3D::draw() {
  if (!gBaseUI) return;
  gBaseUI->setTextColor(180, 180, 180);
  // The null test keeps a label without a target dim even if the focus component is null too.
  if (target && target == getFocusComponent()) {
    gBaseUI->setTextWhite();
    gBaseUI->setTextShadow(1);
  }
  drawUiText(getText(), originX, originY, 0);
}

// ---------------------------------------------------------------- CTextField3D

CTextField3D::~CTextField3D() {
  // The virtual keyboard holds a pointer to its field, so it has to let go before the field is
  // gone.
  if (gVirtualKeyboard && gVirtualKeyboard->getField() == this) gVirtualKeyboard->attach(nullptr);
}

// With a real keyboard the virtual one is detached from whichever field it serves; without one it
// is attached to this field. The editing flag is set in either case, even when there is no virtual
// keyboard at all.
void CTextField3D::beginEditing() {
  editing = 1;
  if (!gVirtualKeyboard) return;
  gVirtualKeyboard->attach(CBaseUI::hasKeyboard() ? nullptr : this);
}

void CTextField3D::endEditing(const char* newText) {
  if (newText) setText(newText);
  editing = 0;
  // update() comes through here for a field without focus, so the test is needed: an unconditional
  // detach would take the keyboard away from the field that is using it.
  if (gVirtualKeyboard && gVirtualKeyboard->getField() == this) gVirtualKeyboard->attach(nullptr);
}

// Where keys can be typed directly, or no virtual keyboard exists, having the focus is enough to
// be editing. Otherwise focus alone does not start it: Enter in onKey() does, and this method only
// keeps the keyboard's attachment in step with the editing flag.
void CTextField3D::update() {
  CTextField::update();
  if (!visible || !enabled || !hasFocus()) {
    endEditing(nullptr);
  } else if (CBaseUI::hasKeyboard() || !gVirtualKeyboard) {
    beginEditing();
  } else if (editing && gVirtualKeyboard->getField() != this) {
    beginEditing();
  } else if (!editing && gVirtualKeyboard->getField() == this) {
    gVirtualKeyboard->attach(nullptr);
  }
}

void CTextField3D::onFocusChange(const SComponentMessage& message) {
  CTextField::onFocusChange(message);
  // Runs at once, so that editing and the keyboard follow the focus without waiting for the next
  // update.
  update();
}

void CTextField3D::onMouse(const SMouseEvent& event) { CTextField::onMouse(event); }

// Lines are stored end to end: each starts where the one before it ended, so no character is
// skipped or held twice. maxLines must be at least 1, as the first entry is written without a test
// when there is no font. Text beyond maxLines lines is left out.
int CTextField3D::wrapLines(SWrappedLine* lines, int maxLines) const {
  const CBitFont* font = mainFont();
  int n = 0, start = 0;
  if (!font) {
    lines[0] = {0, length};
    return 1;
  }
  const int wrapWidth = width - 16;
  while (n < maxLines) {
    char out[128];
    int consumed = 0;
    // Only the count of consumed characters matters here; the wrapped text in out is thrown away,
    // and callers copy from the buffer by start and end.
    const int result = font->wrapLine(buffer + start, out, sizeof out, wrapWidth, kWrapKeepLongWord, &consumed);
    // A line always advances, so that a field too narrow for one character still ends.
    if (consumed <= 0 && start < length) consumed = 1;
    lines[n++] = {start, start + consumed};
    start += consumed;
    if (start >= length || result == kWrapEnd) break;
  }
  return n;
}

int CTextField3D::onKey(const SKeyEvent& event) {
  // While attached, the virtual keyboard gets every key before the field looks at it, and its
  // answer is the result.
  if (gVirtualKeyboard && gVirtualKeyboard->getField() == this) return gVirtualKeyboard->onKey(event);
  if (!editing) {
    // With forwardEnterEsc set, Enter is reported as not handled and does not start editing here.
    if (event.type == kKeyDown && event.code == kScanEnter && hasFocus() && !forwardEnterEsc) {
      if (editMode == kEditHiddenUntilEdited) clear();
      editing = 1;
      if (gVirtualKeyboard && gVirtualKeyboard->getField() != this) gVirtualKeyboard->attach(this);
      return 1;
    }
    return 0;
  }
  if (lineCount >= 2 && hasFocus() && event.type == kKeyDown &&
      (event.code == kScanHome || event.code == kScanEnd || event.code == kScanUp || event.code == kScanDown)) {
    SWrappedLine lines[kTextFieldSize];
    const int n = wrapLines(lines, kTextFieldSize);
    int line = n - 1;
    for (int i = 0; i < n; ++i)
      if (lines[i].start <= cursor && lines[i].end > cursor) {
        line = i;
        break;
      }
    const SWrappedLine& here = lines[line];
    if (event.code == kScanHome) {
      cursor = here.start;
    } else if (event.code == kScanEnd) {
      cursor = here.end;
    } else {
      const int target = line + (event.code == kScanUp ? -1 : 1);
      // Up on the first line and Down on the last are taken but move nothing,
      // not even the selection.
      if (target < 0 || target >= n) return 1;
      {
        // Up and Down keep the distance in pixels rather than the character count, since letters
        // differ in width. The cursor goes after the last character whose prefix is no wider: at
        // 30 pixels, with prefixes of 12, 24 and 37, it lands after the second.
        const int pixels = prefixWidth(buffer + here.start, cursor - here.start);
        const SWrappedLine& to = lines[target];
        int place = to.start;
        for (int k = 1; k <= to.end - to.start; ++k)
          if (prefixWidth(buffer + to.start, k) <= pixels) place = to.start + k;
        cursor = place;
      }
    }
    // Without Shift the anchor follows the cursor and the selection closes; with Shift it stays
    // behind and the selection stretches to the new place.
    if (!gKey->isShiftDown()) anchor = cursor;
    return 1;
  }
  return CTextField::onKey(event);
}

// The frame lies two pixels outside the rectangle. The side strips stop at py and py + h, so that
// the half-transparent colour is not laid twice on the corners.
void CTextField3D::drawFocusFrame(int px, int py, int w, int h) {
  drawOverlayRect(px - 2, py - 2, px + w + 2, py, kCaretColour, 0.0f);
  drawOverlayRect(px - 2, py + h, px + w + 2, py + h + 2, kCaretColour, 0.0f);
  drawOverlayRect(px - 2, py, px, py + h, kCaretColour, 0.0f);
  drawOverlayRect(px + w, py, px + w + 2, py + h, kCaretColour, 0.0f);
}

// Scrolls just far enough to keep the cursor in view, then shows as many characters as fit. With w
// 100, letters 10 wide, 20 characters and cursor 15, firstVisible climbs from 0 to 5 and
// visibleEnd drops from 20 to 15.
void CTextField3D::drawSingleLine(int px, int py, int w, int h) {
  // The text may have become shorter since the last draw, so the kept position is first brought
  // back inside it, then back to a cursor that moved left of it.
  if (firstVisible > (length > 0 ? length - 1 : 0)) firstVisible = length > 0 ? length - 1 : 0;
  if (firstVisible > cursor) firstVisible = cursor;
  if (firstVisible < 0) firstVisible = 0;
  char shown[kTextFieldSize];
  if (editMode == kEditNormal) {
    std::memcpy(shown, buffer, size_t(length) + 1);
  } else {
    // One star stands for each character, so cursor and selection indices hold for both strings.
    // All widths below are measured on shown, because the stars are not as wide as the letters
    // they hide.
    std::memset(shown, '*', size_t(length));
    shown[length] = 0;
  }
  while (firstVisible < cursor && prefixWidth(shown + firstVisible, cursor - firstVisible) > w) ++firstVisible;
  int visibleEnd = length;
  while (visibleEnd > firstVisible && prefixWidth(shown + firstVisible, visibleEnd - firstVisible) > w) --visibleEnd;
  lastVisible = visibleEnd;
  char part[kTextFieldSize];
  std::memcpy(part, shown + firstVisible, size_t(visibleEnd - firstVisible));
  part[visibleEnd - firstVisible] = 0;
  if (gBaseUI) gBaseUI->setTextWhite();
  drawUiText(part, px, py, 0);
  if (editing) {
    // Selection ends outside the visible part are moved to its edge; a selection wholly out of
    // view becomes empty and is not drawn.
    const auto clampVisible = [&](int i) { return i < firstVisible ? firstVisible : i > visibleEnd ? visibleEnd : i; };
    const int a = clampVisible(selectionStart()), b = clampVisible(selectionEnd());
    if (a < b)
      drawOverlayRect(px + prefixWidth(shown + firstVisible, a - firstVisible), py,
                      px + prefixWidth(shown + firstVisible, b - firstVisible), py + h, kSelectionColour, 0.0f);
    if (caretShown()) {
      const int cx = px + prefixWidth(shown + firstVisible, cursor - firstVisible);
      drawOverlayRect(cx, py, cx + 2, py + h, kCaretColour, 0.0f);
    }
  } else if (hasFocus()) {
    drawFocusFrame(px, py, w, h);
  }
}

// Shows a window of lineCount wrapped lines that follows the cursor's line, and keeps it in
// firstVisible and lastVisible for the next draw.
void CTextField3D::drawMultiLine(int px, int py, int w, int h) {
  const bool focused = hasFocus();
  if (focused && !editing) drawFocusFrame(px, py, w, h);
  SWrappedLine lines[kTextFieldSize];
  const int n = wrapLines(lines, kTextFieldSize);
  int cursorLine = 0;
  for (int i = 0; i < n && cursor > 0; ++i)
    if (lines[i].start < cursor && lines[i].end >= cursor) {
      cursorLine = i;
      break;
    }
  if (cursorLine >= lastVisible) {
    lastVisible = cursorLine;
    firstVisible = cursorLine - lineCount + 1;
  }
  if (firstVisible >= cursorLine) {
    firstVisible = cursorLine;
    lastVisible = cursorLine + lineCount - 1;
  }
  // A view that starts above the first line leaves its top rows empty: the
  // cursor's line stays on the bottom row until the text fills the field.
  const int lineHeight = fontHeight();
  for (int i = std::max(firstVisible, 0); i <= lastVisible && i < n; ++i) {
    const SWrappedLine& line = lines[i];
    const int ly = py + (i - firstVisible) * lineHeight;
    char part[kTextFieldSize];
    std::memcpy(part, buffer + line.start, size_t(line.end - line.start));
    part[line.end - line.start] = 0;
    if (gBaseUI) gBaseUI->setTextWhite();
    drawUiText(part, px, ly, 0);
    if (!editing || !focused) continue;
    // The caret first, then the line's part of the selection over it.
    if (i == cursorLine && caretShown()) {
      const int cx = px + prefixWidth(buffer + line.start, cursor - line.start);
      drawOverlayRect(cx, ly, cx + 2, ly + lineHeight, kCaretColour, 0.0f);
    }
    const int a = std::max(selectionStart(), line.start), b = std::min(selectionEnd(), line.end);
    if (a < b)
      drawOverlayRect(px + prefixWidth(buffer + line.start, a - line.start), ly,
                      px + prefixWidth(buffer + line.start, b - line.start), ly + lineHeight, kSelectionColour, 0.0f);
  }
  (void)h;
}

void CTextField3D::draw() {
  const int px = originX, py = originY, w = width, h = height;
  // The panel goes down first, since text, selection and caret are drawn over it.
  drawOverlayRect(px, py, px + w, py + h, kPanelColour, 0.0f);
  if (lineCount < 2)
    drawSingleLine(px, py, w, h);
  else
    drawMultiLine(px, py, w, h);
}

// ---------------------------------------------------------------- CScrollBar3D

void CScrollBar3D::draw() {
  const int px = originX, py = originY, w = width, h = height;
  // Fills the whole bar as the trough; the arrows and the thumb then cover their parts of it.
  fillArgb(px, py, px + w - 1, py + h - 1, 0xFF404040);
  // A part from a to b along the bar, across its full thickness.
  const auto part = [&](int a, int b, int pressed) {
    if (horizontal)
      drawBevelBox(px + a, py, px + b, py + h, pressed);
    else
      drawBevelBox(px, py + a, px + w, py + b, pressed);
  };
  // trackStart, trackEnd and the thumb's ends count from the bar's own start, so the far arrow
  // ends at the bar's length and not at a screen position.
  const int length = horizontal ? w : h;
  if (showArrows) {
    part(0, trackStart, hotPart == kPartFirstArrow);
    part(trackEnd, length, hotPart == kPartSecondArrow);
  }
  part(thumbStart, thumbEnd, hotPart == kPartThumb);
}

// ---------------------------------------------------------------- CSlider3D

void CSlider3D::setValue(float v) {
  value = v;
  if (value < minimum) value = minimum;
  if (value > maximum) value = maximum;
  // A step of 0 or less leaves the clamped value as it is, without snapping.
  if (step > 0.0f) {
    // Snaps to the nearest step counted from minimum, not from zero. With a range of 0 to 10 and
    // step 4, a value of 10 gives floor(2.5 + 0.5) = 3 steps, which is 12, and the next line takes
    // it back to 8.
    value = std::floor((value - minimum) / step + 0.5f) * step + minimum;
    // Rounding up past the end of a range that is not a whole number of steps
    // takes the last step inside it.
    if (value > maximum) value -= step;
    if (value < minimum) value = minimum;
  }
}

// A t outside 0 to 1 is allowed: setValue() clamps it to the nearer end and then snaps it.
void CSlider3D::setFraction(float t) { setValue(minimum + (maximum - minimum) * t); }

void CSlider3D::setValueText(const char* t) { copyText(valueText, sizeof valueText, t ? t : ""); }
void CSlider3D::setMinText(const char* t) { copyText(minText, sizeof minText, t ? t : ""); }
void CSlider3D::setMaxText(const char* t) { copyText(maxText, sizeof maxText, t ? t : ""); }

// Position, size, labelWidth and selected stay the slider's own. The value is copied directly, as
// it belongs to the range and step copied with it.
void CSlider3D::copyFrom(const CSlider3D& other) {
  minimum = other.minimum;
  maximum = other.maximum;
  step = other.step;
  value = other.value;
  std::memcpy(valueText, other.valueText, sizeof valueText);
  std::memcpy(minText, other.minText, sizeof minText);
  std::memcpy(maxText, other.maxText, sizeof maxText);
  locked = other.locked;
  visible = 1;
}

// An end gives up room only if it has a label. With originX 100, width 300, labelWidth 40 and both
// labels, the bar runs from 156 to 344.
void CSlider3D::barEnds(int& start, int& end) const {
  start = originX;
  end = originX + width;
  if (minText[0]) start += labelWidth + 16;
  if (maxText[0]) end -= labelWidth + 16;
}

void CSlider3D::draw() {
  const int px = originX, py = originY, w = width, yc = py + height / 2;
  int start, end;
  barEnds(start, end);
  if (gBaseUI) {
    int r = 255, g = 255, b = 255;
    if (selected && locked) r = g = b = 144;
    else if (selected) r = 210, g = 155, b = 66;
    else if (locked) r = g = b = 96;
    if (minText[0]) {
      gBaseUI->setTextColor(r, g, b);
      gBaseUI->setTextShadow(1);
      drawUiText(minText, px, py, 0);
    }
    if (maxText[0]) {
      gBaseUI->setTextColor(r, g, b);
      gBaseUI->setTextShadow(1);
      drawUiText(maxText, px + w, py, 1);
    }
  }
  uint32_t bar = 0xFF0000C0;
  if (selected && locked) bar = 0xFF909090;
  else if (selected) bar = 0xFFD29B42;
  else if (locked) bar = 0xFF606060;
  drawOverlayRect(start, yc - 2, end, yc + 2, bar, 0.0f);
  // A locked slider shows its bar and end labels, but neither thumb nor value.
  if (locked) return;
  const int r = CBaseUI::fontTextWidth(mainFont(), valueText);
  const float range = maximum - minimum;
  const float t = range != 0.0f ? (value - minimum) / range : 0.0f;
  // The thumb is as wide as its text plus a margin, and its centre travels only as far as keeps it
  // on the bar, give or take a pixel. For a bar from 156 to 344 and a text 24 wide, the middle is
  // 250 and the travel 80 each way: t = 1 gives 330 and t = 0.25 gives 210.
  const int centre = int(float(start + (end - start) / 2) + float((end - start - r - 4) / 2) * 2.0f * (t - 0.5f));
  const int half = (r + 4) / 2 + 1, fh = fontHeight();
  // The bottom is the top plus fh, not yc + fh / 2, so that an odd font height does not lose a
  // row.
  drawOverlayRect(centre - half, yc - fh / 2, centre + half, yc - fh / 2 + fh, bar, 0.0f);
  if (gBaseUI) {
    if (selected)
      gBaseUI->setTextBlack();
    else
      gBaseUI->setTextWhite();
    drawUiText(valueText, centre - 1, yc - fh / 2, 2);
  }
}

void CSlider3D::onMouse(const SMouseEvent& event) {
  int lx = event.x, ly = event.y;
  parentToLocal(lx, ly);
  // A drag changes the value only while the pointer is inside the slider; outside it the last
  // value stays.
  if (!isInside(lx, ly) || !(isButtonDown(event) || isDrag(event))) return;
  int start, end;
  barEnds(start, end);
  // A bar without length gives 0 instead of a division by zero.
  const float t = end > start ? float(event.x - start) / float(end - start) : 0.0f;
  if (!locked) setFraction(t);
}

int CSlider3D::onKey(const SKeyEvent& event) {
  // The steps go through setValue(), so an arrow at either end stays in range: with 0 to 10 and
  // step 4, Right at 8 comes back to 8.
  if (selected && event.type == kKeyDown) {
    if (event.code == kScanLeft) decrement();
    if (event.code == kScanRight) increment();
  }
  return 0;
}
