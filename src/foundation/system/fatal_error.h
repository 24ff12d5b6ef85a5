// The program's stop for states it cannot continue from.
//
// A failing check records its source file and line, then calls fatalError
// with a printf-style message naming the function and the fault
// ("addGetFileInfoHook - too many!"). The report shuts the display down,
// shows the text with file and line, and ends the process with exit code 1.
#pragma once

extern const char* gErrorFile;  // source file of the failing check
extern int gErrorLine;          // source line of the failing check

// Formats the message (bounded) and reports it; never returns.
[[noreturn]] void fatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Builds "text\n\nFile: name\nLine: n", shows it and ends the process.
[[noreturn]] void showFatalError(const char* text);

// Hooks run by fatalError before the report (display and clock shutdown).
// The modules that own those resources register them at start-up.
using FatalCleanupHook = void (*)();
void setFatalCleanupHooks(FatalCleanupHook kill2dHook, FatalCleanupHook releaseTimerHook);

// Records file and line, then raises the fatal error.
#define FATAL_ERROR(...)        \
  do {                          \
    gErrorFile = __FILE__;      \
    gErrorLine = __LINE__;      \
    fatalError(__VA_ARGS__);    \
  } while (0)

// The same for a check whose report names its module by the module's own
// source name ("core/dirmat") rather than by this file.
#define FATAL_ERROR_IN(module, ...) \
  do {                              \
    gErrorFile = module;            \
    gErrorLine = __LINE__;          \
    fatalError(__VA_ARGS__);        \
  } while (0)

// The same for a check whose report gives its module's own line as well
// ("core/ailife", line 1248).
#define FATAL_ERROR_AT(module, line, ...) \
  do {                                    \
    gErrorFile = module;                  \
    gErrorLine = line;                    \
    fatalError(__VA_ARGS__);              \
  } while (0)
