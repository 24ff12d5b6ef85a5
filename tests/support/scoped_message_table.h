// A message table loaded for the length of one test: written as the file
// ".\msglist.txt" of the working folder, read through the file layer as the
// program reads it, and freed again (the English texts back) when the object
// goes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/config/message_table.h"

class ScopedMessageTable {
 public:
  explicit ScopedMessageTable(const std::vector<SMessagePair>& messages) {
    std::string text, error;
    if (!formatMessageFile(messages, text, error)) {
      ADD_FAILURE() << error;
      return;
    }
    {
      std::ofstream out("msglist.txt", std::ios::binary);
      out << text;
    }
    loadMessageFile(".\\msglist.txt");
    std::remove("msglist.txt");
    EXPECT_EQ(messageCount(), int(messages.size()));
  }
  ~ScopedMessageTable() { freeMessageFile(); }
  ScopedMessageTable(const ScopedMessageTable&) = delete;
  ScopedMessageTable& operator=(const ScopedMessageTable&) = delete;
};
