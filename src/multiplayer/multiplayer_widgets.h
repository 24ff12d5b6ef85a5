// The widgets the multiplayer screens share: icon cells of the icon sheets
// and how they are drawn, the square icon button of the lobby panels, and the
// modal, scrollable popup menu through which every multiplayer question and
// choice list is asked (entries carry integer command values).
#pragma once

#include <cstdint>

#include "render/texture_cache.h"
#include "ui/popup.h"
#include "ui/widgets.h"
#include "ui/widgets_3d.h"

// One cell of a 256-texel icon texture and its drawn size.
struct SMultiIcon {
  float cellLeft = 0.0f, cellTop = 0.0f, cellRight = 0.0f, cellBottom = 0.0f;  // texels
  STextureRef* texture = nullptr;  // a cached texture (not owned)
  int32_t width = 0, height = 0;   // pixels
};

constexpr int kMultiIconLabelSize = 64;  // at most 63 characters

// An icon with a label (tool tip or button text; may be empty).
struct SMultiIconEntry : SMultiIcon {
  char label[kMultiIconLabelSize] = {};
};

// Stores the cell and the texture; the drawn size is the cell's size rounded
// to the nearest pixel (halves up).
void initIcon(SMultiIcon& icon, float cellLeft, float cellTop, float cellRight, float cellBottom,
              STextureRef* texture);
// initIcon, then the label (cut to 63 characters).
void initIconEntry(SMultiIconEntry& entry, float cellLeft, float cellTop, float cellRight, float cellBottom,
                   STextureRef* texture, const char* label);
// One sprite with its top-left corner at (x, y), tinted by the colour.
void drawIcon(const SMultiIcon& icon, int x, int y, uint32_t argb);

constexpr int kButton3DSize = 48;  // the icon buttons' size in pixels

// The textures the icon buttons draw with (cached by the multiplayer UI's set-up).
struct SButton3DTextures {
  STextureRef face;  // "button3.RAW"
  STextureRef glow;  // "lback.raw"
  STextureRef ring;  // "lfront.raw"
};
extern SButton3DTextures gButton3DTextures;

// A square button showing one labelled icon; highlighted it gets a glow and
// a ring that turns one radian per second. Its label is drawn by the owner.
class CButton3D : public CTextButton {
 public:
  CButton3D();
  void paint() override {}
  void draw() override;
  // Shows the entry's icon, takes its label as the button text and becomes visible.
  void setEntry(SMultiIconEntry* iconEntry);

  SMultiIconEntry* entry = nullptr;
  int32_t highlighted = 0;
  float ringAngle = 0.0f;  // radians
};

constexpr int kPopupMenuEntries = 1000;
constexpr int kPopupSeparator = -1;  // the value of a line that cannot be chosen
constexpr int kPopupCancelled = -2;  // the usual cancel value

// A modal list of up to 1000 text entries with command values. The owner
// clears it, sets the title (setText), adds entries, lays it out and shows
// it; then reads `result` on later frames: -1 still open, 0 or more the
// chosen value, another negative value cancelled.
class CPopupMenu3D : public CPopupThingy {
 public:
  CPopupMenu3D();
  ~CPopupMenu3D() override;
  void draw() override;
  void onMouse(const SMouseEvent& event) override;
  int onKey(const SKeyEvent& event) override;
  void onChildMessage(const SComponentMessage& message) override;

  using CPopupThingy::add;
  // Hides the menu and empties it: result -1, cancel value -2.
  void clear();
  // Appends an entry (white); its index, or 0 without a change when the menu is full.
  int add(const char* entryText, int entryValue);
  void setItemColor(int index, uint32_t argb);
  // Selects the entry (clamped into the list) and scrolls it into view.
  void select(int index);
  // Selects the next entry in the direction that is not a separator.
  void moveSelection(int step);
  // Sizes and places the menu inside its placement bounds.
  void layout();
  void setPlacement(int newLeft, int newTop, int newRight, int newBottom);
  // Only key events of device 0 are handled from now on.
  void setInputDevice();

  int getCount() const { return count; }
  const char* getEntryText(int index) const { return index >= 0 && index < count ? text[index] : ""; }
  int getEntryValue(int index) const { return index >= 0 && index < count ? value[index] : kPopupSeparator; }
  // The first entry shown and the number of rows shown.
  int firstVisible() const { return scrollBar.position; }
  int pageRows() const { return scrollBar.page; }

  int32_t count = 0;
  int32_t selection = -1;
  int32_t result = -1;
  int32_t cancelValue = kPopupCancelled;
  int32_t inputDevice = -1;
  int32_t left = 0, top = 0, right = 999999, bottom = 999999;
  int32_t padX = 0, padY = 0;
  char* text[kPopupMenuEntries] = {};
  int32_t value[kPopupMenuEntries] = {};
  uint32_t color[kPopupMenuEntries] = {};
  CScrollBar3D scrollBar;

 private:
  int rowAt(int localY) const;
};

// The main and small font heights of the current front end (0 without one).
int multiplayerFontHeight();
int multiplayerSmallFontHeight();
// The current screen size (the front end's size when no screen is set).
int multiplayerScreenWidth();
int multiplayerScreenHeight();
