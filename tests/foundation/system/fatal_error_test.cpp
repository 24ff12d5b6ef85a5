/*
 * Checks how a fatal error is reported and how the program ends. The report joins the formatted
 * message, the bare file name and the line taken from gErrorFile and gErrorLine, which must be set
 * before the call. Normally the exit code is 1; an error raised during the reporting ends with
 * 255. Since each report ends its process, all of them run in children, and the debugger case
 * traces its own child.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "foundation/system/fatal_error.h"
#include "support/temp_dir.h"

namespace {

class FatalErrorDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FatalErrorDeathTest, ReportsMessageBareFileAndLineThenExitsWithOne) {
  EXPECT_EXIT(
      {
        gErrorFile = "..\\wincore\\winrun";
        gErrorLine = 321;
        fatalError("CGround::groundHeight - Bad index %d", 7);
      },
      ::testing::ExitedWithCode(1),
      "CGround::groundHeight - Bad index 7\n\nFile: winrun\nLine: 321");
}

TEST_F(FatalErrorDeathTest, MacroRecordsTheSourceFile) {
  // The line is matched as any number, so edits above do not break the test.
  EXPECT_EXIT(FATAL_ERROR("addGetFileInfoHook - too many!"), ::testing::ExitedWithCode(1),
              "addGetFileInfoHook - too many!\n\nFile: fatal_error_test.cpp\nLine: [0-9]+");
}

TEST_F(FatalErrorDeathTest, LongMessagesAreCutNotOverflowed) {
  std::string huge(20000, 'x');
  EXPECT_EXIT(
      {
        gErrorFile = "a/b/c.cpp";
        gErrorLine = 1;
        fatalError("%s", huge.c_str());
      },
      ::testing::ExitedWithCode(1), "xxxx");
}

// The message is formatted once only. A second pass would read the %s and %n in the argument as
// directives with no arguments behind them.
TEST_F(FatalErrorDeathTest, FormatDirectivesInsideArgumentsStayText) {
  EXPECT_EXIT(
      {
        gErrorFile = "f";
        gErrorLine = 2;
        fatalError("%s", "100%s %n %d");
      },
      ::testing::ExitedWithCode(1), "100%s %n %d");
}

// Runs as a cleanup hook in the middle of the first report, so its own fatal error arrives nested.
// That must take the short way out with 255 instead of starting the cleanup again.
void failingCleanup() {
  gErrorFile = "cleanup";
  gErrorLine = 9;
  fatalError("second failure");
}

TEST_F(FatalErrorDeathTest, AFatalErrorWhileReportingEndsAtOnce) {
  EXPECT_EXIT(
      {
        setFatalCleanupHooks(failingCleanup, nullptr);
        fatalError("first failure");
      },
      ::testing::ExitedWithCode(255), "ABNORMAL TERMINATION");
}

// Under a debugger the report goes to the debug output and the program stops
// at a break instead of showing the box. The child here is traced by this
// process, which lets the break pass, and its debug output goes to a log file
// (the file named by DUNECREST_DEBUG_LOG, or standard error when the trace
// had already started there before the fork).
struct TracedReport {
  bool stoppedAtBreak = false;
  // Stays -1 when the fork fails or the child does not exit normally.
  int exitCode = -1;
  std::string log;
};

TracedReport reportUnderDebugger(const char* text, const char* file, int line) {
  TempDir temp;
  const std::string logPath = temp.file("debug.log");
  TracedReport result;
  const pid_t child = ::fork();
  if (child == 0) {
    // Codes 90 to 92 mark failures in the child's setup or an unexpected return, apart from the
    // expected 1.
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(90);
    ::setenv("DUNECREST_DEBUG_LOG", logPath.c_str(), 1);
    // Standard error is pointed at the same log, so the text lands there by either route;
    // appending keeps two descriptors from overwriting each other.
    const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(91);
    gErrorFile = file;
    gErrorLine = line;
    showFatalError(text);
    ::_exit(92);  // showFatalError never returns
  }
  if (child < 0) return result;
  int status = 0;
  // Each stop is continued with no signal, so the trap does not kill the child and it runs on to
  // its exit.
  while (::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    if (WSTOPSIG(status) == SIGTRAP) result.stoppedAtBreak = true;
    ::ptrace(PTRACE_CONT, child, nullptr, nullptr);  // the break is not passed on
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.log = temp.read("debug.log");
  return result;
}

TEST(FatalErrorUnderDebugger, DebugOutputHoldsTheHeaderAndTheReportOnly) {
  struct Case {
    const char* text;
    const char* file;
    int line;
    const char* expected;
  };
  // Text is kept as given: a message ending in a newline gives three before the file name instead
  // of two.
  const Case cases[] = {
      {"Unable to open VGA palette", "draw2d", 215,
       "\n\nGTFO:\nUnable to open VGA palette\n\nFile: draw2d\nLine: 215"},
      {"two\nlines\n", "f", 0, "\n\nGTFO:\ntwo\nlines\n\n\nFile: f\nLine: 0"},
  };
  for (const Case& c : cases) {
    const TracedReport report = reportUnderDebugger(c.text, c.file, c.line);
    if (report.exitCode == 90) GTEST_SKIP() << "this system does not let a test trace its child";
    EXPECT_TRUE(report.stoppedAtBreak) << c.text;
    EXPECT_EQ(report.exitCode, 1) << c.text;
    EXPECT_EQ(report.log, c.expected);
  }
}

}  // namespace
