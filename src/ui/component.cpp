/*
 * Runs a tree of screen rectangles in which containers lay out their children, draw them and route
 * input to them. The child list doubles as stacking order: index 0 is in front, so hit tests walk
 * it upwards while painting and updating walk it downwards. Mouse events are shifted into the
 * container's coordinates on the way down, keys stop at the first taker, and child messages climb
 * the parent links. A component whose parent is null or itself counts as a root. Geometry changes
 * must end in updateSurface, which re-binds the surfaces of the whole branch.
 */
#include "ui/component.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/system/fatal_error.h"
#include "render/screen.h"
#include "ui/desktop.h"
#include "ui/key_state.h"
#include "ui/tooltips.h"

// ---------------------------------------------------------------- event records

void initComponentMessage(SComponentMessage& message, CComponent* sender, int code) {
  message.sender = sender;
  message.code = code;
}

// Does nothing for a null sender or a root. The self-parent test matters because a root's message
// would otherwise come back to the root itself.
void sendToParent(CComponent* sender, int code) {
  CContainer* parent = sender ? sender->getParent() : nullptr;
  if (!parent || parent == static_cast<CComponent*>(sender)) return;
  SComponentMessage message;
  initComponentMessage(message, sender, code);
  parent->onChildMessage(message);
}

// In setFocus the sender is the container whose focus changes, not the child that gains or loses
// it.
void initFocusMessage(SComponentMessage& message, CComponent* sender, int code) {
  initComponentMessage(message, sender, code);
}

void initMouseEvent(SMouseEvent& event, CComponent* target, int kind, int time, int button, int x, int y,
                    int clickCount) {
  event.target = target;
  event.kind = kind;
  event.clickCount = clickCount;
  event.x = x;
  event.y = y;
  event.button = button;
  event.time = time;
}

// Type and code stay 0 for the caller to fill in. Left and right keys set separate bits, so
// holding both Shift keys gives 16 | 32 = 48, and a test against kModShift accepts either.
void initKeyEvent(SKeyEvent& event) {
  event = SKeyEvent{0, 0, 0, 0};
  static const struct {
    int code;
    int bit;
  } kModifiers[] = {{56, kModLeftAlt},    {312, kModRightAlt},   {29, kModLeftCtrl},
                    {285, kModRightCtrl}, {42, kModLeftShift},   {54, kModRightShift}};
  for (const auto& m : kModifiers)
    if (gKey->isDown(m.code)) event.modifiers |= m.bit;
  if (gKey->isNumLockOn()) event.modifiers |= kModNumLock;
  if (gKey->isCapsLockOn()) event.modifiers |= kModCapsLock;
}

namespace {

// Compares whole values rather than bits: a combined value such as 3 (left and middle) counts as
// no button.
int anyButton(int button) { return button == kMouseLeft || button == kMouseMiddle || button == kMouseRight; }
int kindAndButton(const SMouseEvent& e, int kind, int button) { return (e.kind & kind) && e.button == button; }
// The click count must match exactly, so a third quick click (count 3) is neither a single nor a
// double click.
int clickOf(const SMouseEvent& e, int button, int count) {
  return (e.kind & kMouseClick) && e.clickCount == count && e.button == button;
}

}  // namespace

int isAnyButton(const SMouseEvent& e) { return anyButton(e.button); }
int isMouseMove(const SMouseEvent& e) { return (e.kind & kMouseMove) != 0; }
int isMouseEnter(const SMouseEvent& e) { return (e.kind & kMouseEnter) != 0; }
int isMouseLeave(const SMouseEvent& e) { return (e.kind & kMouseLeave) != 0; }
int isButtonDown(const SMouseEvent& e) { return (e.kind & kMouseButtonDown) && anyButton(e.button); }
int isButtonUp(const SMouseEvent& e) { return (e.kind & kMouseButtonUp) && anyButton(e.button); }
int isDrag(const SMouseEvent& e) { return (e.kind & kMouseDrag) && anyButton(e.button); }
int isClick(const SMouseEvent& e) { return (e.kind & kMouseClick) && e.clickCount == 1 && anyButton(e.button); }
int isDoubleClick(const SMouseEvent& e) {
  return (e.kind & kMouseClick) && e.clickCount == 2 && anyButton(e.button);
}
int isLeftButtonDown(const SMouseEvent& e) { return kindAndButton(e, kMouseButtonDown, kMouseLeft); }
int isLeftButtonUp(const SMouseEvent& e) { return kindAndButton(e, kMouseButtonUp, kMouseLeft); }
int isLeftDrag(const SMouseEvent& e) { return kindAndButton(e, kMouseDrag, kMouseLeft); }
int isLeftClick(const SMouseEvent& e) { return clickOf(e, kMouseLeft, 1); }
int isLeftDoubleClick(const SMouseEvent& e) { return clickOf(e, kMouseLeft, 2); }
int isRightButtonDown(const SMouseEvent& e) { return kindAndButton(e, kMouseButtonDown, kMouseRight); }
int isRightButtonUp(const SMouseEvent& e) { return kindAndButton(e, kMouseButtonUp, kMouseRight); }
int isRightDrag(const SMouseEvent& e) { return kindAndButton(e, kMouseDrag, kMouseRight); }
int isRightClick(const SMouseEvent& e) { return clickOf(e, kMouseRight, 1); }
int isRightDoubleClick(const SMouseEvent& e) { return clickOf(e, kMouseRight, 2); }
int isMiddleButtonDown(const SMouseEvent& e) { return kindAndButton(e, kMouseButtonDown, kMouseMiddle); }
int isMiddleButtonUp(const SMouseEvent& e) { return kindAndButton(e, kMouseButtonUp, kMouseMiddle); }
int isMiddleDrag(const SMouseEvent& e) { return kindAndButton(e, kMouseDrag, kMouseMiddle); }
int isMiddleClick(const SMouseEvent& e) { return clickOf(e, kMouseMiddle, 1); }
int isMiddleDoubleClick(const SMouseEvent& e) { return clickOf(e, kMouseMiddle, 2); }

// ---------------------------------------------------------------- CComponent

CComponent::CComponent() : CDrawSurface(0, 0, 0, 0, nullptr) {}

// Leaving the parent comes first, while the parent link is still set. By now the derived parts are
// gone, so virtual calls on this object reach the CComponent versions.
CComponent::~CComponent() {
  if (parent && parent != this) parent->remove(this);
  // Nothing of the desktop, the tooltips or a popup may name the component
  // once it is gone; a modal component hands modality back.
  forgetComponent(this, true);
  // Matches the realloc in setText; the buffer belongs to the component.
  std::free(text);
  text = nullptr;
}

CComponent* CComponent::getFocusedComponent() { return this; }

// The right and bottom edges are exclusive: a width of 10 covers 0 to 9. A disabled component is
// still found, a hidden one is not.
CComponent* CComponent::componentAt(int px, int py) {
  if (visible && px >= 0 && px < width && py >= 0 && py < height) return this;
  return nullptr;
}

void CComponent::setBounds(int nx, int ny, int w, int h) {
  x = nx;
  y = ny;
  width = w;
  height = h;
  updateSurface();
}

void CComponent::paint() {}
void CComponent::draw() {}
void CComponent::update() {}
void CComponent::onFocusChange(const SComponentMessage&) {}
void CComponent::onMouse(const SMouseEvent&) {}
int CComponent::onKey(const SKeyEvent&) { return 0; }

// There is no hit test here; the event arrives wherever the pointer is, with coordinates relative
// to the parent.
void CComponent::dispatchMouseButton(const SMouseEvent& event) {
  if (enabled && visible) onMouse(event);
}

void CComponent::dispatchMouseMove(const SMouseEvent& event) {
  if (enabled && visible) onMouse(event);
}

int CComponent::dispatchKey(const SKeyEvent& event) {
  if (enabled && visible) return onKey(event);
  // Zero tells the container that the key was not taken, so it goes on to offer it to others.
  return 0;
}

bool CComponent::contains(const CComponent* component) const { return component == this; }

void CComponent::updateSurface() {
  // A self-parented root is bound without a parent, as its surface cannot be derived from itself.
  const CContainer* p = parent != this ? parent : nullptr;
  init(x, y, width, height, p);
}

const char* CComponent::getText() const { return text ? text : ""; }

// Null and "" both free the buffer, so a stored text is never empty and getText supplies the ""
// for the null pointer.
void CComponent::setText(const char* newText) {
  if (!newText || !*newText) {
    std::free(text);
    text = nullptr;
    return;
  }
  const size_t size = std::strlen(newText) + 1;
  char* grown = static_cast<char*>(std::realloc(text, size));
  if (!grown) FATAL_ERROR("Out of memory");
  text = grown;
  std::memcpy(text, newText, size);
}

// Sets only the child's side of the link; CContainer::add also enters the child in the list.
void CComponent::setParent(CContainer* newParent) {
  parent = newParent;
  updateSurface();
}

bool CComponent::isInside(int px, int py) const { return px >= 0 && px < width && py >= 0 && py < height; }

void CComponent::setPosition(int nx, int ny) { setBounds(nx, ny, width, height); }

void CComponent::setSize(int w, int h) { setBounds(x, y, w, h); }

void CComponent::parentToLocal(int& px, int& py) const {
  px -= x;
  py -= y;
}

// Uses the surface's origin instead of adding up x and y along the parents, so it is right only
// after updateSurface has run for the current position.
void CComponent::screenToLocal(int& sx, int& sy) const {
  sx -= originX;
  sy -= originY;
}

void CComponent::localToParent(int& lx, int& ly) const {
  lx += x;
  ly += y;
}

void CComponent::localToScreen(int& lx, int& ly) const {
  lx += originX;
  ly += originY;
}

CComponent* CComponent::componentAtScreen(int sx, int sy) {
  screenToLocal(sx, sy);
  return componentAt(sx, sy);
}

void CComponent::setToolTip(const char* tip) { gToolTips.set(this, tip); }

// Looks one level up only: a component can be the focused child of a container that is not focused
// itself. hasFocus asks about the whole tree.
bool CComponent::isFocused() const {
  if (!parent || parent == this) return true;
  return parent->getFocus() == this;
}

bool CComponent::hasFocus() const { return getFocusComponent() == this; }

void CComponent::requestFocus() {
  if (!parent || parent == this) return;
  // From the topmost ancestor down, each one becomes its parent's focused
  // child. A chain that comes back on itself (a container added into its
  // own child) is walked once round.
  std::vector<CComponent*> chain;
  // The root itself is not collected, having no parent to set its focus in.
  for (CComponent* c = this; c->parent && c->parent != c; c = c->parent) {
    if (std::find(chain.begin(), chain.end(), c) != chain.end()) break;
    chain.push_back(c);
  }
  // For root > A > B > this the chain holds this, B, A; walked backwards it focuses A in the root,
  // B in A and then this in B.
  for (auto c = chain.rbegin(); c != chain.rend(); ++c) (*c)->parent->setFocus(*c);
}

void CComponent::setParentFocus() {
  if (parent && parent != this) parent->setFocus(this);
}

// ---------------------------------------------------------------- CContainer

CContainer::CContainer() {
  maxWidth = gScreenWidth;
  maxHeight = gScreenHeight;
}

// The children outlive the container with a null parent, so whoever owns them must still destroy
// them.
CContainer::~CContainer() { removeAll(); }

// Follows the focus links down to the last one set; a container without a focused child answers
// with itself.
CComponent* CContainer::getFocusedComponent() {
  if (focus) return focus->getFocusedComponent();
  return this;
}

// Children are clipped to the container, since a point outside it never reaches them. Where
// children overlap, the lowest index wins.
CComponent* CContainer::componentAt(int px, int py) {
  if (CComponent::componentAt(px, py) != this) return nullptr;
  for (int i = 0; i < count; ++i) {
    CComponent* c = children[i];
    if (CComponent* hit = c->componentAt(px - c->x, py - c->y)) return hit;
  }
  return this;
}

// The minimum is applied before the maximum, so the maximum wins when they conflict.
void CContainer::setBounds(int nx, int ny, int w, int h) {
  const int minW = minIsDefault ? 10 : minWidth, minH = minIsDefault ? 10 : minHeight;
  if (w < minW) w = minW;
  if (h < minH) h = minH;
  // An explicit maximum is exclusive: maxWidth 200 allows at most 199. The screen default allows
  // the full screen width.
  const int maxW = maxIsScreen ? gScreenWidth : maxWidth - 1;
  const int maxH = maxIsScreen ? gScreenHeight : maxHeight - 1;
  if (w > maxW) w = maxW;
  if (h > maxH) h = maxH;
  // Crops the rectangle instead of moving it: nx = -20 with w = 100 gives right = 80, then nx = 0
  // and w = 80. As this follows the limits, the result may be smaller than the minimum.
  if (keepInside) {
    int right = nx + w, bottom = ny + h;
    if (parent && parent != this) {
      if (right > parent->width) right = parent->width;
      if (bottom > parent->height) bottom = parent->height;
    }
    if (nx < 0) nx = 0;
    if (ny < 0) ny = 0;
    w = right - nx;
    h = bottom - ny;
  }
  CComponent::setBounds(nx, ny, w, h);
}

void CContainer::paint() {
  // Back to front, so that child 0 is painted last and lies on top.
  for (int i = count - 1; i >= 0; --i)
    if (children[i]->visible) children[i]->paint();
}

void CContainer::draw() {
  // The index is checked again because a child's draw may shorten the list during the walk.
  for (int i = count - 1; i >= 0; --i)
    if (i < count && children[i]->visible) children[i]->draw();
}

void CContainer::update() {
  // A child's update may take children out of the list; the walk re-reads the count.
  for (int i = count - 1; i >= 0; --i)
    if (i < count && children[i]->enabled) children[i]->update();
}

// Hands the message down to the focused leaf, so a widget deep in the branch learns that an outer
// container's focus changed.
void CContainer::onFocusChange(const SComponentMessage& message) {
  if (focus) focus->onFocusChange(message);
}

void CContainer::onMouse(const SMouseEvent&) {}

// Runs only after the children have declined the key, as dispatchKey calls it last. A navigation
// key counts as handled even when the focus finds nowhere to go.
int CContainer::onKey(const SKeyEvent& event) {
  if (event.type != kKeyDown) return 0;
  if (event.modifiers & kModCtrl) return 0;
  if (event.modifiers & kModShift) {
    if (event.code != kScanTab) return 0;
    focusPrevious();
    return 1;
  }
  switch (event.code) {
    case kScanTab: focusNext(); return 1;
    case kScanLeft: focusNearest(-1, 0); return 1;
    case kScanRight: focusNearest(1, 0); return 1;
    case kScanUp: focusNearest(0, -1); return 1;
    case kScanDown: focusNearest(0, 1); return 1;
    default: return 0;
  }
}

void CContainer::dispatchMouseButton(const SMouseEvent& event) {
  if (!enabled || !visible) return;
  // The children get a shifted copy because they expect coordinates relative to this container;
  // onMouse below takes the unshifted event, relative to this container's own parent.
  SMouseEvent local = event;
  local.x -= x;
  local.y -= y;
  for (int i = 0; i < count; ++i) children[i]->dispatchMouseButton(local);
  onMouse(event);
}

void CContainer::dispatchMouseMove(const SMouseEvent& event) {
  if (!enabled || !visible) return;
  SMouseEvent local = event;
  local.x -= x;
  local.y -= y;
  for (int i = 0; i < count; ++i) children[i]->dispatchMouseMove(local);
  onMouse(event);
}

int CContainer::dispatchKey(const SKeyEvent& event) {
  if (!enabled || !visible) return 0;
  // Kept in a local because a key handler may move the focus; the loop then still skips the child
  // that was already asked.
  CComponent* focused = focus;
  if (focused && focused->dispatchKey(event)) return 1;
  for (int i = 0; i < count; ++i)
    if (children[i] != focused && children[i]->dispatchKey(event)) return 1;
  return onKey(event) ? 1 : 0;
}

bool CContainer::contains(const CComponent* component) const {
  if (component == this) return true;
  for (int i = 0; i < count; ++i)
    if (children[i]->contains(component)) return true;
  return false;
}

// The container's own surface is bound before the children's, because theirs are derived from it.
void CContainer::updateSurface() {
  if (maxIsScreen) {
    maxWidth = gScreenWidth;
    maxHeight = gScreenHeight;
  }
  CComponent::updateSurface();
  for (int i = 0; i < count; ++i) children[i]->updateSurface();
}

int CContainer::indexOf(const CComponent* child) const {
  for (int i = 0; i < count; ++i)
    if (children[i] == child) return i;
  return -1;
}

// A child already in the list is left as it is. The child is not taken out of a former container,
// so it has to be removed there beforehand.
void CContainer::add(CComponent* child) {
  if (!child) return;
  if (count >= kMaxContainerChildren) FATAL_ERROR("Too many max children!");
  if (indexOf(child) >= 0) return;
  children[count++] = child;
  child->setParent(this);
  // The first focusable child becomes the focus; this follows setParent so that its focus handler
  // already sees the parent.
  if (!focus && child->focusable) setFocus(child);
  updateSurface();
}

// Keeps the size and shifts the position, unlike setBounds, which crops. On a screen 800 wide, a
// container 200 wide stops at x = 599.
void CContainer::moveTo(int nx, int ny) {
  x = nx;
  y = ny;
  if (keepInside) {
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x > gScreenWidth - width - 1) x = gScreenWidth - width - 1;
    if (y > gScreenHeight - height - 1) y = gScreenHeight - height - 1;
  }
  updateSurface();
}

void CContainer::setFocus(CComponent* child) {
  if (focus == child) return;
  CComponent* old = focus;
  // Stored before either message goes out, so handlers that ask for the focus see the new child.
  // The loser is told before the winner.
  focus = child;
  SComponentMessage message;
  if (old) {
    initFocusMessage(message, this, kMsgFocusLost);
    old->onFocusChange(message);
    // Tests the member, not the argument: it also covers a focus-lost handler that cleared the
    // focus. The gained message below likewise goes to whichever child is the focus by then.
    if (!focus) return;
  } else if (!child) {
    return;
  }
  initFocusMessage(message, this, kMsgFocusGained);
  focus->onFocusChange(message);
}

CComponent* CContainer::getFocus() { return focus; }

// Limits take effect at the next setBounds; the present size is not changed.
void CContainer::setMinSize(int w, int h) {
  minWidth = w <= 0 ? 1 : w;
  minHeight = h <= 0 ? 1 : h;
  minIsDefault = 0;
}

void CContainer::setMaxSize(int w, int h) {
  maxWidth = w > gScreenWidth - 1 ? gScreenWidth - 1 : w;
  maxHeight = h > gScreenHeight - 1 ? gScreenHeight - 1 : h;
  maxIsScreen = 0;
}

void CContainer::clearMaxSize() {
  maxWidth = gScreenWidth;
  maxHeight = gScreenHeight;
  maxIsScreen = 1;
}

void CContainer::clearMinSize() {
  minWidth = minHeight = 10;
  minIsDefault = 1;
}

// The message climbs unchanged, still naming the original sender, until an override handles it or
// the root drops it.
void CContainer::onChildMessage(const SComponentMessage& message) {
  if (parent && parent != this) parent->onChildMessage(message);
}

void CContainer::removeAt(int index) {
  if (index >= 0 && index < count) remove(children[index]);
}

// Also called from ~CComponent, when the child's derived parts are already destroyed, so nothing
// here may rely on an override of the child.
void CContainer::remove(CComponent* child) {
  if (!child) return;
  const int index = indexOf(child);
  if (index >= 0) {
    for (int i = index; i + 1 < count; ++i) children[i] = children[i + 1];
    children[--count] = nullptr;
    // The focus is cleared without a focus-lost message, and no other child takes it over.
    if (focus == child) focus = nullptr;
  }
  gToolTips.remove(child);
  // Whatever the desktop or a popup remembered inside the removed branch is forgotten.
  forgetComponent(child, false);
  child->parent = nullptr;
}

void CContainer::removeAll() {
  while (count > 0) removeAt(0);
}

// Starts after the focused child and wraps round. With 4 children and the focus at 3 it tries 0,
// 1, 2, 3; with no focus it starts at 0. The current child comes last, where setFocus changes
// nothing.
void CContainer::focusNext() {
  if (count <= 0) return;
  int index = focus ? indexOf(focus) : -1;
  for (int step = 0; step < count; ++step) {
    index = index + 1 >= count ? 0 : index + 1;
    CComponent* c = children[index];
    if (c->visible && c->focusable && c->enabled) {
      setFocus(c);
      return;
    }
  }
}

void CContainer::focusPrevious() {
  if (count <= 0) return;
  int index = focus ? indexOf(focus) : -1;
  // Without a focus the walk starts past the end, so the last child is tried first.
  if (index < 0) index = count;
  for (int step = 0; step < count; ++step) {
    index = index - 1 < 0 ? count - 1 : index - 1;
    CComponent* c = children[index];
    if (c->visible && c->focusable && c->enabled) {
      setFocus(c);
      return;
    }
  }
}

void CContainer::focusNearest(int dx, int dy) {
  if (!focus || indexOf(focus) < 0) {
    focusNext();
    return;
  }
  const CComponent* p = focus;
  CComponent* best = nullptr;
  long long bestScore = 0;
  for (int i = 0; i < count; ++i) {
    CComponent* c = children[i];
    if (c == p || !c->visible || !c->enabled || !c->focusable) continue;
    // Strict comparisons: for a focused child at x = 10 with width 20, a candidate to the right
    // must start at 31 or later; one starting at 30 is passed over.
    const bool beyond = (dx < 0 && c->x + c->width < p->x) || (dx > 0 && c->x > p->x + p->width) ||
                        (dy < 0 && c->y + c->height < p->y) || (dy > 0 && c->y > p->y + p->height);
    if (!beyond) continue;
    // The candidate's centre held inside the focused rectangle, then its
    // squared distance to the nearest point of the candidate.
    int rx = (2 * c->x + c->width) / 2, ry = (2 * c->y + c->height) / 2;
    rx = rx < p->x ? p->x : rx > p->x + p->width ? p->x + p->width : rx;
    ry = ry < p->y ? p->y : ry > p->y + p->height ? p->y + p->height : ry;
    const int nx = rx < c->x ? c->x : rx > c->x + c->width ? c->x + c->width : rx;
    const int ny = ry < c->y ? c->y : ry > c->y + c->height ? c->y + c->height : ry;
    // Example, moving right from (0, 0) sized 100 x 20 to a candidate at (150, 40) sized 20 x 20:
    // its centre (160, 50) is held to (100, 20), the nearest point is (150, 40), and the score is
    // 50² + 20² = 2900.
    const long long score = (long long)(rx - nx) * (rx - nx) + (long long)(ry - ny) * (ry - ny);
    // On equal scores the earlier child, nearer the front, is kept.
    if (!best || score < bestScore) {
      best = c;
      bestScore = score;
    }
  }
  if (best) setFocus(best);
}

// Changes the direct children's own flags only and leaves the focus where it is.
void CContainer::setChildrenVisible(int flag) {
  for (int i = 0; i < count; ++i) children[i]->visible = flag;
}

void CContainer::setChildrenEnabled(int flag) {
  for (int i = 0; i < count; ++i) children[i]->enabled = flag;
}

// Shifts the children in front of it back by one and keeps their order: a, b, c, d with c becomes
// c, a, b, d. A child already in front or not in the list changes nothing.
void CContainer::bringToFront(CComponent* child) {
  const int index = indexOf(child);
  if (index <= 0) return;
  for (int i = index; i > 0; --i) children[i] = children[i - 1];
  children[0] = child;
}
