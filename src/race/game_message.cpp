#include "race/game_message.h"

#include <cstring>

#include "foundation/system/text_format.h"

CGameMessage gGameMessages;

int CGameMessage::addMessage(int type, const char* text, const char* sender) {
  if (count >= kMaxGameMessages) {
    std::memmove(&messages[0], &messages[1], sizeof(SGameMessage) * (kMaxGameMessages - 1));
    --count;
  }
  SGameMessage& m = messages[count++];
  m = SGameMessage{};
  m.type = type;
  if (sender && sender[0]) formatText(m.text, sizeof m.text, "%s> %s", sender, text ? text : "");
  else copyText(m.text, sizeof m.text, text ? text : "");
  return 1;
}
