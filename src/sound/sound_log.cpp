/*
 * Formats diagnostics into a fixed stack buffer, so longer text is cut to fit, and sends console
 * lines to one replaceable hook, with null restoring the debug output.
 */
#include "sound/sound_log.h"

#include <cstdarg>

#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"

void soundLog(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  formatTextV(text, sizeof text, format, args);
  va_end(args);
  debugPrint("SOUND: ");
  debugPrint(text);
  debugPrint("\n");
}

namespace {
SoundConsoleHook gSoundConsoleHook = nullptr;
}

void setSoundConsoleHook(SoundConsoleHook hook) { gSoundConsoleHook = hook; }

void soundConsolePrint(const char* text) {
  if (gSoundConsoleHook)
    gSoundConsoleHook(text);
  else
    debugPrint(text);
}
