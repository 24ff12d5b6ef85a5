/*
 * Implements a window as a container whose children are its own members: the content area, the
 * status bar and four title-bar buttons. layout() derives their rectangles from the size and the
 * borders, and runs again whenever setBounds() or setBorders() changes either. onMouse() keeps the
 * drag state from press to release, and onChildMessage() acts on the close button before passing
 * messages on.
 */
#include "ui/winder.h"

#include <algorithm>

#include "foundation/system/text_format.h"

namespace {

// The colour of a title-bar button's glyph, as its label would be coloured;
// the glyph's offset (one pixel right and down while lit or disabled).
int useGlyphColour(const CTextButton& button) {
  // Disabled is tested before lit, so a disabled button stays grey under the pointer. The colour
  // set here stays current for the caller's next drawing call.
  if (!button.isEnabled()) {
    CDrawSurface::setGray();
    return 1;
  }
  if (button.isLit()) {
    CDrawSurface::setRed();
    return 1;
  }
  CDrawSurface::setColor(0);
  return 0;
}

// The first pixel in from each side where a glyph may go: inside the face's
// white inner box, which runs along column and row 3.
constexpr int kGlyphInset = 4;

}  // namespace

// ---------------------------------------------------------------- title-bar buttons

CWinderButton::CWinderButton() {}

void CWinderButton::paint() {
  if (!visible) return;
  CTextButton::paint();
  const int s = useGlyphColour(*this);
  // Drawn after the base face, which would otherwise cover it. For a 12 pixel button the bar fills
  // columns 4 to 7 on rows 5 and 6, or one further each way when shifted.
  fillBox(kGlyphInset + s, height / 2 - 1 + s, width - 1 - kGlyphInset + s, height / 2 + s);
}

CCloseButton::CCloseButton() {}

void CCloseButton::paint() {
  if (!visible) return;
  CTextButton::paint();
  const int s = useGlyphColour(*this);
  const int left = kGlyphInset + s, top = kGlyphInset + s;
  const int right = width - 1 - kGlyphInset + s, bottom = height - 1 - kGlyphInset + s;
  drawLine(left, top, right, bottom);
  drawLine(right, top, left, bottom);
}

// ---------------------------------------------------------------- CWinder

CWinder::CWinder() {
  CContainer::add(&client);
  CContainer::add(&statusBar);
  CContainer::add(&closeButton);
  closeButton.setToolTip("");
  for (CWinderButton& b : buttons) {
    CContainer::add(&b);
    b.setToolTip("");
  }
}

// Takes the children out while they still exist: they are members, destroyed before the base
// container is.
CWinder::~CWinder() { removeAll(); }

void CWinder::setBounds(int nx, int ny, int w, int h) {
  CContainer::setBounds(nx, ny, w, h);
  // Comes after the base call, because layout() reads the new width and height.
  layout();
}

void CWinder::setTitle(const char* text) { copyText(title, sizeof title, text ? text : ""); }

void CWinder::setStatus(const char* text) { copyText(status, sizeof status, text ? text : ""); }

void CWinder::setBorders(int left, int top, int right, int bottom) {
  borderLeft = std::max(left, 0);
  borderTop = std::max(top, 0);
  borderRight = std::max(right, 0);
  borderBottom = std::max(bottom, 0);
  layout();
}

// Works in window coordinates. For a 200 by 100 window with borders of 4, the client is at 4,20
// with size 192 by 60, the status bar at row 80, the close button at 182,6 and the others at 140,
// 154 and 168.
void CWinder::layout() {
  const int inner = width - borderLeft - borderRight;
  const int statusTop = height - borderBottom - kWinderBarHeight;
  client.setBounds(borderLeft, borderTop + kWinderBarHeight, inner, statusTop - borderTop - kWinderBarHeight);
  statusBar.setBounds(borderLeft, statusTop, inner, kWinderBarHeight);
  const int buttonTop = borderTop + (kWinderBarHeight - kWinderButtonSize) / 2;
  const int closeLeft = width - borderRight - kWinderButtonGap - kWinderButtonSize;
  closeButton.setBounds(closeLeft, buttonTop, kWinderButtonSize, kWinderButtonSize);
  for (int i = 0; i < 3; ++i)
    buttons[i].setBounds(closeLeft - (3 - i) * (kWinderButtonSize + kWinderButtonGap), buttonTop, kWinderButtonSize,
                         kWinderButtonSize);
}

bool CWinder::onTitleBar(int lx, int ly) const {
  return lx >= borderLeft && lx < width - borderRight && ly >= borderTop && ly < borderTop + kWinderBarHeight;
}

void CWinder::paint() {
  if (!visible) return;
  setLightGray();
  fill();
  setDarkGray();
  drawFrame();
  const auto bar = [&](const SWinderColours& colours, const char* text, int top) {
    setColor(colours.back[0], colours.back[1], colours.back[2]);
    fillBox(borderLeft, top, width - borderRight - 1, top + kWinderBarHeight - 1);
    setColor(colours.text[0], colours.text[1], colours.text[2]);
    printMiddleBetween(text, borderLeft + 4, top, top + kWinderBarHeight - 1);
  };
  bar(titleColours, title, borderTop);
  bar(statusColours, status, height - borderBottom - kWinderBarHeight);
  // The children come last, so the buttons lie on top of the title bar.
  CContainer::paint();
}

void CWinder::onMouse(const SMouseEvent& event) {
  const int lx = event.x - x, ly = event.y - y;
  // The target test leaves out presses on the buttons and containers, which are children with
  // events of their own.
  if (isLeftButtonDown(event) && event.target == this) {
    if (onTitleBar(lx, ly)) {
      dragging = 1;
      grabX = lx;
      grabY = ly;
    }
  } else if (isLeftDrag(event) && dragging && event.target == this) {
    // Keeps the grabbed point under the pointer: a window at 50,40 pressed at 60,45 stores 10,5,
    // and a drag to 90,70 moves it to 80,65.
    moveTo(event.x - grabX, event.y - grabY);
  } else if (isLeftButtonUp(event)) {
    dragging = 0;
  }
}

void CWinder::onChildMessage(const SComponentMessage& message) {
  // Hides the window before the message goes on, so the owner already finds it hidden.
  if (message.sender == &closeButton && message.code == kMsgActivated) setVisible(0);
  CContainer::onChildMessage(message);
}
