/*
 * Holds a capped, oldest-first array of timed messages in one module state. Posting, deleting and
 * new display settings just mark the filtered index list dirty; getFilteredCount rebuilds it when
 * it is next asked for. draw then walks that list from the newest message back, wraps each one
 * into the shared line buffer and prints its lines upwards. setDisplay has to supply a font before
 * draw shows anything, and the fade depends on the ages that update or ageMessages advance.
 */
#include "race/game_message.h"

#include <cstring>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "race/game_menus.h"
#include "race/race_loop.h"
#include "race/replay.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "ui/bit_font.h"

namespace {

// The module state every CGameMessage object shares.
struct SMessageState {
  int32_t count = 0;
  SGameMessage messages[kMaxGameMessages] = {};
  int32_t filteredCount = 0;
  // Indexes into messages, ascending; a delete shifts the records, so they hold only while dirty
  // is false.
  int32_t filtered[kMaxGameMessages] = {};
  bool dirty = false;
  uint32_t mask = 0;
  int32_t width = 0;
  CBitFont* font = nullptr;
  int32_t indent = 0;
  char lineBuffer[kMessageLineBufferSize] = {};
};
SMessageState gState;

constexpr int kWrapFlags =
    kWrapSkipLeading | kWrapTrimTrailing | kWrapSkipAfter | kWrapStopAtNewline | kWrapKeepLongWord;
constexpr int kChatLineMenu = 6;

// The whole value is matched, not single bits, so a type with two bits set, or 1, 128 and 256,
// keeps the default grey of 180.
void colourOfType(uint32_t type, SGameMessage& m) {
  int r = 180, g = 180, b = 180;
  switch (type) {
    case 2: r = 170, g = 70, b = 50; break;
    case 4: r = 220, g = 220, b = 220; break;
    case 8: r = 45, g = 145, b = 62; break;
    case 16: case 32: case 512: case 1024: r = 30, g = 180, b = 180; break;
    case 64: r = 180, g = 180, b = 30; break;
    case 2048: case 4096: case 8192: r = 50, g = 200, b = 50; break;
    default: break;
  }
  m.red = r, m.green = g, m.blue = b;
}

void age(float dt) {
  // Ages stand still in any in-game menu mode, the chat line's included, where draw goes on
  // showing the messages.
  if (gInGameMenuMode != 0) return;
  for (int i = 0; i < gState.count; ++i) gState.messages[i].age += dt;
}

}  // namespace

CGameMessage gGameMessages;
CGameMessage* gGameMessage = &gGameMessages;

// The state is shared, so making or destroying a further object empties the one list.
CGameMessage::CGameMessage() { clear(); }
CGameMessage::~CGameMessage() { clear(); }

// The width, mask, font and indent stay as they were. An empty filtered list already matches an
// empty message list, so dirty can be false.
void CGameMessage::clear() {
  gState.count = 0;
  gState.filteredCount = 0;
  std::memset(gState.messages, 0, sizeof gState.messages);
  gState.dirty = false;
}

int CGameMessage::addMessage(uint32_t type, const char* text, const char* sender) {
  // On a full list this frees the last slot by moving the records down one, so a pointer kept from
  // getMessage then names the next message.
  if (gState.count >= kMaxGameMessages) deleteMessage(0);
  SGameMessage& m = gState.messages[gState.count++];
  std::memset(&m, 0, sizeof m);
  m.type = type;
  m.age = 0.0f;
  colourOfType(type, m);
  if (!text) text = "";
  if (sender && sender[0]) formatText(m.text, sizeof m.text, "%s> %s", sender, text);
  else copyText(m.text, sizeof m.text, text);
  gState.dirty = true;
  return 1;
}

SGameMessage* CGameMessage::getMessage(int i) {
  if (i < 0 || i >= gState.count) FATAL_ERROR_IN(kGameErrorFile, "CGameMessage::getMessage - invalid index");
  return &gState.messages[i];
}

void CGameMessage::deleteMessage(int i) {
  if (i < 0 || i >= gState.count) FATAL_ERROR_IN(kGameErrorFile, "CGameMessage::deleteMessage - invalid index");
  // With 5 messages and i = 1 this moves 3 records; for the last record it moves none.
  std::memmove(&gState.messages[i], &gState.messages[i + 1], sizeof(SGameMessage) * size_t(gState.count - 1 - i));
  --gState.count;
  std::memset(&gState.messages[gState.count], 0, sizeof(SGameMessage));
  gState.dirty = true;
}

void CGameMessage::update(float dt) { age(dt); }
void CGameMessage::ageMessages(float dt) { age(dt); }

void CGameMessage::setDisplay(int width, uint32_t mask, CBitFont* font, int indent) {
  gState.width = width;
  gState.mask = mask;
  gState.font = font;
  gState.indent = indent;
  gState.dirty = true;
}

int CGameMessage::getFilteredCount() {
  if (gState.dirty) {
    gState.filteredCount = 0;
    const char* lines[kMaxMessageLines];
    for (int i = 0; i < gState.count; ++i) {
      if (!(gState.messages[i].type & gState.mask)) continue;
      wrapMessage(&gState.messages[i], lines);
      gState.filtered[gState.filteredCount++] = i;
    }
    gState.dirty = false;
  }
  return gState.filteredCount;
}

SGameMessage* CGameMessage::getFilteredMessage(int n) {
  if (n < 0 || n >= getFilteredCount()) FATAL_ERROR_IN(kGameErrorFile, "CGameMessage::getMessage - invalid index");
  return &gState.messages[gState.filtered[n]];
}

// Packs the lines one behind the other in the shared buffer, each with its terminator: a first
// line "abc" takes 4 characters, so the next starts at 4. With width 300 and indent 20 the first
// line gets 300 pixels and the later ones 280.
int CGameMessage::wrapMessage(SGameMessage* message, const char* lines[kMaxMessageLines]) {
  std::memset(gState.lineBuffer, 0, sizeof gState.lineBuffer);
  int count = 0;
  if (gState.font) {
    const char* rest = message->text;
    int used = 0;  // characters of the line buffer taken
    while (count < kMaxMessageLines && used < kMessageLineBufferSize) {
      char* line = gState.lineBuffer + used;
      const int width = count == 0 ? gState.width : gState.width - gState.indent;
      int consumed = 0;
      const int result =
          gState.font->wrapLine(rest, line, kMessageLineBufferSize - used, width, kWrapFlags, &consumed);
      if (consumed == 0 && (result == kWrapWidth || result == kWrapFull) && *rest) {
        // Not one character fits the width: it takes a line of its own, so the text moves on.
        const size_t length = std::strlen(line);
        if (used + int(length) + 1 < kMessageLineBufferSize) line[length] = *rest, line[length + 1] = 0;
        consumed = 1;
      }
      rest += consumed;
      if (result == kWrapEnd) {
        if (line[0]) lines[count++] = line;
        break;
      }
      lines[count++] = line;
      used += int(std::strlen(line)) + 1;
    }
  }
  // No font or an empty text still gives one empty line, so lines[0] is valid for the caller.
  if (count == 0) {
    gState.lineBuffer[0] = 0;
    lines[count++] = gState.lineBuffer;
  }
  message->lineCount = count;
  return count;
}

// Linear fade: a race message of age 2.5 and another type of age 6 both give 0.5. Past the fade
// the result goes negative; only the top is clamped.
float messageOpacity(const SGameMessage& message) {
  float opacity = message.type == kMessageRace ? 1.0f - (message.age - 1.0f) / 3.0f
                                               : 1.0f - (message.age - 5.0f) / 2.0f;
  return opacity > 1.0f ? 1.0f : opacity;
}

void CGameMessage::draw() {
  if (gVcrActive || (gInGameMenuMode != 0 && gInGameMenuMode != kChatLineMenu)) return;
  CBitFont* font = gState.font;
  if (!font) return;
  const int glyphHeight = font->getCharHeight('H');
  if (glyphHeight <= 0) return;
  const int lineHeight = font->getHeight();
  int x = 16, y;
  if (gScreenWidth >= 600) y = gScreenHeight / 2 - 16;
  else y = gScreenHeight - 6 * font->getCharHeight('h');
  // At height 480 with a glyph height of 10: 464 / 3.2 / 10 = 14.5, so at most 14 lines.
  const int limit = int(float(gScreenHeight - 16) / 3.2f / float(glyphHeight));
  const bool leftAligned = gNetGame.isActive();
  const int middle = gScreenWidth / 2;

  CMini3D::enableAlphaBlending();
  CMini3D::setZBufferMode(0);
  int drawn = 0;
  const char* lines[kMaxMessageLines];
  for (int n = getFilteredCount() - 1; n >= 0 && y >= 0 && drawn < limit; --n) {
    SGameMessage* m = getFilteredMessage(n);
    const float opacity = messageOpacity(*m);
    // Skipped rather than ending the loop: race messages fade sooner, so an older message of
    // another type may still be visible.
    if (opacity <= 0.0f) continue;
    const int count = wrapMessage(m, lines);
    CMini3D::setOpacity(opacity);
    // The last line goes lowest; when the limit is reached inside a message, its first lines are
    // the ones left out.
    for (int i = count - 1; i >= 0 && y >= 0 && drawn < limit; --i, ++drawn) {
      CBitFont::setTrueColor(0, 0, 0);
      if (leftAligned) font->print(x + 2, y + 2, kFontTrueColor, kFontNoShadow, lines[i]);
      else font->printCentered(middle + 2, y + 2, kFontTrueColor, kFontNoShadow, lines[i]);
      CBitFont::setTrueColor(m->red, m->green, m->blue);
      if (leftAligned) font->print(x, y, kFontTrueColor, kFontNoShadow, lines[i]);
      else font->printCentered(middle, y, kFontTrueColor, kFontNoShadow, lines[i]);
      y -= lineHeight;
    }
  }
  font->flush();
  CMini3D::setZBufferMode(0xC0);
  CMini3D::disableAlphaBlending();
  CMini3D::setOpacity(1.0f);
}

int CGameMessage::getCount() { return gState.count; }
