// CWinder: a movable window drawn in software, with a title bar that drags
// it, a framed border, a client container for its content, a status bar
// with its own container, a close button (CCloseButton) and three title-bar
// buttons (CWinderButton) whose activation goes on to the window's owner.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/component.h"
#include "ui/widgets.h"

// A title-bar button whose face is a short horizontal bar two pixels thick.
class CWinderButton : public CTextButton {
 public:
  CWinderButton();
  // The text button's face without a label, and the bar in the label's
  // colour and offset (black; red and one pixel right and down while lit;
  // grey and shifted while disabled).
  void paint() override;
};

// A title-bar button whose face is a diagonal cross, drawn like the bar.
class CCloseButton : public CTextButton {
 public:
  CCloseButton();
  void paint() override;
};

constexpr int kWinderTextSize = 256;      // title and status: at most 255 characters
constexpr int kWinderBarHeight = 16;      // the title bar and the status bar
constexpr int kWinderButtonSize = 12;     // the title-bar buttons, square
constexpr int kWinderButtonGap = 2;       // between the buttons and around them
constexpr int kWinderBorder = 4;          // each border's width at construction

// A text's colours: the text and the bar behind it.
struct SWinderColours {
  uint8_t text[3];
  uint8_t back[3];
};

class CWinder : public CContainer {
 public:
  CWinder();
  ~CWinder() override;

  // Lays the bars, containers and buttons out over the new rectangle.
  void setBounds(int x, int y, int width, int height) override;
  // The frame, the title and status bars with their texts, then the children.
  void paint() override;
  // A left button-down on the title bar (away from its buttons) starts a
  // drag; left drags move the window with the pointer; a left button-up ends it.
  void onMouse(const SMouseEvent& event) override;
  // The close button hides the window; every message goes on to the owner.
  void onChildMessage(const SComponentMessage& message) override;

  void setTitle(const char* text);
  void setStatus(const char* text);
  const char* getTitle() const { return title; }
  const char* getStatus() const { return status; }
  // The frame's widths: left, top, right and bottom (negative ones become 0).
  void setBorders(int left, int top, int right, int bottom);
  // Whether a local point lies on the title bar.
  bool onTitleBar(int lx, int ly) const;
  void layout();

  char title[kWinderTextSize] = {};
  char status[kWinderTextSize] = {};
  SWinderColours titleColours = {{255, 255, 255}, {0, 0, 128}};   // white on dark blue
  SWinderColours statusColours = {{0, 0, 0}, {192, 192, 192}};    // black on light grey
  int32_t borderLeft = kWinderBorder, borderTop = kWinderBorder;
  int32_t borderRight = kWinderBorder, borderBottom = kWinderBorder;
  CContainer client;     // the window's content, between the bars
  CContainer statusBar;  // controls on the status bar
  CCloseButton closeButton;
  CWinderButton buttons[3];
  int32_t dragging = 0;
  int32_t grabX = 0, grabY = 0;  // the pointer's place in the window when the drag began
};
