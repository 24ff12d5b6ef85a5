// The widgets the game's menus draw through the 3D front end: a bevelled
// text button with a pulsing focus colour, a label that lights up while its
// component has the focus, a text field with an editing state (optionally
// multi-line with word wrap, and the virtual keyboard on machines without a
// keyboard), a bevelled scroll bar and a value slider. Each keeps the
// behaviour of its base (widgets.h); text goes through gBaseUI's text
// operations. Colours are 0xAARRGGBB.
#pragma once

#include <cstdint>

#include "ui/widgets.h"

class CTextButton3D : public CTextButton {
 public:
  void paint() override {}
  void draw() override;

  int32_t highlight = 0;  // drawn as a translucent panel with white text
};

class CComponentLabel3D : public CComponent {
 public:
  CComponentLabel3D();
  void draw() override;
  void setTarget(CComponent* component) { target = component; }

  CComponent* target = nullptr;  // the component whose focus lights the label (compared, never called)
};

class CTextField3D : public CTextField {
 public:
  ~CTextField3D() override;
  void paint() override {}
  void draw() override;
  void update() override;
  void onFocusChange(const SComponentMessage& message) override;
  void onMouse(const SMouseEvent& event) override;
  int onKey(const SKeyEvent& event) override;

  void setLineCount(int n) { lineCount = n; }
  void beginEditing();
  // A non-null text replaces the field's; editing stops and the virtual keyboard detaches.
  void endEditing(const char* text);

  // The wrapped lines of the text (multi-line layout): each line's start and end.
  struct SWrappedLine {
    int start, end;
  };
  int wrapLines(SWrappedLine* lines, int maxLines) const;

  int32_t forwardEnterEsc = 0;
  int32_t lineCount = 1;
  int32_t editing = 0;
  int32_t firstVisible = 0;
  int32_t lastVisible = 0;

 private:
  void drawSingleLine(int x, int y, int w, int h);
  void drawMultiLine(int x, int y, int w, int h);
  void drawFocusFrame(int x, int y, int w, int h);
};

class CScrollBar3D : public CScrollBar {
 public:
  void paint() override {}
  void draw() override;
};

constexpr int kSliderTextSize = 8;  // at most 7 characters

class CSlider3D : public CComponent {
 public:
  void paint() override {}
  void draw() override;
  void onMouse(const SMouseEvent& event) override;
  int onKey(const SKeyEvent& event) override;  // arrows step while selected; never handled

  void setValue(float v);
  void setFraction(float t);
  void setStep(float s) { step = s; }
  void increment() { setValue(value + step); }
  void decrement() { setValue(value - step); }
  void setValueText(const char* text);
  void setMinText(const char* text);
  void setMaxText(const char* text);
  void copyFrom(const CSlider3D& other);
  // The bar's ends on screen.
  void barEnds(int& start, int& end) const;

  float minimum = 0.0f;
  float maximum = 1.0f;
  float step = 0.05f;
  int32_t selected = 0;
  float value = 0.0f;
  char valueText[kSliderTextSize] = {};
  char minText[kSliderTextSize] = {};
  char maxText[kSliderTextSize] = {};
  int32_t labelWidth = 0;
  int32_t locked = 0;
};

// A bevelled box: light top and left edges (dark when pressed), the face in grey.
void drawBevelBox(int x0, int y0, int x1, int y1, int pressed);
