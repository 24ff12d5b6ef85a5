// Glyph shapes of the built-in font. Each shape is drawn as rows of '#'
// (ink) and '.' (background) separated by '|': rows 0 to 6 stand on the
// baseline (row 6), rows 7 and 8 hang below it. The shapes sit two rows down
// in the 11-row cell, which leaves rows 0 and 1 for the accents of capitals.
// Accented Latin-1 letters are built from their base letter and an accent.
#include "gfx2d/draw2d_font.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A shape has at most nine rows, so its rows 0 to 8 land on cell rows 2 to 10 and just fit the
// 11-row cell; the baseline, shape row 6, falls on cell row 8. composedCell counts its accent
// positions from this value too, so letters and accents move together when it changes. A larger
// value would make stamp drop the bottom row of letters such as 'g'.
constexpr int kShapeTop = 2;  // cell row of a shape's row 0

// Ties a character to its drawing. The entries may stand in any order, but a character listed
// twice would get its last drawing as a plain glyph and its first as the base of accented letters.
struct Shape {
  // Must lie in 32 to 255, because store turns it into a table offset without a range check.
  int character;
  // Rows left out at the bottom count as background, so the double quote gets by with two. The
  // widest row sets the width of the glyph.
  const char* rows;
};

// Printable ASCII and the Latin-1 signs that are not accented letters.
const Shape kShapes[] = {
    {' ', "...|...|...|...|...|...|..."},
    {'!', "#|#|#|#|#|.|#"},
    {'"', "#.#|#.#"},
    {'#', ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#."},
    {'$', "..#..|.####|#.#..|.###.|..#.#|####.|..#.."},
    {'%', "##..#|##.#.|...#.|..#..|.#...|.#.##|#..##"},
    {'&', ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#"},
    {'\'', "#|#"},
    {'(', "..#|.#.|#..|#..|#..|.#.|..#"},
    {')', "#..|.#.|..#|..#|..#|.#.|#.."},
    {'*', ".....|..#..|#.#.#|.###.|#.#.#|..#..|....."},
    {'+', ".....|..#..|..#..|#####|..#..|..#..|....."},
    {',', "..|..|..|..|..|.#|.#|#."},
    {'-', "....|....|....|####|....|....|...."},
    {'.', ".|.|.|.|.|.|#"},
    {'/', "....#|....#|...#.|..#..|.#...|#....|#...."},
    {'0', ".###.|#...#|#..##|#.#.#|##..#|#...#|.###."},
    {'1', "..#..|.##..|..#..|..#..|..#..|..#..|.###."},
    {'2', ".###.|#...#|....#|...#.|..#..|.#...|#####"},
    {'3', "####.|....#|....#|.###.|....#|....#|####."},
    {'4', "...#.|..##.|.#.#.|#..#.|#####|...#.|...#."},
    {'5', "#####|#....|####.|....#|....#|#...#|.###."},
    {'6', "..##.|.#...|#....|####.|#...#|#...#|.###."},
    {'7', "#####|....#|...#.|..#..|.#...|.#...|.#..."},
    {'8', ".###.|#...#|#...#|.###.|#...#|#...#|.###."},
    {'9', ".###.|#...#|#...#|.####|....#|...#.|.##.."},
    {':', ".|.|#|.|.|.|#"},
    {';', "..|..|.#|..|..|..|.#|#."},
    {'<', "...#|..#.|.#..|#...|.#..|..#.|...#"},
    {'=', ".....|.....|#####|.....|#####|.....|....."},
    {'>', "#...|.#..|..#.|...#|..#.|.#..|#..."},
    {'?', ".###.|#...#|....#|...#.|..#..|.....|..#.."},
    {'@', ".###.|#...#|#.###|#.#.#|#.###|#....|.####"},
    {'A', ".###.|#...#|#...#|#####|#...#|#...#|#...#"},
    {'B', "####.|#...#|#...#|####.|#...#|#...#|####."},
    {'C', ".###.|#...#|#....|#....|#....|#...#|.###."},
    {'D', "###..|#..#.|#...#|#...#|#...#|#..#.|###.."},
    {'E', "#####|#....|#....|####.|#....|#....|#####"},
    {'F', "#####|#....|#....|####.|#....|#....|#...."},
    {'G', ".###.|#...#|#....|#.###|#...#|#...#|.####"},
    {'H', "#...#|#...#|#...#|#####|#...#|#...#|#...#"},
    {'I', "###|.#.|.#.|.#.|.#.|.#.|###"},
    {'J', "..###|...#.|...#.|...#.|...#.|#..#.|.##.."},
    {'K', "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#"},
    {'L', "#....|#....|#....|#....|#....|#....|#####"},
    {'M', "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#"},
    {'N', "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#"},
    {'O', ".###.|#...#|#...#|#...#|#...#|#...#|.###."},
    {'P', "####.|#...#|#...#|####.|#....|#....|#...."},
    {'Q', ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#"},
    {'R', "####.|#...#|#...#|####.|#.#..|#..#.|#...#"},
    {'S', ".####|#....|#....|.###.|....#|....#|####."},
    {'T', "#####|..#..|..#..|..#..|..#..|..#..|..#.."},
    {'U', "#...#|#...#|#...#|#...#|#...#|#...#|.###."},
    {'V', "#...#|#...#|#...#|#...#|#...#|.#.#.|..#.."},
    {'W', "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#."},
    {'X', "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#"},
    {'Y', "#...#|#...#|.#.#.|..#..|..#..|..#..|..#.."},
    {'Z', "#####|....#|...#.|..#..|.#...|#....|#####"},
    {'[', "###|#..|#..|#..|#..|#..|###"},
    {'\\', "#....|#....|.#...|..#..|...#.|....#|....#"},
    {']', "###|..#|..#|..#|..#|..#|###"},
    {'^', "..#..|.#.#.|#...#"},
    {'_', ".....|.....|.....|.....|.....|.....|.....|#####"},
    {'`', "#.|.#"},
    {'a', ".....|.....|.###.|....#|.####|#...#|.####"},
    {'b', "#....|#....|####.|#...#|#...#|#...#|####."},
    {'c', "....|....|.###|#...|#...|#...|.###"},
    {'d', "....#|....#|.####|#...#|#...#|#...#|.####"},
    {'e', ".....|.....|.###.|#...#|#####|#....|.###."},
    {'f', "..##|.#..|####|.#..|.#..|.#..|.#.."},
    {'g', ".....|.....|.####|#...#|#...#|#...#|.####|....#|.###."},
    {'h', "#....|#....|####.|#...#|#...#|#...#|#...#"},
    {'i', "#|.|#|#|#|#|#"},
    {'j', "..#|...|..#|..#|..#|..#|..#|..#|##."},
    {'k', "#...|#...|#..#|#.#.|##..|#.#.|#..#"},
    {'l', "#.|#.|#.|#.|#.|#.|.#"},
    {'m', ".....|.....|##.#.|#.#.#|#.#.#|#.#.#|#.#.#"},
    {'n', ".....|.....|####.|#...#|#...#|#...#|#...#"},
    {'o', ".....|.....|.###.|#...#|#...#|#...#|.###."},
    {'p', ".....|.....|####.|#...#|#...#|#...#|####.|#....|#...."},
    {'q', ".....|.....|.####|#...#|#...#|#...#|.####|....#|....#"},
    {'r', "....|....|#.##|##..|#...|#...|#..."},
    {'s', ".....|.....|.####|#....|.###.|....#|####."},
    {'t', ".#..|.#..|####|.#..|.#..|.#..|..##"},
    {'u', ".....|.....|#...#|#...#|#...#|#...#|.####"},
    {'v', ".....|.....|#...#|#...#|#...#|.#.#.|..#.."},
    {'w', ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#."},
    {'x', ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#"},
    {'y', ".....|.....|#...#|#...#|#...#|#...#|.####|....#|.###."},
    {'z', ".....|.....|#####|...#.|..#..|.#...|#####"},
    {'{', "..##|.#..|.#..|#...|.#..|.#..|..##"},
    {'|', "#|#|#|#|#|#|#|#"},
    {'}', "##..|..#.|..#.|...#|..#.|..#.|##.."},
    {'~', ".....|.....|.#...|#.#.#|...#.|.....|....."},
    {160, "...|...|...|...|...|...|..."},
    {161, "#|.|#|#|#|#|#"},
    {162, "..#..|.####|#.#..|#.#..|#.#..|.####|..#.."},
    {163, "..##.|.#..#|.#...|###..|.#...|.#...|#####"},
    {164, ".....|#...#|.###.|.#.#.|.###.|#...#|....."},
    {165, "#...#|.#.#.|..#..|#####|..#..|#####|..#.."},
    {166, "#|#|#|.|#|#|#"},
    {167, ".####|#....|.###.|#...#|.###.|....#|####."},
    {168, "#.#"},
    {169, ".#####.|#.....#|#..##.#|#.#...#|#..##.#|#.....#|.#####."},
    {170, ".###|#..#|.###|....|####"},
    {171, ".....|..#.#|.#.#.|#.#..|.#.#.|..#.#|....."},
    {172, ".....|.....|#####|....#|....#"},
    {173, "....|....|....|####|....|....|...."},
    {174, ".#####.|#.....#|#.##..#|#.#.#.#|#.##..#|#.#.#.#|.#####."},
    {175, "#####"},
    {176, ".#.|#.#|.#."},
    {177, "..#..|..#..|#####|..#..|..#..|.....|#####"},
    {178, "##.|..#|.#.|###"},
    {179, "##.|.##|..#|##."},
    {180, ".#|#."},
    {181, ".....|.....|#...#|#...#|#...#|##..#|#.##.|#....|#...."},
    {182, ".####|###.#|###.#|.##.#|...#.|...#.|...#."},
    {183, ".|.|.|#"},
    {184, "..|..|..|..|..|..|..|.#|#."},
    {185, ".#.|##.|.#.|###"},
    {186, ".##.|#..#|.##.|....|####"},
    {187, ".....|#.#..|.#.#.|..#.#|.#.#.|#.#..|....."},
    {188, "#....#.|#...#..|#..#...|..#..#.|.#..##.|#..#.#.|...####"},
    {189, "#....#.|#...#..|#..#...|..#.##.|.#...#.|#...#..|....###"},
    {190, "##...#.|.#..#..|##.#...|..#..#.|.#..##.|#..#.#.|...####"},
    {191, "..#..|.....|..#..|.#...|#....|#...#|.###."},
    {198, "..#####|.#.#...|#..#...|#######|#..#...|#..#...|#..####"},
    {208, "###..|#..#.|#...#|###.#|#...#|#..#.|###.."},
    {215, ".....|#...#|.#.#.|..#..|.#.#.|#...#|....."},
    {216, ".####|#..##|#.#.#|#.#.#|#.#.#|##..#|####."},
    {222, "#....|####.|#...#|#...#|####.|#....|#...."},
    {223, ".###.|#...#|#...#|#.##.|#...#|#...#|#.##."},
    {230, ".......|.......|.##.##.|...#..#|.######|#..#...|.##.###"},
    {240, "#.#..|.#...|#.#..|.###.|#...#|#...#|.###."},
    {247, ".....|..#..|.....|#####|.....|..#..|....."},
    {248, ".....|.....|.####|#..##|#.#.#|##..#|####."},
    {254, "#....|#....|####.|#...#|#...#|#...#|####.|#....|#...."},
};

// The shape of characters that have none of their own.
const char kMissingShape[] = "....|####|#..#|#..#|#..#|#..#|####";

// The values index kAccentRows, so the two lists must keep the same order.
enum Accent { kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kCedilla };

// Accents above a letter have at most two rows, the height free over a capital. A third row would
// put their top at cell row -1, where stamp drops the ink.
const char* const kAccentRows[] = {
    "#.|.#",         // grave
    ".#|#.",         // acute
    ".#.|#.#",       // circumflex
    ".#.#|#.#.",     // tilde
    "#.#",           // diaeresis
    ".#.|#.#",       // ring (its bottom is the letter's top)
    ".#|#.",         // cedilla, below the baseline
};

// Accented Latin-1 letters: character, base letter, accent.
struct Composed {
  // Has no entry in kShapes; if it had one, buildFont would replace that drawing with the composed
  // glyph.
  int character;
  // Needs an entry in kShapes, because composedCell measures and draws what shapeOf returns
  // without testing it for null. The exception is 'i', which takes kDotlessI instead.
  int base;
  Accent accent;
};

// Base shape of the accented i: a dotless i as wide as the accents.
const char kDotlessI[] = "...|...|.#.|.#.|.#.|.#.|.#.";

// Together with the kShapes entries from 192 up, this table covers each character from 192 to 255
// once, so none of them is left with the missing shape.
const Composed kComposed[] = {
    {192, 'A', kGrave},  {193, 'A', kAcute},  {194, 'A', kCircumflex}, {195, 'A', kTilde},
    {196, 'A', kDiaeresis}, {197, 'A', kRing}, {199, 'C', kCedilla},  {200, 'E', kGrave},
    {201, 'E', kAcute},  {202, 'E', kCircumflex}, {203, 'E', kDiaeresis}, {204, 'I', kGrave},
    {205, 'I', kAcute},  {206, 'I', kCircumflex}, {207, 'I', kDiaeresis}, {209, 'N', kTilde},
    {210, 'O', kGrave},  {211, 'O', kAcute},  {212, 'O', kCircumflex}, {213, 'O', kTilde},
    {214, 'O', kDiaeresis}, {217, 'U', kGrave}, {218, 'U', kAcute},    {219, 'U', kCircumflex},
    {220, 'U', kDiaeresis}, {221, 'Y', kAcute}, {224, 'a', kGrave},    {225, 'a', kAcute},
    {226, 'a', kCircumflex}, {227, 'a', kTilde}, {228, 'a', kDiaeresis}, {229, 'a', kRing},
    {231, 'c', kCedilla}, {232, 'e', kGrave},  {233, 'e', kAcute},     {234, 'e', kCircumflex},
    {235, 'e', kDiaeresis}, {236, 'i', kGrave}, {237, 'i', kAcute},    {238, 'i', kCircumflex},
    {239, 'i', kDiaeresis}, {241, 'n', kTilde}, {242, 'o', kGrave},    {243, 'o', kAcute},
    {244, 'o', kCircumflex}, {245, 'o', kTilde}, {246, 'o', kDiaeresis}, {249, 'u', kGrave},
    {250, 'u', kAcute},  {251, 'u', kCircumflex}, {252, 'u', kDiaeresis}, {253, 'y', kAcute},
    {255, 'y', kDiaeresis},
};

// A glyph being built: its width and 11 rows of ink flags.
struct Cell {
  // Columns in use, at most kGlyphMaxWidth; store copies just these and packs the rows to this
  // width.
  int width = 0;
  // Indexed by row, then column. It starts as all background and stamp only ever adds ink, so a
  // letter and its accent can be drawn one over the other.
  bool ink[kGlyphRows][kGlyphMaxWidth] = {};
};

// Starts with one empty row and opens another at each '|', so n separators give n + 1 rows and an
// empty text gives a single empty row. Rows keep their own lengths and are not padded.
std::vector<std::string> splitRows(const char* rows) {
  std::vector<std::string> out(1);
  for (const char* p = rows; *p; ++p) {
    if (*p == '|') out.emplace_back();
    else out.back() += *p;
  }
  return out;
}

// Takes the longest row, background included: the blank is 3 wide although it has no ink, and
// "#.|.#" is 2 wide.
int shapeWidth(const char* rows) {
  size_t w = 0;
  for (const std::string& r : splitRows(rows)) w = std::max(w, r.size());
  return int(w);
}

// Draws a shape into the cell with its row 0 at cell row top and column 0 at left.
void stamp(Cell& cell, const char* rows, int top, int left) {
  std::vector<std::string> lines = splitRows(rows);
  for (size_t r = 0; r < lines.size(); ++r) {
    int y = top + int(r);
    for (size_t c = 0; c < lines[r].size(); ++c) {
      int x = left + int(c);
      // A '.' leaves the cell as it is rather than erasing it, which keeps the letter under an
      // accent whole. Ink that would fall outside the cell is dropped, so a misplaced shape is cut
      // off instead of writing past the array.
      if (lines[r][c] == '#' && y >= 0 && y < kGlyphRows && x >= 0 && x < kGlyphMaxWidth) cell.ink[y][x] = true;
    }
  }
}

// Scans from the start and returns the first match, or null for a character without a drawing. It
// runs while the font is built, not for each glyph lookup.
const char* shapeOf(int character) {
  for (const Shape& s : kShapes)
    if (s.character == character) return s.rows;
  return nullptr;
}

// Puts shape row 0 at cell row 2 and column 0 at the left edge, so the glyph is exactly as wide as
// its drawing, with no blank column added at its side.
Cell plainCell(const char* rows) {
  Cell cell;
  cell.width = shapeWidth(rows);
  stamp(cell, rows, kShapeTop, 0);
  return cell;
}

// Draws the base letter, then its accent, both centred in the wider of the two widths. For 193,
// 'A' is 5 wide and the acute 2 wide with two rows, so the accent starts at column (5 - 2) / 2 = 1
// and cell row 2 - 2 = 0. For 225, 'a' gives the same column but row 4 - 2 = 2.
Cell composedCell(const Composed& c) {
  // The small base letters in kComposed have their first ink in shape row 2, two rows lower than
  // capitals, so their accents move down by two as well.
  const bool lower = c.base >= 'a' && c.base <= 'z';
  // The plain 'i' has its dot in cell row 2, where the accent goes, and is one column wide; the
  // dotless form leaves those rows free.
  const char* base = c.base == 'i' ? kDotlessI : shapeOf(c.base);
  const char* accent = kAccentRows[c.accent];
  const int baseWidth = shapeWidth(base);
  const int accentWidth = shapeWidth(accent);
  Cell cell;
  cell.width = std::max(baseWidth, accentWidth);
  // An odd difference rounds down, which puts the narrower part nearer the left: a 2-wide grave
  // over the 3-wide dotless i starts at column 0.
  stamp(cell, base, kShapeTop, (cell.width - baseWidth) / 2);
  const int accentRows = int(splitRows(accent).size());
  // Apart from the cedilla, the accent's last row ends up directly above the letter's first ink,
  // at cell row 2 for capitals and 4 for small letters. The one-row diaeresis therefore lands on
  // row 1 or row 3.
  int top;
  // Gives cell row 9, the first row under the baseline; the cedilla's two rows end at row 10, the
  // last one of the cell.
  if (c.accent == kCedilla) top = kShapeTop + 7;           // below the baseline
  else if (c.accent == kRing) top = lower ? kShapeTop : 0;  // resting on the letter
  else top = (lower ? kShapeTop + 2 : kShapeTop) - accentRows;
  stamp(cell, accent, top, (cell.width - accentWidth) / 2);
  return cell;
}

using FontTable = std::array<uint8_t, size_t(kGlyphCount) * kGlyphBytes>;

// Writes a cell as the glyph record that builtInGlyph hands out. Rows follow each other at the
// glyph's own width, not at 13 bytes: 'A' is 5 wide, so its ink at row 2, column 1 goes to byte 1
// + 2 * 5 + 1 = 12. The widest possible glyph takes 1 + 11 * 13 = 144 bytes, which fits the
// record.
void store(FontTable& table, int character, const Cell& cell) {
  uint8_t* g = table.data() + size_t(character - kGlyphFirst) * kGlyphBytes;
  // The record may already hold the missing shape, which takes 1 + 11 * 4 = 45 bytes. The
  // one-column '!' writes just 12, so without clearing, old bytes would stay behind it.
  std::memset(g, 0, kGlyphBytes);
  g[0] = uint8_t(cell.width);
  for (int y = 0; y < kGlyphRows; ++y)
    for (int x = 0; x < cell.width; ++x) g[1 + y * cell.width + x] = cell.ink[y][x] ? kGlyphInk : 0;
}

// Fills the table in three passes, each overwriting the one before: the missing shape everywhere,
// then the drawn shapes, then the composed letters. The order matters, since the first pass would
// wipe out real glyphs if it ran later. With the present tables, characters 127 to 159 keep the
// missing shape.
FontTable buildFont() {
  FontTable table{};
  for (int ch = kGlyphFirst; ch < kGlyphFirst + kGlyphCount; ++ch) store(table, ch, plainCell(kMissingShape));
  for (const Shape& s : kShapes) store(table, s.character, plainCell(s.rows));
  for (const Composed& c : kComposed) store(table, c.character, composedCell(c));
  return table;
}

}  // namespace

// Finds the record by its fixed size: 'A' is 65, so its record starts at (65 - 32) * 145 = 4785.
// The pointer leads into the shared table, so the caller must not free it.
const uint8_t* builtInGlyph(int character) {
  // Built on the first call and kept until the program ends, so later calls cost no more than a
  // range check and an offset.
  static const FontTable kFont = buildFont();
  // Must come before the offset is computed: a character below 32 would give a negative
  // difference, which turns into a huge size_t.
  if (character < kGlyphFirst || character >= kGlyphFirst + kGlyphCount) return nullptr;
  return kFont.data() + size_t(character - kGlyphFirst) * kGlyphBytes;
}
