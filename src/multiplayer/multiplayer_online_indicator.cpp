// The online indicator: the Internet link's state as a picture that grows
// from the top right corner to the upper middle of the display on a change
// or while connecting, and shrinks back.
#include <cmath>

#include "foundation/system/clock.h"
#include "multiplayer/multiplayer_screens.h"
#include "multiplayer/multiplayer_ui.h"
#include "multiplayer/multiplayer_widgets.h"
#include "net/net_game.h"
#include "ui/base_ui.h"

// Position within the connecting frames; its whole part picks the picture.
float gOnlineAnimPhase = 0.0f;

namespace {

constexpr float kHoldSeconds = 1.5f;
constexpr float kGrowSeconds = 0.4f;
constexpr int kOfflineIcon = 20;
constexpr int kFirstConnectingIcon = 21;
constexpr int kConnectingFrames = 5;
constexpr int kOnlineIcon = 26;
constexpr float kIndicatorTextureSize = 256.0f;
constexpr uint32_t kIndicatorTint = 0xC8FFFFFFu;

}  // namespace

COnlineIndicator::COnlineIndicator() {
  enabled = 0;
  focusable = 0;
  // Starting from the current state keeps the first draw from seeing a change.
  lastState = gNetGame.linkState;
  zoom = 0.0f;
  holdTime = 0.0f;
}

COnlineIndicator::~COnlineIndicator() = default;

// Blends two squares by `zoom`. On a 640 by 480 display, zoom 0 spans x 600 to 632 and y 8 to 40;
// zoom 1 is 80 wide, from x 280 to 360 with its top at 133.3; zoom 0.5 puts the left edge at 440.
void COnlineIndicator::rectangle(int W, int H, float& left, float& top, float& right, float& bottom) const {
  const float k = 1.0f - zoom;
  const int b = W / 8;
  left = float(W - 40) * k + zoom * float(W - b) / 2.0f;
  right = float(W - 8) * k + zoom * (float(W - b) / 2.0f + float(b));
  top = 8.0f * k + zoom * float(H - b) / 3.0f;
  bottom = 40.0f * k + zoom * (float(H - b) / 3.0f + float(b));
}

int COnlineIndicator::picture(int linkState) {
  if (linkState == 2) return kOnlineIcon;
  if (linkState != 1) return kOfflineIcon;
  int frame = int(gOnlineAnimPhase);
  if (frame < 0) frame = 0;
  if (frame >= kConnectingFrames) frame = kConnectingFrames - 1;
  return kFirstConnectingIcon + frame;
}

void COnlineIndicator::draw() {
  const float dt = frameSeconds();
  const int s = gNetGame.linkState;
  // Connecting renews the hold on each draw, so the picture stays large until the state changes.
  if (s != lastState || s == 1) {
    holdTime = kHoldSeconds;
    lastState = s;
  }
  // Reaching state 2 drops the hold at once, so the picture starts shrinking without the 1.5
  // second wait. Shrinking from full size takes a second, growing 0.4.
  if (s == 2) holdTime = 0.0f;
  holdTime -= dt;
  if (holdTime <= 0.0f) {
    holdTime = 0.0f;
    zoom -= dt;
  } else {
    zoom += dt / kGrowSeconds;
  }
  if (zoom < 0.0f) zoom = 0.0f;
  if (zoom > 1.0f) zoom = 1.0f;

  const int W = multiplayerScreenWidth(), H = multiplayerScreenHeight();
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  rectangle(W, H, left, top, right, bottom);

  if (s == 1) {
    gOnlineAnimPhase += 6.0f * dt;
    // Keeps the fraction on wrapping: 5.2 becomes 0.2.
    if (gOnlineAnimPhase >= float(kConnectingFrames)) gOnlineAnimPhase -= std::floor(gOnlineAnimPhase);
  }
  // Tested this late so that zoom and phase advance even without icons.
  if (!gMultiIcons) return;
  const SMultiIcon& icon = gMultiIcons->plain[picture(s)];
  spriteStruct sprite{};
  sprite.x = left;
  sprite.y = top;
  sprite.width = right - left;
  sprite.height = bottom - top;
  sprite.uLeft = icon.cellLeft;
  sprite.vTop = icon.cellTop;
  sprite.uRight = icon.cellRight;
  sprite.vBottom = icon.cellBottom;
  sprite.textureSize = kIndicatorTextureSize;
  sprite.texture = icon.texture;
  sprite.colour = kIndicatorTint;
  drawSprite(sprite);
}
