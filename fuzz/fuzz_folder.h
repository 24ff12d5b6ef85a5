// A temporary folder of a fuzz target's own: made when first needed (a
// function-level static), removed with everything in it when the process
// exits. Its name carries the target's name and a random number, so that
// targets running at once never share one.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class CFuzzFolder {
 public:
  explicit CFuzzFolder(const char* target) {
    std::random_device random;
    mPath = std::filesystem::temp_directory_path() / (std::string(target) + "_" + std::to_string(random()));
    std::filesystem::create_directories(mPath);
  }
  ~CFuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
  }
  CFuzzFolder(const CFuzzFolder&) = delete;
  CFuzzFolder& operator=(const CFuzzFolder&) = delete;

  const std::filesystem::path& path() const { return mPath; }
  // The path of a file in the folder.
  std::string file(const char* name) const { return (mPath / name).string(); }

 private:
  std::filesystem::path mPath;
};

// A fuzz folder made the current folder for the target's life, with a
// subfolder made in it when named; the system's temporary folder is current
// again when it goes.
class CFuzzWorkingFolder {
 public:
  explicit CFuzzWorkingFolder(const char* target, const char* subfolder = nullptr) : mFolder(target) {
    if (subfolder) std::filesystem::create_directories(mFolder.path() / subfolder);
    std::filesystem::current_path(mFolder.path());
  }
  ~CFuzzWorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
  }

  const std::filesystem::path& path() const { return mFolder.path(); }

 private:
  CFuzzFolder mFolder;
};
