// The web track search: the query form (screen 25) fills the network game's
// search fields, and the result list (screen 26) runs the request for one
// page of matches, polls it every frame, pages through the matches and
// downloads the chosen one.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_screens.h"
#include "multiplayer/multiplayer_ui.h"
#include "multiplayer/multiplayer_widgets.h"
#include "net/net_game.h"
#include "race/game_message.h"
#include "render/mini3d.h"
#include "ui/base_ui.h"
#include "ui/overlay_rect.h"

namespace {

const char* trSearch(const char* t) { return translateMessage(t); }

constexpr uint32_t kSearchBandColour = 0xB23C5587u;
constexpr uint32_t kSearchIconTint = 0xC8FFFFFFu;
constexpr int kSortOrderCount = 6;
// Popup values run on from here: sort orders 0 to 5 become 38 to 43, directly followed by the
// three track type commands. A seventh sort order would collide with kLiteCommand.
constexpr int kFirstSortCommand = 38;
constexpr int kLiteCommand = 44;
constexpr int kFullCommand = 45;
constexpr int kAllCommand = 46;
// These two are positions in kSortTexts as well as the values given to setTrackQuerySort(), so
// reordering the texts would change what the quick searches ask for.
constexpr int kNewestOrder = 5;
constexpr int kMostDownloadsOrder = 4;
constexpr int kDetailedMatches = 10;  // details show for the first ten matches of a page
constexpr int kKingOfTheHill = 4;
constexpr int kBombTag = 5;

const char* const kSortTexts[kSortOrderCount] = {
    "Alphabetical by filename", "Alphabetical by track name",
    "Increasing size",          "Decreasing size",
    "Most downloads",           "Newest",
};

int searchLineHeight() {
  // The height is at least 1, even when no font height is available.
  const int h = multiplayerFontHeight();
  return h > 0 ? h : 1;
}

int searchTextWidth(const char* text) { return gBaseUI ? gBaseUI->getTextWidth(text) : 0; }

// A text of a row, white, with the shadow when the row is selected.
void setRowText(bool selected) {
  gBaseUI->setTextWhite();
  // The shadow is switched off explicitly for other rows, so a selected row's setting does not
  // carry over to them.
  gBaseUI->setTextShadow(selected ? 1 : 0);
}

// Null means the match gets no icon, which covers the other race types as well as icons that are
// not loaded.
const SMultiIcon* raceTypeIcon(int raceType) {
  if (!gMultiIcons) return nullptr;
  if (raceType == kKingOfTheHill) return &gMultiIcons->plain[2];
  if (raceType == kBombTag) return &gMultiIcons->plain[3];
  return nullptr;
}

// A text of a match, which may fill its array without an end.
template <size_t N>
void copyMatchText(char* out, size_t size, const char (&in)[N]) {
  // The length search stops at N, so an array filled to its last byte is not read past its end.
  // The size must be at least 1, because size - 1 is unsigned and the end mark needs a place.
  const size_t n = strnlen(in, N);
  const size_t keep = n < size - 1 ? n : size - 1;
  std::memcpy(out, in, keep);
  out[keep] = 0;
}

}  // namespace

// ---------------------------------------------------------------- helpers

void forbidQueryCharacters(CTextField& field) {
  // Several of these characters have a meaning of their own in a web address or query, such as &
  // between parameters and = before a value, so the form's fields refuse them as they are typed.
  for (char c : {'&', '?', '/', '=', '%', '+', ';', '.', '\\', '\'', '"'}) field.setCharAllowed(uint8_t(c), 0);
  // Line feed, tab and carriage return are refused as well.
  for (int code : {10, 9, 13}) field.setCharAllowed(code, 0);
}

// The units change at exactly 1024 and 1048576: 1023 stays a plain number, 1536 gives "1.5K" and
// 1048576 gives "1.0M". The formats pass through translation, so a language can replace them.
void formatTrackSize(int32_t bytes, char* out, size_t size) {
  if (bytes >= 1048576)
    formatText(out, size, translateFormat("%.1fM"), double(bytes) / 1048576.0);
  else if (bytes >= 1024)
    formatText(out, size, translateFormat("%.1fK"), double(bytes) / 1024.0);
  else
    formatText(out, size, translateFormat("%d"), int(bytes));
}

void formatThousands(int32_t count, char* out, size_t size) {
  if (!out || size == 0) return;
  char digits[16];
  // The magnitude as unsigned, so that the lowest count has one too.
  const uint32_t magnitude = count < 0 ? 0u - uint32_t(count) : uint32_t(count);
  // The returned length serves as the digit count that decides where commas go.
  const int n = int(formatText(digits, sizeof digits, "%u", unsigned(magnitude)));
  char grouped[32];
  size_t used = 0;
  if (count < 0) grouped[used++] = '-';
  for (int i = 0; i < n; ++i) {
    // For 45000 there are five digits, and at i = 2 three are left, giving "45,000". The lowest
    // count needs 14 characters with its sign and commas, well within the buffer.
    if (i > 0 && (n - i) % 3 == 0) grouped[used++] = ',';
    grouped[used++] = digits[i];
  }
  grouped[used] = 0;
  copyText(out, size, grouped);
}

// ---------------------------------------------------------------- screen 25

CTrackQueryScreen::~CTrackQueryScreen() { removeAll(); }

// A type other than 1 or 2 reads as all tracks. The text is returned untranslated, and callers
// translate it.
const char* CTrackQueryScreen::trackTypeText(int type) {
  if (type == 1) return "Lite tracks (.LTE)";
  if (type == 2) return "Full custom tracks (.POD)";
  return "All tracks";
}

void CTrackQueryScreen::setSortOrder(int order) {
  sortOrder = order;
  // "???" stays as it is.
  sortButton.setLabel(order >= 0 && order < kSortOrderCount ? trSearch(kSortTexts[order]) : "???");
}

void CTrackQueryScreen::setTrackType(int type) {
  trackType = type;
  trackTypeButton.setLabel(trSearch(trackTypeText(type)));
}

// Lays the form out from the width and font height. With W = 640 and fh = 15, rows are 20 high,
// the quick buttons span 15 to 313 and 327 to 625, labels start at 15 and fields at 256.
void CTrackQueryScreen::setup() {
  const int W = width;
  const int fh = multiplayerFontHeight();
  const int h = fh * 4 / 3;
  const int bw = W / 2 - fh * 3 / 2;
  const int fx = W * 2 / 5;
  const int lw = fx - fh;
  const int fw = W - fh - fx;
  // Children are added only while the container is empty, so a later setup moves the existing ones
  // instead of adding them twice.
  if (count == 0) {
    add(&quickSearchLabel);
    add(&mostDownloadedButton);
    add(&newestButton);
    add(&advancedSearchLabel);
    add(&nameLabel);
    add(&nameField);
    add(&authorLabel);
    add(&authorField);
    add(&trackTypeLabel);
    add(&trackTypeButton);
    add(&sortLabel);
    add(&sortButton);
    add(&submitButton);
    add(&backButton);
  }
  quickSearchLabel.setBounds(0, 0, W, fh);
  quickSearchLabel.setText(trSearch("Quick searches"));
  mostDownloadedButton.setBounds(fh, h, bw, h);
  mostDownloadedButton.setLabel(trSearch("Most downloaded tracks"));
  newestButton.setBounds((W + fh) / 2, h, bw, h);
  newestButton.setLabel(trSearch("Newest tracks"));
  // Rows of the lower half count from here. In the example m is 60, the four pairs stand at 80,
  // 100, 120 and 140, and the submit button follows at 160.
  const int m = newestButton.y + newestButton.height + h;
  advancedSearchLabel.setBounds(0, m, W, fh);
  advancedSearchLabel.setText(trSearch("Advanced search"));
  // The pairs hold references to the member widgets, so the loop below places and labels the real
  // ones. Their order here is their order on the screen, and a fifth pair would land on the submit
  // button's row.
  const struct {
    CComponentLabel3D& label;
    CComponent& target;
    const char* text;
  } pairs[] = {{nameLabel, nameField, "Track name contains:"},
               {authorLabel, authorField, "Author name contains:"},
               {trackTypeLabel, trackTypeButton, "Track types:"},
               {sortLabel, sortButton, "Sort results:"}};
  int row = 1;
  for (const auto& pair : pairs) {
    pair.label.setBounds(fh, m + row * h, lw, fh);
    pair.label.setText(trSearch(pair.text));
    pair.label.setTarget(&pair.target);
    pair.target.setBounds(fx, m + row * h, fw, fh);
    ++row;
  }
  submitButton.setBounds(W - fh - bw, m + 5 * h, bw, h);
  submitButton.setLabel(trSearch("Submit advanced search"));
  backButton.setBounds(W - fh - fw / 2, submitButton.y + submitButton.height + h, fw / 2, h);
  backButton.setLabel(trSearch("Back"));

  for (CTextField3D* field : {&nameField, &authorField}) {
    field->resetCursor(field->limit);
    forbidQueryCharacters(*field);
  }
  // Each setup puts the type back to all tracks and the sort order back to the first entry.
  setTrackType(0);
  setSortOrder(0);
  trackTypeButton.highlight = 1;
  sortButton.highlight = 1;
  backButton.setHotKey(kScanEsc);

  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  // The separators are stored in screen coordinates, halfway between the controls above and below,
  // because draw() passes them to the overlay without converting. If the form moves, setup has to
  // run again.
  upperSeparatorY = sy + (mostDownloadedButton.y + mostDownloadedButton.height + advancedSearchLabel.y) / 2;
  lowerSeparatorY = sy + (submitButton.y + submitButton.height + backButton.y) / 2;
}

void CTrackQueryScreen::draw() {
  if (!visible) return;
  const int fh = multiplayerFontHeight();
  // The bands cross the whole screen, not just this container, and are about a third of the font
  // height thick. They are drawn before the form's own contents.
  for (int y : {upperSeparatorY, lowerSeparatorY})
    drawOverlayRect(0, y - fh / 6, multiplayerScreenWidth(), y + fh / 6, kSearchBandColour, CMini3D::next2DDepth());
  CMultiplayerScreen::draw();
}

// Clears the old query first, so that a name or author from an earlier advanced search does not
// narrow this one. startQuery() takes its page size from the result screen's setup, which must
// have run by then.
void CTrackQueryScreen::quickSearch(int order) {
  gNetGame.clearTrackQuery();
  setTrackQuerySort(order);
  if (!gMultiUI) return;
  gMultiUI->gotoScreen(26);
  gMultiUI->trackResults.startQuery(0);
}

void CTrackQueryScreen::onChildMessage(const SComponentMessage& message) {
  if (message.code != kMsgActivated || !gMultiUI) return;
  CMultiplayerUI& ui = *gMultiUI;
  if (message.sender == &newestButton) {
    quickSearch(kNewestOrder);
  } else if (message.sender == &mostDownloadedButton) {
    quickSearch(kMostDownloadsOrder);
  } else if (message.sender == &submitButton) {
    gNetGame.clearTrackQuery();
    // Empty fields add no condition; with both empty, only the type and sort order shape the
    // search.
    if (nameField.getFieldText()[0]) addTrackQueryName(nameField.getFieldText());
    if (authorField.getFieldText()[0]) addTrackQueryAuthor(authorField.getFieldText());
    setTrackQueryContent(trackType);
    setTrackQuerySort(sortOrder);
    ui.gotoScreen(26);
    ui.trackResults.startQuery(0);
  } else if (message.sender == &backButton) {
    ui.gotoScreen(returnScreen);
  } else if (message.sender == &sortButton) {
    ui.popupMenu.clear();
    ui.popupMenu.setText(trSearch("Sort query results"));
    // The choice made in the popup is not handled in this method, which only assigns the values:
    // order 3, for example, is offered as 41.
    for (int order = 0; order < kSortOrderCount; ++order)
      ui.popupMenu.add(trSearch(kSortTexts[order]), kFirstSortCommand + order);
    ui.popupMenu.add(trSearch("Cancel"), kPopupCancelled);
    ui.showPopupMenu();
  } else if (message.sender == &trackTypeButton) {
    ui.popupMenu.clear();
    ui.popupMenu.setText(trSearch("Select track type to search for"));
    // The menu order differs from the type numbers: values 44, 45 and 46 stand for types 1, 2 and
    // 0.
    ui.popupMenu.add(trSearch(trackTypeText(1)), kLiteCommand);
    ui.popupMenu.add(trSearch(trackTypeText(2)), kFullCommand);
    ui.popupMenu.add(trSearch(trackTypeText(0)), kAllCommand);
    ui.popupMenu.add(trSearch("Cancel"), kPopupCancelled);
    ui.showPopupMenu();
  }
}

// ---------------------------------------------------------------- screen 26

void CTrackQueryResultsScreen::setup() {
  headerRows = 1;
  footerRows = 2;
  layout();
  // Two rows are kept free for the previous and next page entries, so a full page with both still
  // fits without scrolling. With 14 visible rows a page holds 12 matches, unless
  // kTrackQueryPageMax is lower.
  pageSize = visibleRowCount() - 2;
  if (pageSize > kTrackQueryPageMax) pageSize = kTrackQueryPageMax;
  // A screen too short for a page still asks for one match at a time.
  if (pageSize < 1) pageSize = 1;
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  nameX = sx;
  // Columns are measured from the right, starting at the scroll bar, so layout() must have placed
  // it before. Sample strings reserve the width of the size column, then of a file name plus a
  // download count.
  sizeRight = sx + scrollBar.x - 3;
  downloadsRight = sizeRight - searchTextWidth("XXXX.XM");
  filenameX = downloadsRight - searchTextWidth("XXXXXXXX.XXX  XXX,XXX.X");
}

// Starts a request for the page whose first match has the zero-based number given, and drops the
// previous page. Setting busy makes update() poll; the match numbers stay 0 until the answer fills
// them in.
void CTrackQueryResultsScreen::startQuery(int first) {
  gNetGame.startTrackQuery(first, pageSize);
  totalMatches = 0;
  resultCount = 0;
  firstResult = 0;
  busy = 1;
  selection = 0;
  rowCount = 0;
  statusText[0] = 0;
}

void CTrackQueryResultsScreen::update() {
  if (!busy) {
    statusText[0] = 0;
  } else {
    char text[256] = "";
    // The count goes in as the number of matches wanted and comes back as the number received.
    int count = pageSize;
    const int result = gNetGame.pollTrackQuery(text, sizeof text, results, &firstResult, &totalMatches, &count);
    // A result of 0 or less ends the request as failed, 5 ends it with matches, and other values
    // mean it is still running and only refresh the status line.
    if (result <= 0) {
      resultCount = 0;
      totalMatches = 0;
      firstResult = 0;
      busy = 0;
      if (gMultiUI) {
        gMultiUI->closePopupMenu();
        // Back on the form first: changing the screen closes an open popup.
        gMultiUI->gotoScreen(25);
        gMultiUI->showMessage("%s", trSearch("Error receiving track list."));
      }
      // The service's own line reaches the list only as a message's text.
      if (text[0]) gGameMessages.addMessage(kMessageNetState, text, nullptr);
    } else if (result == 5) {
      busy = 0;
      // The received count is held between 0 and pageSize because drawing and activation use it as
      // the limit when indexing results.
      resultCount = count < 0 ? 0 : count > pageSize ? pageSize : count;
    } else {
      copyText(statusText, sizeof statusText, text);
    }
  }
  CMultiplayerMenuScreen::update();
}

// With a previous page entry, row 0 maps to -1 and row 1 to match 0; the next page entry maps to
// resultCount. Callers tell the two paging rows from real matches by these out-of-range values.
int CTrackQueryResultsScreen::matchOfRow(int row) const { return hasPreviousRow() ? row - 1 : row; }

void CTrackQueryResultsScreen::pagingText(bool previous, char* out, size_t size) const {
  // With 12 per page, 50 matches and firstResult 24, the previous row reads "Tracks 13...24" and
  // the next "Tracks 37...48". From firstResult 36 the next row is cut at the total and reads
  // "Tracks 49...50".
  int a = previous ? firstResult - pageSize : firstResult + resultCount;
  if (a < 0) a = 0;
  const int last = a + pageSize < totalMatches ? a + pageSize : totalMatches;
  formatText(out, size, translateFormat("Tracks %d...%d"), a + 1, last);
}

// Sets rowCount before the base class draws the list, since drawItem() and activateItem() check
// rows against it. It is 0 while a request runs or when nothing matched, so no row can be
// activated then.
void CTrackQueryResultsScreen::draw() {
  if (!visible) return;
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  const int cx = (2 * sx + width) / 2;
  const int y0 = (3 * sy + height) / 3;
  const int fh = multiplayerFontHeight();
  char line[256];
  if (busy) {
    rowCount = 0;
    if (gBaseUI) {
      gBaseUI->setTextWhite();
      gBaseUI->drawTextCentered(trSearch("Please wait.  Processing track search..."), cx, y0, 1.0f);
      gBaseUI->setTextWhite();
      // The download's own lines ("Looking up %s...", "Contacting %s...")
      // come in English: the line is translated as it is drawn.
      gBaseUI->drawTextCentered(trSearch(statusText), cx, y0 + 3 * fh / 2, 1.0f);
      formatText(line, sizeof line, translateFormat("Press %s to cancel."), CBaseUI::getEscKeyName());
      gBaseUI->setTextWhite();
      gBaseUI->drawTextCentered(line, cx, y0 + 3 * fh, 1.0f);
    }
  } else if (resultCount > 0) {
    // A middle page of 12 matches gives 14 rows, the two extra ones being the paging entries.
    rowCount = resultCount + (hasPreviousRow() ? 1 : 0) + (hasNextRow() ? 1 : 0);
  } else {
    rowCount = 0;
    if (gBaseUI) {
      gBaseUI->setTextWhite();
      gBaseUI->drawTextCentered(trSearch("No tracks matched your search criteria."), cx, y0, 1.0f);
      formatText(line, sizeof line, translateFormat("Press %s to go back."), CBaseUI::getEscKeyName());
      gBaseUI->setTextWhite();
      gBaseUI->drawTextCentered(line, cx, y0 + 3 * fh / 2, 1.0f);
    }
  }
  CMultiplayerMenuScreen::draw();
}

// The titles use the same column positions as drawItem(), so both stay aligned when setup()
// changes them.
void CTrackQueryResultsScreen::drawHeader(int top, int) {
  if (!gBaseUI) return;
  gBaseUI->setTextWhite();
  gBaseUI->drawText(trSearch("Track name"), nameX, top, 1.0f);
  gBaseUI->setTextWhite();
  gBaseUI->drawText(trSearch("Filename"), filenameX, top, 1.0f);
  gBaseUI->setTextWhite();
  gBaseUI->drawTextRight(trSearch("Size"), sizeRight, top, 1.0f);
  gBaseUI->setTextWhite();
  gBaseUI->drawTextRight(trSearch("Downloads"), downloadsRight, top, 1.0f);
}

void CTrackQueryResultsScreen::drawItem(int index, int y) {
  if (!gBaseUI || index < 0 || index >= rowCount) return;
  const bool selected = index == selection;
  const int i = matchOfRow(index);
  char line[256];
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  if (i < 0 || i >= resultCount) {
    pagingText(i < 0, line, sizeof line);
    setRowText(selected);
    gBaseUI->drawText(line, sx, y, 1.0f);
    return;
  }
  const STrackSearchResult& match = results[i];
  // One buffer serves the track name and then the file name, so it is sized to hold either.
  char text[sizeof match.name + sizeof match.fileName];
  copyMatchText(text, sizeof text, match.name);
  char numbered[kMaxMessageLength + sizeof text + 16];  // a translation of any length: only the column cuts it
  // Numbering runs on across pages: the first match of a page with firstResult 24 is shown as 25.
  // The finished text is then fitted to the name column, less a gap of 4 pixels.
  formatText(numbered, sizeof numbered, translateFormat("%d. %s"), firstResult + i + 1, text);
  gBaseUI->fitText(numbered, line, sizeof line, filenameX - nameX - 4);
  setRowText(selected);
  gBaseUI->drawText(line, nameX, y, 1.0f);
  copyMatchText(text, sizeof text, match.fileName);
  setRowText(selected);
  gBaseUI->drawText(text, filenameX, y, 1.0f);
  if (const SMultiIcon* icon = raceTypeIcon(match.raceType)) {
    const int lineH = searchLineHeight();
    // The icon ends 3 pixels left of the file name and is centred on the line: a 10 pixel icon on
    // a 16 pixel line starts 3 pixels down.
    drawIcon(*icon, filenameX - 3 - icon->width, y + (lineH - icon->height) / 2, kSearchIconTint);
  }
  formatTrackSize(match.size, line, sizeof line);
  setRowText(selected);
  gBaseUI->drawTextRight(line, sizeRight, y, 1.0f);
  formatThousands(match.downloads, line, sizeof line);
  setRowText(selected);
  gBaseUI->drawTextRight(line, downloadsRight, y, 1.0f);
}

void CTrackQueryResultsScreen::drawDetails(int top, int) {
  if (busy || !gBaseUI) return;
  const int i = matchOfRow(selection);
  // Paging rows have no details, and the first test also protects the index into results.
  if (i < 0 || i >= resultCount || i >= kDetailedMatches) return;
  const STrackSearchResult& match = results[i];
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  char text[sizeof match.description];
  char line[512];
  copyMatchText(text, sizeof text, match.author);
  formatText(line, sizeof line, translateFormat("Created on %d/%d/%d by %s"), int(match.year), int(match.month),
             int(match.day), text);
  gBaseUI->setTextWhite();
  gBaseUI->drawText(line, sx, top, 1.0f);
  copyMatchText(text, sizeof text, match.description);
  // The description is fitted to one line of the screen's width; together with the line above it
  // fills the two footer rows set aside in setup().
  gBaseUI->fitText(text, line, sizeof line, width);
  gBaseUI->setTextWhite();
  gBaseUI->drawText(line, sx, top + searchLineHeight(), 1.0f);
}

void CTrackQueryResultsScreen::activateItem() {
  if (selection < 0 || selection >= rowCount) return;
  const int i = matchOfRow(selection);
  if (i < 0) {
    // Going back from firstResult 5 with 12 per page would give -7, so the start is held at 0.
    // Going forward starts right after the matches actually received, which may be fewer than a
    // page.
    const int first = firstResult - pageSize;
    startQuery(first < 0 ? 0 : first);
    return;
  }
  if (i >= resultCount) {
    const int first = firstResult + resultCount;
    startQuery(first < 0 ? 0 : first);
    return;
  }
  // The address is copied into a local buffer that has an end mark, since the array in the match
  // may be full to its last byte.
  char url[sizeof results[i].url];
  copyMatchText(url, sizeof url, results[i].url);
  char message[512] = "";
  if (multiplayerNet().downloadTrackFromUrl(url, message, sizeof message)) {
    if (gMultiUI) gMultiUI->gotoScreen(24);
  } else if (gMultiUI) {
    // The message goes through "%s" so that a percent sign in it is printed rather than read as a
    // format.
    gMultiUI->showMessage("%s", message);
  }
}

void CTrackQueryResultsScreen::back() {
  // Clearing busy stops update() from polling a request that the next line closes.
  busy = 0;
  gNetGame.closeTrackQuery();
  if (gMultiUI) gMultiUI->gotoScreen(25);
}
