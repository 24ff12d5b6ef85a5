#include "frontend/single_ui.h"

CSingleUI* gSingleUI = nullptr;
