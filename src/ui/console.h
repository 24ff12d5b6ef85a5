// The on-screen text console: a scrolling grid of characters that code can
// print to, drawn over the frame with a bitmap font or the 2D layer's
// built-in font, and mirrored to the log "console.txt" while its log flag is
// set. The global console (40 columns, 32 rows at 1, 1) is cleared by the
// start-up once the program's folder is the working folder, which deletes
// the log of the last run there (and nowhere else).
#pragma once

#include <cstdint>

class CBitFont;

constexpr int kConsoleMaxColumns = 80;
constexpr int kConsoleMaxRows = 50;
constexpr int kConsolePrintSize = 4096;  // texts of printf (longer ones are cut)

class CConsole {
 public:
  // A console of that grid size (at most 80 x 50) with its top-left corner
  // at (x, y) (at least 1, 1): empty, log off, no font; deletes "console.txt"
  // unless told not to touch the disk (the global console, built before the
  // working folder is known).
  CConsole(int columns, int rows, int x, int y, bool deleteLog = true);

  // Empties the grid, puts the cursor at 0, 0 and deletes "console.txt".
  void clear();
  // Puts every character of the formatted text, then a terminator at the
  // cursor; with the log flag set the text is also appended to "console.txt".
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // One character: a line feed starts the next row; anything else is stored
  // at the cursor, which advances (a zero is stored without advancing).
  // Below the last row the grid scrolls up one row.
  void putChar(int c);
  // Draws every non-zero character in its cell and a grey frame around the grid.
  void draw();
  // Row r of the grid (80 characters, not terminated when full).
  const char* row(int r) const { return text[r]; }

  int32_t logFlag = 0;
  char text[kConsoleMaxRows][kConsoleMaxColumns] = {};
  int32_t cursorRow = 0, cursorColumn = 0;
  int32_t columns = 0, rows = 0;
  int32_t x = 1, y = 1;
  CBitFont* font = nullptr;

 private:
  void newLine();
};

// The global console.
extern CConsole* gConsole;
