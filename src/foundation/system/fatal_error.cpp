/*
 * Ends the process with a report. fatalError formats the message, runs the registered shutdown
 * hooks and hands the text to showFatalError, which adds file and line and exits with code 1.
 * Message and report sit in two static buffers. The place comes from gErrorFile and gErrorLine, so
 * these must be set before the call.
 */
#include "foundation/system/fatal_error.h"

#include <cstdarg>
#include <cstring>

#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"

const char* gErrorFile = "";
int gErrorLine = 0;

namespace {

constexpr size_t kMessageSize = 4096;
constexpr size_t kReportSize = 6000;

char gMessage[kMessageSize];
char gReport[kReportSize];
volatile int gReporting = 0;
FatalCleanupHook gKill2dHook = nullptr;
FatalCleanupHook gReleaseTimerHook = nullptr;

// The bare file name of a source path ("..\wincore\winrun" -> "winrun").
const char* bareFileName(const char* path) {
  if (!path) return "";
  const char* cut = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') cut = p + 1;
  return cut;
}

}  // namespace

void setFatalCleanupHooks(FatalCleanupHook kill2dHook, FatalCleanupHook releaseTimerHook) {
  gKill2dHook = kill2dHook;
  gReleaseTimerHook = releaseTimerHook;
}

void fatalError(const char* format, ...) {
  // A second failure during the report, say from a cleanup hook, aborts at once instead of running
  // the hooks again without end.
  if (gReporting) plat::abortProcess();
  gReporting = 1;

  va_list args;
  va_start(args, format);
  formatTextV(gMessage, sizeof gMessage, format, args);
  va_end(args);

  gErrorFile = bareFileName(gErrorFile);

  // The message is already formatted here, so a hook may release whatever the arguments pointed
  // to.
  if (gKill2dHook) gKill2dHook();
  if (gReleaseTimerHook) gReleaseTimerHook();
  showFatalError(gMessage);
}

void showFatalError(const char* text) {
  formatText(gReport, sizeof gReport, "%s\n\nFile: %s\nLine: %d", text ? text : "",
             gErrorFile ? gErrorFile : "", gErrorLine);
  // With a debugger attached the report goes to its output and execution breaks here; otherwise
  // the user sees a message box.
  if (isDebuggerAttached()) {
    plat::debugOutput("\n\nGTFO:\n");
    plat::debugOutput(gReport);
    plat::debugBreak();
  } else {
    plat::messageBox(gReport, "Dunecrest2", plat::kBoxOk, plat::kIconWarning);
  }
  plat::exitProcess(1);
}
