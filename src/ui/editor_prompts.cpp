// The editor toolkit's text field and the prompts built on it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/config/message_table.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "ui/bit_font.h"
#include "ui/component.h"
#include "ui/editor_tools.h"
#include "ui/editor_tools_internal.h"
#include "ui/editor_widgets.h"
#include "ui/input_string.h"
#include "ui/key_state.h"

using namespace edtools;

namespace {

// The row of stars for a hidden field may not exceed this length: calcX and draw hand anything
// longer to FATAL_ERROR.
constexpr int kMaxHiddenLength = 1023;
// These limits reach CInputString::init as maxLength, and typing stops one character short of it:
// a number field takes 29 typed characters, a vector field 39 and a file name 19.
constexpr int kNumberFieldLength = 30;
constexpr int kVectorFieldLength = 40;
constexpr int kFileNameFieldLength = 20;

// A negative count is raised to 0, because converted to size_t it would ask for an enormous
// string.
std::string stars(int count) { return std::string(size_t(count > 0 ? count : 0), '*'); }

// What a prompt does when nobody can answer it: it is cancelled.
int unanswered(const char* title) {
  // The 0 returned below is also what a prompt gives for Escape, so callers need no separate case
  // for a program without a display.
  debugPrintf("%s: no display to ask on; cancelled\n", title ? title : "");
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- CInputString

void CInputString::init(const char* initial, int limit, int hide) {
  // The limit is forced into 1 to kInputStringSize - 1, so the text and its terminator always fit
  // the array.
  if (limit >= kInputStringSize) limit = kInputStringSize - 1;
  if (limit < 1) limit = 1;
  maxLength = limit;
  hidden = hide;
  std::memset(text, 0, sizeof text);
  if (!initial) initial = "";
  const size_t n = std::min(std::strlen(initial), size_t(maxLength));
  std::memcpy(text, initial, n);
  length = int32_t(n);
  cursor = length;
  // With the anchor at 0 and the cursor at the end, the whole initial text starts out selected.
  // The first typed character therefore replaces it, while a cursor key without Shift or Ctrl
  // keeps it for editing.
  anchor = 0;
}

void CInputString::collapseSelection() { anchor = cursor; }

// Inserts at the cursor and keeps at most maxLength - 1 characters. In a full field the last
// character falls off: with maxLength 5, inserting X at cursor 1 of "abcd" gives "aXbc". At the
// limit itself the character is refused. The anchor is not touched, so callers collapse the
// selection afterwards.
void CInputString::insertChar(int c, int advance) {
  if (cursor >= maxLength - 1) return;
  if (length < maxLength - 1) ++length;
  for (int i = length - 1; i > cursor; --i) text[i] = text[i - 1];
  text[cursor] = char(c);
  text[length] = 0;
  if (advance) ++cursor;
}

// The range is half open and clamped to the text; an empty or reversed one changes nothing.
// Deleting 2 to 4 from "abcdef" moves "ef" and the terminator down, leaving "abef". Cursor and
// anchor are only pulled back inside the text, not shifted with it, so callers place them
// themselves.
void CInputString::deleteRange(int a, int b) {
  if (a < 0) a = 0;
  if (b > length) b = length;
  if (a >= b) return;
  std::memmove(text + a, text + b, size_t(length - b) + 1);
  length -= b - a;
  if (cursor > length) cursor = length;
  if (anchor > length) anchor = length;
}

void CInputString::deleteSelection() {
  const int start = std::min(anchor, cursor), end = std::max(anchor, cursor);
  deleteRange(start, end);
  // The start is used for both ends, as deleteRange would leave a cursor that stood behind the
  // removed text too far right.
  cursor = anchor = start;
}

// Removes the one character before the cursor and then drops any selection. At position 0 nothing
// is deleted, but the selection still collapses.
void CInputString::backspace() {
  if (cursor > 0) {
    const int at = cursor - 1;
    deleteRange(at, at + 1);
    cursor = at;
  }
  collapseSelection();
}

void CInputString::copySelection() {
  // Hidden text must not reach the clipboard, where it could be read in plain form.
  if (hidden) return;
  const int start = std::min(anchor, cursor), end = std::max(anchor, cursor);
  // An empty selection returns here, so it does not overwrite what the clipboard already holds.
  if (start >= end) return;
  CEditorTools::setClipboardText(std::string(text + start, size_t(end - start)).c_str());
}

// Only printable ASCII is inserted, so line breaks and tabs in the clipboard vanish and the text
// stays on one line. Each character goes through insertChar, which applies the length limit.
// Callers delete the selection first if the paste is to replace it.
void CInputString::paste() {
  const std::string clip = CEditorTools::getClipboardText();
  for (char c : clip)
    if (uint8_t(c) >= 32 && uint8_t(c) <= 126) insertChar(uint8_t(c), 1);
  collapseSelection();
}

// Handles the keys that are not typed characters. The cursor moves first while the anchor stays,
// which is how Shift with a cursor key extends the selection; only the branch without Shift or
// Ctrl collapses it after a move.
void CInputString::processKeys() {
  // Whether a cursor key moved the cursor (one that leaves it where it is
  // does not count).
  bool moved = false;
  const auto moveTo = [&](int position) {
    if (position != cursor) moved = true;
    cursor = position;
  };
  if (isNavKeyPressed(kScanLeft) && cursor > 0) moveTo(cursor - 1);
  if (isNavKeyPressed(kScanRight) && cursor < length) moveTo(cursor + 1);
  if (isNavKeyPressed(kScanHome)) moveTo(0);
  if (isNavKeyPressed(kScanEnd)) moveTo(length);

  if (gKey->isCtrlDown()) {
    if (gKey->wasPressed(kScanX)) {
      // The copy has to come before the deletion, which leaves nothing selected.
      copySelection();
      deleteSelection();
    }
    if (isNavKeyPressed(kScanInsert)) copySelection();
    if (gKey->wasPressed(kScanC)) copySelection();
    if (gKey->wasPressed(kScanV)) {
      deleteSelection();
      paste();
    }
    if (isNavKeyPressed(kScanDelete)) deleteSelection();
    // The control characters of these keys are not text.
    clearTypedKeys();
  } else if (gKey->isShiftDown()) {
    if (isNavKeyPressed(kScanInsert)) {
      deleteSelection();
      paste();
    }
    if (isNavKeyPressed(kScanDelete)) {
      copySelection();
      deleteSelection();
    }
  } else {
    if (moved) collapseSelection();
    if (isNavKeyPressed(kScanDelete)) {
      // Without a selection, Delete removes the character after the cursor. At the end of the text
      // deleteRange clamps the range to nothing.
      if (anchor == cursor)
        deleteRange(cursor, cursor + 1);
      else
        deleteSelection();
    }
  }
}

// Gives the pixel offset of a character position by measuring the text before it. Hidden fields
// measure stars instead, so that cursor and selection line up with what draw prints. Positions
// outside the text are clamped to its ends.
int CInputString::calcX(int position) const {
  if (position < 0) return 0;
  if (position > length) position = length;
  if (hidden) {
    if (position > kMaxHiddenLength) FATAL_ERROR("CInputString::calcX - string too big for hidden text!");
    return measureWidth(stars(position).c_str());
  }
  return measureWidth(std::string(text, size_t(position)).c_str());
}

void CInputString::draw(int x, int y) const {
  const int h = gLineHeight;
  // The selection bar is filled before the text is printed, or it would cover the letters. Min and
  // max are needed because the anchor may lie on either side of the cursor.
  if (anchor != cursor) {
    const int a = x + calcX(anchor), b = x + calcX(cursor);
    fill(std::min(a, b), y, std::max(a, b), y + h, gEditorColours[kEdInputSelection]);
  }
  CMini3D::setOpacity(1.0f);
  if (hidden) {
    if (length > kMaxHiddenLength) FATAL_ERROR("CInputString::draw - string too big for hidden text!");
    edtools::print(x, y, gEditorColours[kEdInputText], stars(length).c_str());
  } else {
    edtools::print(x, y, gEditorColours[kEdInputText], text);
  }
  // Bit 18 of the tick count makes the cursor blink: it shows for 262144 ticks and is gone for the
  // next 262144.
  if (uint32_t(getTicks()) & (1u << 18)) vline(x + calcX(cursor), y, y + h, gEditorColours[kEdInputCursor]);
}

// ---------------------------------------------------------------- the prompt window

int CEditorTools::inputString(const char* title, char* buffer, int maxLength, int flags, int hidden) {
  if (!buffer || maxLength <= 0) return 0;
  if (!interactive()) return unanswered(title);
  // This call refreshes gLineHeight, which the window height below is computed from.
  font();
  clearKeyboard();
  CInputString field;
  field.init(flags & 1 ? buffer : "", maxLength, hidden);

  const char* cancelLabel = "Cancel";
  const int bw = buttonWidth(cancelLabel), bh = buttonHeight(cancelLabel), m = marginX();
  openWindow(screenW() * 4 / 5, bh + 2 * (screenH() / 96) + gLineHeight, title, 0);
  int left, top, right, bottom;
  contentArea(&left, &top, &right, &bottom);
  const int centre = (left + right + 1) / 2;
  CEdButton ok, cancel;
  // The buttons sit around the centre with a margin between them. With centre 320, bw 60 and m 5,
  // OK spans 258 to 317 and Cancel 323 to 382.
  const int okLeft = centre - m / 2 - bw;
  ok.place(okLeft, bottom - bh + 1, okLeft + bw - 1, bottom, "OK");
  cancel.place(okLeft + bw + m, bottom - bh + 1, okLeft + 2 * bw + m - 1, bottom, cancelLabel);

  const int mask = setDialogKeyMask();
  int focus = 0;
  // A negative result means the prompt is still open.
  int result = -1;
  while (result < 0) {
    beginFrame();
    paintWindow();
    paintButtonSeparator(1);
    field.draw(left, top);
    ok.draw(focus == 0);
    cancel.draw(focus == 1);
    drawPointer();
    endFrame(true);

    if (gKey->wasPressed(kScanTab)) focus = 1 - focus;
    if (quitting()) {
      result = 0;
      break;
    }
    while (result < 0 && isTypedKeyWaiting()) {
      const int c = takeTypedKey() & 0xFF;
      if (c == 27) {
        result = 0;
      } else if (c == 13) {
        // Enter follows the focus, so it cancels while the Cancel button has it.
        result = focus == 1 ? 0 : 1;
      } else if (c == 8) {
        field.backspace();
      } else if (c >= 32 && c <= 126) {
        field.deleteSelection();
        field.insertChar(c, 1);
        // insertChar moves only the cursor. Without this collapse the new character would count as
        // selected and the next one typed would replace it.
        field.collapseSelection();
      }
    }
    if (result >= 0) break;
    field.processKeys();
    if (ok.update()) result = 1;
    if (cancel.update()) result = 0;
    if (ok.holdsMouse()) focus = 0;
    if (cancel.holdsMouse()) focus = 1;
  }
  // The caller's buffer is written only on OK; after a cancel it still holds its old text.
  if (result == 1) copyText(buffer, size_t(maxLength), field.text);
  closeWindow();
  clearKeyboard();
  restoreKeyMask(mask);
  return result;
}

int CEditorTools::promptString(const char* title, char* buffer, int maxLength, int flags) {
  return inputString(title, buffer, maxLength, flags, 0);
}

// Differs from promptString only in the hidden flag, which makes the field show stars and refuse
// copying.
int CEditorTools::promptHidden(const char* title, char* buffer, int maxLength, int flags) {
  return inputString(title, buffer, maxLength, flags, 1);
}

// ---------------------------------------------------------------- numbers and vectors

int CEditorTools::promptInt(const char* title, int* value, int ranged, int min, int max, int flags) {
  if (!value) return 0;
  char text[kNumberFieldLength + 1] = "";
  if (flags & 1) formatText(text, sizeof text, "%d", *value);
  for (;;) {
    // The text array outlives each round and is passed back with flag 1, so after an error the
    // user corrects the rejected entry instead of starting over. A cancel leaves *value unchanged,
    // as does a missing display, which also ends the loop here.
    if (!promptString(title, text, kNumberFieldLength, 1)) return 0;
    int parsed = 0;
    // sscanf needs only a leading integer: "12abc" is read as 12, while "abc" is rejected. Both
    // range limits are themselves allowed.
    if (std::sscanf(text, "%d", &parsed) != 1) {
      errorBox("Please enter a valid integer.");
    } else if (ranged && (parsed < min || parsed > max)) {
      errorBox("Please enter a valid integer between %d and %d.", min, max);
    } else {
      *value = parsed;
      return 1;
    }
  }
}

int CEditorTools::promptFloat(const char* title, float* value, int ranged, float min, float max, int flags) {
  if (!value) return 0;
  char text[kNumberFieldLength + 1] = "";
  // %g shows six significant digits, so 0.1234567 appears as 0.123457.
  if (flags & 1) formatText(text, sizeof text, "%g", double(*value));
  for (;;) {
    if (!promptString(title, text, kNumberFieldLength, 1)) return 0;
    float parsed = 0.0f;
    if (std::sscanf(text, "%f", &parsed) != 1) {
      errorBox("Please enter a valid number.");
    } else if (ranged && !(parsed >= min && parsed <= max)) {  // NaN lies in no range
      errorBox("Please enter a valid number between %g and %g.", double(min), double(max));
    } else {
      *value = parsed;
      return 1;
    }
  }
}

int CEditorTools::promptDouble(const char* title, double* value, int ranged, double min, double max, int flags) {
  if (!value) return 0;
  char text[kNumberFieldLength + 1] = "";
  // Fifteen significant digits are as many as a double is sure to carry through text and back.
  if (flags & 1) formatText(text, sizeof text, "%.15g", *value);
  for (;;) {
    if (!promptString(title, text, kNumberFieldLength, 1)) return 0;
    double parsed = 0.0;
    if (std::sscanf(text, "%lf", &parsed) != 1) {
      errorBox("Please enter a valid number.");
    } else if (ranged && !(parsed >= min && parsed <= max)) {  // NaN lies in no range
      errorBox("Please enter a valid integer between %.15g and %.15g.", min, max);
    } else {
      *value = parsed;
      return 1;
    }
  }
}

int CEditorTools::promptVector(const char* title, CVector* vector, int flags) {
  if (!vector) return 0;
  char text[kVectorFieldLength + 1] = "";
  if (flags & 1) formatText(text, sizeof text, "%g,%g,%g", double(vector->x), double(vector->y), double(vector->z));
  for (;;) {
    if (!promptString(title, text, kVectorFieldLength, 1)) return 0;
    CVector parsed;
    // Each gap takes one or more spaces or commas, and the starred parts do not count towards the
    // result. "1,2,3" and "1, 2 3" both give 3, while "1,2" gives 2 and is refused. Parsing into a
    // local keeps *vector whole when an entry fails.
    if (std::sscanf(text, "%f%*[ ,]%f%*[ ,]%f", &parsed.x, &parsed.y, &parsed.z) != 3) {
      errorBox("Please enter a valid vector.");
    } else {
      *vector = parsed;
      return 1;
    }
  }
}

// ---------------------------------------------------------------- file names

namespace {

// A name that stays in its folder: no separator or drive (a pasted or preset
// text may hold one even though typing refuses them), and neither the parent
// nor the folder itself. Without a separator, dots inside a name are plain
// characters.
bool staysInFolder(const char* name) {
  return std::strpbrk(name, "\\/:") == nullptr && std::strcmp(name, "..") != 0 && std::strcmp(name, ".") != 0;
}

}  // namespace

// Asks for a bare file name. The folder is only displayed and is not joined to the result, so the
// caller combines them. Unlike inputString, a cancel or a missing display empties the caller's
// text.
int CEditorTools::promptFileName(const char* title, const char* folder, const char* defaultExtension, char* path,
                                 size_t pathSize, int flags) {
  if (!path || pathSize == 0) return 0;
  if (!interactive()) {
    path[0] = 0;
    return unanswered(title);
  }
  if (!defaultExtension) defaultExtension = "";
  font();
  openWindow(30 * gCellWidth, 2 * gLineHeight, title, 0);
  int left, top;
  contentArea(&left, &top, nullptr, nullptr);
  CInputString field;
  field.init(flags & 1 ? path : "", kFileNameFieldLength, 0);
  const int mask = setDialogKeyMask();
  bool confirmed = false;
  for (;;) {
    beginFrame();
    paintWindow();
    // The text is put in upper case before every drawing, which covers preset and pasted letters
    // as well as typed ones. The cast keeps toupper within its valid range for characters above
    // 127.
    for (int i = 0; i < field.length; ++i) field.text[i] = char(std::toupper(uint8_t(field.text[i])));
    if (folder && *folder) {
      const int x = left + print(left, top, gEditorColours[kEdFileLabel], translateMessage("Directory: "));
      print(x, top, gEditorColours[kEdFileLabel], folder);
    }
    const int y = top + gLineHeight;
    const int x =
        left + print(left, y, gEditorColours[confirmed ? kEdFileLabelConfirmed : kEdFileLabel], translateMessage("Filename: "));
    field.draw(x, y);
    endFrame(true);
    // Leaving only here, after the frame is drawn, lets the accepted name appear once with its
    // extension and the confirmed label colour. That last round also puts the added extension in
    // upper case.
    if (confirmed) break;

    bool cancelled = quitting();
    while (!cancelled && !confirmed && isTypedKeyWaiting()) {
      const int c = takeTypedKey() & 0xFF;
      if (c == 27) {
        cancelled = true;
      } else if (c == 13) {
        // An empty name, or one that would leave the folder, makes Enter do nothing; the loop goes
        // on with the next waiting key.
        if (field.length == 0 || !staysInFolder(field.text)) continue;
        if (!std::strchr(field.text, '.')) {
          // A dot is added only if the extension does not bring its own: "MAP" becomes "MAP.TXT"
          // on the confirming frame with either "txt" or ".txt". A name that already contains a
          // dot is kept as entered.
          if (defaultExtension[0] != '.') appendText(field.text, sizeof field.text, ".");
          appendText(field.text, sizeof field.text, defaultExtension);
          // appendText changes only the characters, so the length must be read again before draw
          // and the cursor use it.
          field.length = int32_t(std::strlen(field.text));
        }
        // Only the cursor moves: the confirming frame shows what was added selected.
        field.cursor = field.length;
        confirmed = true;
        clearKeyboard();
      } else if (c == 8) {
        field.backspace();
      } else if (c > 32 && c <= 126 && c != '\\' && c != '/' && c != ':') {
        field.deleteSelection();
        field.insertChar(c, 1);
        field.collapseSelection();
      }
    }
    if (cancelled) {
      path[0] = 0;
      closeWindow();
      clearKeyboard();
      // closeWindow puts the old picture back but does not show it; this call does.
      present();
      restoreKeyMask(mask);
      return 0;
    }
    // Skipped once confirmed, so a held key cannot alter the accepted name before it is copied.
    if (!confirmed) field.processKeys();
  }
  copyText(path, pathSize, field.text);
  closeWindow();
  restoreKeyMask(mask);
  return 1;
}
