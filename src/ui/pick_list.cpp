/*
 * Runs a modal pick list over a string list and keeps each item's enable flag and hot key with it
 * through inserts, removals, swaps and sorts. The window is laid out once, then update and draw
 * alternate frame by frame until update gives something other than -2. Keyboard, scroll bar,
 * buttons and item clicks all work on the same two values, current and top, which normalise pulls
 * back into range. A choice first only sets chosen, so that one frame can show it before the next
 * update returns the index.
 */
#include "ui/pick_list.h"

#include <cctype>
#include <cstring>
#include <string>

#include "foundation/config/message_table.h"
#include "foundation/files/pod_file.h"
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
#include "ui/key_state.h"

using namespace edtools;

namespace {

constexpr int32_t kDoubleClickTime = 294912;  // 0.25 s
// One less than the size of typeAhead, which leaves room for the closing zero.
constexpr int kMaxTypeAhead = 99;

// Division rounded up: 7 items in rows of 3 need 3 columns. A divisor of 0 or less gives 0.
int ceilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

}  // namespace

// Both buttons exist from the start; an empty label is what removes one.
CPickList::CPickList() {
  copyText(okText, sizeof okText, translateMessage("OK"));
  copyText(cancelText, sizeof cancelText, translateMessage("Cancel"));
}

// Inside a destructor a virtual call would not reach a derived class anyway; the qualified name
// says so openly.
CPickList::~CPickList() { CPickList::clear(); }

void CPickList::checkIndex(int i, const char* failure) const {
  if (i < 0 || i >= mCount) FATAL_ERROR("%s", failure);
}

// ---------------------------------------------------------------- settings

void CPickList::setOkButtonText(const char* text) {
  // The closing zero needs a place too, so 99 characters are the longest label that passes. Null
  // is stored as an empty text, which layout, update and draw all read as "no button".
  if (text && std::strlen(text) >= sizeof okText) FATAL_ERROR("CPickList::setOkButtonText - too long!");
  copyText(okText, sizeof okText, text ? text : "");
}

void CPickList::setCancelButtonText(const char* text) {
  if (text && std::strlen(text) >= sizeof cancelText) FATAL_ERROR("CPickList::setCancelButtonText - too long!");
  copyText(cancelText, sizeof cancelText, text ? text : "");
}

void CPickList::setColumns(int n) { fixedCells = n > 0 ? n : -1; }

// The flag array is made only when an item is first disabled. Enabling an item beyond its end
// stores nothing, because a missing entry already means enabled; disabling one fills the array up
// to the item count with 1. The value is reduced to 0 or 1 first, so flags can be compared
// directly, as swap does.
int CPickList::enableItem(int i, int on) {
  checkIndex(i, "CPickList::enableItem - invalid index");
  on = on ? 1 : 0;
  if (size_t(i) >= mEnables.size()) {
    if (on) return on;
    mEnables.resize(size_t(mCount), 1);
  }
  mEnables[size_t(i)] = on;
  return on;
}

int CPickList::isItemEnabled(int i) const {
  checkIndex(i, "CPickList::isItemEnabled - invalid index");
  return size_t(i) < mEnables.size() ? mEnables[size_t(i)] : 1;
}

// Grows on demand like the enable flags. Once the array exists it also turns type-ahead off in
// processInput, and setting every key back to -1 does not turn it on again; clear does.
void CPickList::setItemHotKey(int i, int key) {
  checkIndex(i, "CPickList::setItemHotKey - invalid index");
  if (size_t(i) >= mHotKeys.size()) {
    if (key == -1) return;
    mHotKeys.resize(size_t(mCount), -1);
  }
  mHotKeys[size_t(i)] = key;
}

int CPickList::getItemHotKey(int i) const {
  checkIndex(i, "CPickList::getItemHotKey - invalid index");
  return size_t(i) < mHotKeys.size() ? mHotKeys[size_t(i)] : -1;
}

// ---------------------------------------------------------------- the string operations

namespace {

// Opens a slot at index in a flag array of a list that now holds count items.
void insertFlag(std::vector<int32_t>& flags, int index, int count, int32_t fresh) {
  // The array may be shorter than the list, so an insert at or beyond its end changes nothing.
  // Otherwise the tail moves up from the back, so no entry is overwritten before it is copied: {1,
  // 0, 1} with a slot opened at 1 becomes {1, 1, 0, 1}.
  if (flags.size() <= size_t(index)) return;  // every item from index on has the default
  flags.resize(size_t(count), fresh);
  for (int k = count - 1; k > index; --k) flags[size_t(k)] = flags[size_t(k - 1)];
  flags[size_t(index)] = fresh;
}

// Closes the gap first..last of a flag array.
void removeFlags(std::vector<int32_t>& flags, int first, int last) {
  if (flags.size() <= size_t(first)) return;
  const int n = last - first + 1;
  for (size_t k = size_t(last) + 1; k < flags.size(); ++k) flags[k - size_t(n)] = flags[k];
  // When the array ends inside the gap, only the entries before first remain. Five entries losing
  // 1..2 keep 5 - 2 = 3; two entries losing 1..2 keep 1.
  const size_t kept = flags.size() > size_t(last) ? flags.size() - size_t(n) : size_t(first);
  flags.resize(kept);
}

}  // namespace

void CPickList::insert(int index, const char* text) {
  // The string goes in first, because insertFlag needs the count that includes the new item.
  CStrList::insert(index, text);
  insertFlag(mEnables, index, mCount, 1);
  insertFlag(mHotKeys, index, mCount, -1);
}

void CPickList::remove(int first, int last) {
  // The range is checked before the flags are touched: removeFlags converts the indices to
  // unsigned and has no check of its own.
  if (first < 0 || last >= mCount || first > last) FATAL_ERROR("CStrList::remove - invalid range");
  removeFlags(mEnables, first, last);
  removeFlags(mHotKeys, first, last);
  CStrList::remove(first, last);
}

void CPickList::swap(int i, int j) {
  CStrList::swap(i, j);
  const int ei = isItemEnabled(i), ej = isItemEnabled(j);
  // Writing only when the values differ keeps arrays that were never needed from being created:
  // two missing entries compare equal.
  if (ei != ej) {
    enableItem(i, ej);
    enableItem(j, ei);
  }
  const int hi = getItemHotKey(i), hj = getItemHotKey(j);
  if (hi != hj) {
    setItemHotKey(i, hj);
    setItemHotKey(j, hi);
  }
}

void CPickList::sort(int first, int last) {
  // When both arrays end at or before first, every item in the range has default flags and the
  // base class can sort the strings alone. Otherwise the strings have to move through swap, which
  // carries the flags along.
  if (size_t(first) >= mEnables.size() && size_t(first) >= mHotKeys.size()) {
    CStrList::sort(first, last);
    return;
  }
  if (first >= last) return;
  if (first < 0 || last >= mCount) FATAL_ERROR("CStrList::sort - invalid range!");
  // Neighbours are exchanged until a pass makes no change. Equal names are not exchanged, so they
  // keep their order. The time grows with the square of the range.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = first; i < last; ++i)
      if (comparePodNames(mItems[i], mItems[i + 1]) > 0) {
        swap(i, i + 1);
        swapped = true;
      }
  }
}

void CPickList::clear() {
  mEnables.clear();
  mEnables.shrink_to_fit();
  mHotKeys.clear();
  mHotKeys.shrink_to_fit();
  CStrList::clear();
}

// ---------------------------------------------------------------- layout

void CPickList::layout(const char* title, int flags) {
  CBitFont& f = font();
  const int W = screenW(), H = screenH(), m = marginX(), v = marginY();
  rowHeight = gLineHeight + 1;
  // Rows are divided by this height below, so it must not be 0.
  if (rowHeight < 1) rowHeight = 1;
  textInset = 8;
  columnCount = 1;
  for (int32_t& w : columnWidths) w = 0;

  // Splits each item at its tabs and keeps the widest text of each field position. These widths
  // become the offsets at which draw starts the fields, so the two loops must split the same way.
  for (int i = 0; i < mCount; ++i) {
    int column = 0;
    for (const char* field = mItems[i];; ++column) {
      if (column >= kMaxPickColumns) FATAL_ERROR("Too many picklist columns!");
      const char* tab = std::strchr(field, '\t');
      const std::string text = tab ? std::string(field, size_t(tab - field)) : std::string(field);
      const int w = f.getTextWidth(text.c_str());
      if (w > columnWidths[column]) columnWidths[column] = w;
      if (!tab) break;
      field = tab + 1;
    }
    if (column + 1 > columnCount) columnCount = column + 1;
  }
  int sum = 0;
  for (int c = 0; c < columnCount; ++c) {
    // The gap of a fortieth of the screen width goes after every field column but the last.
    if (c + 1 < columnCount) columnWidths[c] += W / 40;
    sum += columnWidths[c];
  }
  cellWidth = sum + 2 * textInset;

  // First estimate, from the screen size. With a height of 480 and gLineHeight 15, a row takes 16
  // and (480 - 60) / 16 = 26 rows fit. With a width of 640 and cells of 150, 560 / 150 = 3 columns
  // fit. 60 items then need no scroll bar, while 100 exceed 78 cells and scroll horizontally.
  rows = (H - 4 * gLineHeight) / rowHeight;
  if (rows < 1) rows = 1;
  if (rows > mCount) rows = mCount;
  cellColumns = cellWidth > 0 ? (W * 7 / 8) / cellWidth : 1;
  if (cellColumns > ceilDiv(mCount, rows)) cellColumns = ceilDiv(mCount, rows);
  if (cellColumns < 1) cellColumns = 1;
  if (fixedCells > 0) cellColumns = fixedCells;
  scrollMode = rows * cellColumns < mCount ? (cellColumns == 1 ? 1 : 2) : 0;

  int width = cellWidth * cellColumns + 8 + (scrollMode == 1 ? scrollBarWidth() : 0);
  int height = rowHeight * rows + 6 + (scrollMode == 2 ? scrollBarHeight() : 0);
  const int buttons = (okText[0] ? 1 : 0) + (cancelText[0] ? 1 : 0);
  // All buttons share one width, that of the widest label, and are no narrower than "Cancel" would
  // be.
  int b = buttonWidth("Cancel");
  if (okText[0] && buttonWidth(okText) > b) b = buttonWidth(okText);
  if (cancelText[0] && buttonWidth(cancelText) > b) b = buttonWidth(cancelText);
  const int bh = buttonHeight("Cancel");
  if (buttons) {
    height += bh + (scrollMode == 2 ? 2 * v : v);
    if (width < m * (buttons - 1) + b * buttons) width = m * (buttons - 1) + b * buttons;
  }

  CEditorTools::openWindow(width, height, title, flags);
  int left, top_, right, bottom;
  contentArea(&left, &top_, &right, &bottom);
  mLeft = left;
  mTop = top_;
  mRight = right;
  mBottom = bottom;
  // Buttons are placed from the right edge leftwards, Cancel first, so OK moves into the corner
  // when Cancel is absent. With right at 399, b 80 and m 10, Cancel covers 320..399 and OK
  // 230..309. An absent button gets an empty rectangle, its right edge left of its left one.
  if (buttons) {
    const int buttonTop = bottom - bh + 1;
    int x = right;
    if (cancelText[0]) {
      cancelButton.place(x - b + 1, buttonTop, x, bottom, cancelText);
      x -= b + m;
    } else {
      cancelButton.place(0, 0, -1, -1, "");
    }
    if (okText[0])
      okButton.place(x - b + 1, buttonTop, x, bottom, okText);
    else
      okButton.place(0, 0, -1, -1, "");
    mBottom = buttonTop - v - 1;
  }
  // Must be taken before a horizontal scroll bar is cut off the list's area below.
  mLineBottom = mBottom;
  if (scrollMode == 1) {
    scrollBar.setPosition(right - scrollBarWidth() + 1, mTop, right, mBottom);
    mRight = right - scrollBarWidth();
  } else if (scrollMode == 2) {
    scrollBar.setPosition(left, mBottom - scrollBarHeight() + 1, right, mBottom);
    mBottom -= scrollBarHeight() + (buttons ? v : 0);
  }

  // The grid is worked out again from the area the window really gives, since update and draw rely
  // on it for hit tests and positions. Rows and columns stay at least 1 because both serve as
  // divisors.
  const int listWidth = mRight - mLeft + 1, listHeight = mBottom - mTop + 1;
  rows = listHeight / rowHeight;
  if (rows < 1) rows = 1;
  cellColumns = listWidth / (cellWidth > 0 ? cellWidth : 1);
  if (cellColumns > ceilDiv(mCount, rows)) cellColumns = ceilDiv(mCount, rows);
  if (cellColumns < 1) cellColumns = 1;
  perPage = rows * cellColumns;
  top = 0;
  // The cells share out the whole width; a remainder of the division stays unused at the right
  // edge.
  cellWidth = listWidth / cellColumns;

  // Keys typed before the window opened must not act on it, and a click remembered from another
  // list must not count as the first half of a double click.
  clearKeyboard();
  typeAhead[0] = 0;
  gLastClickItem = -1;
  chosen = 0;
  // The focus is kept: a list picked again starts where the last pick left it.
}

void CPickList::normalise() {
  // The upper limit is applied first, so that an empty list ends at 0 and not at -1.
  if (current > mCount - 1) current = mCount - 1;
  if (current < 0) current = 0;
  // With several columns the view moves by whole columns. With 10 rows and 3 columns, moving from
  // top 0 to item 35 sets top to 10, which shows 10..39.
  const int stepSize = cellColumns > 1 ? rows : 1;
  while (current < top) top -= stepSize;
  while (current > top + perPage - 1) top += stepSize;
  // A single column keeps its page full at the end; with several columns the last one may be
  // partly empty.
  if (cellColumns == 1 && top > mCount - rows) top = mCount - rows;
  if (top < 0) top = 0;
}

// ---------------------------------------------------------------- the loop

int CPickList::pick(const char* title, int initial, int flags) {
  if (mCount == 0) return -1;
  if (!interactive()) {
    // Nobody can choose: the preselected item when there is one, else none.
    return initial >= 0 && initial < mCount && isItemEnabled(initial) ? initial : -1;
  }
  // The key mask is changed only on the interactive path and put back after the window closes, so
  // the early returns above have nothing to restore.
  const int mask = setDialogKeyMask();
  layout(title, flags);
  current = initial;
  normalise();
  int result;
  for (;;) {
    beginFrame();
    result = update();
    draw();
    endFrame(true);
    if (result != -2) break;
  }
  clearKeyboard();
  CEditorTools::closeWindow();
  restoreKeyMask(mask);
  return result;
}

int CPickList::update() {
  normalise();
  // Set during the previous update, so draw has already shown the row in the chosen colour. The OK
  // button and a double click do not check the enable flag, so a disabled item is turned down here
  // and the list stays open.
  if (chosen) {
    if (isItemEnabled(current)) return current;
    chosen = 0;
  }
  if (quitting() || processInput() == -1) return -1;
  // The movement keys change current and top without limits; they must be back in range before the
  // scroll bar and draw use them.
  normalise();
  if (noMouse) return -2;

  if (scrollMode == 1) {
    scrollBar.position = top;
    scrollBar.total = mCount;
    scrollBar.page = rows;
  } else if (scrollMode == 2) {
    // Horizontally the bar counts columns, not items: 100 items in 26 rows make a total of 4, and
    // position 1 means top 26.
    scrollBar.position = top / rows;
    scrollBar.total = ceilDiv(mCount, rows);
    scrollBar.page = cellColumns;
  }
  if (scrollMode) {
    scrollBar.update();
    top = scrollMode == 2 ? scrollBar.position * rows : scrollBar.position;
    // The current item is pulled onto the visible page. Otherwise the next normalise would scroll
    // straight back to it.
    if (current < top) current = top;
    if (current > top + perPage - 1) current = top + perPage - 1;
    if (current > mCount - 1) current = mCount - 1;
  }

  if (okText[0]) {
    if (okButton.update()) chosen = 1;
    if (okButton.holdsMouse()) focus = 0;
  }
  if (cancelText[0]) {
    if (cancelButton.update()) return -1;
    if (cancelButton.holdsMouse()) focus = 1;
  }

  if (leftDown() && !gCaptured) {
    int item = -1;
    const int dx = gMouseX - mLeft, dy = gMouseY - mTop;
    // Negative offsets have to be ruled out before dividing: integer division rounds towards zero,
    // so a point just left of the list would count as column 0.
    if (dx >= 0 && dy >= 0 && gMouseX <= mRight && gMouseY <= mBottom) {
      const int column = dx / cellWidth, row = dy / rowHeight;
      // Items run down each column first: with 10 rows and top 10, column 2 and row 4 give item
      // 34. The tests against the grid reject leftover pixels at the edges.
      if (column < cellColumns && row < rows && top + column * rows + row < mCount) item = top + column * rows + row;
    }
    if (item >= 0) {
      const int32_t now = getTicks();
      current = item;
      focus = -1;
      // The press is taken: it is not seen again while the button stays down.
      gMouseButtons &= uint8_t(~1u);
      gKeyDown[kKeyMouseLeft] = 0;
      if (item == gLastClickItem && int32_t(now - gLastClickTime) < kDoubleClickTime) chosen = 1;
      gLastClickTime = now;
    }
    // A press that hits no item stores -1, so clicks on the same item before and after it do not
    // pair up.
    gLastClickItem = item;
  }
  return -2;
}

int CPickList::processInput() {
  if (gKey->wasPressed(kScanEsc)) return -1;
  if (gKey->isCtrlDown() && (isNavKeyPressed(kScanInsert) || gKey->wasPressed(kScanC))) copyToClipboard();

  if (gKey->wasPressed(kScanTab)) {
    const int forward = gKey->isShiftDown() ? -1 : 1;
    // Steps through list, OK and Cancel in a ring, backwards with Shift, skipping buttons without
    // a label. The list itself is always a valid stop, so the search ends within three steps.
    for (int steps = 0; steps < 10; ++steps) {
      focus += forward;
      if (focus > 1) focus = -1;
      if (focus < -1) focus = 1;
      if (focus == -1 || (focus == 0 && okText[0]) || (focus == 1 && cancelText[0])) break;
    }
  }

  while (isTypedKeyWaiting()) {
    const int c = std::toupper(takeTypedKey() & 0xFF);
    if (c == 13) {
      if (focus == 1) return -1;
      if (isItemEnabled(current)) chosen = 1;
      continue;
    }
    // Type-ahead works only while the list has the focus and no hot key array exists; other
    // characters are taken from the queue and dropped.
    if (focus != -1 || !mHotKeys.empty()) continue;
    const size_t length = std::strlen(typeAhead);
    // Backspace discards the whole typed text, not just its last character.
    if (c == 8) {
      typeAhead[0] = 0;
    } else if (std::isalnum(c) && length < size_t(kMaxTypeAhead)) {
      typeAhead[length] = char(c);
      typeAhead[length + 1] = 0;
    }
    // The search expects sorted items and stops at the first one not before the typed text. It
    // restarts at the top unless that text lies beyond the current item: with ALPHA, BETA, DELTA
    // and DELTA current, typing C goes back to ALPHA and ends on DELTA again.
    if (typeAhead[0] && comparePodNames(typeAhead, mItems[current]) <= 0) current = 0;
    while (current < mCount && comparePodNames(typeAhead, mItems[current]) > 0) ++current;
    // A typed text beyond every item stops at the last one, which the next
    // character in this frame (or Enter) then compares with.
    if (current > mCount - 1) current = mCount - 1;
  }

  struct SMove {
    int scanCode;
    int kind;
  };
  enum { kUp, kDown, kHome, kEnd, kPageUp, kPageDown, kLeft, kRight };
  static const SMove kMoves[] = {{kScanUp, kUp},         {kScanDown, kDown},         {kScanHome, kHome},
                                 {kScanEnd, kEnd},       {kScanPageUp, kPageUp},   {kScanPageDown, kPageDown},
                                 {kScanLeft, kLeft},     {kScanRight, kRight}};
  // Each key is tested on its own, so several can add up in one frame. Left and Right move by a
  // column's worth of items. The page keys move top along with current, which keeps the highlight
  // at its place on the page. Any move also starts a new type-ahead text.
  for (const SMove& move : kMoves) {
    if (!isNavKeyPressed(move.scanCode)) continue;
    switch (move.kind) {
      case kUp: --current; break;
      case kDown: ++current; break;
      case kHome: current = 0; break;
      case kEnd: current = mCount; break;
      case kPageUp: current -= perPage, top -= perPage; break;
      case kPageDown: current += perPage, top += perPage; break;
      case kLeft: current -= rows; break;
      default: current += rows; break;
    }
    typeAhead[0] = 0;
  }
  return 0;
}

void CPickList::draw() {
  CEditorTools::paintWindow();
  if (okText[0] || cancelText[0]) CEditorTools::paintButtonSeparator(1);
  for (int c = 0; c < cellColumns; ++c) {
    const int x = mLeft + c * cellWidth;
    for (int r = 0; r < rows; ++r) {
      const int item = top + c * rows + r;
      if (item >= mCount) break;
      const int y = mTop + r * rowHeight;
      if (item == current) {
        // The highlight goes down before the text, which would otherwise be covered.
        fill(x, y, x + cellWidth - 1, y + rowHeight - 1, gEditorColours[chosen ? kEdPickChosen : kEdPickCurrent]);
        if (focus == -1) {
          CMini3D::setColorARGB(gEditorColours[kEdPickItem]);
          CEditorTools::drawDottedRect(x, y, x + cellWidth - 1, y + rowHeight - 1, 1);
        }
      }
      const uint32_t colour = gEditorColours[isItemEnabled(item) ? kEdPickItem : kEdPickDisabled];
      int fx = x + textInset;
      const char* field = mItems[item];
      for (int column = 0; column < kMaxPickColumns; ++column) {
        const char* tab = std::strchr(field, '\t');
        const std::string text = tab ? std::string(field, size_t(tab - field)) : std::string(field);
        edtools::print(fx, y, colour, text.c_str());
        if (!tab) break;
        fx += columnWidths[column];
        field = tab + 1;
      }
    }
  }
  // The lines between the cell columns run over the cells, the current one's too.
  for (int c = 1; c < cellColumns; ++c) vline(mLeft + c * cellWidth, mTop, mLineBottom, gEditorColours[kEdPickColumnLine]);
  if (scrollMode) scrollBar.draw();
  if (okText[0]) okButton.draw(focus == 0);
  if (cancelText[0]) cancelButton.draw(focus == 1);
  // Drawn last, so the pointer lies over everything else.
  if (!noMouse) CEditorTools::drawPointer();
}
