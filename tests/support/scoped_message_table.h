// A message table loaded for the length of one test: written as the file
// ".\msglist.txt" of a folder of its own (test programs run side by side in
// one working folder), read through the file layer as the program reads it,
// and freed again (the English texts back) when the object goes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/config/message_table.h"
#include "support/temp_dir.h"

class ScopedMessageTable {
 public:
  explicit ScopedMessageTable(const std::vector<SMessagePair>& messages) {
    std::string text, error;
    if (!formatMessageFile(messages, text, error)) {
      ADD_FAILURE() << error;
      return;
    }
    TempDir dir;
    dir.write("msglist.txt", text);
    {
      ScopedCurrentFolder in(dir.path());
      loadMessageFile(".\\msglist.txt");
    }
    EXPECT_EQ(messageCount(), int(messages.size()));
  }
  ~ScopedMessageTable() { freeMessageFile(); }
  ScopedMessageTable(const ScopedMessageTable&) = delete;
  ScopedMessageTable& operator=(const ScopedMessageTable&) = delete;
};
