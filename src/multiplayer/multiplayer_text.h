// The multiplayer front end's display widgets and helpers: a label of two
// texts drawn with a drifting glow, the message pane below the screens (the
// on-screen message list filtered by type, newest at the bottom, with a
// scroll bar), the canned chat phrase groups, the chat room's game and
// account menu, the help on a failed connection, and the small formatting
// and test helpers the screens share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/widgets.h"
#include "ui/widgets_3d.h"

// One drifting copy of a glowing text.
struct CShit {
  CShit() = default;
  float xOffset = 0.0f, yOffset = 0.0f;
  float unusedA = 0.0f;
  float driftX = 0.0f, driftY = 0.0f;
  float unusedB = 0.0f;
  float life = 0.0f;  // seconds
};

constexpr int kTextAreaTextSize = 64;  // at most 63 characters
constexpr int kTextAreaCopies = 12;    // 0..10 the glow, 11 the text itself

// A label of a prefix and a text, drawn with a glow of eleven faint copies
// that drift around it (only through a hardware driver and in single-byte
// languages). Anchored at its left edge, centre or right edge and its top.
class CMultiplayerTextArea : public CTextButton {
 public:
  void paint() override {}
  void draw() override;
  void setTexts(const char* newText, const char* newPrefix);
  void setText(const char* newText) { setTexts(newText, ""); }
  void alignLeft() { layout = 0; }
  void alignCentre() { layout = 1; }
  void alignRight() { layout = 2; }

  CShit copies[kTextAreaCopies];
  char text[kTextAreaTextSize] = {};
  char prefix[kTextAreaTextSize] = {};
  int32_t layout = 0;  // 0 one line, left; 1 two centred lines; 2 two right-aligned lines
};

// The width of "WW" in the front end's font: how far continuation lines of a
// wrapped message are indented.
extern int gMessageIndent;

// The message pane: the on-screen messages whose type the current screen
// shows, newest at the bottom; a new message keeps the view where it was
// relative to the end.
class CMultiplayerChatArea : public CContainer {
 public:
  CMultiplayerChatArea();
  ~CMultiplayerChatArea() override;
  void setBounds(int x, int y, int width, int height) override;
  void draw() override;
  void update() override {}
  int onKey(const SKeyEvent&) override { return 0; }
  // Adds the scroll bar (without arrows) as the only child.
  void setup();
  // The type mask for the current screen and settings.
  static uint32_t messageMask();

  CScrollBar3D scrollBar;
  int32_t unused = 0;

 private:
  uint32_t mShownMask = 0;  // the mask last given to the message list
};

constexpr int kChatPhraseGroups = 7;
constexpr int kChatPhrasesPerGroup = 40;

struct SChatPhraseGroup {
  const char* title = "";
  int32_t count = 0;
  const char* phrase[kChatPhrasesPerGroup] = {};
};

// The canned chat phrases, filled by the multiplayer UI's set-up.
extern SChatPhraseGroup gChatPhraseGroups[kChatPhraseGroups];

// Appends a phrase; a 41st phrase is fatal ("chat group %s full adding %s").
void addChatPhrase(SChatPhraseGroup& group, const char* phrase);
// The chat room's game and account choices into the UI's popup menu.
void fillNetworkMenu();
// Opens the help file for a failed Internet connection's code.
void showConnectErrorHelp(int code);

// ---- helpers the screens share
// The profile name begins with the staff prefix "KLM_" (any case).
bool hasStaffPrefix(const char* name);
// The UI's chat line is enabled and holds text.
bool isChatLineTyping();
void drawPresenceLogo();
void drawSelectionBand(int x1, int y1, int x2, int y2, int lit);
// done / total clamped to 0..1; 0 when either is 0 or less.
float getTransferFraction(int32_t done, int32_t total);
// The same for the track transfer with a peer; -1 when there is none.
float getPeerTransferFraction(const struct IpAddrPort& peer);
// "1,234,567"; the result is `out`.
char* formatWithCommas(int64_t n, char* out, size_t size);
// "%d" below 1024, "%.1fK" up to 0xFFFFF, else "%.1fM".
char* formatByteSize(int64_t n, char* out, size_t size);
// "???" when negative; "%2d:%02d" below an hour, "%d:%02d:%02d" from one.
char* formatDuration(float seconds, char* out, size_t size);
// The plain icon of a machine's platform (1 PC, 2 Mac, 3 Dreamcast); -1 for others.
int platformPlainIcon(int platform);
void drawPlatformIcon(int x, int y, int platform);
// The component and every ancestor are enabled and visible.
bool isShownChain(const CComponent* component);
// No focused component, or it or an ancestor is disabled or hidden.
bool isFocusHidden();
// No popup, entry, help window or panel popup is open and no dialog is active.
bool isFrontEndIdle();
// The first text when the allowed classes contain the mask, else the second.
void setClassAllowedButton(CTextButton& button, int mask, const char* textIfAllowed, const char* textIfNot);
// The local user is the only operator of the room.
bool isOnlyOperator();
// The group's phrases as a popup menu (values firstValue + i) and "Cancel".
void showChatPhrasePopup(const SChatPhraseGroup& group, int firstValue);
// Sends the chosen phrase privately to gSelectedNick, or to the room.
void sendChatPhraseChoice(int chosen, const SChatPhraseGroup& group, int firstValue);
