#include "race/overlay.h"

#include <cmath>

#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "ui/bit_font.h"
#include "ui/fonts.h"
#include "ui/overlay_rect.h"
#include "scene/truck_extras.h"

COverlay gOverlay;

namespace {

// The longest time the formats take apart (a day is far beyond any race);
// longer times and non-numbers are held to it so that the fields stay ints.
constexpr float kLongestTime = 86400.0f * 100.0f;

struct STimeFields {
  bool negative;
  bool zero;
  int minutes, seconds, milliseconds;
  int wholeSeconds;
};

STimeFields splitTime(float t) {
  STimeFields f{};
  if (std::isnan(t)) t = 0.0f;
  f.negative = t < 0.0f;
  f.zero = t == 0.0f;
  float magnitude = std::fabs(t);
  if (magnitude > kLongestTime) magnitude = kLongestTime;
  f.wholeSeconds = int(std::trunc(magnitude));
  f.minutes = int(std::trunc(magnitude / 60.0f));
  f.seconds = f.wholeSeconds % 60;
  f.milliseconds = int(std::trunc((magnitude - std::trunc(magnitude)) * 1000.0f));
  return f;
}

// The name tags over the trucks are written in the in-race font, in white.
int nameTagWidth(const char* text) { return gOverlay.getTextWidth(text); }
int nameTagLineHeight() { return gOverlay.getLineHeight(); }
void drawNameTagText(const char* text, float x, float y, float opacity) {
  const int red = gOverlay.red, green = gOverlay.green, blue = gOverlay.blue;
  const float keptOpacity = CMini3D::opacity;
  gOverlay.setWhite();
  gOverlay.print(text, int(x), int(y) - gOverlay.getLineHeight() / 2, opacity);
  gOverlay.setColor(red, green, blue);
  CMini3D::setOpacity(keptOpacity);
}

}  // namespace

// The gauge models come with the model loader; the vertex block is reserved now.
void COverlay::init() {
  if (!mVertices) mVertices = CMini3D::alloc32(64);
}

void COverlay::kill() {
  CMini3D::free32(mVertices);
  mVertices = nullptr;
}

void COverlay::reset() {
  const CBitFont* f = font();
  lineHeight = f ? f->maxHeight : 0;
  charWidth = f ? f->maxWidth : 0;
  displayMode = 1;
  displayClock = 0.0f;
  gNameTagText = SNameTagText{nameTagWidth, nameTagLineHeight, drawNameTagText, flushAllFonts};
}

void COverlay::update(float dt) { displayClock += dt; }

void COverlay::drawRect(int x1, int y1, int x2, int y2, uint32_t colour, float depth) {
  drawOverlayRect(x1, y1, x2, y2, colour, depth);
}

void COverlay::drawTopBand(int h, uint32_t colour) { drawRect(0, 0, gScreenWidth - 1, h, colour, 0.0f); }

void COverlay::drawBottomBand(int h, uint32_t colour) {
  drawRect(0, gScreenHeight - h - 1, gScreenWidth - 1, gScreenHeight - 1, colour, 0.0f);
}

float COverlay::fadeAlpha(float t, float p, float f) {
  float a;
  if (t > p - f) a = (p - t) / f;
  else a = t >= f ? 1.0f : t / f;
  if (!(a > 0.0f)) return 0.0f;  // also a fade of no length before its end
  return a > 1.0f ? 1.0f : a;
}

void COverlay::print(const char* text, int x, int y, float opacity) {
  if (!font() || !text) return;
  CMini3D::setOpacity(opacity);
  CBitFont::setTrueColor(red, green, blue);
  font()->drawString(text, x, y, kFontTrueColor, kFontNoShadow);
}

void COverlay::printRight(const char* text, int x, int y, float opacity) {
  if (!font() || !text) return;
  CMini3D::setOpacity(opacity);
  CBitFont::setTrueColor(red, green, blue);
  font()->printRight(x, y, kFontTrueColor, kFontNoShadow, text);
}

void COverlay::printCentered(const char* text, int x, int y, float opacity) {
  if (!font() || !text) return;
  CMini3D::setOpacity(opacity);
  CBitFont::setTrueColor(red, green, blue);
  font()->printCentered(x, y, kFontTrueColor, kFontNoShadow, text);
}

void COverlay::drawText(const char* text, int x, int y, float opacity) {
  printCentered(text, x, y - lineHeight / 2, opacity);
}

int COverlay::getTextWidth(const char* text) const { return font() && text ? font()->getTextWidth(text) : 0; }

CBitFont* COverlay::font() { return gOSFont; }

void COverlay::printTime(float seconds, char* buffer, int signedTime) {
  const STimeFields f = splitTime(seconds);
  const char* sign = signedTime && !f.zero ? (f.negative ? "-" : "+") : "";
  formatText(buffer, kTimeTextSize, "%s%02d:%02d.%03d", sign, f.minutes, f.seconds, f.milliseconds);
}

void COverlay::printTimeFast(float seconds, char* buffer, int signedTime) {
  const STimeFields f = splitTime(seconds);
  char* p = buffer;
  if (signedTime && !f.zero) *p++ = f.negative ? '-' : '+';
  formatDigits(p, f.minutes, 2, '0');
  p[2] = ':';
  formatDigits(p + 3, f.seconds, 2, '0');
  p[5] = '.';
  formatDigits(p + 6, f.milliseconds, 3, '0');
}

void COverlay::printSeconds(float seconds, char* buffer, int signedTime) {
  const STimeFields f = splitTime(seconds);
  const char* sign = signedTime && !f.zero ? (f.negative ? "-" : "+") : " ";
  if (f.wholeSeconds < 60)
    formatText(buffer, kTimeTextSize, "%s%d.%03d", sign, f.wholeSeconds, f.milliseconds);
  else
    formatText(buffer, kTimeTextSize, "%s%d seconds", sign, f.wholeSeconds > 999 ? 999 : f.wholeSeconds);
}

void formatDigits(char* buffer, int v, int width, char fill) {
  if (width < 0) width = 0;
  int digits = 1;
  for (int rest = v / 10; rest > 0; rest /= 10) ++digits;
  if (v < 0 || width < digits) {
    for (int i = 0; i < width; ++i) buffer[i] = '!';
    buffer[width] = 0;
    return;
  }
  for (int i = 0; i < width - digits; ++i) buffer[i] = fill;
  for (int i = width - 1; i >= width - digits; --i, v /= 10) buffer[i] = char('0' + v % 10);
  buffer[width] = 0;
}
