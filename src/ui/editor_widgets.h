// The editor toolkit's widgets: immediate-mode buttons, scroll bars and check
// boxes that the dialog owning them updates and draws once a frame. One
// widget at a time holds the mouse while its left button is down (a widget
// takes it on a fresh press over itself); destroying the holder lets go.
// Coordinates are screen pixels; colours come from the toolkit's scheme.
#pragma once

#include <cstdint>

// A bevelled rectangle (x1, y1 exclusive): light top and left edges, dark
// bottom and right ones (the other way round when sunken), face inside.
void drawBevel(int x0, int y0, int x1, int y1, int sunken);
// A filled triangle pointing up (0), down (1), left (2) or right (3) in the
// middle of a box (x1, y1 exclusive), moved by offset pixels right and down.
void drawArrow(int x0, int y0, int x1, int y1, int offset, int direction);

// Size of a button for a label: text width + W / 40 by text height + H / 80
// (without a label the font's tallest glyph stands for the text).
int buttonWidth(const char* label);
int buttonHeight(const char* label);
// Thickness of a vertical scroll bar (W / 48) and of a horizontal one ((W / 48) * H / W * 4 / 3,
// worked left to right in whole numbers: 12 at 640 x 480).
int scrollBarWidth();
int scrollBarHeight();

// Ends a frame for the widgets: a left button down now is no fresh press in
// the next frame. The dialogs' frame loops call it.
void endWidgetFrame();

// Exchanges two integers.
inline void swapInts(int& a, int& b) {
  const int t = a;
  a = b;
  b = t;
}

class CEdButton {
 public:
  CEdButton();
  ~CEdButton();
  CEdButton(const CEdButton&) = delete;
  CEdButton& operator=(const CEdButton&) = delete;

  // Places the button over (x0, y0)..(x1, y1) inclusive with a label (cut to 199 characters).
  void place(int x0, int y0, int x1, int y1, const char* label);
  // Places a button at (x, y) sized for its label.
  void placeAuto(int x, int y, const char* label);
  // Follows the mouse; 1 on the frame the button is clicked (pressed and let go over it).
  int update();
  // Draws the button, with the focus mark when focused and the hot key underlined.
  void draw(int focused);
  // True while this button holds the mouse.
  bool holdsMouse() const;

  int32_t disabled = 0;  // never hovered or clicked
  int32_t hotKey = 0;    // character underlined in the label, 0 for none
  int32_t x0 = 0, y0 = 0;
  int32_t x1 = 0, y1 = 0;  // exclusive
  int32_t pressed = 0;     // held by the mouse, which is over it
  char label[200] = {};
};

class CEdScrollBar {
 public:
  CEdScrollBar();
  ~CEdScrollBar();
  CEdScrollBar(const CEdScrollBar&) = delete;
  CEdScrollBar& operator=(const CEdScrollBar&) = delete;

  // Places the bar over (x0, y0)..(x1, y1) inclusive; horizontal when it is
  // wider than high. Fatal when it cannot hold its arrows and thumb.
  void setPosition(int x0, int y0, int x1, int y1);
  // The thumb's place in the track for position, total and page.
  void computeThumb();
  // Follows the mouse (arrows, paging, dragging with auto-repeat).
  void update();
  void draw();
  // position into 0..total - page.
  void clampPosition();
  // An index into 0..total - 1.
  int clampIndex(int index) const;
  // Scrolls the least that shows unit index.
  void scrollTo(int index);
  // Clamps index, scrolls to it, follows the mouse and clamps index into the visible units.
  int followIndex(int index);
  // True while this bar holds the mouse.
  bool holdsMouse() const;

  int32_t position = 0;  // first visible unit
  int32_t total = 1;
  int32_t page = 1;
  int32_t step = 1;
  int32_t horizontal = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // exclusive
  int32_t trackStart = 0, trackEnd = 0;
  int32_t thumbStart = 0, thumbEnd = 0;
};

// A two- or three-state check box.
class CEdCheckBox {
 public:
  CEdCheckBox();
  ~CEdCheckBox();
  CEdCheckBox(const CEdCheckBox&) = delete;
  CEdCheckBox& operator=(const CEdCheckBox&) = delete;

  // Places the box at (x, y), one line high, with its label after it.
  void place(int x, int y, const char* label);
  // 1 when clicked; the state then toggles (type 0) or cycles 0, 1, 2 (type 1).
  int update();
  void draw();

  int32_t type = 0;   // 0 two states, 1 three states
  int32_t state = 0;  // 0, 1, 2
  int32_t disabled = 0;
  uint32_t colour = 0xFF000000;
  int32_t x = 0, y = 0, right = 0, bottom = 0;
  int32_t pressed = 0;
  char label[200] = {};

 private:
  int boxWidth() const;
};
