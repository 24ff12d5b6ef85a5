// The editor toolkit: the program's small modal dialog kit, usable from any
// module at any time, also in the middle of a race. Each dialog opens a
// window on a stack of at most five, runs frames of its own (lend the frame,
// paint, take it back, flush the fonts, present) until it has an answer, and
// closes the window, putting the screen back as it was. Text is drawn in the
// editor font gEdFont, which must be set before the first dialog; drawing
// goes through the 3D front end's overlay primitives, so the kit works with
// every renderer.
//
// Without a display (no window system, or DUNECREST_MESSAGES=stderr) and
// without scripted input (setFrameHook), a dialog runs no loop: a box prints
// its text to standard error and every dialog takes its default answer (the
// one Enter would give at once), so that nothing waits for a player who is
// not there.
//
// Formatted texts are built in bounded buffers; a text from outside the
// program is only ever passed as an argument, never as the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "foundation/math/vector.h"

class CStrList;

// Roles of the colour scheme (ARGB colours, gEditorColours).
enum : int {
  kEdWindowFill,
  kEdBorder,
  kEdBorder2,
  kEdTitleText,
  kEdTitleBand,
  kEdMessageText,
  kEdWarningText,
  kEdErrorText,
  kEdInputSelection,
  kEdInputText,
  kEdInputCursor,
  kEdStatusText,
  kEdProgressText,
  kEdFileLabel,
  kEdFileLabelConfirmed,
  kEdProgressBack,
  kEdUnusedColour,
  kEdProgressOutline,
  kEdProgressInner,
  kEdAxisLabels,
  kEdPickItem,
  kEdPickDisabled,
  kEdPickCurrent,
  kEdPickChosen,
  kEdPickColumnLine,
  kEdScrollTrack,
  kEdScrollOutline,
  kEdBevelFace,
  kEdButtonText,
  kEdArrow,
  kEdBevelLight,
  kEdBevelDark,
  kEdColourCount
};

// Window flags.
enum : int {
  kEdNoBackground = 1,      // the window saves no copy of the screen under it
  kEdProgressTextLine = 2,  // progress window: a line for the caller's text
  kEdProgressAmounts = 4,   // progress window: amounts, rate and remaining time
};

// Mouse pointer types.
enum : int { kEdPointerCross = 0, kEdPointerIBeam = 1, kEdPointerDiagonal = 2 };

class CEditorTools {
 public:
  CEditorTools();
  // Pops every window still open and frees the clipboard copy.
  ~CEditorTools();
  CEditorTools(const CEditorTools&) = delete;
  CEditorTools& operator=(const CEditorTools&) = delete;

  // ---- windows
  // A window of that content size centred on the screen (at least as wide as its title).
  static void openWindow(int width, int height, const char* title, int flags);
  // Opens a window over the rectangle (x1, y1 exclusive), widened by the
  // margins and the title band; saves the screen under it (unless flags bit 0),
  // the clip window, the viewport and the projection. A sixth window is fatal.
  static void pushWindow(int x0, int y0, int x1, int y1, const char* title, int flags);
  // Puts the screen under the top window back and pops it.
  static void closeWindow();
  // Pops the top window, restoring viewport, clip window and projection (fatal with none).
  static void popWindow();
  // Copies the top window's saved screen back (fatal with none).
  static void paintWindowBackground();
  // Background, frame and title of the top window (fatal with none).
  static void paintWindow();
  // The line above rows of buttons at the bottom of the top window.
  static void paintButtonSeparator(int rows);
  // Windows open.
  static int windowCount();
  // The content area of the top window, inclusive (fatal with none).
  static void getContentArea(int* left, int* top, int* right, int* bottom);

  // ---- boxes
  // A modal box titled "Message", "Warning" or "Error" with the formatted
  // text; returns when a key is pressed or OK is clicked.
  static void messageBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void warningBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void errorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // The body of the three boxes.
  static void showMessageWindow(const char* title, const char* text, uint32_t colour);
  // A "Status" window drawn and presented once; it stays until the next frame.
  static void showStatus(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // showStatus with a title and colour and without formatting.
  static void showText(const char* title, const char* text, uint32_t colour);
  // The text at the top-left of the top window's content, presented at once.
  static void drawStatusLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // A window 4/5 of the screen wide and one line high.
  static void openTitleWindow(const char* title);
  // Buttons with the labels ('^' marks a hot key and is removed from the
  // list's labels), side by side or stacked, under the message: the index
  // chosen, or -1 (Escape, quitting, no labels).
  static int chooseButton(const char* message, CStrList* labels, int vertical);
  // "Yes" and "No": 1 for Yes, 0 otherwise.
  static int askYesNo(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // "Yes", "Yes to All", "No", "Cancel": 1, 2, 0, -1.
  static int askYesNoAllCancel(const char* format, ...) __attribute__((format(printf, 1, 2)));

  // ---- mouse pointer
  // Type 0 cross, 1 I-beam, 2 diagonal cross; sizes of 0 or less take defaults (fatal for other types).
  static void setMousePointerType(int type, int height, int width);
  // Draws the pointer at the mouse position, its colour changing every 1/18 s.
  static void drawPointer();
  static int getMousePointerType();

  // ---- clipboard
  // Puts text (null: empty) on the system clipboard and keeps a copy; the
  // length with the terminator, or 0 when no copy could be made.
  static int setClipboardText(const char* text);
  // The clipboard's text; the last copy when it holds none (empty before the first).
  static const char* getClipboardText();

  // ---- other
  // Texture acceleration of gEdFont; the race loop switches it.
  static void setAcceleration(int on);
  static int getAcceleration();
  // "Blocks: %d Total: %.1fk Max: %.1fk" of the used heap (or why not) into buffer.
  static void getHeapReport(char* buffer, size_t size);
  // Flushes the fonts and presents the frame.
  static void present();
  // A rectangle's border as dots in the 3D front end's current colour: a
  // position is lit when its count (from 1) mod 2 dash < dash.
  static void drawDottedRect(int x0, int y0, int x1, int y1, int dash);
  // 3D markers through the 3D front end.
  static void drawAxes(float length);
  static void drawAxesAt(const CVector& position, const CVector& angles, float length);
  static void drawLineToward(const CVector& from, const CVector& to, uint32_t colour);
  static void drawBoxCorners(const CVector& minimum, const CVector& maximum, float length, uint32_t colour);
  static void drawBox3D(const CVector& minimum, const CVector& maximum, uint32_t colour);
  // Corner i's colour: channel value high where bit k of i is set, low where not (red, green, blue).
  static void drawShadedBox3D(const CVector& minimum, const CVector& maximum, int low, int high, float opacity);
  static void drawMarker(int x, int y, int radius, uint32_t colour);
  static void drawMarker3D(const CVector& point, int radius, uint32_t colour);

  // ---- text input and prompts (1 when accepted, 0 when cancelled)
  // One line of text: with flags bit 0 the buffer's text is the initial
  // (selected) text; on accept the text (at most maxLength - 1 characters) is
  // copied into buffer, which holds maxLength bytes.
  static int inputString(const char* title, char* buffer, int maxLength, int flags, int hidden);
  static int promptString(const char* title, char* buffer, int maxLength, int flags);
  static int promptHidden(const char* title, char* buffer, int maxLength, int flags);
  // Numbers and vectors, asked again until the text is valid (and inside min..max when ranged).
  static int promptInt(const char* title, int* value, int ranged, int min, int max, int flags);
  static int promptFloat(const char* title, float* value, int ranged, float min, float max, int flags);
  static int promptDouble(const char* title, double* value, int ranged, double min, double max, int flags);
  static int promptVector(const char* title, CVector* vector, int flags);
  // A file name in folder: upper-cased, the default extension added when it
  // has none; it cannot name anything outside the folder (no separators, no
  // ".."). path holds pathSize bytes.
  static int promptFileName(const char* title, const char* folder, const char* defaultExtension, char* path,
                            size_t pathSize, int flags);

  // ---- file pickers and progress
  // One of the files matching pattern in folder (archives and disk); name
  // (nameSize bytes) receives its file name with extension. With flags bit 0
  // name is preselected.
  static int pickFile(const char* title, const char* folder, const char* pattern, char* name, size_t nameSize,
                      int flags);
  // Any file on disk, walking the folders from the working folder (or from
  // path's folder with flags bit 0); path (pathSize bytes) receives the full
  // path. The working folder is never changed.
  static int browseFile(const char* title, const char* pattern, char* path, size_t pathSize, int flags);
  // The progress window (close it with closeWindow).
  static void openPercentageWindow(const char* title, int flags);
  static void updatePercentageWindow(double done, double total, const char* text);
  // A size in bytes as "0", "512b", "1.5KB", "2.0MB" or "1.1GB".
  static void formatSize(double value, char* buffer, size_t size);

  // ---- tests
  // Called once a dialog frame, just before it is presented (which delivers
  // the input posted for the next frame). While set, dialogs run their loops
  // without a display. An empty function removes it.
  static void setFrameHook(std::function<void()> hook);
};

// The colour scheme (kEd... roles).
extern uint32_t gEditorColours[kEdColourCount];

// True when the grey (extended) key of that scan code was pressed, or its
// keypad key with Num Lock off; both key flags are read and cleared.
bool isNavKeyPressed(int scanCode);

// Copies text up to its first tab into out (outSize bytes) and returns the
// rest after the tab (null when there is none).
const char* splitAtTab(const char* text, char* out, size_t outSize);
