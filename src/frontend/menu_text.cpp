/*
 * Drawing and wording helpers shared by the menu screens: wrapped text, the showroom picture,
 * level bars, label rows, separator bands and two brightness animations. The wrapped-text
 * functions all end in drawWrapped, and the bands in drawWaveBar. Fixed words pass through
 * translateMessage, while text handed in by a caller is drawn as it comes. The animations move on
 * by the seconds given at each call, so one call per frame keeps their speed right.
 */
#include "frontend/menu_text.h"

#include <cmath>

#include "foundation/config/message_table.h"
#include "foundation/math/vector.h"
#include "frontend/front_end_services.h"
#include "frontend/front_end_state.h"
#include "frontend/single_ui.h"
#include "frontend/time_attack.h"
#include "render/mini3d.h"
#include "ui/bit_font.h"
#include "ui/overlay_rect.h"

namespace {

constexpr int kWrapLines = 32;
constexpr int kWrapLineSize = 128;
constexpr int kShowroomPictureSize = 176;

void drawWrapped(CSinglePlayerUI& ui, CBitFont* font, const char* text, float left, float right, float top, int centred,
                 float scale) {
  if (!text || !text[0] || !font) return;
  // One buffer serves all calls and is overwritten by each, so drawWrapped must not run on two
  // threads at once.
  static char lines[kWrapLines][kWrapLineSize];
  const int width = int(right - left);
  int count = font->wrapText(text, &lines[0][0], kWrapLines, kWrapLineSize, width);
  if (count <= 0) {
    // The buffer still holds the previous call's text, so the first line is emptied before it is
    // drawn as the only one.
    lines[0][0] = 0;
    count = 1;
  }
  // The scale is the text drawing's own argument; the lines stay one font
  // height apart whatever it is.
  const int lineHeight = CBaseUI::fontHeight(font);
  float y = top;
  for (int i = 0; i < count; ++i) {
    ui.setTextShadow(1);
    if (centred)
      ui.drawFontTextCentered(font, lines[i], int(left + float(width) * 0.5f), int(y), scale);
    else
      ui.drawFontText(font, lines[i], int(left), int(y), scale);
    y += float(lineHeight);
  }
}

}  // namespace

void drawWrappedText(CSinglePlayerUI& ui, const char* text, float left, float right, float top, int centred) {
  drawWrapped(ui, ui.smallFont, text, left, right, top, centred, 1.0f);
}
void drawWrappedTextCentred(CSinglePlayerUI& ui, const char* text, float left, float right, float top) {
  drawWrappedText(ui, text, left, right, top, 1);
}
void drawWrappedTextMain(CSinglePlayerUI& ui, const char* text, float left, float right, float top) {
  drawWrapped(ui, ui.mainFont, text, left, right, top, 0, 1.0f);
}
void drawWrappedTextScaled(CSinglePlayerUI& ui, const char* text, float left, float right, float top, float scale) {
  drawWrapped(ui, ui.mainFont, text, left, right, top, 0, scale);
}

// The rectangle is 4 less than the picture size each way: 412 to 584 is 172 for a size of 176. In
// state 217 the left edge is 588 - size, so a larger picture grows to the left and the right edge
// stays put.
SShowroomRect showroomFrameRect(const CSinglePlayerUI& ui) {
  if (gCurrentState == 217) {
    const int size = ui.teamPictureSize, x = ui.teamPictureX, y = ui.teamPictureY;
    return {588 - size + x, 400 - size + y, 584 + x, 396 + y, size};
  }
  if (gGameMode == kModeCareer)
    return gCareerContext == 2 ? SShowroomRect{392, 224, 564, 396, kShowroomPictureSize}
                               : SShowroomRect{412, 224, 584, 396, kShowroomPictureSize};
  return {412, 272, 584, 444, kShowroomPictureSize};
}

void drawShowroomFrame(CSinglePlayerUI& ui) {
  const SShowroomRect r = showroomFrameRect(ui);
  drawOverlayRect(r.left - 4, r.top - 4, r.right, r.bottom, 0xFF000000u, CMini3D::next2DDepth());
  spriteStruct sprite = {};
  sprite.x = float(r.left);
  sprite.y = float(r.top);
  sprite.width = float(r.size);
  sprite.height = float(r.size);
  sprite.uLeft = 0.0f;
  sprite.vTop = 0.0f;
  sprite.uRight = 256.0f;
  sprite.vBottom = 256.0f;
  sprite.textureSize = 256.0f;
  sprite.texture = &ui.trackPicture;
  sprite.colour = 0xFFFFFFFFu;
  drawSprite(sprite);
}

int levelBarSegments(float value) {
  int n = 0;
  for (int i = 0; i < 10 && float(i) / 10.0f <= value; ++i) ++n;
  return n;
}

// Segments are 8 wide and start 12 apart, so the tenth ends at x + 118, inside the backing's 122.
void drawLevelBar(CSinglePlayerUI& ui, int x, int y, float value) {
  const int h = ui.getFontHeight();
  drawOverlayRect(x, y + 2, x + 122, y + h - 4, 0x80202020u, CMini3D::next2DDepth());
  const int n = levelBarSegments(value);
  for (int i = 0; i < n; ++i)
    drawOverlayRect(x + 2 + 12 * i, y + 4, x + 10 + 12 * i, y + h - 6, 0xFFC8C814u, CMini3D::next2DDepth());
}

const char* yesNoText(const CSinglePlayerUI&, int flag) { return translateMessage(flag ? "Yes" : "No"); }

// More than a lookup: with fewer than two controllers it also puts the game back to one player.
const char* playerModeText(CSinglePlayerUI& ui, int flag) {
  if (countPluggedControllers() >= 2) return translateMessage(flag ? "Two Player" : "One Player");
  setLocalPlayerCount(1);
  ui.twoPlayerMode = 0;
  return translateMessage("Unavailable");
}

const char* rankText(const CSinglePlayerUI&, int place) {
  static const char* const kPlaces[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th"};
  return translateMessage(place >= 1 && place <= 8 ? kPlaces[place - 1] : "Out of Ranking");
}

void drawLabelValue(CSinglePlayerUI& ui, int labelX, int y, int valueX, const char* label, const char* value) {
  ui.setTextYellow();
  ui.setTextShadow(1);
  ui.drawText(label, labelX, y, 1.0f);
  ui.setTextWhite();
  ui.setTextShadow(1);
  ui.drawText(value, valueX, y, 1.0f);
}

// The results do not rise with the make (14 gives 4, 16 gives 2), so each pair is written out;
// other makes give 0.
int dealerOfMake(int make) {
  switch (make) {
    case 9:
      return 1;
    case 11:
      return 3;
    case 14:
      return 4;
    case 15:
      return 5;
    case 16:
      return 2;
    case 19:
      return 6;
    case 20:
      return 7;
    case 24:
      return 8;
    case 25:
      return 9;
    case 29:
      return 10;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- conventions

void drawShadowedText(CSinglePlayerUI& ui, const char* text, int x, int y, int align) {
  ui.setTextShadow(1);
  if (align == 1)
    ui.drawTextCentered(text, x, y, 1.0f);
  else if (align == 2)
    ui.drawTextRight(text, x, y, 1.0f);
  else
    ui.drawText(text, x, y, 1.0f);
}
void drawShadowedText(CSinglePlayerUI& ui, const char* text, int x, int y, int align, const int (&colour)[3]) {
  ui.setTextColor(colour[0], colour[1], colour[2]);
  drawShadowedText(ui, text, x, y, align);
}

void drawSeparatorBand(int x1, int x2, int y, uint32_t colour) { drawWaveBar(x1, y, x2, y + 4, colour, 0); }

void drawFullWidthBand(const CSinglePlayerUI& ui, int y, uint32_t colour) {
  drawSeparatorBand(ui.leftMargin, 640 - ui.leftMargin, y, colour);
}

void drawHeadlineBand(int y) { drawWaveBar(128, y + 4, 512, y + 8, kSeparatorBand, 0); }

// With a font height of 20, the band is drawn at y + 20 and the next row starts at y + 25.
int advanceRow(const CSinglePlayerUI& ui, int y) {
  const int h = ui.getFontHeight();
  y += h;
  drawFullWidthBand(ui, y);
  return y + int(float(h) * 0.25f);
}

// Once in its range the level swings between 1.0 and 0.5, half a second each way. Without
// holdsAtEnds an overshoot is kept: 0.95 plus 0.1 returns 1.05 and then falls from there.
float SPulse::advance(float seconds) {
  if (!falling) {
    level += seconds;
    if (level >= 1.0f) {
      if (holdsAtEnds) level = 1.0f;
      falling = 1;
    }
  } else {
    level -= seconds;
    if (level <= 0.5f) {
      if (holdsAtEnds) level = 0.5f;
      falling = 0;
    }
  }
  return level;
}

// A change of row restarts the fade. The angle runs from 30 to 90 degrees at 2 radians a second,
// about 0.52 seconds in all. Squaring the progress makes the start slow: halfway gives 63/255,
// about 0.25.
float fadeInOpacity(CSinglePlayerUI& ui, int row, float seconds) {
  constexpr float kStart = kPi / 6.0f, kEnd = kPi / 2.0f;
  if (float(row) != ui.fadeRow) {
    ui.fadeRow = float(row);
    ui.fadeAngle = kStart;
  }
  ui.fadeAngle += 2.0f * seconds;
  if (ui.fadeAngle > kEnd) ui.fadeAngle = kEnd;
  const float a = ui.fadeAngle;
  if (std::sin(a) < 0.5f) return 0.0f;
  const float t = (a - kStart) / (kPi / 3.0f);
  return float(int(255.0f * t * t)) / 255.0f;
}
