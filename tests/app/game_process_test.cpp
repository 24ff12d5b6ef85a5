// Starts the real game executable from a temporary install folder and checks
// how it starts and ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/sample_menus.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Child {
  pid_t pid = -1;
  std::string errFile;
};

class GameProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(DC_GAME_EXECUTABLE, dir.file("dunecrest"));
    fs::permissions(dir.file("dunecrest"), fs::perms::owner_all, fs::perm_options::add);
    fs::create_directories(dir.file("lock"));
  }

  Child start(const std::string& tag) {
    Child c;
    c.errFile = dir.file(tag + ".err");
    c.pid = fork();
    if (c.pid == 0) {
      int fd = ::open(c.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 2);
      ::dup2(fd, 1);
      ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      ::setenv("DUNECREST_LOCK_DIR", dir.file("lock").c_str(), 1);
      ::setenv("DUNECREST_MESSAGES", "stderr", 1);
      std::string exe = dir.file("dunecrest");
      ::execl(exe.c_str(), exe.c_str(), (char*)nullptr);
      ::_exit(127);
    }
    return c;
  }

  // Exit code, or -1 when the process did not end within the time.
  int waitFor(const Child& c, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      pid_t r = ::waitpid(c.pid, &status, WNOHANG);
      if (r == c.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(c.pid, SIGKILL);
    ::waitpid(c.pid, nullptr, 0);
    return -1;
  }

  bool stderrContains(const Child& c, const std::string& text) {
    return dir.read(fs::path(c.errFile).filename().string()).find(text) != std::string::npos;
  }

  // The sample install with the menus' data, laid out once for the suite.
  static void SetUpTestSuite() {
    sInstall = new TempDir;
    const std::string cmd = std::string(DC_SAMPLE_INSTALL_TOOL) + " " + quoted(sInstall->path()) + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string menus = writeSampleMenus(sInstall->path());
    ASSERT_EQ(menus, "");
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
  }

  void install() {
    ASSERT_NE(sInstall, nullptr);
    fs::copy(sInstall->path(), dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  inline static TempDir* sInstall = nullptr;
  TempDir dir;
};

TEST_F(GameProcess, WithoutTheSettingsFileAsksForInstallationAndExitsWithOne) {
  Child c = start("noinstall");
  EXPECT_EQ(waitFor(c, 60), 1);
  EXPECT_TRUE(stderrContains(c, "Please install Dunecrest to your hard disk."));
}

TEST_F(GameProcess, TerminationRunsShutdownAndExitsWithZero) {
  install();
  // The network settings of a player, every key set.
  const char* network[] = {"lanPortNumber=7700",         "inetPortRangeLo=6100",     "inetPortRangeHi=6200",
                           "postEnterLeaveMessages=0",   "chatClientListFormat=2",   "allowedVehicleClasses=9",
                           "allowLateJoin=0",            "networkReliability=80",    "enableLog=0",
                           "showTestServers=1"};
  std::string settings = dir.read("system/stone.ini") + "\n[Network]\n";
  for (const char* line : network) settings += std::string(line) + "\n";
  dir.write("system/stone.ini", settings);
  Child c = start("run");
  // Wait until start-up reached the menu.
  for (int i = 0; i < 600 && !stderrContains(c, "going to menu"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(stderrContains(c, "going to menu"));
  EXPECT_TRUE(stderrContains(c, "initSockets")) << "the network game started";
  ::kill(c.pid, SIGTERM);
  EXPECT_EQ(waitFor(c, 60), 0);
  EXPECT_TRUE(stderrContains(c, "killSockets")) << "and was shut down";
  // The network keys are written back as they were read.
  const std::string written = dir.read("system/stone.ini");
  for (const char* line : network) EXPECT_NE(written.find(std::string(line) + "\n"), std::string::npos) << line;
  // Start-up opened the default sound device (the dummy driver's one) and
  // shutdown wrote the [Sound] section back.
  const size_t sound = written.find("[Sound]\n");
  ASSERT_NE(sound, std::string::npos) << written;
  EXPECT_NE(written.find("DeviceName=WavOutWrite: System audio output device\n", sound), std::string::npos) << written;
  EXPECT_NE(written.find("SfxChannel0Vol=0.2\n", sound), std::string::npos) << "the effects held to a fifth";
}

// Each renderer driver beside the executable is bound, sets the mode and
// shows frames: the choice stands in the settings written at shutdown (a
// driver that failed would have put the game back on its own renderer).
TEST_F(GameProcess, EachRendererChoiceStartsAndIsKept) {
  install();
  const fs::path drivers = fs::path(DC_GAME_EXECUTABLE).parent_path();
  for (const char* driver : {"fwrgl", "fwrdx8", "fwrdx8tl"}) {
    fs::copy_file(drivers / (std::string(driver) + ".so"), dir.file(std::string(driver) + ".so"),
                  fs::copy_options::overwrite_existing);
  }
  for (const char* driver : {"fwrgl", "fwrdx8", "fwrdx8tl"}) {
    SCOPED_TRACE(driver);
    dir.write("system/stone.ini", std::string("[Graphics]\ngamePIXX=640\ngamePIXY=480\nuseDirect3D=1\nrendererDLLPath=") +
                                      driver + "\n");
    Child c = start(driver);
    for (int i = 0; i < 600 && !stderrContains(c, "going to menu"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(stderrContains(c, "going to menu"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // frames shown
    ::kill(c.pid, SIGTERM);
    EXPECT_EQ(waitFor(c, 60), 0);
    EXPECT_FALSE(stderrContains(c, "Driver error"));
    const std::string settings = dir.read("system/stone.ini");
    EXPECT_NE(settings.find("useDirect3D=1"), std::string::npos) << settings;
    EXPECT_NE(settings.find(std::string("rendererDLLPath=") + driver + "\n"), std::string::npos) << settings;
  }
}

TEST_F(GameProcess, ASecondCopyExitsWithOneWhileTheFirstRuns) {
  install();
  Child first = start("first");
  for (int i = 0; i < 600 && !stderrContains(first, "going to menu"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Child second = start("second");
  EXPECT_EQ(waitFor(second, 60), 1);
  ::kill(first.pid, SIGTERM);
  EXPECT_EQ(waitFor(first, 60), 0);
}

// The language archive the settings name is mounted first; one that cannot
// be mounted stops the start with its name and reason, and the player's
// setting stays as it was.
TEST_F(GameProcess, ALanguageArchiveThatCannotBeMountedStopsTheStart) {
  install();
  struct SCase {
    const char* language;
    const char* message;
  };
  for (const SCase& c : {SCase{"XYZ", "Error mounting XYZtxt.pod: File not found"},
                         SCase{"ITA", "Error mounting ITAtxt.pod: File not found"}}) {
    SCOPED_TRACE(c.language);
    const std::string settings =
        std::string("[Graphics]\ngamePIXX=640\ngamePIXY=480\n[Game]\nlanguage=") + c.language + "\n";
    dir.write("system/stone.ini", settings);
    Child child = start(std::string("language") + c.language);
    EXPECT_EQ(waitFor(child, 60), 1);
    EXPECT_TRUE(stderrContains(child, c.message));
    EXPECT_FALSE(stderrContains(child, "going to menu"));
    EXPECT_EQ(dir.read("system/stone.ini"), settings);
  }

  // With its archive there, a code the table does not know starts the game.
  fs::copy_file(dir.file("ENGtxt.pod"), dir.file("XYZtxt.pod"));
  dir.write("system/stone.ini", "[Graphics]\ngamePIXX=640\ngamePIXY=480\n[Game]\nlanguage=XYZ\n");
  Child c = start("languageXYZarchive");
  for (int i = 0; i < 600 && !stderrContains(c, "going to menu"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(stderrContains(c, "going to menu"));
  EXPECT_TRUE(stderrContains(c, "XYZtxt.pod' mounted OK"));
  ::kill(c.pid, SIGTERM);
  EXPECT_EQ(waitFor(c, 60), 0);
  EXPECT_NE(dir.read("system/stone.ini").find("language=XYZ\n"), std::string::npos);
}

TEST_F(GameProcess, TheSampleInstallCarriesTheEnglishLanguageArchive) {
  install();
  // Made by our own tools: an archive holding the English message table,
  // which the start loads (a malformed table would stop it).
  EXPECT_TRUE(fs::exists(dir.file("ENGtxt.pod")));
  // The console's log of an earlier run goes at the start, and nothing logs.
  dir.write("console.txt", "an earlier run\n");
  Child c = start("english");
  for (int i = 0; i < 600 && !stderrContains(c, "going to menu"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(stderrContains(c, "going to menu"));
  EXPECT_FALSE(stderrContains(c, "Error mounting"));
  EXPECT_FALSE(stderrContains(c, "language"));
  ::kill(c.pid, SIGTERM);
  EXPECT_EQ(waitFor(c, 60), 0);
  EXPECT_FALSE(fs::exists(dir.file("console.txt")));
}

}  // namespace
