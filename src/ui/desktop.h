// The root of the component tree (gDesktop), the modal component below which
// all input goes, the input focus, and the window-message hook that turns the
// window's key, character and mouse messages into key and mouse events and
// delivers them through the tree (enter, leave, move, drag, click and
// double-click detection). The UI clock stamps mouse events. Events are
// delivered from inside the window procedure, on the main thread.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "ui/component.h"

class CDesktop : public CContainer {
 public:
  CDesktop();
  ~CDesktop() override;
  // The children, the tooltip, then (with showPointer) the arrow pointer.
  void paint() override;
  // Covers the screen, hides the pointer and becomes the modal component.
  void fitScreen();

  int32_t showPointer = 0;
  int32_t inputEnabled = 1;  // while 0 the message hook ignores every message
};

extern CDesktop gDesktop;

// Registers the message hook and fits the desktop to the screen / shutdown's step.
void initDesktop();
void killDesktop();

// The modal component (fatal before initDesktop) / makes one modal (null: the desktop).
CComponent* getModalComponent();
void setModalComponent(CComponent* component);
// The focused leaf below the modal component, or the modal component itself.
CComponent* getFocusComponent();

// The window-message hook; always 0, so the window procedure goes on.
int desktopMessageHook(plat::WindowHandle window, uint32_t message, uintptr_t first, intptr_t second);
// The steps of the hook; slots are the pressed component of a button.
void sendMouseMoveEvents(int x, int y);
void sendButtonDownEvent(int x, int y, int button, CComponent** slot);
void sendButtonUpEvent(int x, int y, int button, CComponent** slot);
void sendClickEvent(int x, int y, int button, CComponent* component);

// The UI clock in clock units (1/1,179,648 s); backward steps are ignored.
int32_t getUIClock();
float ticksBetween(int32_t a, int32_t b);  // seconds from a to b
float secondsSince(int32_t a);

// What the hook remembers of the pointer: the component under it and the
// component each button (left, middle, right) went down on.
CComponent* getComponentUnderPointer();
CComponent* getPressedComponent(int button);

// Forgets every reference into the component's branch (the component left
// the tree); a destroyed modal component also hands modality back.
void forgetComponent(CComponent* component, bool destroyed);
