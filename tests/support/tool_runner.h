// Runs one of the programs under tools/ as a command and collects what it
// printed and how it ended.
#pragma once

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

struct SToolRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

// The tools folder: DC_TEST_TOOLS, else the folder of this test program
// (the build puts tools and test programs side by side).
inline std::string toolsFolder() {
  if (const char* folder = std::getenv("DC_TEST_TOOLS"); folder && *folder) return folder;
  std::string self = plat::executablePath();
  return self.substr(0, self.find_last_of('/'));
}

// Runs "tool arguments" through the shell (arguments already quoted as needed).
inline SToolRun runTool(const std::string& tool, const std::string& arguments) {
  std::string command = toolsFolder() + "/" + tool + " " + arguments + " 2>&1";
  SToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }
