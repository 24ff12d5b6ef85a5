// The sound system's diagnostic log: soft failures and traces of the sound
// interface, the samples, the mixer, the sound thread and the devices go to
// the debug output, one line each, after "SOUND: ". Nothing of it reaches
// the player or a file.
#pragma once

// Formats the text (at most 1023 characters) and writes "SOUND: ", the text
// and "\n" to the debug output. Safe from any thread; never fails.
void soundLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a line to the player's text console: through the hook the program
// registers, else to the debug output.
using SoundConsoleHook = void (*)(const char* text);
void setSoundConsoleHook(SoundConsoleHook hook);
void soundConsolePrint(const char* text);
