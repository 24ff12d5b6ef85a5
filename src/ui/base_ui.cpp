/*
 * Runs the front end's frame and supplies its screens with text drawing, units, clock texts and
 * two quad routines. The text calls funnel into drawAligned, which applies the object's colour and
 * one-shot shadow and flushes the font before it returns. runFrame updates and draws the desktop,
 * flushes both fonts, presents, and then measures the time since the previous reading. The wave
 * phases are shared by the bars of a frame and move on once before drawing starts.
 */
#include "foundation/system/clock.h"
#include "ui/base_ui.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>

#include "foundation/config/message_table.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "ui/bit_font.h"
#include "ui/desktop.h"
#include "ui/draw_surface.h"
#include "ui/fonts.h"
#include "ui/ui_services.h"
#include "foundation/math/vector.h"

CBaseUI* gBaseUI = nullptr;
float gWavePhase[3] = {0.0f, 0.0f, 0.0f};

namespace {

// Tick reading taken at the end of the last frame or by resetFrameTimer; the next frame time is
// measured from it.
int32_t gLastFrameReading = 0;
enum { kAlignLeft, kAlignRight, kAlignCentre };

}  // namespace

// ---------------------------------------------------------------- object

CBaseUI::CBaseUI() { gBaseUI = this; }

CBaseUI::~CBaseUI() {
  releaseFonts();
  // The pointer is cleared only while it still names this object, so a front end constructed
  // before this one is destroyed stays current.
  if (gBaseUI == this) gBaseUI = nullptr;
}

// With both pointers null a second call does nothing more, and text draws return early in
// drawAligned until fonts are assigned again.
void CBaseUI::releaseFonts() {
  delete smallFont;
  smallFont = nullptr;
  mainFont = nullptr;
}

// ---------------------------------------------------------------- text

void CBaseUI::drawAligned(CBitFont* font, const char* text, int px, int py, float opacity, int alignment) {
  if (!font || !text || !*text) {
    shadowOnce = 0;  // every text draw takes the one-shot shadow, one that draws nothing too
    return;
  }
  const auto put = [&](int ax, int ay) {
    // Each pass takes a depth of its own, so the shadow and the text above it do not share one.
    font->setScale(CMini3D::next2DDepth());
    if (alignment == kAlignRight)
      font->printRight(ax, ay, kFontTrueColor, kFontNoShadow, text);
    else if (alignment == kAlignCentre)
      font->printCentered(ax, ay, kFontTrueColor, kFontNoShadow, text);
    else
      font->drawString(text, ax, ay, kFontTrueColor, kFontNoShadow);
  };
  // The shadow is black at half the opacity, two pixels right and down. It is drawn first so that
  // the text covers it.
  if (shadowOnce) {
    CMini3D::setOpacity(opacity * 0.5f);
    CBitFont::setTrueColor(0, 0, 0);
    put(px + 2, py + 2);
  }
  // Opacity and colour are shared drawing state that the shadow pass has just changed, so both are
  // set again before the text itself.
  CMini3D::setOpacity(opacity);
  CBitFont::setTrueColor(textRed, textGreen, textBlue);
  put(px, py);
  // The queued glyphs go out now, so this text is drawn before whatever the caller draws next.
  font->flush();
  shadowOnce = 0;
}

void CBaseUI::drawFontTextRight(CBitFont* font, const char* t, int px, int py, float opacity) {
  drawAligned(font, t, px, py, opacity, kAlignRight);
}
void CBaseUI::drawFontTextCentered(CBitFont* font, const char* t, int px, int py, float opacity) {
  drawAligned(font, t, px, py, opacity, kAlignCentre);
}
void CBaseUI::drawFontText(CBitFont* font, const char* t, int px, int py, float opacity) {
  drawAligned(font, t, px, py, opacity, kAlignLeft);
}
void CBaseUI::drawTextRight(const char* t, int px, int py, float o) { drawFontTextRight(mainFont, t, px, py, o); }
void CBaseUI::drawTextCentered(const char* t, int px, int py, float o) {
  drawFontTextCentered(mainFont, t, px, py, o);
}
void CBaseUI::drawText(const char* t, int px, int py, float o) { drawFontText(mainFont, t, px, py, o); }
void CBaseUI::drawSmallTextRight(const char* t, int px, int py, float o) {
  drawFontTextRight(smallFont, t, px, py, o);
}
void CBaseUI::drawSmallTextCentered(const char* t, int px, int py, float o) {
  drawFontTextCentered(smallFont, t, px, py, o);
}
void CBaseUI::drawSmallText(const char* t, int px, int py, float o) { drawFontText(smallFont, t, px, py, o); }

int CBaseUI::fontHeight(const CBitFont* font) { return font ? font->getHeight() : 0; }

int CBaseUI::fontTextWidth(const CBitFont* font, const char* t) {
  // Null or empty text measures 0 without asking the font.
  if (!font || !t || !*t) return 0;
  return font->getTextWidth(t);
}

// The mask turns a negative char into its byte value: -23 becomes 233.
int CBaseUI::getCharWidth(int character) const { return mainFont ? mainFont->getCharWidth(character & 0xFF) : 0; }

void CBaseUI::setTextColor(int red, int green, int blue) {
  textRed = red;
  textGreen = green;
  textBlue = blue;
}

void CBaseUI::flushText() {
  if (smallFont) smallFont->flush();
  if (mainFont) mainFont->flush();
}

int CBaseUI::fitText(const char* t, char* out, size_t outSize, int w) const {
  return fitTextToWidth(t, out, outSize, w, mainFont);
}

int CBaseUI::fitSmallText(const char* t, char* out, size_t outSize, int w) const {
  return fitTextToWidth(t, out, outSize, w, smallFont);
}

// ---------------------------------------------------------------- time, keys, units

void CBaseUI::formatClockTime(char* out, size_t outSize, int hour, int minute, int second) {
  // Hour 0 gives 12 AM, 12 gives 12 PM and 13 gives 1 PM.
  const int h12 = hour % 12 == 0 ? 12 : hour % 12;
  formatText(out, outSize, "%d:%02d:%02d %s", h12, minute, second, translateMessage(hour < 12 ? "AM" : "PM"));
}

void CBaseUI::formatCalendarDate(char* out, size_t outSize, int year, int month, int day) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A month outside 1..12 gives an empty name instead of reading past the table. The day is padded
  // with a space to two columns.
  const char* name = month >= 1 && month <= 12 ? translateMessage(kMonths[month - 1]) : "";
  formatText(out, outSize, "%s %2d %d", name, day, year);
}

void CBaseUI::printTime(char* out, size_t outSize) {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  formatClockTime(out, outSize, local.tm_hour, local.tm_min, local.tm_sec);
}

void CBaseUI::formatDate(char* out, size_t outSize) {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0, while formatCalendarDate takes the
  // full year and months from 1.
  formatCalendarDate(out, outSize, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

const char* CBaseUI::getEnterKeyName() { return translateMessage("ENTER"); }
const char* CBaseUI::getEscKeyName() { return translateMessage("ESC"); }
const char* CBaseUI::getHelpKeyName() { return translateMessage("F1"); }

bool CBaseUI::isMetric() {
  const SUiServices& s = uiServices();
  // When the conversionUnits service is not set, the units are feet and miles.
  return s.conversionUnits && s.conversionUnits(0) != 0;
}

const char* CBaseUI::getSpeedUnit() { return translateMessage(isMetric() ? "kmph" : "mph"); }
const char* CBaseUI::getDistanceUnit() { return translateMessage(isMetric() ? "m" : "ft"); }
float CBaseUI::convertSpeed(float feetPerSecond) {
  // 100 feet per second gives about 109.7 km/h or 68.2 mph.
  return isMetric() ? feetPerSecond * 1.09728f : feetPerSecond * 0.681818f;
}
// 328.1 feet give 100 metres.
float CBaseUI::convertDistance(float feet) { return isMetric() ? feet / 3.281f : feet; }

// ---------------------------------------------------------------- resolution

void CBaseUI::setResolution() {
  debugPrint("CBaseUI::setResolution {\n");
  CMini3D::resetTextureCache();
  if (uiServices().showLevelIndicator) uiServices().showLevelIndicator();
  CMini3D::setNearFar(1.0f, 8192.0f);
  // The menus are drawn with the alpha test passing everything: a race or a
  // replay before them leaves the reference of its tree pass (245), which a
  // driver's alpha test would apply to the soft edges of the text, the veil
  // over the backdrop and the separator bands.
  CMini3D::setAlphaRef(0);
  // The old fonts are freed before new ones are made, and the texture cache has been reset before
  // either step.
  freeFonts();
  initFonts();
  debugPrint("} CBaseUI::setResolution ok\n");
}

void CBaseUI::restoreResolution() {
  debugPrint("CBaseUI::restoreResolution {\n");
  CMini3D::resetTextureCache();
  freeFonts();
  initFonts();
  // The shared fonts have been rebuilt by now; this object's small font is deleted and its main
  // font pointer dropped, so it draws no text until both are set again.
  releaseFonts();
  debugPrint("} CBaseUI::restoreResolution ok\n");
}

// ---------------------------------------------------------------- frame

void resetFrameTimer() { gLastFrameReading = getTicks(); }

int32_t frameTimeBetween(int32_t last, int32_t now) {
  // The subtraction is done in 64 bits, where it cannot overflow, and then cut to 32 bits so that
  // a wrapped tick counter still gives the true distance. From 2147483000 to -2147483000 the
  // result is 1296 ticks, which is 72 units after the division.
  int32_t d = int32_t(int64_t(now) - int64_t(last)) / 18;
  // The cap of 0x4000 is a quarter of a second, so a long pause such as loading cannot make the
  // next step jump further.
  if (d > 0x4000) d = 0x4000;
  if (d < 0) d = 0;
  return d;
}

void CBaseUI::runFrame() {
  // The update comes before drawing, so the frame shows the state it has just computed.
  gDesktop.update();
  advanceWavePhases();
  CMini3D::beginScene();
  CMini3D::clear();
  CMini3D::clearZBuffer();
  CMini3D::setViewport(0.0f, 0.0f, 639.0f, 479.0f);
  CMini3D::setNearFar(1.0f, 8192.0f);
  gDesktop.draw();
  // Glyphs still queued by the desktop must be drawn inside the scene, and before the game's hook,
  // whose drawing therefore comes after them.
  flushText();
  if (gameHookFlag && uiServices().gameUi) uiServices().gameUi();
  CMini3D::endScene();
  CMini3D::toggle();
  ++gFrameNumber;
  // The clock is read after presenting, so time spent there counts towards this frame. The same
  // reading becomes the start of the next frame, which leaves no gap between two measurements.
  const int32_t now = getTicks();
  gFrameTime = frameTimeBetween(gLastFrameReading, now);
  gLastFrameReading = now;
  if (uiServices().serveMenuSound) uiServices().serveMenuSound();
}

// ---------------------------------------------------------------- wave bar and sprites

void advanceWavePhases() {
  const float t = frameSeconds();
  const float rates[3] = {0.55f * kPi, 0.4f * kPi, 0.25f * kPi};
  for (int i = 0; i < 3; ++i) {
    gWavePhase[i] += t * rates[i];
    // Taking off one turn, instead of starting again at zero, keeps the remainder and so the wave
    // does not jump. Once is enough while a step stays below a full turn; the fastest phase needs
    // about 3.6 seconds for one.
    if (gWavePhase[i] > 2.0f * kPi) gWavePhase[i] -= 2.0f * kPi;
  }
}

namespace {

// Multiplies red, green and blue by brightness / 255 and keeps alpha as it is. A channel of 200 at
// brightness 125 becomes 98; results are held to 0..255.
uint32_t scaledColour(uint32_t colour, int brightness) {
  uint32_t out = colour & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    int c = int((colour >> shift) & 255) * brightness / 255;
    c = c < 0 ? 0 : c > 255 ? 255 : c;
    out |= uint32_t(c) << shift;
  }
  return out;
}

}  // namespace

void drawWaveBar(int x1, int y1, int x2, int y2, uint32_t colour, int animated) {
  // An animated bar is cut into strips of roughly ten pixels, so a width of 95 gives 9. A still
  // bar, or one narrower than ten pixels, is a single strip, which also keeps n from being zero in
  // the division below.
  int n = 1;
  if (animated && (x2 - x1) / 10 >= 1) n = (x2 - x1) / 10;
  CMini3D::selectWhiteTexture(0);
  CMini3D::setZBufferMode(0);
  CMini3D::enableAlphaBlending();
  int previousX = x1;
  uint32_t previousColour = 0;
  for (int i = 0; i <= n; ++i) {
    // Multiplying before dividing puts the last edge exactly on x2 and keeps rounding from adding
    // up: a width of 95 in 9 strips has edges at 0, 10, 21 and so on to 95.
    const int px = x1 + (x2 - x1) * i / n;
    // A still bar has brightness 90. The two animated waves add at most 30 and 20 either way to
    // 125, so the value stays within 75..175.
    int b = 90;
    if (animated)
      b = int(30.0f * std::sin(gWavePhase[1]) * std::sin(float(px - x1) * kPi / 100.0f + gWavePhase[0]) +
              20.0f * std::sin(float(x1 - px) * 0.0849079f + gWavePhase[2]) + 125.0f);
    const uint32_t c = scaledColour(colour, b);
    // The first pass only computes the left edge. Each later pass draws one strip between the
    // previous edge and this one, and neighbours share an edge colour, so the shading has no
    // steps.
    if (i >= 1) {
      const float depth = CMini3D::next2DDepth();
      const SD3DTLVertex corner = {0.0f, 0.0f, depth, 1.0f / depth, 0, 0, 0.5f, 0.5f};
      SD3DTLVertex quad[4] = {corner, corner, corner, corner};
      quad[0].sx = float(previousX), quad[0].sy = float(y1), quad[0].diffuse = previousColour;
      quad[1].sx = float(px), quad[1].sy = float(y1), quad[1].diffuse = c;
      quad[2].sx = float(px), quad[2].sy = float(y2), quad[2].diffuse = c;
      quad[3].sx = float(previousX), quad[3].sy = float(y2), quad[3].diffuse = previousColour;
      static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
      CMini3D::polyListD3DTL(quad, 4, kQuad, 2);
    }
    previousX = px;
    previousColour = c;
  }
  CMini3D::disableAlphaBlending();
  // The blending and depth settings made above are shared by later drawing, so they are put back
  // before returning.
  CMini3D::setZBufferMode(192);
}

void drawSprite(spriteStruct& sprite) {
  // Without a texture the sprite uses whichever one is already selected.
  if (sprite.texture) CMini3D::selectTexture(*sprite.texture, 0);
  const float depth = CMini3D::next2DDepth();
  sprite.depth = depth;
  // The half-pixel shift lines texels up with pixels, since Direct3D's pre-transformed vertices
  // place pixel centres on whole coordinates.
  const float left = sprite.x - 0.5f, top = sprite.y - 0.5f;
  float corners[4][2] = {{left, top},
                         {left + sprite.width, top},
                         {left, top + sprite.height},
                         {left + sprite.width, top + sprite.height}};
  // The corners turn about the sprite's centre. As y grows downwards, a positive angle turns the
  // sprite clockwise on the screen.
  if (sprite.angle != 0.0f) {
    const float cx = left + sprite.width * 0.5f, cy = top + sprite.height * 0.5f;
    const float c = std::cos(sprite.angle), s = std::sin(sprite.angle);
    for (auto& p : corners) {
      const float dx = p[0] - cx, dy = p[1] - cy;
      p[0] = cx + c * dx - s * dy;
      p[1] = cy + s * dx + c * dy;
    }
  }
  // Texel positions become 0..1 coordinates: 64 on a 256-texel texture is 0.25. A size of 0 is
  // taken as 1, so the coordinates pass through unscaled.
  const float size = sprite.textureSize != 0.0f ? sprite.textureSize : 1.0f;
  const float u[4] = {sprite.uLeft, sprite.uRight, sprite.uLeft, sprite.uRight};
  const float v[4] = {sprite.vTop, sprite.vTop, sprite.vBottom, sprite.vBottom};
  SD3DTLVertex quad[4];
  for (int i = 0; i < 4; ++i)
    quad[i] = {corners[i][0], corners[i][1], depth, 1.0f / depth, sprite.colour, 0, u[i] / size, v[i] / size};
  // The corners run left to right, then top to bottom, so the second triangle is 2, 1, 3;
  // drawWaveBar lists its corners around the edge and needs other indices.
  static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
  // Only the alpha of the tint decides on blending, so a sprite with alpha 255 is drawn without it
  // even if its texture has soft edges.
  if ((sprite.colour >> 24) < 255)
    CMini3D::enableAlphaBlending();
  else
    CMini3D::disableAlphaBlending();
  CMini3D::setZBufferMode(0);
  CMini3D::disableClipping();
  CMini3D::polyListD3DTL(quad, 4, kQuad, 2);
  CMini3D::disableAlphaBlending();
  CMini3D::setZBufferMode(192);
}

// ---------------------------------------------------------------- text helpers

void trimWhitespace(char* text) {
  if (!text) return;
  const auto space = [](char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
  };
  // The end is cut first, so text made only of white space leaves n at 0 and becomes an empty
  // string.
  size_t n = std::strlen(text);
  while (n > 0 && space(text[n - 1])) --n;
  size_t start = 0;
  while (start < n && space(text[start])) ++start;
  // Source and destination overlap, which memmove allows and memcpy does not. The terminator is
  // not part of the move and is written afterwards.
  std::memmove(text, text + start, n - start);
  text[n - start] = 0;
  // Inner characters are replaced one for one and runs are not joined: two newlines between words
  // become two spaces.
  for (char* p = text; *p; ++p)
    if (space(*p)) *p = ' ';
}

void betaTestUpdate(CVehicle*) {}
int betaTestEnabled() { return 0; }
