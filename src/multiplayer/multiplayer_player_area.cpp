// The game room's player list: the information line (the game's problems in
// turn, four seconds each, then the time, track and conditions), the column
// titles and one row per player with its status icon or track transfer bar.
#include <cmath>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_lobby.h"
#include "multiplayer/multiplayer_ui.h"
#include "net/net_game.h"
#include "net/net_protocol.h"
#include "race/category_names.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "render/mini3d.h"
#include "ui/overlay_rect.h"
#include "world/weather.h"

namespace {

// Turns the shared network game state into the room's list, rebuilt on each visible draw. The draw
// method first collects the problems into a local array, then steps the message timer, which needs
// that count. It hands the same array and the shown index to the row description, so a row's
// colour and pulse agree with the line at the top. Status icons are worked out separately,
// straight from the player and connection tables. The message timer, message index and pulse phase
// are globals that carry the animation from one frame to the next.
const char* trArea(const char* t) { return translateMessage(t); }

// The band colour carries an alpha byte on top for the overlay rectangles. The text colours below
// have 24 bits, as the text setter ignores anything above them.
constexpr uint32_t kAreaBand = 0xB23C5587u;
constexpr uint32_t kAreaWarning = 0x5A821Eu;   // (90, 130, 30)
constexpr uint32_t kAreaBlocking = 0xB47355u;  // (180, 115, 85)
constexpr uint32_t kAreaInfo = 0x14C8C8u;      // (20, 200, 200)
constexpr uint32_t kAreaTeamGrey = 0x808080u;
constexpr uint32_t kAreaWhite = 0xFFFFFFu;

void setAreaColour(uint32_t rgb) {
  if (gBaseUI) gBaseUI->setTextColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

// A record's fixed-size text, which may fill its array without an end.
template <size_t N>
void recordText(char* out, size_t size, const char (&in)[N]) {
  // Reading stops at the array's end and writing leaves room for the terminator, whichever comes
  // first. With N = 32 and a size of 33, a full name gives n = 32 and the zero goes to out[32].
  // The size must be at least 1, since size - 1 would wrap at 0.
  const size_t n = strnlen(in, N < size - 1 ? N : size - 1);
  std::memcpy(out, in, n);
  out[n] = 0;
}

// Both the live count and the table size are tested, so a result of true allows indexing the
// connection table even when the count is larger than the table.
bool validConnection(int c) { return c >= 0 && c < gNetGame.connectionCount && c < kMaxNetConnections; }

// A human player of this machine: its local number, else -1.
int localHumanOf(const SNetPlayerState& state) {
  // Bots share the connection of the machine that runs them, so they are ruled out before the
  // connection is compared. A result of 0 or more can index the local profiles.
  if (state.isBot || int(state.connection) != gNetGame.myConnection) return -1;
  return state.localIndex < gRace.localPlayerCount ? int(state.localIndex) : -1;
}

// Exactly one of player and connection is 0 or more in the calls here; the other is -1 and matches
// no row. Callers pass an empty b when the format has a single %s.
void addProblem(SLobbyProblem* out, int& count, bool warning, int player, int connection, const char* format,
                const char* a, const char* b) {
  if (count >= kLobbyProblems) return;  // a ninth problem is dropped
  SLobbyProblem& p = out[count++];
  formatText(p.text, sizeof p.text, format, a, b);
  p.warning = warning ? 1 : 0;
  p.player = player;
  p.connection = connection;
}

}  // namespace

// Starts with a full period, so the first line gets its whole time on screen.
int32_t gLobbyMessageTimer = kLobbyMessagePeriod;
// Runs from 0 to the problem count inclusive; the value equal to the count stands for the time and
// track line.
int32_t gLobbyMessageIndex = 0;
// Wraps at 65536, which closes the pulse's cycle without a jump.
uint16_t gLobbyPulsePhase = 0;

// Fills out, which must have room for kLobbyProblems entries, and returns how many were written.
// The server (role 1) looks at the other connections and all players; a client (role 2) looks at
// its own connection alone. Connection problems are added first, so player problems are the ones
// dropped when the array is full.
int collectLobbyProblems(SLobbyProblem* out) {
  int count = 0;
  const CNetGame& game = gNetGame;
  const char* serverTrack = game.getServerTrackName();
  if (game.role == 1) {
    for (int c = 0; c < game.connectionCount && c < kMaxNetConnections; ++c) {
      if (c == game.myConnection) continue;
      char name[128];
      game.getConnectionName(c, name, sizeof name);
      // Stored under the connection with player -1, so the problem marks the row of each player on
      // that machine.
      switch (game.connections[c].trackStatus) {
        case 1: addProblem(out, count, false, -1, c, translateFormat("%s: Missing track file %s"), name, serverTrack); break;
        case 2: addProblem(out, count, false, -1, c, translateFormat("%s: Different copy of %s"), name, serverTrack); break;
        case 3: addProblem(out, count, false, -1, c, translateFormat("%s: Cannot play with tracks of this type"), name, ""); break;
        default: break;
      }
    }
    for (int i = 0; i < game.playerCount && i < kMaxNetPlayers; ++i) {
      const SNetPlayerState& s = game.players[i].state;
      char name[kNetNameSize + 1], truck[kNetTruckNameSize + 1];
      recordText(name, sizeof name, s.name);
      recordText(truck, sizeof truck, s.truckName);
      // Bit 0x80 makes a player's problems blocking. The same bit selects icon 7 in the status
      // column.
      const bool warning = !(s.problems & 0x80);
      // Bits 2 and 4 exclude each other, because an unknown vehicle cannot also be compared; bits
      // 1 and 8 add their own entries. For example, 0x87 gives "Unknown vehicle file" and "Vehicle
      // not allowed", both blocking.
      if (s.problems & 2)
        addProblem(out, count, warning, i, -1, translateFormat("%s: Unknown vehicle file '%s'"), name, truck);
      else if (s.problems & 4)
        addProblem(out, count, warning, i, -1, translateFormat("%s: Copy of %s is different than yours"), name, truck);
      if (s.problems & 1) addProblem(out, count, warning, i, -1, translateFormat("%s: Vehicle not allowed"), name, "");
      if (s.problems & 8)
        addProblem(out, count, warning, i, -1, translateFormat("%s: Vehicle performance files have been modified"), name, "");
    }
  } else if (game.role == 2 && validConnection(game.myConnection)) {
    const int mine = game.myConnection;
    switch (game.connections[mine].trackStatus) {
      case 1: addProblem(out, count, false, -1, mine, translateFormat("You don't have the track file %s"), serverTrack, ""); break;
      case 2:
        addProblem(out, count, false, -1, mine, translateFormat("Your copy of %s is different than the server's copy"),
                   serverTrack, "");
        break;
      // The translated sentence goes in as an argument to "%s", so a percent sign in it stays
      // plain text.
      case 3: addProblem(out, count, false, -1, mine, "%s", trArea("You cannot play with the track the host has selected"), ""); break;
      default: break;
    }
  }
  return count;
}

// Blends from white towards rgb and back along a triangle. Phase 0 is white, and the turn near
// 32768 is about halfway: a channel of 90 becomes (90 * 32767 + 255 * 32768) / 65535 = 172. The
// full colour is not reached.
uint32_t lobbyPulseColour(uint32_t rgb, uint16_t phase) {
  const uint32_t t = phase < 32768 ? phase : 65535u - phase;
  uint32_t result = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const uint32_t c = rgb >> shift & 0xFF;
    // The two weights add up to 65535, so the result is an average between c and 255. The largest
    // sum, 255 * 65535, fits in 32 bits.
    const uint32_t v = (c * t + 255u * (65535u - t)) / 65535u;
    result |= (v > 255 ? 255 : v) << shift;
  }
  return result;
}

// Answers whether an icon is to be drawn now. The outputs count only on true: some false returns
// leave them untouched, and the blink returns false after setting them.
bool playerStatusIcon(int player, int& icon, uint32_t& argb) {
  const CNetGame& game = gNetGame;
  if (player < 0 || player >= game.playerCount || player >= kMaxNetPlayers) return false;
  const SNetPlayerState& s = game.players[player].state;
  const int c = s.connection;
  if (!validConnection(c)) return false;  // a connection outside the table: no icon
  const int mine = game.myConnection;
  // Only this machine's own rows can blink, and only with others present. Bit 0x80000 flips every
  // 524288 ticks, which gives equal shown and hidden halves.
  const bool blink = game.playerCount > 1 && game.connectionCount > 1 && c == mine &&
                     game.connections[c].kind == 0 && (uint32_t(getTicks()) & 0x80000u) != 0;
  // Tested before readiness, so a track mismatch or a blocking problem shows even for a ready
  // player.
  if (game.connections[c].trackStatus != 0 || (s.problems & 0x80)) {
    icon = 7;
    argb = 0xC8AAAA1Eu;
  } else if (validConnection(mine) && game.connections[mine].kind == 2) {
    // With this machine's connection of kind 2 the ready flags are not consulted. No blink applies
    // here either, since it needs kind 0.
    if (game.connections[c].kind != 0) {
      icon = 8;
      argb = 0xC8B44628u;
    } else {
      icon = 9;
      argb = 0xC8FFFFFFu;
    }
  } else {
    const int local = localHumanOf(s);
    // This machine's human players are asked for directly; bots and remote players use the flag in
    // their network record.
    const bool ready = local >= 0 ? gNetGame.isPlayerReady(local) : s.ready != 0;
    if (ready) {
      icon = 6;
      argb = 0xC81EB41Eu;
      // Leaves before the blink test, so a ready player's icon stays steady.
      return true;
    }
    icon = 8;
    argb = 0xC8B44628u;
  }
  // The icon is hidden in the blink's off half only when all players on other connections are
  // ready, that is, when the room is waiting for this machine.
  if (blink) {
    bool othersReady = true;
    for (int i = 0; i < game.playerCount && i < kMaxNetPlayers; ++i)
      if (game.players[i].state.connection != c && !game.players[i].state.ready) othersReady = false;
    if (othersReady) return false;
  }
  return true;
}

void drawPlayerStatusIcon(int x, int y, int player) {
  int icon = 0;
  uint32_t argb = 0;
  if (!gMultiIcons || !playerStatusIcon(player, icon, argb)) return;
  drawIcon(gMultiIcons->plain[icon], x, y, argb);
}

// Expects a single bit. Zero or a combination of bits leaves the text empty.
const char* vehicleClassText(int mask, char* out, int size) {
  if (size <= 0) return out;
  out[0] = 0;
  switch (mask) {
    case 1: copyText(out, size_t(size), trArea("1")); break;
    case 2: copyText(out, size_t(size), trArea("2")); break;
    case 4: copyText(out, size_t(size), trArea("3")); break;
    case 8: {
      // The first letter of the word as shown, whole when it takes two bytes.
      const char* source = truckSourceDisplayName(1);
      if (!source || !source[0] || size < 2) break;
      // A double-byte letter needs three bytes with the terminator, hence the test for size > 2.
      const int letter = isDoubleByteLead(uint8_t(source[0])) && source[1] && size > 2 ? 2 : 1;
      copyText(out, size_t(letter + 1), source);
      break;
    }
    case 16: copyText(out, size_t(size), trArea("X")); break;
    default: break;
  }
  return out;
}

// With two problems the index runs 0, 1, 2, 0, where 2 is the general line. With none, it goes to
// 1 and straight back to 0. An index left too high by vanished problems also returns to 0 at the
// next step.
void stepLobbyMessage(int32_t frameTime, int problemCount) {
  gLobbyMessageTimer -= frameTime;
  if (gLobbyMessageTimer < 0) {
    gLobbyMessageTimer = kLobbyMessagePeriod;
    if (++gLobbyMessageIndex > problemCount) gLobbyMessageIndex = 0;
  }
}

// The look is reset first, so an invalid player index yields a default row.
void describeLobbyRow(int player, const SLobbyProblem* problems, int problemCount, int shown, SLobbyRowLook& look) {
  look = SLobbyRowLook();
  const CNetGame& game = gNetGame;
  if (player < 0 || player >= game.playerCount || player >= kMaxNetPlayers) return;
  const SNetPlayerState& s = game.players[player].state;
  const int c = s.connection;

  look.colour = game.getTeamMode() != 0 && s.team == 0 ? kAreaTeamGrey : kAreaWhite;
  for (int m = 0; m < problemCount; ++m) {
    // The test for connection >= 0 keeps player problems, stored with connection -1, from matching
    // by connection.
    if (problems[m].player != player && !(problems[m].connection >= 0 && problems[m].connection == c)) continue;
    look.colour = problems[m].warning ? kAreaWarning : kAreaBlocking;
    // A blocking problem ends the search, so its colour wins over warnings whatever their order.
    if (!problems[m].warning) break;
  }
  if (shown >= 0 && shown < problemCount) {
    const SLobbyProblem& p = problems[shown];
    look.pulse = (p.player >= 0 && p.player == player) || (p.connection >= 0 && p.connection == c);
  }

  const int local = localHumanOf(s);
  if (local >= 0) copyText(look.name, sizeof look.name, gRace.currentProfile(local).name);
  else recordText(look.name, sizeof look.name, s.name);

  if (game.role != 0 && validConnection(c)) {
    const SNetConnection& connection = game.connections[c];
    const int platform = connection.platform;
    look.platformIcon = platformPlainIcon(platform);
    const float seconds = connection.ping;
    if (c == game.myConnection) copyText(look.ping, sizeof look.ping, trArea("Local"));
    else if (!std::isfinite(seconds) || seconds < 0.0f) copyText(look.ping, sizeof look.ping, trArea("?"));
    else {
      // Whole milliseconds, cut (not rounded); a round trip too long for an
      // int is printed from the double. Adding zero turns -0 into 0.
      const double cut = std::trunc(double(seconds * 1000.0f)) + 0.0;
      if (cut <= 2147483647.0)
        formatText(look.ping, sizeof look.ping, translateFormat("%dms"), int(cut));
      else
        formatText(look.ping, sizeof look.ping, translateFormat("%.0fms"), cut);
    }
    const float fraction = getPeerTransferFraction(connection.address);
    // The negated comparison also catches NaN. A result of -1 means no transfer, and the draw
    // method then falls back to the status icon.
    look.transferFraction = !(fraction >= 0.0f) ? -1.0f : fraction > 1.0f ? 1.0f : fraction;
    look.statusIcon = 1;
  }

  int mask = 0;
  if (local >= 0) {
    const int t = gRace.getMyTruck(local, -1, 3);
    const bool known = t >= 0 && t < gRace.truckCount;
    copyText(look.vehicle, sizeof look.vehicle, known ? gRace.trucks[t].name : "");
    const int type = gRace.getMyTruckType(local);
    if (type == 1) {
      mask = 8;
    } else if (type == 2) {
      mask = 16;
    } else if (known) {
      const int raceClass = gRace.trucks[t].quickClass;
      // Turns classes 1, 2 and 3 into bits 1, 2 and 4; other classes show nothing.
      mask = raceClass == 1 ? 1 : raceClass == 2 ? 2 : raceClass == 3 ? 4 : 0;
    }
  } else {
    char file[kNetTruckNameSize + 1];
    recordText(file, sizeof file, s.truckName);
    const int t = gRace.findTruck(file);
    // A vehicle this machine does not have is shown by its file name.
    copyText(look.vehicle, sizeof look.vehicle, t >= 0 ? gRace.trucks[t].name : file);
    mask = vehicleClassBit(s);
  }
  vehicleClassText(mask, look.classText, sizeof look.classText);
}

void CMultiplayerPlayerArea::draw() {
  if (!visible || !gBaseUI) return;
  CBaseUI& ui = *gBaseUI;
  int L = 0, top = 0;
  localToScreen(L, top);
  const int R = L + width;
  const int fontH = ui.getFontHeight();
  const CNetGame& game = gNetGame;

  drawOverlayRect(L, top, R, top + fontH, kAreaBand, CMini3D::next2DDepth());

  SLobbyProblem problems[kLobbyProblems];
  const int problemCount = collectLobbyProblems(problems);
  // Stepped once per visible draw, so the rotation pauses while the list is hidden.
  stepLobbyMessage(gFrameTime, problemCount);

  int shown = -1;
  char line[384];
  if (gLobbyMessageIndex < problemCount) {
    shown = gLobbyMessageIndex;
    const SLobbyProblem& p = problems[shown];
    setAreaColour(p.warning ? kAreaWarning : kAreaBlocking);
    ui.setTextShadow(1);
    ui.drawText(p.text, L + 4, top, 1.0f);
  } else {
    // The half of the day and the month may be translated at any length; the
    // date's day and year at the end must stay.
    char timeText[kMaxMessageLength + 16], dateText[kMaxMessageLength + 16];
    char stamp[sizeof timeText + sizeof dateText + kMaxMessageLength];
    CBaseUI::printTime(timeText, sizeof timeText);
    CBaseUI::formatDate(dateText, sizeof dateText);
    formatText(stamp, sizeof stamp, translateFormat("%s  %s"), timeText, dateText);
    setAreaColour(kAreaInfo);
    ui.setTextShadow(1);
    ui.drawTextRight(stamp, R - 4, top, 1.0f);
    const STrackInfo* track = gRace.currentTrackInfo();
    char trackName[96];
    // Limiting the name to a third of the screen leaves space for the rest of the line and the
    // date on the right.
    ui.fitText(track ? track->displayName : "", trackName, sizeof trackName, multiplayerScreenWidth() / 3);
    // For time-limited race types the lap count is shown as minutes.
    const bool minutes = track && isTimeLimitedRaceType(track->raceType);
    formatText(line, sizeof line, translateFormat("%s  %d %s  %s  %s"), trackName, gRace.getLapCount(),
               minutes ? trArea("minutes") : trArea("laps"), getWeatherName(unsigned(gWeather.type)),
               getTimeOfDayName(unsigned(gWeather.timeOfDay)));
    setAreaColour(kAreaInfo);
    ui.setTextShadow(1);
    ui.drawText(line, L + 4, top, 1.0f);
  }

  // Column titles.
  int y = top + fontH;
  drawOverlayRect(L, y, R, y + fontH, kAreaBand, CMini3D::next2DDepth());
  // Columns are placed from the right edge inwards. With L = 0, R = 600 and "WWW" 30 wide, ping is
  // at 480, HW at 450, the class ends at 440 and the vehicle starts at 440 / 3 = 146.
  const int pingX = R - 120;
  const int hwX = pingX - ui.getTextWidth("WWW");
  const int classRight = hwX - 10;
  const int vehicleX = (2 * L + classRight) / 3;
  const struct {
    const char* text;
    int x, align;  // 0 left, 1 right, 2 centred
  } titles[] = {{"Driver", L, 0},   {"Vehicle", vehicleX, 0}, {"Class", classRight, 1},
                {"HW", hwX, 0},      {"Ping", pingX, 0},       {"Ready", R - 30, 2}};
  for (const auto& t : titles) {
    ui.setTextYellow();
    ui.setTextShadow(1);
    if (t.align == 1) ui.drawTextRight(trArea(t.text), t.x, y, 1.0f);
    else if (t.align == 2) ui.drawTextCentered(trArea(t.text), t.x, y, 1.0f);
    else ui.drawText(trArea(t.text), t.x, y, 1.0f);
  }

  y = top + 2 * fontH;
  char fitted[128];
  for (int i = 0; i < game.playerCount && i < kMaxNetPlayers; ++i, y += fontH) {
    SLobbyRowLook look;
    describeLobbyRow(i, problems, problemCount, shown, look);
    uint32_t colour = look.colour;
    if (look.pulse) {
      // Moves on only when a row pulses; the cast does the wrapping.
      gLobbyPulsePhase = uint16_t(gLobbyPulsePhase + uint32_t(gFrameTime));
      colour = lobbyPulseColour(colour, gLobbyPulsePhase);
    }
    ui.fitText(look.name, fitted, sizeof fitted, vehicleX - L);
    setAreaColour(colour);
    ui.drawText(fitted, L, y, 1.0f);
    if (look.platformIcon >= 0 && gMultiIcons)
      drawIcon(gMultiIcons->plain[look.platformIcon], hwX + 4, y + 2, 0xC8FFFFFFu);
    if (look.ping[0]) {
      setAreaColour(colour);
      ui.drawText(look.ping, pingX, y, 1.0f);
    }
    if (look.transferFraction >= 0.0f) {
      drawOverlayRect(R - 60, y + 1, R - 2, y + fontH - 1, 0xFF808080u, CMini3D::next2DDepth());
      // The grey bar is covered in black from here to the right, so grey is the finished part. At
      // 0 the cover starts at R - 59, at 0.5 at R - 31, and at 1 at R - 3, where it has no width.
      const int doneX = R - 60 + int(std::floor(56.0f * look.transferFraction + 0.5f)) + 1;
      drawOverlayRect(doneX, y + 2, R - 3, y + fontH - 2, 0xFF000000u, CMini3D::next2DDepth());
    } else if (look.statusIcon && gMultiIcons) {
      // Centres on R - 30, under the "Ready" title. Icon 6's width serves for all icons, so they
      // share one left edge.
      drawPlayerStatusIcon(((R - 60) + R - gMultiIcons->plain[6].width) / 2, y + 2, i);
    }
    setAreaColour(colour);
    ui.drawTextRight(look.classText, classRight, y, 1.0f);
    // Keeps a "W" and four pixels free for the class text, which ends at classRight.
    ui.fitText(look.vehicle, fitted, sizeof fitted, classRight - ui.getTextWidth("W") - vehicleX - 4);
    setAreaColour(colour);
    ui.drawText(fitted, vehicleX, y, 1.0f);
  }
}
