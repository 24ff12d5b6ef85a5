// The loading indicator: a full-screen loading picture with a progress bar
// along its lower edge, advanced once for each loading step, while a level
// loads. It also times the named steps and writes each step's duration and
// the total load time to the debug output. One global instance.
#pragma once

#include <cstdint>

constexpr int kLevelStepNameSize = 256;
constexpr int kLoadingPictureCount = 15;  // "loading1" .. "loading15" in the folder "art"

// The bar of a screen of width x height pixels (integer arithmetic): it
// covers x from left to left + width and y from top to top + height, the
// ends excluded; at 640 x 480 x 34..604, y 440..448.
struct SLevelBar {
  int left, top, fullWidth, height;
};
SLevelBar levelBarGeometry(int screenWidth, int screenHeight);

class CLevelIndicator {
 public:
  // Begins a sequence of total steps: no step done, bar colour 252, a
  // loading picture chosen at random, the clock started.
  void start(int total);
  // Advances one step (never beyond the total) and redraws; with a name,
  // closes the timing of the running step and opens the named one. Nothing
  // while no sequence runs.
  void step(const char* name);
  // Ends the sequence and logs the total load time.
  void end();
  // A sequence of one step drawn twice without a bar, for a new screen mode.
  void showOnce();
  void setBarColour(int colour) { barColour = colour; }

  int32_t stepsDone = 0;
  int32_t totalSteps = 0;
  int32_t barColour = 252;  // palette index of the bar in software drawing
  int32_t active = 0;
  int32_t startTicks = 0;
  int32_t lastStepTicks = 0;
  char lastStepName[kLevelStepNameSize] = {};
  char pictureName[16] = {};

 private:
  void draw(bool withBar);
};

extern CLevelIndicator gLevelIndicator;

// The tick count the indicator reads (18 x 65536 a second); tests script it,
// null restores the program's clock.
void setLevelIndicatorTickSource(int32_t (*source)());

// The source module the picture loaders' fatal report names: the setup
// screen's, which holds them.
inline constexpr char kMenuModule[] = "core/menu";

// Draws the picture "art\<name>.raw" (640 x 480 palette indices) with its
// palette "art\<name>.act" (768 bytes) over the whole screen, filtered
// bilinearly, in the screen's pixel format; the top and bottom two rows are
// cleared. 1 when drawn; 0, drawing nothing, when a file is missing, short
// or not a plain name. Memory that cannot be had for a file is fatal ("Out
// of memory").
int loadActRawPicture(const char* name);
// The square variant (nothing calls it): a size x size picture drawn
// unfiltered into a centred rectangle scale/640 of the screen wide and
// scale/480 high, with black edges.
int loadActRawPictureSized(const char* name, int size, int scale);
