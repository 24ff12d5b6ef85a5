/*
 * Turns mouse, key and frame events into changes of plain fields, and reports results to the
 * parent through sendToParent. The button paths end in activate, either at once or when update has
 * run the flash down. Text editing rests on insertChar and deleteRange, which keep the buffer
 * terminated and the length within the limit, while cursor and anchor mark the two ends of the
 * selection. The scroll bar and the slider derive their pixel geometry from their values in recalc
 * and layout, so code that writes those fields directly must call the matching one afterwards.
 */
#include "ui/widgets.h"

#include <algorithm>
#include <cstring>

#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "ui/desktop.h"
#include "ui/editor_tools.h"

// ---------------------------------------------------------------- CInvisibleButton

CInvisibleButton::CInvisibleButton() {}

void CInvisibleButton::paint() {}

// Counts down the flash that press started and activates once, on the frame where it runs out. A
// flash already at zero means nothing is pending, so idle frames return at once.
void CInvisibleButton::update() {
  if (flash <= 0.0f) return;
  flash -= frameSeconds();
  if (flash <= 0.0f) {
    flash = 0.0f;
    activate();
  }
}

void CInvisibleButton::onMouse(const SMouseEvent& event) {
  if (event.target == this) {
    if (isMouseEnter(event)) hover = 1;
    if (isMouseLeave(event)) hover = 0;
    if (isButtonDown(event) && hover && enabled) {
      // A mouse press drops a key flash still running. Otherwise update could activate the button
      // in addition to the release.
      flash = 0.0f;
      pressed = 1;
      if (focusable) requestFocus();
    }
  }
  // The release is examined whatever its target, so that letting go elsewhere still ends the
  // pressed state. Activation needs hover as well, which lets the user cancel by moving off the
  // button first.
  if (isButtonUp(event) && pressed) {
    flash = 0.0f;
    pressed = 0;
    if (hover) activate();
  }
}

int CInvisibleButton::onKey(const SKeyEvent& event) {
  if (event.type != kKeyDown || !enabled || !visible) return 0;
  // A hotKey of 0 means none, hence the test before the comparison. The hot key and the default
  // Enter work without focus; Space and an ordinary Enter need it.
  const bool take = (hotKey && event.code == hotKey) || (event.code == kScanEnter && isDefault) ||
                    ((event.code == kScanEnter || event.code == kScanSpace) && hasFocus());
  if (!take) return 0;
  press();
  return 1;
}

void CInvisibleButton::press() {
  if (mode == kToggleButton)
    activate();
  else
    flash = 0.1f;
}

void CInvisibleButton::activate() {
  // Clearing the flash first keeps update from activating a second time when activate is called
  // directly during a flash.
  flash = 0.0f;
  if (mode == kToggleButton) checked = !checked;
  sendToParent(this, kMsgActivated);
}

bool CInvisibleButton::isLit() const {
  // A disabled push button never looks pressed, but a disabled toggle still reports its checked
  // state.
  if ((mode == kPushButton && !enabled) || !visible) return false;
  return flash > 0.0f || (pressed && hover) || (mode == kToggleButton && checked);
}

// ---------------------------------------------------------------- CTextButton

CTextButton::CTextButton() {}

void CTextButton::setLabel(const char* text) { copyText(label, sizeof label, text ? text : ""); }

void CTextButton::paint() {
  if (!visible) return;
  const int w = width, h = height;
  setColor(192, 192, 192);
  fill();
  setColor(64, 64, 64);
  drawFrame();
  setColor(0);
  drawBox(1, 1, w - 1, h - 1);
  setColor(128, 128, 128);
  drawBox(2, 2, w - 2, h - 2);
  // Three faces: raised with a white inner frame and black text, lit with red text, and disabled
  // with grey text. The disabled face is chosen even when a checked toggle counts as lit.
  if (enabled && !isLit()) {
    setColor(255);
    drawBox(3, 3, w - 3, h - 3);
    setColor(0);
    printInBox(label, 0, w, 0, h);
  } else if (enabled) {
    setColor(255, 0, 0);
    printInBox(label, 0, w + 2, 0, h + 2);
  } else {
    setColor(128, 128, 128);
    printInBox(label, 0, w + 2, 0, h + 2);
  }
}

// ---------------------------------------------------------------- CTextField

CTextField::CTextField() { setCharRangeAllowed(32, 126, 1); }

// The set is a bitmap with one bit per code: 65 is bit 1 of byte 8, as 65 >> 3 is 8 and 65 & 7 is
// 1. Code 0 is refused because it ends the text.
void CTextField::setCharAllowed(int code, int flag) {
  if (code < 1 || code > 255) return;
  if (flag)
    allowed[code >> 3] |= uint8_t(1u << (code & 7));
  else
    allowed[code >> 3] &= uint8_t(~(1u << (code & 7)));
}

void CTextField::setCharRangeAllowed(int first, int last, int flag) {
  for (int c = first; c <= last; ++c) setCharAllowed(c, flag);
}

bool CTextField::isCharAllowed(int code) const {
  if (code < 1 || code > 255) return false;
  return (allowed[code >> 3] >> (code & 7)) & 1;
}

void CTextField::setTextAndLimit(const char* text, int newLimit) {
  // The unsigned comparison catches negative limits too: -1 becomes a huge value and gives
  // kTextFieldSize, just as 500 does.
  limit = unsigned(newLimit) > unsigned(kTextFieldSize) ? kTextFieldSize : newLimit;
  // The whole buffer is wiped, not only terminated, so that nothing of a longer earlier text stays
  // behind a shorter new one.
  std::memset(buffer, 0, sizeof buffer);
  int n = 0;
  if (text)
    while (n < limit - 1 && text[n]) {
      buffer[n] = text[n];
      ++n;
    }
  length = n;
  cursor = length;
  // With the anchor at 0 and the caret at the end the whole text is selected, so the next typed
  // character replaces it.
  anchor = 0;
}

void CTextField::setText(const char* text) { setTextAndLimit(text, limit); }

void CTextField::resetCursor(int newLimit) {
  limit = unsigned(newLimit) > unsigned(kTextFieldSize) ? kTextFieldSize : newLimit;
  // A limit of 0 would give -1 here, so the kept length is held at 0 and the terminator below
  // stays inside the buffer.
  const int keep = limit - 1 < 0 ? 0 : limit - 1;
  if (length > keep) length = keep;
  buffer[length] = 0;
  cursor = length;
  anchor = 0;
}

void CTextField::clear() {
  std::memset(buffer, 0, sizeof buffer);
  length = cursor = anchor = 0;
  // A stored secret gives way to a new one, typed as hidden as it was shown.
  if (editMode == kEditHiddenUntilEdited) editMode = kEditHidden;
}

void CTextField::clearIfHiddenUntilEdited() {
  if (editMode == kEditHiddenUntilEdited) clear();
}

void CTextField::insertChar(int c) {
  // The last usable index is limit - 2, as one byte is needed for the terminator. With a limit of
  // 5 and the caret at 4, nothing is inserted.
  if (cursor >= limit - 1) return;
  if (length < limit - 1) ++length;
  // Characters from the caret on move one place right; in a full field the last one drops out.
  std::memmove(buffer + cursor + 1, buffer + cursor, size_t(length - 1 - cursor));
  buffer[cursor++] = char(c);
  buffer[length] = 0;
}

// Removes the characters from a up to but not including b, after cutting the range to the text.
// The caret and anchor are only held to the new length, not shifted with the text, so callers must
// place them themselves.
void CTextField::deleteRange(int a, int b) {
  if (a < 0) a = 0;
  if (b > length) b = length;
  if (a >= b) return;
  // The extra byte moves the terminator along with the tail. Deleting 1..3 from "abcde" moves "de"
  // and the zero, leaving "ade".
  std::memmove(buffer + a, buffer + b, size_t(length - b + 1));
  length -= b - a;
  if (cursor > length) cursor = length;
  if (anchor > length) anchor = length;
}

void CTextField::deleteSelection() {
  // Both ends are read before deleteRange, which may change cursor and anchor and with them the
  // selection.
  const int a = selectionStart(), b = selectionEnd();
  deleteRange(a, b);
  cursor = anchor = a < length ? a : length;
}

void CTextField::copy() {
  // A stored secret is cleared by the copy as by any first edit; that leaves
  // nothing selected, so the clipboard keeps what it held.
  if (editMode == kEditHiddenUntilEdited) {
    clear();
    return;
  }
  if (editMode == kEditHidden) {
    CEditorTools::setClipboardText("");
    return;
  }
  const int a = selectionStart(), b = selectionEnd();
  if (a >= b) return;
  char part[kTextFieldSize];
  std::memcpy(part, buffer + a, size_t(b - a));
  part[b - a] = 0;
  CEditorTools::setClipboardText(part);
}

void CTextField::paste() {
  const char* clip = CEditorTools::getClipboardText();
  // Characters outside the printable range are skipped one by one, so line breaks vanish and the
  // text around them joins up. insertChar ignores the rest once the caret reaches the limit.
  for (const char* p = clip; p && *p; ++p) {
    const int c = uint8_t(*p);
    if (c >= 32 && c <= 126) insertChar(c);
  }
  anchor = cursor;
}

// The cycle is 0x8000 units, half a second; caretShown answers true during its first half, a
// quarter of a second.
void CTextField::update() { blink = (blink + gFrameTime) % 0x8000; }

void CTextField::onFocusChange(const SComponentMessage& message) {
  if (message.code != kMsgFocusGained) return;
  anchor = 0;
  cursor = length;
  blink = 0;
}

void CTextField::onMouse(const SMouseEvent& event) {
  // A field that already has the focus ignores the press, so clicking it again leaves caret and
  // selection alone.
  if (!isLeftButtonDown(event) || !focusable || !enabled || !visible || hasFocus()) return;
  int lx = event.x, ly = event.y;
  parentToLocal(lx, ly);
  if (isInside(lx, ly)) requestFocus();
}

int CTextField::onKey(const SKeyEvent& event) {
  if (!hasFocus() || event.spare != 0) return 0;
  const int before = cursor;
  int handled = 0;
  const bool ctrl = event.modifiers & kModCtrl, shift = event.modifiers & kModShift;
  if (event.type == kKeyDown) {
    switch (event.code) {
      case kScanLeft:
      case kScanRight:
      case kScanHome:
      case kScanEnd:
        // Even moving the caret counts as a first edit of a stored secret. It empties the text, so
        // the moves below then find both ends at 0.
        clearIfHiddenUntilEdited();
        if (event.code == kScanLeft && cursor > 0) --cursor;
        if (event.code == kScanRight && cursor < length) ++cursor;
        if (event.code == kScanHome) cursor = 0;
        if (event.code == kScanEnd) cursor = length;
        // Without Shift the selection collapses to the caret; with Shift the anchor stays and the
        // selection stretches from it.
        if (!shift) anchor = cursor;
        handled = 1;
        break;
      default:
        if (ctrl) {
          switch (event.code) {
            // The copy must come first, since the deletion removes the text it reads.
            case kScanX: copy(); deleteSelection(); handled = 1; break;
            case kScanInsert:
            case kScanC: copy(); break;  // still offered to the other components
            case kScanV: clearIfHiddenUntilEdited(); deleteSelection(); paste(); handled = 1; break;
            case kScanDelete: clearIfHiddenUntilEdited(); deleteSelection(); handled = 1; break;
            default: break;
          }
        } else {
          switch (event.code) {
            case kScanInsert:
              clearIfHiddenUntilEdited();
              if (shift) {
                deleteSelection();
                paste();
              }
              handled = 1;
              break;
            case kScanDelete:
              if (shift) {
                copy();  // clears a stored secret itself
                deleteSelection();
                handled = 1;
                break;
              }
              clearIfHiddenUntilEdited();
              if (anchor != cursor) {
                deleteSelection();
              } else {
                // With nothing selected this removes the character right of the caret. At the end
                // of the text deleteRange cuts the range to nothing, so nothing happens.
                deleteRange(cursor, cursor + 1);
              }
              handled = 1;
              break;
            case kScanBackspace:
              clearIfHiddenUntilEdited();
              if (cursor > 0) {
                // The target place is kept because deleteRange does not move the caret back:
                // deleting 2..3 from "abcde" with the caret at 3 would leave it at 3 instead of 2.
                const int at = cursor - 1;
                deleteRange(at, cursor);
                cursor = at;
              }
              anchor = cursor;
              handled = 1;
              break;
            default: break;
          }
        }
        break;
    }
  } else if (event.type == kKeyChar) {
    if (isCharAllowed(event.code)) {
      clearIfHiddenUntilEdited();
      deleteSelection();
      insertChar(event.code);
      anchor = cursor;
    }
    // A refused character is reported as handled too, so it does not pass on as unused input while
    // the field has the focus.
    handled = 1;
  }
  // Restarting the blink after a move keeps the caret visible at its new place.
  if (cursor != before) blink = 0;
  return handled;
}

// ---------------------------------------------------------------- CScrollBar

CScrollBar::CScrollBar() { focusable = 0; }

void CScrollBar::setBounds(int nx, int ny, int w, int h) {
  CComponent::setBounds(nx, ny, w, h);
  recalc();
}

int CScrollBar::onKey(const SKeyEvent&) { return 0; }

void CScrollBar::setTotal(int value) {
  total = value;
  recalc();
}
void CScrollBar::setPageSize(int value) {
  page = value;
  recalc();
}
void CScrollBar::setPosition(int value) {
  position = value;
  recalc();
}
void CScrollBar::setStep(int value) {
  step = value;
  recalc();
}
void CScrollBar::setShowArrows(int flag) {
  showArrows = flag;
  recalc();
}

// Scrolls just as far as needed. With position 10, page 5 and step 1, item 20 gives position 16,
// so 16..20 show. The second test comes last, so an item longer than the page shows its start.
void CScrollBar::ensureVisible(int item) {
  if (item + step > position + page) position = item + step - page;
  if (item < position) position = item;
  recalc();
}

// Changes no state. The upper bound is the last item that fits whole: position 10, page 5 and step
// 1 allow 10..14.
int CScrollBar::clampToView(int item) const {
  if (item > position + page - step) item = position + page - step;
  if (item < position) item = position;
  if (item < 0) item = 0;
  return item;
}

// Repairs the values first, then places the thumb. For a bar 16 wide and 200 high with arrows the
// track is 16..184, L = 168. Total 100 and page 25 give T = 42, and position 30 puts the thumb at
// 16 + 126 * 30 / 75 = 66, ending at 108.
void CScrollBar::recalc() {
  horizontal = height < width ? 1 : 0;
  const int length = horizontal ? width : height;
  const int thickness = horizontal ? height : width;
  if (showArrows) {
    trackStart = thickness;
    trackEnd = length - thickness;
  } else {
    trackStart = 0;
    trackEnd = length;
  }
  if (total < 0) total = 0;
  if (step <= 0) step = 1;
  if (page <= 0) page = 1;
  // The order matters: a page larger than the total makes the position negative here, and the next
  // line brings it back to 0.
  if (position + page > total) position = total - page;
  if (position < 0) position = 0;
  const int L = trackEnd - trackStart;
  if (L <= 0) {
    thumbStart = thumbEnd = trackStart;
    return;
  }
  if (page < total && total > 0) {
    int T = int(int64_t(page) * L / total);
    // The thumb never gets shorter than the bar is thick. If that minimum fills the track, the
    // code falls through to a thumb covering all of it.
    if (T < thickness) T = thickness;
    if (T < L) {
      thumbStart = trackStart + int(int64_t(L - T) * position / (total - page));
      thumbEnd = thumbStart + T;
      if (thumbEnd > trackEnd) {
        thumbEnd = trackEnd;
        thumbStart = trackEnd - T;
      }
      if (thumbStart < trackStart) {
        thumbStart = trackStart;
        thumbEnd = trackStart + T;
      }
      return;
    }
  }
  thumbStart = trackStart;
  thumbEnd = trackEnd;
}

int CScrollBar::partAt(int px, int py) const {
  if (!isInside(px, py)) return kPartNone;
  const int c = horizontal ? px : py;
  if (c < trackStart) return kPartFirstArrow;
  if (c > trackEnd) return kPartSecondArrow;
  if (c < thumbStart) return kPartTrackBefore;
  if (c > thumbEnd) return kPartTrackAfter;
  return kPartThumb;
}

void CScrollBar::onMouse(const SMouseEvent& event) {
  const int before = position;
  const int lx = event.x - x, ly = event.y - y;
  const int c = horizontal ? lx : ly;
  if (isLeftButtonDown(event) && event.target == this) {
    pressedPart = hotPart = partAt(lx, ly);
    dragStart = c;
    positionAtPress = position;
    thumbAtPress = thumbStart;
  } else if (isLeftDrag(event) && event.target == this) {
    if (pressedPart == kPartThumb) {
      if (total > page && total >= 1) {
        // The new edge is measured from the press, so rounding does not build up over a drag. An
        // unmoved thumb restores the old position exactly: in the example at recalc, edge 66 would
        // otherwise turn 30 into 50 * 75 / 126 = 29. The two end cases also keep the divisor above
        // zero in the last branch.
        const int t = thumbAtPress + c - dragStart;
        const int thumbLength = thumbEnd - thumbStart;
        if (t == thumbAtPress)
          position = positionAtPress;
        else if (t <= trackStart)
          position = 0;
        else if (t + thumbLength >= trackEnd)
          position = total - page;
        else
          position = int(int64_t(t - trackStart) * (total - page) / (trackEnd - trackStart - thumbLength));
      } else {
        position = 0;
      }
    } else {
      const int part = partAt(lx, ly);
      // The held part goes cold while the pointer is off it and hot again on return; pressedPart
      // remembers it meanwhile.
      hotPart = part == pressedPart ? part : kPartNone;
    }
  } else if (isLeftButtonUp(event)) {
    pressedPart = hotPart = kPartNone;
  }
  // The parent hears only of changes made with the mouse. setPosition and ensureVisible send
  // nothing.
  if (position != before) sendToParent(this, kMsgPositionChanged);
}

// ---------------------------------------------------------------- CLabel

CLabel::CLabel() { focusable = 0; }

CLabel::CLabel(const char* labelText) : CLabel() {
  setLabel(labelText);
  setText("Label");
}

void CLabel::setLabel(const char* labelText) { copyText(label, sizeof label, labelText ? labelText : ""); }

void CLabel::paint() {
  if (!visible) return;
  // A width of 100 gives column 92, leaving columns 93 to 99 clear.
  const int right = width - 1 - kLabelRightMargin;
  const int top = (height - getFontHeight()) / 2;
  setBlack();
  printRight(label, right + 1, top + 1);
  setWhite();
  printRight(label, right, top);
}

// ---------------------------------------------------------------- CSlider

namespace {

int clampToInt(int64_t v, int lowest, int highest) {
  return int(std::clamp<int64_t>(v, lowest, highest));
}

}  // namespace

CSlider::CSlider() {
  lessButton.setLabel("<");
  moreButton.setLabel(">");
  CContainer::add(&lessButton);
  CContainer::add(&moreButton);
  CContainer::add(&thumb);
}

void CSlider::setBounds(int nx, int ny, int w, int h) {
  CContainer::setBounds(nx, ny, w, h);
  layout();
}

int CSlider::thumbWidth() const {
  const int length = trackEnd() - trackStart();
  if (length <= 0) return 0;
  return std::clamp(thumbSize, 1, length);
}

// Scales the value's distance from the minimum to the thumb's travel. A slider 200 by 20 with an
// 8-pixel thumb has track 20..179 and travel 152, so 50 in 0..100 gives 20 + 76 = 96. An empty
// range or no travel gives the track start.
int CSlider::thumbLeftFor(int v) const {
  const int64_t range = int64_t(maximum) - minimum;
  const int64_t travel = int64_t(trackEnd() - trackStart()) - thumbWidth();
  if (range <= 0 || travel <= 0) return trackStart();
  const int64_t offset = std::clamp<int64_t>(int64_t(v) - minimum, 0, range);
  return trackStart() + int(offset * travel / range);
}

int CSlider::valueForThumbLeft(int left) const {
  const int64_t range = int64_t(maximum) - minimum;
  const int64_t travel = int64_t(trackEnd() - trackStart()) - thumbWidth();
  if (range <= 0 || travel <= 0) return minimum;
  const int64_t offset = std::clamp<int64_t>(int64_t(left) - trackStart(), 0, travel);
  // Adding half the travel rounds to the nearest value. With the same sizes, left edge 97 is
  // offset 77, and (7700 + 76) / 152 gives 51.
  return clampToInt(minimum + (offset * range + travel / 2) / travel, minimum, maximum);
}

void CSlider::layout() {
  const int h = height;
  lessButton.setBounds(0, 0, h, h);
  moreButton.setBounds(width - h, 0, h, h);
  thumb.setBounds(thumbLeftFor(value), 0, thumbWidth(), h);
}

void CSlider::setRange(int low, int high) {
  minimum = std::min(low, high);
  maximum = std::max(low, high);
  // Setting the current value again pulls it into the new range, moves the thumb, and tells the
  // parent if it had to change.
  setValue(value);
}

void CSlider::setValue(int v) {
  const int before = value;
  value = std::clamp(v, minimum, maximum);
  // The layout runs even for an unchanged value, because setRange relies on it to move the thumb
  // when only the range differs.
  layout();
  if (value != before) sendToParent(this, kMsgPositionChanged);
}

void CSlider::setStep(int newStep) { step = newStep; }

void CSlider::stepBy(int direction) {
  const int64_t amount = step > 0 ? step : 1;
  // The sum is formed in 64 bits, so a step near the end of the int range is clamped instead of
  // wrapping.
  setValue(clampToInt(int64_t(value) + (direction < 0 ? -amount : amount), minimum, maximum));
}

void CSlider::setThumbSize(int pixels) {
  thumbSize = std::max(pixels, 1);
  layout();
}

void CSlider::setTickSpacing(int major, int minor) {
  majorTicks = std::max(major, 0);
  minorTicks = std::max(minor, 0);
}

void CSlider::paint() {
  if (!visible) return;
  const int first = trackStart(), last = trackEnd() - 1;
  if (last >= first) {
    setDarkGray();
    fillBox(first, 0, last, height - 1);
    setLightGray();
    const auto ticks = [&](int spacing, int top, int bottom) {
      if (spacing <= 0) return;
      // Ticks closer than a pixel apart would only fill the track again.
      const int64_t limit = int64_t(last - first + 1) * 4;
      int64_t n = 0;
      // The 64-bit counter can pass a maximum near the int limit without overflow. Each tick
      // stands at the middle of where the thumb would be for that value.
      for (int64_t v = minimum; v <= maximum && n <= limit; v += spacing, ++n)
        drawVLine(thumbLeftFor(int(v)) + thumbWidth() / 2, top, bottom);
    };
    ticks(minorTicks, height / 4, height - 1 - height / 4);
    ticks(majorTicks, 1, height - 2);
  }
  CContainer::paint();
}

void CSlider::onMouse(const SMouseEvent& event) {
  if (isLeftButtonDown(event) && event.target == &thumb) {
    dragging = 1;
    dragStartX = event.x;
    thumbAtPress = thumb.x;
  } else if (isLeftDrag(event) && dragging && event.target == &thumb) {
    // The pointer's distance since the press is added to the thumb's edge at the press, so the
    // thumb does not jump to the pointer. setValue then snaps it to the place of a whole value.
    setValue(valueForThumbLeft(thumbAtPress + event.x - dragStartX));
  } else if (isLeftButtonUp(event)) {
    dragging = 0;
  }
  // Clicks on the three buttons have another target and do not step here, so only the bare track
  // counts.
  if (event.target == this && (event.kind & kMouseClick) && event.button == kMouseLeft) {
    const int lx = event.x - x;
    if (lx >= trackStart() && lx < thumb.x)
      stepBy(-1);
    else if (lx >= thumb.x + thumb.width && lx < trackEnd())
      stepBy(1);
  }
}

// The thumb is a button as well and sends the same message when released, but as it matches
// neither sender it causes no step.
void CSlider::onChildMessage(const SComponentMessage& message) {
  if (message.code != kMsgActivated) return;
  if (message.sender == &lessButton) stepBy(-1);
  if (message.sender == &moreButton) stepBy(1);
}
