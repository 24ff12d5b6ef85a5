// The component framework: CComponent, the base of every widget and screen,
// and CContainer, a component holding up to 100 children. Each component is a
// drawing surface over its own rectangle of the screen; containers pass
// mouse events to all their children (each widget tests the event's target
// itself), keys to the focused child first, and child messages up to their
// parent. Keyboard focus moves with Tab, Shift+Tab and the arrow keys. The
// root of the tree and the input routing are in desktop.h. Main thread only.
#pragma once

#include <cstdint>

#include "ui/draw_surface.h"

class CComponent;
class CContainer;

// Forgets every reference into the component's branch (desktop.h).
void forgetComponent(CComponent* component, bool destroyed);

constexpr int kMaxContainerChildren = 100;

// Mouse event kinds (one bit each).
enum : int32_t {
  kMouseClick = 1,
  kMouseButtonDown = 2,
  kMouseButtonUp = 4,
  kMouseDrag = 8,
  kMouseEnter = 16,
  kMouseLeave = 32,
  kMouseMove = 64,
};
// Mouse buttons.
enum : int32_t { kMouseLeft = 1, kMouseMiddle = 2, kMouseRight = 4 };

struct SMouseEvent {
  CComponent* target;  // the component the event is meant for (may be null)
  int32_t kind;        // a kMouse kind bit
  int32_t clickCount;  // clicks: 1 single, 2 double, 3 and more; 0 otherwise
  int32_t x, y;        // pointer in the coordinates of the receiver's parent
  int32_t button;      // a kMouse button; 0 for enter, leave and move
  int32_t time;        // UI clock (desktop.h)
};

// Key event types.
enum : int32_t { kKeyDown = 1, kKeyUp = 2, kKeyChar = 3 };
// Modifier bits.
enum : int32_t {
  kModLeftAlt = 1,
  kModRightAlt = 2,
  kModLeftCtrl = 4,
  kModRightCtrl = 8,
  kModLeftShift = 16,
  kModRightShift = 32,
  kModNumLock = 64,
  kModCapsLock = 128,
  kModCtrl = kModLeftCtrl | kModRightCtrl,
  kModShift = kModLeftShift | kModRightShift,
};
// Scan codes the toolkit acts on.
enum : int32_t {
  kScanEsc = 1,
  kScanBackspace = 14,
  kScanTab = 15,
  kScanEnter = 28,
  kScanX = 45,
  kScanC = 46,
  kScanV = 47,
  kScanSpace = 57,
  kScanHome = 71,
  kScanUp = 72,
  kScanPageUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPageDown = 81,
  kScanInsert = 82,
  kScanDelete = 83,
};

struct SKeyEvent {
  int32_t type;       // kKeyDown, kKeyUp or kKeyChar
  int32_t code;       // scan code (low 8 bits) or character 1..255
  int32_t spare;      // 0 as built
  int32_t modifiers;  // kMod bits
};

// Child message codes.
enum : int32_t { kMsgActivated = 0, kMsgFocusGained = 1, kMsgFocusLost = 2, kMsgPositionChanged = 2 };

struct SComponentMessage {
  CComponent* sender;
  int32_t code;
};

void initComponentMessage(SComponentMessage& message, CComponent* sender, int code);
// Gives the sender's parent (when it has one) the message (sender, code).
void sendToParent(CComponent* sender, int code);
void initFocusMessage(SComponentMessage& message, CComponent* sender, int code);
void initMouseEvent(SMouseEvent& event, CComponent* target, int kind, int time, int button, int x, int y,
                    int clickCount);
// Clears the record and fills the modifiers from the keyboard state.
void initKeyEvent(SKeyEvent& event);

// Tests on mouse events (non-zero when true).
int isAnyButton(const SMouseEvent& e);
int isMouseMove(const SMouseEvent& e);
int isMouseEnter(const SMouseEvent& e);
int isMouseLeave(const SMouseEvent& e);
int isButtonDown(const SMouseEvent& e);
int isButtonUp(const SMouseEvent& e);
int isDrag(const SMouseEvent& e);
int isClick(const SMouseEvent& e);
int isDoubleClick(const SMouseEvent& e);
int isLeftButtonDown(const SMouseEvent& e);
int isLeftButtonUp(const SMouseEvent& e);
int isLeftDrag(const SMouseEvent& e);
int isLeftClick(const SMouseEvent& e);
int isLeftDoubleClick(const SMouseEvent& e);
int isRightButtonDown(const SMouseEvent& e);
int isRightButtonUp(const SMouseEvent& e);
int isRightDrag(const SMouseEvent& e);
int isRightClick(const SMouseEvent& e);
int isRightDoubleClick(const SMouseEvent& e);
int isMiddleButtonDown(const SMouseEvent& e);
int isMiddleButtonUp(const SMouseEvent& e);
int isMiddleDrag(const SMouseEvent& e);
int isMiddleClick(const SMouseEvent& e);
int isMiddleDoubleClick(const SMouseEvent& e);

class CComponent : public CDrawSurface {
 public:
  CComponent();
  // Gives modality back to the desktop when modal, leaves the parent.
  virtual ~CComponent();
  CComponent(const CComponent&) = delete;
  CComponent& operator=(const CComponent&) = delete;

  // ---- virtual operations (overridden by containers, widgets and screens)
  virtual CComponent* getFocusedComponent();      // the focused leaf below, or this
  virtual CComponent* componentAt(int x, int y);  // local point; null when not over it
  virtual void setBounds(int x, int y, int width, int height);
  virtual void paint();   // software drawing onto the surface
  virtual void draw();    // drawing through the 3D front end
  virtual void update();  // per-frame work
  virtual void onFocusChange(const SComponentMessage& message);
  virtual void onMouse(const SMouseEvent& event);
  virtual int onKey(const SKeyEvent& event);  // non-zero when handled
  virtual void dispatchMouseButton(const SMouseEvent& event);
  virtual void dispatchMouseMove(const SMouseEvent& event);
  virtual int dispatchKey(const SKeyEvent& event);
  virtual bool contains(const CComponent* component) const;  // this, or a descendant
  virtual void updateSurface();  // re-binds the surface to the parent's at (x, y)

  // ---- text ("" when none)
  const char* getText() const;
  void setText(const char* text);

  void setParent(CContainer* parent);
  CContainer* getParent() const { return parent; }
  bool isInside(int x, int y) const;  // a local point inside the rectangle
  void setPosition(int x, int y);
  void setSize(int width, int height);
  void setEnabled(int flag) { enabled = flag; }
  void setVisible(int flag) { visible = flag; }
  void setFocusable(int flag) { focusable = flag; }
  int isEnabled() const { return enabled; }
  int isVisible() const { return visible; }
  int isFocusable() const { return focusable; }
  int getX() const { return x; }
  int getY() const { return y; }
  int getWidth() const { return width; }
  int getHeight() const { return height; }
  void parentToLocal(int& px, int& py) const;
  void screenToLocal(int& sx, int& sy) const;
  void localToParent(int& lx, int& ly) const;
  void localToScreen(int& lx, int& ly) const;
  CComponent* componentAtScreen(int sx, int sy);
  void setToolTip(const char* text);
  // The focused child of its parent (or without a parent).
  bool isFocused() const;
  // The input focus (getFocusComponent, desktop.h).
  bool hasFocus() const;
  // Makes the component the input focus through the whole tree.
  void requestFocus();
  // Makes the component its parent's focused child.
  void setParentFocus();

  int32_t x = 0, y = 0;
  int32_t enabled = 1;
  int32_t visible = 1;
  int32_t focusable = 1;
  CContainer* parent = nullptr;
  char* text = nullptr;
};

// A pointer that names a component without owning it: it becomes null when
// that component (or a branch holding it) leaves the tree or is destroyed.
class CComponentRef {
 public:
  CComponentRef();
  explicit CComponentRef(CComponent* component);
  ~CComponentRef();
  CComponentRef(const CComponentRef&) = delete;
  CComponentRef& operator=(const CComponentRef&) = delete;
  CComponentRef& operator=(CComponent* component) {
    mTarget = component;
    return *this;
  }
  CComponent* get() const { return mTarget; }
  operator CComponent*() const { return mTarget; }
  CComponent* operator->() const { return mTarget; }

 private:
  friend void forgetComponent(CComponent* component, bool destroyed);
  CComponent* mTarget = nullptr;
  CComponentRef* mNext = nullptr;
  CComponentRef* mPrevious = nullptr;
};

class CContainer : public CComponent {
 public:
  CContainer();
  // Removes the children (it does not destroy them).
  ~CContainer() override;

  CComponent* getFocusedComponent() override;
  CComponent* componentAt(int x, int y) override;
  void setBounds(int x, int y, int width, int height) override;
  void paint() override;
  void draw() override;
  void update() override;
  void onFocusChange(const SComponentMessage& message) override;
  void onMouse(const SMouseEvent& event) override;
  int onKey(const SKeyEvent& event) override;  // Tab, Shift+Tab and arrows move the focus
  void dispatchMouseButton(const SMouseEvent& event) override;
  void dispatchMouseMove(const SMouseEvent& event) override;
  int dispatchKey(const SKeyEvent& event) override;
  bool contains(const CComponent* component) const override;
  void updateSurface() override;

  // Appends a child at the back (a fatal error past 100 children).
  virtual void add(CComponent* child);
  // Moves the container (kept on the screen with keepInside).
  virtual void moveTo(int x, int y);
  virtual void setFocus(CComponent* child);
  virtual CComponent* getFocus();
  virtual void setMinSize(int width, int height);
  virtual void setMaxSize(int width, int height);
  virtual void clearMaxSize();
  virtual void clearMinSize();
  // Passes the message to the parent.
  virtual void onChildMessage(const SComponentMessage& message);
  virtual void removeAt(int index);
  virtual void remove(CComponent* child);
  virtual void removeAll();
  virtual void focusNext();
  virtual void focusPrevious();
  // The nearest focusable child wholly beyond the focused one in the direction.
  virtual void focusNearest(int dx, int dy);

  void setChildrenVisible(int flag);
  void setChildrenEnabled(int flag);
  void bringToFront(CComponent* child);
  void setKeepInside(int flag) { keepInside = flag; }
  int getChildCount() const { return count; }
  CComponent* getChild(int index) const { return index >= 0 && index < count ? children[index] : nullptr; }
  int indexOf(const CComponent* child) const;

  CComponent* children[kMaxContainerChildren] = {};
  int32_t count = 0;
  CComponent* focus = nullptr;
  int32_t minWidth = 10, minHeight = 10;
  int32_t minIsDefault = 1;
  int32_t maxWidth = 0, maxHeight = 0;
  int32_t maxIsScreen = 1;
  int32_t keepInside = 0;
};
