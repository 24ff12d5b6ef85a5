// Runs a piece of a fuzz target whose failures may end the program through
// the game's fatal errors (which stop the process with exit code 1, as the
// game does): in a child process. A child that ends with 0 or 1 is fine; any
// other end (a sanitizer report, a signal, libFuzzer's own crash exit) is a
// finding, and the target then aborts so that the fuzzer keeps the input.
#pragma once

#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

template <class F>
void runInChild(F&& piece) {
  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    piece();
    _exit(0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return;
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1)) return;
  std::abort();
}
