// The network texts a player sees come from the message table, and a
// translated format is used only when it asks for the same values.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/config/message_table.h"
#include "foundation/io/streams.h"
#include "net/net_game.h"
#include "net/net_master.h"
#include "net/net_presence.h"
#include "net/net_protocol.h"
#include "net/track_query.h"
#include "support/temp_dir.h"

namespace {

class NetTranslation : public ::testing::Test {
 protected:
  NetTranslation() : folder(temp.path()) {}
  ~NetTranslation() override { freeMessageFile(); }

  void load(const std::vector<SMessagePair>& pairs) {
    std::string file, error;
    ASSERT_TRUE(formatMessageFile(pairs, file, error)) << error;
    temp.write("msglist.txt", file);
    loadMessageFile(".\\msglist.txt");
  }

  static std::string botName() {
    CNetGame game;
    char name[32] = "";
    makeBotName(game, name, sizeof name);
    return name;
  }
  static std::string connectStatus() {
    CNetGame game;
    game.connectStep = 0;
    char status[128] = "", detail[128] = "";
    game.getConnectStatusText(status, sizeof status, detail, sizeof detail);
    return status;
  }
  static std::string presenceResult() {
    char text[128] = "";
    gameSpyResultText(1, text, sizeof text);
    return text;
  }
  static std::string trackQueryAnswer() {
    const std::string answer = "<html>not the service</html>\n";
    CInStreamMemory in;
    in.open(answer.data(), int32_t(answer.size()));
    STrackSearchResult results[1] = {};
    char status[128] = "";
    int first = 0, second = 0, count = 1;
    parseTrackQueryAnswer(&in, status, sizeof status, results, &first, &second, &count);
    return status;
  }

  TempDir temp;
  ScopedCurrentFolder folder;
};

struct STextCase {
  const char* what;
  std::function<std::string()> text;
  const char* expected;
};

TEST_F(NetTranslation, PlayerTextsComeFromTheMessageTable) {
  load({{"PC", "Ordinateur"},
        {"The modem is already dialed.", "Le modem est deja compose."},
        {"Unknown error (RAS code %d)", "Erreur inconnue (RAS %d)"},
        {"Connecting to Internet...", "Connexion a Internet..."},
        {"Blue", "Bleu"},
        {"Random", "Au hasard"},
        {"Out of memory", "Memoire epuisee"},
        {"BotRacer %d", "Robot %d"},
        {"received invalid response from server", "reponse invalide du serveur"}});
  const STextCase cases[] = {
      {"platform", [] { return std::string(platformDisplayName(1)); }, "Ordinateur"},
      {"dial-up error", [] { return std::string(rasErrorText(602)); }, "Le modem est deja compose."},
      {"dial-up error code", [] { return std::string(rasErrorText(999)); }, "Erreur inconnue (RAS 999)"},
      {"connecting", connectStatus, "Connexion a Internet..."},
      {"team", [] { return std::string(teamName(1)); }, "Bleu"},
      {"grid order", [] { return std::string(gridOrderName(2)); }, "Au hasard"},
      {"presence result", presenceResult, "Memoire epuisee"},
      {"computer player", botName, "Robot 1"},
      {"track search", trackQueryAnswer, "reponse invalide du serveur"},
  };
  for (const STextCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.text(), c.expected);
  }
}

// The lost link's own text is handed out as it stands, whatever the table.
TEST_F(NetTranslation, TheLostLinksTextIsNotTranslated) {
  load({{"Disconnected from Internet", "Deconnecte d'Internet"}});
  CNetGame game;
  game.linkState = 1;
  gDisconnectText[0] = 0;
  char message[128] = "";
  EXPECT_FALSE(checkInternetConnection(game, message, sizeof message));
  EXPECT_STREQ(message, "Disconnected from Internet");
}

// A translation that asks for more values than the text gives would read
// past them: the English format is used instead.
TEST_F(NetTranslation, AFormatWhoseTranslationAsksForOtherValuesStaysEnglish) {
  load({{"Unknown error (RAS code %d)", "Erreur %d %d"}, {"BotRacer %d", "Robot %d%d"}});
  const STextCase cases[] = {
      {"dial-up error code", [] { return std::string(rasErrorText(999)); }, "Unknown error (RAS code 999)"},
      {"computer player", botName, "BotRacer 1"},
  };
  for (const STextCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.text(), c.expected);
  }
}

// A translation whose number would stand past the end of the name (a wide
// field, or text that fills the name before it) would give every computer
// player the same name, and the search for a free one would never end: the
// English format names them instead.
TEST_F(NetTranslation, ABotNameTranslationThatPushesTheNumberOutStaysEnglish) {
  for (const char* translation : {"Robot %40d", "Robot %.40d", "Un robot de course tres rapide %d"}) {
    SCOPED_TRACE(translation);
    load({{"BotRacer %d", translation}});
    EXPECT_EQ(botName(), "BotRacer 1");
    CNetGame game;
    game.playerCount = 1;
    std::strcpy(game.players[0].state.name, "BotRacer 1");
    char name[32] = "";
    makeBotName(game, name, sizeof name);
    EXPECT_STREQ(name, "BotRacer 2");
  }
}

}  // namespace
