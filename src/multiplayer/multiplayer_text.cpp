/*
 * Draws the multiplayer front end's glowing labels and its message pane, and holds small helpers
 * for menus, formatting and visibility tests. The pane keeps no messages itself: it hands
 * gGameMessages a type mask, a text width and an indent, then reads the filtered list back each
 * frame to place lines and update its scroll bar. The menu and phrase helpers fill the popup menu
 * shared through gMultiUI; a phrase choice comes back later as a number and goes to the player in
 * gSelectedNick, or to the room when that is empty.
 */
#include "multiplayer/multiplayer_text.h"

#include <cmath>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_ui.h"
#include "multiplayer/source_modules.h"
#include "net/net_game.h"
#include "race/game_message.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "ui/base_ui.h"
#include "ui/bit_font.h"
#include "ui/desktop.h"
#include "ui/overlay_rect.h"

int gMessageIndent = 0;
// Entries hold pointers to their phrases and titles, not copies, so the strings must live as long
// as the groups.
SChatPhraseGroup gChatPhraseGroups[kChatPhraseGroups];

namespace {

constexpr uint32_t kPaneTopBar = 0xB23C5587u;
constexpr uint32_t kAllMessageTypes = 0xFFFFFFFFu;
constexpr int kGlowCopies = 11;  // copies 0..10 drift; copy 11 is the text

const char* trText(const char* t) { return translateMessage(t); }

// The remainder divided by the modulus gives a fraction from 0 up to about 1; draw() scales it
// into lifetimes and drift directions.
float freshRandom() { return float(randomNumber() % kRandomNumberMax) / float(kRandomNumberMax); }

}  // namespace

// ---------------------------------------------------------------- CMultiplayerTextArea

void CMultiplayerTextArea::setTexts(const char* newText, const char* newPrefix) {
  // Both buffers are wiped first, so nothing of a longer earlier text remains behind the new one.
  // A null argument gives an empty string, which draw() takes as "no prefix".
  std::memset(text, 0, sizeof text);
  std::memset(prefix, 0, sizeof prefix);
  copyText(text, sizeof text, newText ? newText : "");
  copyText(prefix, sizeof prefix, newPrefix ? newPrefix : "");
}

// Moves the copies first, then draws them. The movement runs even when the glow is not shown, so
// the text copy's offsets are reset either way. Elapsed time scales the movement, which keeps its
// speed independent of the frame rate.
void CMultiplayerTextArea::draw() {
  if (!visible || !gBaseUI) return;
  const float dt = frameSeconds();
  const int fontH = gBaseUI->getFontHeight();
  for (int i = 0; i < kTextAreaCopies; ++i) {
    CShit& c = copies[i];
    if (i < kGlowCopies) {
      c.life -= dt;
      // Lives start at 0, so the first draw already gives each glow copy its own drift. A new life
      // lasts about 0.5 to 1.5 seconds and begins again at the text's own position, with drift
      // between -1 and 1 on each axis.
      if (c.life <= 0.0f) {
        c.life = 0.5f + freshRandom();
        c.driftX = 2.0f * freshRandom() - 1.0f;
        c.xOffset = c.yOffset = 0.0f;
        c.driftY = 2.0f * freshRandom() - 1.0f;
      }
    } else {
      // Copy 11 is pinned at zero offset with no drift, which keeps the readable text still.
      c.life = 0.5f;
      c.xOffset = c.yOffset = 0.0f;
      c.driftX = c.driftY = 0.0f;
    }
    // Full drift is 96 pixels a second sideways but 32 vertically, so the glow spreads mainly
    // along the line.
    c.xOffset += c.driftX * dt * 96.0f;
    c.yOffset += c.driftY * dt * 32.0f;
  }

  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  const int anchorX = layout == 0 ? sx : layout == 1 ? sx + width / 2 : sx + width;
  int topY = sy;
  // With a prefix the two centred lines meet at the middle of the box; without one the single line
  // sits on the bottom edge. For height 60 and a font of 16 the top is 14 in the first case and 44
  // in the second.
  if (layout == 1) topY = prefix[0] ? sy + height / 2 - fontH : sy + height - fontH;
  const bool glow = gDriverActive && !gMessageFileDoubleByte;

  // Without the glow the loop starts at copy 11 and draws only the text. With it, the text still
  // comes last and lies over the faint copies.
  for (int i = glow ? 0 : kGlowCopies; i < kTextAreaCopies; ++i) {
    const CShit& c = copies[i];
    float alpha = 1.0f;
    if (i < kGlowCopies) {
      // Later copies are stronger: copy 0 gets about 0.010 and copy 10 about 0.094. During the
      // last half second of life the value falls in proportion, so a copy has faded out before it
      // jumps back to the start.
      alpha = (float(i + 1) / 12.0f + 0.02f) * 0.1f;
      if (c.life < 0.5f) alpha *= c.life / 0.5f;
    }
    // Rounding down rather than towards zero keeps the steps even on both sides: -0.5 becomes -1,
    // where a plain cast would give 0 for the whole span from -1 to 1.
    const int x = anchorX + int(std::floor(c.xOffset)), y = topY + int(std::floor(c.yOffset));
    const bool isText = i == kGlowCopies;
    if (layout == 0) {
      int prefixWidth = 0;
      if (prefix[0]) {
        isText ? gBaseUI->setTextColor(150, 200, 200) : gBaseUI->setTextWhite();
        gBaseUI->drawText(prefix, x, y, alpha);
        prefixWidth = gBaseUI->getTextWidth(prefix);
      }
      isText ? gBaseUI->setTextColor(30, 200, 30) : gBaseUI->setTextWhite();
      // The 16 pixel gap is added even when the prefix is empty, so a lone left-aligned text
      // starts 16 pixels inside the box.
      gBaseUI->drawText(text, x + prefixWidth + 16, y, alpha);
      continue;
    }
    int lineY = y;
    if (prefix[0]) {
      isText ? gBaseUI->setTextColor(150, 200, 200) : gBaseUI->setTextWhite();
      layout == 1 ? gBaseUI->drawTextCentered(prefix, x, lineY, alpha) : gBaseUI->drawTextRight(prefix, x, lineY, alpha);
      lineY += fontH;
    }
    isText ? gBaseUI->setTextColor(30, 200, 30) : gBaseUI->setTextWhite();
    layout == 1 ? gBaseUI->drawTextCentered(text, x, lineY, alpha) : gBaseUI->drawTextRight(text, x, lineY, alpha);
  }
}

// ---------------------------------------------------------------- CMultiplayerChatArea

CMultiplayerChatArea::CMultiplayerChatArea() {}

// The scroll bar is a member and is destroyed before the base container's destructor runs, so it
// is taken out of the child list while it still exists.
CMultiplayerChatArea::~CMultiplayerChatArea() { removeAll(); }

void CMultiplayerChatArea::setup() {
  // Emptying the container first lets setup run again without adding the scroll bar twice.
  removeAll();
  add(&scrollBar);
  scrollBar.setShowArrows(0);
  unused = 0;
}

uint32_t CMultiplayerChatArea::messageMask() {
  uint32_t mask = kAllMessageTypes;
  const int screen = multiplayerScreen();
  // The range test depends on the screen numbers between these two constants staying contiguous. A
  // screen numbered inside the range loses chat room and status messages.
  if (screen >= kScreenJoiningGame && screen <= kScreenStatistics)
    mask &= ~(kMessageChatRoom | kMessageStatus1 | kMessageStatus2);
  if (gNetGame.postEnterLeaveMessages == 0) mask &= ~(kMessageStatus1 | kMessageStatus2);
  return mask;
}

void CMultiplayerChatArea::setBounds(int newX, int newY, int newWidth, int newHeight) {
  // Unchanged bounds return early, because setDisplay filters and wraps the whole list again.
  if (newX == x && newY == y && newWidth == width && newHeight == height) return;
  CContainer::setBounds(newX, newY, newWidth, newHeight);
  const int fontH = gBaseUI ? gBaseUI->getFontHeight() : 0;
  const int barWidth = 2 * fontH / 3;
  // The bar is placed before setDisplay because its left edge sets the wrapping width. A font
  // height of 15 gives a bar of 10 pixels, and text wraps one pixel short of it.
  scrollBar.setBounds(width - barWidth, 0, barWidth, height);
  CBitFont* font = gBaseUI ? gBaseUI->mainFont : nullptr;
  // The indent must be known before setDisplay wraps with it; draw() later shifts continuation
  // lines by the same global.
  gMessageIndent = CBaseUI::fontTextWidth(font, "WW");
  mShownMask = messageMask();
  gGameMessages.setDisplay(scrollBar.x - 1, mShownMask, font, gMessageIndent);
}

void CMultiplayerChatArea::draw() {
  if (!visible) return;
  const int fontH = gBaseUI ? gBaseUI->getFontHeight() : 0;
  int left = 0, top = 0;
  localToScreen(left, top);
  const int bottom = top + height;
  drawOverlayRect(left, top, left + width, top + 4, kPaneTopBar, 0.0f);
  // The division by the font height below needs a positive value; without one only the children
  // are drawn.
  if (fontH <= 0 || !gBaseUI) {
    CContainer::draw();
    return;
  }
  // The mask follows the screen even when the bounds stay (a new mask
  // filters and wraps the list again, so only a change is passed on).
  const uint32_t mask = messageMask();
  if (mask != mShownMask) {
    mShownMask = mask;
    gGameMessages.setDisplay(scrollBar.x - 1, mask, gBaseUI->mainFont, gMessageIndent);
  }

  // The page is one line shorter than what fits. With height 100 and a font of 16 it is 5 lines,
  // though the loop below also draws a sixth line above them when it lies wholly inside the pane.
  const int visibleLines = height / fontH - 1;
  const int filtered = gGameMessages.getFilteredCount();
  int totalLines = 0;
  for (int i = 0; i < filtered; ++i) totalLines += gGameMessages.getFilteredMessage(i)->lineCount;

  // New lines move the view with them; a new page size keeps its bottom.
  int position = scrollBar.position;
  if (scrollBar.total != totalLines) {
    position += totalLines - scrollBar.total;
    scrollBar.setTotal(totalLines);
  }
  if (scrollBar.page != visibleLines) {
    position += scrollBar.page - visibleLines;
    scrollBar.setPageSize(visibleLines);
  }
  scrollBar.setPosition(position);

  // n counts the lines from the start of the list to the bottom of the view, and y is where the
  // very first line would fall. Capping n at the total makes a short list rest on the bottom edge
  // rather than hang from the top.
  int n = visibleLines + scrollBar.position;
  if (n > totalLines) n = totalLines;
  int y = bottom - n * fontH;
  const char* lines[kMaxMessageLines];
  for (int i = 0; i < filtered; ++i) {
    SGameMessage* m = gGameMessages.getFilteredMessage(i);
    // Messages wholly above the pane are passed over by their stored line count, without wrapping
    // them.
    if (y + m->lineCount * fontH <= top) {
      y += m->lineCount * fontH;
      continue;
    }
    const int count = gGameMessages.wrapMessage(m, lines);
    bool stop = false;
    for (int l = 0; l < count; ++l, y += fontH) {
      if (y + fontH > bottom) {
        stop = true;
        break;
      }
      // Lines above the top are skipped but still advance y in the loop header, so a message cut
      // by the top edge keeps its later lines in place.
      if (y < top) continue;
      gBaseUI->setTextColor(m->red, m->green, m->blue);
      gBaseUI->drawText(lines[l], left + (l > 0 ? gMessageIndent : 0), y, 1.0f);
    }
    if (stop) break;
  }
  CContainer::draw();
}

// ---------------------------------------------------------------- phrases, menus, help

void addChatPhrase(SChatPhraseGroup& group, const char* phrase) {
  // The test comes before the write because a count of 40 would index one past the array.
  if (group.count >= kChatPhrasesPerGroup)
    FATAL_ERROR_IN(kMultiUIErrorFile, "chat group %s full adding %s", group.title ? group.title : "", phrase ? phrase : "");
  group.phrase[group.count++] = phrase;
}

// Only fills the menu; the caller has to open it. Clearing the selected player first means a
// phrase sent afterwards goes to the room unless a new player is selected.
void fillNetworkMenu() {
  gSelectedNick[0] = 0;
  gSelectedName[0] = 0;
  if (!gMultiUI) return;
  CPopupMenu3D& menu = gMultiUI->popupMenu;
  menu.clear();
  if (gNetGame.role == 1) {
    menu.setText(trText("You are hosting a game"));
    menu.add(trText("Terminate game"), 1);
  } else if (gNetGame.role == 2) {
    menu.setText(trText("You are joined in a game"));
    menu.add(trText("Leave game"), 1);
  } else {
    menu.setText(trText("You are not in a game"));
    menu.add(trText("Host game"), 4);
    menu.add(trText("Browse detailed game list"), 3);
  }
  // The account and room entries need a valid index into chatClients; without one the menu goes
  // straight on to the preferences.
  const int me = multiplayerNet().getMyChatClientIndex();
  if (me >= 0 && me < kMaxChatClients) {
    const SNetChatClient& client = gNetGame.chatClients[me];
    menu.add("", kPopupSeparator);
    if (client.profileId != 0) {
      menu.add(trText("Edit GameSpy profile"), 13);
      menu.add(trText("Logoff GameSpy"), 19);
    } else {
      menu.add(trText("Change my nickname"), 24);
      menu.add(trText("Create GameSpy account"), 21);
      menu.add(trText("Logon GameSpy account"), 18);
    }
    // Either flag bit allows changing the room, but only bit 1, the operator flag that
    // isOnlyOperator() tests, adds the resign entry.
    if (client.flags & (1 | 16)) {
      menu.add("", kPopupSeparator);
      menu.add(trText("Change room description"), 30);
      menu.add(trText("Change room password"), 29);
      if (client.flags & 1) menu.add(trText("Resign operator privileges"), 7);
    }
  }
  menu.add("", kPopupSeparator);
  menu.add(trText("Preferences"), 49);
}

void showConnectErrorHelp(int code) {
  const char* file = code == 2   ? "multiui_connectError_dial.txt"
                     : code == 3 ? "multiui_connectError_negotiate.txt"
                     : code == 4 ? "multiui_connectError_authenticate.txt"
                                 : "multiui_connectError_generic.txt";
  if (gMultiUI) gMultiUI->showHelp(file);
}

// ---------------------------------------------------------------- helpers

bool isChatLineTyping() { return gMultiUI && gMultiUI->chatLine.enabled && gMultiUI->chatLine.length > 0; }

void drawPresenceLogo() {
  const int tabHeight = gMultiUI ? gMultiUI->tabBar.height : 0;
  spriteStruct s{};
  // The logo is 64 wide, so starting 104 from the right edge leaves a margin of 40 pixels.
  s.x = float(multiplayerScreenWidth() - 104);
  s.y = float(tabHeight + 8);
  s.width = s.height = 64.0f;
  s.uRight = s.vBottom = 128.0f;
  s.textureSize = 128.0f;
  s.texture = &gMultiTextures.presenceLogo;
  s.colour = 0xC800AA32u;
  drawSprite(s);
}

void drawSelectionBand(int x1, int y1, int x2, int y2, int lit) { drawWaveBar(x1, y1, x2, y2, 0xB45FC8FAu, lit); }

float getTransferFraction(int32_t done, int32_t total) {
  // The test on total also keeps the division below from dividing by zero.
  if (done <= 0 || total <= 0) return 0.0f;
  const float f = float(done) / float(total);
  return f > 1.0f ? 1.0f : f;
}

float getPeerTransferFraction(const IpAddrPort& peer) { return multiplayerNet().peerTransferFraction(peer); }

char* formatWithCommas(int64_t n, char* out, size_t size) {
  if (!out || size == 0) return out;
  char digits[32];
  formatText(digits, sizeof digits, "%lld", static_cast<long long>(n < 0 ? -n : n));
  char buffer[48];
  size_t o = 0;
  if (n < 0) buffer[o++] = '-';
  const size_t len = std::strlen(digits);
  for (size_t i = 0; i < len; ++i) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of three.
    // For 1234567 that happens at i = 1 (six left) and i = 4 (three left); i = 0 is excluded so
    // that 123456 does not begin with a comma.
    if (i > 0 && (len - i) % 3 == 0) buffer[o++] = ',';
    buffer[o++] = digits[i];
  }
  buffer[o] = 0;
  copyText(out, size, buffer);
  return out;
}

char* formatByteSize(int64_t n, char* out, size_t size) {
  // Negative sizes also take this branch and print as plain numbers. 1536 gives "1.5K", and
  // 1048575, the last value in K, rounds to "1024.0K".
  if (n < 1024)
    formatText(out, size, "%d", int(n));
  else if (n <= 0xFFFFF)
    formatText(out, size, "%.1fK", double(n) / 1024.0);
  else
    formatText(out, size, "%.1fM", double(n) / 1024.0 / 1024.0);
  return out;
}

char* formatDuration(float seconds, char* out, size_t size) {
  // A NaN fails the comparison with zero, so the finite test is needed to keep it and infinity
  // from the integer cast. Fractions are dropped: 75.9 gives " 1:15" and 3725 gives "1:02:05".
  if (seconds < 0.0f || !std::isfinite(seconds)) {
    copyText(out, size, "???");
    return out;
  }
  const long long whole = static_cast<long long>(seconds);
  if (whole < 3600)
    formatText(out, size, "%2d:%02d", int(whole / 60), int(whole % 60));
  else
    formatText(out, size, "%d:%02d:%02d", int(whole / 3600), int(whole / 60 % 60), int(whole % 60));
  return out;
}

int platformPlainIcon(int platform) {
  switch (platform) {
    case 1: return 14;  // PC
    case 2: return 16;  // Mac
    case 3: return 15;  // Dreamcast
    default: return -1;
  }
}

void drawPlatformIcon(int x, int y, int platform) {
  // The player list's platform marks.
  const int icon = platformPlainIcon(platform);
  // The sign must be checked before the value is used as an index into the icon array.
  if (!gMultiIcons || icon < 0) return;
  drawIcon(gMultiIcons->plain[icon], x, y, 0xC8FFFFFFu);
}

bool isShownChain(const CComponent* component) {
  for (const CComponent* c = component; c; c = c->parent)
    if (!c->enabled || !c->visible) return false;
  // The loop does not run for a null component, so null counts as not shown.
  return component != nullptr;
}

bool isFocusHidden() {
  const CComponent* focus = getFocusComponent();
  return !focus || !isShownChain(focus);
}

bool isFrontEndIdle() {
  if (!gMultiUI) return true;
  const CMultiplayerUI& ui = *gMultiUI;
  return !ui.popupMenu.visible && !ui.textEntry.visible && !ui.helpWindow.visible && !ui.lobbyPopupA.visible &&
         !ui.lobbyPopupB.visible && ui.activeDialog < 0;
}

void setClassAllowedButton(CTextButton& button, int mask, const char* textIfAllowed, const char* textIfNot) {
  const int allowed = gNetGame.getAllowedVehicleClasses();
  button.setLabel((allowed & mask) ? textIfAllowed : textIfNot);
  // When bit 16 is among the allowed classes, buttons for the other masks are disabled, though
  // their labels still follow their own bits. The button with mask 16 stays enabled.
  button.enabled = !(mask != 16 && (allowed & 16));
}

bool isOnlyOperator() {
  const int me = multiplayerNet().getMyChatClientIndex();
  // The index must lie inside both the array and the current client count; otherwise the answer is
  // false, as it is when the local user is not an operator.
  if (me < 0 || me >= kMaxChatClients || me >= gNetGame.chatClientCount) return false;
  if (!(gNetGame.chatClients[me].flags & 1)) return false;
  for (int i = 0; i < gNetGame.chatClientCount && i < kMaxChatClients; ++i)
    if (i != me && (gNetGame.chatClients[i].flags & 1)) return false;
  return true;
}

// Fills the menu and opens it. The same firstValue must go to sendChatPhraseChoice(), which
// subtracts it to find the phrase again.
void showChatPhrasePopup(const SChatPhraseGroup& group, int firstValue) {
  if (!gMultiUI) return;
  CPopupMenu3D& menu = gMultiUI->popupMenu;
  menu.clear();
  menu.setText(group.title);
  for (int i = 0; i < group.count && i < kChatPhrasesPerGroup; ++i) menu.add(group.phrase[i], firstValue + i);
  menu.add(trText("Cancel"), kPopupCancelled);
  gMultiUI->showPopupMenu();
}

void sendChatPhraseChoice(int chosen, const SChatPhraseGroup& group, int firstValue) {
  // With firstValue 100 a choice of 103 sends phrase[3]. Numbers outside the group are ignored,
  // and so is a valid choice while the flood check holds.
  const int k = chosen - firstValue;
  if (k < 0 || k >= group.count || k >= kChatPhrasesPerGroup) return;
  const SMultiplayerNetServices& net = multiplayerNet();
  if (net.isChatFlooding()) return;
  if (gSelectedNick[0])
    net.sendPrivateMessage(gSelectedNick, gSelectedName, group.phrase[k]);
  else
    net.sendRoomMessage(group.phrase[k]);
}
