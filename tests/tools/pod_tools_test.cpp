// The archive packer and lister as programs: pack a folder in each layout,
// list and check it, and refuse bad input with a message.
#include <gtest/gtest.h>

#include <string>

#include "foundation/files/pod_file.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

// Runs the podpack and podlist programs on files in a temporary folder and judges them by exit
// code and printed text. The first test sends one small source tree through a table of layouts:
// each archive is packed, listed, then mounted through CPodFile, so the reader is tested against
// the packer's own output. The second test runs a table of bad command lines and files.
TEST(PodTools, PackListAndCheckEveryLayout) {
  TempDir dir;
  dir.write("src/Data/Truck.ini", "[Truck]\nwheels=4\n");
  dir.write("src/readme.txt", "read me");
  struct SCase {
    const char* format;
    const char* archive;
    const char* layout;
    bool checkable;
  };
  const SCase cases[] = {{"pod3", "out3.pod", "POD3 archive, 2 files", true},
                         {"pod2", "out2.pod", "POD2 archive, 2 files", true},
                         {"v1", "out1.pod", "version 1 archive, 2 files", true},
                         {"epd", "out.epd", "EPD archive, 2 files", false}};
  for (const SCase& c : cases) {
    SRun pack = runTool("podpack", std::string("--format ") + c.format + " --comment 'made by test' " +
                                       quoted(dir.file(c.archive)) + " " + quoted(dir.file("src")));
    // ASSERT leaves the whole test, so a failed pack also skips the remaining layouts; the steps
    // below need the archive on disk.
    ASSERT_EQ(pack.exitCode, 0) << c.format << ": " << pack.output;

    SRun list = runTool("podlist", std::string(c.checkable ? "--check " : "") + quoted(dir.file(c.archive)));
    EXPECT_EQ(list.exitCode, 0) << c.format << ": " << list.output;
    EXPECT_NE(list.output.find(c.layout), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("comment: made by test"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("Data\\Truck.ini"), std::string::npos) << list.output;
    if (c.checkable) {
      EXPECT_NE(list.output.find("check: OK"), std::string::npos) << list.output;
    }

    CPodFile pod;
    ASSERT_EQ(pod.mount(dir.file(c.archive).c_str()), 1) << c.format;
    // Packed from "Data/Truck.ini" but asked for in capitals with a backslash: the lookup must
    // ignore case.
    int index = pod.lookup("DATA\\TRUCK.INI");
    ASSERT_GE(index, 0) << c.format;
    // The text written above: "[Truck]" is 7 bytes, "wheels=4" is 8, plus two newlines, 17 in all.
    EXPECT_EQ(pod.entry(index).size, 17);
  }
}

TEST(PodTools, BadInputGivesAMessageAndAFailingExitCode) {
  TempDir dir;
  dir.write("broken.pod", "POD3 and nothing else");
  struct SCase {
    const char* tool;
    // A std::string, since some arguments are joined from temporary paths and a bare pointer to
    // them would dangle.
    std::string arguments;
    int exitCode;
    const char* text;
  };
  // Exit code 2 goes with the usage text for a wrong command line, 1 with well-formed arguments
  // whose folder or archive fails.
  const SCase cases[] = {
      {"podpack", "", 2, "usage: podpack"},
      {"podpack", "--format zip a.pod src", 2, "usage: podpack"},
      {"podpack", quoted(dir.file("x.pod")) + " " + quoted(dir.file("nowhere")), 1, "no such folder"},
      {"podlist", "", 2, "usage: podlist"},
      {"podlist", quoted(dir.file("missing.pod")), 1, "File not found"},
      {"podlist", quoted(dir.file("broken.pod")), 1, "I/O Error accessing file, or file is corrupt"},
  };
  for (const SCase& c : cases) {
    SRun run = runTool(c.tool, c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.tool << " " << c.arguments << ": " << run.output;
    EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
  }
}
