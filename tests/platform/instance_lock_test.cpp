// The single-instance lock: where it lives and whom a second copy signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {

// Sets an environment variable for the test's length (unset with null).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : mName(name) {
    if (const char* old = std::getenv(name)) mOld = old, mHad = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (mHad)
      setenv(mName.c_str(), mOld.c_str(), 1);
    else
      unsetenv(mName.c_str());
  }

 private:
  std::string mName, mOld;
  bool mHad = false;
};

std::string lockFileName(const std::string& name) { return name + "-" + std::to_string(getuid()) + ".lock"; }

// Another copy holds the lock in folder and its file names pid.
int holdLock(const std::string& folder, const std::string& name, pid_t pid) {
  const std::string path = folder + "/" + lockFileName(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const std::string text = std::to_string(pid) + "\n";
  EXPECT_EQ(pwrite(fd, text.data(), text.size(), 0), ssize_t(text.size()));
  return fd;
}

TEST(InstanceLock, ASecondCopyLeavesAProcessOfAnotherProgramAlone) {
  TempDir dir;
  ScopedEnv lockDir("DUNECREST_LOCK_DIR", dir.path().c_str());
  pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until it has become sleep it is still a copy of this program: wait for
  // the exec (a loaded machine can take far longer than a moment).
  std::string comm;
  for (int i = 0; i < 1000 && comm != "sleep"; ++i) {
    std::ifstream file("/proc/" + std::to_string(other) + "/comm");
    std::getline(file, comm);
    if (comm != "sleep") usleep(10000);
  }
  ASSERT_EQ(comm, "sleep");
  int fd = holdLock(dir.path(), "foreign", other);

  EXPECT_FALSE(plat::acquireInstanceLock("foreign"));
  usleep(100000);
  int status = 0;
  EXPECT_EQ(waitpid(other, &status, WNOHANG), 0) << "the unrelated process must still run";
  kill(other, SIGKILL);
  waitpid(other, &status, 0);
  close(fd);
}

TEST(InstanceLock, ASecondCopySignalsTheRunningCopy) {
  TempDir dir;
  ScopedEnv lockDir("DUNECREST_LOCK_DIR", dir.path().c_str());
  // The signal's default action from the fork on: a signal that came before
  // the copy could reset what it inherited (an earlier lock's handler) would
  // otherwise be caught.
  signal(SIGUSR1, SIG_DFL);
  pid_t running = fork();
  ASSERT_GE(running, 0);
  if (running == 0) {  // the running copy: this same program, waiting
    for (int i = 0; i < 300; ++i) usleep(100000);
    _exit(0);
  }
  int fd = holdLock(dir.path(), "running", running);

  EXPECT_FALSE(plat::acquireInstanceLock("running"));
  int status = 0;
  ASSERT_EQ(waitpid(running, &status, 0), running);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1) << "the running copy is asked to come forward";
  close(fd);
}

TEST(InstanceLock, WithoutARuntimeFolderTheLockLivesInAFolderOnlyTheUserCanWrite) {
  TempDir dir;
  ScopedEnv lockDir("DUNECREST_LOCK_DIR", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv tmp("TMPDIR", dir.path().c_str());
  const std::string own = dir.file("dunecrest-" + std::to_string(getuid()));
  ASSERT_EQ(mkdir(own.c_str(), 0777), 0);
  ASSERT_EQ(chmod(own.c_str(), 0777), 0);

  EXPECT_TRUE(plat::acquireInstanceLock("private"));
  struct stat st;
  ASSERT_EQ(stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::exists(own + "/" + lockFileName("private")));
}

TEST(InstanceLock, APlantedLinkIsNotFollowed) {
  TempDir dir;
  ScopedEnv lockDir("DUNECREST_LOCK_DIR", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv tmp("TMPDIR", dir.path().c_str());
  const std::string elsewhere = dir.file("elsewhere");
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), dir.file("dunecrest-" + std::to_string(getuid())).c_str()), 0);

  EXPECT_TRUE(plat::acquireInstanceLock("planted")) << "the game still starts";
  EXPECT_FALSE(std::filesystem::exists(elsewhere + "/" + lockFileName("planted")));
}

}  // namespace
