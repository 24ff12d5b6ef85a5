// The ignore list, the flood limit and the profanity filter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/net_chat_safety.h"
#include "net/net_game.h"
#include "net_test_support.h"

namespace {

class ChatSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearIgnoreList();
    clearChatFloodHistory();
    resetNetClock();
  }
  void TearDown() override {
    clearIgnoreList();
    clearChatFloodHistory();
  }
  // The network clock follows the held clock in steps of at most a second.
  void wait(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 1.0) {
      clock.addSeconds(seconds - t < 1.0 ? seconds - t : 1.0);
      updateNetClock();
    }
  }
  nettest::HeldClock clock;
};

}  // namespace

TEST_F(ChatSafetyTest, TheIgnoreListKeepsTheMostRecentlyUsedNicks) {
  CNetGame& g = gNetGame;
  for (int i = 0; i < 100; ++i) g.setNickIgnored(("NICK" + std::to_string(i)).c_str(), true);
  EXPECT_EQ(gIgnoredCount, 100);
  EXPECT_STREQ(gIgnoredNicks[0], "NICK99");
  // Asking about the oldest makes it the newest, so the 101st forgets NICK1.
  EXPECT_TRUE(g.isNickIgnored("nick0"));
  EXPECT_STREQ(gIgnoredNicks[0], "nick0");
  g.setNickIgnored("NEWCOMER", true);
  EXPECT_EQ(gIgnoredCount, 100);
  EXPECT_TRUE(g.isNickIgnored("NICK0"));
  EXPECT_FALSE(g.isNickIgnored("NICK1"));
  EXPECT_TRUE(g.isNickIgnored("NICK2"));
  // Off for a nick not listed changes nothing; on for a listed one only its place.
  g.setNickIgnored("STRANGER", false);
  EXPECT_EQ(gIgnoredCount, 100);
  g.setNickIgnored("NICK50", true);
  EXPECT_EQ(gIgnoredCount, 100);
  EXPECT_STREQ(gIgnoredNicks[0], "NICK50");
  g.setNickIgnored("NICK50", false);
  EXPECT_EQ(gIgnoredCount, 99);
  EXPECT_FALSE(g.isNickIgnored("NICK50"));
  EXPECT_STREQ(gIgnoredNicks[0], "NICK2");
}

TEST_F(ChatSafetyTest, TheFloodLimitCountsLinesAndCharactersOverFourWindows) {
  CNetGame& g = gNetGame;
  // Two lines 0.4 s apart: the second is refused.
  recordChatLine(5);
  wait(0.4);
  EXPECT_TRUE(g.isChatFlooding());
  wait(0.1);
  EXPECT_FALSE(g.isChatFlooding());  // exactly 0.5 s old no longer counts
  clearChatFloodHistory();
  // Short lines a second apart: four within 5 s, the fifth refused.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(g.isChatFlooding()) << i;
    recordChatLine(3);
    wait(1.0);
  }
  EXPECT_TRUE(g.isChatFlooding());
  clearChatFloodHistory();
  // Three lines of 15 characters within 5 s: 45 characters refuse the fourth.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(g.isChatFlooding()) << i;
    recordChatLine(15);
    wait(1.0);
  }
  EXPECT_TRUE(g.isChatFlooding());
  clearChatFloodHistory();
  // Six lines 1.5 s apart: more than 5 within 10 s.
  for (int i = 0; i < 6; ++i) {
    recordChatLine(1);
    wait(1.5);
  }
  EXPECT_TRUE(g.isChatFlooding());
  clearChatFloodHistory();
  // 260 characters within 20 s, lines 6 s apart: the last pass refuses.
  for (int i = 0; i < 3; ++i) {
    recordChatLine(90);
    wait(6.0);
  }
  EXPECT_TRUE(g.isChatFlooding());
  // A line 31 s old no longer counts.
  wait(31.0);
  EXPECT_FALSE(g.isChatFlooding());
}

TEST(ProfanityHash, FollowsTheShiftAndMaskRule) {
  struct Case {
    const char* text;
    int hash;
  };
  // Worked out from the rule: h = h*16 + c; the top four bits, when set, are
  // folded back with a signed shift by 24 and cleared; the result mod 100.
  const Case cases[] = {
      {"", 0}, {"a", 97}, {"ab", 50}, {"ABC", 99}, {"abc", 99},
      // Long enough for bit 31 to be set: the signed shift matters.
      {"crankshaft", 96}, {"zzzzzzzzzz", 94}, {"suspension", 70}, {"differential", 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(profanityHash(c.text), c.hash);
  }
}

TEST(ProfanityFilter, ReplacesListedWordsInAnyCaseAndCutsLongOnes) {
  buildProfanityTable();
  EXPECT_TRUE(isProfaneWord("shit"));
  EXPECT_TRUE(isProfaneWord("SHIT"));
  EXPECT_TRUE(isProfaneWord("Bastard"));
  EXPECT_FALSE(isProfaneWord("truck"));
  EXPECT_FALSE(isProfaneWord("shi"));
  char word[64] = "BASTARD";
  censorWord(word);
  EXPECT_STREQ(word, "#!#@&!%");
  char clean[64] = "mudflap";
  censorWord(clean);
  EXPECT_STREQ(clean, "mudflap");
  // A longer word is caught only when its own bucket holds a prefix of it.
  std::string longWord;
  for (int i = 0; i < 100000 && longWord.empty(); ++i) {
    std::string candidate = "shit" + std::to_string(i) + std::string(40, 'x');
    candidate.resize(40);
    if (isProfaneWord(candidate.c_str())) longWord = candidate;
  }
  ASSERT_EQ(longWord.size(), 40u);
  char buffer[64];
  std::strcpy(buffer, longWord.c_str());
  censorWord(buffer);
  EXPECT_STREQ(buffer, kProfanityReplacement);
  EXPECT_EQ(std::strlen(buffer), 32u);
}
