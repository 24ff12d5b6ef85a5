// The on-screen keyboard for entering text into a CTextField3D without a
// physical keyboard: a 15 x 6 grid of 32-pixel cells walked with the arrow
// keys and pressed with Enter. One instance exists for the whole run; the
// front ends add it to their base UI. While CBaseUI::hasKeyboard answers 1 it
// detaches itself at its next update and never stays on screen.
#pragma once

#include <cstdint>

#include "ui/component.h"

class CTextField3D;

constexpr int kKeyboardColumns = 15;
constexpr int kKeyboardRows = 6;
constexpr int kKeyboardCell = 32;
constexpr int kKeyboardSavedSize = 1024;  // at most 1023 characters

// Kinds of keyboard cells.
enum : int32_t { kCellEmpty = 0, kCellChar = 1, kCellCommand = 2, kCellContinuation = 3 };

class CVirtualKeyboard : public CComponent {
 public:
  CVirtualKeyboard();
  ~CVirtualKeyboard() override;
  void paint() override {}
  void draw() override;
  void update() override;
  void onMouse(const SMouseEvent&) override {}
  int onKey(const SKeyEvent& event) override;

  // Attaches to a field (shown below or above it) or, with null, hides.
  void attach(CTextField3D* field);
  CTextField3D* getField() const { return field; }
  // Presses the selected key.
  void pressSelected();
  // Keeps the selection on the first cell of a key, inside the grid.
  void normaliseSelection();
  // Cells the key starting at (column, row) covers.
  int keyWidth(int column, int row) const;

  char savedText[kKeyboardSavedSize] = {};
  struct SCell {
    int32_t kind, code;
  } keys[kKeyboardRows][kKeyboardColumns] = {};
  CTextField3D* field = nullptr;
  int32_t column = 0, row = 0;
  int32_t capsLock = 0;
  int32_t shiftOnce = 0;
  int32_t flashColumn = -1, flashRow = -1;
  int32_t flash = 0;  // 1/65536 s

 private:
  void cancel();
  bool upperCase() const { return capsLock != shiftOnce; }
};

// The one keyboard of the run (a static instance), null once it is gone.
extern CVirtualKeyboard* gVirtualKeyboard;
