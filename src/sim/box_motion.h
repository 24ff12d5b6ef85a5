// The rigid-body step of the world objects: the bodies of box slots 17 to
// 29 (sim/ground_contact.cpp has slot 22's), which CBox reaches through the
// world's box motion hooks (registerSimHooks registers them).
#pragma once

#include "world/box.h"

// The slots' bodies as the world's hooks take them.
const SBoxMotionHooks& boxMotionHooks();
