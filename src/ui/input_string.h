// CInputString: the editor toolkit's one-line text field, with a selection
// (between anchor and cursor), clipboard cut, copy and paste, and hidden
// display (one '*' per character). The prompts of CEditorTools put one in a
// window; the field itself is updated and drawn by its owner each frame.
#pragma once

#include <cstdint>

constexpr int kInputStringSize = 300;

class CInputString {
 public:
  // Starts the field with at most maxLength characters of text (null: empty;
  // a maxLength of 300 or more becomes 299), all of it selected, so that the
  // first typed character replaces it.
  void init(const char* initial, int maxLength, int hidden);
  // An empty selection at the cursor.
  void collapseSelection();
  // Inserts c at the cursor while the cursor is before the last place; at
  // full length the last character falls off. The cursor advances when asked.
  void insertChar(int c, int advance);
  // Removes the characters a..b - 1 (limited to the text).
  void deleteRange(int a, int b);
  void deleteSelection();
  // Removes the character before the cursor.
  void backspace();
  // A non-empty selection to the clipboard (never the text of a hidden field).
  void copySelection();
  // The clipboard's printable characters (32 to 126) inserted at the cursor.
  void paste();
  // The editing keys of one frame: cursor keys, cut, copy, paste and delete.
  void processKeys();
  // Pixels from the field's left to the place before character position.
  int calcX(int position) const;
  // Selection, text and blinking cursor with the field's top-left at (x, y).
  void draw(int x, int y) const;

  char text[kInputStringSize] = {};
  int32_t maxLength = 1;  // the text holds at most maxLength - 1 typed characters
  int32_t length = 0;
  int32_t cursor = 0;
  int32_t anchor = 0;
  int32_t hidden = 0;
};
