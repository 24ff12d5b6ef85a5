/*
 * Keeps one menu at a time as global state: a mode, a title, a subtitle and a list of text lines
 * with a selected index. triggerInGameMenu resets that state and refills it for a mode. Each frame
 * processInGameMenus turns keys into a moved selection, a map pan or a call to choose, which acts
 * on the line and usually opens another mode or closes the menu. drawInGameMenu only reads the
 * texts, apart from advancing the chat cursor's clock. Since opening a mode wipes lines and
 * selection, anything needed from the old page must be read first and any preselection set
 * afterwards.
 */
#include "race/game_menus.h"

#include <algorithm>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "race/game_message.h"
#include "race/in_play.h"
#include "race/key_bindings.h"
#include "race/mission.h"
#include "race/overlay.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "scene/mirror.h"
#include "scene/view.h"
#include "sound/sound.h"
#include "ui/bit_font.h"
#include "ui/fonts.h"
#include "ui/key_state.h"
#include "ui/component.h"

int32_t gInGameMenuOwner = -1;
// At most one flag is 1. triggerInGameMenu leaves them alone, so the last chosen slot is
// remembered while the menu closes and opens again.
int32_t gMenuViewSlotFlags[3] = {};
char gInGameMenuTitle[kMenuTitleSize] = {};
char gInGameMenuSubtitle[kMenuTitleSize] = {};
char gInGameMenuLines[kMaxMenuLines][kMenuLineSize] = {};
int32_t gInGameMenuLineCount = 0;
int32_t gInGameMenuSelection = 0;
int32_t gKickList[kMaxKickList] = {};
int32_t gKickCount = 0;
int32_t gMenuColumnFocus = 0;
float gMapPanX = 0.0f, gMapPanY = 0.0f, gMapZoom = 2.0f;
int32_t gMenuPageScroll = 0;

namespace {

// Scan codes the menus read besides the arrows and Enter.
constexpr int kKeyEquals = 0x0D, kKeyMinus = 0x0C;
// Typed characters of the chat line.
constexpr int kBackspace = 8, kReturn = 13, kEscapeChar = 27;
// Added to or taken from a pan or the zoom for each key press: from the opening zoom of 2.0, 25
// presses of minus reach 1.0.
constexpr float kMapStep = 0.04f;
constexpr int32_t kCursorBlink = 21845;  // a third of a second of frame time
// The top byte is the opacity: 0xC8 is 200 of 255, so the race stays faintly visible through the
// black box and the grey bar.
constexpr uint32_t kBoxColour = 0xC8000000u, kBarColour = 0xC8808080u;
constexpr float kBoxDepth = 1.09f, kBarDepth = 1.08f;
constexpr float kMenuFontScale = 1.07f, kFontScale = 1.1f;
constexpr int kMenuTextColour = 255;

// The pause menu's items, in the order of its lines.
enum class EPauseItem : int8_t {
  kContourMap,
  kMissionInfo,
  kView1,
  kView2,
  kView3,
  kMirror,
  kOverlay,
  kFinder,
  kMap,
  kGauges,
  kDriverNames,
  kQuit,
};
// Runs parallel to gInGameMenuLines while the pause menu is open. Some items are left out
// depending on the race and settings, so a line number alone does not tell which item was chosen.
EPauseItem gPauseItems[kMaxMenuLines];

// Frame time gathered since the chat line opened; only its place within the blink cycle matters.
int32_t gCursorClock = 0;

// An owner of -1 means no particular player, and such a menu acts for local player 0.
int menuPlayer() { return gInGameMenuOwner > 0 ? gInGameMenuOwner : 0; }
// Guards the per-player settings of gRace: the menu's player must be one of the local players and
// some profile must exist. Without one, the menu shows default values and the choices that would
// change a profile do nothing.
bool hasProfile() { return gRace.localPlayerCount > menuPlayer() && gRace.profileCount > 0; }

// A line beyond the fourteenth is dropped without notice. The text must already be translated.
void addLine(const char* text) {
  if (gInGameMenuLineCount >= kMaxMenuLines) return;
  copyText(gInGameMenuLines[gInGameMenuLineCount++], kMenuLineSize, text);
}

// Only the label is translated here, so the caller passes a value that is ready to show.
void addLine(const char* label, const char* value) {
  char text[kMenuLineSize];
  formatText(text, sizeof text, "%s%s", translateMessage(label), value);
  addLine(text);
}

const char* onOff(int on) { return translateMessage(on ? "On" : "Off"); }

void addPauseItem(EPauseItem item, const char* label, const char* value = "") {
  // The same limit as in addLine, tested here too because gPauseItems is written first. That write
  // has to come before addLine, which moves the line count on.
  if (gInGameMenuLineCount >= kMaxMenuLines) return;
  gPauseItems[gInGameMenuLineCount] = item;
  addLine(label, value);
}

// With every optional item present the menu has 12 lines, which fits the limit of 14. A new item
// needs an entry in EPauseItem, a line here and a case in choosePauseItem.
void buildPauseMenu() {
  copyText(gInGameMenuTitle, sizeof gInGameMenuTitle, translateMessage("Game Paused"));
  const int p = menuPlayer();
  const bool profile = hasProfile();
  addPauseItem(EPauseItem::kContourMap, "Show Contour Map");
  if (gMissionManager.active) addPauseItem(EPauseItem::kMissionInfo, "Show Mission Info");
  static const char* const kViewLabels[3] = {"View 1 : ", "View 2 : ", "View 3 : "};
  static const EPauseItem kViewItems[3] = {EPauseItem::kView1, EPauseItem::kView2, EPauseItem::kView3};
  for (int s = 0; s < 3; ++s) {
    const int mode = profile ? gRace.getMyView(p, s) : 0;
    // A stored mode that isViewMode rejects leaves the label without a name.
    addPauseItem(kViewItems[s], kViewLabels[s], isViewMode(mode) ? getViewName(mode) : "");
  }
  if (rearViewFlag && bigVisFlag) addPauseItem(EPauseItem::kMirror, "Mirror : ", onOff(gMirror && gMirror->isEnabled(p)));
  if (!gRace.roaming) {
    addPauseItem(EPauseItem::kOverlay, "Overlay : ", onOff(profile && gRace.getMyOverlay(p)));
    addPauseItem(EPauseItem::kFinder, "Finder : ", onOff(profile && gRace.getMyFinder(p)));
  }
  addPauseItem(EPauseItem::kMap, "Map : ", onOff(profile && gRace.getMyMap(p)));
  const int dash = profile ? gRace.getMyDash(p) : 0;
  addPauseItem(EPauseItem::kGauges, "Gauges : ",
               translateMessage(dash == 0 ? "Off" : dash == 1 ? "Analog" : "Digital"));
  if (!gRace.roaming) addPauseItem(EPauseItem::kDriverNames, "Driver Names : ", onOff(gShowNames));
  addPauseItem(EPauseItem::kQuit, "Quit");
}

void buildKickMenu() {
  copyText(gInGameMenuTitle, sizeof gInGameMenuTitle, translateMessage("Kick player"));
  gKickCount = gNetGame.kickableConnections(gKickList, kMaxKickList);
  // The kick list holds 15 connections but a menu only 14 lines. The cut keeps entry k of
  // gKickList matched to line k, which choose relies on.
  gKickCount = std::min(gKickCount, kMaxMenuLines);
  for (int k = 0; k < gKickCount; ++k) {
    char names[kMenuLineSize] = "";
    // A line stands for a connection, not a player: if two players share one, both names appear on
    // it, joined by a comma, and both belong to the connection that is kicked.
    for (int i = 0; i < gNetGame.playerCount && i < kMaxNetPlayers; ++i) {
      const SNetPlayerState& s = gNetGame.players[i].state;
      if (s.connection != gKickList[k]) continue;
      char name[kNetNameSize + 1];
      copyText(name, sizeof name, s.name);
      if (names[0]) appendText(names, sizeof names, ", ");
      appendText(names, sizeof names, name);
    }
    addLine(names);
  }
}

// Undoes the sound stop and music pause made when the pause menu or the mission-completed question
// opens. Closing with triggerInGameMenu(kMenuNone) alone leaves the sound as it is.
void closeMenuAndResume() {
  triggerInGameMenu(kMenuNone);
  gSound.start();
  gSound.resumeRaceMusic();
}

// The first view takes the mode of view slot s, or steps on when that slot
// was the last one chosen.
void chooseViewSlot(int s) {
  const int p = menuPlayer();
  int mode;
  // Example: slot 2 stores mode 3. The first choice shows mode 3 and sets the flag; the second
  // finds the flag set, steps to 4 and stores 4 in the slot. Choosing another slot clears the
  // flag, so coming back shows the stored 4 first.
  if (!gMenuViewSlotFlags[s]) {
    mode = hasProfile() ? gRace.getMyView(p, s) : gMainView.mode;
    gMenuViewSlotFlags[s] = 1;
  } else {
    // Steps through 0 to 6 and wraps: 5 gives 6, 6 gives 0, and a negative mode also starts again
    // at 0.
    mode = gMainView.mode >= 6 || gMainView.mode < 0 ? 0 : gMainView.mode + 1;
  }
  gMainView.mode = mode;
  initViewMode(gMainView);
  if (hasProfile()) gRace.setMyView(p, mode, s);
  for (int other = 0; other < 3; ++other)
    if (other != s) gMenuViewSlotFlags[other] = 0;
  stickyView = mode;
}

// Items that open another page return at once; items that change a setting break out of the
// switch, so that the pause menu is rebuilt with the new value.
void choosePauseItem(int line) {
  if (line < 0 || line >= gInGameMenuLineCount) return;
  const int p = menuPlayer();
  const bool profile = hasProfile();
  switch (gPauseItems[line]) {
    case EPauseItem::kContourMap:
      triggerInGameMenu(kMenuContourMap);
      gInGameMenuSelection = 0;
      return;
    case EPauseItem::kMissionInfo:
      triggerInGameMenu(kMenuMissionInfo);
      // Preselects "Back", the second line of that page; it must follow the call, which sets the
      // selection to 0.
      gInGameMenuSelection = 1;
      return;
    case EPauseItem::kQuit:
      triggerInGameMenu(kMenuQuitQuestion);
      return;
    case EPauseItem::kView1: chooseViewSlot(0); break;
    case EPauseItem::kView2: chooseViewSlot(1); break;
    case EPauseItem::kView3: chooseViewSlot(2); break;
    case EPauseItem::kMirror:
      if (gMirror) {
        if (gMirror->isEnabled(p)) gMirror->disable(p);
        else gMirror->enable(p);
      }
      break;
    case EPauseItem::kOverlay:
      if (profile) gRace.setMyOverlay(p, !gRace.getMyOverlay(p));
      break;
    case EPauseItem::kFinder:
      if (profile) gRace.setMyFinder(p, !gRace.getMyFinder(p));
      break;
    case EPauseItem::kMap:
      if (profile) gRace.setMyMap(p, !gRace.getMyMap(p));
      break;
    case EPauseItem::kGauges:
      // Cycles off, analog, digital and back to off: 0, 1, 2, 0.
      if (profile) gRace.setMyDash(p, (gRace.getMyDash(p) + 1) % 3);
      break;
    case EPauseItem::kDriverNames:
      gShowNames = !gShowNames;
      break;
  }
  // The menu is built again with the new values; the chosen line stays selected.
  triggerInGameMenu(kMenuPause);
  // Set after the rebuild, which has just put the selection back to 0.
  gInGameMenuSelection = line;
}

// Mode 6: one frame of typed characters.
void handleChatLine() {
  char* line = gInGameMenuLines[0];
  // Takes all characters waiting this frame, so fast typing loses nothing at a low frame rate. The
  // length is measured anew for each one because the line is edited in place.
  for (int c; (c = takeTypedKey()) != 0;) {
    const size_t length = std::strlen(line);
    if (c == kBackspace) {
      if (length > 0) line[length - 1] = 0;
    } else if (c == kReturn || c == kEscapeChar) {
      // The line is sent before the menu closes, because triggerInGameMenu empties the very buffer
      // that line points to. An empty line closes the entry without sending.
      if (c == kReturn && line[0] && gNetGame.isActive()) gNetGame.addChatOut(-1, line, -1, kMessageRaceChat);
      triggerInGameMenu(kMenuNone);
      clearTypedKeys();
      flushKeyboard();
      // Accepts printable ASCII only. With the limit of 63, the last character lands at index 62
      // and its terminating zero at index 63, the end of the buffer.
      return;
    } else if (c >= 32 && c <= 126 && length < size_t(kChatLineLimit)) {
      line[length] = char(c);
      line[length + 1] = 0;
    }
  }
  clearTypedKeys();
}

// A choice of the open menu; false when the race ends.
bool choose(int line) {
  switch (gInGameMenuMode) {
    case kMenuPause:
      choosePauseItem(line);
      return true;
    case kMenuNetworkFailure:
      triggerInGameMenu(kMenuNone);
      return false;
    case kMenuNetworkClient:
      if (line == 0) triggerInGameMenu(kMenuQuitQuestion);
      else triggerInGameMenu(kMenuNone);
      return true;
    case kMenuNetworkHost:
      if (line == 0) {
        triggerInGameMenu(kMenuNone);
        gRaceEndCode = kRaceHostEnded;
        return false;
      }
      if (line == 1) triggerInGameMenu(kMenuQuitQuestion);
      else if (line == 2) triggerInGameMenu(kMenuKickPlayer);
      return true;
    case kMenuKickPlayer: {
      // A line without a connection gives -1, and the menu then just closes.
      const int connection = line >= 0 && line < gKickCount ? gKickList[line] : -1;
      triggerInGameMenu(kMenuNone);
      if (connection >= 0) gNetGame.kickPlayer(connection);
      return true;
    }
    case kMenuQuitQuestion:
      if (line == 0) {
        triggerInGameMenu(kMenuPause);
        return true;
      }
      triggerInGameMenu(kMenuNone);
      gRaceEndCode = kRaceLeft;
      if (gNetGame.state == 5) gNetGame.leaveGame(true);
      return false;
    case kMenuMissionInfo:
      // With the right column in focus the arrows scroll the text, so Enter does nothing until the
      // left column has the focus again.
      if (gMenuColumnFocus != 0) return true;
      if (line == 0) triggerInGameMenu(kMenuEnlargedMap);
      else if (line == 1) triggerInGameMenu(kMenuPause);
      return true;
    case kMenuMissionCompleted:
      if (line == 0) {
        closeMenuAndResume();
        return true;
      }
      return false;  // "Quit": the end code stays 1; the teardown closes the menu
    default:
      return true;  // the map pages
  }
}

}  // namespace

// Clears what the pages share, then fills in the page of the new mode. It also serves to refresh
// an open menu, as the pause menu does after a changed setting.
void triggerInGameMenu(int mode) {
  if (mode < 0 || mode > kMaxMenuMode) FATAL_ERROR_IN(kGameErrorFile, "triggerInGameMenu - invalid mode %d", mode);
  gInGameMenuMode = mode;
  if (mode != kMenuNetworkFailure) gInGameMenuTitle[0] = 0;
  gInGameMenuSubtitle[0] = 0;
  for (auto& line : gInGameMenuLines) line[0] = 0;
  gInGameMenuLineCount = 0;
  gInGameMenuSelection = 0;
  switch (mode) {
    case kMenuNone:
      // Opening a further page leaves the owner alone, so pages reached from the pause menu still
      // act for the same player.
      gInGameMenuOwner = -1;
      return;
    case kMenuPause:
      gSound.stop();
      gSound.pauseRaceMusic();
      buildPauseMenu();
      return;
    case kMenuNetworkClient:
      copyText(gInGameMenuTitle, sizeof gInGameMenuTitle, translateMessage("Network game in progress"));
      addLine(translateMessage("Abandon network game"));
      return;
    case kMenuNetworkHost: {
      copyText(gInGameMenuTitle, sizeof gInGameMenuTitle, translateMessage("You are hosting a network game"));
      addLine(translateMessage("End race, return to lobby"));
      addLine(translateMessage("Abandon network game"));
      // Used only to see whether anyone can be kicked. The list is fetched again when the kick
      // menu opens, since connections may have changed by then.
      int kickable[kMaxKickList];
      if (gNetGame.kickableConnections(kickable, kMaxKickList) > 0) addLine(translateMessage("Kick player"));
      return;
    }
    case kMenuKickPlayer:
      buildKickMenu();
      // With nobody left to kick, the menu closes at once instead of showing an empty list.
      if (gKickCount == 0) triggerInGameMenu(kMenuNone);
      return;
    case kMenuChat:
      copyText(gInGameMenuTitle, sizeof gInGameMenuTitle, translateMessage("Send chat"));
      gInGameMenuLineCount = 1;  // the empty input line
      gCursorClock = 0;
      return;
    case kMenuQuitQuestion:
      copyText(gInGameMenuTitle, sizeof gInGameMenuTitle, translateMessage("Do you really want to quit?"));
      addLine(translateMessage("No"));
      addLine(translateMessage("Yes"));
      return;
    case kMenuContourMap:
      gMapPanX = gMapPanY = 0.0f;
      gMapZoom = 2.0f;
      startPageFade(mode);
      return;
    case kMenuMissionInfo:
      addLine(translateMessage("Enlarge map"));
      addLine(translateMessage("Back"));
      gMenuColumnFocus = 0;
      gMenuPageScroll = 0;
      startPageFade(mode);
      return;
    case kMenuMissionCompleted:
      gSound.stop();
      gSound.pauseRaceMusic();
      gInGameMenuOwner = 0;
      copyText(gInGameMenuTitle, sizeof gInGameMenuTitle,
               translateMessage("You have successfully completed the mission!"));
      copyText(gInGameMenuSubtitle, sizeof gInGameMenuSubtitle,
               translateMessage("Do you wish to continue exploring or quit?"));
      addLine(translateMessage("Explore"));
      addLine(translateMessage("Quit"));
      return;
    case kMenuEnlargedMap:
      startPageFade(mode);
      return;
    default:
      return;  // the network-failure page keeps its title
  }
}

void openChatEntry() { triggerInGameMenu(kMenuChat); }

// Runs at most one choice a frame. Enter is tested before Escape, so Enter wins when both are
// pressed together.
bool processInGameMenus() {
  const int mode = gInGameMenuMode;
  if (mode == kMenuNone) return true;
  // No menu has the number 7, so it is as fatal here as a mode out of range.
  if (mode == 7 || mode < 0 || mode > kMaxMenuMode)
    FATAL_ERROR_IN(kGameErrorFile, "processInGameMenus - invalid mode %d", mode);
  // The chat works on typed characters alone and returns before the key tests below, so Enter and
  // Escape are not handled a second time.
  if (mode == kMenuChat) {
    handleChatLine();
    return true;
  }
  // The arrow tests further down also run for this page, but it has no lines, so the selection
  // stays where it is. Pans and zoom are not limited here; contourMapWindow holds the zoom to
  // 1..3.
  if (mode == kMenuContourMap) {
    if (gKey->wasPressed(kScanUp)) gMapPanY += kMapStep;
    if (gKey->wasPressed(kScanDown)) gMapPanY -= kMapStep;
    if (gKey->wasPressed(kScanLeft)) gMapPanX += kMapStep;
    if (gKey->wasPressed(kScanRight)) gMapPanX -= kMapStep;
    if (gKey->wasPressed(kKeyEquals)) gMapZoom += kMapStep;
    if (gKey->wasPressed(kKeyMinus)) gMapZoom -= kMapStep;
  }
  if (gKey->wasPressed(kScanLeft)) gMenuColumnFocus = 0;
  else if (gKey->wasPressed(kScanRight)) gMenuColumnFocus = 1;
  const bool scrolls = mode == kMenuMissionInfo && gMenuColumnFocus == 1;
  const int count = gInGameMenuLineCount;
  if (gKey->wasPressed(kScanUp)) {
    if (scrolls) gMenuPageScroll = std::max(gMenuPageScroll - 1, 0);
    else if (count > 0) gInGameMenuSelection = gInGameMenuSelection <= 0 ? count - 1 : gInGameMenuSelection - 1;
  }
  if (gKey->wasPressed(kScanDown)) {
    if (scrolls) ++gMenuPageScroll;
    else if (count > 0) gInGameMenuSelection = gInGameMenuSelection >= count - 1 ? 0 : gInGameMenuSelection + 1;
  }
  const bool cancel = gKey->wasPressed(keyEscape) != 0;
  const bool enter = gKey->wasPressed(kScanEnter) != 0;
  bool goesOn = true;
  if (enter) {
    goesOn = choose(gInGameMenuSelection);
  } else if (cancel) {
    // Escape goes back one page from the map pages and confirms a network failure. Elsewhere it
    // resumes the race, so on the quit question it means staying and on the mission-completed
    // question exploring.
    switch (mode) {
      case kMenuNetworkFailure: goesOn = choose(0); break;
      case kMenuContourMap:
      case kMenuMissionInfo: triggerInGameMenu(kMenuPause); break;
      case kMenuEnlargedMap: triggerInGameMenu(kMenuMissionInfo); break;
      default: closeMenuAndResume(); break;
    }
  }
  // Characters typed while another menu is open are thrown away, so they do not turn up in a chat
  // line opened later.
  clearTypedKeys();
  return goesOn;
}

// ---------------------------------------------------------------- drawing

namespace {
void drawMenuParts();
}  // namespace

void drawInGameMenu() {
  if (gInGameMenuMode == kMenuNone) return;
  // The menus draw without depth test.
  CMini3D::setZBufferMode(0);
  drawMenuParts();
  // The text is flushed before the depth mode is put back, so it is drawn under the same mode as
  // the boxes.
  if (gOSFont) gOSFont->flush();
  CMini3D::setZBufferMode(0xC0);
}

namespace {

void drawMenuParts() {
  const int mode = gInGameMenuMode;
  if (mode == kMenuContourMap || mode == kMenuMissionInfo || mode == kMenuEnlargedMap) {
    drawMapPage(mode);
    return;
  }
  CBitFont* font = gOSFont;
  if (!font) return;
  const int sw = gScreenWidth, sh = gScreenHeight;
  // The row height is the letter height plus a quarter: 16 pixels give rows of 20.
  const int lh = font->getCharHeight('W') * 5 / 4;
  const int tw = std::max(font->getTextWidth(gInGameMenuTitle), font->getTextWidth(gInGameMenuSubtitle));
  const int count = gInGameMenuLineCount;
  // The pause menu is only as wide as its longest text; the others take at least two thirds of the
  // screen. At 640 pixels that is 426, with a padding p of 16, so the box runs from 75 to 565.
  int w = mode == kMenuPause ? 0 : 2 * sw / 3;
  w = std::max(w, tw);
  for (int i = 0; i < count; ++i) w = std::max(w, font->getTextWidth(gInGameMenuLines[i]));
  const char* pressEsc = translateMessage("Press ESC to continue.");
  if (mode == kMenuNetworkFailure) w = std::max(w, font->getTextWidth(pressEsc));
  // The chat box has a fixed width, so it does not grow with the typed text.
  if (mode == kMenuChat) w = 3 * sw / 4;
  // One row for the title, one empty row when lines follow, then the lines: two lines make four
  // rows. A third of the height left over goes above the menu.
  const int h = lh + (count > 0 ? lh : 0) + lh * count;
  const int x0 = (sw - w) / 2, y0 = (sh - h) / 3;
  const int p = mode == kMenuPause ? sw / 30 : mode == kMenuChat ? sw / 100 : sw / 40;
  const bool subtitle = gInGameMenuSubtitle[0] != 0;
  const int left = x0 - 2 * p, right = x0 + w + 2 * p;
  const int top = y0 - p, bottom = y0 + h + p + (subtitle ? p : 0);

  if (mode == kMenuNetworkFailure) {
    gOverlay.drawRect(left, top, right, bottom, kBoxColour, 0.0f);
    // This second box starts at the same top edge and reaches down to hold the text printed three
    // rows below the title. Where the two translucent boxes overlap, the background is darker.
    gOverlay.drawRect(left, top, right, y0 + 6 * lh, kBoxColour, 0.0f);
    font->printCentered(sw / 2, y0, kMenuTextColour, kFontNoShadow, gInGameMenuTitle);
    font->printCentered(sw / 2, y0 + 3 * lh, kMenuTextColour, kFontNoShadow, pressEsc);
    return;
  }
  gOverlay.drawRect(left, top, right, bottom, kBoxColour, kBoxDepth);
  font->setScale(kMenuFontScale);
  font->print((sw - tw) / 2, y0, kMenuTextColour, kFontNoShadow, gInGameMenuTitle);
  if (subtitle) font->print((sw - tw) / 2, y0 + lh, kMenuTextColour, kFontNoShadow, gInGameMenuSubtitle);
  const int firstLine = y0 + (subtitle ? 3 : 2) * lh;
  for (int i = 0; i < count; ++i) {
    const int y = firstLine + i * lh;
    if (i == gInGameMenuSelection) gOverlay.drawRect(left, y, right, y + lh, kBarColour, kBarDepth);
    // The chat line is printed after the loop instead, left-aligned and cut to fit.
    if (mode == kMenuChat && i == 0) continue;
    font->printCentered(sw / 2, y, kMenuTextColour, kFontNoShadow, gInGameMenuLines[i]);
  }
  if (mode == kMenuChat) {
    // The end of the typed text that fits, and the blinking cursor behind it.
    const char* shown = gInGameMenuLines[0];
    while (*shown && font->getTextWidth(shown) > w - p) ++shown;
    const int textWidth = font->print(x0, firstLine, kMenuTextColour, kFontNoShadow, shown);
    gCursorClock += gFrameTime;
    // A second is 65536 units of frame time, so the cursor shows for clock values 0 to 21844,
    // hides from 21845 to 43689, then shows again.
    if ((gCursorClock / kCursorBlink) % 2 == 0) {
      const int x = x0 + (shown[0] ? textWidth : 0);
      gOverlay.drawRect(x, firstLine, x + 2, firstLine + font->getHeight() - 2, 0xFFFFFFFFu, 0.0f);
    }
  }
  // The on-screen font is shared, so the menu's own scale must not outlast this function. The
  // network-failure page returns before the scale is changed.
  font->setScale(kFontScale);
}

}  // namespace
