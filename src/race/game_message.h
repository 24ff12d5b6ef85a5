// The on-screen message list of the race. This is its least form: the list
// itself (at most 500 messages, the oldest dropped) that the race display
// will show.
#pragma once

#include <cstdint>

constexpr int kMaxGameMessages = 500;
constexpr int kGameMessageSize = 256;  // texts are cut to 255 characters

struct SGameMessage {
  int32_t type;  // type bit
  int32_t age;
  char text[kGameMessageSize];
};

class CGameMessage {
 public:
  // Appends a message ("sender> text" when a sender is given); returns 1.
  int addMessage(int type, const char* text, const char* sender);
  void clear() { count = 0; }

  int32_t count = 0;
  SGameMessage messages[kMaxGameMessages] = {};
};

extern CGameMessage gGameMessages;  // the race's message list
