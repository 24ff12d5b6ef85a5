// The full-screen pages of the in-game menus that show the course map: the
// contour map with the trucks' markers, the mission information (map,
// menu, description and objectives) and the enlarged mission map. Each
// fades in over the darkened race.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/math/dir_matrix.h"
#include "foundation/math/point_transform.h"
#include "foundation/system/text_format.h"
#include "race/game_menus.h"
#include "race/mission.h"
#include "race/overlay.h"
#include "race/race_loop.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "ui/bit_font.h"
#include "ui/fonts.h"
#include "world/course.h"
#include "world/ground.h"
#include "world/situation.h"

// Nonzero while the page is still fading in; startPageFade sets it and fadePage clears it.
uint8_t gPageFadeFlag = 0;
// Runs from 0 to 255 and scales the opacity of the text, pictures and panels on these pages.
int32_t gPageFadeLevel = 0;

namespace {

constexpr float kMinZoom = 1.0f, kMaxZoom = 3.0f;
constexpr float kPanelDepth = 1.09f, kMapBarDepth = 1.08f;
constexpr uint32_t kMapBarColour = 0xC8808080u;
constexpr int kDescriptionLines = 24, kDescriptionLineSize = 50, kDescriptionShown = 11;
constexpr int kObjectiveLines = 60, kObjectiveLineSize = 160, kObjectivesShown = 7;
constexpr int kObjectivesTextSize = 1600;
// The limit for gObjectiveClock, which sums gRealFrameTime; at it the objectives move on by one
// line.
constexpr int32_t kObjectiveScrollTime = 218450;  // about 3.3 s of real time
constexpr float kMapFontScale = 1.1f;

// Marker colours by vehicle slot (red, green, blue).
constexpr uint8_t kMarkerColours[8][3] = {{0, 0, 255},     {0, 255, 0},     {255, 0, 0},     {0, 255, 255},
                                          {255, 0, 255},   {255, 255, 0},   {255, 255, 255}, {34, 255, 136}};

float gMapOffsetX = 0.0f;  // the contour map's horizontal offset, kept across openings
// The followed truck's marker brightness swings between 128 and 255 by 8 for each drawn frame, so
// its speed follows the frame rate and not the clock.
int gPulseLevel = 255, gPulseStep = -8;
int32_t gObjectiveClock = 0;
int gObjectiveFirst = 0;

// The wrapped lines are rebuilt on each draw of the mission page, so nothing in these buffers
// needs to last between frames.
char gDescriptionLines[kDescriptionLines][kDescriptionLineSize];
char gObjectiveLines[kObjectiveLines][kObjectiveLineSize];
char gObjectivesText[kObjectivesTextSize];

// The alpha is clamped before the shift so that it cannot spill over: white with 127 gives
// 0x7FFFFFFF. Any alpha already in rgb is dropped.
uint32_t withAlpha(uint32_t rgb, int alpha) { return uint32_t(std::clamp(alpha, 0, 255)) << 24 | (rgb & 0xFFFFFFu); }

// A picture over a screen rectangle, blended, without depth test.
void drawPicture(float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2, uint32_t colour) {
  // Two triangles share the diagonal from the top left to the bottom right corner.
  static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  const float z = CMini3D::next2DDepth();
  const SD3DTLVertex q[4] = {{x1, y1, z, 1.0f / z, colour, 0, u1, v1},
                             {x2, y1, z, 1.0f / z, colour, 0, u2, v1},
                             {x2, y2, z, 1.0f / z, colour, 0, u2, v2},
                             {x1, y2, z, 1.0f / z, colour, 0, u1, v2}};
  const int32_t blending = CMini3D::alphaBlendingEnabled;
  CMini3D::enableAlphaBlending();
  CMini3D::setZBufferMode(0);
  CMini3D::polyListD3DTL(q, 4, kQuad, 2);
  CMini3D::setZBufferMode(0xC0);
  if (!blending) CMini3D::disableAlphaBlending();
  CMini3D::selectWhiteTexture(0);
}

void printFaded(CBitFont& font, const char* text, int x, int y, bool rightAligned) {
  // The opacity stays in force after printing; drawMapPage puts it back to 1 when the page is
  // done.
  CMini3D::setOpacity(float(gPageFadeLevel) / 255.0f);
  CBitFont::setTrueColor(255, 255, 255);
  if (rightAligned) font.printRight(x, y, kFontTrueColor, kFontNoShadow, text);
  else font.print(x, y, kFontTrueColor, kFontNoShadow, text);
}

// The fade of the page: the level rises with real time; the race darkens behind it.
void fadePage() {
  if (gPageFadeFlag) {
    // The flag drops on the call after the level has reached 255. A frame time of 1092 adds 10, so
    // the fade takes 26 frames; a frame time under 100 adds nothing.
    if (gPageFadeLevel >= 255) gPageFadeFlag = 0;
    else gPageFadeLevel = std::min(gPageFadeLevel + gRealFrameTime / 100, 255);
  }
  // Black at half the page's level, so the race behind is dimmed by at most 127 of 255 and stays
  // visible. It must be drawn before the page's contents.
  gOverlay.drawRect(0, 0, gScreenWidth - 1, gScreenHeight - 1, withAlpha(0, gPageFadeLevel / 2), kPanelDepth);
}

// False when a truck standing at the world's origin ended the page early.
bool drawContourMap(CBitFont& font) {
  const float w = float(gScreenWidth), h = float(gScreenHeight);
  const float left = 68.0f, top = 48.0f, right = w - 68.0f, bottom = h - 72.0f;
  const CVehicle* followed = gMainView.vehicle;
  const CVector at = followed ? followed->wPos : CVector();
  // This call also consumes the pending horizontal pan, so it belongs once in each drawn frame.
  // The picture and the markers must share its result to stay aligned.
  const SMapWindow window = contourMapWindow(at.x, at.z);
  CMini3D::setTextureClamp(1, 1, 0);
  CCourse::selectMapTexture();
  drawPicture(left, top, right, bottom, window.left, window.top, window.right, window.bottom,
              withAlpha(0xFFFFFF, gPageFadeLevel));
  CMini3D::setTextureClamp(0, 0, 0);

  // The trucks' markers: the followed one pulses.
  gPulseLevel += gPulseStep;
  // At either end the level is pulled back to the limit and the direction reversed; without the
  // clamp it would leave the 8-bit channel range used below.
  if (gPulseLevel > 255) gPulseLevel = 255, gPulseStep = -8;
  if (gPulseLevel < 128) gPulseLevel = 128, gPulseStep = 8;
  // Screen pixels for one world unit across the window. In the vertical scale top minus bottom is
  // positive, because the window's top holds the larger map coordinate.
  const float pixelsX = (right - left) / ((window.right - window.left) * kWorldSize);
  const float pixelsY = (bottom - top) / ((window.top - window.bottom) * kWorldSize);
  // World units, with the tip towards positive z: 64 wide and 88 long, so the marker grows on
  // screen with the zoom.
  static const float kCorners[3][2] = {{-32.0f, -44.0f}, {0.0f, 44.0f}, {32.0f, -44.0f}};
  static const uint16_t kTriangle[3] = {0, 1, 2};
  // Runs backwards so that slot 0 is drawn last and lies over the others where markers overlap.
  for (int i = std::min(gSituation.vehicleCount, kMaxVehicles) - 1; i >= 0; --i) {
    const CVehicle& v = gSituation.vehicles[i];
    if (v.wPos.x == 0.0f && v.wPos.y == 0.0f && v.wPos.z == 0.0f) return false;  // the page ends here
    uint32_t colour;
    if (&v == followed) {
      // Green at the full pulse level, red and blue at half: 127, 255, 127 at the brightest and
      // 64, 128, 64 at the darkest.
      colour = 0xFF000000u | uint32_t(gPulseLevel / 2) << 16 | uint32_t(gPulseLevel) << 8 | uint32_t(gPulseLevel / 2);
    } else {
      const uint8_t* rgb = kMarkerColours[i % 8];
      colour = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    const float z = CMini3D::next2DDepth();
    SD3DTLVertex marker[3];
    bool inside = true;
    // The marker's shape is turned by the truck's heading and placed at its
    // position through the point transform.
    CMatrix heading;
    heading.setAngles(CVector(0.0f, v.wOrient.y, 0.0f));
    // The height is left out, as is any pitch or roll above, so the marker stays flat on the map
    // however the truck lies.
    setPointTransform(heading, CVector(v.wPos.x, 0.0f, v.wPos.z));
    for (int k = 0; k < 3; ++k) {
      const CVector corner = transformPointCurrent(CVector(kCorners[k][0], 0.0f, kCorners[k][1]));
      const float x = left + (corner.x / kWorldSize - window.left) * kWorldSize * pixelsX;
      // Larger z lies higher on the map, so the distance is measured down from the window's top
      // edge.
      const float y = top + (window.top - corner.z / kWorldSize) * kWorldSize * pixelsY;
      inside = inside && x >= left && x <= right && y >= top && y <= bottom;
      marker[k] = SD3DTLVertex{x, y, z, 1.0f / z, colour, 0, 0.5f, 0.5f};
    }
    // A marker with even one corner outside the map is dropped whole, since nothing here clips it
    // to the map's edge.
    if (!inside) continue;
    CMini3D::selectWhiteTexture(0);
    CMini3D::setZBufferMode(0);
    CMini3D::polyListD3DTL(marker, 3, kTriangle, 1);
    CMini3D::setZBufferMode(0xC0);
  }
  printFaded(font, translateMessage("Press ESC to return to the menu"), gScreenWidth - 76,
             gScreenHeight - 56 - font.getCharHeight('O'), true);
  return true;
}

// A panel's caption between two white rules.
void drawCaption(CBitFont& font, const char* caption, int x, int y, int ruleLeft, int ruleRight, int firstRule,
                 int secondRule) {
  // Each rule is 2 pixels high.
  gOverlay.drawRect(ruleLeft, firstRule, ruleRight, firstRule + 2, withAlpha(0xFFFFFF, gPageFadeLevel), kPanelDepth);
  gOverlay.drawRect(ruleLeft, secondRule, ruleRight, secondRule + 2, withAlpha(0xFFFFFF, gPageFadeLevel),
                    kPanelDepth);
  printFaded(font, caption, x, y, false);
}

// Lays the page out in fractions of the screen: map and menu in the left third, the description to
// the right, the objectives below h / 1.8. Each panel is drawn before its text, and all text is
// wrapped anew on each call.
void drawMissionInfo(CBitFont& font) {
  const float w = float(gScreenWidth), h = float(gScreenHeight);
  const int hz = font.getCharHeight('0');
  const int lh = font.getCharHeight('W') * 5 / 4;
  const int fade = gPageFadeLevel;
  const uint32_t panel = withAlpha(0, fade / 2);

  CCourse::selectMissionMapTexture();
  drawPicture(60.0f, 46.0f, w / 3.0f - 8.0f, h / 2.5f - 8.0f, 0.0f, 0.0f, 1.0f, 1.0f, withAlpha(0xFFFFFF, fade));

  // The menu under the map.
  const int menuTop = int(h / 2.5f);
  gOverlay.drawRect(60, menuTop, int(w / 3.0f), int(h / 1.8f - 8.0f), panel, kPanelDepth);
  for (int i = 0; i < gInGameMenuLineCount; ++i) {
    const int y = int(h / 2.5f + float(lh) / 2.0f + float(i * lh));
    // The selection bar appears only while the menu column has the focus; with focus 1 the
    // description gets a grey rim instead.
    if (gMenuColumnFocus == 0 && i == gInGameMenuSelection)
      gOverlay.drawRect(60, y, int(w / 3.0f), y + lh, kMapBarColour, kMapBarDepth);
    printFaded(font, gInGameMenuLines[i], 64, y, false);
  }

  // The description.
  const int descLeft = int(w / 3.0f + 12.0f), descRight = int(w - 64.0f);
  // Reaches 8 pixels beyond the description panel on each side, and is drawn first so that only
  // the rim shows unmixed.
  if (gMenuColumnFocus == 1)
    gOverlay.drawRect(int(w / 3.0f), 38, int(w - 52.0f), int(h / 1.8f), withAlpha(0x808080, fade / 2), kPanelDepth);
  gOverlay.drawRect(int(w / 3.0f + 8.0f), 46, int(w - 60.0f), int(h / 1.8f - 8.0f), panel, kPanelDepth);
  drawCaption(font, translateMessage("Mission Description:"), descLeft, 52, descLeft, descRight, 47,
              int(50.0f + 1.5f * float(hz)));
  const int lines = font.wrapText(gMissionManager.getDescription(), &gDescriptionLines[0][0], kDescriptionLines,
                                  kDescriptionLineSize, descRight - descLeft);
  // The limit is known only after wrapping, so the scroll position is corrected here: 20 lines
  // allow 0 to 9, and 11 or fewer allow only 0.
  gMenuPageScroll = std::clamp(gMenuPageScroll, 0, std::max(lines - kDescriptionShown, 0));
  for (int i = 0; i < kDescriptionShown && gMenuPageScroll + i < lines; ++i)
    printFaded(font, gDescriptionLines[gMenuPageScroll + i], descLeft, 50 + 2 * hz + i * hz, false);
  // Shown while lines remain below the visible ones, in the row just under the eleventh. With 20
  // lines and a scroll of 5 it appears; at 9 it is gone.
  if (gMenuPageScroll + kDescriptionShown < lines)
    printFaded(font, translateMessage("(More)"), descRight, 48 + 13 * hz, true);

  // The objectives, scrolling on by themselves.
  const float top = h / 1.8f + 8.0f;
  gOverlay.drawRect(60, int(top), int(w - 60.0f), int(h - 46.0f), panel, kPanelDepth);
  const char* caption = "";
  missionObjectivesText(gObjectivesText, sizeof gObjectivesText, &caption);
  drawCaption(font, caption, 64, int(top + 6.0f), 64, int(w - 64.0f), int(top + 1.0f),
              int(top + 4.0f + 1.5f * float(hz)));
  const int objectiveLines = font.wrapText(gObjectivesText, &gObjectiveLines[0][0], kObjectiveLines,
                                           kObjectiveLineSize, int(w - 64.0f) - 64);
  gObjectiveClock += gRealFrameTime;
  if (gObjectiveClock >= kObjectiveScrollTime) {
    gObjectiveClock = 0;
    ++gObjectiveFirst;
  }
  if (objectiveLines - gObjectiveFirst < kObjectivesShown) gObjectiveFirst = 0;
  for (int i = 0; i < kObjectivesShown && gObjectiveFirst + i < objectiveLines; ++i)
    printFaded(font, gObjectiveLines[gObjectiveFirst + i], 64, int(top + 4.0f + float((2 + i) * hz)), false);

  printFaded(font, translateMessage("Press ESC to return to the menu"), gScreenWidth - 60,
             gScreenHeight - 46 - font.getCharHeight('O'), true);
}

void drawEnlargedMap(CBitFont& font) {
  const float w = float(gScreenWidth), h = float(gScreenHeight);
  CCourse::selectMissionMapTexture();
  // The whole texture is stretched to the area inside the margins; the wider one at the bottom
  // leaves room for the prompt.
  drawPicture(72.0f, 36.0f, w - 72.0f, h - 108.0f, 0.0f, 0.0f, 1.0f, 1.0f, withAlpha(0xFFFFFF, gPageFadeLevel));
  printFaded(font, translateMessage("Press ESC to return to the mission menu"), gScreenWidth - 80,
             int(float(gScreenHeight) - 52.0f - 1.5f * float(font.getCharHeight('O'))), true);
}

}  // namespace

// Must be called when a page opens, or it would appear at the level the last one reached. Only the
// mission information restarts its objective list; the contour map keeps its pan.
void startPageFade(int mode) {
  gPageFadeFlag = 1;
  gPageFadeLevel = 0;
  if (mode == kMenuMissionInfo) gObjectiveClock = gObjectiveFirst = 0;
}

SMapWindow contourMapWindow(float worldX, float worldZ) {
  // Written as a negated comparison so that a NaN zoom also becomes the minimum. A zoom below 1
  // would make half exceed 1 - half and give std::clamp reversed limits.
  if (!(gMapZoom >= kMinZoom)) gMapZoom = kMinZoom;
  if (gMapZoom > kMaxZoom) gMapZoom = kMaxZoom;
  const float half = 0.5f / gMapZoom;
  // Keeps the whole window inside the map: at zoom 2 half is 0.25, so a truck at 0.1 is shown with
  // the centre at 0.25. At zoom 1 the centre can only be 0.5.
  const float u = std::clamp(worldX / kWorldSize, half, 1.0f - half);
  const float v = std::clamp(worldZ / kWorldSize, half, 1.0f - half);
  // The two axes work differently: gMapPanX is a movement, added into the stored offset and then
  // cleared, while gMapPanY is itself the lasting offset and is only limited in place.
  gMapOffsetX -= gMapPanX;
  gMapPanX = 0.0f;
  // The offset is relative to the truck, so its limits move with u: at zoom 2 and u 0.25 it may
  // run from 0 to 0.5.
  gMapOffsetX = std::clamp(gMapOffsetX, half - u, 1.0f - half - u);
  gMapPanY = std::clamp(gMapPanY, half - v, 1.0f - half - v);
  const float cu = u + gMapOffsetX, cv = v + gMapPanY;
  return SMapWindow{cu - half, cu + half, cv + half, cv - half};
}

// Lists the objectives that are shown and not yet completed, one to a line. With a size of zero or
// less neither the text nor the caption is written, so callers should set the caption beforehand.
void missionObjectivesText(char* text, int size, const char** caption) {
  if (size <= 0) return;
  text[0] = 0;
  // Capped at the size of the page's own text buffer, whatever larger size a caller gives.
  const int limit = std::min(size, kObjectivesTextSize);
  int listed = 0;
  const SMissionInfo* mission = gMissionManager.runningMission();
  for (int i = 0; mission && i < mission->objectiveCount && i < kMaxMissionObjectives; ++i) {
    const SMissionObjective& o = mission->objectives[i];
    if (!o.shown || o.completed) continue;
    // The line break goes before each entry but the first, so the text never ends in an empty
    // line.
    if (listed++) appendText(text, size_t(limit), "\n");
    appendText(text, size_t(limit), o.text);
  }
  if (caption) *caption = translateMessage(listed < 2 ? "Current Objective:" : "Current Objectives:");
  // Also reached when no mission is running, since then nothing was listed.
  if (listed == 0) copyText(text, size_t(limit), translateMessage("All objectives completed"));
}

// Without a font only the fade and the darkening are drawn. A mode that is not one of the three
// map pages likewise adds nothing over them.
void drawMapPage(int mode) {
  CBitFont* font = gOSFont;
  fadePage();
  if (font) {
    bool whole = true;
    switch (mode) {
      case kMenuContourMap: whole = drawContourMap(*font); break;
      case kMenuMissionInfo: drawMissionInfo(*font); break;
      case kMenuEnlargedMap: drawEnlargedMap(*font); break;
      default: break;
    }
    // Set after the page is drawn, so it affects the measuring and printing that follow, not the
    // text just printed.
    if (whole) font->setScale(kMapFontScale);
  }
  // printFaded leaves the page's opacity set, which would otherwise fade whatever is drawn next.
  CMini3D::setOpacity(1.0f);
}
