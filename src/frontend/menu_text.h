// Small drawing and text operations of the single-player screens: word-
// wrapped text blocks, the frame of the showroom picture, a ten-segment
// level bar, the labels for yes/no, one or two players and finishing
// places, and the drawing conventions the per-state screens share
// (separator bands, row advance, the pulse and the fade-in).
#pragma once

#include <cstdint>

class CSinglePlayerUI;

// Word-wrapped text (at most 32 lines of 127 characters) between left and
// right from top, one line per font height, each with the drop shadow.
// Small font, centred around the middle or from the left:
void drawWrappedText(CSinglePlayerUI& ui, const char* text, float left, float right, float top, int centred);
void drawWrappedTextCentred(CSinglePlayerUI& ui, const char* text, float left, float right, float top);
// Main font, left-aligned, lines one main-font height apart, drawn with the
// text drawing's scale 1 / the given scale (which the base UI's text drawing
// takes as the text's opacity):
void drawWrappedTextMain(CSinglePlayerUI& ui, const char* text, float left, float right, float top);
void drawWrappedTextScaled(CSinglePlayerUI& ui, const char* text, float left, float right, float top, float scale);
// The picture rectangle of the showroom frame for the current mode and state.
struct SShowroomRect {
  int left, top, right, bottom, size;
};
SShowroomRect showroomFrameRect(const CSinglePlayerUI& ui);
// A black frame and the track (showroom) picture, 176 x 176.
void drawShowroomFrame(CSinglePlayerUI& ui);
// How many segments of the level bar a value 0..1 lights (1 to 10).
int levelBarSegments(float value);
// The level bar: a dark frame and up to ten yellow segments.
void drawLevelBar(CSinglePlayerUI& ui, int x, int y, float value);
// "Yes" / "No".
const char* yesNoText(const CSinglePlayerUI& ui, int flag);
// "Two Player" / "One Player" with two controllers plugged in; otherwise one
// local player is set, the two-player choice cleared and "Unavailable".
const char* playerModeText(CSinglePlayerUI& ui, int flag);
// "1st" .. "8th", else "Out of Ranking".
const char* rankText(const CSinglePlayerUI& ui, int place);
// Label in yellow and value in white, each shadowed (nothing calls it).
void drawLabelValue(CSinglePlayerUI& ui, int labelX, int y, int valueX, const char* label, const char* value);
// The dealer number of a truck make (nothing calls it): 0 for others.
int dealerOfMake(int make);

// ---- the per-state screens' conventions
constexpr uint32_t kSeparatorBand = 0xC00000C8u;
constexpr uint32_t kGoldBand = 0xC0C8B478u;
// Text with the drop shadow, aligned 0 left, 1 centred, 2 right: in the
// colour already set, or in the colour given.
void drawShadowedText(CSinglePlayerUI& ui, const char* text, int x, int y, int align);
void drawShadowedText(CSinglePlayerUI& ui, const char* text, int x, int y, int align, const int (&colour)[3]);
// A 4-pixel separator band from x1 to x2 at y.
void drawSeparatorBand(int x1, int x2, int y, uint32_t colour = kSeparatorBand);
// A full-width separator band at y: from the left margin to 640 less it.
void drawFullWidthBand(const CSinglePlayerUI& ui, int y, uint32_t colour = kSeparatorBand);
// The headline band: (128, y + 4) to (512, y + 8).
void drawHeadlineBand(int y);
// After a row at y: y + h, a full-width band there, then y + h / 4.
int advanceRow(const CSinglePlayerUI& ui, int y);
// A level that rises by the frame time to 1, falls to 0.5, and rises again.
// A pulse that holds at its ends is set to 1 or 0.5 where it turns; one that
// does not turns where the step took it, a little past the end.
struct SPulse {
  float level = 0.0f;
  int32_t falling = 0;
  int32_t holdsAtEnds = 1;
  float advance(float seconds);
};
// The fade-in of a text whose list row was just selected: 0..1.
float fadeInOpacity(CSinglePlayerUI& ui, int row, float seconds);
