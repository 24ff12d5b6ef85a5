// The main of every test program: tests run headless, and find the project's
// tools through DC_TEST_TOOLS, whatever started them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
  // Every test folder of this run lies in one run folder, removed when the
  // run ends: a death test's child that runs its test again from the start
  // leaves with _exit, past its folders' destructors. The children find the
  // run folder through the environment and leave it to this process.
  std::string runFolder;
  if (!getenv("DC_TEST_RUN_DIR")) {
    runFolder = (std::filesystem::temp_directory_path() / "dctest.XXXXXX").string();
    if (mkdtemp(runFolder.data())) setenv("DC_TEST_RUN_DIR", runFolder.c_str(), 1);
    else runFolder.clear();
  }
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (!runFolder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(runFolder, ec);
  }
  return result;
}
