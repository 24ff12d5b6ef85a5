// Runs a piece of a fuzz target whose failures may end the program through
// the game's fatal errors (which stop the process with exit code 1, as the
// game does): in a child process. A child that ends with 0 or 1 is fine; any
// other end (a sanitizer report, a signal, libFuzzer's own crash exit) is a
// finding, and the target then aborts so that the fuzzer keeps the input.
// True when the child ended with 0: the piece ran through without a fatal
// error, so a target may run it again in its own process, where the fuzzer
// sees what it covered.
#pragma once

#include <cerrno>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

// libFuzzer's timer signal (every -timeout / 2 + 1 seconds) breaks off a
// wait or a read that is under way: both are taken up again, so a child's
// end and its report are never lost to it.
inline bool waitForChild(pid_t child, int& status) {
  for (;;) {
    if (waitpid(child, &status, 0) == child) return true;
    if (errno != EINTR) return false;
  }
}

// Reads the descriptor to its end.
template <class Text>
void readToEnd(int fd, Text& out) {
  char buffer[512];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) out.append(buffer, size_t(n));
    else if (n == 0 || errno != EINTR) return;
  }
}

template <class F>
bool runInChild(F&& piece) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    piece();
    _exit(0);
  }
  int status = 0;
  if (!waitForChild(child, status)) return false;
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1)) return WEXITSTATUS(status) == 0;
  std::abort();
}
