// A temporary folder for a test's fixtures, removed with everything in it
// when the object goes.
#pragma once

#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return mPath; }
  // path() + "/" + relative
  std::string file(const std::string& relative) const;
  // Writes bytes to a file below the folder, creating its folders.
  void write(const std::string& relative, const std::string& bytes) const;
  std::string read(const std::string& relative) const;

 private:
  std::string mPath;
};

// Runs the test with the working folder set to dir, restoring it afterwards.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::string& dir);
  ~ScopedCurrentFolder();

 private:
  std::string mOld;
};
