// The start-up and shutdown sequences that bring every module up after the
// window exists and take them down after the front end returns.
#pragma once

#include <cstdint>
#include <string>

class CIniFile;
struct SProfileReadReport;

// The program's version number (gVersion, shown on the title screen as 1.39).
constexpr int32_t kProgramVersion = 139;

// Runs the start-up sequence and interprets the command line.
void gameMain(int argc, char** argv);
// Runs the shutdown sequence.
void shutdownGame();

// Steps of the start-up that the tools' start-up (tool_startup.h) shares:
// the settings file, the archives and the message table (from the install
// folder, the current folder); the race object with the race settings and
// the player profiles; the world's effects, the vehicle visuals and the course.
void openGameFiles();
void startRaceObject();
void startWorldEffects();

// After the profiles are read: a settings file that holds no settings, or
// whose profiles could not all be read, is damaged. The player is told in a
// warning box, and the file is kept beside itself as "<name>.bad" (".bad2"
// and on when taken) before anything writes over it; when no copy can be
// made, the settings are not written this run. The name of the copy, empty
// when the file is whole or no copy was made.
std::string keepDamagedSettings(CIniFile& settings, const SProfileReadReport& report);

// The memory warnings of start-up: the text shown for the given figures, or
// empty when there is nothing to warn about.
struct SMemoryWarnings {
  char ram[1024];
  char swap[1024];
};
void composeMemoryWarnings(int64_t totalPhysical, int64_t availablePageFile, SMemoryWarnings& out);

// Interprets the command-line options (after the program path).
void parseCommandLine(int argc, char** argv);
