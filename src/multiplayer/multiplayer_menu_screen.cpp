/*
 * Runs a scrolling menu list whose state is `selection`, `rowCount` and the scroll bar's position
 * and page. Keys and mouse change `selection`, which is then clamped to the rows and scrolled into
 * view; draw() and onMouse() both turn the bar's position into row indexes, so their geometry has
 * to agree. layout() has to come first, because it sets the page size the other two read. A header
 * or footer takes its own lines plus one for the separator.
 */
#include "foundation/config/message_table.h"
#include "multiplayer/multiplayer_screens.h"
#include "multiplayer/multiplayer_ui.h"
#include "multiplayer/multiplayer_widgets.h"
#include "render/mini3d.h"
#include "ui/base_ui.h"
#include "ui/overlay_rect.h"

namespace {

constexpr uint32_t kMenuSeparatorColour = 0xB23C5587u;
constexpr uint32_t kMenuSelectionColour = 0xB45FC8FAu;

// One row's height; a line of the UI's main font (never 0, so divisions hold).
int menuLineHeight() {
  const int h = multiplayerFontHeight();
  return h > 0 ? h : 1;
}

// The thin band between the list and the lines above or below it.
void drawMenuSeparator(int rowTop, int lineH) {
  drawOverlayRect(0, rowTop + lineH / 3, multiplayerScreenWidth(), rowTop + (2 * lineH) / 3, kMenuSeparatorColour,
                  CMini3D::next2DDepth());
}

}  // namespace

CMultiplayerMenuScreen::CMultiplayerMenuScreen() {
  // The scroll bar joins the screen on the first layout; it never takes
  // the keyboard from the list.
  scrollBar.focusable = 0;
  scrollBar.visible = 0;
}

CMultiplayerMenuScreen::~CMultiplayerMenuScreen() { removeAll(); }

void CMultiplayerMenuScreen::back() {
  if (gMultiUI) gMultiUI->confirmExit();
}

void CMultiplayerMenuScreen::layout() {
  // A missing or unselectable selection is replaced by the nearest selectable row below it; if
  // there is none, the clamp alone decides.
  if (selection < 0 || !isSelectable(selection)) moveSelection(1);
  clampSelection();
  syncScrollBar();
  scrollBar.setShowArrows(0);
  // A later layout finds the bar already inside and must not add it twice.
  if (count == 0) add(&scrollBar);
  const int lineH = menuLineHeight();
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  // With a height of 200, lines of 10, 2 header rows and 3 footer rows, the list starts 30 below
  // the top, 17 lines fit under it, and the footer with its separator takes 4, leaving 13.
  const int listTop = headerRows > 0 ? sy + lineH * (headerRows + 1) : sy;
  int visibleRows = (sy + height - listTop) / lineH;
  if (footerRows > 0) visibleRows -= footerRows + 1;
  if (visibleRows < 0) visibleRows = 0;
  scrollBar.setPageSize(visibleRows);
  scrollBar.setBounds(width - (2 * lineH) / 3, listTop - sy, (2 * lineH) / 3, lineH * visibleRows);
}

void CMultiplayerMenuScreen::moveSelection(int step) {
  if (step != 0) {
    // The search starts one step beyond `selection`, which may itself lie outside the list. When
    // no row in that direction is selectable, the selection stays put.
    for (int s = selection + step; s >= 0 && s < rowCount; s += step) {
      if (isSelectable(s)) {
        selection = s;
        break;
      }
    }
  }
  clampSelection();
  syncScrollBar();
}

void CMultiplayerMenuScreen::clampSelection() {
  // The upper bound goes first: an empty list gives -1 here, which the next test turns into 0. So
  // a selection of 0 does not prove that a row exists.
  if (selection >= rowCount) selection = rowCount - 1;
  if (selection < 0) selection = 0;
  scrollBar.setTotal(rowCount);
}

void CMultiplayerMenuScreen::syncScrollBar() {
  clampSelection();
  scrollBar.ensureVisible(selection);
}

void CMultiplayerMenuScreen::drawRowText(int index, int y, const char* text) {
  if (!gBaseUI) return;
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  gBaseUI->setTextWhite();
  gBaseUI->setTextShadow(index == selection ? 1 : 0);
  gBaseUI->drawText(translateMessage(text), sx, y, 1.0f);
}

void CMultiplayerMenuScreen::draw() {
  if (!visible) return;
  clampSelection();
  const int lineH = menuLineHeight();
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  int rowTop = sy;
  if (headerRows > 0) {
    rowTop = sy + lineH * headerRows;
    drawHeader(sy, rowTop);
    drawMenuSeparator(rowTop, lineH);
    rowTop += lineH;
  }
  syncScrollBar();
  scrollBar.visible = scrollBar.page < rowCount ? 1 : 0;
  // The selection bar ends where the scroll bar begins, or runs to the screen edge when all rows
  // fit.
  const int bandRight = scrollBar.visible ? sx + scrollBar.x : multiplayerScreenWidth();
  for (int i = 0; i < scrollBar.page; ++i) {
    const int index = scrollBar.position + i;
    if (index >= rowCount) break;
    if (index == selection) drawWaveBar(0, rowTop, bandRight, rowTop + lineH, kMenuSelectionColour, hasFocus() ? 1 : 0);
    drawItem(index, rowTop);
    rowTop += lineH;
  }
  if (footerRows > 0) {
    const int ft = sy + height - lineH * (footerRows + 1);
    drawMenuSeparator(ft, lineH);
    drawDetails(ft + lineH, sy + height);
  }
  CContainer::draw();
}

void CMultiplayerMenuScreen::onMouse(const SMouseEvent& event) {
  if (event.target != this) return;
  const int old = selection;
  int lx = event.x, ly = event.y;
  parentToLocal(lx, ly);
  if (lx < 0 || lx >= width) return;
  const int lineH = menuLineHeight();
  // With lines of 10, 2 header rows and a scroll position of 5, y = 47 gives 4 + 5 - 3 = row 6. A
  // point in the header yields a row before the scroll position, which the test below rejects.
  int row = ly / lineH + scrollBar.position;
  if (headerRows > 0) row -= headerRows + 1;
  const bool visibleRow = row >= 0 && row < rowCount && row >= scrollBar.position &&
                          row < scrollBar.position + scrollBar.page;
  if (visibleRow) {
    if (isMouseMove(event)) {
      if (isSelectable(row)) selection = row;
      syncScrollBar();
    } else if (isLeftClick(event) && isSelectable(row)) {
      selection = row;
      activateItem();
    }
  }
  if (isLeftDrag(event)) {
    selection = row;
    moveSelection(old < row ? 1 : -1);
    clampSelection();
    syncScrollBar();
  }
}

int CMultiplayerMenuScreen::onKey(const SKeyEvent& event) {
  if (event.type != kKeyDown || !hasFocus()) return 0;
  switch (event.code & 0xFF) {
    case kScanDown:
      moveSelection(1);
      break;
    case kScanUp:
      moveSelection(-1);
      break;
    case kScanHome:
      // Starting one row outside the list makes the first step land on row 0; End does the same
      // from the other side.
      selection = -1;
      moveSelection(1);
      break;
    case kScanEnd:
      selection = rowCount;
      moveSelection(-1);
      break;
    case kScanEsc:
      back();
      return 1;
    default:
      // Enter is handled here so that the selection is in range before activateItem() uses it.
      clampSelection();
      syncScrollBar();
      if ((event.code & 0xFF) == kScanEnter) {
        activateItem();
        return 1;
      }
      break;
  }
  return 0;
}

void CMultiplayerMenuScreen::onChildMessage(const SComponentMessage&) {
  clampSelection();
  // After the bar has moved, the selection follows the view. Syncing first would scroll the view
  // back to the old selection.
  selection = scrollBar.clampToView(selection);
  syncScrollBar();
}
