/*
 * Lays out, draws and steers a menu list on a 640 by 480 screen, along with a scrolling text box,
 * a two-column text table, a two-frame warning popup and a busy wait. A list is cleared, given its
 * font and then filled, because clear() drops the font and adding an item measures its text.
 * update() runs layout(), which works out row height, page, columns and position, and draw()
 * relies on those results. Keys, mouse and scroll bar messages end in setSelection(), which clamps
 * the index, loads the description and scrolls the row into view. Wrapped text goes into two
 * shared static buffers, so it must be drawn before the next wrap.
 */
#include "frontend/component_list.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "ui/base_ui.h"
#include "ui/bit_font.h"
#include "foundation/config/message_table.h"
#include "ui/overlay_rect.h"

namespace {

constexpr int kHeaderLines = 16;
constexpr int kHeaderLineSize = 128;
// The 640 pixel screen less 32 on each side.
constexpr int kHeaderWidth = 576;
// Together with the line size this reserves 40000 bytes. Lines past the limit are dropped by the
// wrapping.
constexpr int kTickerLines = 500;
constexpr int kTickerLineSize = 80;

// Wrapped lines of the header and the ticker; one frame uses them at a time.
char gHeaderLines[kHeaderLines][kHeaderLineSize];
char gTickerLines[kTickerLines][kTickerLineSize];


int textWidth(const CBitFont* font, const char* text) { return CBaseUI::fontTextWidth(font, text); }

// Wraps a list's text (its header, the ticker's text) into lines (at least
// one): each line end in the text ends a line, so its blank lines stay, and
// each piece between them is word-wrapped. These texts lay out room with
// their blank lines (the conflict question keeps the room of its scrolling
// names so, a truck's description parts its sections so).
int wrapKeepingBlankLines(const CBitFont* font, const char* text, char* lines, int maxLines, int lineSize, int width) {
  // The clearing matters: a blank line is counted below without being written, and it reads as
  // empty only because of this.
  std::memset(lines, 0, size_t(maxLines) * size_t(lineSize));
  int n = 0;
  if (font && text) {
    // "A", a blank line and "B" give three lines, and a single "A" closed by a line end gives one.
    const char* piece = text;
    while (*piece && n < maxLines) {
      const char* end = std::strchr(piece, '\n');
      const std::string line = end ? std::string(piece, size_t(end - piece)) : std::string(piece);
      // wrapText() is told only the room left, so a long piece cannot run over the buffer.
      int made = font->wrapText(line.c_str(), lines + size_t(n) * size_t(lineSize), maxLines - n, lineSize, width);
      if (made < 1) made = 1;  // a blank line
      n += made;
      if (!end) break;
      piece = end + 1;  // a line end that closes the text adds no line
    }
  }
  // A null font or text, or an empty text, still gives one blank line, so callers can count on a
  // height.
  return n < 1 ? 1 : n > maxLines ? maxLines : n;
}

// Text through the current front end: colour, a drop shadow, opacity.
void drawShadowed(CBitFont* font, const char* text, int x, int y, int alignment, int red, int green, int blue,
                  float opacity = 1.0f) {
  // Empty or null text draws nothing and leaves the front end's colour alone. Otherwise the colour
  // and shadow set here stay in force for whatever is drawn next.
  if (!gBaseUI || !font || !text || !*text) return;
  gBaseUI->setTextColor(red, green, blue);
  gBaseUI->setTextShadow(1);
  if (alignment == 1)
    gBaseUI->drawFontTextCentered(font, text, x, y, opacity);
  else if (alignment == 2)
    gBaseUI->drawFontTextRight(font, text, x, y, opacity);
  else
    gBaseUI->drawFontText(font, text, x, y, opacity);
}

// Copies the text up to its first TAB (cut to the piece's size) and gives
// what follows that TAB, or null when the text has no TAB.
const char* takeTabPiece(const char* text, char* piece, size_t size) {
  // Called in a loop until it gives null. "A TAB B" yields "A", then "B" and null; a TAB at the
  // very end yields one more, empty piece.
  const char* tab = std::strchr(text, '\t');
  const size_t n = tab ? size_t(tab - text) : std::strlen(text);
  // size must be at least 1, since size - 1 would wrap around at 0.
  const size_t kept = n < size - 1 ? n : size - 1;
  std::memcpy(piece, text, kept);
  piece[kept] = 0;
  // Points into the caller's text, which has to stay unchanged while its pieces are being taken.
  return tab ? tab + 1 : nullptr;
}

uint32_t opaque(int red, int green, int blue) {
  // Clamping keeps a channel from spilling into its neighbour. 255, 155, 66 becomes 0xFFFF9B42.
  const auto c = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  return 0xFF000000u | c(red) << 16 | c(green) << 8 | c(blue);
}

}  // namespace

// ---------------------------------------------------------------- CListItem

CListItem::CListItem() = default;

CListItem::~CListItem() = default;

// Leaves `enabled` as it was; the list's clear() sets it afterwards. The source and control are
// only forgotten, not destroyed, as the row does not own them.
void CListItem::clear() {
  title[0] = description[0] = name[0] = data[0] = 0;
  source = nullptr;
  control = nullptr;
  color = 0;
}

// The setters take null as an empty text, so callers may pass it for a part they do not have.
void CListItem::setTitle(const char* t) { copyText(title, sizeof title, t ? t : ""); }
void CListItem::setDescription(const char* t) { copyText(description, sizeof description, t ? t : ""); }
void CListItem::setName(const char* t) { copyText(name, sizeof name, t ? t : ""); }
void CListItem::setData(const char* t) { copyText(data, sizeof data, t ? t : ""); }

void CListItem::setTexts(const char* newTitle, const char* newDescription, const char* newName) {
  setTitle(newTitle);
  setDescription(newDescription);
  setName(newName);
}

// Takes the three texts only. Data, source, control, colour and the enabled flag stay as they are.
void CListItem::copyFrom(const CListItem& item) { setTexts(item.title, item.description, item.name); }

// ---------------------------------------------------------------- CScrollingTextBox

CScrollingTextBox::CScrollingTextBox() = default;

CScrollingTextBox::~CScrollingTextBox() = default;

// Restores the text settings but not the bounds, which the owner sets separately.
void CScrollingTextBox::reset() {
  text[0] = 0;
  scroll = 0.0f;
  speed = 1.0f;
  alignment = 0;
  margin = 0;
}

// New text starts again from below the box; speed, alignment and margin are kept.
void CScrollingTextBox::setText(const char* newText) {
  copyText(text, sizeof text, newText ? newText : "");
  scroll = 0.0f;
}

void CScrollingTextBox::draw() {
  if (!gBaseUI || !gBaseUI->mainFont) return;
  CBitFont* font = gBaseUI->mainFont;
  // Lines are set 3 pixels closer than the font's height.
  const int lineH = CBaseUI::fontHeight(font) - 3;
  // Narrow boxes scroll faster, since the same text wraps into more lines: a width of 640 gives 7
  // pixels a second and 320 gives 10.5. The floor of 1 keeps a very wide box moving.
  float rate = 7.0f * (2.0f - float(width) / 640.0f);
  if (rate < 1.0f) rate = 1.0f;
  // Drawing is what moves the text, so calling draw() twice in a frame doubles the speed.
  scroll += frameSeconds() * rate * speed;
  if (!text[0] || lineH <= 0) return;
  // The text runs within the box less its margin on every side.
  const int x = originX + margin, y = originY + margin, x2 = originX + width - margin, y2 = originY + height - margin;
  const int lines = wrapKeepingBlankLines(font, text, &gTickerLines[0][0], kTickerLines, kTickerLineSize, x2 - x);
  int t = 0;
  for (int i = 0; i < lines; ++i, t += lineH) {
    const int ly = int(float(y2 - lineH + t) - scroll);
    // Lines not wholly inside the box are skipped, not clipped, so the fade below hides them
    // appearing and vanishing.
    if (!(y < ly && ly < y2 - lineH)) continue;
    float opacity = 1.0f;
    if (ly < y + lineH)
      opacity = float(ly - y) / float(lineH);
    else if (ly > y2 - 2 * lineH)
      opacity = float(y2 - lineH - ly) / float(lineH);
    opacity = opacity < 0.0f ? 0.0f : opacity > 1.0f ? 1.0f : opacity;
    const char* line = gTickerLines[i];
    if (alignment == 1)
      drawShadowed(font, line, x + (x2 - x) / 2, ly, 1, 255, 255, 255, opacity);
    else if (alignment == 2)
      drawShadowed(font, line, x2, ly, 2, 255, 255, 255, opacity);
    else
      drawShadowed(font, line, x, ly, 0, 255, 255, 255, opacity);
  }
  // After the loop t is the height of all the lines. The text restarts once the last line is a
  // full line height above the top: an inner height of 80 with three 20 pixel lines restarts after
  // 120 pixels.
  if (float(y2 - y + t - lineH) < scroll) scroll = 0.0f;
}

// ---------------------------------------------------------------- CColumnText

CColumnText::CColumnText() = default;

CColumnText::~CColumnText() = default;

// Empties the cells and widths but keeps the font and colours.
void CColumnText::clear() {
  for (CColumnItem& cell : cells) cell.text[0] = 0;
  rowCount = 0;
  columnWidth[0] = columnWidth[1] = 0;
  placement = 1;
}

void CColumnText::addRow(const char* left, const char* right) {
  // Rows past the limit are dropped without notice.
  if (rowCount >= kColumnTextRows) return;
  const char* texts[2] = {left ? left : "", right ? right : ""};
  for (int c = 0; c < 2; ++c) {
    // Cells are stored row by row, two to a row, so row 3 has its right cell at index 7. draw()
    // uses the same formula.
    CColumnItem& cell = cells[rowCount * 2 + c];
    copyText(cell.text, sizeof cell.text, texts[c]);
    // Measured with the current font, which therefore has to be set before rows are added.
    const int w = textWidth(font, cell.text);
    // A text wider than the column sets it to its own width plus 16 for the gap: 100 pixels gives
    // 116.
    if (w > columnWidth[c]) columnWidth[c] = w + 16;
  }
  ++rowCount;
}

void CColumnText::setColumnWidth(int column, int widthInPixels) {
  // Replaces the measured width, though a wider row added later enlarges it again.
  if (column >= 0 && column < 2) columnWidth[column] = widthInPixels;
}

void CColumnText::setColors(uint32_t left, uint32_t right) {
  columnColor[0] = left;
  columnColor[1] = right;
}

// Sums the widths up to and including the column. A negative column gives the left edge, and one
// above 1 gives the right edge of the table.
int CColumnText::getColumnRight(int column) const {
  int right = originX;
  for (int c = 0; c <= column && c < 2; ++c) right += columnWidth[c];
  return right;
}

int CColumnText::getRowY(int row) const { return row * CBaseUI::fontHeight(font) + originY; }

void CColumnText::draw() {
  // Placement 0 centres both columns together on the screen; with other values the table starts at
  // its own left edge.
  int x = placement == 0 ? 320 - (columnWidth[0] + columnWidth[1]) / 2 : originX;
  const int h = CBaseUI::fontHeight(font);
  for (int c = 0; c < 2; ++c) {
    // The colour is packed as alpha, red, green, blue, and the alpha becomes the text's opacity:
    // 0x80 gives about half.
    const uint32_t colour = columnColor[c];
    for (int r = 0; r < rowCount; ++r)
      drawShadowed(font, cells[r * 2 + c].text, x, originY + r * h, 0, int(colour >> 16 & 255),
                   int(colour >> 8 & 255), int(colour & 255), float(colour >> 24) / 255.0f);
    x += columnWidth[c];
  }
}

// ---------------------------------------------------------------- CComponentList

CComponentList::CComponentList() {
  // Set here because clear() does not touch it.
  selection = 0;
  clear();
  // The rows are members registered as children by address, so they must stay in place; sorting
  // therefore moves their contents.
  for (int i = 0; i < kListMaxRows; ++i) add(&rows[i]);
  add(&scrollBar);
}

CComponentList::~CComponentList() = default;

// Returns the list to its defaults, but the selection survives and is clamped by the next
// setSelection(). The font is dropped and must be set again before items are added, as their
// widths are measured with it.
void CComponentList::clear() {
  for (int i = 0; i < kListMaxRows; ++i) {
    rows[i].clear();
    rows[i].enabled = 1;
  }
  rowCount = 0;
  placement = 1;
  nameAlignment = 4;
  titleAlignment = 4;
  headerText[0] = 0;
  rowHeight = 7;
  // Matches no row, so the next setSelection() loads the description even when the index is
  // unchanged.
  shownSelection = -1;
  // -1 lets layout() work out the number of rows from the height available.
  visibleRows = -1;
  insetX = insetY = 8;
  titleWidth = nameWidth = 0;
  columnGap = 32;
  numbered = 0;
  colorMode = 0;
  framed = 0;
  rowSpacing = 4;
  nameAtRightEdge = 0;
  showDescription = 0;
  titleColumnX = 0;
  font = nullptr;
  controlWidth = 256;
  columns = 1;
  // The first rise after clearing starts from black; later ones start from half brightness.
  pulse = 0.0f;
  pulseFalling = 0;
  plainHighlight = 0;
  wide = 0;
  yOffset = 0;
  labelWidth = 0;
  scrollBar.setStep(1);
  scrollBar.setTotal(0);
  descriptionBox.setBounds(48, 280, 575, 367);
}

void CComponentList::addItem(const char* title, const char* description, const char* name, int enabledFlag,
                             const char* data) {
  // Items past the limit are dropped, and the widths stay as they were.
  if (rowCount >= kListMaxRows) return;
  CListItem& row = rows[rowCount];
  // Source, control and colour are not touched here, which lets addItemFrom() set the source
  // first.
  row.setTexts(title, description, name);
  row.setData(data);
  row.enabled = enabledFlag;
  const int w = textWidth(font, row.title);
  if (w > titleWidth) titleWidth = w;
  const int n = textWidth(font, row.name);
  if (n > nameWidth) nameWidth = n;
  // A single item with a name is enough to give the whole list a name column.
  if (row.name[0]) columns = 2;
  // Leaves room for two gaps in the 576 pixel width: with the default gap of 32 a title column is
  // at most 512 wide.
  if (titleWidth > 576 - 2 * columnGap) titleWidth = 576 - 2 * columnGap;
  ++rowCount;
  scrollBar.setTotal(rowCount);
}

void CComponentList::addPlainItem(const char* title, const char* data) { addItem(title, "", "", 1, data); }

void CComponentList::addItemFrom(CListItem& item) {
  // Checked here as well as in addItem(), because the next line already writes to the row.
  if (rowCount >= kListMaxRows) return;
  // Keeps a pointer to the caller's item, which must outlive its use here. Drawing prefers the
  // item's own title and name, so later changes to them show without adding it again.
  rows[rowCount].source = &item;
  addItem(item.title, item.description, item.name, 1, item.data);
}

void CComponentList::addColorItem(int red, int green, int blue) {
  if (rowCount >= kListMaxRows) return;
  // Switches the whole list to colour swatches; rows with text are then no longer drawn as text.
  colorMode = 1;
  // Channels are masked, not clamped, so 256 counts as 0.
  rows[rowCount].color = 0xFF000000u | uint32_t(red & 255) << 16 | uint32_t(green & 255) << 8 | uint32_t(blue & 255);
  ++rowCount;
  scrollBar.setTotal(rowCount);
}

void CComponentList::setSelection(int index) {
  // The upper limit is applied first and the lower one second, so an empty list goes through -1 to
  // 0. Row 0 exists in the array even then.
  if (index > rowCount - 1) index = rowCount - 1;
  if (index < 0) index = 0;
  selection = index;
  // Only for a new selection, because setText() sends the text back to its start.
  if (selection != shownSelection) descriptionBox.setText(rows[selection].description);
  scrollBar.ensureVisible(selection);
  shownSelection = selection;
}

void CComponentList::enableItem(int index, int enabledFlag) {
  if (index >= 0 && index < rowCount) rows[index].enabled = enabledFlag;
}

void CComponentList::setItemName(int index, const char* newName) {
  // The width of the name column is not measured again.
  if (index >= 0 && index < rowCount) rows[index].setName(newName);
}

void CComponentList::setHeaderText(const char* text) { copyText(headerText, sizeof headerText, text ? text : ""); }

void CComponentList::setVisibleRows(int rows) {
  // layout() sets the page size again from this value, cut to the number of rows.
  visibleRows = rows;
  if (rows > 0) scrollBar.setPageSize(rows);
}

void CComponentList::setArea(int show, int x1, int y1, int x2, int y2) {
  showDescription = show;
  // Takes two corners, while setBounds() wants a width and a height.
  descriptionBox.setBounds(x1, y1, x2 - x1, y2 - y1);
}

// The scroll bar's step doubles as the number of text lines in a row: layout() multiplies it by
// the font height.
void CComponentList::setLinesPerRow(int lines) { scrollBar.setStep(lines); }

// Gives an empty text, never null, for an index out of range. Otherwise the pointer leads into the
// row and shows its current contents.
const char* CComponentList::getItemData(int index) const {
  return index >= 0 && index < rowCount ? rows[index].data : "";
}

void CComponentList::sortByTitle() {
  // Exchanges whole rows; the row objects stay where they are (they are the
  // list's children), their contents move.
  const auto exchange = [](CListItem& a, CListItem& b) {
    char title[kListItemTitleSize], description[kListItemDescriptionSize], name[kListItemNameSize],
        data[kListItemDataSize];
    std::memcpy(title, a.title, sizeof title);
    std::memcpy(description, a.description, sizeof description);
    std::memcpy(name, a.name, sizeof name);
    std::memcpy(data, a.data, sizeof data);
    std::memcpy(a.title, b.title, sizeof title);
    std::memcpy(a.description, b.description, sizeof description);
    std::memcpy(a.name, b.name, sizeof name);
    std::memcpy(a.data, b.data, sizeof data);
    std::memcpy(b.title, title, sizeof title);
    std::memcpy(b.description, description, sizeof description);
    std::memcpy(b.name, name, sizeof name);
    std::memcpy(b.data, data, sizeof data);
    // Source, control, colour and enabled flag travel with the texts; otherwise a sorted row would
    // draw another item's title or move its slider.
    std::swap(a.source, b.source);
    std::swap(a.control, b.control);
    std::swap(a.color, b.color);
    std::swap(a.enabled, b.enabled);
  };
  // Both loops run over the full range and still end in ascending order. C, A, B stays so after
  // the first pass, which brings the largest to the front; the second gives A, C, B and the third
  // A, B, C. strcmp() compares bytes, so capitals come before small letters. The selection remains
  // an index and does not follow its row.
  for (int i = 0; i < rowCount; ++i)
    for (int j = 0; j < rowCount; ++j)
      if (i != j && std::strcmp(rows[i].title, rows[j].title) < 0) exchange(rows[i], rows[j]);
}

void CComponentList::paint() { CContainer::paint(); }

void CComponentList::layout() {
  const int inY = framed ? insetY : 0;
  const int fontH = CBaseUI::fontHeight(font);
  // A font height of 24 with one line per row and the default spacing gives 28.
  rowHeight = colorMode ? 20 : scrollBar.step * fontH + rowSpacing;

  // The rows shown at once: a self-sizing list keeps its vertical insets
  // clear whether or not it is framed.
  scrollBar.setPageSize(0);
  // Also guards the division; without a usable height the page stays 0 and no row is drawn.
  if (rowHeight > 0) {
    // With the default inset of 8 and rows 28 high, (320 - 16) / 28 gives 10 rows.
    int page = visibleRows != -1 ? visibleRows : (320 - 2 * insetY) / rowHeight;
    if (page > rowCount) page = rowCount;
    scrollBar.setPageSize(page);
  }
  const int page = scrollBar.page;

  // A second column when a row's item carries a slider or a name.
  labelWidth = 0;
  CBitFont* uiFont = gBaseUI ? gBaseUI->mainFont : nullptr;
  for (int r = 0; r < rowCount; ++r) {
    const CListItem* source = rows[r].source;
    if (!source) continue;
    if (source->control) {
      columns = 2;
      // Sliders share the width of the widest end label, so their tracks line up from row to row.
      if (const CSlider3D* slider = dynamic_cast<const CSlider3D*>(source->control)) {
        const int a = textWidth(uiFont, slider->minText), b = textWidth(uiFont, slider->maxText);
        if (a > labelWidth) labelWidth = a;
        if (b > labelWidth) labelWidth = b;
      }
    } else if (std::strlen(source->name) > 1) {
      columns = 2;
    }
  }

  // Width and the name column.
  const bool scrolling = page < rowCount;
  int w;
  if (wide) {
    // Names end at the right edge, moved left by the gap plus 16 when a scroll bar needs the
    // space.
    w = 576;
    titleColumnX = 576 - nameWidth - (scrolling ? columnGap + 16 : 0);
  } else if (colorMode) {
    w = 48;
  } else {
    titleColumnX = titleWidth + columnGap;
    // The width grows part by part: title, number, gap and names, then the scroll bar's room. A
    // title of 200, a gap of 32 and names of 100 put the name column at 232 and make 332, or 396
    // when scrolling.
    w = titleWidth;
    if (numbered) {
      char count[16];
      // The row count is the longest number shown, so its width is enough for every row.
      std::snprintf(count, sizeof count, "%d ", rowCount);
      w += textWidth(font, count);
    }
    if (columns > 1) {
      w += columnGap;
      titleColumnX = w;
      w += nameWidth;
    }
    if (scrolling) w += 2 * columnGap;
  }
  const int h = page * rowHeight;

  // Placement.
  int px = 320 - w / 2, py = 80;
  const auto centreRule = [&] {
    // Centres the list vertically unless the header needs more room above it. A list 200 high
    // would start at 140, but three header lines with a font height of 24 push it down to 5 * 24 +
    // 64 = 184.
    int y = 240 - h / 2;
    if (headerText[0] && gBaseUI) {
      const int n = wrapKeepingBlankLines(gBaseUI->smallFont, headerText, &gHeaderLines[0][0], kHeaderLines,
                                   kHeaderLineSize, kHeaderWidth);
      const int needed = (n + 2) * fontH + 64;
      if (needed > y) y = needed;
    }
    return y;
  };
  // Each case fixes one anchor: 3 and 8 hold the bottom edge, so the list grows upward; 8 also
  // holds the right edge. A value without a case keeps the position set above, the same as case 0.
  switch (placement) {
    case 0: px = 320 - w / 2, py = 80; break;
    case 1: px = 320 - w / 2, py = centreRule(); break;
    case 2: px = 320 - w / 2, py = 416 - h / 2; break;
    case 3: px = 32, py = 400 - h; break;
    case 4: px = 32, py = 80; break;
    case 5: px = 32, py = centreRule(); break;
    case 7: px = 176 - w / 2, py = 80; break;
    case 8: px = 608 - w, py = 370 - h; break;
    default: break;
  }
  // The offset comes last and shifts any placement alike.
  setBounds(px, py + yOffset, w, h);

  // The rows' sliders in the name column.
  const int first = scrollBar.position;
  // Only sliders of rows on the current page are placed, so scrolling moves them with their rows.
  for (int j = 0; j < page; ++j) {
    const int r = first + j;
    if (r >= rowCount) break;
    const CListItem* source = rows[r].source;
    if (!source || !source->control) continue;
    CComponent* control = source->control;
    // The list's own position is added here, unlike for the scroll bar below, whose bounds are
    // relative to the list.
    control->setBounds(x + titleColumnX, y + j * rowHeight + inY, controlWidth, fontH);
    CSlider3D* slider = dynamic_cast<CSlider3D*>(control);
    if (slider) slider->selected = r == selection ? 1 : 0;
    if (r == selection) control->setParentFocus();
    control->visible = 1;
    if (slider) slider->labelWidth = labelWidth;
  }

  // The scroll bar inside the list's right edge.
  scrollBar.setBounds(w - columnGap / 2, 0, columnGap / 2, h);
}

void CComponentList::update() {
  // Comes first so that the children update with this frame's bounds.
  layout();
  // The selected row breathes between half and full brightness.
  const float dt = frameSeconds();
  // Rises and falls by one unit a second, so after the first rise a full breath takes one second.
  // Clamping at the turning points keeps a long frame from overshooting.
  if (!pulseFalling) {
    pulse += dt;
    if (pulse >= 1.0f) {
      pulse = 1.0f;
      pulseFalling = 1;
    }
  } else {
    pulse -= dt;
    if (pulse <= 0.5f) {
      pulse = 0.5f;
      pulseFalling = 0;
    }
  }
  CContainer::update();
}

void CComponentList::drawRowText(const CListItem& row, int r, int x, int top, int x2, float m) {
  const int inX = framed ? insetX : 0, inY = framed ? insetY : 0;
  const int h = CBaseUI::fontHeight(font);
  const bool selected = r == selection;
  int red, green, blue;
  // A selected row stays coloured even when disabled, so the cursor can still be seen on it.
  if (row.enabled || selected) {
    if (plainHighlight || !selected)
      red = green = blue = int(255.0f * m);
    else
      red = int(200.0f * m), green = int(155.0f * m), blue = int(66.0f * m);
    // At full brightness this gives 200, 180, 120, paler than the 200, 155, 66 of an enabled
    // selection.
    if (selected && !row.enabled) red = int(200.0f * m), green = int(160.0f * m + 20.0f), blue = int(40.0f * m + 80.0f);
  } else {
    red = green = blue = 128;
  }

  // An item linked by addItemFrom() supplies its current title; the row's own copy serves when
  // that is empty.
  const char* text = row.source && row.source->title[0] ? row.source->title : row.title;
  // The TAB pieces: the first four kept here, which the left-aligned layout
  // draws; a centred row draws the rest too, from `rest`.
  char pieces[4][kListItemTitleSize];
  int count = 0;
  const char* rest = text;
  while (rest && count < 4) rest = takeTabPiece(rest, pieces[count++], sizeof pieces[0]);
  if (numbered) {
    char digits[16];
    // The length of the row count is the field width, so the titles line up: with 12 rows the
    // first number is printed as " 1".
    const int fieldWidth = std::snprintf(digits, sizeof digits, "%d", rowCount);
    // A separate buffer, because the text being formatted contains the piece it will replace.
    char numberedPiece[kListItemTitleSize];
    formatText(numberedPiece, sizeof numberedPiece, "%*d %s", fieldWidth, r + 1, pieces[0]);
    copyText(pieces[0], sizeof pieces[0], numberedPiece);
  }

  if (titleAlignment == 0 || titleAlignment == 1) {
    // The pieces share one centre point and one line; only the left-aligned layout spreads them
    // out.
    for (int i = 0; i < count; ++i) drawShadowed(font, pieces[i], x + (x2 - x) / 2, top + inY, 1, red, green, blue);
    char piece[kListItemTitleSize];
    while (rest) {
      rest = takeTabPiece(rest, piece, sizeof piece);
      drawShadowed(font, piece, x + (x2 - x) / 2, top + inY, 1, red, green, blue);
    }
  } else {
    char cut[kListItemTitleSize];
    const char* first = pieces[0];
    if (titleColumnX > 0) {
      // Cuts the title before the name column so that the two do not overlap.
      fitTextToWidth(pieces[0], cut, sizeof cut, titleColumnX, font);
      first = cut;
    }
    drawShadowed(font, first, x + inX, top + inY, 0, red, green, blue);
    if (count > 1) drawShadowed(font, pieces[1], x2 - inX - h, top + inY, 2, red, green, blue);
    // Pieces three and four go on a second line, so a list that uses them needs setLinesPerRow(2)
    // for rows of that height.
    if (count > 2) {
      char indented[kListItemTitleSize + 2];
      std::snprintf(indented, sizeof indented, "  %s", pieces[2]);
      drawShadowed(font, indented, x + inX, top + inY + h, 0, red, green, blue);
    }
    if (count > 3) drawShadowed(font, pieces[3], x2 - inX - h, top + inY + h, 2, red, green, blue);
  }

  const char* name = row.source && row.source->name[0] ? row.source->name : row.name;
  if (!name[0]) return;
  if (nameAtRightEdge)
    drawShadowed(font, name, 623 - inX, top + inY, 2, red, green, blue);
  else if (nameAlignment == 6)
    drawShadowed(font, name, x + titleColumnX + nameWidth, top + inY, 2, red, green, blue);
  else
    drawShadowed(font, name, x + titleColumnX, top + inY, 0, red, green, blue);
}

void CComponentList::draw() {
  const int page = scrollBar.page;
  // Other screens read this flag to keep their columns clear of the bar.
  scrollBar.visible = page < rowCount ? 1 : 0;
  scrollBar.setShowArrows(0);
  // These locals hide the members x and y: drawing needs screen positions, while layout() works
  // with the component's own bounds.
  const int x = originX, y = originY, x2 = originX + width, y2 = originY + height;
  const int inX = framed ? insetX : 0, inY = framed ? insetY : 0;

  bool headerBackground = false;
  if (headerText[0]) {
    const int lines =
        wrapKeepingBlankLines(font, headerText, &gHeaderLines[0][0], kHeaderLines, kHeaderLineSize, kHeaderWidth);
    const int h = CBaseUI::fontHeight(font);
    // One line more than the header has, which leaves a blank line above the rows: three lines of
    // 20 start 80 pixels above the list.
    const int top = y - (lines + 1) * h;
    if (framed) {
      // One rectangle covers header and rows together, and the list's own frame is then left out,
      // so that the two do not darken each other.
      drawOverlayRect(16, top + inY, 624, y2, 0x80000000u, 10.0f);
      headerBackground = true;
    }
    for (int i = 0; i < lines; ++i) drawShadowed(font, gHeaderLines[i], 320, top + i * h, 1, 255, 255, 255);
  }
  if (framed && !headerBackground) drawOverlayRect(x, y, x2, y2, 0x80000000u, 10.0f);
  // Kept for other screens, which line up their own areas with the list's text.
  textX = x + inX;
  textY = y + inY;

  const int first = scrollBar.position;
  for (int j = 0; j < page; ++j) {
    const int r = first + j;
    if (r >= rowCount) break;
    const int top = y + j * rowHeight;
    const float m = r == selection ? pulse : 1.0f;
    if (colorMode) {
      // The highlight has to be drawn first: the swatch covers all of it but 8 pixels at each
      // side.
      if (r == selection)
        drawOverlayRect(x, top + inY + 2, x2, top + inY + rowHeight - 2,
                        opaque(int(255.0f * m), int(155.0f * m), int(66.0f * m)), 0.0f);
      drawOverlayRect(x + 8, top + inY + 2, x2 - 8, top + inY + rowHeight - 2, rows[r].color, 0.0f);
    } else {
      drawRowText(rows[r], r, x, top, x2, m);
    }
  }
  // The box is not a child of the list, so it is drawn, and its text moved on, only from here.
  if (showDescription) descriptionBox.draw();
  CContainer::draw();
}

int CComponentList::onKey(const SKeyEvent& event) {
  if (event.type == kKeyDown) {
    const int page = scrollBar.page;
    switch (event.code) {
      case kScanUp: setSelection(selection - 1); break;
      case kScanDown: setSelection(selection + 1); break;
      // Pages overlap by one row: with a page of 10, page down takes selection 3 to 12.
      case kScanPageUp: setSelection(selection - (page - 1) > 0 ? selection - (page - 1) : 0); break;
      case kScanPageDown:
        setSelection(selection + page - 1 < rowCount - 1 ? selection + page - 1 : rowCount - 1);
        break;
      case kScanHome: setSelection(0); break;
      case kScanEnd: setSelection(rowCount - 1); break;
      default: break;
    }
  }
  // The base class sees the key even when it has moved the selection, and its answer is the one
  // returned.
  return CContainer::onKey(event);
}

void CComponentList::onMouse(const SMouseEvent& event) {
  // Pointer events other than a press move the selection. The height test guards the division
  // before the first layout().
  if (event.target == this && event.kind != kMouseButtonDown && rowHeight > 0) {
    int lx = event.x, ly = event.y;
    parentToLocal(lx, ly);
    // A local y of 60 with rows 28 high and the list scrolled by 5 selects row 2 + 5 = 7. Below
    // the last row the index is clamped.
    if (isInside(lx, ly)) setSelection(ly / rowHeight + scrollBar.position);
  }
  CContainer::onMouse(event);
}

void CComponentList::onChildMessage(const SComponentMessage&) {
  // The scroll bar moved: the selection follows into the rows shown.
  const int first = scrollBar.position;
  int s = selection;
  // Last row in view when the step is 1. With position 5 and a page of 10, a selection of 2 moves
  // to 5 and one of 20 moves to 14.
  const int last = first + scrollBar.page - scrollBar.step;
  if (s > last) s = last;
  if (s < first) s = first;
  if (s < 0) s = 0;
  setSelection(s);
}

// ---------------------------------------------------------------- CMemoryCardPopup

void CMemoryCardPopup::draw() {
  if (!gBaseUI) return;
  // With the bounds from show() this covers 128 to 512 across and 128 to 352 down, almost opaque.
  drawOverlayRect(originX + 128, originY + 128, originX + width - 128, originY + height - 128, 0xF0000000u, 0.0f);
  CBitFont* small = gBaseUI->smallFont;
  const int h = CBaseUI::fontHeight(small);
  char cut[256];
  // Keeps the message on one line, 352 pixels wide on the full screen; null counts as empty.
  fitTextToWidth(message ? message : "", cut, sizeof cut, width - 256 - 32, small);
  drawShadowed(small, cut, 320, 136, 1, 255, 255, 255);
  int y = 136 + 2 * h;
  // Mode 1 puts two more warning lines first, and the step of three lines leaves a blank one after
  // them.
  if (mode == 1) {
    drawShadowed(small, translateMessage("Please don't remove memory"), 320, y, 1, 235, 10, 10);
    drawShadowed(small, translateMessage("units or disconnect controllers."), 320, y + h, 1, 235, 10, 10);
    y += 3 * h;
  }
  drawShadowed(small, translateMessage("Please don't"), 320, y, 1, 235, 10, 10);
  drawShadowed(small, translateMessage("turn off your Xbox console."), 320, y + h, 1, 235, 10, 10);
}

void CMemoryCardPopup::show(const char* text, int popupMode) {
  CMemoryCardPopup popup;
  // Only the pointer is kept, which is enough because the popup ends with this call.
  popup.message = text;
  popup.mode = popupMode;
  popup.setBounds(0, 0, 640, 480);
  // Draws two complete frames by itself and returns. Nothing holds the popup afterwards, so it
  // lasts only until something else is drawn.
  for (int frame = 0; frame < 2; ++frame) {
    CMini3D::beginScene();
    popup.draw();
    // The text must be flushed before the scene ends to be part of it.
    if (gBaseUI) gBaseUI->flushText();
    CMini3D::endScene();
    CMini3D::toggle();
  }
}

void waitSeconds(float seconds, int restart) {
  static int32_t last = 0;
  if (restart) last = getTicks();
  const int32_t until = last + int32_t(seconds * float(kTicksPerSecond));
  // Spins without drawing or reading input, so the game stands still until the time is up.
  while (getTicks() - until < 0) {
  }
  // Takes the actual time, not the planned one, so an overrun does not shorten the next wait.
  last = getTicks();
}
