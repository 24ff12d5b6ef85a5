#include "ui/base_ui.h"

int32_t gFrameTime = 0;
