// The log the stand-in driver libraries write: one line per call the game
// made of them, in the working folder's "fake_driver.log".
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The calls logged in the folder since the last reading, oldest first; the
// log is emptied.
inline std::vector<std::string> takeFakeDriverCalls(const std::string& folder) {
  const std::string path = folder + "/fake_driver.log";
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  in.close();
  std::filesystem::remove(path);
  return lines;
}
