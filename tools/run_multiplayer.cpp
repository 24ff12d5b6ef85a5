// Runs the multiplayer front end on an install folder and plays a script
// at it: keys, typed text and clicks are posted as the window's own
// messages, and the script waits for the front end to reach a state (a
// screen, a popup, a message on the list) with a time-out that fails the
// run. It prints a transcript of the screens shown, the messages posted and
// the popups opened, and writes the frames the script asks for as pictures
// (".tga" or ".tif"). LAN broadcasts stay on this machine (loopback) unless
// --real-lan is given. The front end's frames are paced to 60 a second, as a
// display would pace them, and the time-out is counted in seconds of the
// real clock from the start of each command.
//
// Script lines (one command a line; "#" starts a comment):
//   key <esc|enter|up|down|home|end|tab|f1|space|<scan code>> [ctrl]
//   text <characters>        typed characters (the rest of the line); a help or tutorial window
//                            open at that moment (one can open late, when a join completes) is
//                            closed first, so that the line never goes into it
//   click <x> <y>            a left click at the window position
//   tab <label>              a left click on the tab bar's tab of that label ("Chat", "Race", "GSpy",
//                            "File"), once the bar shows it enabled
//   wait screen <n>          the current screen becomes n
//   wait popup <text>        a popup (menu, text entry or game room panel menu) shows a title containing the text
//   wait message <text>      a message containing the text is posted
//   wait page <n>            the game room's command panel shows page n and takes keys (no popup or help
//                            window over it): a button that changes the page acts after its press flash
//   wait line <text>         the transcript prints a line equal to the text (from the frame in which the
//                            command before ended on)
//   wait frames <n>          n frames pass
//   wait games <n>           the game list shows at least n games
//   wait players <n>         the game has at least n players
//   wait servers <n>         at least n chat servers have answered
//   wait rooms <n>           the room list shows at least n rooms (F5 asks again every 2 s while waiting)
//   wait users <n>           the chat room's user list shows at least n users
//   wait matches <n>         the track search's result list shows at least n matches
//   wait chat                the chat takes a line: the flood limit (which counts the lines
//                            announced here too, such as a player joining) does not hold it back
//   wait transfer            a track transfer that ended since the run began (or since the last such
//                            wait) ended complete; one that ended otherwise fails the run
//   picture <file>           writes the next frame
//   dismiss                  closes the help or tutorial window when one is open
// Without --script it plays the default run: the LAN/Internet choice, the
// LAN row to the game list, Esc there and "Yes" to leave multiplayer, with
// pictures into --frames when given. On the game list the transcript gives
// the number of games whenever it changes ("games <n>"); in the game room the
// players whenever they or their readiness change ("players: <name>
// [(ready)], ..."); on the race statistics each results row once
// ("result <place> <name> <laps> <total> <fast> <average>", "-" for no place);
// in a chat room, the user list's header and names ("users \"<header>\": <name>, <name>");
// the track search's result list once it has its page ("matches <n> of <total> from <first>", then
// "match <number> \"<name>\" <file>" for each); each track transfer
// whenever its state or progress changes ("transfer \"<file>\" state <n>
// <bytes>/<size>") and how each one ended ("transfer ended: state <n>").
// A race the game starts is driven by the computer for this machine's
// player, paced to the real clock so that two machines race alike; it
// prints "race started" and "race ended", and between them "race clock
// started" when the start countdown ends, each race message with the real
// seconds since then ("race message \"<text>\" at <s>"), whom the camera
// follows two seconds into the race ("race view: camera on vehicle <slot>,
// own vehicle <slot>"; with --frames the window's frame of that moment goes
// to "race<n>_<driver>.tga") and this machine's truck at its finish ("race
// own finish: race time <s>, real time <s>"). --race-stall <after>,<seconds>
// makes one frame of each race, that many real seconds after its start,
// last that long, as a machine under load would.
//
// --broadcast-port sends the LAN broadcasts (the game search) to another
// port than the install's lanPortNumber: two installs on one machine each
// listen on their own port and search the other's.
//
//   run_multiplayer <game folder> [--script <file>] [--frames <folder>] [--renderer none|software|fwrgl]
//                   [--timeout <seconds>] [--real-lan] [--broadcast-port <port>]
//                   [--race-stall <after>,<seconds>]
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/level_view.h"
#include "app/tool_startup.h"
#include "foundation/config/ini_file.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_game.h"
#include "multiplayer/multiplayer_ui.h"
#include "net/net_game.h"
#include "net/track_transfer.h"
#include "platform/platform.h"
#include "race/game_frame.h"
#include "race/game_message.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "render/mini3d.h"
#include "scene/view.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/situation.h"
#include "ui/desktop.h"
#include "tool_clock.h"
#include "tool_options.h"

namespace {

const char* const kDefaultScript =
    "wait screen 4\n"
    "dismiss\n"
    "picture multiplayer.tga\n"
    "key down\n"
    "key enter\n"
    "wait screen 23\n"
    "picture game_list.tga\n"
    "key esc\n"
    "wait popup Exit multiplayer?\n"
    "picture exit_question.tga\n"
    "key enter\n";

struct SCommand {
  std::string verb, what, text;
  int number = 0, second = 0;
  bool ctrl = false;
  int line = 0;
};

std::vector<SCommand> gScript;
size_t gNext = 0;
int gFrame = 0;
int gWaitStart = 0;
double gTimeoutSeconds = 20.0;
std::string gFramesFolder;
std::string gFailure;
std::string gPendingPicture;
// The transcript's memory of what it has shown.
int gShownScreen = -1;
bool gPopupShown = false;
bool gPanelPopupShown = false;
int gPanelPageShown = -1, gPanelButtonShown = -1;
int gGamesShown = -1;
bool gEntryShown = false;
bool gHelpShown = false;
int gMessagesSeen = 0;
std::vector<int32_t> gTransferEndsSeen;  // ids of the history records already reported
std::vector<std::string> gTransfersShown;
std::vector<int32_t> gTransferEndsBefore;  // the history's ids when the last transfer wait ended
std::string gPlayersShown;
bool gResultsShown = false;
// Every line of the transcript, and where the lines a "wait line" looks at begin.
std::vector<std::string> gTranscript;
size_t gTranscriptMark = 0;

// One line of the transcript (printed with its line feed and kept).
__attribute__((format(printf, 1, 2))) void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = formatStringV(format, args);
  va_end(args);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  gTranscript.push_back(std::move(line));
}

int keyCode(const std::string& name) {
  static const struct {
    const char* name;
    int code;
  } kKeys[] = {{"esc", 1}, {"enter", 28}, {"tab", 15}, {"space", 57}, {"f1", 59},
               {"up", 72 | 0x100}, {"down", 80 | 0x100}, {"home", 71 | 0x100}, {"end", 79 | 0x100},
               {"left", 75 | 0x100}, {"right", 77 | 0x100}};
  for (const auto& k : kKeys)
    if (name == k.name) return k.code;
  char* end = nullptr;
  const long n = std::strtol(name.c_str(), &end, 10);
  return end && *end == 0 && n > 0 && n < 256 ? int(n) : -1;
}

void post(uint32_t message, uintptr_t first, intptr_t second) { plat::postMessage(gMainWindow, message, first, second); }
intptr_t keyParam(int key) { return intptr_t(1 | (key & 0xFF) << 16 | (key & 0x100 ? 1 << 24 : 0)); }
void pressKey(int key) {
  post(plat::kMsgKeyDown, 0, keyParam(key));
  post(plat::kMsgKeyUp, 0, keyParam(key) | intptr_t(3) << 30);
}

bool readScript(const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos && line.rfind("text", 0) != 0 && line.rfind("wait", 0) != 0) line.erase(hash);
    std::istringstream words(line);
    SCommand c;
    c.line = number;
    if (!(words >> c.verb)) continue;
    auto rest = [&]() {
      std::string r;
      std::getline(words, r);
      const size_t start = r.find_first_not_of(' ');
      return start == std::string::npos ? std::string() : r.substr(start);
    };
    bool ok = true;
    if (c.verb == "key") {
      std::string name, modifier;
      ok = bool(words >> name) && (c.number = keyCode(name)) > 0;
      if (words >> modifier) c.ctrl = modifier == "ctrl", ok = ok && c.ctrl;
    } else if (c.verb == "text") {
      c.text = rest();
    } else if (c.verb == "click") {
      ok = bool(words >> c.number >> c.second);
    } else if (c.verb == "tab") {
      c.text = rest();
      ok = !c.text.empty();
    } else if (c.verb == "wait") {
      ok = bool(words >> c.what);
      if (c.what == "screen" || c.what == "frames" || c.what == "games" || c.what == "players" || c.what == "servers" ||
          c.what == "rooms" || c.what == "users" || c.what == "matches" || c.what == "page")
        ok = ok && bool(words >> c.number);
      else if (c.what == "popup" || c.what == "message" || c.what == "line")
        c.text = rest(), ok = ok && !c.text.empty();
      else if (c.what == "transfer" || c.what == "chat")
        ok = ok && rest().empty();
      else
        ok = false;
    } else if (c.verb == "picture") {
      c.text = rest();
      ok = !c.text.empty();
    } else if (c.verb == "dismiss") {
    } else {
      ok = false;
    }
    if (!ok) {
      error = "script line " + std::to_string(number) + " is not understood: " + line;
      return false;
    }
    gScript.push_back(c);
  }
  return true;
}

// The games the game list shows (its two rows of its own aside); -1 elsewhere.
int gameListGames() {
  const CMultiplayerUI* ui = gMultiUI;
  if (!ui || ui->currentScreen != kScreenGameList || ui->gameList.rowCount < 2) return -1;
  return ui->gameList.rowCount - 2;
}

// The game's players and their readiness as one line.
std::string playersLine() {
  std::string line = "players:";
  for (int i = 0; i < gNetGame.playerCount && i < kMaxNetPlayers; ++i) {
    const SNetPlayerState& p = gNetGame.players[i].state;
    line += i ? ", " : " ";
    line.append(p.name, strnlen(p.name, sizeof p.name));
    const bool mine = p.connection == gNetGame.myConnection && !p.isBot;
    if (mine ? gNetGame.isPlayerReady(p.localIndex) : p.ready != 0) line += " (ready)";
    if (p.problems) line += " (problems " + std::to_string(int(p.problems)) + ")";
    if (p.connection < gNetGame.connectionCount && gNetGame.connections[p.connection].trackStatus)
      line += " (track " + std::to_string(int(gNetGame.connections[p.connection].trackStatus)) + ")";
  }
  return line;
}

// The statistics screen's results rows, once each time the screen is shown.
void writeResults(const CMultiplayerUI& ui) {
  if (ui.currentScreen != kScreenStatistics) {
    gResultsShown = false;
    return;
  }
  if (gResultsShown) return;
  gResultsShown = true;
  int order[kMaxDrivers];
  const int rows = statisticsResultOrder(order, kMaxDrivers);
  say("results %d", rows);
  for (int r = 0; r < rows; ++r) {
    SStatisticsResultRow row;
    describeResultRow(order[r], false, row);
    say("result %s %s %s %s %s %s", row.place[0] ? row.place : "-", row.name, row.laps, row.total, row.fast,
        row.average);
  }
}
// The chat servers that answered a ping.
int answeredChatServers() {
  int n = 0;
  for (int i = 0; i < gNetGame.chatServerCount && i < kMaxChatServers; ++i)
    if (gNetGame.chatServers[i].publicAddress.port != 0) ++n;
  return n;
}

// The rooms the room list shows; -1 elsewhere.
int chatRoomsShown() {
  const CMultiplayerUI* ui = gMultiUI;
  if (!ui || ui->currentScreen != kScreenChatRooms) return -1;
  return ui->chatRooms.rowCount - 2;
}

// The users the chat room's list shows; -1 elsewhere.
int chatUsersShown() {
  const CMultiplayerUI* ui = gMultiUI;
  if (!ui || ui->currentScreen != kScreenChatRoom) return -1;
  int n = 0;
  const CClientListPane& list = ui->chatRoom.userList;
  for (int i = 0; i < list.rowCount; ++i)
    if (list.rows[i].kind == 1) ++n;
  return n;
}

// The chat room's user list as one line: its header and the users' names.
std::string chatUsersLine() {
  const CMultiplayerUI* ui = gMultiUI;
  if (!ui || ui->currentScreen != kScreenChatRoom) return "";
  const CClientListPane& list = ui->chatRoom.userList;
  char header[128];
  std::snprintf(header, sizeof header, "%d players,  %d games", list.playerCount, list.gameCount);
  std::string line = std::string("users \"") + header + "\":";
  bool first = true;
  for (int i = 0; i < list.rowCount; ++i) {
    if (list.rows[i].kind != 1 || list.rows[i].user < 0 || list.rows[i].user >= gNetGame.chatClientCount) continue;
    const SNetChatClient& c = gNetGame.chatClients[list.rows[i].user];
    line += first ? " " : ", ";
    line.append(c.name, strnlen(c.name, sizeof c.name));
    first = false;
  }
  return line;
}
std::string gUsersShown;

// The matches the track search's result list shows; -1 elsewhere or while it waits.
int searchMatchesShown() {
  const CMultiplayerUI* ui = gMultiUI;
  if (!ui || ui->currentScreen != 26 || ui->trackResults.busy) return -1;
  return ui->trackResults.resultCount;
}

// The result list's page, once each time it arrives.
std::string gMatchesShown;
void writeMatches() {
  const CMultiplayerUI* ui = gMultiUI;
  if (searchMatchesShown() < 0) {
    gMatchesShown.clear();
    return;
  }
  const CTrackQueryResultsScreen& list = ui->trackResults;
  char line[128];
  std::snprintf(line, sizeof line, "matches %d of %d from %d", int(list.resultCount), int(list.totalMatches),
                int(list.firstResult));
  if (gMatchesShown == line) return;
  gMatchesShown = line;
  say("%s", line);
  for (int i = 0; i < list.resultCount && i < kTrackQueryPageMax; ++i) {
    const STrackSearchResult& m = list.results[i];
    say("match %d \"%.*s\" %.*s", int(list.firstResult) + i + 1, int(sizeof m.name), m.name, int(sizeof m.fileName),
        m.fileName);
  }
}

// The tab bar's tab of a label while the bar shows it enabled; -1 otherwise.
int clickableTab(const std::string& label) {
  const CMultiplayerUI* ui = gMultiUI;
  if (!ui || !ui->tabBar.visible) return -1;
  for (int i = 0; i < 4; ++i)
    if (ui->tabBar.tabs[i].enabled && label == ui->tabBar.tabs[i].label) return i;
  return -1;
}

// The transfers of the table and the ends of the history, each change once.
void writeTransfers() {
  std::vector<std::string> shown;
  for (int i = 0; i < gNetGame.getTrackTransferCount(); ++i) {
    STrackTransferInfo t;
    if (!gNetGame.getTrackTransferInfo(i, t)) continue;
    char line[160];
    std::snprintf(line, sizeof line, "transfer \"%.*s\" state %d %d/%d", int(sizeof t.fileName), t.fileName,
                  int(t.state), int(t.received), int(t.size));
    shown.push_back(line);
    if (std::find(gTransfersShown.begin(), gTransfersShown.end(), line) == gTransfersShown.end()) say("%s", line);
  }
  gTransfersShown = shown;
  for (int i = 0; i < trackTransferHistoryCount(); ++i) {
    const STrackTransferHistory* end = trackTransferHistoryAt(i);
    if (!end || std::find(gTransferEndsSeen.begin(), gTransferEndsSeen.end(), end->id) != gTransferEndsSeen.end())
      continue;
    gTransferEndsSeen.push_back(end->id);
    say("transfer ended: state %d", int(end->state));
  }
}

// The ids of the history's records.
std::vector<int32_t> transferEnds() {
  std::vector<int32_t> ids;
  for (int i = 0; i < trackTransferHistoryCount(); ++i)
    if (const STrackTransferHistory* end = trackTransferHistoryAt(i)) ids.push_back(end->id);
  return ids;
}

// A transfer that ended since the last transfer wait: 1 complete, -1 otherwise, 0 none yet.
int transferEndedSinceWait() {
  for (int i = 0; i < trackTransferHistoryCount(); ++i) {
    const STrackTransferHistory* end = trackTransferHistoryAt(i);
    if (!end || std::find(gTransferEndsBefore.begin(), gTransferEndsBefore.end(), end->id) != gTransferEndsBefore.end())
      continue;
    return end->state == kTransferDone ? 1 : -1;
  }
  return 0;
}

// Prints what changed since the last frame.
void writeTranscript() {
  CMultiplayerUI* ui = gMultiUI;
  if (!ui) return;
  if (ui->currentScreen != gShownScreen) {
    gShownScreen = ui->currentScreen;
    say("screen %d \"%s\"", gShownScreen, ui->title);
  }
  const int games = gameListGames();
  if (games != gGamesShown && games >= 0) say("games %d", games);
  gGamesShown = games;
  if (ui->currentScreen == kScreenGameRoom && gNetGame.role != 0) {
    const CMultiplayerPlayerBar& panel = ui->lobby.panels[0];
    if (panel.page != gPanelPageShown || panel.selectedButton != gPanelButtonShown)
      say("panel page %d button %d", panel.page, panel.selectedButton);
    gPanelPageShown = panel.page;
    gPanelButtonShown = panel.selectedButton;
    const std::string players = playersLine();
    if (players != gPlayersShown) say("%s", players.c_str());
    gPlayersShown = players;
  } else {
    gPlayersShown.clear();
  }
  writeResults(*ui);
  const std::string users = chatUsersLine();
  if (users != gUsersShown && !users.empty()) say("%s", users.c_str());
  gUsersShown = users;
  writeMatches();
  writeTransfers();
  const int count = gGameMessages.getCount();
  if (count < gMessagesSeen) gMessagesSeen = 0;
  for (int i = gMessagesSeen; i < count; ++i) say("message \"%s\"", gGameMessages.getMessage(i)->text);
  gMessagesSeen = count;
  const bool popup = ui->popupMenu.visible != 0;
  if (popup && !gPopupShown) {
    std::string line = formatString("popup \"%s\":", ui->popupMenu.getText());
    for (int i = 0; i < ui->popupMenu.getCount(); ++i)
      if (ui->popupMenu.getEntryValue(i) != kPopupSeparator)
        line += formatString(" [%s]", ui->popupMenu.getEntryText(i));
    say("%s", line.c_str());
  }
  gPopupShown = popup;
  const bool panelPopup = ui->lobbyPopupA.visible != 0;
  if (panelPopup && !gPanelPopupShown) {
    std::string line = formatString("panel popup \"%s\":", ui->lobbyPopupA.getText());
    for (int i = 0; i < ui->lobbyPopupA.getCount(); ++i) line += formatString(" [%s]", ui->lobbyPopupA.getEntryText(i));
    say("%s", line.c_str());
  }
  gPanelPopupShown = panelPopup;
  const bool entry = ui->textEntry.visible != 0;
  if (entry && !gEntryShown) say("entry \"%s\" kind %d", ui->textEntry.getText(), ui->textEntryKind);
  gEntryShown = entry;
  const bool help = ui->helpWindow.visible != 0;
  if (help && !gHelpShown) say("help window");
  gHelpShown = help;
}

bool messagePosted(const std::string& text) {
  for (int i = 0; i < gGameMessages.getCount(); ++i)
    if (std::strstr(gGameMessages.getMessage(i)->text, text.c_str())) return true;
  return false;
}

bool popupShows(const std::string& text) {
  const CMultiplayerUI* ui = gMultiUI;
  if (!ui) return false;
  for (const CPopupMenu3D* panel : {&ui->lobbyPopupA, &ui->lobbyPopupB})
    if (panel->visible && std::strstr(panel->getText(), text.c_str())) return true;
  return (ui->popupMenu.visible && std::strstr(ui->popupMenu.getText(), text.c_str())) ||
         (ui->textEntry.visible && std::strstr(ui->textEntry.getText(), text.c_str()));
}

void savePicture(const std::string& name) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  std::string error;
  const std::string path = gFramesFolder.empty() ? name : gFramesFolder + "/" + name;
  if (!readLevelViewFrame(pixels, width, height))
    error = "cannot read the frame back";
  else if (saveLevelViewFrame(path.c_str(), pixels, width, height, error))
    say("picture %s", path.c_str());
  if (!error.empty()) std::fprintf(stderr, "run_multiplayer: %s: %s\n", path.c_str(), error.c_str());
}

void fail(const std::string& why) {
  if (gFailure.empty()) gFailure = why;
  gQuitRequested = 1;
}

// The game room's command panel shows the page and takes keys: no popup or
// help window is over it and none of its buttons is in its press flash.
bool panelTakesKeys(int page) {
  const CMultiplayerUI* ui = gMultiUI;
  if (!ui || ui->currentScreen != kScreenGameRoom || ui->lobby.panels[0].page != page) return false;
  if (getModalComponent() != &gDesktop) return false;
  for (const CButton3D& button : ui->lobby.panels[0].buttons)
    if (button.flash > 0.0f) return false;
  return true;
}

// A line equal to the text printed since the frame in which the command before ended.
bool linePrinted(const std::string& text) {
  for (size_t i = gTranscriptMark; i < gTranscript.size(); ++i)
    if (gTranscript[i] == text) return true;
  return false;
}

// The front end's frames come at most 60 a second, as a display paces them.
void paceFrame() {
  static double due = 0.0;
  const double now = realSeconds();
  if (now < due) plat::sleepMilliseconds(uint32_t((due - now) * 1000.0));
  due = std::max(due + 1.0 / 60.0, realSeconds());
}

// The command in hand began then (seconds of the real clock); the transcript
// lines of that frame on count for it.
double gCommandStart = 0.0;
size_t gFrameTranscriptStart = 0;
void commandEnded() {
  ++gNext;
  gWaitStart = gFrame;
  gCommandStart = realSeconds();
  gTranscriptMark = gFrameTranscriptStart;
}
bool timedOut() { return realSeconds() - gCommandStart > gTimeoutSeconds; }

// Once a frame: the transcript, then the script's next commands.
void scriptFrame() {
  paceFrame();
  ++gFrame;
  gFrameTranscriptStart = gTranscript.size();
  writeTranscript();
  if (!gPendingPicture.empty() && gFramesFolder != "-") {
    savePicture(gPendingPicture);
    gPendingPicture.clear();
  }
  while (gNext < gScript.size()) {
    const SCommand& c = gScript[gNext];
    if (c.verb == "dismiss" || c.verb == "text") {
      // Esc once, then wait for the window to close; a line is typed once it has.
      static size_t pressedFor = size_t(-1);
      if (gMultiUI && gMultiUI->helpWindow.visible) {
        if (pressedFor != gNext) pressKey(1), pressedFor = gNext;
        if (timedOut()) fail("the help window did not close");
        return;
      }
      if (c.verb == "dismiss") {
        commandEnded();
        continue;
      }
    }
    if (c.verb == "wait") {
      bool done = false;
      if (c.what == "screen") done = gMultiUI && gMultiUI->currentScreen == c.number;
      if (c.what == "popup") done = popupShows(c.text);
      if (c.what == "message") done = messagePosted(c.text);
      if (c.what == "page") done = panelTakesKeys(c.number);
      if (c.what == "line") done = linePrinted(c.text);
      if (c.what == "frames") done = gFrame - gWaitStart >= c.number;
      if (c.what == "games") done = gameListGames() >= c.number;
      if (c.what == "players") done = gNetGame.role != 0 && gNetGame.playerCount >= c.number;
      if (c.what == "chat") done = !gNetGame.isChatFlooding();
      if (c.what == "servers") done = answeredChatServers() >= c.number;
      if (c.what == "users") done = chatUsersShown() >= c.number;
      if (c.what == "matches") done = searchMatchesShown() >= c.number;
      if (c.what == "transfer") {
        const int ended = transferEndedSinceWait();
        if (ended < 0) {
          fail("a track transfer ended incomplete at script line " + std::to_string(c.line));
          return;
        }
        done = ended > 0;
        if (done) gTransferEndsBefore = transferEnds();
      }
      if (c.what == "rooms") {
        done = chatRoomsShown() >= c.number;
        // F5 asks for the list again every 2 s.
        static double askedAt = 0.0;
        if (askedAt < gCommandStart) askedAt = gCommandStart;
        if (!done && chatRoomsShown() >= 0 && realSeconds() - askedAt > 2.0) {
          pressKey(63);
          askedAt = realSeconds();
        }
      }
      if (!done) {
        if (timedOut())
          fail("timed out at script line " + std::to_string(c.line) + " waiting for " + c.what + " " +
               (c.text.empty() ? std::to_string(c.number) : c.text));
        return;
      }
      commandEnded();
      continue;
    }
    if (c.verb == "tab") {
      const int tab = clickableTab(c.text);
      if (tab < 0) {
        if (timedOut()) fail("timed out at script line " + std::to_string(c.line) + " waiting for the tab " + c.text);
        return;
      }
      const CTabBar& bar = gMultiUI->tabBar;
      const float f = CMini3D::resolutionFactor > 0.0f ? CMini3D::resolutionFactor : 1.0f;
      int sx = 0, sy = 0;
      bar.localToScreen(sx, sy);
      const int x = (bar.tabs[tab].left + bar.tabs[tab].right) / 2;  // the spans are screen x
      const int y = sy + bar.height / 3;
      const intptr_t at = intptr_t(uint32_t(y * f) << 16 | uint32_t(x * f));
      post(plat::kMsgMouseMove, 0, at);
      post(plat::kMsgLButtonDown, 0, at);
      post(plat::kMsgLButtonUp, 0, at);
    } else if (c.verb == "key") {
      if (c.ctrl) post(plat::kMsgKeyDown, 0, keyParam(29));
      pressKey(c.number);
      if (c.ctrl) post(plat::kMsgKeyUp, 0, keyParam(29) | intptr_t(3) << 30);
    } else if (c.verb == "text") {
      for (char ch : c.text) post(plat::kMsgChar, uintptr_t(uint8_t(ch)), 1);
    } else if (c.verb == "click") {
      const intptr_t at = intptr_t(uint32_t(c.second) << 16 | uint32_t(c.number));
      post(plat::kMsgMouseMove, 0, at);
      post(plat::kMsgLButtonDown, 0, at);
      post(plat::kMsgLButtonUp, 0, at);
    } else if (c.verb == "picture") {
      gPendingPicture = c.text;
    }
    commandEnded();
    // Input goes one command a frame, so that each is answered before the next.
    return;
  }
  // The script is over: the front end must leave before the time-out.
  if (timedOut()) fail("the script ended but the front end did not leave");
}

// ---- the race: the computer drives this machine's player, on the real clock

double gNextRaceFrame = 0.0;
// --race-stall: how long after the start one frame of each race stalls, and for how long.
double gStallAfter = -1.0, gStallSeconds = 0.0;

// What the transcript tells of one race: the view once the race has run a
// while (and its picture), the race messages with the real seconds since the
// start, and this machine's truck at its finish.
struct SRaceReport {
  int number = 0;
  double startedAt = -1.0;  // the real clock when the race started, -1 before
  bool viewShown = false, stalled = false, finishShown = false;
  int messagesSeen = 0;
};
SRaceReport gRaceReport;

double raceClockSeconds() { return double(uint32_t(getTicks())) / double(kTicksPerSecond); }

int vehicleSlot(const CVehicle* v) {
  const ptrdiff_t slot = v ? v - gSituation.vehicles : -1;
  return slot >= 0 && slot < gSituation.vehicleCount ? int(slot) : -1;
}

// The frame of this moment of the race, drawn again without moving on, as this machine's window shows it.
void saveRacePicture() {
  const int32_t frameTime = gFrameTime;
  gFrameTime = 0;
  drawGameFrame(0.0f);
  gFrameTime = frameTime;
  // The driver's name in the file's name, in letters and digits only.
  std::string name = gPlayerVehicle ? gPlayerVehicle->driverName : "";
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  savePicture(formatString("race%d_%s.tga", gRaceReport.number, name.empty() ? "-" : name.c_str()));
}

void reportRaceFrame(double now) {
  SRaceReport& r = gRaceReport;
  if (r.startedAt < 0.0 && isRaceStarted()) {
    r.startedAt = now;
    say("race clock started");
  }
  const int count = gGameMessages.getCount();
  if (count < r.messagesSeen) r.messagesSeen = 0;
  for (int i = r.messagesSeen; i < count; ++i)
    say("race message \"%s\" at %.2f", gGameMessages.getMessage(i)->text, r.startedAt < 0.0 ? 0.0 : now - r.startedAt);
  r.messagesSeen = count;
  if (r.startedAt < 0.0) return;
  const double since = now - r.startedAt;
  // Two seconds into the race: whom the camera follows, and the window's picture.
  if (!r.viewShown && since >= 2.0) {
    r.viewShown = true;
    say("race view: camera on vehicle %d, own vehicle %d", vehicleSlot(gMainView.vehicle), vehicleSlot(gPlayerVehicle));
    if (gFramesFolder != "-") saveRacePicture();
  }
  if (!r.finishShown && gPlayerVehicle && gPlayerVehicle->finished) {
    r.finishShown = true;
    say("race own finish: race time %.3f, real time %.3f", double(gPlayerVehicle->totalracetime), since);
  }
  if (!r.stalled && gStallAfter >= 0.0 && since >= gStallAfter) {
    r.stalled = true;
    say("race stall %.2f s", gStallSeconds);
    plat::sleepMilliseconds(uint32_t(gStallSeconds * 1000.0));
  }
}

int32_t autopilotTicks() {
  if (gPlayerVehicle) {
    gPlayerVehicle->ap.autopilot = 1;
    gPlayerVehicle->ap.autoShift = 1;
  }
  double now = raceClockSeconds();
  reportRaceFrame(now);
  now = raceClockSeconds();
  if (now < gNextRaceFrame && gNextRaceFrame - now < 1.0) {
    plat::sleepMilliseconds(uint32_t((gNextRaceFrame - now) * 1000.0));
    now = raceClockSeconds();
  }
  gNextRaceFrame = (gNextRaceFrame > now ? gNextRaceFrame : now) + 1.0 / 60.0;
  return getTicks();
}

void runScriptedRace() {
  say("race started");
  gNextRaceFrame = 0.0;
  gRaceReport = SRaceReport{gRaceReport.number + 1};
  gRaceReport.messagesSeen = gGameMessages.getCount();
  setRaceTickSource(autopilotTicks);
  gRace.runSingleRace();
  setRaceTickSource(nullptr);
  say("race ended (%s)", gRaceEndCode == kRaceFinished ? "finished" : "not finished");
  // The race has its own end: the command waiting through it times out on the front end's time only.
  gCommandStart = realSeconds();
}

int toolFailure(const std::string& why) {
  std::fprintf(stderr, "run_multiplayer: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> arguments;
  const char *scriptText = nullptr, *framesText = nullptr, *rendererText = nullptr, *timeoutText = nullptr,
             *broadcastText = nullptr, *stallText = nullptr;
  bool realLan = false;
  const int refused = readToolArguments(
      argc, argv, "run_multiplayer",
      "usage: run_multiplayer <game folder> [--script <file>] [--frames <folder>] [--renderer none|software|fwrgl]\n"
      "                       [--timeout <seconds>] [--real-lan] [--broadcast-port <port>]\n"
      "                       [--race-stall <after>,<seconds>]\n"
      "Runs the multiplayer front end and plays the script at it (see the tool's source for the commands).\n",
      {{"--script", &scriptText}, {"--frames", &framesText}, {"--renderer", &rendererText}, {"--timeout", &timeoutText},
       {"--real-lan", nullptr, &realLan}, {"--broadcast-port", &broadcastText}, {"--race-stall", &stallText}},
      arguments, 1, 1);
  if (refused >= 0) return refused;

  std::string script = kDefaultScript;
  if (scriptText) {
    std::ifstream in(scriptText);
    if (!in) return toolFailure(std::string("cannot read the script ") + scriptText);
    std::stringstream all;
    all << in.rdbuf();
    script = all.str();
  }
  std::string error;
  if (!readScript(script, error)) return toolFailure(error);
  double timeout = 20.0;
  if (timeoutText) {
    char* end = nullptr;
    timeout = std::strtod(timeoutText, &end);
    if (!end || *end || !(timeout > 0.0)) return toolFailure("--timeout must be a number of seconds above 0");
  }
  gTimeoutSeconds = timeout;
  long broadcastPort = 0;
  if (broadcastText) {
    char* end = nullptr;
    broadcastPort = std::strtol(broadcastText, &end, 10);
    if (!end || *end || broadcastPort < 1 || broadcastPort > 65535)
      return toolFailure("--broadcast-port must be a port number 1..65535");
  }

  if (stallText) {
    char* end = nullptr;
    gStallAfter = std::strtod(stallText, &end);
    if (end && *end == ',') gStallSeconds = std::strtod(end + 1, &end);
    if (!end || *end || !(gStallAfter >= 0.0 && gStallAfter < 3600.0) || !(gStallSeconds > 0.0 && gStallSeconds <= 60.0))
      return toolFailure("--race-stall must be <seconds after the start>,<seconds up to 60>");
  }

  SToolStartup startup;
  startup.renderer = EToolRenderer::kNone;
  if (rendererText && std::strcmp(rendererText, "software") == 0) {
    startup.renderer = EToolRenderer::kSoftware;
  } else if (rendererText && std::strcmp(rendererText, "fwrgl") == 0) {
    startup.renderer = EToolRenderer::kDriver;
    startup.driver = "fwrgl.dll";
  } else if (rendererText && std::strcmp(rendererText, "none") != 0) {
    return toolFailure("--renderer must be none, software or fwrgl");
  }
  if (framesText) {
    std::error_code ec;
    gFramesFolder = std::filesystem::absolute(framesText, ec).string();
    std::filesystem::create_directories(gFramesFolder, ec);
    if (ec) return toolFailure(std::string("cannot make ") + framesText);
    if (startup.renderer == EToolRenderer::kNone) startup.renderer = EToolRenderer::kSoftware;
  } else {
    gFramesFolder = "-";  // no pictures
  }

  if (!plat::setCurrentFolder(arguments[0])) return toolFailure(std::string("cannot enter ") + arguments[0]);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!startToolGame(startup, error)) {
    shutdownToolGame();
    return toolFailure(error);
  }
  initDesktop();
  {
    // The install's network keys (its lanPortNumber above all).
    CIniFile ini(".\\system\\stone.ini", "Network");
    gNetGame.readSettings(ini);
  }
  gNetGame.init();
  if (!realLan) gBroadcastAddr = IpAddr{{127, 0, 0, 1}};
  gBroadcastPort = uint16_t(broadcastPort);

  setMultiplayerFrameHook(scriptFrame);
  setMultiplayerRaceRunner(runScriptedRace);
  multiplayerGame();
  setMultiplayerRaceRunner(nullptr);
  setMultiplayerFrameHook(nullptr);
  gNetGame.shutdown();
  killDesktop();
  shutdownToolGame();
  if (!gFailure.empty()) return toolFailure(gFailure);
  if (gNext < gScript.size()) return toolFailure("the front end left before the script ended");
  std::printf("left multiplayer after %d frames\n", gFrame);
  return 0;
}
