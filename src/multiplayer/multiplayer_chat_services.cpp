// The chat client's answers to the front end: each chat entry of the
// multiplayer network services goes to the network game's IRC client.
#include "multiplayer/multiplayer_net.h"
#include "net/net_game.h"

// Replaces only the chat entries of the table it is given and leaves its other fields as they
// were. The lambdas capture nothing and reach gNetGame when called, so the table holds no chat
// state of its own.
void addChatClientServices(SMultiplayerNetServices& s) {
  s.isChatConnected = [] { return gNetGame.isChatConnected(); };
  s.getChatRoomName = [] { return gNetGame.getChatRoomName(); };
  s.getChatRoomTopic = [] { return gNetGame.getChatRoomTopic(); };
  s.isChatFlooding = [] { return gNetGame.isChatFlooding(); };
  s.sendRoomMessage = [](const char* text) { gNetGame.sendRoomMessage(text); };
  // The argument order changes here: the front end passes nick, name, text, while the game takes
  // text, nick, name. All three have the same type, so a mix-up would still compile.
  s.sendPrivateMessage = [](const char* nick, const char* name, const char* text) {
    gNetGame.sendPrivateMessage(text, nick, name);
  };
  // The game's answer is a number; any value but 0 counts as yes.
  s.isIrcOperator = [] { return gNetGame.isIrcOperator() != 0; };
  s.ircOperLogin = [](const char* name, const char* password) { gNetGame.ircOperLogin(name, password); };
  s.sendRawIrc = [](const char* line) { gNetGame.sendRawIrc(line); };
  s.getMyChatClientIndex = [] { return gNetGame.getMyChatClientIndex(); };
  s.findChatClient = [](const char* nick) { return gNetGame.findChatClient(nick); };
  s.setChatOperator = [](int client, bool on) { gNetGame.setChatOperator(client, on); };
  s.kickChatUser = [](int client, int minutes) { gNetGame.kickChatUser(client, minutes); };
  s.setNickIgnored = [](const char* nick, bool on) { gNetGame.setNickIgnored(nick, on); };
  s.setChatRoomTopic = [](const char* topic) { gNetGame.setChatRoomTopic(topic); };
  s.setChatRoomKey = [](const char* key) { gNetGame.setChatRoomKey(key); };
  s.joinChatRoom = [](const char* room, const char* key) { gNetGame.joinChatRoom(room, key); };
  s.updateChatRoomJoin = [](char* message, size_t size) { return gNetGame.updateChatRoomJoin(message, size); };
  s.leaveChatRoom = [] { gNetGame.leaveChatRoom(); };
  s.disconnectChat = [] { gNetGame.disconnectChat(); };
  s.isRoomListPending = [] { return gNetGame.isRoomListPending(); };
  s.requestRoomList = [] { gNetGame.requestRoomList(); };
  s.updateChatConnect = [](char* message, size_t size) { return gNetGame.updateChatConnect(message, size); };
  s.connectChatServer = [](int server) { gNetGame.connectChatServer(server); };
  s.updateChatServerPings = [](char* message, size_t size) {
    return gNetGame.updateChatServerPings(message, size);
  };
}

// Works on a copy of the current table and then installs the whole copy, so services registered
// earlier by others stay in place. Entries set between the copy and the install would be lost.
void registerChatClientServices() {
  SMultiplayerNetServices s = multiplayerNet();
  addChatClientServices(s);
  setMultiplayerNetServices(s);
}
