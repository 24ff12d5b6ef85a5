// Every program under tools/ reads its command line the same way: --help
// prints the usage and succeeds, an option it does not know is refused with
// the usage, and neither touches a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/run_tool.h"

namespace {

// The tools the build makes, one per source file under tools/.
std::vector<std::string> toolNames() {
  std::vector<std::string> names;
  std::stringstream list(DC_TOOL_NAMES);
  for (std::string name; std::getline(list, name, ',');)
    if (!name.empty()) names.push_back(name);
  return names;
}

}  // namespace

TEST(ToolOptions, EveryToolAnswersHelpAndRefusesWhatItDoesNotKnow) {
  const std::vector<std::string> tools = toolNames();
  ASSERT_FALSE(tools.empty());
  TempDir dir;
  ScopedCurrentFolder here(dir.path());
  for (const std::string& tool : tools) {
    SCOPED_TRACE(tool);
    const std::string usage = "usage: " + tool;

    for (const char* help : {"--help", "-h"}) {
      const SRun run = runTool(tool, help);
      EXPECT_EQ(run.exitCode, 0) << run.output;
      EXPECT_EQ(run.output.rfind(usage, 0), 0u) << run.output;
    }
    // After other arguments too, and before any work is done.
    const SRun late = runTool(tool, "some-name other-name --help");
    EXPECT_EQ(late.exitCode, 0) << late.output;
    EXPECT_EQ(late.output.rfind(usage, 0), 0u) << late.output;

    for (const char* unknown : {"--no-such-option", "-q"}) {
      const SRun run = runTool(tool, std::string(unknown) + " some-name other-name");
      EXPECT_EQ(run.exitCode, 2) << run.output;
      EXPECT_NE(run.output.find(std::string("unknown option '") + unknown + "'"), std::string::npos) << run.output;
      EXPECT_NE(run.output.find(usage), std::string::npos) << run.output;
    }
  }
  // Nothing was written: no folder named after an option, no output file.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ToolOptions, OptionValuesAndTheEndOfOptions) {
  TempDir dir;
  // An option that needs a value and has none.
  const SRun missing = runTool("podpack", "x.pod src --comment");
  EXPECT_EQ(missing.exitCode, 2) << missing.output;
  EXPECT_NE(missing.output.find("missing value after '--comment'"), std::string::npos) << missing.output;
  // "--" ends the options: a text that begins with "-" is scrambled.
  const SRun text = runTool("scramble_text", "-- -dash");
  EXPECT_EQ(text.exitCode, 0) << text.output;
  EXPECT_EQ(text.output.rfind("\"\\xA7\\x3B", 0), 0u) << text.output;
  // Numbers are read whole.
  const SRun junk = runTool("scramble_text", "text 0x80junk");
  EXPECT_EQ(junk.exitCode, 2) << junk.output;
  // The sample-install maker still lays out a folder given after "--".
  const SRun install = runTool("make_sample_install", "-- " + quoted(dir.file("-game")));
  EXPECT_EQ(install.exitCode, 0) << install.output;
  EXPECT_TRUE(std::filesystem::exists(dir.file("-game/system/stone.ini")));
}
