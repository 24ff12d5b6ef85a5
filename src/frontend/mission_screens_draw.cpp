// The drawing of the mission screens: the list with the chosen mission's
// title fading in, the briefing beside its map, the Mission Results with
// their animated awards listing (the cash counted over into the money, then
// the part, vehicle and mission rewards, each with a pulse on its line and a
// fade-in of its text), the enlarged map and the preparation sheet.
#include <cmath>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/math/vector.h"
#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/menu_text.h"
#include "frontend/mission_screens.h"
#include "frontend/race_screen_draw.h"
#include "frontend/single_ui.h"
#include "race/category_names.h"
#include "race/mission.h"
#include "race/race.h"
#include "ui/bit_font.h"
#include "world/weather.h"

namespace {

constexpr int kResultsLabelRight = 438;  // right edge of the labels
constexpr int kResultsColon = 448;       // centre of ":" and of the centred lines
constexpr int kResultsValue = 512;       // centre of the values
constexpr int kResultsFirstY = 80;
constexpr int kResultsSecretsY = 120;
constexpr int kResultsTextY = 288;
constexpr int kMissionGold[3] = {200, 180, 120};
constexpr int kMissionPlain[3] = {200, 200, 170};
constexpr float kCashPerSecond = 22000.0f;
// The count's length D is the cash divided by kCashPerSecond plus this base. A reward of 11000
// gives 0.5 + 1.45455, or about 1.95 seconds.
constexpr float kCashCountBase = 1.45455f;
constexpr float kCashHold = 1.5f;     // the reward shows whole this long
constexpr float kCashSettle = 1.6f;   // after D: the count is over
constexpr float kCashEnd = 5.0f;      // after D: on to the next step
constexpr float kVehicleShow = 4.0f;  // the vehicle reward's time
constexpr int kMissionDrawLines = 32;
constexpr int kMissionDrawLineSize = 128;

// Kept between frames and reached from the state code through missionAwardView, which keeps the
// paid flag here as well.
SMissionAwardView gMissionAward;
// One pulse per reward line (cash, part, vehicle, missions), each moving
// only in the frames that draw its line.
SPulse gMissionPulses[4];
// Filled by checkCompletion, which the results drawing and step 4 of the listing both call in a
// frame. Just the first gMissionNewCount entries count.
int gMissionNewList[kMaxMissionCount];
int gMissionNewCount = 0;

void missionHeading(CSinglePlayerUI& ui, const char* heading) {
  // An empty heading bypasses the translation and blanks the heading, which the enlarged map
  // relies on.
  copyText(ui.screenHeading, sizeof ui.screenHeading, heading[0] ? translateMessage(heading) : "");
}

void missionColour(CSinglePlayerUI& ui, const int (&c)[3]) { ui.setTextColor(c[0], c[1], c[2]); }

// The pulse of a base colour while its line is the step on show, else plain;
// the line's level moves only when the line draws a text this frame.
void missionLineColour(CSinglePlayerUI& ui, int line, bool pulsing, bool drawn = true) {
  if (!pulsing) {
    missionColour(ui, kMissionPlain);
    return;
  }
  SPulse& pulse = gMissionPulses[line];
  // Without a text to draw, the last level is reused and the pulse stands still until its line
  // appears.
  const float v = drawn ? pulse.advance(frameSeconds()) : pulse.level;
  // The level dims all three parts alike: at 0.5 the gold (200, 180, 120) becomes (100, 90, 60).
  ui.setTextColor(int(float(kMissionGold[0]) * v), int(float(kMissionGold[1]) * v), int(float(kMissionGold[2]) * v));
}

// Word-wrapped main-font text, left-aligned from `left`, at an opacity.
void missionWrappedText(CSinglePlayerUI& ui, const char* text, int left, int right, int top, float opacity) {
  static char lines[kMissionDrawLines][kMissionDrawLineSize];
  if (!text || !text[0] || !ui.mainFont) return;
  // Lines are wrapped at right - left pixels, so the caller gives both edges and not a width.
  int count = ui.mainFont->wrapText(text, &lines[0][0], kMissionDrawLines, kMissionDrawLineSize, right - left);
  if (count < 1) return;
  const int h = ui.getFontHeight();
  for (int i = 0; i < count; ++i) {
    ui.setTextShadow(1);
    ui.drawFontText(ui.mainFont, lines[i], left, top + i * h, opacity);
  }
}

// The fade-in's opacity at a phase.
float missionFadeOpacity(float phase) {
  constexpr float kStart = kPi / 6.0f;
  // Below 30 degrees t would be negative and its square would grow again, so the text is held
  // invisible there.
  if (std::sin(phase) < 0.5f) return 0.0f;
  // Maps 30 to 90 degrees onto 0 to 1. The square makes the text come in slowly at first, cut to
  // steps of 1/255. At 60 degrees t is 0.5, and 63/255 gives about 0.25.
  const float t = (phase - kStart) / (kPi / 3.0f);
  return float(int(255.0f * t * t)) / 255.0f;
}

const SMissionInfo* missionOnResults() {
  const int index = gMissionManager.currentMission;
  return index >= 0 && index < gMissionManager.missionCount ? &gMissionManager.missions[index] : nullptr;
}

bool missionAllDone(const SMissionInfo& m) {
  // A mission without objectives does not count as complete; the loop alone would report it as
  // done.
  if (m.objectiveCount < 1) return false;
  // Objectives that are not shown must be completed too.
  for (int i = 0; i < m.objectiveCount && i < kMaxMissionObjectives; ++i)
    if (!m.objectives[i].completed) return false;
  return true;
}

// The n-th listed objective (from 1), or null.
const SMissionObjective* listedObjective(const SMissionInfo& m, int n) {
  // Counts the way the review list numbers its rows, so a list row can be passed in directly. Row
  // 0, the return row, matches nothing and gives null.
  int number = 0;
  for (int i = 0; i < m.objectiveCount && i < kMaxMissionObjectives; ++i)
    if (m.objectives[i].shown && ++number == n) return &m.objectives[i];
  return nullptr;
}

// The results' list with the lone row back to the mission list.
void missionReturnOnlyList(CSinglePlayerUI& ui) {
  CComponentList& list = ui.list;
  // Replaces the continue and skip rows when the listing reaches its last step by itself, leaving
  // the return row as the way on.
  list.clear();
  list.visible = 1;
  list.nameAlignment = 6;
  list.wide = 1;
  list.setPlacement(0);
  list.setTitleAlignment(4);
  list.setVisibleRows(10);
  list.rowSpacing = 2;
  list.setYOffset(10);
  list.font = ui.mainFont;
  list.addItemFrom(ui.item(kItemReturnToMissionListings));
  list.setSelection(0);
}

// Up to three lines of a text split at its line breaks, right-aligned at x.
void missionRightLines(CSinglePlayerUI& ui, const char* text, int x, int y, bool right) {
  char line[64];
  const int h = ui.getFontHeight();
  while (*text) {
    const char* end = std::strchr(text, '\n');
    const size_t n = end ? size_t(end - text) : std::strlen(text);
    // The size n + 1 stops the copy at the line break, since copyText ends at the next terminator
    // or the given size. Lines of more than 63 characters are cut to the buffer.
    copyText(line, sizeof line < n + 1 ? sizeof line : n + 1, text);
    drawShadowedText(ui, line, x, y, right ? 2 : 0);
    // A line holding just a blank still moves down, which keeps the second amount level with the
    // "Your Cash" label on the left.
    y += h;
    if (!end) break;
    text = end + 1;
  }
}

}  // namespace

SMissionAwardView& missionAwardView() { return gMissionAward; }

void resetMissionAwards() {
  // Leaves the step, the timer and the pulses alone; buildMissionResults sets the first two
  // itself.
  gMissionAward = SMissionAwardView{};
  gMissionNewCount = 0;
}

void advanceMissionAwards(CSinglePlayerUI& ui, float seconds) {
  SMissionAwardView& v = gMissionAward;
  float& t = ui.missionAwardTimer;
  if (gMissionAwardStep == 1) {
    const float cash = float(gMissionManager.rewardMoney);
    // Without a cash reward the step is passed over. This also keeps a zero amount out of the
    // divisions below.
    if (!(cash > 0.0f)) {
      gMissionAwardStep = 2;
      t = 0.0f;
      return;  // the part step shows from the next frame
    } else {
      const int money = gRace.localPlayerCount > 0 ? gRace.getMyMoney(ui.localPlayer) : 0;
      if (!v.counting) {
        v.counting = 1;
        v.remaining = cash;
        v.startMoney = money;
      }
      // The count runs for D seconds at an even rate. For 44000, D is 2 + 1.45455, about 3.45
      // seconds, and a frame of 0.02 seconds takes off about 255. Starting after the 1.5 second
      // hold, it reaches zero at about D + 1.5, just before the window closes at D + 1.6.
      v.endTime = cash / kCashPerSecond + kCashCountBase;
      v.countStep = cash / v.endTime * seconds;
      t += seconds;
      if (ui.missionAwardDone) {
        v.remaining = 0.0f;
        // The extra frame time puts t beyond the counting window, so the chain below takes the
        // finished branch in this same frame.
        if (t < v.endTime + kCashSettle) t = v.endTime + kCashSettle + seconds;
      }
      if (t <= kCashHold) {
        // Until the hold is over both values are taken afresh, so the count starts from the whole
        // reward and the money the player has at that moment.
        v.remaining = cash;
        v.startMoney = money;
      } else if (t <= v.endTime + kCashSettle) {
        v.remaining -= v.countStep;
        // The last frame can overshoot; without the clamp the amount left would go negative and
        // the money shown would exceed its final value.
        if (v.remaining < 0.0f) v.remaining = 0.0f;
      } else if (t <= v.endTime + kCashEnd) {
        v.remaining = 0.0f;
        // The count has ended by itself, so the next press of the continue row goes straight to
        // the next step. If none comes, the result stays up until D + 5.
        ui.missionAwardDone = 1;
      } else {
        ui.missionAwardDone = 0;
        v.rightText[0] = 0;
        gMissionAwardStep = 2;
        t = 0.0f;
        return;  // the part step shows from the next frame
      }
      {
        // The reward still to count and the cash it leaves, each a whole amount of its own.
        const int reward = gMissionManager.rewardMoney;
        // With 10000 at the start, a reward of 44000 and 11000 left to count, the player sees
        // 43000. The sum is made in double because a float cannot hold every whole number above
        // 16777216.
        const int cash = int(double(v.startMoney) + double(reward) - double(v.remaining));
        copyText(v.leftText, sizeof v.leftText, translateMessage("Cash Rewards :\n \nYour Cash :"));
        char left[32], right[32];
        CRace::formatMoney(int(v.remaining), left, sizeof left);
        CRace::formatMoney(cash, right, sizeof right);
        formatText(v.rightText, sizeof v.rightText, "%s \n \n%s", left, right);
        // Just the money on display follows the count; nothing is paid here. During the hold it
        // keeps its old value.
        if (t > kCashHold) gShownMoney = cash;
      }
    }
  }
  if (gMissionAwardStep == 2) {
    // A press that completed an earlier step must not carry over, or the vehicle step would end as
    // soon as it began.
    ui.missionAwardDone = 0;
    v.rightText[0] = 0;
    gMissionAwardStep = 3;
    t = 0.0f;
    return;  // one frame
  }
  if (gMissionAwardStep == 3) {
    t += seconds;
    // Moves the timer beyond kVehicleShow, so the test below ends the step in this frame.
    if (ui.missionAwardDone) t = kVehicleShow + 0.1f;
    // Without a reward vehicle the step ends at once. As there is no return here, the block for
    // step 4 runs in the same call and its text replaces the old one without a gap.
    if (gMissionManager.rewardTruckCount < 1 || t > kVehicleShow) {
      v.rightText[0] = 0;
      gMissionAwardStep = 4;
      t = 0.0f;
      missionReturnOnlyList(ui);
    } else {
      // Just the first reward vehicle is named, and an index outside the truck table leaves the
      // name empty.
      const int truck = gMissionManager.rewardTrucks[0][0];
      const char* model = truck >= 0 && truck < gRace.truckCount ? gRace.trucks[truck].name : "";
      formatText(v.leftText, sizeof v.leftText, translateFormat("Vehicle Rewards : \n\n%s"), model);
    }
  }
  if (gMissionAwardStep == 4) {
    // Asked anew in each frame of this step, which has no time limit and lasts until the player
    // moves on.
    gMissionManager.checkCompletion(gMissionNewList, gMissionNewCount);
    if (gMissionNewCount == 0)
      copyText(v.leftText, sizeof v.leftText,
               translateMessage("This Mission track is now available in Free Roam Mode."));
    else if (gMissionNewCount == 1)
      copyText(v.leftText, sizeof v.leftText,
               translateMessage(
                   "A new mission has been posted! Return to the mission selection screen to view the listing."));
    else
      formatText(v.leftText, sizeof v.leftText,
                 translateFormat("%d new missions have been posted! Return to the mission selection screen to view "
                                  "the listings."),
                 gMissionNewCount);
  }
}

// ---------------------------------------------------------------- 200, 202: the mission list

void drawMissionListScreen(CSinglePlayerUI& ui) {
  missionHeading(ui, "Mission Selection");
  // State 202 shares the heading but shows no mission title, and its own message is the list's
  // header.
  if (gCurrentState != 200) return;
  const int m = ui.leftMargin, h = ui.getFontHeight();
  drawWaveBar(m + 64, 74 + h + 4, 576 - m, 74 + h + 8, kGoldBand, 0);
  drawWaveBar(m + 64, 232 + h + 4, 576 - m, 232 + h + 8, kGoldBand, 0);
  const float opacity = fadeInOpacity(ui, ui.list.getSelection(), frameSeconds());
  // Moving through the list already changes the chosen mission, before anything is confirmed. On a
  // lone "OK" row this becomes -1 and no title is drawn.
  gCurrentMission = ui.selectedMissionIndex();
  if (gCurrentMission >= 0) {
    ui.setTextWhite();
    missionWrappedText(ui, gMissionManager.missions[gCurrentMission].title, m, 640 - m, 290, opacity);
  }
  if (gMissionManager.missionCount < 1) return;
  // One available mission is enough to leave out the closing message, which belongs above the lone
  // "OK" that buildMissionList adds.
  for (int i = 0; i < gMissionManager.missionCount; ++i)
    if (gMissionManager.isMissionAvailable(gMissionManager.missions[i])) return;
  ui.setTextWhite();
  missionWrappedText(ui,
                     translateMessage("All missions have been completed. \n\nThe mission tracks are now open for "
                                      "exploration in Free Roam mode. \n"),
                     m + 96, 608 - m, 115, 1.0f);
}

// ---------------------------------------------------------------- 201: the briefing

void drawMissionBriefingScreen(CSinglePlayerUI& ui) {
  missionHeading(ui, "Mission Briefing");
  if (gCurrentMission < 0 || gCurrentMission >= gMissionManager.missionCount) return;
  const SMissionInfo& mission = gMissionManager.missions[gCurrentMission];
  const int m = ui.leftMargin, h = ui.getFontHeight();
  // With a font height of 20 the bands lie at y 84, 114 and 244, the heading at 90 and the
  // objective from 120, which leaves it six lines.
  int y = 80;
  drawSeparatorBand(320, 640 - m, y + 4);
  y += int(float(h) * 0.5f);
  ui.setTextWhite();
  ui.drawTextCentered("Objective", 448, y, 1.0f);
  y += h;
  drawSeparatorBand(320, 640 - m, y + 4);
  y += int(float(h) * 0.5f);
  ui.setTextWhite();
  // The briefing shows just the first objective; the results can list the others.
  if (mission.objectiveCount > 0) missionWrappedText(ui, mission.objectives[0].text, 320, 640 - m, y, 1.0f);
  y += int(float(h) * 6.0f);
  drawSeparatorBand(320, 640 - m, y + 4);
  // The counterpart of kMissionLongText: from six lines on, buildMissionBriefing has put the
  // description into the scrolling box, and drawing it here as well would overlay it.
  if (missionTextLines(ui, mission.description, 640 - 2 * m) < 6) {
    ui.setTextWhite();
    missionWrappedText(ui, mission.description, m, 640 - m, 290, 1.0f);
  }
}

// ---------------------------------------------------------------- 205: the enlarged map

void drawMissionMapScreen(CSinglePlayerUI& ui) { missionHeading(ui, ""); }

// ---------------------------------------------------------------- 204: the results

void drawMissionResultsScreen(CSinglePlayerUI& ui) {
  missionHeading(ui, "Mission Results");
  const SMissionInfo* mission = missionOnResults();
  if (!mission) return;
  const float dt = frameSeconds();
  const int m = ui.leftMargin, h = ui.getFontHeight();
  // Taken before advanceMissionAwards runs, so the reward lines show the step the frame began
  // with. That is how the part line gets its pulse although step 2 lasts a single frame.
  const int step = gMissionAwardStep;
  const bool allDone = missionAllDone(*mission);
  SMissionAwardView& v = gMissionAward;

  // The text block of the results themselves (steps 1 to 4 write their own).
  const char* block = "";
  if (allDone) {
    // The steps write their text where the scrolling box stands, so the box has to go. Outside
    // them a completion text of six lines or more stays in the box and block remains empty.
    if (step >= 1 && step <= 4)
      ui.infoBox.visible = 0;
    else if (missionTextLines(ui, mission->completionText, 640 - 2 * m) <= 5)
      block = mission->completionText;
  } else {
    block = translateMessage(
        "The mission has not been completed. Each objective must be completed before your mission status may be "
        "saved.");
    // Row 0 is the return row and keeps the general message; from row 1 on the selected
    // objective's text replaces it.
    const int row = ui.list.getSelection();
    if (ui.missionObjectivesShown && row > 0)
      if (const SMissionObjective* objective = listedObjective(*mission, row)) block = objective->text;
  }
  // During steps 1 to 4 the text belongs to advanceMissionAwards, and writing block here would
  // wipe it.
  if (step < 1 || step > 4) copyText(v.leftText, sizeof v.leftText, block);

  // The status and the rewards.
  missionColour(ui, kMissionGold);
  drawWaveBar(320, 72, 640 - m, 76, kGoldBand, 0);
  ui.setTextShadow(1);
  ui.drawSmallTextCentered(translateMessage(allDone ? "Mission Complete!!" : "Mission Incomplete"), kResultsColon,
                           kResultsFirstY, 1.0f);
  int y = kResultsFirstY + int(float(h) * 1.2f);
  drawWaveBar(320, y + 4, 640 - m, y + 8, kGoldBand, 0);

  missionColour(ui, kMissionPlain);
  y = kResultsSecretsY;
  char value[64];
  drawShadowedText(ui, translateMessage("Secrets"), kResultsLabelRight, y, 2);
  drawShadowedText(ui, ":", kResultsColon, y, 1);
  formatText(value, sizeof value, translateFormat("%d of %d"), gMissionManager.secretsFound,
             gMissionManager.secretTotal);
  drawShadowedText(ui, value, kResultsValue, y, 1);
  // A reward line takes up height just when there is such a reward, so the lines below move up
  // when it is missing.
  if (gMissionManager.rewardMoney > 0) {
    y += h;
    missionLineColour(ui, 0, step == 1);
    drawShadowedText(ui, translateMessage("Cash Rewards"), kResultsLabelRight, y, 2);
    drawShadowedText(ui, ":", kResultsColon, y, 1);
    CRace::formatMoney(gMissionManager.rewardMoney, value, sizeof value);
    drawShadowedText(ui, value, kResultsValue, y, 1);
  }
  if (gMissionManager.rewardPartCount > 0) {
    y += h;
    missionLineColour(ui, 1, step == 2);
    drawShadowedText(ui, translateMessage("New Part Awarded"), m, y, 0);
  }
  if (gMissionManager.rewardTruckCount > 0) {
    missionLineColour(ui, 2, step == 3, false);  // its lines stay empty
    y += h * gMissionManager.rewardTruckCount;
  }
  gMissionManager.checkCompletion(gMissionNewList, gMissionNewCount);
  missionLineColour(ui, 3, step == 4, gMissionNewCount > 0 || allDone);
  // No new mission and all objectives done means the track has been opened; an incomplete mission
  // gets no line at all.
  if (gMissionNewCount == 0) {
    if (allDone) {
      y += h * 2;
      drawShadowedText(ui, translateMessage("Track opened for Free Roam!!"), kResultsColon, y, 1);
    }
  } else {
    y += h * 2;
    drawShadowedText(ui,
                     translateMessage(gMissionNewCount == 1 ? "There is a new mission listing!!"
                                                            : "There are new mission listings!!"),
                     kResultsColon, y, 1);
    missionColour(ui, kMissionPlain);
    for (int i = 0; i < gMissionNewCount; ++i) {
      y += h;
      drawShadowedText(ui, missionDisplayName(gMissionNewList[i]), kResultsColon, y, 1);
    }
  }
  y += h;
  drawWaveBar(320, y + 4, 640 - m, y + 8, kGoldBand, 0);

  // The awards listing moves on, then its texts fade in.
  advanceMissionAwards(ui, dt);
  const int shownStep = gMissionAwardStep;
  // rememberedStep is the step whose fade was started last, so a difference means a new text has
  // appeared.
  if (shownStep != v.rememberedStep) v.fadeRequested = 1;
  // A step completed by a press shows its text at full strength at once. rememberedStep is not
  // updated by this, so the fade is asked for again if the flag clears before another fade has
  // started.
  if (ui.missionAwardDone) v.fadeRequested = 0;
  float opacity = 1.0f;
  if (ui.missionObjectivesShown || v.fadeRequested) {
    const int row = ui.list.getSelection();
    // Besides a new step, a new row restarts the fade, which is what brings in an objective's text
    // when the player moves through the review list.
    if (float(row) != ui.fadeRow || shownStep != v.rememberedStep) {
      ui.fadeRow = float(row);
      v.rememberedStep = shownStep;
      ui.fadeAngle = kPi / 6.0f;
    }
    // From 30 to 90 degrees at 2 radians a second takes about half a second.
    ui.fadeAngle += 2.0f * dt;
    if (ui.fadeAngle >= kPi / 2.0f) {
      ui.fadeAngle = kPi / 2.0f;
      v.fadeRequested = 0;
    }
    opacity = missionFadeOpacity(ui.fadeAngle);
  }
  missionColour(ui, kMissionPlain);
  missionWrappedText(ui, v.leftText, m, 640 - m, kResultsTextY, opacity);
  if (v.rightText[0]) {
    // The column is placed by a fixed sample text, so the amounts do not shift sideways while
    // their digits change.
    const int w = ui.getTextWidth("Cash Rewards : $9,999,999");
    missionColour(ui, kMissionPlain);
    missionRightLines(ui, v.rightText, m + w + 32, kResultsTextY, shownStep == 1);
  }
}

// ---------------------------------------------------------------- 206: preparation

void drawPreparationSheet(CSinglePlayerUI& ui, const char* event, const char* track, const char* weather,
                          const char* laps) {
  const int p = ui.localPlayer, m = ui.leftMargin;
  if (gRace.localPlayerCount < 1) return;
  char text[128];
  if (gSelectedTruckModel >= 0 && gSelectedTruckModel < gRace.truckCount) {
    const STruckInfo& truck = gRace.trucks[gSelectedTruckModel];
    const int type = gRace.getMyTruckType(p);
    // Types 1 and 2 are named by the truck's source, others by its class.
    formatText(text, sizeof text, "%s (%s)", truck.name,
               type == 1 || type == 2 ? truckSourceDisplayName(type) : raceClassDisplayName(truck.quickClass));
    // Looks for the vehicle selection row by its source item and not by position; a list without
    // that row stays as it is.
    for (int r = 0; r < ui.list.getRowCount(); ++r)
      if (ui.list.rows[r].source == &ui.item(kItemVehicleSelection)) ui.list.setItemName(r, text);
  }
  CComponentList& list = ui.list;
  // The sheet begins under the last row on view. With 12 rows, the first visible one being 3 and 6
  // rows on show, 9 remain and are cut to 6, and getRowY(6) gives the height.
  int shown = list.getRowCount() - list.getFirstVisibleRow();
  if (list.visibleRows > 0 && shown > list.visibleRows) shown = list.visibleRows;
  if (shown < 0) shown = 0;
  const int y0 = list.getRowY(shown) + 6;
  drawSeparatorBand(m, 640 - m, y0 - 5);

  CColumnText& c = ui.columnText;
  // Both blocks use the one column object in turn, so it is cleared and set up again for each. The
  // label column is widened to the list's text position so that the values line up with the rows
  // above.
  auto start = [&](int y) {
    c.clear();
    c.setColors(0xFF7098FEu, 0xFFFFFFFFu);
    c.setFont(ui.mainFont);
    c.placement = 1;
    c.setPosition(m, y);
    if (list.textX > m) c.setColumnWidth(0, list.textX - m);
  };
  start(y0);
  addTuningRows(ui);
  c.draw();

  // Must be worked out before start clears the rows, since the event block's place depends on how
  // many tuning rows were added.
  const int y1 = c.getRowY(c.rowCount) + 8;
  drawSeparatorBand(m, 640 - m, y1 - 5);
  start(y1);
  c.addRow(translateMessage("Event"), event);
  c.addRow(translateMessage("Track"), track);
  c.addRow(translateMessage("Weather"), weather);
  c.addRow(translateMessage("Time of Day"), getTimeOfDayName(unsigned(gWeather.timeOfDay)));
  c.addRow(translateMessage("Laps"), laps);
  c.draw();
}

void drawMissionPreparationScreen(CSinglePlayerUI& ui) {
  missionHeading(ui, gCareerContext == 2 ? "Qualifier Preparation" : "Mission Preparation");
  char track[128] = "";
  const char* weather = "";
  // With no valid mission the track and weather stay empty and the event reads "Invalid Mission
  // Index"; the sheet is drawn all the same.
  if (gCurrentMission >= 0 && gCurrentMission < gMissionManager.missionCount) {
    const SMissionInfo& mission = gMissionManager.missions[gCurrentMission];
    if (mission.track >= 0 && mission.track < gRace.trackCount)
      missionTrackLocation(gRace.tracks[mission.track].displayName, track, sizeof track);
    weather = mission.weather;
  }
  drawPreparationSheet(ui, missionDisplayName(gCurrentMission), track, weather, translateMessage("Open Map Mission"));
}
