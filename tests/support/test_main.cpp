// The main of every test program: tests run headless, and find the project's
// tools through DC_TEST_TOOLS, whatever started them.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  setenv("DC_TEST_TOOLS", DC_TEST_TOOLS_DIR, 0);
  // Mesa's software rasteriser draws on the calling thread: its rasteriser
  // and compute threads never end, and while they ran the leak checker,
  // stopping every thread at exit to read its stack, crashed now and then
  // ("Tracer caught signal 11"). The implementation's queue threads (the
  // shader cache's writer) are joined before the check.
  setenv("LP_NUM_THREADS", "0", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
