// The message pane (type filter by screen and setting, the view that keeps
// to the newest lines), the chat room's network menu, and the small
// formatting helpers, as a table.
#include <gtest/gtest.h>

#include <string>

#include "multiplayer/multiplayer_support.h"
#include "multiplayer/multiplayer_text.h"

namespace {

// The platform mark of the helper is the player list's: PC, Mac and
// Dreamcast have their own plain icons; other codes have none.
TEST(MultiplayerHelpers, PlatformMarksAreThePlayerListsIcons) {
  // Codes 1 to 3 are the ones with an icon. The other three rows try the values just below and
  // just above that range and a negative one, and each must give -1, never an icon number.
  const struct {
    int platform, icon;
  } marks[] = {{1, 14}, {2, 16}, {3, 15}, {0, -1}, {4, -1}, {-1, -1}};
  for (const auto& m : marks) EXPECT_EQ(platformPlainIcon(m.platform), m.icon) << m.platform;
}

TEST(MultiplayerHelpers, SizesDurationsAndCommasFormatAsTheScreensShowThem) {
  char out[32];
  struct Size {
    int64_t n;
    const char* text;
  };
  // The unit changes at exactly 1024 and 1048576 bytes, and the unit is picked before the decimal
  // is rounded. 0xFFFFF is one byte short of a megabyte, so it stays in K and its 1023.999 rounds
  // up to 1024.0K.
  const Size sizes[] = {{0, "0"},           {1023, "1023"},        {1024, "1.0K"},          {2560, "2.5K"},
                        {0xFFFFF, "1024.0K"}, {0x100000, "1.0M"}, {5 * 1048576 + 524288, "5.5M"}};
  for (const Size& c : sizes) EXPECT_STREQ(formatByteSize(c.n, out, sizeof out), c.text) << c.n;
  struct Duration {
    float seconds;
    const char* text;
  };
  // Fractions of a second are dropped: 3599.6 shows 59:59, where rounding would give 1:00:00. 7325
  // is 2 * 3600 + 2 * 60 + 5. Below an hour, single-digit minutes are padded with a space, and a
  // negative time is unknown.
  const Duration durations[] = {{-1.0f, "???"},      {0.0f, " 0:00"},      {59.4f, " 0:59"},  {61.0f, " 1:01"},
                                {3599.6f, "59:59"}, {3600.0f, "1:00:00"}, {7325.0f, "2:02:05"}};
  for (const Duration& c : durations) EXPECT_STREQ(formatDuration(c.seconds, out, sizeof out), c.text) << c.seconds;
  struct Commas {
    int64_t n;
    const char* text;
  };
  // The sign takes no part in the grouping, and 100000 has digits in full groups of three, where a
  // comma in front of the first digit must not appear.
  const Commas commas[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"},
                           {100000, "100,000"}};
  for (const Commas& c : commas) EXPECT_STREQ(formatWithCommas(c.n, out, sizeof out), c.text) << c.n;
  // A short buffer is never overrun.
  char tiny[4];
  // Four bytes hold three characters and the terminator, so 1,234,567 is cut after the third
  // character.
  EXPECT_STREQ(formatWithCommas(1234567, tiny, sizeof tiny), "1,2");
  struct Fraction {
    int32_t done, total;
    float fraction;
  };
  // The fraction is kept within 0 and 1, so 20 of 10 gives 1 and -1 of 10 gives 0. A total of zero
  // gives 0 without dividing.
  const Fraction fractions[] = {{0, 10, 0.0f}, {5, 10, 0.5f}, {20, 10, 1.0f}, {5, 0, 0.0f}, {-1, 10, 0.0f}};
  for (const Fraction& c : fractions) EXPECT_FLOAT_EQ(getTransferFraction(c.done, c.total), c.fraction);
}

class MessagePane : public MultiplayerBench {};

TEST_F(MessagePane, RoomNoticesAreMaskedOnTheGameScreensAndWithEnterLeaveOff) {
  CMultiplayerUI& u = buildUI();
  const uint32_t roomNotices = kMessageChatRoom | kMessageStatus1 | kMessageStatus2;
  struct Case {
    int screen, enterLeave;
    uint32_t hidden;
  };
  // Each row lists the bits that must be missing. With the setting off on screen 4 only the two
  // status bits go and the chat room bit stays. On screen 21 both reasons apply, and the result is
  // still the same three bits.
  const Case cases[] = {{4, 1, 0},         {19, 1, roomNotices}, {20, 1, roomNotices}, {21, 1, roomNotices},
                        {23, 1, 0},        {22, 1, 0},
                        {4, 0, kMessageStatus1 | kMessageStatus2}, {21, 0, roomNotices}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    // The screen number is set directly, without gotoScreen, because the mask depends on the
    // number and the setting alone.
    u.currentScreen = c.screen;
    gNetGame.postEnterLeaveMessages = c.enterLeave;
    const uint32_t mask = CMultiplayerChatArea::messageMask();
    EXPECT_EQ(mask & roomNotices, roomNotices & ~c.hidden);
    // These three kinds must get through in every row, whatever is hidden beside them.
    EXPECT_EQ(mask & (kMessageGeneral | kMessageNetState | kMessagePrivate), kMessageGeneral | kMessageNetState | kMessagePrivate);
  }
  gNetGame.postEnterLeaveMessages = 1;
}

TEST_F(MessagePane, TheViewKeepsItsDistanceFromTheNewestLine) {
  CMultiplayerUI& u = buildUI();
  CMultiplayerChatArea& pane = u.chatArea;
  pane.setBounds(8, 300, 600, 6 * 16);  // five lines shown
  for (int i = 0; i < 30; ++i) gGameMessages.addMessage(kMessageGeneral, "line", nullptr);
  pane.draw();
  EXPECT_EQ(pane.scrollBar.total, 30);
  EXPECT_EQ(pane.scrollBar.page, 5);
  EXPECT_EQ(pane.scrollBar.position, 25);  // the newest five
  gGameMessages.addMessage(kMessageGeneral, "line", nullptr);
  pane.draw();
  EXPECT_EQ(pane.scrollBar.position, 26);
  pane.scrollBar.setPosition(10);  // the player scrolled up
  gGameMessages.addMessage(kMessageGeneral, "line", nullptr);
  pane.draw();
  EXPECT_EQ(pane.scrollBar.position, 11);
  // A message of more than ten lines shows ten.
  pane.setBounds(8, 300, 150, 6 * 16);
  // At 8 pixels a character this is 16000 pixels of text in a pane 150 wide, over a hundred lines,
  // so the cap is certainly reached.
  gGameMessages.addMessage(kMessageGeneral, std::string(2000, 'w').c_str(), nullptr);
  pane.draw();
  const int n = gGameMessages.getFilteredCount();
  EXPECT_EQ(gGameMessages.getFilteredMessage(n - 1)->lineCount, kMaxMessageLines);
  EXPECT_EQ(gMessageIndent, CBaseUI::fontTextWidth(&screenFont, "WW"));
}

TEST_F(MessagePane, TheNetworkMenuOffersTheChoicesOfTheRoleAndTheRoom) {
  CMultiplayerUI& u = buildUI();
  // A nick is put in first so that the check in the loop proves that filling the menu clears it.
  std::strcpy(gSelectedNick, "Someone");
  struct Case {
    int role;
    int me;
    uint8_t flags;
    int32_t profile;
    const char* title;
    std::vector<int> values;
  };
  // The values are compared in menu order, with -1 between groups. Role 0 opens with 4 and 3, the
  // other roles with 1. The first two rows have no chat client of their own (index -1) and go
  // straight on to 49.
  const Case cases[] = {
      {0, -1, 0, 0, "You are not in a game", {4, 3, -1, 49}},
      {1, -1, 0, 0, "You are hosting a game", {1, -1, 49}},
      {2, 0, 0, 0, "You are joined in a game", {1, -1, 24, 21, 18, -1, 49}},
      {0, 0, 1, 55, "You are not in a game", {4, 3, -1, 13, 19, -1, 30, 29, 7, -1, 49}},
      {0, 0, 16, 0, "You are not in a game", {4, 3, -1, 24, 21, 18, -1, 30, 29, -1, 49}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.size());
    gNetGame.role = c.role;
    gNetGame.chatClients[0].flags = c.flags;
    gNetGame.chatClients[0].profileId = c.profile;
    SMultiplayerNetServices s;
    // Being static, it can be read by a lambda without captures and stays valid for as long as the
    // service is installed.
    static int me;
    me = c.me;
    s.getMyChatClientIndex = [] { return me; };
    setMultiplayerNetServices(s);
    fillNetworkMenu();
    EXPECT_STREQ(gSelectedNick, "");
    EXPECT_STREQ(u.popupMenu.getText(), c.title);
    // This check is fatal because the loop below indexes the expected values by the menu's own
    // count.
    ASSERT_EQ(u.popupMenu.getCount(), int(c.values.size()));
    for (int i = 0; i < u.popupMenu.getCount(); ++i) EXPECT_EQ(u.popupMenu.getEntryValue(i), c.values[i]) << i;
  }
  gNetGame.role = 0;
  gNetGame.chatClients[0] = SNetChatClient{};
}

}  // namespace
