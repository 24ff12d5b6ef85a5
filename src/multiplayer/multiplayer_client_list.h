// The list at the right of the chat room: the room's users and the games
// they advertise, one row per game and one per user, with a ping meter or
// the progress of a track transfer per user. Enter or a click opens the
// menu of what the player can do with the row's user or game.
#pragma once

#include <cstdint>

#include "ui/component.h"
#include "ui/widgets_3d.h"

constexpr int kClientListRows = 400;  // 200 users, each at most twice

// One display row.
struct SClientListRow {
  int32_t kind = 0;       // 0 a game, 1 a user
  int32_t user = 0;       // index in the room's user table (a game: its host)
  int32_t groupSize = 0;  // a game: 1 plus the users listed under it
  int32_t y = 0;          // pixels from the top of the list
  int32_t gap = 0;        // a separator line precedes the row
  char nick[13] = {};     // the user's nick when the row was built (the selection follows it)
};

// The ping meter's look: lit segments (0..4) and their colour.
struct SPingMeter {
  int32_t lit = 0;
  uint32_t colour = 0xFF404040u;
};
// Seconds (negative or not finite: unknown) to the meter.
SPingMeter pingMeterFor(float seconds);

class CClientListPane : public CContainer {
 public:
  CClientListPane();
  ~CClientListPane() override;
  void setBounds(int x, int y, int width, int height) override;
  void draw() override;
  void onMouse(const SMouseEvent& event) override;
  int onKey(const SKeyEvent& event) override;

  // Adds the scroll bar on the first call; selection 0; the rows.
  void reset();
  // The rows from the room's user table in the chosen list style; the
  // selection follows its user or game.
  void buildRows();
  // The row under a screen point, -1 none.
  int rowAt(int x, int y) const;
  void clampSelection();
  // Fills and opens the popup menu for the selected row.
  void openRowMenu();

  CScrollBar3D scrollBar;
  int32_t selection = 0;
  int32_t rowCount = 0;
  SClientListRow rows[kClientListRows];
  int32_t gameCount = 0;
  int32_t playerCount = 0;

 private:
  void scrollToSelection();
  bool mChildAdded = false;
};
