// Going online: the link (which counts as up at once here), the game socket,
// then the master-server list, a small text file of "key: value" lines
// fetched over HTTP from one of five mirrors. The list names the lobby's
// chat servers, the web track search's address and, when it wants to, the
// presence service's hosts. CNetGame::startConnect and updateConnect run the
// steps; the functions below are their parts.
#pragma once

#include <cstddef>
#include <cstdint>

class CInStream;
class CNetGame;

constexpr int kMasterMirrorCount = 5;
constexpr int kMasterUrlSize = 256;
constexpr int kMasterStatusSize = 256;
constexpr int32_t kMasterListLimit = 65536;   // a longer list fails like an unreachable mirror
constexpr float kMasterSilenceSeconds = 15.0f;  // a mirror silent this long counts as failed
constexpr int kMasterKeySize = 64;
constexpr int kMasterValueSize = 256;
constexpr int kTrackQueryUrlSize = 128;
constexpr int kPresenceHostSize = 128;

extern char gTrackQueryUrl[kTrackQueryUrlSize];  // the web track search's address ("" none)
// The presence service's hosts as the list names them; "" leaves the
// presence kit's own.
extern char gPresenceConnectionHost[kPresenceHostSize];
extern char gPresenceSearchHost[kPresenceHostSize];

// Starts fetching the list: no chat servers, connectStep 5, the mirror
// table built and one mirror contacted ("Contacting master server...").
void fetchMasterBackend(CNetGame& game, char* message, size_t size);
// Starts the download from a random mirror not yet tried ("Contacting %s...");
// false when none is left after 50 draws.
bool pickMasterMirror();
// Each frame while the list is fetched: -1 failed (the reason in `message`),
// 0 still working, 1 the list was read. A mirror that fails, stays silent
// for 15 s or sends more than 64 KiB makes the next mirror be tried.
int parseMasterBackend(CNetGame& game, char* message, size_t size);

// readKeyValueLine's answers besides 0 (a line was read).
enum : int { kKeyValueNoColon = -1, kKeyValueEnd = -2, kKeyValueError = -3 };
// One "key: value" line: blank space before the key, around the colon and
// at the ends is dropped, carriage returns too; the key keeps keySize - 1
// characters at most, the value valueSize - 1. A line end before the colon
// gives kKeyValueNoColon, the stream's end before any key kKeyValueEnd (and
// its failure kKeyValueError), key and value then empty.
int readKeyValueLine(CInStream* stream, char* key, int keySize, char* value, int valueSize);

// The text of a dial-up error code that the lost-link check may report.
const char* rasErrorText(int code);
// The chat client's product tag: "%s-%s-%s" of two values kept scrambled
// and the language's name.
void buildClientTag(char* text, size_t size);

// The list's download stops and its buffer is let go (a game was left).
void stopMasterDownload();
// The list's download status, for the connect screen.
void masterStatusText(char* text, size_t size);

// The mirror addresses: the five built-in ones, or all five replaced by the
// DUNECREST_MASTER_URL environment variable when it is set. A test may put a
// table of its own in place (empty entries are skipped; null: the usual ones).
void setMasterMirrorUrls(const char* const* urls);
