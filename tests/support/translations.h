// A message table of the test's own: written as ".\msglist.txt" into the
// working folder (a TempDir the test made current) and loaded; the test
// frees it with freeMessageFile.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/config/message_table.h"
#include "support/temp_dir.h"

inline void loadTranslations(const TempDir& dir, const std::vector<SMessagePair>& messages) {
  std::string table, error;
  ASSERT_TRUE(formatMessageFile(messages, table, error)) << error;
  dir.write("msglist.txt", table);
  loadMessageFile(".\\msglist.txt");
}
