#include "render/screen.h"

#include "foundation/entry_point.h"
#include "platform/platform.h"

// Until the software frame buffer exists, a frame is a cleared window.
void presentScreen() {
  plat::presentBlankFrame(gMainWindow);
  pumpMessages();
}

void clearScreen() {}
void setpal() {}
void videoMinimize() {}
void videoRestore() {}
void videoRepaint() {}
