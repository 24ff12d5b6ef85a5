/*
 * Turns window messages into events on the component tree and remembers the pointer's state
 * between messages. The hook scales the pointer and picks a step; the step finds the component at
 * that point below the modal one, updates the remembered hover, press or click, and hands an event
 * to gDesktop for delivery. Handling an event can take components out of the tree, so what is
 * remembered sits in CComponentRef objects and the gPressed slots, which forgetComponent clears.
 * initDesktop has to come first, as it sets the modal component where the steps begin.
 */
#include "ui/desktop.h"

#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/input_state.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "ui/key_state.h"
#include "ui/tooltips.h"

CToolTips gToolTips;
CDesktop gDesktop;

namespace {

// Set to null before any constructor runs, so static references in any file can link themselves in
// whatever order they are built.
CComponentRef* gRefs = nullptr;  // every live reference, for forgetComponent

CComponent* gModal = nullptr;
CComponentRef gUnderPointer;
CComponent* gPressed[3];  // left, middle, right; cleared by forgetComponent
int gLastClickButton = -1;
CComponentRef gLastClickComponent;
int32_t gLastClickTime = 0;
int gClickCount = 0;

int32_t gClockSum = 0;
int32_t gClockReading = 0;

constexpr float kDoubleClickSeconds = 0.3f;

// Every button other than left and middle shares slot 2.
int slotOf(int button) { return button == kMouseLeft ? 0 : button == kMouseMiddle ? 1 : 2; }

// Coordinates are sent relative to the desktop's corner. Tooltips follow plain moves only, not
// enter or leave, and only after the event has been delivered.
void sendMove(CComponent* target, int kind, int x, int y) {
  SMouseEvent e;
  initMouseEvent(e, target, kind, getUIClock(), 0, x - gDesktop.x, y - gDesktop.y, 0);
  gDesktop.dispatchMouseMove(e);
  if (kind == kMouseMove) gToolTips.track(e);
}

void sendButton(CComponent* target, int kind, int button, int x, int y, int clicks) {
  SMouseEvent e;
  initMouseEvent(e, target, kind, getUIClock(), button, x - gDesktop.x, y - gDesktop.y, clicks);
  gDesktop.dispatchMouseButton(e);
}

}  // namespace

// ---------------------------------------------------------------- references

CComponentRef::CComponentRef() {
  mNext = gRefs;
  if (gRefs) gRefs->mPrevious = this;
  gRefs = this;
}

CComponentRef::CComponentRef(CComponent* component) : CComponentRef() { mTarget = component; }

CComponentRef::~CComponentRef() {
  // The head has no predecessor, so unlinking it moves gRefs instead.
  if (mPrevious) mPrevious->mNext = mNext;
  else if (gRefs == this) gRefs = mNext;
  if (mNext) mNext->mPrevious = mPrevious;
}

// References are nulled but stay linked, because a link belongs to its reference's constructor and
// destructor. A component that merely left the tree keeps its tooltip and modality; only
// destruction gives those up.
void forgetComponent(CComponent* component, bool destroyed) {
  if (!component) return;
  for (CComponentRef* r = gRefs; r; r = r->mNext)
    if (r->mTarget && component->contains(r->mTarget)) r->mTarget = nullptr;
  for (CComponent*& slot : gPressed)
    if (slot && component->contains(slot)) slot = nullptr;
  if (destroyed) {
    gToolTips.remove(component);
    // The desktop cannot fall back to itself, so modality becomes null and getModalComponent is
    // fatal until a component is made modal again.
    if (component == &gDesktop)
      gModal = nullptr;
    else if (gModal == component)
      gModal = &gDesktop;
  }
}

// ---------------------------------------------------------------- desktop

CDesktop::CDesktop() {}

CDesktop::~CDesktop() {
  if (gModal == this) gModal = nullptr;
}

void CDesktop::paint() {
  CContainer::paint();
  gToolTips.draw();
  if (!showPointer) return;
  // The arrow pointer, column by column from its tip.
  static const struct {
    // Offsets from the tip, with both rows included: with the pointer at (100, 50) the first entry
    // fills column 100 from row 50 to 61. Columns 5 and 6 appear twice because a gap parts the
    // head from the tail.
    int column, top, bottom;
  } kSegments[] = {{0, 0, 11}, {1, 1, 10}, {2, 2, 9},  {3, 3, 10}, {4, 4, 12}, {5, 5, 7},
                   {5, 10, 14}, {6, 6, 7}, {6, 12, 14}, {7, 7, 7}};
  CDrawSurface screen;
  CDrawSurface::setColor(255, 255, 0);
  for (const auto& s : kSegments) screen.drawVLine(gMouseX + s.column, gMouseY + s.top, gMouseY + s.bottom);
}

void CDesktop::fitScreen() {
  showPointer = 0;
  width = gScreenWidth;
  height = gScreenHeight;
  updateSurface();
  gModal = this;
}

void initDesktop() {
  addWindowsMessageHook(desktopMessageHook);
  gDesktop.fitScreen();
}

void killDesktop() {}

CComponent* getModalComponent() {
  if (!gModal) FATAL_ERROR("getModalComponent - no component modal!");
  return gModal;
}

void setModalComponent(CComponent* component) { gModal = component ? component : &gDesktop; }

CComponent* getFocusComponent() { return getModalComponent()->getFocusedComponent(); }

CComponent* getComponentUnderPointer() { return gUnderPointer; }

CComponent* getPressedComponent(int button) { return gPressed[slotOf(button)]; }

// ---------------------------------------------------------------- clock

int32_t getUIClock() {
  const int32_t now = getTicks();
  const int32_t step = int32_t(uint32_t(now) - uint32_t(gClockReading));
  // A backward step adds nothing but still becomes the base of the next one: after a reading of
  // 160, readings of 150 and 170 add 0 and 20.
  if (step > 0) gClockSum = int32_t(uint32_t(gClockSum) + uint32_t(step));
  gClockReading = now;
  return gClockSum;
}

// The clock wraps at 2^32 units (every 60 minutes or so); the difference is
// taken in the same 32 bits, so readings on both sides of the wrap still give
// the short time between them.
float ticksBetween(int32_t a, int32_t b) {
  return float(int32_t(uint32_t(b) - uint32_t(a))) / float(kTicksPerSecond);
}

float secondsSince(int32_t a) { return ticksBetween(a, getUIClock()); }

// ---------------------------------------------------------------- mouse steps

void sendMouseMoveEvents(int x, int y) {
  CComponent* r = getModalComponent()->componentAtScreen(x, y);
  // Leave goes out before enter, and the reference changes only after both, so a handler asking
  // for the component under the pointer still gets the old one.
  if (r != gUnderPointer.get()) {
    if (CComponent* old = gUnderPointer) sendMove(old, kMouseLeave, x, y);
    sendMove(r, kMouseEnter, x, y);
    gUnderPointer = r;
  }
  sendMove(r, kMouseMove, x, y);
  static const int kButtons[3] = {kMouseLeft, kMouseMiddle, kMouseRight};
  for (int b : kButtons) {
    // Drags go to the component the button went down on, wherever the pointer is now. The slot is
    // read afresh for each button, since an earlier handler may have cleared it.
    CComponent* pressed = gPressed[slotOf(b)];
    if (pressed && pressed->enabled) sendButton(pressed, kMouseDrag, b, x, y, 0);
  }
}

// The slot is filled before the event is sent, so the handler can already query the pressed
// component, and forgetComponent can clear the slot if the handler removes it. A press on nothing
// or on a disabled component sends no event.
void sendButtonDownEvent(int x, int y, int button, CComponent** slot) {
  CComponent* q = getModalComponent()->componentAtScreen(x, y);
  if (!q || !q->enabled) return;
  *slot = q;
  sendButton(q, kMouseButtonDown, button, x, y, 0);
}

// Without a remembered press nothing is sent. The event goes to the component now under the
// pointer, and a click follows only when that is also the pressed one.
void sendButtonUpEvent(int x, int y, int button, CComponent** slot) {
  if (!*slot) return;
  CComponent* q = getModalComponent()->componentAtScreen(x, y);
  if (!q || !q->enabled) return;
  sendButton(q, kMouseButtonUp, button, x, y, 0);
  // The button-up may have taken the pressed component out of the tree.
  if (*slot && q == *slot) sendClickEvent(x, y, button, q);
  *slot = nullptr;
}

void sendClickEvent(int x, int y, int button, CComponent* component) {
  if (!component || !component->enabled) return;
  const int32_t now = getUIClock();
  // Each click is measured from the one before it: clicks at 0, 0.2 and 0.4 s count 1, 2 and 3,
  // and one at 0.8 s starts again at 1.
  const float since = ticksBetween(gLastClickTime, now);
  if (button == gLastClickButton && component == gLastClickComponent.get() && since >= 0.0f &&
      since <= kDoubleClickSeconds)
    ++gClickCount;
  else
    gClickCount = 1;
  // Stored before sending, so that if the handler removes the component, forgetComponent also
  // clears this reference.
  gLastClickButton = button;
  gLastClickComponent = component;
  gLastClickTime = now;
  sendButton(component, kMouseClick, button, x, y, gClickCount);
}

// ---------------------------------------------------------------- the hook

namespace {

bool isKeypadCode(int key) {
  switch (key) {
    case 71: case 72: case 73: case 75: case 77: case 79: case 80: case 81: case 82: case 83: return true;
    default: return false;
  }
}

void routeKey(int type, intptr_t second) {
  // Bits 16 to 24 hold the scan code with the extended-key flag on top, so extended keys come out
  // at 256 or more and pass the keypad test below. The event drops the flag: 0x148 is sent as
  // 0x48.
  const int key = int((uint64_t(second) >> 16) & 0x1FF);
  SKeyEvent e;
  initKeyEvent(e);
  e.type = type;
  // With Num Lock on, the keypad's digit keys speak through their character message.
  if ((e.modifiers & kModNumLock) && key < 256 && isKeypadCode(key)) return;
  e.code = key & 0xFF;
  gDesktop.dispatchKey(e);
}

void buttonStep(void (*step)(int, int, int, CComponent**), int x, int y, int button) {
  step(x, y, button, &gPressed[slotOf(button)]);
}

}  // namespace

int desktopMessageHook(plat::WindowHandle, uint32_t message, uintptr_t first, intptr_t second) {
  if (!gDesktop.inputEnabled) return 0;
  int mx = int(uint32_t(second) & 0xFFFF), my = int((uint32_t(second) >> 16) & 0xFFFF);
  // A front end drawn at 640 x 480 and scaled to the screen takes the pointer in its own coordinates.
  const float scale = CMini3D::resolutionFactor;
  // A factor of 2 turns (1280, 960) into (640, 480); a factor of 0 or below is skipped, as it
  // cannot divide.
  if (scale > 0.0f && scale != 1.0f) {
    mx = int(float(mx) / scale);
    my = int(float(my) / scale);
  }
  switch (message) {
    case plat::kMsgKeyDown:
    case plat::kMsgSysKeyDown:
      // Presses and characters need the application active. Releases go through regardless, so a
      // press begun earlier can still end.
      if (gAppActive != 0) routeKey(kKeyDown, second);
      break;
    case plat::kMsgKeyUp:
    case plat::kMsgSysKeyUp:
      routeKey(kKeyUp, second);
      break;
    case plat::kMsgChar:
      if (gAppActive != 0 && (first & 0xFF)) {
        SKeyEvent e;
        initKeyEvent(e);
        e.type = kKeyChar;
        e.code = int(first & 0xFF);
        gDesktop.dispatchKey(e);
      }
      break;
    case plat::kMsgMouseMove: sendMouseMoveEvents(mx, my); break;
    case plat::kMsgLButtonDown:
      if (gAppActive != 0) buttonStep(sendButtonDownEvent, mx, my, kMouseLeft);
      break;
    case plat::kMsgRButtonDown:
      if (gAppActive != 0) buttonStep(sendButtonDownEvent, mx, my, kMouseRight);
      break;
    case plat::kMsgMButtonDown:
      if (gAppActive != 0) buttonStep(sendButtonDownEvent, mx, my, kMouseMiddle);
      break;
    case plat::kMsgLButtonUp: buttonStep(sendButtonUpEvent, mx, my, kMouseLeft); break;
    case plat::kMsgRButtonUp: buttonStep(sendButtonUpEvent, mx, my, kMouseRight); break;
    case plat::kMsgMButtonUp: buttonStep(sendButtonUpEvent, mx, my, kMouseMiddle); break;
    default: break;
  }
  return 0;
}
