// Popups: containers that take the input focus (and optionally modality)
// while shown and give both back when hidden; and the front ends' modal help
// window that shows one help page with a scroll bar, an OK button and, for
// tutorial pages, a "Don't show any more tutorials" button.
#pragma once

#include <cstdint>

#include "ui/component.h"
#include "ui/help_page.h"
#include "ui/widgets_3d.h"

class CPopupThingy : public CContainer {
 public:
  CPopupThingy();
  // Gives focus and modality back, then leaves like any container.
  ~CPopupThingy() override;
  // Takes the input focus (remembering the previous one) and, with the flag,
  // modality (remembering the previous modal component); becomes visible.
  virtual void show(int modal);
  // Becomes invisible and gives back what show took.
  virtual void hide();

  CComponentRef previousFocus;  // forgotten when that component leaves the tree
  CComponentRef previousModal;

 private:
  void giveBack();
};

class CPopupHelpWindow : public CPopupThingy {
 public:
  CPopupHelpWindow();
  ~CPopupHelpWindow() override;
  void draw() override;
  void update() override;  // Up, Down, Page Up and Page Down scroll the text
  void onChildMessage(const SComponentMessage& message) override;
  void hide() override;
  // Lays out the help file, places the window in its parent and shows it modally.
  void open(const char* fileName);

  int32_t panelLeft = 0, panelTop = 0, panelRight = 0, panelBottom = 0;  // screen coordinates
  CScrollBar3D scrollBar;
  CTextButton3D okButton;
  CTextButton3D tutorialButton;
  CHelpPage page;

 private:
  bool mChildrenAdded = false;
};
