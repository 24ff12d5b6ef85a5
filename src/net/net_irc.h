// The lobby's chat over IRC: one TCP connection to a chat server of the
// master list, the registration with the server's own lines, the output of
// lines through a send buffer (and "irc.log" while enableLog is set), and the
// per-frame poll that splits, parses and dispatches what the server says.
// The rooms, the users of the current room and their status strings are in
// net_chat_rooms.cpp; the ignore list, flood limit and profanity filter in
// net_chat_safety.cpp. The operations on the game's tables are CNetGame's
// (net_game.h); the module state lives here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/socket.h"

class CNetGame;
struct SNetPacket;

// Type bits of the on-screen message list that the chat posts with.
enum : uint32_t {
  kChatMsgServer = 1,     // server notices for IRC operators, the operator grant
  kChatMsgNotice = 2,     // the connection and the room: broadcasts, kicks, bans
  kChatMsgRoom = 4,       // room lines and room events
  kChatMsgPrivate = 8,    // private lines
  kChatMsgEntered = 16,   // a user entered the room
  kChatMsgLeft = 32,      // a user left the room or quit
};

// The module that the chat client's fatal reports name.
constexpr const char* kChatErrorFile = "core/netirc";
constexpr int kIrcRecvSize = 2048;
constexpr int kIrcSendSize = 4096;
constexpr int kIrcLineSize = 500;       // a line and its line feed stay below 499 bytes
constexpr int kIrcMaxParams = 15;
constexpr int kIrcParamSize = 256;
constexpr int kChatNickLength = 12;
constexpr int kMaxMotdLines = 100;
constexpr int kMotdPoolSize = 8192;
constexpr int kChatErrorSize = 256;
constexpr float kIrcRequestTimeout = 30.0f;  // room-list and WHO requests
constexpr float kIrcSilencePing = 60.0f;     // a PING of our own after this much silence
constexpr float kIrcQuietSend = 20.0f;       // ... when nothing was sent for this long
constexpr float kIrcSilenceLimit = 120.0f;   // the connection is given up

// One parsed line (parseIrcLine fills every field).
struct SIrcLine {
  char prefix[kIrcParamSize];
  char command[kIrcParamSize];
  int paramCount = 0;
  char params[kIrcMaxParams][kIrcParamSize];
  int numeric = -1;  // the command as a number, -1 for a named command
  const char* last() const { return paramCount > 0 ? params[paramCount - 1] : ""; }
};
// Splits a line (without its terminator) into prefix, command and at most 15
// parameters; longer parameters are cut to 255 characters.
void parseIrcLine(const char* line, SIrcLine& out);

// ---------------------------------------------------------------- module state
extern Socket gChatSocket;
extern int32_t gIrcSendCount;      // bytes waiting in the send buffer
extern int32_t gIrcRecvCount;      // bytes received, not yet taken as lines
extern int32_t gIrcLastSend;       // network clock
extern int32_t gIrcLastReceive;    // network clock
extern int32_t gChatServerIndex;   // -1 none
extern int32_t gIrcRegState;       // 0 under way, 1 registered, -1 failed or disconnected
extern uint32_t gIrcAddress;       // this client's address as the server saw it, host order
extern uint32_t gIrcChallenge;
extern char gChatNick[16];
extern int32_t gIsIrcOperator;
extern char gChatErrorText[kChatErrorSize];

// The challenge answer: four letters 'A'..'P' (and a terminator) mixed from
// the address the server reported, its challenge and the nick. The relay
// standing in for the server's own part computes the same.
void chatChallengeAnswer(uint32_t address, uint32_t challenge, const char* nick, char out[5]);

// The three registration command formats (kept scrambled in the program):
// the challenge answer; the nick; the client tag, this machine's public
// address, the server's address and the status string.
const char* chatRegistrationFormat(int index);

// Formats one line and queues it. A line of more than 498 characters stops
// the program ("IRC Message '%s' is too long!"); carriage returns and line
// feeds inside the text are removed so that no parameter can start another
// command. False when nothing was queued.
bool sendIrcLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Sends what the socket takes of the buffer now; the rest stays queued.
void flushIrcSend();
// Reads and handles everything that arrived; once per frame (pollNetwork).
void pollIrc(CNetGame& game);
// Handles one received line (its terminator already removed).
void handleIrcLine(CNetGame& game, char* line);
// The chat screens' per-frame check: false with the reason when the Internet
// link or the chat connection was lost.
bool pollChat(CNetGame& game, char* message, size_t size);
// The reason the chat connection ended, handed over once.
bool getChatError(char* message, size_t size);
// Every chat module value back to its start (program start, tests).
void resetChatModule();
// The hooks the chat client fills in the network game's hook table.
struct SNetGameHooks;
void addChatHooks(SNetGameHooks& hooks);
