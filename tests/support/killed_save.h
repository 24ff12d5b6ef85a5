// A save stopped by SIGKILL: the save runs in a child process that kills
// itself after the n-th step of replacing a file (the steps COutStreamFile
// and the INI files report), for every n until the save finishes first. After
// each kill the file must be as it was or as the whole save makes it.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "foundation/io/streams.h"

namespace killed_save {

inline int gStepsDone = 0;
inline int gKillAfter = 0;

inline void countStep(EReplaceStep) {
  if (++gStepsDone == gKillAfter) ::kill(::getpid(), SIGKILL);
}

// Runs the save in a child killed after the given step (0: never); true when
// the child was killed, false when the save finished first.
inline bool saveKilledAfterStep(const std::function<void()>& save, int step) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    gStepsDone = 0;
    gKillAfter = step;
    setReplaceStepHook(countStep);
    save();
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save itself failed";
  return false;
}

// The save from `before` (written by `restore`, which gives the file's text):
// kills after every step, the file checked each time, then the whole save.
// Returns the number of steps the save took.
inline int expectOldOrNewAfterEveryKill(const std::function<void()>& save, const std::function<void(const std::string&)>& restore,
                                        const std::function<std::string()>& read, const std::string& before) {
  restore(before);
  EXPECT_FALSE(saveKilledAfterStep(save, 0));
  const std::string after = read();
  EXPECT_NE(after, before) << "the save changes nothing";
  int step = 1;
  for (; step < 2000; ++step) {
    restore(before);
    if (!saveKilledAfterStep(save, step)) break;
    const std::string left = read();
    if (left != before && left != after) ADD_FAILURE() << "killed after step " << step << ": neither the old file nor the new";
  }
  EXPECT_LT(step, 2000);
  EXPECT_EQ(read(), after) << "the save that was not stopped";
  return step - 1;
}

}  // namespace killed_save
