// Hover texts: a component may register a short text that the desktop shows
// in a small yellow box once the pointer has rested on it for half a second.
#pragma once

#include <cstdint>

class CBitFont;
class CComponent;
struct SMouseEvent;

constexpr int kMaxToolTips = 128;
constexpr int kToolTipTextSize = 32;  // at most 31 characters

class CToolTips {
 public:
  struct SEntry {
    CComponent* component;
    char text[kToolTipTextSize];
    float hoverTime;  // seconds
  };

  // Registers (or replaces) the component's text; dropped when 128 exist.
  void set(CComponent* component, const char* text);
  // Forgets the component's entry.
  void remove(CComponent* component);
  // Follows a move event: the entry of its target becomes the current one.
  void track(const SMouseEvent& event);
  // Draws the current tip in software once it has hovered long enough.
  void draw();
  void reset();  // no entries, nothing shown

  int getCount() const { return count; }
  const SEntry* find(const CComponent* component) const;
  const SEntry* getCurrent() const { return current >= 0 ? &entries[current] : nullptr; }

  CBitFont* font = nullptr;  // null: the 2D layer's built-in text
  float delay = 0.5f;        // hover seconds before a tip shows
  int32_t current = -1;      // entry index under the pointer, -1 none
  int32_t previous = -1;     // the current entry before the last move
  SEntry entries[kMaxToolTips] = {};
  int32_t count = 0;
  int32_t tipX = -1, tipY = -1;  // where the shown tip sits; -1 when not placed
};

extern CToolTips gToolTips;
