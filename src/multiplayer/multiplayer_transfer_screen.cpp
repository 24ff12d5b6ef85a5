// Screen 24, the file transfers: the running track transfers with their
// progress, the selected one's description and progress line below the
// list, a transfer's cancel question, and the two web rows while the table
// is empty.
#include <cmath>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_screens.h"
#include "multiplayer/multiplayer_text.h"
#include "multiplayer/multiplayer_ui.h"
#include "multiplayer/multiplayer_widgets.h"
#include "net/net_game.h"
#include "net/net_master.h"
#include "ui/base_ui.h"

namespace {

const char* trTransfer(const char* t) { return translateMessage(t); }

constexpr int kTransferSearchScreen = 25;
constexpr int kCancelTransferCommand = 36;
// The longest time shown as a time; anything longer is as good as unknown.
constexpr double kLongestShownSeconds = 2147483647.0;

// Never less than 1, so the progress line stays below the description even when the font reports
// no height.
int transferLineHeight() {
  const int h = multiplayerFontHeight();
  return h > 0 ? h : 1;
}

void drawTransferText(const char* text, int x, int y, bool selected) {
  gBaseUI->setTextWhite();
  gBaseUI->setTextShadow(selected ? 1 : 0);
  gBaseUI->drawText(text, x, y, 1.0f);
}

}  // namespace

// The rows and footer count are set before layout runs. The status column takes the right two
// fifths of the width: at width 624, 2 * 624 / 5 is 249, so it starts 375 from the left edge.
void CFileTransferScreen::setup() {
  footerRows = 2;
  buildRows();
  layout();
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  nameX = sx;
  statusX = sx + width - (2 * width) / 5;
}

// Each row value is either a transfer's id or one of the two web row constants, and the other
// methods tell them apart by that value. The web rows depend on the table's count, not on how many
// rows end up listed.
void CFileTransferScreen::buildRows() {
  const SMultiplayerNetServices& net = multiplayerNet();
  rowCount = 0;
  const int count = net.getTrackTransferCount();
  if (count <= 0) {
    if (gTrackQueryUrl[0]) rowValues[rowCount++] = kRowWebSearch;
    rowValues[rowCount++] = kRowWebAddress;
  }
  for (int i = 0; i < count && rowCount < kMaxRows; ++i) {
    SMultiTransferInfo info;
    if (!net.getTrackTransferInfo(i, info)) continue;
    // Only requesting, requested and running transfers get a row; states 4 to 6, complete or
    // canceled, are left out.
    if (info.state >= 1 && info.state <= 3) rowValues[rowCount++] = info.id;
  }
}

// Rows hold ids rather than table indexes, so a row still finds its transfer after the table's
// order changes. The search writes each record it reads into info, so after a false result info
// may hold some other transfer and must not be used.
bool CFileTransferScreen::findTransfer(int32_t id, SMultiTransferInfo& info) {
  const SMultiplayerNetServices& net = multiplayerNet();
  const int count = net.getTrackTransferCount();
  for (int i = 0; i < count; ++i)
    if (net.getTrackTransferInfo(i, info) && info.id == id) return true;
  return false;
}

void CFileTransferScreen::statusText(const SMultiTransferInfo& info, char* out, size_t size) {
  switch (info.state) {
    case 1:
      copyText(out, size, trTransfer("Requesting"));
      return;
    case 2:
      copyText(out, size, trTransfer("Requested"));
      return;
    case 3: {
      // Adding a half before floor rounds to the nearest percent: a fraction of 0.666 becomes
      // 66.6, then 67.1, and shows as 67.
      const int percent = int(std::floor(getTransferFraction(info.done, info.size) * 100.0f + 0.5f));
      // Direction 1 counts as sending, 2 and 3 as receiving; any other value shows as an error
      // even though the state is valid.
      if (info.direction == 1)
        formatText(out, size, translateFormat("Sent %d%%"), percent);
      else if (info.direction == 2 || info.direction == 3)
        formatText(out, size, translateFormat("Received %d%%"), percent);
      else
        copyText(out, size, trTransfer("Error"));
      return;
    }
    case 4:
      copyText(out, size, trTransfer("Complete"));
      return;
    case 5:
    case 6:
      copyText(out, size, trTransfer("Canceled"));
      return;
    default:
      copyText(out, size, trTransfer("Error"));
      return;
  }
}

// Sizes step by 1024: 1000 shows as 1000, 1536 as 1.5K and 3145728 as 3.0M. Zero or less means the
// size is unknown.
void CFileTransferScreen::sizeText(int32_t bytes, char* out, size_t size) {
  if (bytes <= 0)
    copyText(out, size, trTransfer("???"));
  else if (bytes < 1024)
    formatText(out, size, translateFormat("%d"), bytes);
  else if (bytes < 1048576)
    formatText(out, size, translateFormat("%.1fK"), double(bytes) / 1024.0);
  else
    formatText(out, size, translateFormat("%.1fM"), double(bytes) / 1048576.0);
}

void CFileTransferScreen::timeText(float seconds, char* out, size_t size) {
  // Rounding comes before the range test, so the value compared with the limit is the very one
  // converted to int below.
  const double rounded = std::floor(double(seconds) + 0.5);
  if (!std::isfinite(seconds) || seconds < 0.0f || rounded > kLongestShownSeconds) {
    copyText(out, size, trTransfer("???"));
    return;
  }
  // At most kLongestShownSeconds here, so the seconds fit an int.
  const int s = static_cast<int>(rounded);
  // Hours appear only from 3600 seconds on: 3725 gives 1:02:05, while 65 gives 1:05 with the
  // minutes padded to two places.
  if (s >= 3600)
    formatText(out, size, translateFormat("%d:%02d:%02d"), s / 3600, s / 60 % 60, s % 60);
  else
    formatText(out, size, translateFormat("%2d:%02d"), s / 60, s % 60);
}

// Each part is formatted into its own buffer because all four are needed at once by the final
// line. A translated format must keep its four string fields in the order done, total, elapsed,
// remaining.
void CFileTransferScreen::progressText(const SMultiTransferInfo& info, char* out, size_t size) {
  char done[32], total[32], elapsed[32], remaining[32];
  sizeText(info.done, done, sizeof done);
  sizeText(info.size, total, sizeof total);
  timeText(info.elapsed, elapsed, sizeof elapsed);
  timeText(info.secondsLeft, remaining, sizeof remaining);
  formatText(out, size, translateFormat("%s of %s transfered.  %s elapsed, %s remaining"), done, total, elapsed, remaining);
}

// The rows are rebuilt on each visible draw, so a transfer that finishes or is canceled drops out
// without any notice from the network side.
void CFileTransferScreen::draw() {
  if (!visible) return;
  buildRows();
  CMultiplayerMenuScreen::draw();
}

void CFileTransferScreen::drawItem(int index, int y) {
  if (!gBaseUI || index < 0 || index >= rowCount) return;
  const bool selected = index == selection;
  const int32_t value = rowValues[index];
  if (value == kRowWebAddress) {
    drawRowText(index, y, "Download track from a specific web address");
    return;
  }
  if (value == kRowWebSearch) {
    drawRowText(index, y, "Browse for tracks to download");
    return;
  }
  SMultiTransferInfo info;
  // The transfer may have left the table since the rows were built; its row then stays blank.
  if (!findTransfer(value, info)) return;
  char line[512];
  // The name must end 4 short of the status column. The line buffer is used again for the status
  // once the name is drawn.
  gBaseUI->fitText(info.fileName, line, sizeof line, statusX - nameX - 4);
  drawTransferText(line, nameX, y, selected);
  char status[128];
  statusText(info, status, sizeof status);
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  // The scroll bar's x is relative to this screen while statusX is a screen position, so sx is
  // added before taking the difference.
  gBaseUI->fitText(status, line, sizeof line, (sx + scrollBar.x - 3) - statusX - 4);
  drawTransferText(line, statusX, y, selected);
}

void CFileTransferScreen::drawDetails(int top, int) {
  // Negative row values are not transfer ids, so such a row has no details.
  if (!gBaseUI || selection < 0 || selection >= rowCount || rowValues[selection] < 0) return;
  SMultiTransferInfo info;
  if (!findTransfer(rowValues[selection], info)) return;
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  gBaseUI->setTextWhite();
  gBaseUI->setTextShadow(0);
  gBaseUI->drawText(info.text, sx, top, 1.0f);
  // Only a running transfer has byte counts and times worth showing; the other states end with the
  // description.
  if (info.state != 3) return;
  char line[256];
  progressText(info, line, sizeof line);
  gBaseUI->drawText(line, sx, top + transferLineHeight(), 1.0f);
}

// The web rows act at once, but a transfer row only opens a question. Nothing is canceled here: a
// Yes yields kCancelTransferCommand.
void CFileTransferScreen::activateItem() {
  if (!gMultiUI || selection < 0 || selection >= rowCount) return;
  const int32_t value = rowValues[selection];
  if (value == kRowWebAddress) {
    gMultiUI->askTrackUrl();
    return;
  }
  if (value == kRowWebSearch) {
    gMultiUI->gotoScreen(kTransferSearchScreen);
    return;
  }
  SMultiTransferInfo info;
  if (!findTransfer(value, info)) return;
  // The menu entries carry only a command number, so the id is kept here to tell which transfer
  // the question was about.
  gSelectedTransferId = value;
  CPopupMenu3D& menu = gMultiUI->popupMenu;
  menu.clear();
  menu.setText(trTransfer("Cancel transfer?"));
  menu.add(trTransfer("Yes"), kCancelTransferCommand);
  menu.add(trTransfer("No"), kPopupCancelled);
  gMultiUI->showPopupMenu();
}

// The whole "or" is the condition: LAN mode or any nonzero role leads back to the game room, and
// only role 0 outside LAN mode leads to the chat room.
int CFileTransferScreen::backScreen() const {
  return gLanMode || gNetGame.role != 0 ? kScreenGameRoom : kScreenChatRoom;
}

void CFileTransferScreen::back() {
  if (gMultiUI) gMultiUI->gotoScreen(backScreen());
}
