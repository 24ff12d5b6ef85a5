// The in-race display object: the head-up display over the 3D scene of a
// race, a mission or a hot lap (the timing panel, the standings of the
// scored race types, the time left, the start countdown, the finder arrow
// and the dashboard gauges). It owns no game state: every frame it reads the
// situation's vehicles, the race object, the race clock and the local
// players' display settings. Beside the display it is the program's small
// 2D toolbox over the 3D front end, called by every screen: filled and
// translucent rectangles, text in the in-race font with a current colour and
// an opacity, and times written as minutes, seconds and milliseconds. Main
// thread only; nothing here allocates after init.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

// The module the in-race display's fatal reports name.
constexpr const char* kOverlayErrorFile = "core/overlay";

class CBitFont;
class C3DModel;
class CVehicle;

constexpr int kTimeTextSize = 16;  // the time formats write at most this many characters with the end
constexpr int kOverlayVehicles = 8;  // a race has at most 8 vehicles
constexpr int kOverlayViews = 2;     // one per local player
constexpr float kNoticeTime = 4.0f;  // seconds a lap, split or laps-remaining notice lasts

// One vehicle of the situation as the display follows it.
struct SOverlayVehicle {
  CVehicle* vehicle;
  int lastLap;          // laps completed when last seen
  int lastCheckpoint;   // checkpoint index when last seen
  int bestLapIndex;     // the lap (0-based) of bestLapTime
  float bestLapTime;    // 0 = none yet
  float gap;            // lead (positive) or trail (negative), seconds
  float previousGap;    // the gap at the last checkpoint change
  float lapNoticeTimer, lapNoticeTime;
  float splitNoticeTimer, splitNoticeTime;
};

// One local player's view.
struct SOverlayView {
  SOverlayVehicle* record;  // the vehicle the view shows
  int showPanel;            // the timing panel is shown (set each draw)
  float noticeTimer;        // the laps-remaining notice (triggered, never drawn)
  float noticeTime;
  int noticeOn;
  int noticeArming;
};

// One text of the timing panel, as laid out before it is drawn.
enum class EPanelText : int32_t {
  kName,      // the driver's name in the current colour (several local players)
  kLabel,     // yellow over a black shadow
  kValue,     // white over a black shadow, right-aligned at x
  kTimeLeft,  // yellow over a black shadow (missions), or right-aligned yellow (scored races)
  kStanding,  // a line of the standings: yellow for a local player's truck, white for the others
};
struct SPanelText {
  EPanelText kind;
  int x, y;
  int rightAligned;
  int localPlayer;  // standings: the line's truck is a local player's
  char text[40];
};
struct STimingPanel {
  int count = 0;
  SPanelText texts[40];
};

// The tachometer picture and needle table for a redline.
struct STachometer {
  const char* picture;        // "t-%d.tif"
  const char* metricPicture;  // "k-%d.tif"
  float needle[12];           // needle position (half turns) at 0, 1000, ... 11000 rpm
};
// A rectangle of the drive indicator dimmed over the picture.
struct SDimmedRegion {
  float x1, y1, x2, y2;  // screen
  float u1, v1, u2, v2;  // texture
};

class COverlay {
 public:
  // Program start: loads the needle and the two finder arrows (the arrows
  // scaled by 0.7) and reserves two blocks of 200 vertices; a model object
  // that cannot be allocated is fatal ("COverlay::init - Out of memory").
  void init();
  // Shutdown: the models and the vertex blocks go.
  void kill();
  // Race start, after the scene is loaded: white, display mode 1, the
  // in-race font's metrics, both grid clocks at 3 s, one record per vehicle
  // of the situation and both views cleared. The text is written in the
  // on-screen font of the moment (the end of loading makes the fonts again).
  void reset();
  // At scene texture loading: the models' textures (the needle scaled to 60
  // units long), the tachometer picture and needle table for local player
  // 0's truck, the drive indicator and the glyph sheet.
  void loadTextures();
  // Once per race frame before drawing: notices, gaps, best laps, view 0's
  // vehicle and the grid clock (nothing while a replay plays).
  void update(float dt);
  // Once per view (0 or 1) from the frame drawing: the finder arrow, the
  // timing panel, the gauges and the start countdown.
  void draw(int view);
  // Sets a view's show-panel flag (the draw recomputes it every frame).
  void setShowPanel(int view, int flag);

  // ---- the parts of a view's display (also for tests)
  // The timing panel of a view as texts with their places.
  void layoutTimingPanel(int view, STimingPanel& panel);
  // The start countdown at timeToStart seconds before the start: false when
  // it is not shown, else its opacity and number.
  static bool startCountdown(float timeToStart, float& opacity, int& number);
  // The finder's target for the vehicle; false when it shows no arrow.
  static bool finderTarget(const CVehicle& vehicle, CVector& target);
  // A player's finder heading moved toward the target's relative heading
  // over the frame time (seconds); the new heading.
  static float stepFinderHeading(float heading, float relative, float frameSeconds);
  // The red arrow is drawn while the smoothed heading points 90 degrees or
  // more away from the truck's heading.
  static bool finderArrowIsRed(float heading);
  // The gap of the record's vehicle to the vehicle a place ahead (to the one
  // behind for the leader), or to the best lap in hot laps and one-driver races.
  float gapFor(const SOverlayVehicle& record) const;

  // ---- the dashboard gauges (640 x 480 layout; the caller sets the
  // resolution factor to the screen height / 480)
  void drawDash(const SOverlayView& view);
  void drawCluster(float x, float y, float size, float speed, float rpm, uint32_t colour);
  void drawSpeedDigits(float x, float y, float size, float speed, uint32_t colour);
  void drawRpmDigits(float x, float y, float size, float rpm, uint32_t colour);
  void drawGearGlyph(float x, float y, float size, int gear, uint32_t colour);
  void drawGlyph(int code, float x, float y, float size, uint32_t colour);
  void drawDriveIndicator(int mode, float x, float y, float halfSize, uint32_t colour);
  // The picture and needle table for a truck's redline.
  static const STachometer& tachometerFor(float redline);
  // Needle positions in half turns: speed (km/h with metric, else mph; held
  // to 0..170) and engine speed through the needle table (held to 0..11000).
  static float speedNeedle(float speed, int metric);
  static float rpmNeedle(const float* table, float rpm);
  // The colour of the engine-speed digits.
  static uint32_t rpmDigitColour(float rpm, float redline, uint32_t dashColour);
  // The glyph of a gear index (16 reverse, 18 neutral, 19.. first gear up, 17 else).
  static int gearGlyph(int gear);
  // The regions dimmed over the drive indicator for a drive mode; their count.
  static int dimmedRegions(int mode, float x, float y, float halfSize, SDimmedRegion regions[3]);
  // The hundreds, tens and units the speed digits show (the speed held to 0..170).
  static void speedDigits(float speed, int digits[3]);
  // The thousands, hundreds, tens and units the engine-speed digits show
  // (the engine speed held to 0..10000; at 10000 the thousands are 10).
  static void rpmDigits(float rpm, int digits[4]);
  // The speed shown (km/h with metric, else mph) of a speed in ft/s.
  static float displaySpeed(float feetPerSecond, int metric);
  const char* tachometerPicture() const { return tachometerName; }
  const float* needleTable() const { return needle; }

  // ---- rectangles
  // Fills x1..x2, y1..y2 with a 0xAARRGGBB colour at the depth (0 or less:
  // the next 2D depth); blended when the alpha is below 255.
  void drawRect(int x1, int y1, int x2, int y2, uint32_t colour, float depth);
  // A band across the top / bottom of the screen, h pixels high.
  void drawTopBand(int h, uint32_t colour);
  void drawBottomBand(int h, uint32_t colour);
  // Opacity at time t of something shown for p seconds that fades in and
  // out over f seconds (0..1).
  static float fadeAlpha(float t, float p, float f);

  // ---- text in the current colour, at the given opacity (0..1)
  void print(const char* text, int x, int y, float opacity);          // top-left at (x, y)
  void printRight(const char* text, int x, int y, float opacity);     // ending at x
  void printCentered(const char* text, int x, int y, float opacity);  // centred on x
  void drawText(const char* text, int x, int y, float opacity);       // centred on x, its middle at y
  int getTextWidth(const char* text) const;  // of the widest line
  int getLineHeight() const { return lineHeight; }
  int getCharWidth() const { return charWidth; }

  // ---- the text colour
  void setColor(int r, int g, int b) { red = r, green = g, blue = b; }
  void setBlack() { setColor(0, 0, 0); }
  void setWhite() { setColor(255, 255, 255); }
  void setRed() { setColor(255, 0, 0); }
  void setGreen() { setColor(0, 255, 0); }
  void setBlue() { setColor(0, 0, 255); }
  void setYellow() { setColor(255, 255, 0); }
  void setCyan() { setColor(0, 255, 255); }
  void setDisplayMode(int mode) { displayMode = mode; }

  // ---- full-screen panels (overlay_panels.cpp)
  // The starting grid in a band at the bottom of the screen, fading with
  // the grid clock (screens at least 640 wide).
  void drawStartingGrid();
  // The overall results of the race just run: the drivers in place order
  // with their times or scores, the teams' totals in team races, and the
  // best driver of each statistic.
  void drawOverallResults();
  // The heading of the individual-bests table.
  void drawIndividualBestsHeader();

  // ---- times (float seconds) into a buffer of at least kTimeTextSize
  // "MM:SS.mmm"; with signedTime a non-zero time gets "+" or "-" first.
  static void printTime(float seconds, char* buffer, int signedTime);
  // The same, written digit by digit; a field too narrow for its value
  // shows "!" characters.
  static void printTimeFast(float seconds, char* buffer, int signedTime);
  // Under a minute "<sign>S.mmm", else "<sign>S seconds" with at most 999;
  // the sign is a blank, or with signedTime "+" / "-" (a blank for 0).
  static void printSeconds(float seconds, char* buffer, int signedTime);

  // ---- the best driver of each statistic of the race's drivers
  // (overlay_bests.cpp): the driver's name and the value; the translated
  // "DNF" and 0 (the times) or -1 (the others) when no driver qualifies.
  // Ties keep the earlier driver.
  static void findBestTotalTime(char* name, int nameSize, float& value);
  static void findBestLapTime(char* name, int nameSize, float& value);
  static void findBestAverageLapTime(char* name, int nameSize, float& value);
  static void findLongestHangTime(char* name, int nameSize, float& value);
  static void findLongestJump(char* name, int nameSize, float& value);
  static void findTopSpeed(char* name, int nameSize, float& value);
  static void findBestAverageSpeed(char* name, int nameSize, float& value);
  static void findBrakeUsage(char* name, int nameSize, float& value);
  static void findThrottleUsage(char* name, int nameSize, float& value);
  static void findLapDistance(char* name, int nameSize, float& value);

  SOverlayVehicle vehicles[kOverlayVehicles] = {};
  int red = 255, green = 255, blue = 255;  // the text colour
  int lineHeight = 0;  // the in-race font's largest glyph height and width
  int charWidth = 0;
  int layoutX = 0;      // (screen width - 640) / 2, refreshed by every draw
  int displayMode = 1;  // 0..3
  float gridClock = 3.0f, gridClockTotal = 3.0f;
  SOverlayView views[kOverlayViews] = {};

  C3DModel* needleModel = nullptr;
  C3DModel* redArrow = nullptr;
  C3DModel* greenArrow = nullptr;

 private:
  static CBitFont* font();
  // The vehicle a view shows (local player 0 or 1; view 0 falls back to the first vehicle).
  static CVehicle* viewVehicle(int view);
  SOverlayVehicle* recordOf(const CVehicle* vehicle);
  void drawView(int view, CVehicle& vehicle);
  void drawViewParts(int view, CVehicle& vehicle);
  void drawTimingPanel(int view);
  void drawStartCountdown();
  void drawFinderArrow(int view, const CVehicle& vehicle);
  void drawNeedle(float px, float py, float scale, float angle);
  // One quad of the shared four-vertex block.
  void drawQuad(float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2, uint32_t colour);

  void* mVertices = nullptr;      // two blocks of 200 vertices
  void* mMoreVertices = nullptr;
  float finderHeading[kOverlayViews] = {};
  char tachometerName[16] = "t-7800.tif";
  float needle[12] = {};
};
extern COverlay gOverlay;

// Width characters of v's decimal digits, most significant first, after
// width - digits fill characters, and a NUL; width "!" characters when the
// digits do not fit (or v is negative). The buffer holds width + 1.
void formatDigits(char* buffer, int v, int width, char fill);
