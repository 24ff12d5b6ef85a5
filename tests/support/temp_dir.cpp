/*
 * Gives a test a folder of its own that is removed with everything in it when the object goes, and
 * a guard that switches the process's current folder and back. A guard inside a TempDir's scope is
 * undone first, before the folder is deleted.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

TempDir::TempDir() {
  // Inside the test program's run folder when it has one.
  const char* run = getenv("DC_TEST_RUN_DIR");
  const fs::path parent = run && *run ? fs::path(run) : fs::temp_directory_path();
  std::string tmpl = (parent / (run && *run ? "t.XXXXXX" : "dctest.XXXXXX")).string();
  // mkdtemp replaces the X's in tmpl itself, which then holds the real path.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  mPath = tmpl;
}

TempDir::~TempDir() {
  // With an error code, a failed removal doesn't throw out of the destructor.
  std::error_code ec;
  fs::remove_all(mPath, ec);
}

std::string TempDir::file(const std::string& relative) const { return mPath + "/" + relative; }

void TempDir::write(const std::string& relative, const std::string& bytes) const {
  fs::path p = fs::path(mPath) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

std::string TempDir::read(const std::string& relative) const {
  std::ifstream in(fs::path(mPath) / relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

ScopedCurrentFolder::ScopedCurrentFolder(const std::string& dir) {
  mOld = fs::current_path().string();
  fs::current_path(dir);
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
  std::error_code ec;
  fs::current_path(mOld, ec);
}
