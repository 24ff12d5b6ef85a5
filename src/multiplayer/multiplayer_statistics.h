// Screen 21: the results of the network race just run, read every frame
// from the race object, the situation's vehicles and the best-of searches:
// a results table in finishing order, and a table of the ten individual
// bests. Three icon buttons along the bottom choose the page or lead back
// to the game room; the status icons of every player sit at the top right.
#pragma once

#include <cstdint>

#include "foundation/config/message_table.h"
#include "multiplayer/multiplayer_screens.h"
#include "multiplayer/multiplayer_text.h"
#include "multiplayer/multiplayer_widgets.h"

// One row of the results table as it is shown.
struct SStatisticsResultRow {
  char place[kMaxMessageLength + 16] = {};  // "" when the driver did not finish; a translation of any length
  char name[64] = {};  // before it is cut
  // Each a translation of any length, whole, with its numbers.
  char laps[kMaxMessageLength + 32] = {};  // "%d/%d", or the score in scored race types
  char total[kMaxMessageLength + 32] = {};
  char fast[kMaxMessageLength + 32] = {};
  char average[kMaxMessageLength + 32] = {};
  int32_t own = 0;  // this machine's player: drawn red
};
// One row of the individual bests.
struct SStatisticsBestRow {
  const char* statistic = "";
  char driver[64] = {};
  char value[kMaxMessageLength + 64] = {};  // a translated format of any length, with its number
  int32_t own = 0;  // the best is a local player's value: drawn red
};
constexpr int kStatisticsBestRows = 10;

// The drivers in finishing order (places 1, 2, ... until a place nobody
// holds; at most the driver count): their count.
int statisticsResultOrder(int* drivers, int max);
void describeResultRow(int driver, bool scored, SStatisticsResultRow& row);
void describeBestRow(int index, SStatisticsBestRow& row);

class CMultiplayerStatistics : public CMultiplayerScreen {
 public:
  static constexpr int kButtons = 10;
  ~CMultiplayerStatistics() override;
  void setup() override;
  void draw() override;
  void onMouse(const SMouseEvent& event) override;
  int onKey(const SKeyEvent& event) override;
  void onChildMessage(const SComponentMessage& message) override;
  int backScreen() const override { return 0; }

  void activateButton(int index);
  void back();
  // Buttons, highlight, status line (what draw does before drawing).
  void layoutButtons();

  int32_t page = 0;  // 0 race results, 2 individual bests
  int32_t focusButton = 0;
  int32_t visibleButtons = 0;
  CButton3D buttons[kButtons];
  CMultiplayerTextArea statusLine;

 private:
  void drawRaceResults();
  void drawIndividualBests();
  void drawTableTitle();
  bool mChildrenAdded = false;
  bool mBestsDisabled = false;
};
