// The program's contact with the window system: the process entry, the main
// window and its procedure, the message pump, and the small operating-system
// wrappers (threads, mutexes, sleeping, libraries, debug output, names).
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Process-wide state of the entry point.
extern plat::WindowHandle gMainWindow;  // the one main window; null before creation
extern int gQuitRequested;              // 1 once the window is destroyed
extern int gAppActive;                  // 1 active, 0 inactive, -1 unknown (treated as active)
extern int gPauseWhenInactive;          // while set an inactive program sleeps in the pump
extern int gArgc;                       // the split command line
extern char* gArgv[];
extern int64_t gTotalPhysicalMemory;    // bytes, at start
extern int64_t gAvailablePageFile;      // free swap bytes, at start
extern int32_t gVersion;                // the program's version number, set by the start-up

// The window procedure's record of the last multimedia completion
// notification, which the CD-audio player takes for its own device.
struct SMciNotification {
  int32_t pending;   // 1 once a notification arrived; the player clears it
  int32_t code;      // 1 successful, 2 superseded, 4 aborted, 8 failure
  int32_t deviceId;  // the device the notification names
};
extern SMciNotification MciNotification;

// The process side of the entry: refuses a second instance (false), seeds the
// random numbers, splits the command line into gArgc/gArgv, makes the
// program's folder the working folder, creates the main window and reads the
// memory status. The game's entry (src/app) runs it first.
bool prepareProcess(int argc, char** argv);

// What the window procedure asks of the display: repaint the window, and
// restore or minimise the display when the program gains or loses focus.
// The screen registers them; a null entry does nothing.
struct SDisplayHooks {
  void (*repaint)() = nullptr;
  void (*restore)() = nullptr;
  void (*minimize)() = nullptr;
};
void setDisplayHooks(const SDisplayHooks& hooks);
const SDisplayHooks& displayHooks();

// Splits a command line in place into at most maxArgs tokens (no quoting:
// a token ends at the first byte of value 32 or below). Returns the count.
int splitCommandLine(char* line, char** argv, int maxArgs);

// Creates the main window (ends the process with exit code 1 on failure).
void createGameWindow();
// Destroys the main window and clears gMainWindow.
bool destroyGameWindow();
// The main window's procedure.
intptr_t windowProc(plat::WindowHandle window, uint32_t message, uintptr_t first, intptr_t second);
// Drains the message queue (and sleeps while inactive, see gPauseWhenInactive).
void pumpMessages();

// Window-message hooks (at most 3): non-zero when the hook consumed the message.
using WindowsMessageHook = int (*)(plat::WindowHandle window, uint32_t message, uintptr_t first,
                                   intptr_t second);
void addWindowsMessageHook(WindowsMessageHook hook);
// Forgets every hook (tests only).
void clearWindowsMessageHooks();

// Thread and mutex wrappers, safe to call from any thread.
void* createMutex();
bool lockMutex(void* mutex);
bool lockMutexTimeout(void* mutex, double seconds);
bool unlockMutex(void* mutex);
void* createThread(unsigned (*routine)(void*), void* parameter);
void setThreadPriorityLevel(void* thread, int level);
void closeSystemHandle(void* handle);
void sleepSeconds(double seconds);

// Writes the user name into buffer[0..255] and the computer name into buffer[256..511].
void getComputerAndUserName(char* buffer512);
// Debug output.
void debugPrint(const char* text);
void debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool isDebuggerAttached();

// Shared libraries (absolute paths only).
void* loadDynamicLibrary(const char* fileName);
void* getLibraryFunction(void* library, const char* name);
void freeDynamicLibrary(void* library);

// Plays a movie into the back buffer; 1 when one played, 0 when none could be opened.
int playMovie(const char* folder, const char* fileName);

// The folder that holds the executable and the working folder at start.
const char* getProgramFolder();
// Points the program folder elsewhere (a tool that loads the renderer
// drivers of an install folder); cut to 255 characters.
void setProgramFolder(const char* folder);
const char* getStartFolder();
