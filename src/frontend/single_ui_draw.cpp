// The frame of every single-player screen: the backdrop (a picture under a
// black veil, the title's overlays and logo, or the 3D scene), the texts
// that screens share (the title's lines, the profile or the career status),
// the screen's own part, the two headings, the controls, the fade to and
// from black and the mouse pointer.
#include <cstring>
#include <vector>

#include "foundation/config/message_table.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/mission_screens.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "frontend/team_screens.h"
#include "race/category_names.h"
#include "race/mission.h"
#include "race/race.h"
#include "race/showroom.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "ui/bit_font.h"
#include "ui/key_state.h"
#include "ui/overlay_rect.h"
#include "sim/vehicle.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

constexpr int kMoneyShownLimit = 9999999;

// The title screen's version line and notices, kept scrambled (made by
// tools/scramble_text) and unscrambled in place when first drawn.
char gVersionLine[] = "\xA7\x3B\xE3\xD3\xE7\xA5\x98\xD8\x98\x97\xFB\xCE\x83\xE8\xC3\xA4\xC0\x9E\x84\xDF\xB6\xBE\xEB\x9F\xA9\xDA\xFA\xCE\xB3\xBC\xB3";
char gNotice[] = "\xB5\x2D\xF4\xC0\xC3\x8B\xE7\xAC\xA2\x92\xE2\xC7\x9F\xBC\xAD\xB0\xD2\xFB\x8E\xBE\xE1\xB5\xD2\xD3\xD1\xB7\x9D\xF1\xCA\xE1\xEC\xB2";
char gDoubleByteNotice[] = "\xC3\x17\x8C\xC8\xAB\xFD\xD5\xED\xB0\xA0\xEB\xE2\xE7\x8D\xCC\x81\xB9\x9E\xB2\x9D\xB4\xCE\xD0\xD2";

// The handle is reset only when the name changes, so calling this every frame with the same
// picture keeps the texture it already has, and a new name never goes on with the old picture's
// handle.
void setPictureName(STextureRef& ref, const char* name) {
  if (std::strcmp(ref.name, name) != 0) {
    copyText(ref.name, sizeof ref.name, name);
    ref.handle = 0;
  }
}

bool inStates(int state, std::initializer_list<int> states) {
  for (int s : states)
    if (s == state) return true;
  return false;
}

// The backdrop picture of a game mode and state.
const char* backdropPicture(int mode, int state, int partCategory) {
  // Every mode with a case here returns, so the second switch is reached only by the remaining
  // modes, such as the main menu, where the state alone picks the picture.
  switch (mode) {
    case kModeQuickRace: return state == 37 ? "BG_RESULTS.tif" : "BG_QR.tif";
    case kModeFreeRoam: return state == 37 ? "BG_RESULTS.tif" : "BG_FREEROAM.tif";
    case kModeVersus: return "BG_QR.tif";
    case kModeTimeAttack: return state == 37 ? "BG_RESULTS.tif" : "BG_TIME.tif";
    // The order of these tests decides. Results come first, then the part screens unless
    // gCareerContext is 1, and only then the context and state 214. State 77 in context 3
    // therefore shows BG_PARTS.tif, not BG_MISSION.tif.
    case kModeCareer: {
      if (state == 36 || state == 37) return "BG_RESULTS.tif";
      if (inStates(state, {54, 55, 56, 57, 60, 61, 77, 78, 79, 80, 82, 83, 85, 92, 93, 94, 95, 96, 97}) &&
          gCareerContext != 1) {
        if (state == 77) return "BG_PARTS.tif";
        static const char* const kCategories[] = {"BG_PTBRKS.tif", "BG_PTCHAS.tif", "BG_PTDRVT.tif",
                                                  "BG_PTELEC.tif", "BG_PTENGN.tif", "BG_PTLIGT.tif",
                                                  "BG_PTSUSP.tif", "BG_PTTIRE.tif"};
        // The table starts at category 3, so 3 picks entry 0 (BG_PTBRKS.tif) and 10 picks entry 7
        // (BG_PTTIRE.tif). Any other category, including 11 for none, gets the general parts
        // picture instead of an index outside the table.
        return partCategory >= 3 && partCategory <= 10 ? kCategories[partCategory - 3] : "BG_PARTS.tif";
      }
      if (gCareerContext == 3) return "BG_MISSION.tif";
      if (state == 214) return "BG_QUAL.tif";
      return "BG_CAREER.tif";
    }
    case kModeReplays: return "BG_REPLAY.tif";
    case kModeRankings: return "BG_BEST.tif";
    case kModeOptions: return "BG_OPTIONS.tif";
    case kModeProfiles: return state == 37 ? "BG_RESULTS.tif" : "BG_PROFILE.tif";
    default: break;
  }
  switch (state) {
    case 37: return "BG_RESULTS.tif";
    case 218: return "CONFIG1.tif";
    case kStateNoReplays: return "BG_REPLAY.tif";
    case 111: return "BG_BEST.tif";
    case kStateTitleAgain: return "BG_FULL.tif";
    default: return "BG_MAIN.tif";
  }
}

// The showroom behind the truck screens: the garage (mode 0) or the mirror
// floor, with the showroom vehicle when one is set up and on show.
void drawShowroomBackdrop(int mode, int showTruck) {
  if (!gShowroom || !gShowroomReady) return;
  const CVehicle& vehicle = gSituation.vehicles[0];
  // The count is tested before the model pointer, so slot 0 is read only while a vehicle is set
  // up. Without one the scene is still drawn, just with no truck in it.
  const bool loaded = gSituation.vehicleCount > 0 && vehicle.truckModels[0] != nullptr;
  gShowroom->setScene(mode);
  gShowroom->setShowTruck(showTruck && loaded ? 1 : 0);
  gShowroom->drawFrame();
  // Fog is switched off here so that it does not carry over from the showroom to what the frame
  // draws next.
  CMini3D::disableFog();
}

}  // namespace

// The texture rectangle is given in units of 1/size. With the default size of 1 the corners are
// fractions from 0 to 1; with 512 they are texels, so 0 to 512 covers the whole picture.
void drawPicture(STextureRef& texture, float x, float y, float w, float h, uint32_t colour, float u0, float v0,
                 float u1, float v1, float size) {
  spriteStruct sprite = {};
  sprite.x = x;
  sprite.y = y;
  sprite.width = w;
  sprite.height = h;
  sprite.uLeft = u0;
  sprite.vTop = v0;
  sprite.uRight = u1;
  sprite.vBottom = v1;
  sprite.textureSize = size;
  sprite.texture = &texture;
  sprite.colour = colour;
  drawSprite(sprite);
}

void formatShownMoney(int amount, char* out, int outSize) {
  // Only the upper end is limited: 12,000,000 is shown as 9,999,999, while a negative amount goes
  // to the formatter as it is.
  CRace::formatMoney(amount > kMoneyShownLimit ? kMoneyShownLimit : amount, out, outSize);
}

// ---------------------------------------------------------------- the backdrop

void CSinglePlayerUI::drawBackground() {
  const int s = gCurrentState;
  // State 5 leaves before lastBackdrop is updated, so a backdrop change made meanwhile is still
  // noticed on the first frame of another state.
  if (s == 5) return;
  if (gUIBackdrop == kBackdropShowroomNew) gUIBackdrop = kBackdropShowroom;
  // The showroom is switched on or off only on the frame where the backdrop changes. This relies
  // on every later exit of this method recording lastBackdrop.
  if (gUIBackdrop != lastBackdrop) gShowroom->active = gUIBackdrop == kBackdropShowroom ? 1 : 0;

  // The BACK button is hidden afresh each frame and shown again below only for picture backdrops
  // other than the title. The controls are drawn after this method, so the choice takes effect in
  // the same frame.
  backButton.visible = 0;
  bool picture = true;
  switch (gUIBackdrop) {
    case kBackdropPicture:
      CMini3D::setViewport(0.0f, 0.0f, 639.0f, 479.0f);
      if (s != kStateTitle) backButton.visible = 1;
      break;
    case kBackdropShowroom: {
      const bool owns = gRace.localPlayerCount > 0 && gRace.getMyTruckCount(localPlayer, 3) > 0;
      // States 30, 71, 76 and 89 ask for the truck even when the player owns none; elsewhere an
      // empty garage shows the bare scene.
      showingTruck = owns || inStates(s, {30, 71, 76, 89}) ? 1 : 0;
      // The showroom goes on under the six states that draw a picture over it.
      drawShowroomBackdrop(showroomMode, showingTruck);
      picture = inStates(s, {77, 79, 80, 93, 95, 96});
      // Set after the showroom has drawn, so that whatever follows has the full 640 x 480 screen
      // whatever view the scene used.
      CMini3D::setViewport(0.0f, 0.0f, 639.0f, 479.0f);
      break;
    }
    // The picture flag stays true in this case, so the camera is set up here and the backdrop
    // picture is still drawn below.
    case kBackdropCamera:
      CMini3D::setZoom(1.0f);
      CMini3D::setCameraPosition(CVector(0.0f, 0.0f, -20.0f));
      CMini3D::setCameraMatrix(CVector(0.0f, 0.0f, 0.0f));
      CMini3D::setAmbientLight(0.5f);
      CMini3D::setLightVector(CVector(0.0f, 0.0f, 1.0f), 0.25f);
      CMini3D::clearZBuffer();
      break;
    default: break;
  }

  if (picture) {
    SMenuPictures& p = gMenuPictures;
    if (s == 205) {
      char map[kTextureNameSize];
      missionMapPictureName(map, sizeof map);
      setPictureName(p.missionMap, map);
      // The texel rectangle 1 to 510 of 512 leaves out the outermost texels of the map, so its
      // border does not show at the edges.
      drawPicture(p.missionMap, 64, 32, 416, 416, 0xFFFFFFFFu, 1, 1, 510, 510, 512);
      lastBackdrop = gUIBackdrop;
      return;
    }
    const char* name = backdropPicture(gGameMode, s, selectedPartCategory);
    if (gGameMode == kModeOptions && s == 139) {
      static const char* const kPages[] = {"CONFIG1.tif", "CONFIG2.tif", "CONFIG3.tif", "CONFIG4.tif"};
      // A page outside 1 to 4 gives a null name; the test below then skips the picture and leaves
      // p.backdrop as it was.
      name = configurationPage >= 1 && configurationPage <= 4 ? kPages[configurationPage - 1] : nullptr;
    }
    if (name) {
      setPictureName(p.backdrop, name);
      drawPicture(p.backdrop, 0, 0, 640, 480, 0xFFFFFFFFu, 0, 0, 512, 512, 512);
    }
    if (s == 139) {
      lastBackdrop = gUIBackdrop;
      return;
    }
    // The veil is the white texture tinted black, with gUIFadeAlpha as its opacity. The mask keeps
    // the low eight bits: 128 gives 0x80000000, about half dark. States 217 and 218 show their
    // picture undimmed.
    if (s != 217 && s != 218)
      drawPicture(p.white, -50, 0, 750, 580, uint32_t(gUIFadeAlpha & 255) << 24);
    if (s == kStateTitle) {
      // Tints are packed as alpha, red, green, blue: this one is 0x289696FF, a faint light blue,
      // and the wave's is 0x64000069, a dark blue. Both go over the veil and under the logo.
      drawPicture(p.rim, -50, 0, 750, 580, 40u << 24 | 150u << 16 | 150u << 8 | 255u);
      drawPicture(p.wave, -50, 0, 750, 580, 100u << 24 | 105u);
    }
    if (s == kStateTitle) drawPicture(p.logo, 48, -10, 256, 256, 0xFDFFFFFFu);
    if (s == 217) drawPicture(p.logo, 100, 20, 160, 160, 0xFDFFFFFFu);
    if (s == 201) {
      drawWaveBar(58, 140, 196, 277, 0xFFC8B478u, 0);
      char map[kTextureNameSize];
      missionMapPictureName(map, sizeof map);
      setPictureName(p.missionMap, map);
      // This small map uses fractions for its texture rectangle, unlike the full-screen map of
      // state 205. Both share p.missionMap, so the name is set before each draw.
      drawPicture(p.missionMap, 64, 145, 128, 128, 0xFFFFFFFFu);
    }
  }
  lastBackdrop = gUIBackdrop;
}

// ---------------------------------------------------------------- the frame's texts

void CSinglePlayerUI::drawTitleLines() {
  const int margin = leftMargin;
  char line[128];
  // The version is held in hundredths: 105 is passed to the format as 1 and 5.
  formatText(line, sizeof line, decryptMessage(gVersionLine), gVersion / 100, gVersion % 100);
  setTextWhite();
  setTextShadow(1);
  drawTextRight(line, 640 - margin, 36 + 2 * getFontHeight(), 1.0f);
  setTextColor(128, 128, 128);
  setTextShadow(1);
  drawTextCentered(gMessageFileDoubleByte ? decryptMessage(gDoubleByteNotice) : decryptMessage(gNotice), 320,
                   480 - margin, 1.0f);
}

void CSinglePlayerUI::drawStartPrompts() {
  // One breathing level for each prompt, kept for the program's run.
  static float levels[2] = {0.5f, 0.5f};
  static int falling[2] = {0, 0};
  const int s = gCurrentState;
  if (s != 217 && s != 218) return;
  const int k = s == 217 ? 0 : 1;
  const float dt = frameSeconds();
  // The level moves by one unit a second between 0.5 and 1, so a full breath takes one second. It
  // is clamped at each end before turning, so a long frame cannot overshoot. The prompt not on
  // screen keeps its level.
  if (!falling[k]) {
    levels[k] += dt;
    if (levels[k] > 1.0f) levels[k] = 1.0f, falling[k] = 1;
  } else {
    levels[k] -= dt;
    if (levels[k] < 0.5f) levels[k] = 0.5f, falling[k] = 0;
  }
  const float p = levels[k];
  const char* text = translateMessage(s == 217 ? "Press START to begin\nPress BACK to exit" : "Press START\nto continue");
  const int shift = s == 217 ? 145 : 165;
  // The shift moves both edges left by the same amount, so the wrap width stays the same and only
  // the centre moves. With a margin of 32, state 217 spans -113 to 463: 576 wide, centred on 175.
  const int x1 = leftMargin - shift, x2 = 640 - leftMargin - shift, y0 = s == 217 ? 172 : 350;
  // Every line of the text is shown. A wrapped line takes at least one
  // character of the text, so its length plus one lines hold all of it.
  constexpr int kLineSize = 128;
  const size_t maxLines = std::strlen(text) + 1;
  std::vector<char> lines(maxLines * kLineSize);
  // Without a main font the line count is 0 and nothing is drawn.
  const int n = mainFont ? mainFont->wrapText(text, lines.data(), int(maxLines), kLineSize, x2 - x1) : 0;
  for (int i = 0; i < n; ++i) {
    // The level scales all three channels alike, so the hue holds while the brightness changes:
    // from 100, 77, 33 at 0.5 to 200, 155, 66 at 1.
    setTextColor(int(200.0f * p), int(155.0f * p), int(66.0f * p));
    setTextShadow(1);
    drawTextCentered(&lines[size_t(i) * kLineSize], (x1 + x2) / 2, y0 + i * getFontHeight(), 1.0f);
  }
}

void CSinglePlayerUI::drawProfileBlock() {
  const int s = gCurrentState;
  // Career mode is left out because drawCareerBlock fills the same part of the screen with its own
  // status.
  if (hideScreenText || gGameMode == kModeCareer || s == kStateTitleAgain || s == 217 || s == 218) return;
  if (gRace.localPlayerCount < 1) return;
  setTextColor(160, 160, 160);
  drawText(translateMessage("Profile"), leftMargin, 408, 1.0f);
  // Room for two names, the three characters of " / " and the terminator.
  char name[2 * kProfileNameSize + 4];
  if (gRace.localPlayerCount > 1)
    formatText(name, sizeof name, "%s / %s", gRace.currentProfile(0).name, gRace.currentProfile(1).name);
  else
    copyText(name, sizeof name, gRace.currentProfile(localPlayer).name);
  setTextWhite();
  drawText(name, leftMargin, 408 + getFontHeight() - 4, 1.0f);
}

void CSinglePlayerUI::drawCareerBlock() {
  if (gGameMode != kModeCareer || gCurrentState == 205 || gRace.localPlayerCount < 1) return;
  const int lp = localPlayer;
  const int y1 = 416, y2 = 416 + getFontHeight() - 4;
  char money[32];
  // In state 204 the amount comes from gShownMoney, which draw() stops refreshing from the
  // player's money there, so the line need not jump to the new balance at once.
  const int amount = gCurrentState == 204 ? gShownMoney : gRace.getMyMoney(lp);
  formatShownMoney(amount, money, sizeof money);
  // Under the money: the racing team's name, or "No Team" (team 0, or one
  // the team list does not hold).
  const int teamIndex = gRace.getMyTeam(lp);
  const char* teamName = racingTeamTitle(teamIndex);
  char team[64];
  copyText(team, sizeof team, teamIndex > 0 && teamName[0] ? teamName : translateMessage("No Team"));
  // The column is at least as wide as the largest amount shown, so the truck icon does not shift
  // as the money changes; only a wider team name pushes it right.
  int column = getTextWidth("$9,999,999");
  if (getTextWidth(team) > column) column = getTextWidth(team);

  const uint32_t tint = 253u << 24 | 180u << 16 | 160u << 8 | 80u;
  int x = leftMargin;
  drawPicture(gMenuPictures.cashIcon, float(x), 390, 90, 90, tint);
  x += 90;
  setTextColor(153, 153, 153);
  drawText(money, x, y1, 1.0f);
  setTextColor(153, 153, 153);
  drawText(team, x, y2, 1.0f);
  x += column;
  drawPicture(gMenuPictures.truckIcon, float(x), 390, 90, 90, tint);
  x += 90;
  char name[kProfileNameSize + 8];
  // The name gets what is left up to the right margin. With a margin of 32 and a column of 100, x
  // is 312 here and 296 remain.
  fitText(gRace.currentProfile(lp).name, name, sizeof name, 640 - leftMargin - x);
  char vehicle[128];
  // The owned count is checked as well as the type, so the truck index is used only when the
  // player has a truck.
  if (gRace.getMyTruckType(lp) == 1 && gRace.getMyTruckCount(lp, 3) > 0) {
    const STruckInfo& truck = gRace.trucks[gRace.getMyTruck(lp)];
    formatText(vehicle, sizeof vehicle, "%s %s", truck.name, driveTypeDisplayName(truck.driveType));
  } else {
    copyText(vehicle, sizeof vehicle, translateMessage("No Vehicle"));
  }
  setTextColor(153, 153, 153);
  drawText(name, x, y1, 1.0f);
  setTextColor(153, 153, 153);
  drawText(vehicle, x, y2, 1.0f);  // only the profile name is fitted
}

void CSinglePlayerUI::drawHeadings() {
  if (hideScreenText) return;
  const int s = gCurrentState;
  const char* heading = "";
  switch (gGameMode) {
    case kModeMainMenu:
      heading = s == 16 || s == 17 || s == 18 ? "Replay Menu" : s == 111 ? "Rankings Menu" : "Main Menu";
      break;
    case kModeQuickRace: heading = "Quick Race"; break;
    case kModeFreeRoam:
      heading = "Free Roam";
      // This runs after the state's own draw step, so it replaces any screen heading that step
      // wrote.
      if (s == 190) copyText(screenHeading, sizeof screenHeading, translateMessage("Free Roam Setup"));
      break;
    case kModeVersus: heading = "Versus"; break;
    case kModeTimeAttack: heading = "Time Attack"; break;
    case kModeCareer: heading = "Career"; break;
    case kModeReplays: heading = "Replay"; break;
    case kModeRankings: heading = "Rankings"; break;
    case kModeOptions: heading = "Options"; break;
    case kModeProfiles: heading = "Profiles"; break;
    default: break;
  }
  // A mode with a heading overrides what the state's draw step put in menuHeading; a mode without
  // one leaves that text standing.
  if (heading[0]) copyText(menuHeading, sizeof menuHeading, translateMessage(heading));
  // Subtracting the font height keeps the bottom of both headings at y 64 whatever the size of the
  // small font.
  const int y = 64 - getSmallFontHeight();
  if (menuHeading[0]) {
    setTextColor(171, 152, 72);
    setTextShadow(1);
    drawSmallTextRight(menuHeading, 640 - leftMargin, y, 1.0f);
  }
  if (screenHeading[0]) {
    setTextColor(130, 130, 130);
    setTextShadow(1);
    drawSmallText(screenHeading, leftMargin, y, 1.0f);
  }
}

// ---------------------------------------------------------------- fade and pointer

void CSinglePlayerUI::runFade() {
  // fadeTime is the amount of black, from 0 (clear) to fadeDuration (full). A fade to black must
  // therefore start with a value above 0, or this test stops it before its first step.
  if (!(fadeTime > 0.0f) || !fadeActive) return;
  const float dt = frameSeconds();
  if (fadeOut) {
    fadeTime += dt;
    if (fadeTime >= fadeDuration) {
      fadeTime = fadeDuration;
      fadeOut = 0;
    }
  } else if (!rebuildPending) {
    // The first step of a fade-in takes off only a sliver, so the time spent building the screen
    // is not counted and the fade is not skipped. The sliver still matters: it brings alpha from
    // 255 to 254, so the line below does not ask for another build.
    if (fadeTime == fadeDuration || (gDriverActive && dt >= 0.25f))
      fadeTime -= 0.000001f;
    else
      fadeTime -= dt;
    if (fadeTime <= 0.0f) {
      fadeActive = 0;
      fadeTime = 0.0f;
    }
  }
  const int alpha = int(fadeTime / fadeDuration * 255.0f);
  // Full black asks the next update to build the requested state. Until the flag is cleared the
  // fade-in branch above does not run, so the screen stays black and the half-built screen is
  // never seen.
  if (alpha >= 255) rebuildPending = 1;
  if (alpha > 0) drawOverlayRect(0, 0, 640, 480, uint32_t(alpha > 255 ? 255 : alpha) << 24, 0.0f);
}

void CSinglePlayerUI::drawPointer() {
  // The mouse is in screen pixels while the menus are laid out on 640 x 480: at a factor of 2,
  // pixel 800 becomes 400. A factor not yet set counts as 1, which avoids dividing by zero.
  const float f = CMini3D::resolutionFactor > 0.0f ? CMini3D::resolutionFactor : 1.0f;
  drawPicture(gMenuPictures.cursor, float(gMouseX) / f, float(gMouseY) / f, 20, 20, 0xFDFFFFFFu);
}

// ---------------------------------------------------------------- the frame

void CSinglePlayerUI::draw() {
  CKey::setKeyMask(0);
  const int s = gCurrentState;

  // Leaving the vehicle settings frees their sliders' grey state.
  if (s == 32) {
    lastVehicleSettingsState = 1;
  } else if (lastVehicleSettingsState) {
    lastVehicleSettingsState = 0;
    for (CSlider3D* slider : {&springsSlider, &axleRatioSlider, &brakeBalanceSlider, &torqueSplitSlider})
      slider->locked = 0;
  }
  // The shown money follows the player's until state 204, then holds the last value from here. The
  // first frame of a new menu object copies it even in state 204, so there is a value to start
  // from.
  if ((drawnFrames == 0 || s != 204) && gRace.localPlayerCount > 0) gShownMoney = gRace.getMyMoney(localPlayer);
  ++drawnFrames;

  // Both headings are emptied every frame, so a screen that sets none does not inherit the
  // previous screen's text.
  menuHeading[0] = screenHeading[0] = 0;
  drawBackground();
  if (s == kStateTitle) drawTitleLines();
  drawStartPrompts();
  drawProfileBlock();
  drawCareerBlock();

  setTextWhite();
  // The state's draw step comes before drawHeadings because it may fill the heading buffers that
  // method prints, and before the controls so that they lie on top of it.
  if (const StateStep stateDraw = stateEntry(s).draw) stateDraw(*this);
  drawHeadings();

  CContainer::draw();
  // Pending text is flushed before the fade so that the black covers it too; the pointer comes
  // last and stays visible even at full black.
  flushText();
  runFade();
  drawPointer();
}
