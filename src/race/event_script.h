// The event scripts of a level or mission. This is their least form: a
// script file is found in the folder "scripts" and its text kept for the
// script language, which is not built yet.
#pragma once

#include <cstdint>
#include <string>

constexpr int kScriptNameSize = 64;

class CEventScript {
 public:
  // Loads the text of a script of the folder "scripts"; the name must be a
  // plain file name. Fatal when it cannot be read.
  void load(const char* fileName);
  // Forgets the script.
  void clear();

  char fileName[kScriptNameSize] = {};  // empty while no script is loaded
  std::string text;
};

extern CEventScript gEventScript;
