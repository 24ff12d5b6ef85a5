#include "ui/packed_widgets.h"

#include <algorithm>

#include "foundation/system/text_format.h"

namespace {

bool hasName(const char* name) { return name && *name; }

bool holdsPicture(const CPackedBitmap& bitmap) { return bitmap.hasSpanData() && bitmap.getWidth() > 0; }

// Frame `frame` of a set, or frame 0 when the set has fewer; null when the
// set is empty or the frame holds no picture.
const CPackedBitmap* frameOf(const CPackedBitmapSet& set, int frame) {
  if (set.count() == 0) return nullptr;
  const CPackedBitmap& bitmap = set[frame < set.count() ? frame : 0];
  return holdsPicture(bitmap) ? &bitmap : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- CPackedButton

CPackedButton::CPackedButton() {}

void CPackedButton::setFace(int face, const char* name, int remap) {
  if (face < 0 || face >= kPackedButtonFaces) return;
  faces[face] = CPackedBitmap();
  if (hasName(name)) faces[face].readPBM(name, remap);
}

const CPackedBitmap* CPackedButton::getFace(int face) const {
  if (face < 0 || face >= kPackedButtonFaces) return nullptr;
  return holdsPicture(faces[face]) ? &faces[face] : nullptr;
}

int CPackedButton::currentLook() const {
  if (!enabled) return kFaceDisabled;
  if (flash > 0.0f || (pressed && hover)) return kFacePressed;
  if (mode == kToggleButton && checked) return hover ? kFaceCheckedHover : kFaceChecked;
  if (hover) return kFaceHover;
  if (hasFocus()) return kFaceFocused;
  return kFaceNormal;
}

const CPackedBitmap* CPackedButton::currentFace() const {
  if (const CPackedBitmap* face = getFace(currentLook())) return face;
  return getFace(kFaceNormal);
}

void CPackedButton::setLabel(const char* text) { copyText(label, sizeof label, text ? text : ""); }

void CPackedButton::paint() {
  if (!visible) return;
  const CPackedBitmap* face = currentFace();
  if (!face) return;
  // The face sits at the button's place in the parent, cut by the parent's clip.
  if (parent && parent != static_cast<CComponent*>(this))
    parent->drawPackedBitmap(x, y, *face);
  else
    drawPackedBitmap(0, 0, *face);
}

// ---------------------------------------------------------------- CPBGButton

CPBGButton::CPBGButton() {}

void CPBGButton::setStateSet(int index, const char* name, int remap) {
  if (index < 0 || index >= kPBGButtonStates) return;
  if (!hasName(name)) {
    sets[index].alloc(0);
    return;
  }
  sets[index].loadPBG(name, remap, 1);
  if (index >= stateCount) stateCount = index + 1;
}

void CPBGButton::setStateCount(int n) {
  stateCount = std::clamp(n, 1, kPBGButtonStates);
  if (state >= stateCount) state = 0;
}

void CPBGButton::setState(int index) {
  if (index >= 0 && index < stateCount) state = index;
}

const CPackedBitmap* CPBGButton::currentFrame() const {
  const int index = state >= 0 && state < stateCount ? state : 0;
  return frameOf(sets[index], pressed ? 1 : 0);
}

void CPBGButton::paint() {
  if (!visible) return;
  if (const CPackedBitmap* frame = currentFrame()) drawPackedBitmap(0, 0, *frame);
}

void CPBGButton::onMouse(const SMouseEvent& event) {
  if (event.target == this && isButtonDown(event)) pressed = 1;
  if (isButtonUp(event)) pressed = 0;
  if (event.target == this && (event.kind & kMouseClick) && isAnyButton(event)) {
    state = stateCount > 0 ? (state + 1) % stateCount : 0;
    sendToParent(this, kMsgActivated);
  }
}

// ---------------------------------------------------------------- CPBGCheckBox

CPBGCheckBox::CPBGCheckBox() {}

void CPBGCheckBox::setFrames(const char* name, int remap) {
  if (!hasName(name)) {
    frames.alloc(0);
    return;
  }
  frames.loadPBG(name, remap, 1);
}

const CPackedBitmap* CPBGCheckBox::currentFrame() const { return frameOf(frames, checked ? 1 : 0); }

void CPBGCheckBox::paint() {
  if (!visible) return;
  if (const CPackedBitmap* frame = currentFrame()) drawPackedBitmap(0, 0, *frame);
}

void CPBGCheckBox::onMouse(const SMouseEvent& event) {
  if (event.target != this || !enabled || !isClick(event)) return;
  checked = !checked;
  sendToParent(this, kMsgActivated);
}

// ---------------------------------------------------------------- CControlStrip

CControlStrip::CControlStrip() { CContainer::add(&foldButton); }

CControlStrip::~CControlStrip() {
  // The fold button is a member: it leaves while the strip is still whole.
  removeAll();
}

void CControlStrip::setBounds(int nx, int ny, int w, int h) {
  CContainer::setBounds(nx, ny, w, h);
  layout();
}

void CControlStrip::paint() {
  if (!visible) return;
  if (holdsPicture(background)) drawPackedBitmap(0, 0, background);
  CContainer::paint();
}

void CControlStrip::add(CComponent* child) {
  if (!child) return;
  const bool present = indexOf(child) >= 0;
  CContainer::add(child);
  if (!present && !expanded && child != &foldButton && child->visible && indexOf(child) >= 0) {
    child->visible = 0;
    mFolded[mFoldedCount++] = child;
  }
  layout();
}

void CControlStrip::remove(CComponent* child) {
  CContainer::remove(child);
  const auto end = std::remove(mFolded, mFolded + mFoldedCount, child);
  mFoldedCount = int32_t(end - mFolded);
  layout();
}

void CControlStrip::onChildMessage(const SComponentMessage& message) {
  if (message.sender == &foldButton && message.code == kMsgActivated) setExpanded(!expanded);
  CContainer::onChildMessage(message);
}

void CControlStrip::setBackground(const char* name, int remap) {
  background = CPackedBitmap();
  if (hasName(name)) background.readPBM(name, remap);
}

void CControlStrip::setStartOffset(int pixels) {
  startOffset = std::max(pixels, 0);
  layout();
}

void CControlStrip::setExpanded(int flag) {
  flag = flag ? 1 : 0;
  if (flag == expanded) return;
  expanded = flag;
  if (!expanded) {
    mFoldedCount = 0;
    for (int i = 0; i < count; ++i) {
      CComponent* c = children[i];
      if (c == &foldButton || !c->visible) continue;
      c->visible = 0;
      mFolded[mFoldedCount++] = c;
    }
  } else {
    for (int i = 0; i < mFoldedCount; ++i) mFolded[i]->visible = 1;
    mFoldedCount = 0;
  }
  foldButton.setState(expanded ? 0 : 1);
  layout();
}

void CControlStrip::layout() {
  int at = startOffset;
  if (expanded)
    for (int i = 0; i < count; ++i) {
      CComponent* c = children[i];
      if (c == &foldButton || !c->visible) continue;
      c->setPosition(at, (height - c->height) / 2);
      at += c->width;
    }
  foldButton.setPosition(at, (height - foldButton.height) / 2);
  at += foldButton.width;
  CContainer::setBounds(x, y, at, height);
}
