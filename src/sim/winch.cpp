#include "sim/winch.h"

CWinch gWinch;
int32_t gWinchReelInput = 0;

void CWinch::applyReelInput() {
  if (!engaged) return;
  reel = gWinchReelInput == 1 || gWinchReelInput == -1 ? gWinchReelInput : 0;
  gWinchReelInput = 0;
}

void CWinch::setup() {
  engaged = 0;
  reel = 0;
  gWinchReelInput = 0;
}

void CWinch::stepCable() {
  active = 0;
  cableForce = cableTorque = CVector();
}
