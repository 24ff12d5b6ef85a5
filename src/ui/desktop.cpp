#include "ui/desktop.h"

// The component framework arrives with the UI toolkit; until then the desktop
// has no components and takes no window messages.
void initDesktop() {}
void killDesktop() {}
