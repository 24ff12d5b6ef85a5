// The file transfer screen (24) on the multiplayer UI bench: its rows from a
// scripted transfer table (and once from the network game's own table, as
// the program wires it), the status, size and time texts, the columns and
// detail lines it draws (through a font that records its texts), the
// questions its rows ask and where Back leads; and the online indicator's
// zoom, hold times, rectangle and connecting animation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/system/text_format.h"
#include "multiplayer_support.h"
#include "net/net_master.h"
#include "net/track_transfer.h"
#include "support/scoped_message_table.h"

namespace transfertests {

// ---------------------------------------------------------------- a scripted transfer table

struct STable {
  // The service functions read this table live, so a test changes it between frames and the screen
  // sees the change when it next builds its rows.
  std::vector<SMultiTransferInfo> transfers;
  // Ids in the order the screen asked to cancel them, recorded even when the table holds no such
  // id.
  std::vector<int> cancelled;
};
// Global because the service functions below capture nothing; both the set-up and the tear-down
// replace it with an empty one, so no transfer carries over into the next test.
STable gTable;

// Builds one table entry. The defaults make a download (direction 2) of 1000 bytes with none
// received. The elapsed and remaining times are not set here; a test that checks the progress line
// sets them itself.
SMultiTransferInfo makeTransfer(int32_t id, int32_t state, int32_t direction = 2, int32_t size = 1000, int32_t done = 0,
                                const char* name = "dunes.lte") {
  SMultiTransferInfo t;
  t.id = id;
  t.state = state;
  t.direction = direction;
  t.size = size;
  t.done = done;
  copyText(t.fileName, sizeof t.fileName, name);
  formatText(t.text, sizeof t.text, "Receiving %s from Host.", name);
  return t;
}

void installTableServices() {
  // Emptied before the services are installed, so tests add their transfers after the set-up has
  // run, before or after opening the screen.
  gTable = STable();
  SMultiplayerNetServices s;
  s.isChatConnected = [] { return true; };
  s.getChatRoomName = [] { return "Dunes"; };
  s.getTrackTransferCount = [] { return int(gTable.transfers.size()); };
  s.getTrackTransferInfo = [](int index, SMultiTransferInfo& info) {
    // An index outside the table answers false and leaves `info` untouched, as for a transfer that
    // ended between the count and the query.
    if (index < 0 || index >= int(gTable.transfers.size())) return false;
    info = gTable.transfers[size_t(index)];
    return true;
  };
  s.cancelTrackTransfer = [](int id) {
    gTable.cancelled.push_back(id);
    // Removes the first entry with this id and stops there: erasing shifts the later entries down,
    // and a second entry with the same id would stay.
    for (size_t i = 0; i < gTable.transfers.size(); ++i)
      if (gTable.transfers[i].id == id) {
        gTable.transfers.erase(gTable.transfers.begin() + long(i));
        break;
      }
  };
  setMultiplayerNetServices(s);
}

class TransferScreen : public MultiplayerBench {
 protected:
  // The bench is set up first, then the recording queue and the services, so that a screen opened
  // by a test finds both in place. With the search address empty, the screen starts without its
  // search row.
  void SetUp() override {
    MultiplayerBench::SetUp();
    queue = recordScreenTexts();
    installTableServices();
    gTrackQueryUrl[0] = 0;
    gSelectedTransferId = 0;
  }
  // Destroys the UI before the globals go back to their defaults. The LAN mode and role are reset
  // here because the Back test changes them and they would otherwise reach the next test.
  void TearDown() override {
    destroyUI();
    gTrackQueryUrl[0] = 0;
    gTable = STable();
    gLanMode = 0;
    gNetGame.role = 0;
    MultiplayerBench::TearDown();
  }

  // Starts in the chat room, which the services support with a connection and a room name, then
  // switches to screen 24. The check catches a redirect to another screen. The rows are already
  // built on return, so tests can read them without running a frame.
  CFileTransferScreen& openScreen() {
    CMultiplayerUI& u = buildUI(kScreenChatRoom);
    u.gotoScreen(24);
    EXPECT_EQ(u.currentScreen, 24);
    return u.fileTransfers;
  }
  // Copies just the first `rowCount` values; what lies beyond them in the array is not part of the
  // list.
  static std::vector<int32_t> rows(const CFileTransferScreen& screen) {
    return std::vector<int32_t>(screen.rowValues, screen.rowValues + screen.rowCount);
  }
  // One frame with the recorded texts of that frame only.
  void drawFrame() {
    // Without the clearing, a text drawn by an earlier frame would still be found and the checks
    // that a text is absent would fail. Look texts up again after each call instead of keeping
    // pointers from the frame before.
    queue->drawn.clear();
    runFrame();
  }
  // The first recorded text (in a colour, the shadows are black) equal to `text`, or null.
  const RecordingQueue::Drawn* drawnText(const std::string& text) const { return queue->coloured(text); }
  // For texts whose end depends on the font, such as a name cut to fit its column.
  const RecordingQueue::Drawn* drawnStartingWith(const std::string& start) const {
    return queue->colouredStartingWith(start);
  }

  RecordingQueue* queue = nullptr;  // owned by the screen font
};

// ---------------------------------------------------------------- rows

TEST_F(TransferScreen, OnlyRequestedAndRunningTransfersAreListedInTableOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> table;  // id, state
    std::vector<int32_t> rows;
  };
  // The first three tables are not empty but hold nothing to list, and their result is no rows at
  // all: the web rows depend on the table being empty, not on the list being empty. In the last,
  // 21 (state 4) and 24 (state 6) drop out and the others keep their order.
  const Case cases[] = {
      {"one completed transfer: nothing, not even the web rows", {{7, 4}}, {}},
      {"canceled by either side", {{7, 5}, {8, 6}}, {}},
      {"failed and unknown states", {{7, 7}, {8, 0}, {9, -1}}, {}},
      {"states 1 to 3 in table order", {{21, 4}, {22, 3}, {23, 1}, {24, 6}, {25, 2}}, {22, 23, 25}},
  };
  CFileTransferScreen& screen = openScreen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gTable.transfers.clear();
    for (const auto& [id, state] : c.table) gTable.transfers.push_back(makeTransfer(id, state));
    // Called directly, so the rows follow the new table without a frame being run in between.
    screen.buildRows();
    EXPECT_EQ(rows(screen), c.rows);
  }
}

TEST_F(TransferScreen, TheWebRowsAppearOnlyWhileTheTableIsEmptyAndTheSearchOnlyWithItsAddress) {
  CFileTransferScreen& screen = openScreen();
  // -1 is the web address row and -2, further down, the search row.
  EXPECT_EQ(rows(screen), (std::vector<int32_t>{-1}));
  drawFrame();
  const RecordingQueue::Drawn* address = drawnText("Download track from a specific web address");
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(drawnText("Browse for tracks to download"), nullptr);

  // The address is set while the screen is open: the next frame rebuilds the rows, so the search
  // row appears without reopening the screen.
  copyText(gTrackQueryUrl, sizeof gTrackQueryUrl, "http://tracks.example/query");
  drawFrame();
  EXPECT_EQ(rows(screen), (std::vector<int32_t>{-2, -1}));
  const RecordingQueue::Drawn* browse = drawnText("Browse for tracks to download");
  address = drawnText("Download track from a specific web address");
  ASSERT_NE(browse, nullptr);
  ASSERT_NE(address, nullptr);
  int sx = 0, sy = 0;
  // Turns the screen object's own origin (0, 0) into desktop pixels; the rows are expected to
  // start at that corner.
  screen.localToScreen(sx, sy);
  EXPECT_EQ(browse->x, sx);
  EXPECT_EQ(address->x, sx);
  // The search row comes first and pushes the address row down by exactly one line of text.
  EXPECT_EQ(address->y - browse->y, ui().getFontHeight());

  // A single listed transfer replaces both web rows, although the search address is still set.
  gTable.transfers.push_back(makeTransfer(5, 3));
  drawFrame();
  EXPECT_EQ(rows(screen), (std::vector<int32_t>{5}));
  EXPECT_EQ(drawnText("Browse for tracks to download"), nullptr);
  EXPECT_EQ(drawnText("Download track from a specific web address"), nullptr);
}

TEST_F(TransferScreen, ATransferThatEndsLeavesTheListOnTheNextFrameWithTheSelectionClamped) {
  for (int32_t id : {31, 32, 33}) gTable.transfers.push_back(makeTransfer(id, 3));
  CFileTransferScreen& screen = openScreen();
  screen.selection = 2;
  drawFrame();
  ASSERT_EQ(screen.rowCount, 3);
  // The finished transfer stays in the table with state 4, yet its row goes. The selection was 2,
  // the last of three rows, and must drop to 1, the last of two.
  gTable.transfers.back().state = 4;
  drawFrame();
  EXPECT_EQ(rows(screen), (std::vector<int32_t>{31, 32}));
  EXPECT_EQ(screen.selection, 1);
  // Gone from the table between frames: the row still there does nothing.
  gTable.transfers.erase(gTable.transfers.begin() + 1);
  // Row 1 still holds id 32, which the table no longer has. Activating it must look the id up
  // again, find nothing and neither open the question nor set the selected id.
  screen.activateItem();
  EXPECT_FALSE(ui().popupMenu.visible);
  EXPECT_EQ(gSelectedTransferId, 0);
  drawFrame();
  EXPECT_EQ(rows(screen), (std::vector<int32_t>{31}));
  EXPECT_EQ(screen.selection, 0);
}

// ---------------------------------------------------------------- texts

TEST_F(TransferScreen, StatusTexts) {
  struct Case {
    int32_t state, direction, size, done;
    const char* text;
  };
  // For state 3 the direction picks the verb: 1 sends, 2 and 3 receive. The percentage is held
  // between 0 and 100, so 250 of 100 bytes gives 100% and -5 gives 0%. Worked roundings: 2 of 3 is
  // 66.7, shown as 67; 1 of 200 is 0.5, shown as 1.
  const Case cases[] = {
      {1, 2, 100, 0, "Requesting"},    {2, 1, 100, 0, "Requested"},       {3, 1, 100, 50, "Sent 50%"},
      {3, 2, 100, 50, "Received 50%"}, {3, 3, 100, 50, "Received 50%"},    // a web download
      {3, 2, 3, 2, "Received 67%"},                                        // rounded to the nearest percent
      {3, 2, 200, 1, "Received 1%"},                                       // a half rounds up
      {3, 2, -1, 500, "Received 0%"},                                      // total unknown
      {3, 2, 100, -5, "Received 0%"},  {3, 2, 100, 250, "Received 100%"},  // more than the total
      {3, 0, 100, 50, "Error"},                                            // unknown direction
      {3, 4, 100, 50, "Error"},        {4, 2, 100, 100, "Complete"},      {5, 2, 100, 0, "Canceled"},
      {6, 1, 100, 0, "Canceled"},      {7, 2, 100, 0, "Error"},           {0, 2, 100, 0, "Error"},
      {99, 2, 100, 0, "Error"},        {-3, 2, 100, 0, "Error"},
  };
  for (const Case& c : cases) {
    const SMultiTransferInfo t = makeTransfer(1, c.state, c.direction, c.size, c.done);
    char text[64];
    CFileTransferScreen::statusText(t, text, sizeof text);
    EXPECT_STREQ(text, c.text) << "state " << c.state << " direction " << c.direction << " " << c.done << "/" << c.size;
  }
}

TEST_F(TransferScreen, SizeAndTimeTexts) {
  // The unit is chosen from the byte count before rounding: 1048575 is one byte short of a
  // megabyte, so it is divided by 1024 and prints as 1024.0K, not 1.0M. Zero and negative counts
  // mean an unknown size.
  const struct {
    int32_t bytes;
    const char* text;
  } sizes[] = {{1023, "1023"},
               {1024, "1.0K"},
               {1048576, "1.0M"},
               {1, "1"},
               {1536, "1.5K"},
               {1048575, "1024.0K"},
               {0, "???"},
               {-1, "???"},
               {5 * 1048576 / 2, "2.5M"},
               {std::numeric_limits<int32_t>::max(), "2048.0M"}};
  for (const auto& s : sizes) {
    char text[32];
    CFileTransferScreen::sizeText(s.bytes, text, sizeof text);
    EXPECT_STREQ(text, s.text) << s.bytes;
  }
  // Seconds are rounded before the format is chosen: 3599.6 becomes 3600 and takes the hours
  // format, while 3599.4 stays at 59:59. Negative values are refused before rounding, so -0.1 is
  // unknown rather than 0:00. 2147483520 is the largest float below 2 to the 31st and still
  // prints; 3.0e9 no longer fits a 32-bit integer.
  const struct {
    float seconds;
    const char* text;
  } times[] = {{3599.6f, "1:00:00"},
               {59.4f, " 0:59"},
               {59.5f, " 1:00"},
               {0.0f, " 0:00"},
               {600.0f, "10:00"},
               {3599.4f, "59:59"},
               {36000.0f + 62.0f, "10:01:02"},
               {2.0e9f, "555555:33:20"},
               {2147483520.0f, "596523:12:00"},
               {3.0e9f, "???"},
               {-0.1f, "???"},
               {-1.0f, "???"},
               {std::numeric_limits<float>::quiet_NaN(), "???"},
               {std::numeric_limits<float>::infinity(), "???"},
               {1.0e30f, "???"}};
  for (const auto& t : times) {
    char text[32];
    CFileTransferScreen::timeText(t.seconds, text, sizeof text);
    EXPECT_STREQ(text, t.text) << t.seconds;
  }
}

TEST_F(TransferScreen, TheUnknownSizeAndTimeAreTranslated) {
  // The translation holds while this object lives, here to the end of the test.
  const ScopedMessageTable table(std::vector<SMessagePair>{{"???", "inconnu"}});
  char text[32];
  CFileTransferScreen::sizeText(0, text, sizeof text);
  EXPECT_STREQ(text, "inconnu");
  CFileTransferScreen::timeText(-1.0f, text, sizeof text);
  EXPECT_STREQ(text, "inconnu");
}

TEST_F(TransferScreen, TheSizeAndTimeFormatsAreTranslated) {
  // The English format string itself is the key of the lookup, so a translation may change units
  // and separators while it keeps the same conversions.
  const ScopedMessageTable table(std::vector<SMessagePair>{{"%d", "%d o"},
                                                           {"%.1fK", "%.1f Ko"},
                                                           {"%.1fM", "%.1f Mo"},
                                                           {"%2d:%02d", "%2d min %02d"},
                                                           {"%d:%02d:%02d", "%d h %02d min %02d"}});
  const struct {
    int32_t bytes;
    const char* text;
  } sizes[] = {{500, "500 o"}, {2048, "2.0 Ko"}, {3145728, "3.0 Mo"}};
  char text[64];
  for (const auto& c : sizes) {
    CFileTransferScreen::sizeText(c.bytes, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  // 75 seconds are 1 minute 15; the leading space comes from the width of 2 in the translated
  // minutes.
  CFileTransferScreen::timeText(75.0f, text, sizeof text);
  EXPECT_STREQ(text, " 1 min 15");
  // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds.
  CFileTransferScreen::timeText(3725.0f, text, sizeof text);
  EXPECT_STREQ(text, "1 h 02 min 05");
}

// A time format translated with other conversions than the original's is
// not used: the time is shown with the original format.
TEST_F(TransferScreen, ATimeFormatTranslatedWithOtherConversionsIsRefused) {
  // The first translation asks for strings where the code passes integers, the second for two
  // values instead of three. Formatting integers through %s would read them as pointers, so both
  // must fall back to the English format.
  const ScopedMessageTable table(std::vector<SMessagePair>{{"%2d:%02d", "%s min %s"}, {"%d:%02d:%02d", "%d h %02d"}});
  char text[64];
  CFileTransferScreen::timeText(75.0f, text, sizeof text);
  EXPECT_STREQ(text, " 1:15");
  CFileTransferScreen::timeText(3725.0f, text, sizeof text);
  EXPECT_STREQ(text, "1:02:05");
}

TEST_F(TransferScreen, TheColumnsCutTheirTextsToFit) {
  // Sixty letters are too wide for the name column, which forces the cut checked below.
  const std::string longName(60, 'n');
  // 256 of 1024 bytes sent gives the 25% looked up below.
  gTable.transfers.push_back(makeTransfer(41, 3, 1, 1024, 256, longName.c_str()));
  gTable.transfers.push_back(makeTransfer(42, 1, 2, 0, 0, "mesa.lte"));
  CFileTransferScreen& screen = openScreen();
  int sx = 0, sy = 0;
  screen.localToScreen(sx, sy);
  EXPECT_EQ(screen.nameX, sx);
  // The status column takes the right two fifths of the width, in whole pixels. With a width of
  // 624 that is 1248 / 5 = 249, so the column would start 375 pixels from the left edge.
  EXPECT_EQ(screen.statusX, sx + screen.width - (2 * screen.width) / 5);
  drawFrame();
  const int lineH = ui().getFontHeight();
  const RecordingQueue::Drawn* mesa = drawnText("mesa.lte");
  const RecordingQueue::Drawn* sent = drawnText("Sent 25%");
  const RecordingQueue::Drawn* requesting = drawnText("Requesting");
  const RecordingQueue::Drawn* cut = drawnStartingWith("nnn");
  ASSERT_NE(mesa, nullptr);
  ASSERT_NE(sent, nullptr);
  ASSERT_NE(requesting, nullptr);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->x, screen.nameX);
  EXPECT_EQ(cut->y, sy);
  EXPECT_EQ(mesa->x, screen.nameX);
  EXPECT_EQ(mesa->y, sy + lineH);
  EXPECT_EQ(sent->x, screen.statusX);
  EXPECT_EQ(sent->y, sy);
  EXPECT_EQ(requesting->x, screen.statusX);
  EXPECT_EQ(requesting->y, sy + lineH);
  // The long name ends in "..." and stays 4 pixels clear of the status column.
  EXPECT_LT(cut->text.size(), longName.size());
  EXPECT_EQ(cut->text.substr(cut->text.size() - 3), "...");
  // The measured width includes the dots, so the cut must leave room for them too.
  EXPECT_LE(ui().getTextWidth(cut->text.c_str()), screen.statusX - screen.nameX - 4);
}

TEST_F(TransferScreen, TheDetailLinesShowTheSelectedTransfer) {
  SMultiTransferInfo running = makeTransfer(51, 3, 3, -1, 512, "dunes.lte");
  running.elapsed = 59.4f;
  running.secondsLeft = -1.0f;
  copyText(running.text, sizeof running.text, "Receiving dunes.lte from http://tracks.example/dunes.lte.");
  SMultiTransferInfo asking = makeTransfer(52, 1, 2, 2048, 0, "mesa.lte");
  copyText(asking.text, sizeof asking.text, "Requesting mesa.lte from Host.");
  gTable.transfers = {running, asking};
  CFileTransferScreen& screen = openScreen();
  int sx = 0, sy = 0;
  screen.localToScreen(sx, sy);
  const int lineH = ui().getFontHeight();
  // The two detail lines sit at the bottom of the screen object, two text lines above its lower
  // edge.
  const int detailsTop = sy + screen.height - lineH * 2;

  screen.selection = 0;
  drawFrame();
  EXPECT_NE(drawnText("Received 0%"), nullptr) << "a total that is not known";
  const RecordingQueue::Drawn* description = drawnText(running.text);
  // Compared whole, spaces included: 59.4 seconds print as " 0:59", whose padding adds to the two
  // spaces before it.
  const RecordingQueue::Drawn* progress = drawnText("512 of ??? transfered.   0:59 elapsed, ??? remaining");
  ASSERT_NE(description, nullptr);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(description->x, sx);
  EXPECT_EQ(description->y, detailsTop);
  EXPECT_EQ(progress->x, sx);
  EXPECT_EQ(progress->y, detailsTop + lineH);

  // A requested transfer has its description only.
  screen.selection = 1;
  drawFrame();
  ASSERT_NE(drawnText(asking.text), nullptr);
  EXPECT_EQ(drawnText(asking.text)->y, detailsTop);
  EXPECT_EQ(drawnStartingWith("0 of"), nullptr);
  EXPECT_EQ(drawnStartingWith("??? of"), nullptr);
  EXPECT_EQ(drawnText(running.text), nullptr);

  // Running with everything known.
  gTable.transfers[1].state = 3;
  gTable.transfers[1].done = 1024;
  gTable.transfers[1].elapsed = 3599.6f;
  gTable.transfers[1].secondsLeft = 0.4f;
  drawFrame();
  EXPECT_NE(drawnText("1.0K of 2.0K transfered.  1:00:00 elapsed,  0:00 remaining"), nullptr);
  EXPECT_NE(drawnText("Received 50%"), nullptr);
}

// ---------------------------------------------------------------- choices

TEST_F(TransferScreen, TheWebRowsAskForAnAddressOrOpenTheSearch) {
  // Set before opening, so the search is row 0 and the address row 1; one press of Down then
  // reaches the address row.
  copyText(gTrackQueryUrl, sizeof gTrackQueryUrl, "http://tracks.example/query");
  CFileTransferScreen& screen = openScreen();
  ASSERT_EQ(rows(screen), (std::vector<int32_t>{-2, -1}));
  // Enter on the address row: the text entry with its kind and "http://".
  keyPress(kScanDown);
  keyPress(kScanEnter);
  runFrame();
  ASSERT_TRUE(ui().textEntry.visible);
  EXPECT_EQ(ui().textEntryKind, 10);
  EXPECT_STREQ(ui().textEntry.field.getFieldText(), "http://");
  // -1 is the answer of a cancelled entry. It is written directly in place of a key press, and the
  // next frame acts on it by closing the entry and staying on this screen.
  ui().textEntry.result = -1;
  runFrame();
  EXPECT_FALSE(ui().textEntry.visible);
  EXPECT_EQ(ui().currentScreen, 24);
  // The search row leads to the search form, which returns here.
  screen.selection = 0;
  screen.activateItem();
  EXPECT_EQ(ui().currentScreen, 25);
  EXPECT_EQ(ui().trackQuery.returnScreen, 24);
}

TEST_F(TransferScreen, ATransferRowAsksWhetherToCancelIt) {
  // Two ids that differ from their row numbers, so a mix-up of row and id would show in the checks
  // below.
  gTable.transfers.push_back(makeTransfer(61, 3));
  gTable.transfers.push_back(makeTransfer(62, 1));
  CFileTransferScreen& screen = openScreen();
  screen.selection = 1;
  screen.activateItem();
  CMultiplayerUI& u = ui();
  ASSERT_TRUE(u.popupMenu.visible);
  // The question keeps the id, not the row, as rows may move while it is open.
  EXPECT_EQ(gSelectedTransferId, 62);
  EXPECT_STREQ(u.popupMenu.getText(), "Cancel transfer?");
  ASSERT_EQ(u.popupMenu.getCount(), 2);
  EXPECT_STREQ(u.popupMenu.getEntryText(0), "Yes");
  // The value of the chosen entry becomes the popup's result; 36 is the one that makes the next
  // frame cancel the transfer.
  EXPECT_EQ(u.popupMenu.getEntryValue(0), 36);
  EXPECT_STREQ(u.popupMenu.getEntryText(1), "No");
  EXPECT_EQ(u.popupMenu.getEntryValue(1), kPopupCancelled);
  // "No" keeps it.
  u.popupMenu.result = kPopupCancelled;
  runFrame();
  EXPECT_FALSE(u.popupMenu.visible);
  EXPECT_TRUE(gTable.cancelled.empty());
  EXPECT_EQ(screen.rowCount, 2);
  // "Yes" cancels the one selected; it leaves the list.
  screen.activateItem();
  ASSERT_TRUE(u.popupMenu.visible);
  u.popupMenu.result = 36;
  runFrame();
  EXPECT_EQ(gTable.cancelled, (std::vector<int>{62}));
  // The frame before acted on the answer and removed the transfer from the table; this one lets
  // the list follow.
  runFrame();
  EXPECT_EQ(rows(screen), (std::vector<int32_t>{61}));
  EXPECT_EQ(u.currentScreen, 24);
}

TEST_F(TransferScreen, BackLeadsToTheGameRoomInALanGameOrInAGameElseToTheChatRoom) {
  struct Case {
    int lan, role, screen;
  };
  const Case cases[] = {{0, 0, kScreenChatRoom},
                        {1, 0, kScreenGameRoom},
                        {0, 1, kScreenGameRoom},
                        {0, 2, kScreenGameRoom},
                        {1, 2, kScreenGameRoom}};
  CFileTransferScreen& screen = openScreen();
  // `backScreen` is asked directly, without leaving the screen, so one open screen serves all the
  // combinations. A LAN game leads to the game room even with role 0.
  for (const Case& c : cases) {
    gLanMode = c.lan;
    gNetGame.role = c.role;
    EXPECT_EQ(screen.backScreen(), c.screen) << "LAN " << c.lan << " role " << c.role;
  }
  // Esc on the screen: to the chat room outside a game ...
  gLanMode = 0;
  // The loop above ends with LAN mode on and role 2, so both must be cleared before Esc can lead
  // to the chat room.
  gNetGame.role = 0;
  keyPress(kScanEsc);
  runFrame();
  EXPECT_EQ(ui().currentScreen, kScreenChatRoom);
  // ... and to the game room while hosting.
  gNetGame.role = 1;
  ui().gotoScreen(24);
  keyPress(kScanEsc);
  runFrame();
  EXPECT_EQ(ui().currentScreen, kScreenGameRoom);
}

// ---------------------------------------------------------------- the network game's table

class TransferScreenOnTheNetworkGame : public MultiplayerBench {
 protected:
  void SetUp() override {
    MultiplayerBench::SetUp();
    SMultiplayerNetServices s;
    addTransferServices(s);
    s.isChatConnected = [] { return true; };
    s.getChatRoomName = [] { return "Dunes"; };
    setMultiplayerNetServices(s);
  }
  void TearDown() override {
    destroyUI();  // frees the table
    MultiplayerBench::TearDown();
  }
};

TEST_F(TransferScreenOnTheNetworkGame, AWebDownloadIsListedWithItsProgressAndCanBeCancelled) {
  CMultiplayerUI& u = buildUI(kScreenChatRoom);  // its set-up makes the table
  u.gotoScreen(24);
  CFileTransferScreen& screen = u.fileTransfers;
  screen.buildRows();
  ASSERT_EQ(screen.rowCount, 1);
  EXPECT_EQ(screen.rowValues[0], CFileTransferScreen::kRowWebAddress);
  char message[256] = "";
  // The port is never polled here: the transfer stays as set below.
  ASSERT_TRUE(multiplayerNet().downloadTrackFromUrl("http://127.0.0.1:9/tracks/dunes.lte", message, sizeof message))
      << message;
  // The download enters the table at once, before the network has been polled.
  ASSERT_EQ(gNetGame.getTrackTransferCount(), 1);
  STrackTransferInfo record{};
  ASSERT_TRUE(gNetGame.getTrackTransferInfo(0, record));
  // Goes from the id to the live record, so the values written below are what the screen reads
  // through its services. The pointer must not be used after the cancel further down.
  SActiveTrackTransfer* t = trackTransferAt(gNetGame.findTrackTransfer(record.id));
  ASSERT_NE(t, nullptr);
  t->size = 2048;
  t->received = 1024;
  t->elapsed = 59.4f;
  t->secondsLeft = 3599.6f;
  copyText(t->statusText, sizeof t->statusText, "Receiving dunes.lte from tracks.example.");

  screen.buildRows();
  ASSERT_EQ(screen.rowCount, 1);
  EXPECT_EQ(screen.rowValues[0], record.id);
  SMultiTransferInfo shown;
  // Looks the transfer up by its id through the installed services, and so checks that the network
  // game's fields arrive in the screen's own structure.
  ASSERT_TRUE(CFileTransferScreen::findTransfer(record.id, shown));
  EXPECT_STREQ(shown.fileName, "dunes.lte");
  EXPECT_STREQ(shown.text, "Receiving dunes.lte from tracks.example.");
  char text[256];
  CFileTransferScreen::statusText(shown, text, sizeof text);
  EXPECT_STREQ(text, "Received 50%");
  CFileTransferScreen::progressText(shown, text, sizeof text);
  EXPECT_STREQ(text, "1.0K of 2.0K transfered.   0:59 elapsed, 1:00:00 remaining");

  screen.selection = 0;
  screen.activateItem();
  ASSERT_TRUE(u.popupMenu.visible);
  u.popupMenu.result = 36;
  // This frame handles the answer and empties the table; the web address row is checked after one
  // more frame.
  runFrame();
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 0);
  EXPECT_GE(findTrackTransferHistory(record.id), 0) << "the cancel is kept in the history";
  runFrame();
  EXPECT_EQ(screen.rowCount, 1);
  EXPECT_EQ(screen.rowValues[0], CFileTransferScreen::kRowWebAddress);
}

// ---------------------------------------------------------------- the online indicator

class OnlineIndicator : public MultiplayerBench {
 protected:
  // The link state is reset before a test creates its indicator, because the constructor copies it
  // into `lastState`.
  void SetUp() override {
    MultiplayerBench::SetUp();
    gNetGame.linkState = 0;
    gOnlineAnimPhase = 0.0f;
  }
  void TearDown() override {
    gNetGame.linkState = 0;
    gOnlineAnimPhase = 0.0f;
    gFrameTime = 0;
    MultiplayerBench::TearDown();
  }
  // Frames of the indicator `frames` times at a frame time in 1/65536 s.
  static void frames(COnlineIndicator& indicator, int frames, int32_t units) {
    gFrameTime = units;
    for (int i = 0; i < frames; ++i) indicator.draw();
  }
  // An eighth has an exact binary value, so sums of such steps reach 0.375 or 0 without rounding
  // errors.
  static constexpr int32_t kEighth = 8192;  // 0.125 s
};

TEST_F(OnlineIndicator, ItStartsSmallFromTheLinkStateAndTheUIObjectNeverShowsIt) {
  gNetGame.linkState = 2;
  COnlineIndicator indicator;
  EXPECT_EQ(indicator.lastState, 2);
  EXPECT_EQ(indicator.zoom, 0.0f);
  EXPECT_EQ(indicator.holdTime, 0.0f);
  EXPECT_EQ(indicator.enabled, 0);
  EXPECT_EQ(indicator.focusable, 0);

  gNetGame.linkState = 1;  // would grow it, were it drawn
  CMultiplayerUI& u = buildUI();
  for (int i = 0; i < u.getChildCount(); ++i) EXPECT_NE(u.getChild(i), &u.onlineIndicator) << i;
  // Half a second in all, enough for a drawn indicator to reach full size while connecting.
  for (int i = 0; i < 5; ++i) runFrame(0.1);
  EXPECT_EQ(u.onlineIndicator.zoom, 0.0f);
  EXPECT_EQ(u.onlineIndicator.holdTime, 0.0f);
}

TEST_F(OnlineIndicator, TheRectangleRunsFromTheCornerSquareToTheLargeOneAt640By480) {
  struct Case {
    float zoom, left, top, right, bottom;
  };
  // At zoom 0 it is a 32 pixel square, 8 pixels from the top and right edges: 640 - 8 - 32 = 600.
  // At zoom 1 it is centred across the width: (640 - 80) / 2 = 280. Between them each edge moves
  // in a straight line, so at 0.5 the left edge is (600 + 280) / 2 = 440.
  const Case cases[] = {
      {0.0f, 600.0f, 8.0f, 632.0f, 40.0f},
      {1.0f, 280.0f, 400.0f / 3.0f, 360.0f, 400.0f / 3.0f + 80.0f},  // b = 80, top (480 - 80) / 3
      {0.5f, 440.0f, 4.0f + 200.0f / 3.0f, 496.0f, 20.0f + 320.0f / 3.0f},
  };
  COnlineIndicator indicator;
  for (const Case& c : cases) {
    indicator.zoom = c.zoom;
    float left = 0, top = 0, right = 0, bottom = 0;
    indicator.rectangle(640, 480, left, top, right, bottom);
    SCOPED_TRACE(c.zoom);
    EXPECT_NEAR(left, c.left, 1e-3);
    EXPECT_NEAR(top, c.top, 1e-3);
    EXPECT_NEAR(right, c.right, 1e-3);
    EXPECT_NEAR(bottom, c.bottom, 1e-3);
  }
  // b is an eighth of the width in whole pixels: 100 at 807 wide.
  indicator.zoom = 1.0f;
  float left = 0, top = 0, right = 0, bottom = 0;
  // 807 / 8 is 100.875, cut to 100; the left edge is then (807 - 100) / 2 = 353.5 and the top (600
  // - 100) / 3.
  indicator.rectangle(807, 600, left, top, right, bottom);
  EXPECT_NEAR(right - left, 100.0f, 1e-3);
  EXPECT_NEAR(left, 353.5f, 1e-3);
  EXPECT_NEAR(top, 500.0f / 3.0f, 1e-3);
}

TEST_F(OnlineIndicator, OfflineItStaysInTheCornerAndConnectingItIsFullAfterFourTenths) {
  COnlineIndicator indicator;
  frames(indicator, 20, kEighth);
  EXPECT_EQ(indicator.zoom, 0.0f);
  EXPECT_EQ(COnlineIndicator::picture(0), 20);
  gNetGame.linkState = 1;
  gFrameTime = 6554;  // a tenth of a second
  // Growing runs at 2.5 a second, a quarter for each tenth. The hold time is set to 1.5 again
  // while connecting and then loses one frame, so it stays the same from draw to draw instead of
  // running down.
  for (float expected : {0.25f, 0.5f, 0.75f}) {
    indicator.draw();
    EXPECT_NEAR(indicator.zoom, expected, 1e-3);
    EXPECT_FLOAT_EQ(indicator.holdTime, 1.5f - float(6554) / 65536.0f);
  }
  // The fourth step would land slightly above 1, as 6554 units are a little more than a tenth of a
  // second; the exact comparison shows that the zoom is capped.
  indicator.draw();
  EXPECT_EQ(indicator.zoom, 1.0f);
  frames(indicator, 30, kEighth);
  EXPECT_EQ(indicator.zoom, 1.0f) << "large for as long as it connects";
}

TEST_F(OnlineIndicator, GoingOfflineItHoldsForOneAndAHalfSecondsThenShrinksOverOne) {
  gNetGame.linkState = 1;
  COnlineIndicator indicator;
  // Four eighths of a second at 2.5 a second would give 1.25, so the zoom is surely at its cap of
  // 1 before the link goes down.
  frames(indicator, 4, kEighth);
  ASSERT_EQ(indicator.zoom, 1.0f);
  gNetGame.linkState = 0;
  frames(indicator, 11, kEighth);  // 1.375 s of the 1.5 held
  EXPECT_EQ(indicator.zoom, 1.0f);
  EXPECT_EQ(indicator.lastState, 0);
  frames(indicator, 1, kEighth);  // the hold ends and the shrinking starts in the same frame
  EXPECT_EQ(indicator.holdTime, 0.0f);
  EXPECT_FLOAT_EQ(indicator.zoom, 0.875f);
  // Shrinking runs at 1 a second: 0.875 less four eighths is 0.375, and the three frames after
  // that bring it to exactly 0.
  frames(indicator, 4, kEighth);
  EXPECT_FLOAT_EQ(indicator.zoom, 0.375f);
  frames(indicator, 3, kEighth);
  EXPECT_EQ(indicator.zoom, 0.0f);
  // Further frames must not take the zoom below 0.
  frames(indicator, 3, kEighth);
  EXPECT_EQ(indicator.zoom, 0.0f);
}

TEST_F(OnlineIndicator, ConnectedItShrinksAtOnce) {
  gNetGame.linkState = 1;
  COnlineIndicator indicator;
  frames(indicator, 4, kEighth);
  gNetGame.linkState = 2;
  // The hold is dropped in the first connected frame, and the same frame already takes off an
  // eighth.
  frames(indicator, 1, kEighth);
  EXPECT_EQ(indicator.holdTime, 0.0f);
  EXPECT_FLOAT_EQ(indicator.zoom, 0.875f);
  EXPECT_EQ(COnlineIndicator::picture(2), 26);
  frames(indicator, 7, kEighth);
  EXPECT_EQ(indicator.zoom, 0.0f);
}

TEST_F(OnlineIndicator, TheConnectingAnimationRunsFiveFramesAtSixASecondAndWraps) {
  gNetGame.linkState = 1;
  COnlineIndicator indicator;
  // 4.9 plus 1.2 passes the end of the five frames. Taking 5 off would leave 1.1 and show the
  // second picture; the expected 0.1 shows the first.
  gOnlineAnimPhase = 4.9f;
  gFrameTime = 13107;  // 0.2 s: six a second carries the phase by 1.2
  indicator.draw();
  EXPECT_NEAR(gOnlineAnimPhase, 0.1f, 1e-3) << "only the fraction of 6.1 is kept";
  EXPECT_EQ(COnlineIndicator::picture(1), 21);
  // While connecting, the picture is 21 plus the whole part of the phase: 2.5 gives 23 and 4.99
  // still gives 25.
  const struct {
    float phase;
    int icon;
  } frameCases[] = {{0.0f, 21}, {0.99f, 21}, {1.0f, 22}, {2.5f, 23}, {3.2f, 24}, {4.99f, 25}};
  for (const auto& c : frameCases) {
    gOnlineAnimPhase = c.phase;
    EXPECT_EQ(COnlineIndicator::picture(1), c.icon) << c.phase;
  }
  // Offline, connected and any other state show their own pictures; only connecting moves the phase.
  gOnlineAnimPhase = 2.5f;
  for (int state : {0, 2, 3, -1}) {
    gNetGame.linkState = state;
    frames(indicator, 3, kEighth);
    EXPECT_EQ(gOnlineAnimPhase, 2.5f) << state;
    EXPECT_EQ(COnlineIndicator::picture(state), state == 2 ? 26 : 20) << state;
  }
  gNetGame.linkState = 1;
  // An eighth of a second at six a second adds 0.75, so the phase goes on from the 2.5 that the
  // other states left untouched.
  frames(indicator, 1, kEighth);
  EXPECT_FLOAT_EQ(gOnlineAnimPhase, 3.25f);
}

}  // namespace transfertests
