// The list components of the single-player menus. Every menu screen is one
// CComponentList: text rows (at most 99) under an optional header, with a
// pulsing highlight on the selected row, a scroll bar when the rows do not
// fit, an optional description box for the selected row and, per row, an
// optional control (a slider) in the right-hand column. CListItem is both a
// row and the record of the menu's item catalogue: a row made from a
// catalogue item keeps it as its source, by which the screen recognises the
// choice. CScrollingTextBox is text that rises through a box with faded
// edges; CColumnText two columns of short texts; CMemoryCardPopup the
// warning popup of console storage devices, which nothing shows.
//
// Everything is drawn through the 3D front end with the text operations of
// the current front end (gBaseUI), in the 640 x 480 coordinates of the UI.
// Storage is fixed: nothing is allocated while rows change or frames run.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/component.h"
#include "ui/widgets_3d.h"

class CBitFont;

constexpr int kListItemTitleSize = 128;        // at most 127 characters
constexpr int kListItemDescriptionSize = 1024;  // at most 1023
constexpr int kListItemNameSize = 64;           // at most 63
constexpr int kListItemDataSize = 256;          // at most 255
constexpr int kListRowSlots = 100;              // rows built
constexpr int kListMaxRows = 99;                // rows used
constexpr int kListHeaderSize = 512;            // at most 511
constexpr int kTickerTextSize = 8192;           // at most 8191
constexpr int kColumnCellSize = 256;            // at most 255
constexpr int kColumnTextRows = 16;

// One row of a list, or one item of the menu catalogue.
class CListItem : public CComponent {
 public:
  CListItem();
  ~CListItem() override;

  // All texts empty; source, control and colour zero.
  void clear();
  void setTitle(const char* text);
  void setDescription(const char* text);
  void setName(const char* text);
  void setData(const char* text);
  void setTexts(const char* newTitle, const char* newDescription, const char* newName);
  // Title, description and name of another item.
  void copyFrom(const CListItem& item);
  void setControl(CComponent* component) { control = component; }

  CListItem* source = nullptr;  // the catalogue item the row was made from
  char title[kListItemTitleSize] = {};  // TAB characters split it into up to four pieces
  char description[kListItemDescriptionSize] = {};
  char name[kListItemNameSize] = {};   // the right-hand column
  char data[kListItemDataSize] = {};   // a key the screen reads back (a file name ...)
  CComponent* control = nullptr;       // shown in the right-hand column (a slider), or null
  uint32_t color = 0;                  // 0xAARRGGBB of a colour-swatch row
};

// Text rising through a box, fading in at the top and out at the bottom,
// starting again from the bottom once the last line has left the top.
class CScrollingTextBox : public CComponent {
 public:
  CScrollingTextBox();
  ~CScrollingTextBox() override;
  void draw() override;

  // Text empty, scroll 0, speed 1, left-aligned, no margin.
  void reset();
  // At most 8191 characters; the text starts again from the bottom.
  void setText(const char* newText);

  char text[kTickerTextSize] = {};
  float scroll = 0.0f;  // pixels risen
  float speed = 1.0f;   // factor of the rising speed
  int32_t alignment = 0;  // 0 left, 1 centred, 2 right
  int32_t margin = 0;     // pixels kept free inside each edge of the box
};

// A plain text cell of a column text.
class CColumnItem {
 public:
  CColumnItem() = default;
  char text[kColumnCellSize] = {};
};

// Two columns of at most 16 rows: each column as wide as its widest text
// plus 16 pixels, drawn in its own colour.
class CColumnText : public CComponent {
 public:
  CColumnText();
  ~CColumnText() override;
  void draw() override;

  // No rows, columns 0 wide, drawn at the component's own x.
  void clear();
  // A row of two texts; a 17th row is ignored.
  void addRow(const char* left, const char* right);
  void setColumnWidth(int column, int widthInPixels);
  void setColors(uint32_t left, uint32_t right);  // 0xAARRGGBB
  void setFont(CBitFont* newFont) { font = newFont; }
  // The right edge of a column (0 or 1) and the top of a row on the screen.
  int getColumnRight(int column) const;
  int getRowY(int row) const;

  CColumnItem cells[2 * kColumnTextRows];  // row r: cells 2r (left) and 2r + 1 (right)
  int32_t columnWidth[2] = {};
  uint32_t columnColor[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  CBitFont* font = nullptr;
  int32_t rowCount = 0;
  int32_t placement = 1;  // 1 at the component's x; 0 both columns centred on x = 320
};

// The list of a menu screen.
class CComponentList : public CContainer {
 public:
  CComponentList();
  ~CComponentList() override;

  void paint() override;
  void draw() override;
  void update() override;
  void onMouse(const SMouseEvent& event) override;
  int onKey(const SKeyEvent& event) override;
  void onChildMessage(const SComponentMessage& message) override;

  // No rows, every setting back to its default, the font none, the header
  // empty, one line a row; the description box at (48, 280), 575 x 367.
  // The selection stays.
  void clear();
  // Appends a row (nothing when 99 rows exist); texts are cut to their fields.
  void addItem(const char* title, const char* description, const char* name, int enabledFlag, const char* data);
  void addPlainItem(const char* title, const char* data);
  // A row made from a catalogue item, which becomes its source.
  void addItemFrom(CListItem& item);
  // A colour-swatch row; the list becomes a colour list.
  void addColorItem(int red, int green, int blue);
  // Selects a row (clamped to the rows, 0 for none) and scrolls it into view;
  // the description box takes its description.
  void setSelection(int index);
  // Changes one row; an index outside the rows is ignored.
  void enableItem(int index, int enabledFlag);
  void setItemName(int index, const char* newName);
  void setHeaderText(const char* text);
  // How the list is placed: 0, 1, 2, 3, 4, 5, 7 or 8 (see update).
  void setPlacement(int value) { placement = value; }
  // 1 (centred) or 4 (left) titles.
  void setTitleAlignment(int value) { titleAlignment = value; }
  // Shows the list with a placement and a title alignment, as a screen's
  // build starts it.
  void showWith(int placementValue, int titles) {
    visible = 1;
    placement = placementValue;
    titleAlignment = titles;
  }
  // Rows shown at once (-1: as many as fit in 320 pixels).
  void setVisibleRows(int rows);
  // Shows the description box (or not) over (x1, y1)-(x2, y2).
  void setArea(int show, int x1, int y1, int x2, int y2);
  // Text lines of a row.
  void setLinesPerRow(int lines);
  void setYOffset(int offset) { yOffset = offset; }
  void setYOffsetUp(int offset) { yOffset = -offset; }
  // Sorts the rows by their titles, in ascending byte order.
  void sortByTitle();

  int getRowCount() const { return rowCount; }
  int getSelection() const { return selection; }
  const char* getSelectedData() const { return rows[selection].data; }
  const char* getSelectedTitle() const { return rows[selection].title; }
  // The row's data; "" for an index outside the rows.
  const char* getItemData(int index) const;
  // The catalogue item of the selected row, or null.
  CListItem* getSelectedSource() const { return selection < rowCount ? rows[selection].source : nullptr; }
  int getNameColumnX() const { return originX + titleColumnX; }
  int getRowY(int slot) const { return slot * rowHeight + originY; }
  int getFirstVisibleRow() const { return scrollBar.position; }
  int getPageRows() const { return scrollBar.page; }
  int getLinesPerRow() const { return scrollBar.step; }

  int32_t placement = 1;
  int32_t nameAlignment = 4;   // 4 names left-aligned at the name column, 6 right-aligned
  int32_t titleAlignment = 4;  // 4 left-aligned pieces, 0 or 1 centred
  CListItem rows[kListRowSlots];
  char headerText[kListHeaderSize] = {};
  int32_t rowHeight = 7;
  int32_t selection = 0;
  int32_t shownSelection = -1;  // the row whose description the box holds
  int32_t visibleRows = -1;
  int32_t insetX = 8, insetY = 8;  // framed: the text inset; insetY also trims a self-sizing page
  int32_t titleWidth = 0, nameWidth = 0;  // widest title and name added, in pixels of the list font
  int32_t columnGap = 32;
  int32_t numbered = 0;
  int32_t colorMode = 0;
  int32_t framed = 0;  // a translucent black background, and the insets
  int32_t rowSpacing = 4;
  int32_t textX = 0, textY = 0;  // where the row texts began at the last draw
  int32_t nameAtRightEdge = 0;
  int32_t showDescription = 0;
  int32_t titleColumnX = 0;  // the name column, from the list's left edge
  CBitFont* font = nullptr;
  CScrollingTextBox descriptionBox;
  int32_t controlWidth = 256;
  CScrollBar3D scrollBar;
  int32_t columns = 1;
  float pulse = 0.0f;
  int32_t pulseFalling = 0;
  int32_t plainHighlight = 0;  // the selected row drawn white
  int32_t wide = 0;            // 576 pixels wide
  int32_t yOffset = 0;
  int32_t rowCount = 0;
  int32_t labelWidth = 0;  // widest end label of the rows' sliders

 private:
  void layout();
  void drawRowText(const CListItem& row, int r, int x, int top, int x2, float brightness);
};

// The warning of console storage devices (nothing shows it): a black box
// inset 128 pixels, the message, and what not to do meanwhile.
class CMemoryCardPopup : public CComponent {
 public:
  void draw() override;
  // Draws a popup of screen size with the text into two successive frames.
  static void show(const char* message, int mode);

  const char* message = nullptr;
  int32_t mode = 0;  // 1 adds the lines about memory units and controllers
};

// Waits on the tick counter (restart: from now, else from the last call's end).
void waitSeconds(float seconds, int restart);
