/*
 * Runs the GameSpy login session and the profile, buddy and own-status data that hang on it. A
 * start call prepares the connection, and the matching update call, made once a frame, resolves
 * the service's host, sends the request and waits for a callback to move gGameSpyState. The kit
 * answers through callbacks that fill the global lists here; an entry with an empty nick is still
 * waiting for its profile. Errors met inside a callback are only recorded, and the connection is
 * torn down later by pollGameSpy or an update call. gameSpyLogoff is the one full reset, so new
 * session state has to be cleared there too.
 */
#include "net/net_presence.h"

#include <strings.h>

#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "net/host_lookup.h"
#include "net/net_chat_rooms.h"
#include "net/net_game.h"
#include "net/net_irc.h"
#include "net/net_master.h"
#include "net/net_services.h"
#include "net/presence_heap.h"

using plat::PresenceConnection;
using plat::PresenceKit;
using plat::PresenceProfileInfo;

plat::PresenceConnection gGameSpyConnection = nullptr;
// -2 is prepared but not yet asked, 0 is asked and waiting, 1 is answered, and -1 is failed or no
// session. A nick search also ends in 1, so this value alone does not mean logged in.
int32_t gGameSpyState = -1;
// The id as the connect answer gave it. gGameSpyProfile holds what profileFromId made of it, or
// the same id when that call fails. The second is the one compared with incoming profiles, and 0
// there means nobody is logged in.
int32_t gGameSpyProfileId = 0;
int32_t gGameSpyProfile = 0;
// gameSpyLogoff leaves this text alone, so a flow that finds its connection gone can still report
// the reason.
char gGameSpyError[kGameSpyErrorSize] = "";
int32_t gGameSpyNickCount = 0;
char gGameSpyNicks[kMaxGameSpyNicks][32] = {};
// Set by the error callback and acted on by pollGameSpy once the kit's process call has returned.
int32_t gGameSpyLogoffPending = 0;
// Holds the own profile as last received. updateMyProfile also uses it as the baseline that
// decides which fields have changed.
plat::PresenceProfileInfo gMyGameSpyInfo = {};
// The status last handed to the kit, which updatePresence compares against to skip repeats. Logoff
// sets status to 0, which matches nothing published and so forces a fresh publish after the next
// login.
SPublishedStatus gPublishedStatus = {1, "", ""};
int32_t gBuddyCount = 0;
SGameSpyBuddy gBuddies[kMaxBuddies] = {};
int32_t gBuddyRequestCount = 0;
SGameSpyBuddyRequest gBuddyRequests[kMaxBuddyRequests] = {};
int32_t gBuddyMessageCount = 0;
// Messages wait here without a sender name until a profile with their id arrives.
SGameSpyBuddyMessage gBuddyMessages[kMaxBuddyMessages] = {};
CGetHostInfo gGameSpyHostLookup;

namespace {

// Deleted at the start of initGameSpy and again at logoff, so that profiles cached in one session
// are not carried into the next.
constexpr const char* kPresenceCacheFile = "gp.info";
constexpr int kNoMaskSet = -1;

// Changes only after the kit accepts a mask, and goes back to kNoMaskSet at logoff because a new
// connection has been told nothing.
int32_t gLastInfoMask = kNoMaskSet;  // the visibility mask last given to the kit

PresenceKit& kit() { return plat::presenceKit(); }

// The flows and the service each asks.
enum PresenceFlow { kFlowNewUser, kFlowNickSearch, kFlowLogin };

// A nick search talks to a different service than a login or a new user, so each of the two has
// its own host name and its own address to resolve.
int serviceOf(PresenceFlow flow) {
  return flow == kFlowNickSearch ? plat::kPresenceSearchManager : plat::kPresenceConnectionManager;
}

// The host names the master-server list gave replace the kit's own.
void applyServiceHosts() {
  if (gPresenceConnectionHost[0]) kit().setServiceHost(plat::kPresenceConnectionManager, gPresenceConnectionHost);
  if (gPresenceSearchHost[0]) kit().setServiceHost(plat::kPresenceSearchManager, gPresenceSearchHost);
}

// The number has to be -1 and not 0, because showProfile prints it for any other value: a plainly
// zeroed record would show "ICQ: 0". The zeroed nick marks the profile as not yet received.
void emptyProfile(PresenceProfileInfo& info) {
  std::memset(&info, 0, sizeof info);
  info.icqNumber = -1;
}

void notLoggedIn(char* message, size_t size) {
  copyText(message, size, translateMessage("Not logged in to GameSpy"));
}

void postPresence(uint32_t type, const char* text, const char* sender) {
  netServices().postMessage(type, text, sender);
}

// The chat users with the profile id get or lose the buddy flag.
void setChatBuddyFlag(CNetGame& game, int32_t profileId, bool on) {
  // Zero stands for no profile. Without this test it would match every chat user whose profile id
  // is still 0 and flag them all.
  if (profileId == 0) return;
  for (int i = 0; i < game.chatClientCount; ++i) {
    SNetChatClient& user = game.chatClients[i];
    if (user.profileId != profileId) continue;
    if (on)
      user.flags |= kChatUserBuddy;
    else
      user.flags &= uint8_t(~kChatUserBuddy);
  }
}

// Closes the gap by moving later entries down one, which keeps the order of arrival. With 3
// entries and index 1, entry 2 moves to slot 1 and the count becomes 2. The index must be below
// the count, and indexes or references taken earlier may name another entry afterwards.
void removeBuddyRequestAt(int index) {
  for (int i = index; i + 1 < gBuddyRequestCount; ++i) gBuddyRequests[i] = gBuddyRequests[i + 1];
  --gBuddyRequestCount;
}

void removeBuddyMessageAt(int index) {
  for (int i = index; i + 1 < gBuddyMessageCount; ++i) gBuddyMessages[i] = gBuddyMessages[i + 1];
  --gBuddyMessageCount;
}

// The status text of a buddy's status record, the service's own when it gave one.
const char* buddyStatusText(const plat::PresenceBuddyStatus& status) {
  // The service's text comes first, then the number decides: 0 is offline, 2 and 3 are playing,
  // and other values count as online.
  if (status.statusText[0]) return status.statusText;
  if (status.status == 0) return translateMessage("Offline");
  if (status.status == 2 || status.status == 3) return translateMessage("Playing");
  return translateMessage("Online");
}

// Asks the kit for a profile whose answer goes to gameSpyProfileCallback.
int askProfile(CNetGame& game, int32_t profileId) {
  return kit().getInfo(gGameSpyConnection, profileId, gameSpyProfileCallback, &game);
}

// The lines of a profile nobody waited for.
void showProfile(const PresenceProfileInfo& info) {
  char line[512];
  formatText(line, sizeof line, translateFormat("GameSpy profile for %s:"), info.nick);
  postPresence(1, line, nullptr);
  if (info.email[0]) {
    formatText(line, sizeof line, translateFormat("    Email: %s"), info.email);
    postPresence(1, line, nullptr);
  }
  // Either name is enough to print the line, so one of the two may be blank in it.
  if (info.firstName[0] || info.lastName[0]) {
    formatText(line, sizeof line, translateFormat("    Real name: %s %s"), info.firstName, info.lastName);
    postPresence(1, line, nullptr);
  }
  // The mask bit says the field was given at all. A value that is neither of the two constants
  // prints nothing.
  if (info.itemMask & plat::kPresenceMaskSex) {
    if (info.sex == plat::kPresenceSexMale) postPresence(1, translateMessage("    Sex: Male"), nullptr);
    if (info.sex == plat::kPresenceSexFemale) postPresence(1, translateMessage("    Sex: Female"), nullptr);
  }
  if (info.icqNumber != -1) {
    formatText(line, sizeof line, translateFormat("    ICQ: %d"), info.icqNumber);
    postPresence(1, line, nullptr);
  }
  if ((info.itemMask & plat::kPresenceMaskHomePage) && info.homePage[0]) {
    formatText(line, sizeof line, translateFormat("    Home page: %s"), info.homePage);
    postPresence(1, line, nullptr);
  }
}

// The start of a flow: the connection prepared, the host's lookup begun
// when the kit has no address for it.
bool startFlow(CNetGame& game, PresenceFlow flow, char* message, size_t size) {
  // Login is the one flow that does not ask for a fresh start, so it can carry on with the
  // connection a finished nick search left behind.
  if (!initGameSpy(game, message, size, flow != kFlowLogin)) return false;
  applyServiceHosts();
  const int service = serviceOf(flow);
  // The lookup only begins here; updateFlow collects its result. An address the kit already holds
  // from an earlier flow is used as it is.
  if (!kit().serviceAddress(service, nullptr)) startGameSpyHostLookup(kit().serviceHost(service));
  gGameSpyState = -2;
  return true;
}

// One frame of a flow.
int updateFlow(CNetGame& game, PresenceFlow flow, char* message, size_t size) {
  // The connection can vanish between two frames, for instance when an error made pollGameSpy log
  // off. Returns 1 when the flow is done, 0 to be called again next frame, and -1 when it failed,
  // with the reason in message.
  if (!gGameSpyConnection) {
    copyText(message, size, gGameSpyError[0] ? gGameSpyError : translateMessage("Not logged in to GameSpy"));
    return -1;
  }
  const int service = serviceOf(flow);
  // Once the lookup succeeds the address is stored in the kit, so later frames skip this block.
  if (!kit().serviceAddress(service, nullptr)) {
    const int lookup = pollGameSpyHostLookup(service, kit().serviceHost(service), message, size);
    if (lookup == 0) return 0;
    if (lookup < 0) {
      game.gameSpyLogoff();
      return -1;
    }
  }
  if (gGameSpyState == -2) {
    // Set before the request goes out. A callback that ran inside the request would store 1 or -1,
    // and setting 0 afterwards would wipe that answer and leave the flow waiting.
    gGameSpyState = 0;
    const SNetGameServices& s = netServices();
    // The password goes to the kit and nowhere else.
    int result;
    if (flow == kFlowNickSearch)
      result = kit().searchNicks(gGameSpyConnection, s.localPlayerEmail(), s.localPlayerPresencePassword(), 0,
                                 gameSpyNicksCallback, &game);
    else if (flow == kFlowNewUser)
      result = kit().connectNewUser(gGameSpyConnection, s.localPlayerName(0), s.localPlayerEmail(),
                                    s.localPlayerPresencePassword(), 1, 0, gameSpyConnectCallback, &game);
    else
      result = kit().connect(gGameSpyConnection, s.localPlayerName(0), s.localPlayerEmail(),
                             s.localPlayerPresencePassword(), 1, 0, gameSpyConnectCallback, &game);
    if (result != plat::kPresenceOk) {
      // The text has to be fetched before the logoff, since gameSpyResultText asks the live
      // connection for its own wording.
      gameSpyResultText(result, message, size);
      game.gameSpyLogoff();
      return -1;
    }
  }
  // The state is read after the poll, so an answer that arrives during it ends the flow in the
  // same frame.
  pollNetwork(game);
  if (gGameSpyState == 1) return 1;
  if (gGameSpyState == 0) return 0;
  copyText(message, size, gGameSpyError);
  game.gameSpyLogoff();
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- helpers

void gameSpyResultText(int result, char* message, size_t size) {
  const char* text = result == plat::kPresenceMemoryError      ? "Out of memory"
                     : result == plat::kPresenceParameterError ? "Invalid GameSpy buddy parameter"
                     : result == plat::kPresenceNetworkError || result == plat::kPresenceServerError
                         ? "Error communicating with GameSpy"
                         : "Unknown GameSpy error";
  copyText(message, size, translateMessage(text));
  // The kit's own wording replaces the general text when there is a connection and it has
  // something to say. Callers that also log off must therefore call this first, while the
  // connection still exists.
  if (gGameSpyConnection) {
    const char* own = kit().errorString(gGameSpyConnection);
    if (own && own[0]) copyText(message, size, own);
  }
}

void startGameSpyHostLookup(const char* hostName) { gGameSpyHostLookup.lookupName(hostName ? hostName : ""); }

// Returns 0 while the lookup runs, 1 once the address is stored in the kit, and -1 with a message
// on failure. A finished lookup that found no address counts as a failure.
int pollGameSpyHostLookup(int service, const char* hostName, char* message, size_t size) {
  SHostEntry entry;
  const int32_t state = gGameSpyHostLookup.getResult(entry);
  if (state == CGetHostInfo::kPending) return 0;
  if (state != CGetHostInfo::kDone || entry.addressCount < 1) {
    formatText(message, size, translateFormat("DNS error resolving %s"), hostName ? hostName : "");
    return -1;
  }
  plat::NetAddress address;
  // Only the first address found is used. The copy length is that of the kit's address, so the
  // lookup's entry must hold at least as many bytes.
  std::memcpy(address.bytes, entry.addresses[0].bytes, sizeof address.bytes);
  kit().setServiceAddress(service, address);
  return 1;
}

int findBuddyRequest(int32_t profileId) {
  for (int i = 0; i < gBuddyRequestCount; ++i)
    if (gBuddyRequests[i].profileId == profileId) return i;
  return -1;
}

int findBuddy(int32_t profileId) {
  for (int i = 0; i < gBuddyCount; ++i)
    if (gBuddies[i].profileId == profileId) return i;
  return -1;
}

// Does not look for duplicates, so callers check findBuddy first. Returns the new index, or -1
// when the list is full. Starting at status 0 makes a first non-zero status count as coming
// online.
int addBuddy(CNetGame& game, int32_t profileId) {
  if (gBuddyCount >= kMaxBuddies) return -1;
  SGameSpyBuddy& buddy = gBuddies[gBuddyCount];
  emptyProfile(buddy.info);
  buddy.profileId = profileId;
  buddy.status = 0;
  setChatBuddyFlag(game, profileId, true);
  return gBuddyCount++;
}

void postBuddyStatus(CNetGame& game, int index) {
  PresenceProfileInfo info;
  plat::PresenceBuddyStatus status;
  // Zero is getBuddyInfo's failure value. On success it has already filled in a status text, so
  // the line below does not end blank.
  if (game.getBuddyInfo(index, info, status) == 0) return;
  char text[512];
  formatText(text, sizeof text, translateFormat("%s is now %s"), info.nick, status.statusText);
  postPresence(kPresenceMsgType, text, nullptr);
}

bool gameSpyTrue() { return true; }

// With fresh set, everything is logged off first and the lists are emptied. Without it, a
// connection whose last flow succeeded is kept with its callbacks, and one that is unfinished or
// failed is replaced.
bool initGameSpy(CNetGame& game, char* message, size_t size, bool fresh) {
  deleteFile(kPresenceCacheFile);
  if (fresh) {
    game.gameSpyLogoff();
  } else if (gGameSpyConnection) {
    if (gGameSpyState > 0) return true;
    kit().destroy(&gGameSpyConnection);
    gGameSpyConnection = nullptr;
  }
  // The arena is set up by the kit's first allocation through the hooks.
  registerGameSpyAllocator();
  // Each later step runs only while result is still OK, so the first failure is the one reported.
  int result = kit().initialize(&gGameSpyConnection);
  if (result == plat::kPresenceOk) result = kit().enable(gGameSpyConnection, plat::kPresenceInfoCaching);
  const struct {
    int kind;
    plat::PresenceCallback callback;
  } callbacks[] = {
      {plat::kPresenceErrorCallback, gameSpyErrorCallback},
      {plat::kPresenceBuddyRequestCallback, gameSpyBuddyRequestCallback},
      {plat::kPresenceBuddyMessageCallback, gameSpyBuddyMessageCallback},
      {plat::kPresenceBuddyStatusCallback, gameSpyBuddyStatusCallback},
  };
  // The game's address goes along as the callback parameter and is cast back in the callbacks, so
  // the game object has to outlive the connection.
  for (const auto& c : callbacks)
    if (result == plat::kPresenceOk) result = kit().setCallback(gGameSpyConnection, c.kind, c.callback, &game);
  if (result != plat::kPresenceOk) {
    gameSpyResultText(result, message, size);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- the kit's callbacks

void gameSpyConnectCallback(PresenceConnection, const void* args, void* param) {
  CNetGame& game = *static_cast<CNetGame*>(param);
  const auto& a = *static_cast<const plat::PresenceConnectArgs*>(args);
  if (a.result == plat::kPresenceOk) {
    gGameSpyState = 1;
    gGameSpyProfileId = a.profile;
    int32_t profile = 0;
    // A failed conversion falls back to the id from the answer, so gGameSpyProfile still gets a
    // value. It must be set before updatePresence, which returns at once while it is 0.
    if (kit().profileFromId(gGameSpyConnection, a.profile, &profile) != plat::kPresenceOk) profile = a.profile;
    gGameSpyProfile = profile;
    game.broadcastChatStatus(false);
    game.updatePresence();
  } else {
    gameSpyResultText(a.result, gGameSpyError, sizeof gGameSpyError);
    // The connection is left standing here, inside the kit's callback. updateFlow sees the -1,
    // copies the error text and does the logoff.
    gGameSpyState = -1;
    game.updatePresence();
  }
}

void gameSpyNicksCallback(PresenceConnection, const void* args, void* param) {
  (void)param;
  const auto& a = *static_cast<const plat::PresenceNicksArgs*>(args);
  if (a.result != plat::kPresenceOk) {
    gameSpyResultText(a.result, gGameSpyError, sizeof gGameSpyError);
    gGameSpyState = -1;
    return;
  }
  // A search that succeeds but finds no nick is reported as a wrong password, as the request
  // carried both the email and the password.
  if (a.nickCount < 1 || !a.nicks) {
    copyText(gGameSpyError, sizeof gGameSpyError, translateMessage("Incorrect password"));
    gGameSpyState = -1;
    return;
  }
  gGameSpyNickCount = 0;
  // Nicks beyond kMaxGameSpyNicks are dropped. A null entry still takes a slot as an empty string,
  // which keeps the numbering in step with the kit's list.
  for (int i = 0; i < a.nickCount && gGameSpyNickCount < kMaxGameSpyNicks; ++i)
    copyText(gGameSpyNicks[gGameSpyNickCount++], sizeof gGameSpyNicks[0], a.nicks[i] ? a.nicks[i] : "");
  gGameSpyState = 1;
}

void gameSpyErrorCallback(PresenceConnection, const void* args, void*) {
  // After the first error that ends the session, the ones that follow it are ignored, so the
  // player gets a single notice.
  if (gGameSpyLogoffPending) return;
  const auto& a = *static_cast<const plat::PresenceErrorArgs*>(args);
  const char* text = a.errorString ? a.errorString : "<unknown>";
  debugPrintf("GameSpy error callback, result = %d, code = %d, string = %s, fatal = %d\n", a.result, a.errorCode,
              text, a.fatal);
  char line[1024];
  // Codes 2 to 7 end the session even when the kit does not call them fatal; code 5 with fatal 0
  // logs off, for example. Other errors that are not fatal reach only the debug output.
  if (a.errorCode >= 2 && a.errorCode <= 7) {
    gGameSpyLogoffPending = 1;
    formatText(line, sizeof line, translateFormat("Logging off GameSpy: %s"), text);
    postPresence(kChatMsgNotice, line, nullptr);
  } else if (a.fatal) {
    gGameSpyLogoffPending = 1;
    formatText(line, sizeof line, translateFormat("Fatal GameSpy error: %s"), text);
    postPresence(kChatMsgNotice, line, nullptr);
  }
}

void gameSpyBuddyRequestCallback(PresenceConnection, const void* args, void* param) {
  CNetGame& game = *static_cast<CNetGame*>(param);
  const auto& a = *static_cast<const plat::PresenceBuddyRequestArgs*>(args);
  // A second request from the same profile is ignored while the first is on the list, and so is
  // any request that arrives when the list is full.
  if (gBuddyRequestCount >= kMaxBuddyRequests || findBuddyRequest(a.profile) >= 0) return;
  // Kept first, so that an answer the kit gives at once finds it.
  SGameSpyBuddyRequest& request = gBuddyRequests[gBuddyRequestCount++];
  emptyProfile(request.info);
  request.profileId = a.profile;
  copyText(request.reason, sizeof request.reason, a.reason ? a.reason : "");
  // Starts the wait that getPendingBuddyRequest measures against kBuddyRequestTimeout.
  request.time = gNetClock;
  if (askProfile(game, a.profile) != plat::kPresenceOk) {
    // The index is looked up again because a callback run inside askProfile could have moved or
    // removed the entry.
    const int index = findBuddyRequest(a.profile);
    if (index >= 0) removeBuddyRequestAt(index);
  }
}

void gameSpyBuddyStatusCallback(PresenceConnection, const void* args, void* param) {
  CNetGame& game = *static_cast<CNetGame*>(param);
  const auto& a = *static_cast<const plat::PresenceBuddyStatusArgs*>(args);
  int index = findBuddy(a.profile);
  // The buddy list is built from these callbacks: a profile not seen before is added on its first
  // status.
  if (index < 0) index = addBuddy(game, a.profile);
  if (index < 0) return;
  int kitIndex = 0;
  plat::PresenceBuddyStatus status{};
  if (kit().buddyIndex(gGameSpyConnection, a.profile, &kitIndex) != plat::kPresenceOk ||
      kit().buddyStatus(gGameSpyConnection, kitIndex, &status) != plat::kPresenceOk)
    return;
  SGameSpyBuddy& buddy = gBuddies[index];
  const int32_t previous = buddy.status;
  buddy.status = status.status;
  if (buddy.info.nick[0]) {
    // Only a change between offline and not offline is announced. Going from 0 to 1 posts a line,
    // while going from 1 to 2 is stored silently.
    if ((previous == 0) != (status.status == 0)) {
      char text[512];
      formatText(text, sizeof text, translateFormat("%s is now %s"), buddy.info.nick, buddyStatusText(status));
      postPresence(kPresenceMsgType, text, nullptr);
    }
  } else {
    // Without a nick there is no name to announce. The profile callback posts the status once the
    // profile is in.
    askProfile(game, a.profile);
  }
}

void gameSpyBuddyMessageCallback(PresenceConnection, const void* args, void* param) {
  CNetGame& game = *static_cast<CNetGame*>(param);
  const auto& a = *static_cast<const plat::PresenceBuddyMessageArgs*>(args);
  // A full list gives up its oldest message to make room for the new one.
  if (gBuddyMessageCount >= kMaxBuddyMessages) removeBuddyMessageAt(0);
  SGameSpyBuddyMessage& message = gBuddyMessages[gBuddyMessageCount++];
  message.profileId = a.profile;
  copyText(message.text, sizeof message.text, a.message ? a.message : "");
  askProfile(game, a.profile);
}

void gameSpyProfileCallback(PresenceConnection, const void* args, void* param) {
  CNetGame& game = *static_cast<CNetGame*>(param);
  const auto& info = *static_cast<const PresenceProfileInfo*>(args);
  if (info.result != plat::kPresenceOk) {
    gameSpyResultText(info.result, gGameSpyError, sizeof gGameSpyError);
    // The own profile's failure ends the wait for it.
    if (gGameSpyProfile != 0 && info.profile == gGameSpyProfile) gMyGameSpyInfo.result = info.result;
    return;
  }
  if (gGameSpyProfile != 0 && info.profile == gGameSpyProfile) {
    gMyGameSpyInfo = info;
    return;
  }
  const int32_t id = info.profile;
  // An answer serves one waiting entry and then stops: first a request without a nick, then a
  // message, then a buddy without a nick. What nobody was waiting for is shown as a profile the
  // player asked to see.
  const int request = findBuddyRequest(id);
  if (request >= 0 && !gBuddyRequests[request].info.nick[0]) {
    gBuddyRequests[request].info = info;
    char text[512];
    formatText(text, sizeof text, translateFormat("%s requests permission to make you a buddy."), info.nick);
    postPresence(kPresenceMsgType, text, nullptr);
    return;
  }
  // Posts one message per answer, the oldest first, since each message asked for its own profile.
  // Two messages from one sender lead to two requests, and the second answer posts the second
  // message.
  for (int i = 0; i < gBuddyMessageCount; ++i) {
    if (gBuddyMessages[i].profileId != id) continue;
    postPresence(kPresenceMsgType, gBuddyMessages[i].text, info.nick);
    removeBuddyMessageAt(i);
    return;
  }
  const int buddy = findBuddy(id);
  if (buddy >= 0 && !gBuddies[buddy].info.nick[0]) {
    gBuddies[buddy].info = info;
    // A buddy who is offline when the profile arrives is stored without an announcement.
    if (gBuddies[buddy].status != 0) postBuddyStatus(game, buddy);
    return;
  }
  showProfile(info);
}

// ---------------------------------------------------------------- the operations

bool CNetGame::startGameSpyNewUser(char* message, size_t size) { return startFlow(*this, kFlowNewUser, message, size); }
int CNetGame::updateGameSpyNewUser(char* message, size_t size) {
  return updateFlow(*this, kFlowNewUser, message, size);
}
bool CNetGame::startGameSpyNickSearch(char* message, size_t size) {
  return startFlow(*this, kFlowNickSearch, message, size);
}
int CNetGame::updateGameSpyNickSearch(char* message, size_t size) {
  return updateFlow(*this, kFlowNickSearch, message, size);
}
int CNetGame::getGameSpyNickCount() const { return gGameSpyNickCount; }
const char* CNetGame::getGameSpyNick(int index) const {
  return index >= 0 && index < gGameSpyNickCount ? gGameSpyNicks[index] : "";
}

bool CNetGame::startGameSpyLogin(int nickIndex, char* message, size_t size) {
  // An index outside the nick list leaves the player's name as it is. The name is set before the
  // flow starts because updateFlow reads it back when it sends the connect request.
  if (nickIndex >= 0 && nickIndex < gGameSpyNickCount) netServices().setLocalPlayerName(gGameSpyNicks[nickIndex]);
  return startFlow(*this, kFlowLogin, message, size);
}
int CNetGame::updateGameSpyLogin(char* message, size_t size) { return updateFlow(*this, kFlowLogin, message, size); }

bool CNetGame::isGameSpyLoggedIn() const {
  // The profile test is needed because a finished nick search also leaves a connection with state
  // 1, but only a successful connect sets gGameSpyProfile.
  return gGameSpyConnection != nullptr && gGameSpyState == 1 && gGameSpyProfile != 0;
}
int32_t CNetGame::getGameSpyProfileId() const { return gGameSpyProfile; }

// If the kit refuses to disconnect, the session is kept and false is returned. With no connection
// at all, the state is still reset and the call succeeds.
bool CNetGame::gameSpyDisconnect(char* message, size_t size) {
  if (gGameSpyConnection) {
    const int result = kit().disconnect(gGameSpyConnection);
    if (result != plat::kPresenceOk) {
      gameSpyResultText(result, message, size);
      return false;
    }
  }
  gameSpyLogoff();
  return true;
}

// Can be called with no connection, and the failure paths rely on that. It must not run from
// inside a kit callback, because it destroys the connection the kit is working on.
void CNetGame::gameSpyLogoff() {
  if (gGameSpyConnection) kit().destroy(&gGameSpyConnection);
  gGameSpyConnection = nullptr;
  gGameSpyProfileId = 0;
  gGameSpyProfile = 0;
  gGameSpyState = -1;
  gGameSpyNickCount = 0;
  gPublishedStatus.status = 0;
  gPublishedStatus.text[0] = 0;
  gPublishedStatus.location[0] = 0;
  emptyProfile(gMyGameSpyInfo);
  gBuddyRequestCount = 0;
  gBuddyCount = 0;
  gBuddyMessageCount = 0;
  gGameSpyLogoffPending = 0;
  gLastInfoMask = kNoMaskSet;
  // The own id and all buddy flags are cleared before the broadcast, so the status sent out
  // already shows the player as logged off.
  if (gMyChatClient >= 0 && gMyChatClient < chatClientCount) chatClients[gMyChatClient].profileId = 0;
  for (int i = 0; i < chatClientCount; ++i) chatClients[i].flags &= uint8_t(~kChatUserBuddy);
  broadcastChatStatus(false);
  deleteFile(kPresenceCacheFile);
}

void CNetGame::updatePresence() {
  if (!gGameSpyConnection || gGameSpyProfile == 0) return;
  const char* statusText = "";
  char location[256];
  copyText(location, sizeof location, "dunecrest://");
  // A game's address is given only while there is a role and the server's connection index is
  // valid; otherwise the location stays the bare prefix. The password mark is added only for role
  // 1.
  if (role != 0 && serverConnection >= 0 && serverConnection < connectionCount) {
    char address[64];
    formatIpPort(connections[serverConnection].address, address, sizeof address);
    formatText(location, sizeof location, "dunecrest://%s/?type=game", address);
    if (role == 1 && getGamePassword()[0]) appendText(location, sizeof location, "&passwordprotected=1");
  }
  // Nothing is sent when status, text and location all match the last publish, ignoring case, so
  // this can be called as often as needed.
  if (gPublishedStatus.status == 1 && strcasecmp(gPublishedStatus.text, statusText) == 0 &&
      strcasecmp(gPublishedStatus.location, location) == 0)
    return;
  gPublishedStatus.status = 1;
  copyText(gPublishedStatus.text, sizeof gPublishedStatus.text, statusText);
  copyText(gPublishedStatus.location, sizeof gPublishedStatus.location, location);
  kit().setStatus(gGameSpyConnection, 1, statusText, location);
}

void CNetGame::pollGameSpy() {
  if (!gGameSpyConnection) return;
  kit().process(gGameSpyConnection);
  // The logoff waits until process has returned, because the error callback that asks for it runs
  // inside that call.
  if (gGameSpyLogoffPending) gameSpyLogoff();
}

bool CNetGame::requestProfileInfo(int32_t profileId, char* message, size_t size) {
  if (!gGameSpyConnection) {
    notLoggedIn(message, size);
    return false;
  }
  const int result = askProfile(*this, profileId);
  if (result != plat::kPresenceOk) {
    gameSpyResultText(result, message, size);
    // A refused profile request ends the whole session, not just this request.
    gameSpyLogoff();
    return false;
  }
  return true;
}

bool CNetGame::requestMyProfileInfo(char* message, size_t size) {
  // The emptied nick is how pollMyProfileInfo knows the answer is still to come. That test also
  // needs the zeroed result to equal kPresenceOk.
  emptyProfile(gMyGameSpyInfo);
  return requestProfileInfo(gGameSpyProfile, message, size);
}

int CNetGame::pollMyProfileInfo(PresenceProfileInfo& out, char* message, size_t size) {
  pollNetwork(*this);
  // Returns 1 with the profile in out, 0 while waiting, and -1 on failure. Losing the session logs
  // off, while a failure of the profile alone leaves the player logged in.
  if (gGameSpyState < 1) {
    copyText(message, size, gGameSpyError);
    gameSpyLogoff();
    return -1;
  }
  if (!gMyGameSpyInfo.nick[0] && gMyGameSpyInfo.result == plat::kPresenceOk) return 0;
  if (gMyGameSpyInfo.result == plat::kPresenceOk) {
    out = gMyGameSpyInfo;
    return 1;
  }
  gameSpyResultText(gMyGameSpyInfo.result, message, size);
  return -1;
}

bool CNetGame::updateMyProfile(const PresenceProfileInfo& info, bool sendPassword, char* message, size_t size) {
  if (!gGameSpyConnection) {
    notLoggedIn(message, size);
    return false;
  }
  PresenceConnection connection = gGameSpyConnection;
  int result = plat::kPresenceOk;
  // Sends a text only when it differs from the stored profile, and sends nothing more after the
  // first failure. The result is shared by reference, so the steps below see that failure too.
  auto sendText = [&](int item, char* mine, size_t mineSize, const char* given) {
    if (result != plat::kPresenceOk || std::strcmp(mine, given) == 0) return;
    copyText(mine, mineSize, given);
    result = kit().setInfoString(connection, item, mine);
  };
  sendText(plat::kPresenceItemNick, gMyGameSpyInfo.nick, sizeof gMyGameSpyInfo.nick, info.nick);
  sendText(plat::kPresenceItemEmail, gMyGameSpyInfo.email, sizeof gMyGameSpyInfo.email, info.email);
  sendText(plat::kPresenceItemFirstName, gMyGameSpyInfo.firstName, sizeof gMyGameSpyInfo.firstName, info.firstName);
  sendText(plat::kPresenceItemLastName, gMyGameSpyInfo.lastName, sizeof gMyGameSpyInfo.lastName, info.lastName);
  // The name and email fields are compared whatever the mask says. The optional ones count only
  // when their mask bit is set, so a blank optional field without its bit does not erase the
  // stored text.
  if (info.itemMask & plat::kPresenceMaskHomePage)
    sendText(plat::kPresenceItemHomePage, gMyGameSpyInfo.homePage, sizeof gMyGameSpyInfo.homePage, info.homePage);
  if (info.itemMask & plat::kPresenceMaskShortTextA)
    sendText(plat::kPresenceItemShortTextA, gMyGameSpyInfo.shortTextA, sizeof gMyGameSpyInfo.shortTextA,
             info.shortTextA);
  if (info.itemMask & plat::kPresenceMaskShortTextB)
    sendText(plat::kPresenceItemShortTextB, gMyGameSpyInfo.shortTextB, sizeof gMyGameSpyInfo.shortTextB,
             info.shortTextB);
  if (result == plat::kPresenceOk && (info.itemMask & plat::kPresenceMaskSex) && info.sex != gMyGameSpyInfo.sex) {
    gMyGameSpyInfo.sex = info.sex;
    result = kit().setInfoNumber(connection, plat::kPresenceItemSex, info.sex);
  }
  if (result == plat::kPresenceOk && sendPassword)
    result = kit().setInfoString(connection, plat::kPresenceItemPassword, netServices().localPlayerPresencePassword());
  if (result == plat::kPresenceOk) {
    // Starts from every field visible and takes out each optional one the caller did not give.
    // With only the home page missing, the mask is kPresenceMaskAll less kPresenceMaskHomePage.
    // Subtracting is right only while each of these bits is part of kPresenceMaskAll.
    int32_t mask = plat::kPresenceMaskAll;
    if (!(info.itemMask & plat::kPresenceMaskHomePage)) mask -= plat::kPresenceMaskHomePage;
    if (!(info.itemMask & plat::kPresenceMaskShortTextA)) mask -= plat::kPresenceMaskShortTextA;
    if (!(info.itemMask & plat::kPresenceMaskShortTextB)) mask -= plat::kPresenceMaskShortTextB;
    if (!(info.itemMask & plat::kPresenceMaskSex)) mask -= plat::kPresenceMaskSex;
    if (mask != gLastInfoMask) {
      result = kit().setInfoMask(connection, mask);
      // Recorded only after the kit accepts it, so a refused mask is sent again on the next
      // update.
      if (result == plat::kPresenceOk) gLastInfoMask = mask;
    }
  }
  if (result != plat::kPresenceOk) {
    gameSpyResultText(result, message, size);
    return false;
  }
  return true;
}

bool CNetGame::sendBuddyRequest(int32_t profileId, char* message, size_t size) {
  if (!gGameSpyConnection) {
    notLoggedIn(message, size);
    return false;
  }
  const int result = kit().sendBuddyRequest(gGameSpyConnection, profileId, "");
  if (result != plat::kPresenceOk) {
    gameSpyResultText(result, message, size);
    // A failed request or deletion logs off, whereas a failed buddy message only returns its
    // error.
    gameSpyLogoff();
    return false;
  }
  return true;
}

bool CNetGame::deleteBuddy(int32_t profileId, char* message, size_t size) {
  if (!gGameSpyConnection) {
    notLoggedIn(message, size);
    return false;
  }
  const int index = findBuddy(profileId);
  // The local entry and the chat flag go before the kit is asked. If the kit then fails, the
  // logoff empties the whole list anyway.
  if (index >= 0) {
    for (int i = index; i + 1 < gBuddyCount; ++i) gBuddies[i] = gBuddies[i + 1];
    --gBuddyCount;
  }
  setChatBuddyFlag(*this, profileId, false);
  const int result = kit().deleteBuddy(gGameSpyConnection, profileId);
  if (result != plat::kPresenceOk) {
    gameSpyResultText(result, message, size);
    gameSpyLogoff();
    return false;
  }
  return true;
}

void CNetGame::answerBuddyRequest(int32_t profileId, bool accept) {
  const int index = findBuddyRequest(profileId);
  // The kit is answered even when the request is no longer listed, so a late answer still goes out
  // after the entry has timed out here.
  if (index >= 0) removeBuddyRequestAt(index);
  if (!gGameSpyConnection) return;
  if (accept)
    kit().authorizeBuddyRequest(gGameSpyConnection, profileId);
  else
    kit().denyBuddyRequest(gGameSpyConnection, profileId);
}

bool CNetGame::getPendingBuddyRequest(PresenceProfileInfo& info, int32_t* profileId, char* reason,
                                      size_t reasonSize) {
  // Returns the oldest request whose profile has arrived and leaves it on the list;
  // answerBuddyRequest takes it off. Requests still without a nick are passed over.
  for (int i = 0; i < gBuddyRequestCount;) {
    const SGameSpyBuddyRequest& request = gBuddyRequests[i];
    if (request.info.nick[0]) {
      info = request.info;
      if (profileId) *profileId = request.profileId;
      if (reason) copyText(reason, reasonSize, request.reason);
      return true;
    }
    // Only requests without a profile time out here. The index stays put after a removal because
    // the next entry has moved into that slot; stepping on would skip it.
    if (netClockDiff(request.time, gNetClock) > kBuddyRequestTimeout)
      removeBuddyRequestAt(i);
    else
      ++i;
  }
  return false;
}

int CNetGame::getBuddyCount() const { return gBuddyCount; }

// Returns the buddy's profile id, or 0 on failure with the reason in gGameSpyError and not in a
// caller's buffer. The profile can already be filled in when the status query fails, and its nick
// may still be empty.
int32_t CNetGame::getBuddyInfo(int index, PresenceProfileInfo& info, plat::PresenceBuddyStatus& status) {
  std::memset(&status, 0, sizeof status);
  if (index < 0 || index >= gBuddyCount || !gGameSpyConnection) {
    gameSpyResultText(plat::kPresenceParameterError, gGameSpyError, sizeof gGameSpyError);
    return 0;
  }
  const SGameSpyBuddy& buddy = gBuddies[index];
  info = buddy.info;
  int kitIndex = 0;
  int result = kit().buddyIndex(gGameSpyConnection, buddy.profileId, &kitIndex);
  if (result == plat::kPresenceOk) result = kit().buddyStatus(gGameSpyConnection, kitIndex, &status);
  if (result != plat::kPresenceOk) {
    gameSpyResultText(result, gGameSpyError, sizeof gGameSpyError);
    return 0;
  }
  if (!status.statusText[0]) copyText(status.statusText, sizeof status.statusText, buddyStatusText(status));
  return buddy.profileId;
}

bool CNetGame::isBuddy(int32_t profileId) const {
  return isGameSpyLoggedIn() && profileId != 0 && findBuddy(profileId) >= 0;
}

bool CNetGame::sendBuddyMessage(int32_t profileId, const char* text, char* message, size_t size) {
  if (!gGameSpyConnection) {
    copyText(message, size, translateMessage("Not logged to GameSpy"));
    return false;
  }
  const int result = kit().sendBuddyMessage(gGameSpyConnection, profileId, text ? text : "");
  if (result != plat::kPresenceOk) {
    gameSpyResultText(result, message, size);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- the hooks

namespace {

// Kept at file level because the hook that needs it is a lambda without captures.
void (*gChatGoingOffline)(CNetGame&) = nullptr;

}  // namespace

// Call this once, after the chat has set its own goingOffline hook. Calling it again on the same
// hooks would save the lambda below as the earlier handler, and it would then call itself without
// end.
void addPresenceHooks(SNetGameHooks& hooks) {
  hooks.pollGameSpy = [](CNetGame& game) { game.pollGameSpy(); };
  hooks.publishPresence = [](CNetGame& game) { game.updatePresence(); };
  // Going offline quits the chat, then logs off.
  gChatGoingOffline = hooks.goingOffline;
  hooks.goingOffline = [](CNetGame& game) {
    if (gChatGoingOffline) gChatGoingOffline(game);
    game.gameSpyLogoff();
  };
}
