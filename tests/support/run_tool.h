// Runs one of the project's tools (tools/) as a program, for the tool tests.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "platform/platform.h"

struct SRun {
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

// A tool started in the background, its output read when it is waited for:
// for tests where two of the game's programs talk to each other.
class CToolRun {
 public:
  CToolRun(const std::string& tool, const std::string& arguments) {
    const std::string command = toolsFolder() + "/" + tool + " " + arguments + " 2>&1";
    pipe_ = popen(command.c_str(), "r");
  }
  ~CToolRun() { finish(); }
  CToolRun(const CToolRun&) = delete;
  CToolRun& operator=(const CToolRun&) = delete;

  bool started() const { return pipe_ != nullptr || finished_; }

  // Reads the tool's output to its end and waits for it to exit (exit code
  // -1 when it did not start or did not exit by itself).
  const SRun& finish() {
    if (!pipe_) return run_;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe_)) > 0) run_.output.append(buffer.data(), n);
    const int status = pclose(pipe_);
    pipe_ = nullptr;
    finished_ = true;
    run_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run_;
  }

 private:
  FILE* pipe_ = nullptr;
  bool finished_ = false;
  SRun run_;
};

inline SRun runTool(const std::string& tool, const std::string& arguments) {
  CToolRun run(tool, arguments);
  return run.finish();
}

// A path in single quotes for the shell.
inline std::string quoted(const std::string& path) { return "'" + path + "'"; }
