// The basic widgets: CInvisibleButton (push or toggle behaviour without a
// face), CTextButton (the same with a label and a software face), CTextField
// (a one-line editor with caret, selection, clipboard, an allowed character
// set and three edit modes), CScrollBar (arrows, track and a draggable
// thumb over a total, a page and a position), CLabel (a right-aligned text
// with a shadow) and CSlider (an integer slider with tick marks, built from
// three text buttons). The 3D-drawn variants the menus use are in
// widgets_3d.h, the packed-bitmap widgets in packed_widgets.h and the
// movable window in winder.h.
#pragma once

#include <cstdint>

#include "ui/component.h"

// ---------------------------------------------------------------- buttons

enum : int32_t { kPushButton = 0, kToggleButton = 1 };

class CInvisibleButton : public CComponent {
 public:
  CInvisibleButton();
  void paint() override;
  void update() override;                     // runs the press flash
  void onMouse(const SMouseEvent& event) override;  // activates on release over the button
  int onKey(const SKeyEvent& event) override;       // hot key, Enter (default or focused), Space (focused)
  // Flips a toggle and sends the parent (this, kMsgActivated).
  virtual void activate();

  // A toggle activates at once; a push button after a 0.1 s flash.
  void press();
  void setHotKey(int scanCode) { hotKey = scanCode; }
  // Whether the face shows pressed.
  bool isLit() const;

  int32_t mode = kPushButton;
  float flash = 0.0f;  // seconds of the press flash left
  int32_t hotKey = 0;
  int32_t pressed = 0;  // a mouse button went down on it and is held
  int32_t hover = 0;    // the pointer is over it
  int32_t checked = 0;  // toggle state
  int32_t isDefault = 0;  // Enter activates it whenever the key reaches it
};

constexpr int kButtonLabelSize = 256;  // at most 255 characters

class CTextButton : public CInvisibleButton {
 public:
  CTextButton();
  void paint() override;
  void setLabel(const char* text);
  const char* getLabel() const { return label; }

  char label[kButtonLabelSize] = {};
};

// ---------------------------------------------------------------- text field

constexpr int kTextFieldSize = 300;  // the most a field holds is the limit less one

enum : int32_t { kEditNormal = 0, kEditHidden = 1, kEditHiddenUntilEdited = 2 };

class CTextField : public CComponent {
 public:
  CTextField();
  void update() override;  // caret blink
  void onFocusChange(const SComponentMessage& message) override;  // selects all on focus gained
  void onMouse(const SMouseEvent& event) override;  // a left press takes the focus
  int onKey(const SKeyEvent& event) override;

  // The limit (at most 300) and the text, cut to the limit less one.
  void setTextAndLimit(const char* text, int limit);
  void setText(const char* text);
  // A new limit keeping the text (cut); caret at the end.
  void resetCursor(int limit);
  void setEditMode(int mode) { editMode = mode; }
  void clear();
  void setCharAllowed(int code, int flag);
  void setCharRangeAllowed(int first, int last, int flag);
  bool isCharAllowed(int code) const;
  const char* getFieldText() const { return buffer; }

  // The editing primitives.
  void insertChar(int c);
  void deleteRange(int a, int b);
  void deleteSelection();
  void copy();
  void paste();
  int selectionStart() const { return anchor < cursor ? anchor : cursor; }
  int selectionEnd() const { return anchor < cursor ? cursor : anchor; }
  bool caretShown() const { return blink < 0x4000; }

  int32_t blink = 0;  // 1/65536 s
  uint8_t allowed[32] = {};
  char buffer[kTextFieldSize] = {};
  int32_t limit = kTextFieldSize;
  int32_t length = 0;
  int32_t cursor = 0;
  int32_t anchor = 0;
  int32_t editMode = kEditNormal;

 private:
  void clearIfHiddenUntilEdited();
};

// ---------------------------------------------------------------- scroll bar

// Parts of a scroll bar.
enum : int32_t {
  kPartNone = 0,
  kPartFirstArrow = 1,
  kPartTrackBefore = 2,
  kPartThumb = 3,
  kPartTrackAfter = 4,
  kPartSecondArrow = 5,
};

class CScrollBar : public CComponent {
 public:
  CScrollBar();
  void setBounds(int x, int y, int width, int height) override;
  void onMouse(const SMouseEvent& event) override;  // thumb dragging
  int onKey(const SKeyEvent& event) override;       // keys are not handled

  void setTotal(int value);
  void setPageSize(int value);
  void setPosition(int value);
  void setStep(int value);
  void setShowArrows(int flag);
  // Scrolls so that the item (step units long) is in view.
  void ensureVisible(int item);
  // The item moved into the view.
  int clampToView(int item) const;
  // The part under a local point.
  int partAt(int x, int y) const;
  // Track and thumb from the geometry, total, page and position.
  void recalc();
  int getPosition() const { return position; }

  int32_t total = 0;
  int32_t page = 1;
  int32_t position = 0;
  int32_t step = 1;
  int32_t showArrows = 1;
  int32_t horizontal = 0;
  int32_t trackStart = 0, trackEnd = 0;
  int32_t thumbStart = 0, thumbEnd = 0;
  int32_t pressedPart = kPartNone;
  int32_t hotPart = kPartNone;
  int32_t dragStart = 0;
  int32_t positionAtPress = 0, thumbAtPress = 0;
};

// ---------------------------------------------------------------- label

constexpr int kLabelTextSize = 256;  // at most 255 characters
constexpr int kLabelRightMargin = 7;  // clear columns between the text and the right edge

class CLabel : public CComponent {
 public:
  CLabel();
  // A label showing text; the component's own text becomes "Label".
  explicit CLabel(const char* text);
  // The text ending kLabelRightMargin columns short of the right edge,
  // centred on the height: first one pixel right and down in black, then in
  // white over it.
  void paint() override;
  void setLabel(const char* text);
  const char* getLabel() const { return label; }

  char label[kLabelTextSize] = {};
};

// ---------------------------------------------------------------- slider

// An integer slider: a button at each end, a track between them with tick
// marks, and a thumb (the third button) whose left edge runs over the track
// less its own width as the value runs from the minimum to the maximum.
class CSlider : public CContainer {
 public:
  CSlider();
  // Square end buttons of the slider's height, the track between them.
  void setBounds(int x, int y, int width, int height) override;
  // The track in dark grey with the tick marks across it in light grey
  // (minor ones over the middle half of the height, major ones over all
  // but the outermost rows), then the buttons.
  void paint() override;
  // A click on the track left or right of the thumb steps the value down or
  // up; pressing the thumb and dragging it with the left button moves it.
  void onMouse(const SMouseEvent& event) override;
  // The end buttons step the value down and up.
  void onChildMessage(const SComponentMessage& message) override;

  // The range (the ends in either order); the value is kept inside it.
  void setRange(int minimum, int maximum);
  // The value, held inside the range; a change tells the parent (this, kMsgPositionChanged).
  void setValue(int value);
  int getValue() const { return value; }
  // The amount a click steps the value; 0 or less steps by 1.
  void setStep(int step);
  // Moves the value one step down (direction < 0) or up.
  void stepBy(int direction);
  void setThumbSize(int pixels);
  // Values between major and between minor tick marks; 0 draws none of that kind.
  void setTickSpacing(int major, int minor);

  // Track geometry in local pixels: the track runs trackStart..trackEnd - 1.
  int trackStart() const { return height; }
  int trackEnd() const { return width - height; }
  // The thumb's width (the thumb size, held to 1 .. track length).
  int thumbWidth() const;
  // The thumb's left edge for a value; the value for a left edge (rounded to nearest).
  int thumbLeftFor(int v) const;
  int valueForThumbLeft(int left) const;
  // Places the buttons and the thumb.
  void layout();

  CTextButton lessButton, moreButton, thumb;
  int32_t minimum = 0, maximum = 100, value = 0;
  int32_t step = 0;
  int32_t thumbSize = 8;
  int32_t majorTicks = 0, minorTicks = 0;
  int32_t dragging = 0;
  int32_t dragStartX = 0, thumbAtPress = 0;
};
