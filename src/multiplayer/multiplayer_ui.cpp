/*
 * Builds, draws and takes down the multiplayer front end, and holds the selections its screens
 * share through globals. The constructor hides the children; setup then loads fonts and textures,
 * fills the icon and phrase tables, sizes every screen and sets it up, and only then shows the
 * connecting screen and joins the desktop. Screens are known by the numbers 1 to 27, which
 * screenObject turns into member objects. Each frame draws the top band, the children and the chat
 * marker, with the pointer last. The reset method releases the fonts, icon table and transfers
 * that setup created.
 */
#include "multiplayer/multiplayer_ui.h"

#include <cstring>
#include <new>

#include "foundation/config/message_table.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/source_modules.h"
#include "net/net_game.h"
#include "race/category_names.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "sound/sound.h"
#include "ui/bit_font.h"
#include "ui/desktop.h"
#include "ui/fonts.h"
#include "ui/overlay_rect.h"
#include "ui/queued_font.h"
#include "ui/virtual_keyboard.h"

// Null while there is no multiplayer front end, so code outside it tests this before use.
CMultiplayerUI* gMultiUI = nullptr;
int gLanMode = 0;
// Allocated by setup and freed by reset, so it is null outside that span and draw tests it.
SMultiIconTable* gMultiIcons = nullptr;
SMultiTextures gMultiTextures;

char gSelectedNick[32] = {};
char gSelectedName[32] = {};
int gSelectedProfileId = 0;
IpAddrPort gJoinAddress;
// Set by the file transfer screen just before it asks whether to cancel, and holds a transfer's
// id, not its row or index.
int gSelectedTransferId = 0;
int gSelectedChatServer = 0;
char gJoinRoomName[64] = {};
int gNicknamePlayer = 0;
int gBuddyRequestProfileId = 0;
char gMissingTrackName[256] = {};

// Returns 0 when there is no front end; no screen has that number, since they start at 1.
int multiplayerScreen() { return gMultiUI ? gMultiUI->currentScreen : 0; }

namespace {

const char* trUi(const char* t) { return translateMessage(t); }

constexpr uint32_t kTopBand = 0xCC1E2341u;
constexpr uint32_t kChatMarker = 0xC81EB41Eu;
constexpr uint32_t kChatMarkerFlooding = 0xC8B44628u;
constexpr uint32_t kPointerColour = 0xF0FFFFFFu;
constexpr int kChatMarkerIcon = 17;
constexpr int kChatMarkerFloodIcon = 18;

// ---- the labelled icons: index, label, sheet (0 A, 1 B, 2 C), column, row
struct SIconSpec {
  // Null takes the name from tireCutDisplayName, an empty string is kept as it is without
  // translation, and other text is translated.
  const char* label;
  // Column and row count cells of 50 units on the sheet, not texture coordinates.
  int sheet, column, row;
};
// Entries 0..83; 84..93 are made from the class and source names.
const SIconSpec kIconSpecs[84] = {
    {"Exit Multiplayer", 0, 0, 0},
    {"Disconnect from game", 0, 0, 0},
    {"Leave game", 0, 0, 0},
    {"Yes", 0, 1, 0},
    {"No", 0, 2, 0},
    {"Ready to race", 0, 3, 0},
    {"Send a chat", 0, 4, 0},
    {"Cancel", 0, 2, 0},
    {"Vehicle Setup", 0, 0, 1},
    {"Game Setup (common options)", 0, 1, 1},
    {"Game Setup (advanced options)", 0, 1, 1},
    {"", 2, 3, 2},
    {"", 2, 4, 2},
    {"", 2, 1, 3},
    {"", 2, 2, 3},
    {"", 2, 3, 3},
    {"", 2, 4, 3},
    {"", 0, 1, 3},
    {"", 2, 3, 2},
    {"", 2, 3, 2},
    {"", 2, 3, 2},
    {"", 2, 3, 2},
    {"", 2, 3, 2},
    {"", 0, 0, 2},
    {"Tire Cut", 0, 1, 2},
    {nullptr, 0, 2, 2},  // 25..28: the tyre-cut names
    {nullptr, 0, 3, 2},
    {nullptr, 0, 4, 2},
    {nullptr, 0, 0, 3},
    {"Transmission: Automatic", 2, 3, 4},
    {"Transmission: Manual", 2, 2, 4},
    {"", 0, 0, 4},
    {"Load track from VMU", 2, 0, 2},
    {"", 2, 0, 2},
    {"", 0, 1, 4},
    {"", 1, 2, 3},
    {"Add AI Bot", 0, 4, 4},
    {"Race Graph", 1, 1, 0},
    {"Race Results", 1, 2, 0},
    {"Individual Bests", 1, 3, 0},
    {"Race Statistics", 1, 4, 0},
    {"Team Mode: On", 1, 2, 1},
    {"Team Mode: Off", 1, 1, 4},
    {"Vehicle collisions: On", 1, 2, 1},
    {"Vehicle collisions: Off", 1, 1, 4},
    {"Allow join after race start: On", 1, 2, 1},
    {"Allow join after race start: Off", 1, 1, 4},
    {"", 1, 3, 3},
    {"Clear", 1, 3, 1},
    {"Snow", 1, 4, 1},
    {"Rain", 1, 0, 2},
    {"Foggy", 1, 1, 2},
    {"Dense Fog", 1, 2, 2},
    {"", 1, 2, 3},
    {"Midday", 1, 3, 2},
    {"Dusk", 1, 4, 2},
    {"Night", 1, 0, 3},
    {"Pitch Black", 1, 1, 3},
    {"Kick a Player", 1, 0, 4},
    {"", 2, 4, 0},
    {"Finish Order", 1, 2, 4},
    {"Inverse Finish Order", 1, 3, 4},
    {"Random Order", 1, 4, 4},
    {"Back to lobby", 2, 3, 0},
    {"Player setup", 1, 1, 4},
    {"Change Name", 1, 1, 4},
    {"Logoff GameSpy", 1, 1, 4},
    {"Select profile", 1, 1, 4},
    {"Load profile from VMU", 1, 1, 4},
    {"Save profile to VMU", 1, 1, 4},
    {"Log in to GameSpy", 1, 1, 4},
    {"", 1, 1, 4},
    {"Set game password", 2, 3, 1},
    {"", 2, 4, 1},
    {"Back to Multiplayer", 0, 0, 2},
    {"Back to Lobby", 0, 0, 2},
    {"Back to Chat", 0, 0, 2},
    {"Back to Vehicle Setup", 0, 0, 2},
    {"Back to Server Setup", 0, 0, 2},
    {"File transfer", 0, 3, 4},
    {"Send track to another player", 2, 0, 2},
    {"Request current track from game host", 2, 0, 2},
    {"Download track from the Internet", 2, 2, 2},
    {"Allowed vehicle classes", 2, 3, 2},
};

// The plain icons of "icond.RAW": left, top, right, bottom.
const float kPlainIconCells[kPlainIcons][4] = {
    {84, 2, 122, 40},    {126, 2, 164, 40},   {0, 185, 17, 202},   {17, 185, 34, 202},  {0, 168, 17, 185},
    {51, 185, 68, 202},  {34, 168, 51, 185},  {51, 168, 68, 185},  {34, 185, 51, 202},  {51, 185, 68, 202},
    {51, 202, 68, 219},  {0, 219, 17, 236},   {17, 219, 34, 236},  {34, 219, 51, 236},  {0, 202, 17, 219},
    {17, 202, 34, 219},  {34, 202, 51, 219},  {51, 202, 68, 219},  {34, 185, 51, 202},  {34, 185, 51, 202},
    {192, 128, 256, 192}, {0, 64, 64, 128},   {64, 64, 128, 128},  {128, 64, 192, 128}, {192, 64, 256, 128},
    {128, 128, 192, 192}, {192, 192, 256, 256}, {128, 192, 192, 256},
};

// Any sheet other than 0 and 1 falls through to the third texture.
STextureRef* sheetTexture(int sheet) {
  return sheet == 0 ? &gMultiTextures.iconA : sheet == 1 ? &gMultiTextures.iconB : &gMultiTextures.iconC;
}

// Cells are 50 apart with a border of 1 on each side, leaving 48 for the picture. Column 3, row 1
// covers 151 to 199 across and 51 to 99 down.
void initSheetIcon(SMultiIconEntry& entry, int sheet, int column, int row, const char* label) {
  const float l = float(50 * column + 1), t = float(50 * row + 1);
  initIconEntry(entry, l, t, l + 48.0f, t + 48.0f, sheetTexture(sheet), label);
}

void fillIconTable(SMultiIconTable& table) {
  for (int i = 0; i < 84; ++i) {
    const SIconSpec& s = kIconSpecs[i];
    // The null labels stand at 25 to 28, so i - 25 asks for tyre-cut names 0 to 3. Moving those
    // entries in the table means changing this offset too.
    const char* label = s.label ? (s.label[0] ? trUi(s.label) : "") : tireCutDisplayName(i - 25);
    initSheetIcon(table.entries[i], s.sheet, s.column, s.row, label);
  }
  // One buffer serves all the made labels and is overwritten each time, so the table relies on
  // each entry keeping its own copy of the text.
  char text[kMultiIconLabelSize];
  int index = 84;
  // Each class takes two entries, allowed first: class 1 has 84 and 85, class 2 has 86 and 87,
  // class 3 has 88 and 89.
  for (int raceClass = 1; raceClass <= 3; ++raceClass) {
    formatText(text, sizeof text, translateFormat("%s: allowed"), raceClassName(raceClass));
    initSheetIcon(table.entries[index++], 0, 1, 0, text);
    formatText(text, sizeof text, translateFormat("%s: not allowed"), raceClassName(raceClass));
    initSheetIcon(table.entries[index++], 0, 2, 0, text);
  }
  // The two sources follow in the same pairs at 90 to 93, which ends the labelled entries.
  for (int source = 1; source <= 2; ++source) {
    formatText(text, sizeof text, translateFormat("%s: allowed"), truckSourceName(source));
    initSheetIcon(table.entries[index++], 0, 1, 0, text);
    formatText(text, sizeof text, translateFormat("%s: not allowed"), truckSourceName(source));
    initSheetIcon(table.entries[index++], 0, 2, 0, text);
  }
  for (int i = 0; i < kPlainIcons; ++i) {
    const float* c = kPlainIconCells[i];
    initIcon(table.plain[i], c[0], c[1], c[2], c[3], &gMultiTextures.iconD);
  }
  // Plain icons 0 and 1 are drawn at 17 x 17.
  table.plain[0].width = table.plain[0].height = 17;
  table.plain[1].width = table.plain[1].height = 17;
}

// ---- the canned chat phrases
struct SPhraseGroupSpec {
  const char* title;
  const char* const* phrases;
  // Kept beside the pointer because the phrase lists differ in length and have no end marker.
  int count;
};
const char* const kGeneral[] = {"This game rocks!", "I'm a newbie",        "Ready up!",       "Let's Go!",
                                "What's the holdup?", "Gimme a minute...", "Be right back...", "Ok, I'm back...",
                                "Easy, there."};
const char* const kGreets[] = {"Hello", "Howdy", "Whassup!", "Yo!", "Goodbye", "Take it easy!", "See Ya", "Hasta",
                               "Later"};
const char* const kRequests[] = {"Please change the track",       "New track!",
                                 "Run that track again",          "Please change the weather",
                                 "New weather!",                  "Same Weather",
                                 "Please change the time of day", "New time of day!",
                                 "Same time of day",              "Please increase the lap count",
                                 "More laps!",                    "Same lap count",
                                 "Please decrease the lap count", "Cut down the laps!",
                                 "Let's go again"};
const char* const kTaunts[] = {"I rule!",    "Who's your daddy's daddy?", "Come get some!", "Booyah!",
                               "Get on up!", "Who wants some?",           "Bring it!",      "Top THAT!",
                               "Where you at?!"};
const char* const kExcuses[] = {"I was robbed!",      "Tough course",        "Aww, man...", "Engine problems...",
                                "Flat tire...",       "Got a phone call...", "Laaagggggg..."};
const char* const kCongrats[] = {"Good game", "You rock!", "You're fast!", "Got me that time", "Nice race"};
const char* const kYesNo[] = {"Yes", "Yes, please.", "Yeah", "Yep", "You got it!", "No", "No way", "Are you crazy?",
                              "Ok", "Sounds good", "Maybe"};
// Expands to two initializers, the list and its length. It needs a real array: with a pointer,
// sizeof would give a wrong count.
#define PHRASES(name) name, int(sizeof name / sizeof name[0])
// There must be a row for each of the kChatPhraseGroups slots, since the fill loop reads them all
// and translates each title.
const SPhraseGroupSpec kPhraseGroups[kChatPhraseGroups] = {
    {"General", PHRASES(kGeneral)}, {"Greets", PHRASES(kGreets)},     {"Requests", PHRASES(kRequests)},
    {"Taunts", PHRASES(kTaunts)},   {"Excuses", PHRASES(kExcuses)},   {"Congrats", PHRASES(kCongrats)},
    {"Yes/No", PHRASES(kYesNo)},
};
#undef PHRASES

// Titles and phrases are translated as they are stored, so the groups keep the language in force
// at this moment.
void fillPhraseGroups() {
  for (int g = 0; g < kChatPhraseGroups; ++g) {
    SChatPhraseGroup& group = gChatPhraseGroups[g];
    group.title = trUi(kPhraseGroups[g].title);
    // Emptied first, so running setup again refills the group instead of adding each phrase a
    // second time.
    group.count = 0;
    for (int p = 0; p < kPhraseGroups[g].count; ++p) addChatPhrase(group, trUi(kPhraseGroups[g].phrases[p]));
  }
}

}  // namespace

// ---------------------------------------------------------------- construction

CMultiplayerUI::CMultiplayerUI() {
  // The same screen that setup goes to at its end.
  currentScreen = kScreenConnecting;
  connectResult = 5;
  for (int s = 1; s <= 27; ++s)
    if (CMultiplayerScreen* screen = screenObject(s)) screen->visible = 0;
  chatArea.visible = 0;
  chatLine.visible = 0;
  lobbyPopupA.visible = lobbyPopupB.visible = 0;
  onlineIndicator.visible = 0;
  popupMenu.visible = 0;
  textEntry.visible = 0;
  helpWindow.visible = 0;
  tabBar.visible = 0;
}

// The members are destroyed before the container base class, whose child list would otherwise
// still point at them.
CMultiplayerUI::~CMultiplayerUI() {
  // The children are members: they leave before they go.
  removeAll();
}

// Every number from 1 to 27 must have its case, because setup uses the result for those numbers
// without a null test. Other numbers give null.
CMultiplayerScreen* CMultiplayerUI::screenObject(int screen) {
  switch (screen) {
    case 1: return &connectOrConfigure;
    case 2: return &configureIsp;
    case 3: return &connecting;
    case 4: return &lanInternet;
    case 5: return &gameSpyPrompt;
    case 6: return &createAccount;
    case 7: return &profileInfo;
    case 8: return &gameSpyLogin;
    case 9: return &chooseNick;
    case 10: return &noMasterServer;
    case 11: return &directJoin;
    case 12: return &chatServers;
    case 13: return &joiningChatServer;
    case 14: return &motd;
    case 15: return &chatRooms;
    case 16: return &createRoom;
    case 17: return &joiningRoom;
    case 18: return &chatRoom;
    case 19: return &joiningGame;
    case 20: return &lobby;
    case 21: return &statistics;
    case 22: return &buddies;
    case 23: return &gameList;
    case 24: return &fileTransfers;
    case 25: return &trackQuery;
    case 26: return &trackResults;
    case 27: return &disconnected;
    default: return nullptr;
  }
}

// ---------------------------------------------------------------- setup

void CMultiplayerUI::setup() {
  gSound.changeMenuBGM("ui-04.wav");
  startMenuBGM();
  debugPrint("CMultiplayerUI::setup {\n");

  // Fonts: the on-screen font, and the small font from "ui_small.raw".
  mainFont = gOSFont;
  if (mainFont) mainFont->setAcceleration(1);
  // A font left from an earlier setup is freed first; deleting a null pointer does nothing.
  delete smallFont;
  smallFont = new (std::nothrow) CBitFont;
  if (!smallFont) FATAL_ERROR_IN(kMultiUIErrorFile, "CBaseUI::setup - Unable to allocate smallFont.");
  smallFont->load("ui_small.raw", 256, 256, 0);
  smallFont->charWidth[int(' ')] = 10;
  smallFont->setCharYOffset(3, 32, 126);
  smallFont->setAcceleration(1);
  smallFont->setOpacityMapped();
  smallFont->charSpacing = 3;
  mSmallFontDelegate = false;
  // Double-byte text is handed to a Windows font through the delegate. If that font can't be
  // allocated, the small font simply goes on with its own bitmap.
  if (gMessageFileDoubleByte) {
    // The face the message file names for its language, at height 24.
    CWinFont* face = new (std::nothrow) CWinFont(gMessageFontName, 24, 0, 0);
    if (face) {
      smallFont->setDelegate(face);
      smallFont->useDelegate = 1;
      // Remembered so that reset detaches the delegate only when one was attached here.
      mSmallFontDelegate = true;
    }
  }
  // Read only after the fonts above are in place, because the band height and all the screen
  // heights below are worked out from it.
  const int fh = getFontHeight();
  // The top band is one and a half text lines high: a font height of 16 gives 24.
  const int P = fh * 3 / 2;

  // Children: the first added is the frontmost.
  removeAll();
  if (gVirtualKeyboard) add(gVirtualKeyboard);
  add(&helpWindow);
  add(&popupMenu);
  add(&textEntry);
  add(&lobbyPopupA);
  add(&lobbyPopupB);
  add(&chatArea);
  add(&chatLine);
  add(&tabBar);
  add(&lobby);
  add(&statistics);
  // Screens 20 and 21 were added just above, so they are missing from this list; together the two
  // places cover all 27. A new screen must be added here as well as to screenObject, or it will
  // never be drawn as a child.
  for (int s : {1, 2, 3, 5, 6, 7, 8, 9, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 27, 22, 23, 24, 25, 26})
    add(screenObject(s));

  textEntryKind = 0;
  popupKeyLock = 0.0f;

  CMini3D::cacheTextureAtFullSize(gButton3DTextures.face, "button3.RAW");
  CMini3D::cacheTextureAtFullSize(gMultiTextures.cursor, "cursor.RAW");
  CMini3D::cacheTextureAtFullSize(gMultiTextures.iconA, "icona.RAW");
  CMini3D::cacheTextureAtFullSize(gMultiTextures.iconB, "iconb.RAW");
  CMini3D::cacheTextureAtFullSize(gMultiTextures.iconC, "iconc.RAW");
  CMini3D::cacheTextureAtFullSize(gMultiTextures.iconD, "icond.RAW");
  CMini3D::cacheTextureAtFullSize(gMultiTextures.presenceLogo, "gspy128.RAW");
  CMini3D::cacheTextureAtFullSize(gButton3DTextures.glow, "lback.raw");
  CMini3D::cacheTextureAtFullSize(gButton3DTextures.ring, "lfront.raw");

  // Drops the table of an earlier setup before making a new one, so repeated setups don't leak.
  delete gMultiIcons;
  gMultiIcons = new (std::nothrow) SMultiIconTable();
  if (!gMultiIcons) FATAL_ERROR_IN(kMultiUIErrorFile, "CMultiplayerUI::setup - Unable to allocate the icon table.");
  // The icons keep pointers to the sheet textures inside gMultiTextures rather than copies of
  // them.
  fillIconTable(*gMultiIcons);
  fillPhraseGroups();

  // Brings the race's lap count into 1 to 20: 0 becomes 1, 35 becomes 20, and 5 stays.
  const int laps = gRace.getLapCount();
  gRace.setLapCount(laps < 1 ? 1 : laps > 20 ? 20 : laps);

  // Geometry.
  const int W = multiplayerScreenWidth(), H = multiplayerScreenHeight();
  setBounds(0, 0, W, H);
  // The tab bar takes two fifths of the width inside the margins of 8. For a width of 640 that is
  // 2 * 624 / 5 = 249, placed at x 383 so that it ends 8 before the right edge.
  const int tabWidth = 2 * (W - 16) / 5;
  tabBar.setBounds(W - 8 - tabWidth, 8, tabWidth, P);
  // What remains below the top band and the two margins: a height of 480 with a band of 24 leaves
  // 440.
  const int full = H - 16 - P;
  // Leaves room below for text lines, 5 at a height of 480 and more on taller screens; the count
  // is cut to a whole number before it is multiplied. With a font height of 16, 440 - 5 * 16 gives
  // 360.
  const int shortHeight = full - (5 * H / 480) * fh;
  // The same with 9 lines: 440 - 9 * 16 gives 296. At a height of 600, 9 * 600 / 480 is cut from
  // 11.25 to 11 lines.
  const int shorterHeight = full - (9 * H / 480) * fh;
  for (int s = 1; s <= 27; ++s) {
    // The shortest height is the default, and the two tests below pick out the exceptions. No
    // screen is in both lists, so their order doesn't matter.
    int h = shorterHeight;
    if (s == 20 || s == 21 || s == 14 || s == 18) h = full;
    if (s == 2 || s == 6 || s == 7 || s == 8 || s == 9 || s == 13 || s == 15 || (s >= 22 && s <= 26)) h = shortHeight;
    screenObject(s)->setBounds(8, P + 8, W - 16, h);
  }

  tabBar.setup();
  chatArea.setup();
  // Runs after all bounds are set, since a screen's setup may place its parts by its own size, as
  // the file transfer screen does with its status column.
  for (int s = 1; s <= 27; ++s) screenObject(s)->setup();

  popupMenu.clear();
  popupMenu.layout();
  popupMenu.hide();
  textEntry.reset();

  debugPrint("} CMultiplayerUI::setup ok\n");
  // Comes after every screen has had its setup, so the first one shown already has its size and
  // contents.
  gotoScreen(kScreenConnecting);
  gDesktop.fitScreen();
  // Joining the desktop waits until the whole tree is built.
  gDesktop.add(this);
  // Paired with freeTrackTransfers in reset.
  multiplayerNet().initTrackTransfers();
}

// Undoes the allocations of setup in an order that matters for the fonts: the delegate goes first,
// while the small font still exists, and then the fonts are released.
void CMultiplayerUI::reset() {
  debugPrint("CMultiplayerUI::reset {\n");
  if (mSmallFontDelegate && smallFont) {
    // The Windows font made by setup (the small font owns it and destroys it here).
    smallFont->setDelegate(nullptr);
    smallFont->useDelegate = 0;
    mSmallFontDelegate = false;
  }
  releaseFonts();
  delete gMultiIcons;
  // Cleared because draw tests this pointer and a later setup deletes it again.
  gMultiIcons = nullptr;
  multiplayerNet().freeTrackTransfers();
  debugPrint("} CMultiplayerUI::reset ok\n");
  stopMenuBGM();
}

// ---------------------------------------------------------------- draw

void CMultiplayerUI::draw() {
  const int W = width, H = height;
  // The frame starts from a cleared depth buffer, with a viewport covering the whole front end.
  CMini3D::clearZBuffer();
  CMini3D::setViewport(0.0f, 0.0f, float(W - 1), float(H - 1));
  CMini3D::clear();
  // The band runs from the top of the screen to 2 above the tab bar's lower edge: with the bar at
  // y 8 and 24 high, that is 30.
  drawOverlayRect(0, 0, W, tabBar.y + tabBar.height - 2, kTopBand, CMini3D::next2DDepth());
  if (title[0]) {
    setTextColor(50, 150, 170);
    setTextShadow(1);
    drawSmallText(title, 8, 8, 1.0f);
  }
  // The children come after the band and title, and before the marker and pointer drawn by this
  // method itself.
  CContainer::draw();
  if (chatLine.visible && gMultiIcons) {
    const bool flooding = multiplayerNet().isChatFlooding();
    const SMultiIcon& marker = gMultiIcons->plain[flooding ? kChatMarkerFloodIcon : kChatMarkerIcon];
    // Centres the marker on the chat line: with the line at y 400 and 24 high and a marker 17
    // high, integer division gives 400 + 12 - 8 = 404.
    const int y = chatLine.y + chatLine.height / 2 - marker.height / 2;
    drawIcon(marker, 8, y, flooding ? kChatMarkerFlooding : kChatMarker);
  }
  // Waiting text has to go out before the pointer is drawn, or it could end up on top of it.
  flushText();
  // Mouse positions are divided by the resolution factor to match the units used for drawing: with
  // a factor of 2, a mouse x of 600 becomes 300. A factor of zero or less is replaced by 1, which
  // also avoids dividing by zero.
  const float f = CMini3D::resolutionFactor > 0.0f ? CMini3D::resolutionFactor : 1.0f;
  spriteStruct pointer{};
  pointer.x = float(gMouseX) / f;
  pointer.y = float(gMouseY) / f;
  pointer.width = pointer.height = 20.0f;
  // The picture takes 1 to 40 of a texture 64 wide, and is shrunk to 20 by 20 on the screen.
  pointer.uLeft = pointer.vTop = 1.0f;
  pointer.uRight = pointer.vBottom = 40.0f;
  pointer.textureSize = 64.0f;
  pointer.texture = &gMultiTextures.cursor;
  pointer.colour = kPointerColour;
  drawSprite(pointer);
}
