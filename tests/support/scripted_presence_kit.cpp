/*
 * Plays a presence service in memory: requests are recorded as text in calls, and their answers
 * are queued as events that process delivers. A request copies the scripted result at the time it
 * is made, and after stamps the event with a due step and with the connection in mScheduling. Each
 * process call advances processCount and runs what is due for its connection, which reaches the
 * program through the callbacks it passed or registered. The fire methods go through the
 * registered callbacks at once, so tests call them directly or from scheduled actions.
 */
#include "support/scripted_presence_kit.h"

#include <cstring>
#include <new>

using plat::PresenceCallback;
using plat::PresenceConnection;

namespace {

// The scripted kit's connection, kept in the kit's memory.
struct ScriptedConnection {
  // Both arrays are indexed by callback kind: params[kind] is handed to callbacks[kind]. A null
  // entry means that nobody listens for that kind.
  PresenceCallback callbacks[plat::kPresenceCallbackKinds];
  void* params[plat::kPresenceCallbackKinds];
  int option;
};

// The handle given out by initialize is the address of this struct, so a cast is enough to get
// back to it.
ScriptedConnection* scripted(PresenceConnection connection) {
  return reinterpret_cast<ScriptedConnection*>(connection);
}

// A text held in the kit's memory while a callback runs.
class KitText {
 public:
  // The copy is released when the object goes out of scope, right after the callback returns, so a
  // listener that keeps the text must copy it.
  explicit KitText(const char* text) : mText(plat::presenceDuplicate(text, __FILE__, __LINE__)) {}
  ~KitText() { plat::presenceRelease(mText, __FILE__, __LINE__); }
  KitText(const KitText&) = delete;
  KitText& operator=(const KitText&) = delete;
  const char* get() const { return mText; }

 private:
  char* mText;
};

}  // namespace

ScriptedPresenceKit::ScriptedPresenceKit() = default;
ScriptedPresenceKit::~ScriptedPresenceKit() = default;

int ScriptedPresenceKit::countCalls(const std::string& prefix) const {
  int count = 0;
  // A plain prefix match: "message 1" also counts "message 12 hello", so end the prefix with a
  // space to pin down a number. An empty prefix counts every call.
  for (const std::string& call : calls)
    if (call.compare(0, prefix.size(), prefix) == 0) ++count;
  return count;
}

std::string ScriptedPresenceKit::lastCall(const std::string& prefix) const {
  // Searches from the newest call back; an empty text means that no call matched.
  for (auto it = calls.rbegin(); it != calls.rend(); ++it)
    if (it->compare(0, prefix.size(), prefix) == 0) return *it;
  return "";
}

void ScriptedPresenceKit::after(int steps, std::function<void(PresenceConnection)> action) {
  // The due step is absolute: with processCount at 3, steps = 2 gives 5. The event belongs to the
  // connection that was last initialized or last made a scheduled request, so with several
  // connections the order of those calls decides who gets it.
  mEvents.push_back({processCount + steps, mScheduling, std::move(action)});
}

plat::PresenceProfileInfo ScriptedPresenceKit::makeProfile(int32_t profile, const char* nick) {
  plat::PresenceProfileInfo info;
  // Zeroing everything first also ends the nick, since strncpy below leaves the last byte alone
  // when the nick is too long.
  std::memset(&info, 0, sizeof info);
  info.profile = profile;
  info.icqNumber = -1;
  std::strncpy(info.nick, nick, sizeof info.nick - 1);
  return info;
}

void ScriptedPresenceKit::callback(PresenceConnection connection, int kind, const void* args) {
  ScriptedConnection* data = scripted(connection);
  // An event without a connection or without a listener is dropped silently.
  if (data && data->callbacks[kind]) data->callbacks[kind](connection, args, data->params[kind]);
}

void ScriptedPresenceKit::fireBuddyRequest(PresenceConnection connection, int32_t profile, const char* reason) {
  KitText text(reason);
  const plat::PresenceBuddyRequestArgs args{profile, text.get()};
  callback(connection, plat::kPresenceBuddyRequestCallback, &args);
}

void ScriptedPresenceKit::fireBuddyStatus(PresenceConnection connection, int32_t profile, int32_t status,
                                          const char* text) {
  plat::PresenceBuddyStatus record{};
  record.status = status;
  std::strncpy(record.statusText, text ? text : "", sizeof record.statusText - 1);
  // The buddy list is brought up to date before the callback runs, because the callback carries
  // just the profile and its listener can then fetch the new status through buddyIndex and
  // buddyStatus. An unknown profile is added at the end, so existing indexes stay as they are.
  bool known = false;
  for (auto& buddy : buddies)
    if (buddy.first == profile) {
      buddy.second = record;
      known = true;
    }
  if (!known) buddies.emplace_back(profile, record);
  const plat::PresenceBuddyStatusArgs args{profile};
  callback(connection, plat::kPresenceBuddyStatusCallback, &args);
}

void ScriptedPresenceKit::fireBuddyMessage(PresenceConnection connection, int32_t profile, const char* message) {
  KitText text(message);
  const plat::PresenceBuddyMessageArgs args{profile, text.get()};
  callback(connection, plat::kPresenceBuddyMessageCallback, &args);
}

void ScriptedPresenceKit::fireError(PresenceConnection connection, int result, int code, const char* message,
                                    int fatal) {
  KitText text(message ? message : "");
  // A null message reaches the listener as null, not as the empty text that stands in for it in
  // the copy.
  const plat::PresenceErrorArgs args{result, code, message ? text.get() : nullptr, fatal};
  callback(connection, plat::kPresenceErrorCallback, &args);
}

int ScriptedPresenceKit::initialize(PresenceConnection* connection) {
  calls.push_back("initialize");
  // A scripted refusal is still recorded in calls, but leaves the caller's handle and the counters
  // untouched.
  if (initializeResult != plat::kPresenceOk) return initializeResult;
  // The connection is built in memory from the registered allocator, so a refused allocation shows
  // up here as a memory error. The empty braces start all callbacks as null.
  void* memory = plat::presenceAllocate(sizeof(ScriptedConnection), __FILE__, __LINE__);
  if (!memory) return plat::kPresenceMemoryError;
  *connection = reinterpret_cast<PresenceConnection>(new (memory) ScriptedConnection{});
  // Lets a test call after straight after initialize, before any request was made.
  mScheduling = *connection;
  ++initializeCount;
  ++liveConnections;
  return plat::kPresenceOk;
}

void ScriptedPresenceKit::destroy(PresenceConnection* connection) {
  if (!connection || !*connection) return;
  calls.push_back("destroy");
  // Pending events of this connection go first, while its handle is still there to compare with;
  // otherwise a later step could run an action on released memory.
  std::erase_if(mEvents, [&](const Event& e) { return e.connection == *connection; });
  if (mScheduling == *connection) mScheduling = nullptr;
  plat::presenceRelease(*connection, __FILE__, __LINE__);
  *connection = nullptr;
  ++destroyCount;
  --liveConnections;
}

int ScriptedPresenceKit::enable(PresenceConnection connection, int option) {
  calls.push_back("enable " + std::to_string(option));
  scripted(connection)->option = option;
  return plat::kPresenceOk;
}

int ScriptedPresenceKit::setCallback(PresenceConnection connection, int kind, PresenceCallback done, void* param) {
  calls.push_back("callback " + std::to_string(kind));
  if (kind < 0 || kind >= plat::kPresenceCallbackKinds) return plat::kPresenceParameterError;
  // A second registration for the same kind replaces the first, and a null callback turns it off.
  scripted(connection)->callbacks[kind] = done;
  scripted(connection)->params[kind] = param;
  return plat::kPresenceOk;
}

int ScriptedPresenceKit::process(PresenceConnection connection) {
  ++processCount;
  // Due events are moved out of the queue before the first one runs, since an action may call
  // after or destroy, and both change mEvents. An event added by an action therefore waits for a
  // later process call, even with steps = 0.
  std::vector<Event> due;
  for (auto it = mEvents.begin(); it != mEvents.end();) {
    // processCount is shared by all connections, so an event's step may pass while another
    // connection is processed. Comparing with <= still delivers it at its own connection's next
    // step.
    if (it->connection == connection && it->due <= processCount) {
      due.push_back(std::move(*it));
      it = mEvents.erase(it);
    } else {
      ++it;
    }
  }
  for (Event& event : due) event.action(connection);
  return plat::kPresenceOk;
}

// Common path of connect and connectNewUser, which differ in the word recorded. The password goes
// into passwords and stays out of the call text.
int ScriptedPresenceKit::signIn(const char* kind, PresenceConnection connection, const char* nick, const char* email,
                                const char* password, int firewall, int blocking, PresenceCallback done,
                                void* param) {
  calls.push_back(std::string(kind) + " " + nick + " " + email + " " + std::to_string(firewall) + " " +
                  std::to_string(blocking));
  passwords.push_back(password ? password : "");
  if (requestResult != plat::kPresenceOk) return requestResult;
  // Result and profile are copied now, so a test may change connectResult for the next sign-in
  // while this one is pending.
  const int result = connectResult;
  const int32_t profile = connectProfile;
  // Must be set before after, which reads it. It stays set, so events the test schedules next go
  // to this connection as well.
  mScheduling = connection;
  after(completionSteps, [done, param, result, profile](PresenceConnection c) {
    const plat::PresenceConnectArgs args{result, profile};
    done(c, &args, param);
  });
  return plat::kPresenceOk;
}

int ScriptedPresenceKit::connect(PresenceConnection connection, const char* nick, const char* email,
                                 const char* password, int firewall, int blocking, PresenceCallback done,
                                 void* param) {
  return signIn("connect", connection, nick, email, password, firewall, blocking, done, param);
}

int ScriptedPresenceKit::connectNewUser(PresenceConnection connection, const char* nick, const char* email,
                                        const char* password, int firewall, int blocking, PresenceCallback done,
                                        void* param) {
  return signIn("newuser", connection, nick, email, password, firewall, blocking, done, param);
}

int ScriptedPresenceKit::searchNicks(PresenceConnection connection, const char* email, const char* password,
                                     int blocking, PresenceCallback done, void* param) {
  calls.push_back(std::string("nicks ") + email + " " + std::to_string(blocking));
  passwords.push_back(password ? password : "");
  if (requestResult != plat::kPresenceOk) return requestResult;
  const int result = nicksResult;
  // The list is copied for the same reason as the result: later changes to nicks don't alter a
  // search under way.
  const std::vector<std::string> found = nicks;
  mScheduling = connection;
  after(completionSteps, [done, param, result, found](PresenceConnection c) {
    // The nicks live in the kit's memory while the callback runs.
    std::vector<char*> copies;
    for (const std::string& nick : found) copies.push_back(plat::presenceDuplicate(nick.c_str(), __FILE__, __LINE__));
    std::vector<const char*> list(copies.begin(), copies.end());
    // Without matches the listener gets a count of 0 and a null list.
    const plat::PresenceNicksArgs args{result, int32_t(list.size()), list.empty() ? nullptr : list.data()};
    done(c, &args, param);
    // Released once the callback has returned, so neither the texts nor the list may be kept by
    // the listener.
    for (char* copy : copies) plat::presenceRelease(copy, __FILE__, __LINE__);
  });
  return plat::kPresenceOk;
}

int ScriptedPresenceKit::disconnect(PresenceConnection connection) {
  (void)connection;
  calls.push_back("disconnect");
  return operationResult;
}

// Ids and profiles are the same number here, so this and idFromProfile undo each other.
int ScriptedPresenceKit::profileFromId(PresenceConnection, int32_t id, int32_t* profile) {
  *profile = id;
  return plat::kPresenceOk;
}

int ScriptedPresenceKit::idFromProfile(PresenceConnection, int32_t profile, int32_t* id) {
  *id = profile;
  return plat::kPresenceOk;
}

int ScriptedPresenceKit::getInfo(PresenceConnection connection, int32_t profile, PresenceCallback done,
                                 void* param) {
  calls.push_back("getinfo " + std::to_string(profile));
  if (getInfoResult != plat::kPresenceOk) return getInfoResult;
  auto known = profiles.find(profile);
  if (known == profiles.end()) return plat::kPresenceOk;  // asked, never answered
  // The profile is copied into the event, so the answer shows it as it was when asked for, even if
  // the test edits profiles meanwhile.
  const plat::PresenceProfileInfo info = known->second;
  mScheduling = connection;
  after(profileSteps, [done, param, info](PresenceConnection c) { done(c, &info, param); });
  return plat::kPresenceOk;
}

// Shared end of the simple operations: the call is recorded first, so a test sees it even when
// operationResult refuses it.
int ScriptedPresenceKit::operation(PresenceConnection, const std::string& call) {
  calls.push_back(call);
  return operationResult;
}

int ScriptedPresenceKit::setInfoString(PresenceConnection c, int item, const char* value) {
  // A password is kept apart from the other items so that its value stays out of calls; the
  // recorded text has just the item's number.
  if (item == plat::kPresenceItemPassword) {
    passwords.push_back(value ? value : "");
    return operation(c, "setinfo 1794");
  }
  return operation(c, "setinfo " + std::to_string(item) + " " + (value ? value : ""));
}

int ScriptedPresenceKit::setInfoNumber(PresenceConnection c, int item, int32_t value) {
  // The # tells numbers from texts: item 5 set to the number 7 is recorded as "setinfo 5 #7", set
  // to the text "7" as "setinfo 5 7".
  return operation(c, "setinfo " + std::to_string(item) + " #" + std::to_string(value));
}

int ScriptedPresenceKit::setInfoMask(PresenceConnection c, int32_t mask) {
  return operation(c, "mask " + std::to_string(mask));
}

int ScriptedPresenceKit::sendBuddyRequest(PresenceConnection c, int32_t profile, const char* reason) {
  // The quotes make an empty reason visible: profile 42 without one gives "request 42 ''". A null
  // reason looks the same.
  return operation(c, "request " + std::to_string(profile) + " '" + (reason ? reason : "") + "'");
}

int ScriptedPresenceKit::authorizeBuddyRequest(PresenceConnection c, int32_t profile) {
  return operation(c, "authorize " + std::to_string(profile));
}

int ScriptedPresenceKit::denyBuddyRequest(PresenceConnection c, int32_t profile) {
  return operation(c, "deny " + std::to_string(profile));
}

int ScriptedPresenceKit::deleteBuddy(PresenceConnection c, int32_t profile) {
  // The buddy leaves the list whatever operationResult says, and the indexes of those after it
  // move down by one.
  std::erase_if(buddies, [&](const auto& b) { return b.first == profile; });
  return operation(c, "delete " + std::to_string(profile));
}

// The index is the position in buddies, good until a buddy is deleted. For an unknown profile it
// is left unwritten.
int ScriptedPresenceKit::buddyIndex(PresenceConnection, int32_t profile, int* index) {
  for (size_t i = 0; i < buddies.size(); ++i)
    if (buddies[i].first == profile) {
      *index = int(i);
      return plat::kPresenceOk;
    }
  return plat::kPresenceParameterError;
}

int ScriptedPresenceKit::buddyStatus(PresenceConnection, int index, plat::PresenceBuddyStatus* status) {
  if (index < 0 || size_t(index) >= buddies.size()) return plat::kPresenceParameterError;
  *status = buddies[size_t(index)].second;
  return plat::kPresenceOk;
}

int ScriptedPresenceKit::setStatus(PresenceConnection c, int status, const char* statusText, const char* location) {
  // Status 1 with the text "racing" and the location "lobby" is recorded as "status 1 'racing'
  // lobby".
  return operation(c, "status " + std::to_string(status) + " '" + (statusText ? statusText : "") + "' " +
                          (location ? location : ""));
}

int ScriptedPresenceKit::sendBuddyMessage(PresenceConnection c, int32_t profile, const char* text) {
  return operation(c, "message " + std::to_string(profile) + " " + (text ? text : ""));
}

// The pointer refers to the error member, so it holds until a test assigns another text.
const char* ScriptedPresenceKit::errorString(PresenceConnection) { return error.c_str(); }
