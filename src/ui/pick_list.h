// CPickList: a string list that shows itself as the editor toolkit's modal
// pick list: one item per cell, cell columns side by side, the item's
// tab-separated fields in aligned columns, a scroll bar when the items do not
// fit, OK and Cancel buttons, type-ahead, mouse selection and double click,
// per-item enable flags and hot keys (kept in step with the items).
#pragma once

#include <cstdint>
#include <vector>

#include "ui/editor_widgets.h"
#include "ui/str_list.h"

constexpr int kMaxPickColumns = 16;

class CPickList : public CStrList {
 public:
  CPickList();
  ~CPickList() override;
  CPickList(const CPickList&) = delete;
  CPickList& operator=(const CPickList&) = delete;

  // The string operations, with the enable flags and hot keys moved along.
  void remove(int first, int last) override;
  void sort(int first, int last) override;
  void insert(int index, const char* text) override;
  void swap(int i, int j) override;
  void clear() override;
  // The keyboard of one frame: 0, or -1 to cancel.
  virtual int processInput();

  // Button labels (fewer than 100 characters); null removes the button.
  void setOkButtonText(const char* text);
  void setCancelButtonText(const char* text);
  // n > 0 fixes the number of cell columns; 0 or less lays them out automatically.
  void setColumns(int n);
  // Per-item enable flags (a disabled item cannot be chosen) and hot keys (-1 for none).
  int enableItem(int i, int on);
  int isItemEnabled(int i) const;
  void setItemHotKey(int i, int key);
  int getItemHotKey(int i) const;

  // Shows the list in a window with the title, item initial highlighted
  // (-1: the first); the chosen index, or -1 when cancelled. An empty list
  // gives -1 at once.
  int pick(const char* title, int initial, int flags);

  int32_t columnWidths[kMaxPickColumns] = {};
  int32_t columnCount = 1;
  int32_t fixedCells = -1;
  int32_t noMouse = 0;  // the loop skips the mouse and the pointer
  char okText[100] = {};
  char cancelText[100] = {};
  char typeAhead[100] = {};
  int32_t chosen = 0;
  int32_t rowHeight = 0;
  int32_t textInset = 8;
  int32_t current = 0;
  int32_t top = 0;
  int32_t perPage = 1;
  int32_t rows = 1;
  int32_t cellWidth = 1;
  int32_t cellColumns = 1;
  CEdScrollBar scrollBar;
  int32_t scrollMode = 0;  // 0 none, 1 vertical, 2 horizontal
  CEdButton okButton;
  CEdButton cancelButton;
  int32_t focus = -1;  // -1 the list, 0 OK, 1 Cancel

 private:
  void layout(const char* title, int flags);
  void normalise();
  int update();
  void draw();
  void checkIndex(int i, const char* failure) const;

  std::vector<int32_t> mEnables;  // missing entries count as enabled
  std::vector<int32_t> mHotKeys;  // missing entries count as -1
  // The list's area in the window, inclusive.
  int mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
  // The last row of the lines between cell columns: the row above the
  // button separator (the content's bottom without buttons), below a
  // horizontal scroll bar too.
  int mLineBottom = 0;
};
