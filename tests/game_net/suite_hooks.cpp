// The race exchange's suite runs over the simulation as the game does: its
// share of the world's hooks registered before any test.
#include "sim/sim_hooks.h"

namespace {

const bool kGameNetSuiteHooks = [] {
  registerSimHooks();
  return true;
}();

}  // namespace
