#include "ui/fonts.h"

// The bitmap fonts arrive with the UI toolkit; until then there is nothing to load.
void initFonts() {}
void freeFonts() {}
