// A message table loaded for the length of a test, from a file in a folder
// of its own as the program reads it; the English texts come back when it
// goes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/config/message_table.h"
#include "support/temp_dir.h"

class CRaceTranslations {
 public:
  explicit CRaceTranslations(const std::vector<SMessagePair>& pairs) {
    std::string text, error;
    EXPECT_TRUE(formatMessageFile(pairs, text, error)) << error;
    mDir.write("msglist.txt", text);
    ScopedCurrentFolder in(mDir.path());
    loadMessageFile(".\\msglist.txt");
    EXPECT_EQ(messageCount(), int(pairs.size()));
  }
  ~CRaceTranslations() { freeMessageFile(); }
  CRaceTranslations(const CRaceTranslations&) = delete;
  CRaceTranslations& operator=(const CRaceTranslations&) = delete;

 private:
  TempDir mDir;
};
