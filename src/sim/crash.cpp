#include "sim/crash.h"

// Pairs and answers come with the collision tests of vehicles and world
// objects; until then a sub-step has no crashes.
void detectCrashes() {}
void resolveCrashes() {}
