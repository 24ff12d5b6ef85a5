/*
 * Keeps a grid of characters that printed text flows through, and paints that grid cell by cell.
 * printf formats into a local buffer and feeds it byte by byte to putChar, which stores at the
 * cursor and calls newLine for a line feed or a full row; the same buffer then goes to the log if
 * the flag is set. Drawing only reads what printing left in the grid, so the two can run at
 * different rates.
 */
#include "ui/console.h"

#include <cstdarg>
#include <cstring>

#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "render/mini3d.h"
#include "ui/bit_font.h"

namespace {

constexpr const char* kLogName = "console.txt";
constexpr uint32_t kGrey = 0xFF808080;
constexpr int kBuiltInCellWidth = 7;
constexpr int kBuiltInCellHeight = 11;
constexpr int kBuiltInColour = 248;

CConsole gConsoleObject(40, 32, 1, 1, false);

int clampTo(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

CConsole* gConsole = &gConsoleObject;

CConsole::CConsole(int columnCount, int rowCount, int left, int top, bool deleteLog)
    : columns(clampTo(columnCount, 1, kConsoleMaxColumns)),
      rows(clampTo(rowCount, 1, kConsoleMaxRows)),
      x(left < 1 ? 1 : left),
      y(top < 1 ? 1 : top) {
  if (deleteLog) clear();
}

void CConsole::clear() {
  std::memset(text, 0, sizeof text);
  cursorRow = cursorColumn = 0;
  deleteFile(kLogName);
}

// With 32 rows, a feed on row 31 moves rows 1 to 31 up to 0 to 30, blanks row 31 and keeps the
// cursor there.
void CConsole::newLine() {
  cursorColumn = 0;
  if (++cursorRow < rows) return;
  cursorRow = rows - 1;
  // Source and destination overlap, so this has to be memmove, not memcpy.
  std::memmove(text[0], text[1], sizeof text[0] * size_t(rows - 1));
  std::memset(text[rows - 1], 0, sizeof text[0]);
}

void CConsole::putChar(int c) {
  if (c == '\n') {
    newLine();
    return;
  }
  text[cursorRow][cursorColumn] = char(c);
  if (c == 0) return;
  if (++cursorColumn >= columns) newLine();
}

void CConsole::printf(const char* format, ...) {
  char buffer[kConsolePrintSize];
  va_list args;
  va_start(args, format);
  formatTextV(buffer, sizeof buffer, format ? format : "", args);
  va_end(args);
  for (const char* p = buffer; *p; ++p) putChar(uint8_t(*p));
  // The cursor stays on this terminator, so the next text overwrites it.
  text[cursorRow][cursorColumn] = 0;
  if (!logFlag) return;
  COutStreamFile log;
  if (log.open(kLogName, "at")) {
    streamPrintf(&log, "%s", buffer);
    log.close();
  }
}

void CConsole::draw() {
  int cellWidth = kBuiltInCellWidth, cellHeight = kBuiltInCellHeight;
  if (font) {
    cellWidth = font->getTextWidth("W");
    cellHeight = font->getHeight();
    CBitFont::setTrueColorRGB(kGrey & 0xFFFFFF);
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const char ch = text[r][c];
      if (!ch) continue;
      const int cx = x + c * cellWidth, cy = y + r * cellHeight;
      const char one[2] = {ch, 0};
      if (font)
        font->print(cx, cy, kFontTrueColor, kFontNoShadow, one);
      else
        drawTextColor(one, cx, cy, kBuiltInColour);
    }
  CMini3D::setColorARGB(kGrey);
  // The frame lies one pixel outside the cells: 40 columns of 7 from x = 1 give edges at 0 and
  // 281.
  CMini3D::drawRect(x - 1, y - 1, x + columns * cellWidth, y + rows * cellHeight);
}
