// The presence glue's answers to the front end: each presence entry of the
// multiplayer network services goes to the network game's presence
// operations.
#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "net/net_game.h"

// Overwrites only the entries assigned here and leaves the rest of the table alone, which lets
// registerPresenceServices pass in a table that is already filled. The lambdas capture nothing:
// gNetGame is reached when an entry is called, not when it is registered.
void addPresenceServices(SMultiplayerNetServices& s) {
  s.isGameSpyLoggedIn = [] { return gNetGame.isGameSpyLoggedIn(); };
  s.gameSpyLogoff = [] { gNetGame.gameSpyLogoff(); };
  s.startGameSpyNewUser = [](char* message, size_t size) { return gNetGame.startGameSpyNewUser(message, size); };
  s.updateGameSpyNewUser = [](char* message, size_t size) { return gNetGame.updateGameSpyNewUser(message, size); };
  s.startGameSpyNickSearch = [](char* message, size_t size) {
    return gNetGame.startGameSpyNickSearch(message, size);
  };
  s.updateGameSpyNickSearch = [](char* message, size_t size) {
    return gNetGame.updateGameSpyNickSearch(message, size);
  };
  s.startGameSpyLogin = [](int index, char* message, size_t size) {
    return gNetGame.startGameSpyLogin(index, message, size);
  };
  s.updateGameSpyLogin = [](char* message, size_t size) { return gNetGame.updateGameSpyLogin(message, size); };
  s.getGameSpyNickCount = [] { return gNetGame.getGameSpyNickCount(); };
  s.getGameSpyNick = [](int index) { return gNetGame.getGameSpyNick(index); };
  s.requestMyGameSpyProfile = [](char* message, size_t size) {
    return gNetGame.requestMyProfileInfo(message, size);
  };
  s.pollMyGameSpyProfile = [](plat::PresenceProfileInfo& profile, char* message, size_t size) {
    return gNetGame.pollMyProfileInfo(profile, message, size);
  };
  // passwordChanged travels beside the profile, so the caller has to say whether the password was
  // edited.
  s.setMyGameSpyProfile = [](const plat::PresenceProfileInfo& profile, bool passwordChanged, char* message,
                             size_t size) { return gNetGame.updateMyProfile(profile, passwordChanged, message, size); };
  s.getGameSpyBuddyCount = [] { return gNetGame.getBuddyCount(); };
  s.getGameSpyBuddyInfo = [](int index, plat::PresenceProfileInfo& profile, plat::PresenceBuddyStatus& status) {
    return gNetGame.getBuddyInfo(index, profile, status);
  };
  // Converts the network game's pending request into the front end's SBuddyRequest. When nothing
  // is pending it returns false and leaves request untouched, so the result must be tested before
  // the fields are read.
  s.getBuddyRequest = [](SBuddyRequest& request) {
    plat::PresenceProfileInfo info{};
    int32_t profileId = 0;
    // Receives the reason text that getPendingBuddyRequest writes; it is not copied into request,
    // so the front end does not get it.
    char reason[256];
    if (!gNetGame.getPendingBuddyRequest(info, &profileId, reason, sizeof reason)) return false;
    // Clears whatever the caller's object held before, so a field not filled below keeps its
    // default instead of a value from an earlier request.
    request = SBuddyRequest();
    // sizeof gives the limit of each destination only while these members are arrays; as pointers
    // they would yield the pointer's size.
    copyText(request.nick, sizeof request.nick, info.nick);
    copyText(request.email, sizeof request.email, info.email);
    copyText(request.firstName, sizeof request.firstName, info.firstName);
    copyText(request.lastName, sizeof request.lastName, info.lastName);
    request.profileId = profileId;
    return true;
  };
  s.answerBuddyRequest = [](int profileId, bool yes) { gNetGame.answerBuddyRequest(profileId, yes); };
  s.requestProfileInfo = [](int profileId, char* message, size_t size) {
    return gNetGame.requestProfileInfo(profileId, message, size);
  };
  s.sendBuddyRequest = [](int profileId, char* message, size_t size) {
    return gNetGame.sendBuddyRequest(profileId, message, size);
  };
  s.removeBuddy = [](int profileId, char* message, size_t size) {
    return gNetGame.deleteBuddy(profileId, message, size);
  };
  s.sendBuddyMessage = [](int profileId, const char* text, char* message, size_t size) {
    return gNetGame.sendBuddyMessage(profileId, text, message, size);
  };
  // The presence kit has no operation that deletes a profile: the request is
  // refused with a text rather than reported done.
  s.deleteGameSpyProfile = [](char* message, size_t size) {
    // The login test comes first, so a player who is not logged in gets the refusal for that
    // instead of the text below.
    if (!gNetGame.isGameSpyLoggedIn()) return refusePresence(message, size);
    copyText(message, size, translateMessage("Deleting a GameSpy profile is not available"));
    return false;
  };
}

void registerPresenceServices() {
  // Works on a copy of the current table and installs it whole; starting from an empty table would
  // drop the entries registered earlier.
  SMultiplayerNetServices s = multiplayerNet();
  addPresenceServices(s);
  setMultiplayerNetServices(s);
}
