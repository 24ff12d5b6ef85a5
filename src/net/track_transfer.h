// Track transfers: up to four at a time, each with its state machine, status
// text and time-outs, and a history of the last 20 finished ones. A custom
// track is downloaded from a web address into "customtracks" and registered
// with the race; a client may ask its server for the current track and the
// server sees the request, but sending a track to another player is not
// available ("Feature disabled"), so such a request ends in its time-out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/io/streams.h"
#include "net/socket.h"
#include "net/web_download.h"

// The module the track transfers' fatal reports name.
constexpr const char* kTrackTransferErrorFile = "core/netxfer";

class CNetGame;
struct SNetPacket;

constexpr int kMaxTrackTransfers = 4;
constexpr int kTrackTransferHistorySize = 20;
constexpr int kTransferStatusSize = 512;
constexpr int kTransferFileNameSize = 32;
constexpr int kTransferPathSize = 256;
constexpr int kTransferPeerNameSize = 256;
constexpr float kTransferFirstResend = 0.2f;  // seconds between requests at first
constexpr float kTransferResendGrowth = 1.2f;
constexpr float kTransferLongestResend = 2.0f;
constexpr float kTransferTimeout = 30.0f;     // seconds of silence from the peer
constexpr int kTrackRequestLength = 32;       // type 46: the id and the requester's name
constexpr int kTrackOfferLength = 76;         // type 36
constexpr int kTransferNameFieldSize = 20;

enum : int32_t {
  kTransferSend = 1,     // this machine sends
  kTransferReceive = 2,  // this machine receives from a peer
  kTransferWeb = 3,      // a download from a web address
};
enum : int32_t {
  kTransferFree = 0,
  kTransferRequesting = 1,
  kTransferAwaiting = 2,  // waiting for this player's decision
  kTransferActive = 3,
  kTransferDone = 4,
  kTransferCanceled = 5,
  kTransferCanceledByPeer = 6,
  kTransferError = 7,
};

// What the front end reads of a transfer.
struct STrackTransferInfo {
  int32_t direction;
  int32_t state;
  IpAddrPort peer;  // for a web download: the web server once resolved
  int32_t id;       // a random positive 31-bit number
  int32_t peerId;   // the id the peer gave the transfer
  int32_t content;  // 1 a single track file (".lte" or ".sit"), 2 a track archive (".pod")
  char statusText[kTransferStatusSize];
  char fileName[kTransferFileNameSize];
  char localPath[kTransferPathSize];  // "customtracks\<file name>"
  char extraText[256];                // kept empty
  char extraShortText[80];            // kept empty
  int32_t size;                       // bytes, -1 unknown
  int32_t received;
  float elapsed;                      // seconds spent transferring
  float secondsLeft;                  // -1 unknown
  char peerName[kTransferPeerNameSize];  // the peer's name, or the web address
};

static_assert(sizeof(STrackTransferInfo) == 1436, "the front end's view of a transfer");

struct SActiveTrackTransfer : STrackTransferInfo {
  CWebDownload download;
  int32_t created;       // network clock
  int32_t lastReceived;  // network clock of the last packet from the peer
  int32_t lastSent;      // network clock of the last request sent
  float resendInterval;
  int32_t lastUpdate;    // network clock of the last engine step
  CInStreamFile source;
  COutStreamFile target;
  COutStream* output;
};

// A finished transfer.
struct STrackTransferHistory {
  int32_t direction;
  int32_t state;
  IpAddrPort peer;
  int32_t id;
  int32_t peerId;
};

// A type-46 request from the sender: taken only from a connection of the game.
void receiveTrackTransferRequest(CNetGame& game, const SNetPacket& packet, const IpAddrPort& from);
// The player accepts the transfer; false with the reason.
bool acceptTrackTransfer(CNetGame& game, int32_t id, char* message, size_t size);
// Ends a transfer (one still running counts as canceled) into the history.
void cancelTrackTransfer(CNetGame& game, int32_t id);
void cancelAllTrackTransfers();
// The engine: requests, downloads, time-outs and estimates; once per frame.
void updateTrackTransfers();
// A transfer in states 1..3 exists.
bool trackTransferRunning();
// Sending a track is not available: frees the transfer, false with the reason.
bool prepareUpload(SActiveTrackTransfer& transfer, char* message, size_t size);
// Opens "customtracks\<file name>" for the transfer's data; false (state 7
// with the reason) when it cannot.
bool openTransferTarget(SActiveTrackTransfer& transfer);
// The transfer with this peer address and peer id, and the one of the file
// name: its table index, -1 for none.
int findTrackTransferByPeer(const IpAddrPort& peer, int32_t peerId);
int findTrackTransferByFileName(const char* fileName);
// The history record of the id, or of the peer id from that address; -1 for none.
int findTrackTransferHistory(int32_t id);
int findTrackTransferHistoryByPeer(int32_t peerId, const IpAddrPort& peer);
int trackTransferHistoryCount();
// The history record at an index (oldest first), null beyond the count.
const STrackTransferHistory* trackTransferHistoryAt(int index);
// The status text of the transfer's direction and state.
void rebuildTransferStatus(SActiveTrackTransfer& transfer);
// The table's transfer at an index (tests and the front end's details).
SActiveTrackTransfer* trackTransferAt(int index);
// The file name of a web address: its last path part, which must be a plain
// name of at most 31 characters without control characters, "..", or any of
// \ / : ? * " < > |. False for any other.
bool transferFileNameOf(const char* address, char* name, size_t size);
