/*
 * Lends the input focus and modality to a popup while it is up and returns them to their previous
 * holders afterwards. The help window builds on this: open computes its layout from the parent and
 * the font heights, loads the page and shows itself modally, then update scrolls and a button's
 * activation hides it. The scroll bar counts hundredths of a pixel, which update and draw convert.
 */
#include "ui/popup.h"

#include <cmath>

#include "foundation/config/message_table.h"
#include "foundation/system/clock.h"
#include "ui/base_ui.h"
#include "ui/desktop.h"
#include "ui/key_state.h"
#include "ui/overlay_rect.h"
#include "ui/ui_services.h"

// ---------------------------------------------------------------- CPopupThingy

CPopupThingy::CPopupThingy() {}

// A popup destroyed while shown must not stay the modal component. After hide this finds nothing
// left to return.
CPopupThingy::~CPopupThingy() { giveBack(); }

void CPopupThingy::show(int modal) {
  // A focus already inside the popup (shown again while it is up) is not
  // remembered: hiding gives back the focus from before it first came.
  CComponent* focus = getFocusComponent();
  if (!contains(focus)) {
    previousFocus = focus;
    requestFocus();
  }
  // A popup that is already modal must not record itself as the previous holder, or hiding would
  // hand modality back to it.
  if (modal && getModalComponent() != this) {
    previousModal = getModalComponent();
    setModalComponent(this);
  }
  visible = 1;
}

void CPopupThingy::hide() {
  visible = 0;
  giveBack();
}

void CPopupThingy::giveBack() {
  // Modality is returned only if this popup still holds it; a component that took it later keeps
  // it.
  if (getModalComponent() == this) setModalComponent(previousModal);
  previousModal = nullptr;
  if (CComponent* focusBack = previousFocus) {
    // Cleared before the request, so a nested call caused by the focus change has nothing to
    // return twice.
    previousFocus = nullptr;
    focusBack->requestFocus();
  }
}

// ---------------------------------------------------------------- CPopupHelpWindow

CPopupHelpWindow::CPopupHelpWindow() { visible = 0; }

CPopupHelpWindow::~CPopupHelpWindow() {
  // The children are members: they leave before they go.
  removeAll();
}

void CPopupHelpWindow::open(const char* fileName) {
  const int a = gBaseUI ? gBaseUI->getFontHeight() : 0;
  const int smallHeight = gBaseUI ? gBaseUI->getSmallFontHeight() : 0;
  // open may run many times, but the children join the container only once.
  if (!mChildrenAdded) {
    add(&tutorialButton);
    add(&okButton);
    add(&scrollBar);
    mChildrenAdded = true;
  }
  const int parentWidth = parent ? parent->width : width, parentHeight = parent ? parent->height : height;
  // In a parent of 800 by 600 this gives 700 by 500, placed at (50, 33).
  setSize(parentWidth * 7 / 8, parentHeight * 5 / 6);
  moveTo((parentWidth - width) / 2, (parentHeight - height) / 3);

  okButton.setBounds(width - 4 * a - 20, height - 3 * a / 2 - 20, 4 * a, 3 * a / 2);
  okButton.setLabel(translateMessage("OK"));
  okButton.setHotKey(kScanEsc);

  // The panel is in screen coordinates, so the window must already be in place and the OK button
  // laid out. The scroll bar's bounds below subtract the origin again.
  panelLeft = originX + 20;
  panelRight = originX + width - a - 20;
  panelTop = originY + smallHeight * 3 / 2 + 20;
  panelBottom = okButton.originY - 20;

  tutorialButton.setBounds(20, okButton.y, width * 2 / 3, okButton.height);
  tutorialButton.setLabel(translateMessage("Don't show any more tutorials"));

  scrollBar.setBounds(panelRight - originX + 10, panelTop - originY - 10, a, panelBottom - panelTop + 20);

  page.open(fileName, panelRight - panelLeft);
  tutorialButton.visible = page.tutorial ? 1 : 0;

  scrollBar.setShowArrows(0);
  scrollBar.setPosition(0);
  // Hundredths of a pixel let slow scrolling add up fractions. The page must be open by now, as
  // its height depends on the panel width.
  scrollBar.setTotal(page.contentHeight() * 100);
  scrollBar.setPageSize((panelBottom - panelTop) * 100);

  // show has to come first: if the OK button already had the focus, it would count as inside the
  // popup and the outside focus would not be remembered.
  show(1);
  okButton.requestFocus();
}

void CPopupHelpWindow::draw() {
  drawOverlayRect(originX, originY, originX + width, originY + height, 0xE5000000, 0.0f);
  drawOverlayRect(panelLeft - 10, scrollBar.originY, scrollBar.originX, scrollBar.originY + scrollBar.height,
                  0xE5323232, 0.0f);
  if (gBaseUI) {
    gBaseUI->setTextYellow();
    gBaseUI->drawSmallTextCentered(page.title, originX + width / 2, originY + 10, 1.0f);
  }
  page.draw(scrollBar.position / 100, panelLeft, panelTop, panelRight, panelBottom);
  CContainer::draw();
}

void CPopupHelpWindow::update() {
  if (visible) {
    const int s = (gKey->isDown(80) ? 1 : 0) - (gKey->isDown(72) ? 1 : 0) + (gKey->isDown(81) ? 4 : 0) -
                  (gKey->isDown(73) ? 4 : 0);
    // Speed is 100 pixels per 65536 units of gFrameTime, four times that for the page keys. A
    // frame of 1024 units moves 1.5625 pixels, rounded to 156 hundredths.
    const double pixels = double(s) * 100.0 * double(gFrameTime) / 65536.0 + double(scrollBar.position) / 100.0;
    scrollBar.setPosition(int(std::floor(100.0 * pixels + 0.5)));
  }
  CContainer::update();
}

void CPopupHelpWindow::onChildMessage(const SComponentMessage& message) {
  if (message.code != kMsgActivated) return;
  // Either button closes the window; this one first passes the wish on, if the service is set.
  if (message.sender == &tutorialButton && uiServices().setTutorialsOn) uiServices().setTutorialsOn(0, 0);
  hide();
}

void CPopupHelpWindow::hide() {
  CPopupThingy::hide();
  page.clear();
}
