/*
 * Draws the icons and square icon buttons of the multiplayer screens and runs their scrollable
 * popup list. An owner clears the list, adds entries and calls layout, then polls the result on
 * later frames; the mouse and key handlers only move the selection or write that result. Layout,
 * drawing and hit testing share one geometry: padding, title line, a gap one row high, then the
 * rows. A change to it in one of the three has to be made in the other two, or clicks land on the
 * wrong entry.
 */
#include "multiplayer/multiplayer_widgets.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "multiplayer/source_modules.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "ui/base_ui.h"
#include "ui/bit_font.h"
#include "ui/overlay_rect.h"

SButton3DTextures gButton3DTextures;

namespace {

constexpr float kIconTextureSize = 256.0f;
constexpr uint32_t kPopupBackground = 0xF21E2341u;
constexpr uint32_t kPopupUnderline = 0xB23C5587u;
constexpr uint32_t kPopupSelectionBar = 0xB45FC8FAu;
constexpr uint32_t kEntryWhite = 0xFFFFFFFFu;
constexpr int kGlowSize = 92;

// Adding a half before the floor sends exact halves upward: 63.5 becomes 64, and 63.4 stays 63.
int roundHalfUp(float v) { return int(std::floor(v + 0.5f)); }

void spriteAt(STextureRef* texture, float textureSize, float x, float y, float w, float h, float u0, float v0,
              float u1, float v1, uint32_t argb, float angle) {
  spriteStruct s{};
  s.x = x, s.y = y, s.width = w, s.height = h;
  s.uLeft = u0, s.vTop = v0, s.uRight = u1, s.vBottom = v1;
  s.textureSize = textureSize;
  s.texture = texture;
  s.angle = angle;
  s.colour = argb;
  drawSprite(s);
}

}  // namespace

int multiplayerFontHeight() { return gBaseUI ? gBaseUI->getFontHeight() : 0; }
int multiplayerSmallFontHeight() { return gBaseUI ? gBaseUI->getSmallFontHeight() : 0; }
// The real screen comes first, then the front end's own width, and 640 only when neither exists,
// so layout code never works with a missing screen.
int multiplayerScreenWidth() { return gScreenWidth > 0 ? gScreenWidth : gBaseUI ? gBaseUI->width : 640; }
int multiplayerScreenHeight() { return gScreenHeight > 0 ? gScreenHeight : gBaseUI ? gBaseUI->height : 480; }

// ---------------------------------------------------------------- icons

void initIcon(SMultiIcon& icon, float cellLeft, float cellTop, float cellRight, float cellBottom,
              STextureRef* texture) {
  icon.cellLeft = cellLeft;
  icon.cellTop = cellTop;
  icon.cellRight = cellRight;
  icon.cellBottom = cellBottom;
  icon.texture = texture;
  // The absolute difference keeps the size positive for a cell given with its corners reversed,
  // such as 64 to 0, while the stored corners keep their order.
  icon.width = roundHalfUp(std::fabs(cellRight - cellLeft));
  icon.height = roundHalfUp(std::fabs(cellBottom - cellTop));
}

void initIconEntry(SMultiIconEntry& entry, float cellLeft, float cellTop, float cellRight, float cellBottom,
                   STextureRef* texture, const char* label) {
  initIcon(entry, cellLeft, cellTop, cellRight, cellBottom, texture);
  copyText(entry.label, sizeof entry.label, label ? label : "");
}

void drawIcon(const SMultiIcon& icon, int x, int y, uint32_t argb) {
  spriteAt(icon.texture, kIconTextureSize, float(x), float(y), float(icon.width), float(icon.height), icon.cellLeft,
           icon.cellTop, icon.cellRight, icon.cellBottom, argb, 0.0f);
}

// ---------------------------------------------------------------- CButton3D

CButton3D::CButton3D() { focusable = 0; }

// The entry is kept by pointer and read again on each draw, so it must outlive the button's use of
// it. A null entry leaves an empty label and a button face without an icon, still made visible.
void CButton3D::setEntry(SMultiIconEntry* iconEntry) {
  setLabel(iconEntry ? iconEntry->label : "");
  entry = iconEntry;
  visible = 1;
}

void CButton3D::draw() {
  if (!visible) return;
  int bx = 0, by = 0;
  localToScreen(bx, by);
  // A lit button moves one pixel right and down, and the glow and icon follow because they start
  // from the same bx and by.
  if (isLit()) ++bx, ++by;
  const float s = float(kButton3DSize);
  // The face takes 96 texels (2 to 98) of a 128-texel texture and shrinks them to 48 pixels, half
  // size.
  spriteAt(&gButton3DTextures.face, 128.0f, float(bx), float(by), s, s, 2.0f, 2.0f, 98.0f, 98.0f, 0xFFFFFFFFu, 0.0f);

  if (highlighted) {
    CMini3D::setZBufferMode(0);
    CMini3D::disableClipping();
    CMini3D::disableFog();
    CMini3D::enableAlphaBlending();
    CMini3D::setDestBlend(3);
    const uint32_t glowColour = enabled ? 0xF0FFFFFFu : 0xF0808080u;
    // The glow is larger than the button and centred on it: with a width of 48 it starts 24 - 46 =
    // -22 pixels from the left edge and overlaps the surroundings.
    const float gx = float(bx + width / 2 - kGlowSize / 2), gy = float(by + height / 2 - kGlowSize / 2);
    const float g = float(kGlowSize);
    spriteAt(&gButton3DTextures.glow, 256.0f, gx, gy, g, g, 1.0f, 1.0f, 255.0f, 255.0f, glowColour, 0.0f);
    // The angle advances only on highlighted draws, so the ring resumes where it stopped when the
    // highlight returns.
    ringAngle += frameSeconds();
    spriteAt(&gButton3DTextures.ring, 256.0f, gx, gy, g, g, 1.0f, 1.0f, 255.0f, 255.0f, glowColour, ringAngle);
    // Blend and depth modes go back before the icon is drawn; otherwise the icon and whatever
    // follows would inherit the glow's settings.
    CMini3D::setDestBlend(0);
    CMini3D::setZBufferMode(192);
  }

  if (entry) {
    // Disabled wins over highlighted: grey at half alpha, then black at half alpha to stand out
    // against the glow, else nearly opaque white.
    const uint32_t iconColour = !enabled ? 0x80808080u : highlighted ? 0x80000000u : 0xC8FFFFFFu;
    spriteAt(entry->texture, kIconTextureSize, float(bx), float(by), s, s, entry->cellLeft, entry->cellTop,
             entry->cellRight, entry->cellBottom, iconColour, 0.0f);
  }
}

// ---------------------------------------------------------------- CPopupMenu3D

CPopupMenu3D::CPopupMenu3D() {
  visible = 0;
  scrollBar.setShowArrows(0);
  scrollBar.visible = 0;
  for (uint32_t& c : color) c = kEntryWhite;
}

CPopupMenu3D::~CPopupMenu3D() {
  // Clearing frees the entry copies, and removeAll then detaches the scroll bar, a member that is
  // destroyed before the base class destructor runs.
  clear();
  removeAll();
}

void CPopupMenu3D::clear() {
  // Placement bounds and input device survive a clear, so an owner that reuses the menu for
  // another question must set them again if they should differ.
  hide();
  for (int i = 0; i < count; ++i) {
    std::free(text[i]);
    text[i] = nullptr;
  }
  count = 0;
  selection = -1;
  result = -1;
  cancelValue = kPopupCancelled;
}

int CPopupMenu3D::add(const char* entryText, int entryValue) {
  if (count >= kPopupMenuEntries) return 0;
  if (!entryText) entryText = "";
  const size_t n = std::strlen(entryText);
  // The menu owns a copy of the text, made with malloc because clear releases it with free. The
  // caller's string may change or vanish afterwards.
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!copy) FATAL_ERROR_IN(kMultiUIErrorFile, "CPopupMenu3D::add - out of memory adding %s", entryText);
  std::memcpy(copy, entryText, n + 1);
  text[count] = copy;
  value[count] = entryValue;
  color[count] = kEntryWhite;
  return count++;
}

void CPopupMenu3D::setItemColor(int index, uint32_t argb) {
  if (index >= 0 && index < count) color[index] = argb;
}

void CPopupMenu3D::select(int index) {
  // Clamping does not skip separators; moveSelection does that. An empty menu gets selection 0,
  // which the users of the selection reject by comparing it with the count.
  selection = count > 0 ? (index < 0 ? 0 : index >= count ? count - 1 : index) : 0;
  scrollBar.ensureVisible(selection);
}

void CPopupMenu3D::moveSelection(int step) {
  // A step of zero would keep the loop on one separator for ever, so it counts as one step down.
  if (step == 0) step = 1;
  for (int i = selection + step; i >= 0 && i < count; i += step) {
    if (value[i] != kPopupSeparator) {
      select(i);
      return;
    }
  }
  // Nothing selectable lies in that direction. Selecting the current index again pulls a start
  // value of -1 or count back into the list.
  select(selection);
}

void CPopupMenu3D::setPlacement(int newLeft, int newTop, int newRight, int newBottom) {
  left = newLeft, top = newTop, right = newRight, bottom = newBottom;
}

void CPopupMenu3D::setInputDevice() { inputDevice = 0; }

void CPopupMenu3D::layout() {
  const int fontH = multiplayerFontHeight(), smallH = multiplayerSmallFontHeight();
  const int screenW = multiplayerScreenWidth(), screenH = multiplayerScreenHeight();
  CBitFont* small = gBaseUI ? gBaseUI->smallFont : nullptr;
  CBitFont* main = gBaseUI ? gBaseUI->mainFont : nullptr;

  // The title is measured in the small font and the entries in the main font, as they are drawn;
  // the widest of them sets the width.
  int w = CBaseUI::fontTextWidth(small, getText());
  for (int i = 0; i < count; ++i) {
    const int entryWidth = CBaseUI::fontTextWidth(main, text[i]);
    if (entryWidth > w) w = entryWidth;
  }
  padX = screenW / 20;
  padY = screenH / 20;
  w += 2 * padX;
  const int fixed = 2 * padY + smallH;

  // The limits are cut to the screen and stored back, so the default of 999999 becomes the screen
  // size less 8 pixels after the first layout.
  if (left < 8) left = 0;
  if (bottom < 0) bottom = 0;
  if (right > screenW - 8) right = screenW - 8;
  if (bottom > screenH - 8) bottom = screenH - 8;

  scrollBar.setTotal(count);
  int page = count;
  while (fixed + fontH * (page + 1) >= bottom - top && page > 1) --page;
  // The extra row in the height is the gap under the title. With 480 lines, small font 12, main
  // font 16 and top 0, the fixed part is 60 and the limit 472: 24 rows give 60 + 16 * 25 = 460,
  // while 25 rows would give 476.
  scrollBar.setPageSize(page < 1 ? 1 : page);
  const int h = count > 0 ? fixed + fontH * (page + 1) : fixed;

  const bool scrolls = count > page;
  if (scrolls) {
    scrollBar.visible = 1;
    scrollBar.setSize(fontH, page * fontH);
    w += scrollBar.width;
    if (getChildCount() == 0) CContainer::add(&scrollBar);
  } else {
    scrollBar.visible = 0;
  }

  if (w > right - left) w = right - left;
  if (w < 0) w = 0;
  setSize(w, h);
  // The menu is centred across, and a third of the spare height goes above it. Bounds are in
  // screen coordinates, so the parent's origin is taken off before the position is set.
  int px = left + (right - left - w) / 2, py = top + (bottom - top - h) / 3;
  if (parent) {
    int ox = 0, oy = 0;
    parent->localToScreen(ox, oy);
    px -= ox, py -= oy;
  }
  setPosition(px, py);
  if (scrolls) {
    scrollBar.setShowArrows(0);
    // The height of page rows, ending padY above the bottom edge, puts the bar exactly beside the
    // rows.
    scrollBar.setBounds(w - scrollBar.width, h - padY - scrollBar.height, scrollBar.width, scrollBar.height);
  }
  // A choice the owner made before layout is kept; otherwise the first entry that is no separator
  // is selected.
  if (selection < 0) moveSelection(1);
}

void CPopupMenu3D::draw() {
  if (!visible) return;
  const int fontH = multiplayerFontHeight(), smallH = multiplayerSmallFontHeight();
  int x0 = 0, y0 = 0;
  localToScreen(x0, y0);
  const int x1 = x0 + width, y1 = y0 + height;
  drawOverlayRect(x0, y0, x1, y1, kPopupBackground, CMini3D::next2DDepth());
  if (gBaseUI) {
    gBaseUI->setTextColor(50, 150, 170);
    gBaseUI->setTextShadow(1);
    gBaseUI->drawSmallText(getText(), x0 + padX, y0 + padY, 1.0f);
  }
  const int underline = y0 + padY + smallH + (fontH - 4) / 2;
  drawOverlayRect(x0, underline, x1, underline + 4, kPopupUnderline, 0.0f);

  // This runs on every draw, so the view always follows the selection; onChildMessage must
  // therefore move the selection when the user scrolls, or the view would jump back.
  if (selection >= 0 && selection < count) scrollBar.ensureVisible(selection);
  int y = y0 + padY + smallH + fontH;
  const int first = scrollBar.position;
  const int last = first + scrollBar.page < count ? first + scrollBar.page : count;
  char fitted[512];
  for (int i = first < 0 ? 0 : first; i < last; ++i, y += fontH) {
    // The bar goes down before the text so that the text stays readable on top of it.
    if (i == selection) drawWaveBar(x0, y, x1, y + fontH, kPopupSelectionBar, hasFocus() ? 1 : 0);
    if (!gBaseUI) continue;
    gBaseUI->fitText(text[i], fitted, sizeof fitted, width - 2 * padX);
    gBaseUI->setTextColor(int(color[i] >> 16 & 255), int(color[i] >> 8 & 255), int(color[i] & 255));
    gBaseUI->setTextShadow(1);
    gBaseUI->drawText(fitted, x0 + padX, y, 1.0f);
  }
  CContainer::draw();
}

int CPopupMenu3D::rowAt(int localY) const {
  const int fontH = multiplayerFontHeight(), smallH = multiplayerSmallFontHeight();
  if (fontH <= 0) return -1;
  // The division truncates: the fontH - 1 pixels above the first row still
  // belong to it.
  int index = (localY - padY - smallH - fontH) / fontH + scrollBar.position;
  // Points below the list give the last entry. Points above the rows can give an entry scrolled
  // out of view, or a negative index, so callers must check both.
  if (index > count - 1) index = count - 1;
  return index;
}

void CPopupMenu3D::onMouse(const SMouseEvent& event) {
  if (event.target != this) return;
  int lx = event.x, ly = event.y;
  parentToLocal(lx, ly);
  if (lx < 0 || lx > width - 1) return;
  const int index = rowAt(ly);
  if (index < 0 || value[index] == kPopupSeparator) return;
  const bool shown = index >= scrollBar.position && index < scrollBar.position + scrollBar.page;
  // A drag may select an entry outside the visible page, which scrolls the list; moves and clicks
  // count only on rows that are shown.
  if (isLeftDrag(event)) {
    select(index);
    return;
  }
  if (!shown) return;
  if (isMouseMove(event)) {
    select(index);
  } else if (isLeftClick(event) && event.clickCount == 1) {
    select(index);
    result = value[index];
  }
}

int CPopupMenu3D::onKey(const SKeyEvent& event) {
  if (event.type != kKeyDown) return 0;
  // With the default device of -1 keys from every device are taken.
  if (inputDevice >= 0 && event.spare != inputDevice) return 0;
  switch (event.code & 0xFF) {
    case kScanDown:
      moveSelection(1);
      break;
    case kScanUp:
      moveSelection(-1);
      break;
    case kScanHome:
      // Starting one place outside the list lets moveSelection test the first entry too and skip
      // it if it is a separator; End does the same from the other side.
      selection = -1;
      moveSelection(1);
      break;
    case kScanEnd:
      selection = count;
      moveSelection(-1);
      break;
    case kScanEnter:
      // Enter without a valid selection, as in an empty menu, answers like Esc.
      result = selection >= 0 && selection < count ? value[selection] : cancelValue;
      break;
    case kScanEsc:
      result = cancelValue;
      break;
    default:
      break;
  }
  return 1;
}

void CPopupMenu3D::onChildMessage(const SComponentMessage& message) {
  if (message.sender != &scrollBar) {
    CPopupThingy::onChildMessage(message);
    return;
  }
  const int before = selection;
  selection = scrollBar.clampToView(selection);
  if (selection >= 0 && selection < count && value[selection] == kPopupSeparator) {
    // The search goes on in the direction the selection was just pushed, so scrolling down past a
    // separator does not throw the selection back up.
    const int step = selection < before ? -1 : 1;
    moveSelection(step);
  }
}
