/*
 * Keeps a table of texts keyed by component and shows the one under the pointer. track notes which
 * entry the latest mouse event hit, and draw, which must run once per frame, adds up that entry's
 * hover time and paints the box after the delay. Both share current and previous: the time runs
 * while they are equal and restarts when they differ.
 */
#include "ui/tooltips.h"

#include <cstring>

#include "foundation/system/clock.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "ui/component.h"
#include "ui/desktop.h"
#include "ui/draw_surface.h"

void CToolTips::reset() {
  count = 0;
  current = previous = -1;
  tipX = tipY = -1;
}

const CToolTips::SEntry* CToolTips::find(const CComponent* component) const {
  for (int i = 0; i < count; ++i)
    if (entries[i].component == component) return &entries[i];
  return nullptr;
}

void CToolTips::set(CComponent* component, const char* text) {
  if (count >= kMaxToolTips) return;
  int index = -1;
  for (int i = 0; i < count; ++i)
    if (entries[i].component == component) index = i;
  if (index < 0) {
    index = count++;
    entries[index].component = component;
    // A new entry starts its hover time at zero; replacing a text leaves the time running.
    entries[index].hoverTime = 0.0f;
  }
  copyText(entries[index].text, sizeof entries[index].text, text ? text : "");
}

void CToolTips::remove(CComponent* component) {
  int index = -1;
  for (int i = 0; i < count; ++i)
    if (entries[i].component == component) index = i;
  if (index < 0) return;
  for (int i = index; i + 1 < count; ++i) entries[i] = entries[i + 1];
  --count;
  // The current and previous entries keep naming the same components.
  const auto follow = [index](int32_t& entry) {
    if (entry == index) entry = -1;
    else if (entry > index) --entry;
  };
  follow(current);
  follow(previous);
}

void CToolTips::track(const SMouseEvent& event) {
  previous = current;
  current = -1;
  for (int i = 0; i < count; ++i)
    if (entries[i].component == event.target) current = i;
}

void CToolTips::draw() {
  if (current < 0) return;
  SEntry& entry = entries[current];
  if (current == previous) {
    entry.hoverTime += frameSeconds();
  } else {
    entry.hoverTime = 0.0f;
    // Dropping the position makes the next tip be placed afresh at the pointer.
    tipX = tipY = -1;
  }
  if (entry.hoverTime <= delay || !entry.text[0]) return;
  // Placed once, so the box stays put while the pointer moves within the component.
  if (tipX < 0 && tipY < 0) {
    tipX = gMouseX;
    tipY = gMouseY + 12;
  }
  CBitFont* saved = CDrawSurface::getFont();
  CDrawSurface::setFont(font);
  const int w = CDrawSurface::getTextWidth(entry.text) + 6;
  const int h = CDrawSurface::getFontHeight() + 6;
  // Pushes the box back inside: on an 800-wide desktop a 100-wide box at 750 moves to 699.
  if (tipX + w >= gDesktop.width - 1) tipX = gDesktop.width - w - 1;
  if (tipY + h >= gDesktop.height - 1) tipY = gDesktop.height - h - 1;
  CDrawSurface box(tipX, tipY, w, h, nullptr);
  CDrawSurface::setColor(255, 255, 225);
  box.fill();
  CDrawSurface::setColor(0, 0, 0);
  box.drawFrame();
  box.printCenteredLine(entry.text, 4);
  // The font is shared by the drawing surfaces, so the caller's one is put back.
  CDrawSurface::setFont(saved);
}
