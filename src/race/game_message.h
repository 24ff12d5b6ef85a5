// The on-screen message list: short texts that any module posts with a type
// bit (race events, mission and script lines, chat, network and presence
// notices, typed-code confirmations). The race loop ages them every frame
// and the frame drawing shows those whose type passes the display mask,
// newest lowest, each fading out after a fixed time. The front ends use the
// same list with display settings of their own.
//
// The list and its display settings are module state shared by every
// CGameMessage object; the program uses the one global object. Main thread
// only. A bad index is a fatal error.
#pragma once

#include <cstdint>

class CBitFont;

constexpr int kMaxGameMessages = 500;
constexpr int kGameMessageSize = 256;    // texts are cut to 255 characters
constexpr int kMaxMessageLines = 10;     // display lines of one message
constexpr int kMessageLineBufferSize = 1024;

// The type bits.
enum : uint32_t {
  kMessageGeneral = 1,
  kMessageNetState = 2,
  kMessageChatRoom = 4,
  kMessagePrivate = 8,
  kMessageStatus1 = 16,
  kMessageStatus2 = 32,
  kMessageRaceChat = 64,
  kMessageSetting = 128,
  kMessageRace = 256,
  kMessagePresence = 2048,
};
// The types the race display shows: 1, 2 and 64 to 8192.
constexpr uint32_t kRaceMessageMask = 0x3FC3;

struct SGameMessage {
  uint32_t type;   // one type bit
  float age;       // seconds shown so far; 0 when posted
  int32_t lineCount;  // display lines of the last wrap (1..10)
  char text[kGameMessageSize];
  int32_t red, green, blue;  // colour of the type, 0..255
};

class CGameMessage {
 public:
  CGameMessage();
  ~CGameMessage();

  // Empties the list and zeroes every record.
  void clear();
  // Posts a message: "sender> text" when a sender is given and not empty,
  // else the text, cut to 255 characters. A full list drops its oldest
  // message first. Returns 1.
  int addMessage(uint32_t type, const char* text, const char* sender);
  // Record i of the whole list, oldest first.
  SGameMessage* getMessage(int i);
  // Removes record i; the later ones move down.
  void deleteMessage(int i);
  // Adds dt seconds to every message's age, unless an in-game menu is open.
  // The race loop calls the first, the front ends the second.
  void update(float dt);
  void ageMessages(float dt);
  // What the display shows: the wrap width in pixels, the type mask, the
  // font and the indent of continuation lines in pixels.
  void setDisplay(int width, uint32_t mask, CBitFont* font, int indent);
  // The messages whose type is in the display mask (the list is rebuilt and
  // every listed message wrapped when it changed).
  int getFilteredCount();
  // The n-th of them, oldest first.
  SGameMessage* getFilteredMessage(int n);
  // Wraps a message into at most 10 lines; sets its lineCount and points
  // lines[0..lineCount-1] into the shared line buffer (valid until the next
  // wrap). Returns the line count.
  int wrapMessage(SGameMessage* message, const char* lines[kMaxMessageLines]);
  // Draws the shown messages over the frame.
  void draw();
  int getCount();
};

// Opacity a message is drawn with at its age: race messages (type 256) stay
// for 1 s and fade out by 4 s, the others stay for 5 s and fade out by 7 s.
float messageOpacity(const SGameMessage& message);

extern CGameMessage gGameMessages;    // the message list
extern CGameMessage* gGameMessage;    // and the pointer it is reached through
