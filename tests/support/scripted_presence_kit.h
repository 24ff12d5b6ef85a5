// A presence kit for tests: sign-ins, nick searches and profile requests
// complete after a set number of process steps, and the test schedules
// buddy requests, status changes, messages and errors at later steps. It
// keeps its connection and every text it holds in the kit's memory (the
// registered allocator), and records every call it gets.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/presence_kit.h"

class ScriptedPresenceKit : public plat::PresenceKit {
 public:
  ScriptedPresenceKit();
  ~ScriptedPresenceKit() override;

  // ---- what the kit answers
  int initializeResult = plat::kPresenceOk;
  // Returned at once by connect / connectNewUser / searchNicks (a refusal when not 0).
  int requestResult = plat::kPresenceOk;
  // The completion of a sign-in: its result and profile, after that many steps.
  int connectResult = plat::kPresenceOk;
  int32_t connectProfile = 0;
  int completionSteps = 1;
  // The completion of a nick search.
  int nicksResult = plat::kPresenceOk;
  std::vector<std::string> nicks;
  // Profiles the service knows: a request for one of them is answered after
  // profileSteps steps; others are never answered. getInfoResult refuses at once.
  std::map<int32_t, plat::PresenceProfileInfo> profiles;
  int profileSteps = 1;
  int getInfoResult = plat::kPresenceOk;
  // Buddy statuses by profile (the kit's buddy list).
  std::vector<std::pair<int32_t, plat::PresenceBuddyStatus>> buddies;
  // The result of every other operation (setting items, buddy operations, status).
  int operationResult = plat::kPresenceOk;
  std::string error = "scripted kit error";

  // ---- what the kit saw
  int initializeCount = 0;
  int destroyCount = 0;
  int processCount = 0;
  int liveConnections = 0;
  std::vector<std::string> calls;  // "connect Racer racer@example.com 1 0" ... (never the password)
  std::vector<std::string> passwords;  // the passwords the kit was given, in order
  int countCalls(const std::string& prefix) const;
  std::string lastCall(const std::string& prefix) const;

  // ---- scripted events, run by the process step `steps` steps from now
  void after(int steps, std::function<void(plat::PresenceConnection)> action);
  // The events themselves, also callable at once from an action.
  void fireBuddyRequest(plat::PresenceConnection connection, int32_t profile, const char* reason);
  void fireBuddyStatus(plat::PresenceConnection connection, int32_t profile, int32_t status, const char* text);
  void fireBuddyMessage(plat::PresenceConnection connection, int32_t profile, const char* text);
  void fireError(plat::PresenceConnection connection, int result, int code, const char* text, int fatal);
  // A profile the service knows.
  static plat::PresenceProfileInfo makeProfile(int32_t profile, const char* nick);

  // ---- the kit's operations
  int initialize(plat::PresenceConnection* connection) override;
  void destroy(plat::PresenceConnection* connection) override;
  int enable(plat::PresenceConnection connection, int option) override;
  int setCallback(plat::PresenceConnection connection, int kind, plat::PresenceCallback callback,
                  void* param) override;
  int process(plat::PresenceConnection connection) override;
  int connect(plat::PresenceConnection connection, const char* nick, const char* email, const char* password,
              int firewall, int blocking, plat::PresenceCallback done, void* param) override;
  int connectNewUser(plat::PresenceConnection connection, const char* nick, const char* email, const char* password,
                     int firewall, int blocking, plat::PresenceCallback done, void* param) override;
  int searchNicks(plat::PresenceConnection connection, const char* email, const char* password, int blocking,
                  plat::PresenceCallback done, void* param) override;
  int disconnect(plat::PresenceConnection connection) override;
  int profileFromId(plat::PresenceConnection connection, int32_t id, int32_t* profile) override;
  int idFromProfile(plat::PresenceConnection connection, int32_t profile, int32_t* id) override;
  int getInfo(plat::PresenceConnection connection, int32_t profile, plat::PresenceCallback done,
              void* param) override;
  int setInfoString(plat::PresenceConnection connection, int item, const char* value) override;
  int setInfoNumber(plat::PresenceConnection connection, int item, int32_t value) override;
  int setInfoMask(plat::PresenceConnection connection, int32_t mask) override;
  int sendBuddyRequest(plat::PresenceConnection connection, int32_t profile, const char* reason) override;
  int authorizeBuddyRequest(plat::PresenceConnection connection, int32_t profile) override;
  int denyBuddyRequest(plat::PresenceConnection connection, int32_t profile) override;
  int deleteBuddy(plat::PresenceConnection connection, int32_t profile) override;
  int buddyIndex(plat::PresenceConnection connection, int32_t profile, int* index) override;
  int buddyStatus(plat::PresenceConnection connection, int index, plat::PresenceBuddyStatus* status) override;
  int setStatus(plat::PresenceConnection connection, int status, const char* statusText,
                const char* location) override;
  int sendBuddyMessage(plat::PresenceConnection connection, int32_t profile, const char* text) override;
  const char* errorString(plat::PresenceConnection connection) override;

 private:
  struct Event {
    int due;
    plat::PresenceConnection connection;
    std::function<void(plat::PresenceConnection)> action;
  };
  int signIn(const char* kind, plat::PresenceConnection connection, const char* nick, const char* email,
             const char* password, int firewall, int blocking, plat::PresenceCallback done, void* param);
  void callback(plat::PresenceConnection connection, int kind, const void* args);
  int operation(plat::PresenceConnection connection, const std::string& call);
  std::vector<Event> mEvents;
  plat::PresenceConnection mScheduling = nullptr;  // the connection `after` schedules for
};
