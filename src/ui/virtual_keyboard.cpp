/*
 * Edits a text field through an on-screen grid of keys. attach ties the keyboard to a field, saves
 * its text and places the grid; onKey then moves the selection or presses the selected key, which
 * feeds key events to the field. update hides the grid when the field is gone or a real keyboard
 * is reported, and draw paints the keys. Selection moves may leave the grid for a moment, so
 * normaliseSelection must run before the selected cell is read.
 */
#include "ui/virtual_keyboard.h"

#include <cctype>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "ui/base_ui.h"
#include "ui/bit_font.h"
#include "ui/desktop.h"
#include "ui/overlay_rect.h"
#include "ui/widgets_3d.h"

CVirtualKeyboard* gVirtualKeyboard = nullptr;

namespace {

CVirtualKeyboard gKeyboardObject;

constexpr int kWidthPixels = kKeyboardColumns * kKeyboardCell;  // 480
constexpr int kHeightPixels = kKeyboardRows * kKeyboardCell;    // 192
constexpr int kCommandCancel = 1, kCommandOk = 28, kCommandLeft = 75, kCommandRight = 77;
constexpr int kCommandBackspace = 14, kCommandCaps = 58, kCommandShift = 42;

SKeyEvent keyEvent(int type, int code) { return SKeyEvent{type, code, 0, 0}; }

}  // namespace

CVirtualKeyboard::CVirtualKeyboard() {
  visible = 0;
  focusable = 0;
  int r = 0, c = 0;
  // Writes a key into its first cell and marks the cells it also covers as continuations, leaving
  // c behind it. Nothing checks the row's end here, so the widths of a row must fit the grid: the
  // first row takes 3 + 2 + 3 + 2 + 2 + 3 = 15 cells.
  const auto put = [&](int kind, int code, int cells) {
    keys[r][c++] = {kind, code};
    for (int i = 1; i < cells; ++i) keys[r][c++] = {kCellContinuation, 0};
  };
  put(kCellCommand, kCommandCancel, 3);
  put(kCellCommand, kCommandOk, 2);
  put(kCellChar, ' ', 3);
  put(kCellCommand, kCommandLeft, 2);
  put(kCellCommand, kCommandRight, 2);
  put(kCellCommand, kCommandBackspace, 3);
  r = 1, c = 0;
  put(kCellCommand, kCommandCaps, 2);
  for (int ch = 'a'; ch <= 'm'; ++ch) put(kCellChar, ch, 1);
  r = 2, c = 0;
  put(kCellCommand, kCommandShift, 2);
  for (int ch = 'n'; ch <= 'z'; ++ch) put(kCellChar, ch, 1);
  static const char* const kRows[3] = {"1234567890.?!-:", ";,()+=*#$%&`'\"@", "/[]{}_~\\<>|^"};
  // The last of these rows has 12 characters, so the cells after them keep their initial value.
  for (int i = 0; i < 3; ++i) {
    r = 3 + i, c = 0;
    for (const char* p = kRows[i]; *p; ++p) put(kCellChar, uint8_t(*p), 1);
  }
  gVirtualKeyboard = this;
}

CVirtualKeyboard::~CVirtualKeyboard() {
  // The pointer is cleared only if it still names this object, since a later keyboard would have
  // replaced it.
  if (gVirtualKeyboard == this) gVirtualKeyboard = nullptr;
}

// Counts the continuation cells after col, so col must be the key's first cell; for the Cancel key
// at column 0 the result is 3.
int CVirtualKeyboard::keyWidth(int col, int r) const {
  int n = 1;
  while (col + n < kKeyboardColumns && keys[r][col + n].kind == kCellContinuation) ++n;
  return n;
}

void CVirtualKeyboard::normaliseSelection() {
  // Leaving a row sideways enters the neighbouring row, and rows wrap top to bottom. A
  // continuation cell is walked back to its key's first cell. Left from column 0 of row 1 gives
  // column 14 of row 0, which belongs to the three-cell backspace key, and ends on column 12.
  for (;;) {
    while (column < 0) column += kKeyboardColumns, --row;
    while (column >= kKeyboardColumns) column -= kKeyboardColumns, ++row;
    while (row < 0) row += kKeyboardRows;
    while (row >= kKeyboardRows) row -= kKeyboardRows;
    if (keys[row][column].kind != kCellContinuation) return;
    --column;
  }
}

void CVirtualKeyboard::attach(CTextField3D* newField) {
  field = newField;
  if (!field) {
    visible = 0;
    return;
  }
  // Taken before any key is pressed, so that cancel can hand the original text back.
  copyText(savedText, sizeof savedText, field->getFieldText());
  visible = 1;
  column = row = 0;
  normaliseSelection();
  capsLock = shiftOnce = 0;
  const int parentWidth = parent ? parent->width : gScreenWidth;
  const int parentHeight = parent ? parent->height : gScreenHeight;
  const int parentTop = parent ? parent->originY : 0;
  int ky = parentHeight - 48 - kHeightPixels;
  // The grid normally sits 48 pixels above the parent's bottom. In a parent 600 high that is 600 -
  // 48 - 192 = 360; a field reaching down to 360 or below would be covered, so the grid goes 48
  // from the top instead.
  if (field->originY + field->height >= parentTop + ky) ky = 48;
  setBounds((parentWidth - kWidthPixels) / 2, ky, kWidthPixels, kHeightPixels);
  field->anchor = field->cursor;
  flash = 0;
  flashColumn = flashRow = -1;
}

void CVirtualKeyboard::cancel() {
  // The field is held in a local because the member can be changed by attach, and the flag is
  // still needed after editing has ended.
  CTextField3D* f = field;
  if (!f) return;
  f->endEditing(savedText);
  if (f->forwardEnterEsc) getModalComponent()->dispatchKey(keyEvent(kKeyDown, kScanEsc));
}

void CVirtualKeyboard::pressSelected() {
  CTextField3D* f = field;
  if (!f) return;
  const SCell cell = keys[row][column];
  if (cell.kind == kCellChar) {
    const int ch = upperCase() ? std::toupper(cell.code) : cell.code;
    // The qualified call runs CTextField's own handler directly, bypassing an override in the
    // field's class.
    f->CTextField::onKey(keyEvent(kKeyChar, ch & 0xFF));
    // Shift lasts for one character, while caps lock stays until its key is pressed again.
    shiftOnce = 0;
  } else if (cell.kind == kCellCommand) {
    switch (cell.code) {
      case kCommandOk:
        // Null stands in place of the saved text that cancel passes; the Enter event goes on to
        // the modal component only if the field asks for it.
        f->endEditing(nullptr);
        if (f->forwardEnterEsc) getModalComponent()->dispatchKey(keyEvent(kKeyDown, kScanEnter));
        break;
      case kCommandCancel: cancel(); break;
      case kCommandCaps:
        capsLock = !capsLock;
        shiftOnce = 0;
        break;
      case kCommandShift: shiftOnce = !shiftOnce; break;
      // Left, right and backspace are passed on as key-down events with the cell's code.
      default: f->CTextField::onKey(keyEvent(kKeyDown, cell.code)); break;
    }
  }
  flash = 6553;
  flashColumn = column;
  flashRow = row;
}

int CVirtualKeyboard::onKey(const SKeyEvent& event) {
  if (!visible || !enabled || !field || event.type != kKeyDown) return 0;
  switch (event.code) {
    case kScanEsc: cancel(); break;
    case kScanEnter: pressSelected(); break;
    case kScanUp: --row; break;
    case kScanDown: ++row; break;
    case kScanLeft: --column; break;
    // Right must jump the key's full width: one cell further would be a continuation, and
    // normaliseSelection would step back onto the same key. Left needs one cell, as it is walked
    // back to the start of the key before.
    case kScanRight: column += keyWidth(column, row); break;
    // Up, down, left and right move between keys, so the page keys take over moving within the
    // field's text.
    case kScanPageUp: field->CTextField::onKey(keyEvent(kKeyDown, kScanLeft)); break;
    case kScanPageDown: field->CTextField::onKey(keyEvent(kKeyDown, kScanRight)); break;
    default: return 0;
  }
  normaliseSelection();
  return 1;
}

void CVirtualKeyboard::update() {
  flash -= gFrameTime;
  if (flash < 0) flash = 0;
  if (!field) {
    visible = 0;
    return;
  }
  if (CBaseUI::hasKeyboard())
    attach(nullptr);
  else
    normaliseSelection();
}

void CVirtualKeyboard::draw() {
  const int px = originX, py = originY;
  drawOverlayRect(px, py, px + kWidthPixels, py + kHeightPixels, 0xE5000000, 0.0f);
  static int32_t pulse = 0;
  pulse += gFrameTime;
  CBitFont* font = gBaseUI ? gBaseUI->mainFont : nullptr;
  const int fontHeight = CBaseUI::fontHeight(font);
  for (int r = 0; r < kKeyboardRows; ++r)
    for (int c = 0; c < kKeyboardColumns; ++c) {
      const SCell cell = keys[r][c];
      if (cell.kind == kCellContinuation) continue;
      const int left = px + kKeyboardCell * c, top = py + kKeyboardCell * r;
      const int right = left + kKeyboardCell * keyWidth(c, r) - 1, bottom = top + kKeyboardCell - 1;
      // A cell without a code, or a character the field refuses, is drawn grey. The test uses the
      // code as stored, in lower case for letters.
      const bool disabled = cell.code == 0 || (cell.kind == kCellChar && field && !field->isCharAllowed(cell.code));
      uint32_t face = 0xC8808080, light = 0xC8969696, dark = 0xC8505050;
      if (disabled) face = 0xC86E6E6E, light = 0xC8808080, dark = 0xC83C3C3C;
      const bool pressed = (flash > 0 && c == flashColumn && r == flashRow) ||
                           (cell.kind == kCellCommand && cell.code == kCommandCaps && capsLock) ||
                           (cell.kind == kCellCommand && cell.code == kCommandShift && shiftOnce);
      // Swapping the edge colours makes the key look pushed in.
      if (pressed) std::swap(light, dark);
      drawOverlayRect(left, top, right + 1, bottom + 1, face, 0.0f);
      // Three nested one-pixel frames form the bevel. right and bottom are the key's last pixels
      // while the rectangles end one past them, hence the + 1.
      for (int i = 0; i < 3; ++i) {
        drawOverlayRect(left + i, top + i, right + 1 - i, top + i + 1, light, 0.0f);
        drawOverlayRect(left + i, top + i, left + i + 1, bottom + 1 - i, light, 0.0f);
        drawOverlayRect(left + i, bottom - i, right + 1 - i, bottom + 1 - i, dark, 0.0f);
        drawOverlayRect(right - i, top + i, right + 1 - i, bottom + 1 - i, dark, 0.0f);
      }
      if (c == column && r == row) {
        // Makes a triangle wave: m climbs to 128, then 255 - m brings it back to 0. level thus
        // runs from 40 to 128 * 180 / 128 + 40 = 220, and the ring's lowest byte from 100 to 228.
        int m = (pulse >> 7) & 255;
        if (m > 128) m = 255 - m;
        const uint32_t level = uint32_t(m * 180 / 128 + 40);
        const uint32_t ring = 0xB4000000u | level << 16 | level << 8 | uint32_t(m + 100);
        for (int inset = 4; inset <= 5; ++inset) {
          const int l = left + inset, t = top + inset, rr = right - inset, b = bottom - inset;
          drawOverlayRect(l, t, rr + 1, t + 1, ring, 0.0f);
          drawOverlayRect(l, b, rr + 1, b + 1, ring, 0.0f);
          drawOverlayRect(l, t, l + 1, b + 1, ring, 0.0f);
          drawOverlayRect(rr, t, rr + 1, b + 1, ring, 0.0f);
        }
      }
      if (!font || cell.kind == kCellEmpty) continue;
      char label[16] = {};
      if (cell.kind == kCellChar && cell.code == ' ') {
        copyText(label, sizeof label, translateMessage("Space"));
      } else if (cell.kind == kCellChar) {
        label[0] = char(upperCase() ? std::toupper(cell.code) : cell.code);
      } else {
        switch (cell.code) {
          case kCommandCancel: copyText(label, sizeof label, translateMessage("Cancel")); break;
          case kCommandBackspace: copyText(label, sizeof label, translateMessage("BackSpc")); break;
          case kCommandOk: copyText(label, sizeof label, translateMessage("OK")); break;
          case kCommandShift: copyText(label, sizeof label, translateMessage("SHIFT")); break;
          case kCommandCaps: copyText(label, sizeof label, translateMessage("CAPS")); break;
          case kCommandLeft: copyText(label, sizeof label, "<-"); break;
          case kCommandRight: copyText(label, sizeof label, "->"); break;
          default: break;
        }
      }
      const int shift = pressed ? 1 : 0;
      const int ty = (top + bottom - fontHeight) / 2 + shift;
      CMini3D::setOpacity(1.0f);
      // A grey label is printed twice, first darker and one pixel down and right, then lighter on
      // top, which gives an engraved look.
      if (disabled) {
        CBitFont::setTrueColor(70, 70, 70);
        font->setScale(CMini3D::next2DDepth());
        font->printCenteredBetween(left + shift + 1, right + shift + 1, ty + 1, kFontTrueColor, kFontNoShadow, label);
        CBitFont::setTrueColor(130, 130, 130);
      } else {
        CBitFont::setTrueColor(0, 0, 0);
      }
      font->setScale(CMini3D::next2DDepth());
      font->printCenteredBetween(left + shift, right + shift, ty, kFontTrueColor, kFontNoShadow, label);
    }
  // One flush after the loop serves the labels of the whole grid.
  if (font) font->flush();
}
