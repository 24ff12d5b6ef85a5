// INI text held in memory, with the typed access of CIniFile.
//
// The format is freer than on disk: lines are trimmed and inner white space
// counts as blanks; section and key names compare without regard to case;
// "key = value" may have blanks around the equals sign; blank lines are
// skipped; a section ends at the next line that begins with "[".
#pragma once

#include <string>

#include "foundation/config/ini_file.h"

class CMemoryIni : public CIniFile {
 public:
  CMemoryIni();
  ~CMemoryIni() override;

  // The value of the key in the current section (cut to size - 1
  // characters); the buffer is left alone when there is none.
  void getString(const char* key, char* buffer, int size) override;
  // Replaces the key's line, adds it to its section or appends the section;
  // control characters of the value are dropped. 0 when the section or key
  // holds control characters, or the key begins with "[".
  int setString(const char* key, const char* value) override;

  void setText(const char* text);  // copies the INI text (null empties it)
  const char* getText() const;     // the INI text, null when empty
  bool hasSection(const char* name) const;  // the section's header is present

 private:
  // The start of the current section's body, npos when it has none; kept
  // for the section last looked up until the text changes before it.
  size_t sectionBody();

  std::string mText;
  std::string mBodySection;  // the section whose body start is kept
  size_t mBody = 0;
  bool mBodyKnown = false;
};
