// Widgets drawn from packed bitmaps (gfx2d/packed_bitmap.h) in software:
// CPackedButton (a push or toggle button with seven faces, one per look),
// CPBGButton (a button that steps through up to five states, each drawn
// from a bitmap set), CPBGCheckBox (a check box drawn from one set) and
// CControlStrip (a row of controls on a packed background that folds away
// behind its own CPBGButton). Faces and sets are read from the folder "art":
// a file that is missing or damaged stops the program with the packed
// bitmap readers' message. Main thread only.
#pragma once

#include <cstdint>

#include "gfx2d/packed_bitmap.h"
#include "ui/component.h"
#include "ui/widgets.h"

// ---------------------------------------------------------------- CPackedButton

constexpr int kPackedButtonFaces = 7;
constexpr int kPackedButtonTextSize = 256;  // at most 255 characters

// The faces of a packed button, one per look.
enum : int32_t {
  kFaceNormal = 0,
  kFacePressed = 1,       // lit: the press flash, or held down with the pointer on it
  kFaceHover = 2,         // the pointer is over it
  kFaceFocused = 3,       // the input focus
  kFaceDisabled = 4,
  kFaceChecked = 5,       // a checked toggle
  kFaceCheckedHover = 6,  // a checked toggle with the pointer over it
};

class CPackedButton : public CInvisibleButton {
 public:
  CPackedButton();
  // The face of the current look at the button's place in its parent.
  void paint() override;

  // Reads face i from the PBM file name in "art" (remapped by the picture's
  // own palette file when remap is set); an empty or null name frees it.
  // Indices outside 0..6 are ignored.
  void setFace(int face, const char* name, int remap = 0);
  // The face, or null when it holds no picture.
  const CPackedBitmap* getFace(int face) const;
  // The look the button's state asks for: disabled, pressed, checked
  // (with hover), hover, focused, normal, in that order of precedence.
  int currentLook() const;
  // The face drawn for that look: the look's own, else the normal face (or null).
  const CPackedBitmap* currentFace() const;

  // The button's text (kept with it, not drawn: the faces carry the picture).
  void setLabel(const char* text);
  const char* getLabel() const { return label; }

  CPackedBitmap faces[kPackedButtonFaces];
  char label[kPackedButtonTextSize] = {};
};

// ---------------------------------------------------------------- CPBGButton

constexpr int kPBGButtonStates = 5;

class CPBGButton : public CComponent {
 public:
  CPBGButton();
  // Frame 0 of the current state's set, or frame 1 while pressed.
  void paint() override;
  // A button-down on it marks it pressed, any button-up clears that, and a
  // click on it steps the state (wrapping at the state count) and tells the
  // parent (this, kMsgActivated).
  void onMouse(const SMouseEvent& event) override;

  // Reads the set of a state from the PBG file name in "art" (one bitmap per
  // image); an empty or null name frees it. Loading a state beyond the state
  // count raises the count to include it.
  void setStateSet(int state, const char* name, int remap = 0);
  // The number of states, 1 to 5; a state index beyond it falls back to 0.
  void setStateCount(int n);
  int getStateCount() const { return stateCount; }
  // A state inside the count; others are ignored.
  void setState(int index);
  int getState() const { return state; }
  int isPressed() const { return pressed; }
  // The bitmap drawn now, or null.
  const CPackedBitmap* currentFrame() const;

  CPackedBitmapSet sets[kPBGButtonStates];
  int32_t stateCount = 1;
  int32_t state = 0;
  int32_t pressed = 0;
};

// ---------------------------------------------------------------- CPBGCheckBox

class CPBGCheckBox : public CComponent {
 public:
  CPBGCheckBox();
  // Frame 0 unchecked, frame 1 checked (frame 0 when the set has one frame).
  void paint() override;
  // A single click of any button on it flips the checked state and tells the
  // parent (this, kMsgActivated).
  void onMouse(const SMouseEvent& event) override;

  // Reads the frames from the PBG file name in "art"; an empty or null name frees them.
  void setFrames(const char* name, int remap = 0);
  void setChecked(int flag) { checked = flag ? 1 : 0; }
  int isChecked() const { return checked; }
  const CPackedBitmap* currentFrame() const;

  CPackedBitmapSet frames;
  int32_t checked = 0;
};

// ---------------------------------------------------------------- CControlStrip

class CControlStrip : public CContainer {
 public:
  CControlStrip();
  ~CControlStrip() override;

  // The width follows the layout; the height is kept.
  void setBounds(int x, int y, int width, int height) override;
  // The background, then the children.
  void paint() override;
  // Adds a control after the others (hidden while the strip is folded) and lays out again.
  void add(CComponent* child) override;
  void remove(CComponent* child) override;
  // The fold button's click folds or unfolds the strip; every message goes on to the parent.
  void onChildMessage(const SComponentMessage& message) override;

  // Reads the background from the PBM file name in "art"; an empty or null name frees it.
  void setBackground(const char* name, int remap = 0);
  void setStartOffset(int pixels);
  // Unfolded: the visible controls left to right after the start offset,
  // each centred on the strip's height, then the fold button; the strip is
  // as wide as that. Folded: the controls hidden, the fold button at the
  // start offset, the strip as wide as the offset and the button.
  void setExpanded(int flag);
  int isExpanded() const { return expanded; }
  void layout();
  CPBGButton& getFoldButton() { return foldButton; }

  CPackedBitmap background;
  CPBGButton foldButton;
  int32_t startOffset = 0;
  int32_t expanded = 1;

 private:
  // The controls the strip hid when it folded, shown again when it unfolds.
  CComponent* mFolded[kMaxContainerChildren] = {};
  int32_t mFoldedCount = 0;
};
