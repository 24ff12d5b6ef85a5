/*
 * Keeps a fixed table of track file transfers and moves each one along whenever
 * updateTrackTransfers is called. A transfer is a web download, a request to the host or an offer
 * to a peer; createTransfer takes a free record and lists it in gActive, and stepTransfer then
 * resends, downloads or times out according to its state. A finished or failed transfer stays
 * listed, with its status text, until cancelTrackTransfer writes it to the history and frees the
 * record. The history lets repeated requests for an ended transfer be refused. initTrackTransfers
 * must have made the table before a transfer can start.
 */
#include "net/track_transfer.h"

#include <cstring>
#include <new>

#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "net/net_search.h"
#include "net/net_services.h"
#include "net/packet.h"

namespace {

constexpr const char kTransferFolder[] = "customtracks";

SActiveTrackTransfer* gTransfers = nullptr;  // the table, kMaxTrackTransfers records
// Only the first gActiveCount entries count. A record keeps its place in the table for its whole
// life, while its position in this list moves down when an earlier transfer is freed.
int gActive[kMaxTrackTransfers];             // table indexes in creation order
int gActiveCount = 0;
// Oldest first, and full at kTrackTransferHistorySize, when the oldest entry gives way.
STrackTransferHistory gHistory[kTrackTransferHistorySize];
int gHistoryCount = 0;

int32_t netNow() { return gNetClock; }

void resetTransfer(SActiveTrackTransfer& t) {
  // The download is closed before the target is discarded, because it writes into that file
  // through the output pointer.
  t.download.close();
  t.source.close();
  t.target.discard();
  t.direction = 0;
  t.state = kTransferFree;
  t.peer.set(gAnyAddr, 0);
  t.id = 0;
  t.peerId = 0;
  t.content = 0;
  t.statusText[0] = 0;
  t.fileName[0] = 0;
  t.localPath[0] = 0;
  t.extraText[0] = 0;
  t.extraShortText[0] = 0;
  // -1 stands for a size not yet known; the time estimate is skipped while it is negative.
  t.size = -1;
  t.received = 0;
  t.elapsed = 0.0f;
  t.secondsLeft = -1.0f;
  t.peerName[0] = 0;
  t.created = netNow();
  t.lastReceived = netNow();
  t.lastUpdate = netNow();
  // Dated back so that the first request falls due at the next step, provided the first interval
  // is no longer than 100.
  t.lastSent = netClockAgo(100.0f);
  t.resendInterval = kTransferFirstResend;
  // Points into this same record (its target) while a file is open, so it owns nothing and is only
  // cleared.
  t.output = nullptr;
}

// Valid only for a reference into the table, since it is a pointer difference from the table's
// start.
int indexOf(const SActiveTrackTransfer& t) { return int(&t - gTransfers); }

bool isActive(int index) {
  for (int i = 0; i < gActiveCount; ++i)
    if (gActive[i] == index) return true;
  return false;
}

// A free record set up and appended to the active list; null when four run.
SActiveTrackTransfer* createTransfer() {
  if (!gTransfers || gActiveCount >= kMaxTrackTransfers) return nullptr;
  for (int index = 0; index < kMaxTrackTransfers; ++index) {
    if (isActive(index)) continue;
    SActiveTrackTransfer& t = gTransfers[index];
    resetTransfer(t);
    // The sum is unsigned so that it may wrap. clock + clock * 65535 is clock * 65536, which puts
    // the clock's low 16 bits in the upper half (a clock of 3 gives 196608), and the random
    // numbers are added to that. The mask keeps the id from being negative.
    const uint32_t clock = uint32_t(netNow());
    const uint32_t r1 = uint32_t(randomNumber()), r2 = uint32_t(randomNumber()), r3 = uint32_t(randomNumber());
    t.id = int32_t((clock + clock * 65535u + r1 * 65535u + r2 * 257u + r3) & 0x7FFFFFFFu);
    // 0 is kept free: the history uses it for requests that never got a transfer of their own.
    if (t.id == 0) t.id = 1;
    gActive[gActiveCount++] = index;
    return &t;
  }
  return nullptr;
}

// Clears the record and closes the gap in the active list, keeping its order: removing 0 from {2,
// 0, 3} leaves {2, 3}. The id, peer and texts are gone afterwards, so a caller that still needs
// them must copy them first.
void freeTransfer(SActiveTrackTransfer& t) {
  const int index = indexOf(t);
  resetTransfer(t);
  for (int i = 0; i < gActiveCount; ++i) {
    if (gActive[i] != index) continue;
    for (int j = i + 1; j < gActiveCount; ++j) gActive[j - 1] = gActive[j];
    --gActiveCount;
    break;
  }
}

void addHistory(int32_t direction, int32_t state, const IpAddrPort& peer, int32_t id, int32_t peerId) {
  // A full history moves down by one, dropping entry 0, so that the new entry goes last.
  if (gHistoryCount == kTrackTransferHistorySize) {
    for (int i = 1; i < kTrackTransferHistorySize; ++i) gHistory[i - 1] = gHistory[i];
    --gHistoryCount;
  }
  gHistory[gHistoryCount++] = STrackTransferHistory{direction, state, peer, id, peerId};
}

}  // namespace

// Writes the status line that fits the state and direction. A web download keeps the text of its
// own download until it ends, and a state not named here leaves the text as it was.
void rebuildTransferStatus(SActiveTrackTransfer& t) {
  const char* format = nullptr;
  const bool web = t.direction == kTransferWeb;
  const bool sending = t.direction == kTransferSend;
  switch (t.state) {
    case kTransferRequesting:
      if (web) return;
      format = sending ? "Requesting to send %s to %s." : "Requesting %s from %s.";
      break;
    case kTransferAwaiting:
      if (web) return;
      // These two sentences name the peer before the file, the reverse of the shared call at the
      // end, so they are formatted here.
      formatText(t.statusText, sizeof t.statusText,
                 translateFormat(sending ? "%s is requesting %s from you." : "%s wants to send %s to you."),
                 t.peerName, t.fileName);
      return;
    case kTransferActive:
      if (web) return;  // the download's own text
      format = sending ? "Sending %s to %s." : "Receiving %s from %s.";
      break;
    case kTransferDone:
      format = sending ? "Sent %s to %s OK." : "Received %s from %s OK.";
      break;
    case kTransferCanceled:
      format = "Transfer of %s with %s canceled.";
      break;
    case kTransferCanceledByPeer:
      format = "Transfer of %s canceled by %s.";
      break;
    case kTransferError:
      if (t.statusText[0] || web) return;  // the error text already set
      format = sending ? "Error sending %s to %s." : "Error receiving %s from %s.";
      break;
    default:
      return;
  }
  // Each format that reaches this point takes the file name first and the peer second; a new one
  // has to keep that order.
  formatText(t.statusText, sizeof t.statusText, translateFormat(format), t.fileName, t.peerName);
}

namespace {

void rebuildStatus(SActiveTrackTransfer& t) { rebuildTransferStatus(t); }

// State 7 with the text (none: the direction's own error text).
void failTransfer(SActiveTrackTransfer& t, const char* text) {
  // Set before rebuildStatus, which leaves a text that is not empty alone in the error state. With
  // an empty text a peer transfer gets the general sentence and a web download stays blank.
  copyText(t.statusText, sizeof t.statusText, text ? text : "");
  t.state = kTransferError;
  // Drops the unfinished file. The record itself stays in the active list, so the error can be
  // shown until the transfer is cancelled.
  t.target.discard();
  t.output = nullptr;
  rebuildStatus(t);
}

// The current track's file name and content as a transfer names it: a ".sit"
// name as it is (content 1), any other with ".pod" (content 2).
void takeCurrentTrack(SActiveTrackTransfer& t, int track) {
  // The track's own name is changed only in this copy: "canyon.lte" is sent as "canyon.pod", while
  // "canyon.sit" stays as it is.
  copyText(t.fileName, sizeof t.fileName, netServices().trackFileName(track));
  const char* dot = std::strrchr(t.fileName, '.');
  if (dot && compareExtensions(dot, ".sit") == 0) {
    t.content = 1;
  } else {
    changeExtension(t.fileName, ".pod");
    t.content = 2;
  }
  formatText(t.localPath, sizeof t.localPath, "%s\\%s", kTransferFolder, t.fileName);
}

void playerName(char* out, size_t size) { copyText(out, size, netServices().localPlayerName(0)); }

// Sends an offer or a request, according to the direction. Each side puts its own id in the
// packet, and the receiver stores it as peerId, which together with the address identifies the
// transfer.
void sendTransferRequest(SActiveTrackTransfer& t) {
  SNetPacket packet;
  if (t.direction == kTransferSend) {
    packet.start(kNetTrackOffer);
    packet.length = kTrackOfferLength;
    packet.put32(8, t.peerId);
    packet.put32(12, t.id);
    // The player name has the 20 bytes from 16 up to 36 and the file name the 32 bytes from 36 up
    // to 68. A longer field would run into the one after it.
    playerName(reinterpret_cast<char*>(packet.at(16, kTransferNameFieldSize)), kTransferNameFieldSize);
    copyText(reinterpret_cast<char*>(packet.at(36, kTransferFileNameSize)), kTransferFileNameSize, t.fileName);
    packet.put32(68, t.size);
    packet.put32(72, t.content);
  } else {
    packet.start(kNetTrackRequest);
    packet.length = kTrackRequestLength;
    // receiveTrackTransferRequest reads the id and the name from these same offsets, 8 and 12, so
    // both must change together.
    packet.put32(8, t.id);
    playerName(reinterpret_cast<char*>(packet.at(12, kTransferNameFieldSize)), kTransferNameFieldSize);
  }
  sendNetPacket(gNetGame, t.peer, packet);
}

// The interval between requests grows when it has run out; true when it had.
bool resendDue(SActiveTrackTransfer& t) {
  // Measured from lastSent, which this function does not touch: a caller that sends has to set it,
  // or the interval grows again as soon as it is exceeded.
  if (netClockDiff(t.lastSent, netNow()) < t.resendInterval) return false;
  t.resendInterval *= kTransferResendGrowth;
  if (t.resendInterval > kTransferLongestResend) t.resendInterval = kTransferLongestResend;
  return true;
}

// A web download's step: its progress, and once complete the registration.
void stepWebDownload(SActiveTrackTransfer& t) {
  char text[kWebStatusSize] = "";
  const int32_t state = t.download.poll(text, sizeof text);
  copyText(t.statusText, sizeof t.statusText, text);
  // States from 1 up to kDone carry on; zero, negative and higher ones end the transfer with the
  // download's own text.
  if (state != CWebDownload::kDone && (state <= 0 || state > CWebDownload::kDone)) {
    failTransfer(t, text);  // failed, or stopped
    return;
  }
  // Its progress (a small file may arrive whole within one step).
  if (t.download.server.ip != gAnyAddr) t.peer = t.download.server;
  copyText(t.peerName, sizeof t.peerName, t.download.host);
  if (t.download.contentLength >= 0) t.size = t.download.contentLength;
  t.received = t.download.received;
  if (state != CWebDownload::kDone) return;
  // The download is closed before the file, so nothing can be written while the target is being
  // completed.
  t.download.close();
  // The file takes its name only now, whole: a failed download leaves an
  // earlier file of the name as it was.
  if (!t.output || !t.target.isOpen() || !t.target.close()) {
    char message[kTransferStatusSize];
    formatText(message, sizeof message, translateFormat("Error writing %s"), t.localPath);
    failTransfer(t, message);
    return;
  }
  char reason[kTransferStatusSize] = "";
  // Registration needs the file under its final name, so it comes after the close. If it is
  // refused, the transfer fails with the reason given.
  if (!netServices().addCustomTrack(t.localPath, t.content, reason, int(sizeof reason))) {
    failTransfer(t, reason);
    return;
  }
  // The track is registered by now, so a failure here is only posted as a warning and the transfer
  // still counts as done.
  if (!netServices().addToTrackList(t.fileName)) {
    char warning[kTransferStatusSize];
    formatText(warning, sizeof warning, translateFormat("Warning: failed to add %s to selected custom track list."),
               t.fileName);
    netServices().postMessage(2, warning, nullptr);
  }
  t.output = nullptr;
  t.state = kTransferDone;
  rebuildStatus(t);
}

// One step of a transfer: resend or download, then the timeout, then the time estimate. The order
// matters because a transfer that fails in this step must end it without an estimate.
void stepTransfer(SActiveTrackTransfer& t) {
  const int32_t now = netNow();
  if (t.state == kTransferRequesting) {
    if (resendDue(t)) {
      if (t.direction == kTransferSend || t.direction == kTransferReceive) sendTransferRequest(t);
      t.lastSent = now;
    }
  } else if (t.state == kTransferAwaiting || (t.state == kTransferActive && t.direction != kTransferWeb)) {
    // Nothing is sent in these states; the call only lets the interval grow.
    resendDue(t);
  } else if (t.state == kTransferActive) {
    stepWebDownload(t);
  }
  // Only transfers with a peer time out here, counted from the last request received or, before
  // that, from their creation. The range test relies on requesting, awaiting and active being
  // consecutive values.
  if ((t.direction == kTransferSend || t.direction == kTransferReceive) && t.state >= kTransferRequesting &&
      t.state <= kTransferActive && netClockDiff(t.lastReceived, now) > kTransferTimeout) {
    char message[kTransferStatusSize];
    formatText(message, sizeof message, translateFormat("Connection timeout with %s, transfer of %s aborted"),
               t.peerName, t.fileName);
    failTransfer(t, message);
  }
  t.secondsLeft = -1.0f;
  if (t.state == kTransferActive) {
    t.elapsed += netClockDiff(t.lastUpdate, now);
    const int32_t left = t.size - t.received;
    // The estimate assumes the average rate so far. With 25000 of 100000 bytes after 5 seconds,
    // 75000 * 5 / 25000 gives 15 seconds. The limits keep it away from the first moments, when the
    // rate means little, and from the last 512 bytes.
    if (t.elapsed > 2.0f && t.size >= 0 && t.received > 512 && left > 512)
      t.secondsLeft = float(left) * t.elapsed / float(t.received);
  }
  // Refreshed in each state, so the time spent waiting for acceptance is not added to elapsed when
  // the transfer becomes active.
  t.lastUpdate = now;
}

// Refuses control characters and those with a meaning in Windows paths, such as separators, the
// drive colon and wildcards. The byte is unsigned so that characters above 127 pass instead of
// counting as negative.
bool isNameCharAllowed(unsigned char c) {
  if (c < 32 || c == 127) return false;
  return std::strchr("\\/:?*\"<>|", c) == nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the table

void CNetGame::initTrackTransfers() {
  // Frees an earlier table first, so a second call neither leaks it nor leaves its transfers
  // listed.
  freeTrackTransfers();
  gTransfers = new (std::nothrow) SActiveTrackTransfer[kMaxTrackTransfers];
  if (!gTransfers) FATAL_ERROR_IN(kTrackTransferErrorFile, "Out of memory");
  for (int i = 0; i < kMaxTrackTransfers; ++i) resetTransfer(gTransfers[i]);
  gActiveCount = 0;
}

void CNetGame::freeTrackTransfers() {
  // Cancelling comes before the delete, as it needs the records to close their streams and write
  // the history.
  cancelAllTrackTransfers();
  delete[] gTransfers;
  gTransfers = nullptr;
  gActiveCount = 0;
}

// Takes a table index, as the find functions return it, and also gives out records that are free.
// getTrackTransferInfo takes a position in the active list instead.
SActiveTrackTransfer* trackTransferAt(int index) {
  return gTransfers && index >= 0 && index < kMaxTrackTransfers ? &gTransfers[index] : nullptr;
}

int CNetGame::getTrackTransferCount() const { return gActiveCount; }

bool CNetGame::getTrackTransferInfo(int index, STrackTransferInfo& out) const {
  if (index < 0 || index >= gActiveCount) return false;
  // Copies just the STrackTransferInfo part, so the caller gets no access to the record's download
  // or streams.
  out = static_cast<const STrackTransferInfo&>(gTransfers[gActive[index]]);
  return true;
}

// ---------------------------------------------------------------- lookups

int CNetGame::findTrackTransfer(int32_t id) const {
  for (int i = 0; i < gActiveCount; ++i)
    if (gTransfers[gActive[i]].id == id) return gActive[i];
  return -1;
}

int CNetGame::findTrackTransferByAddress(const IpAddrPort& peer) const {
  for (int i = 0; i < gActiveCount; ++i)
    if (gTransfers[gActive[i]].peer == peer) return gActive[i];
  return -1;
}

// Both parts are compared, because peer ids are chosen by the other machines and two of them may
// pick the same number.
int findTrackTransferByPeer(const IpAddrPort& peer, int32_t peerId) {
  for (int i = 0; i < gActiveCount; ++i) {
    const SActiveTrackTransfer& t = gTransfers[gActive[i]];
    if (t.peer == peer && t.peerId == peerId) return gActive[i];
  }
  return -1;
}

int findTrackTransferByFileName(const char* fileName) {
  for (int i = 0; i < gActiveCount; ++i)
    if (std::strcmp(gTransfers[gActive[i]].fileName, fileName ? fileName : "") == 0) return gActive[i];
  return -1;
}

int findTrackTransferHistory(int32_t id) {
  for (int i = 0; i < gHistoryCount; ++i)
    if (gHistory[i].id == id) return i;
  return -1;
}

// A record matches only its own requester: the peer id from that address.
int findTrackTransferHistoryByPeer(int32_t peerId, const IpAddrPort& peer) {
  for (int i = 0; i < gHistoryCount; ++i)
    if (gHistory[i].peerId == peerId && gHistory[i].peer == peer) return i;
  return -1;
}

int trackTransferHistoryCount() { return gHistoryCount; }

const STrackTransferHistory* trackTransferHistoryAt(int index) {
  return index >= 0 && index < gHistoryCount ? &gHistory[index] : nullptr;
}

// Transfers that are done, cancelled or failed do not count, although they may still be listed.
bool trackTransferRunning() {
  for (int i = 0; i < gActiveCount; ++i) {
    const int32_t state = gTransfers[gActive[i]].state;
    if (state >= kTransferRequesting && state <= kTransferActive) return true;
  }
  return false;
}

// ---------------------------------------------------------------- starting transfers

bool CNetGame::requestServerTrack(char* message, size_t size) {
  copyText(message, size, "");
  // Done before the checks, so the player loses the ready mark even when the request is then
  // refused.
  setPlayerReady(0, false);
  if (role != 2 || serverConnection < 0 || serverConnection >= connectionCount) {
    copyText(message, size, "BUG: Can't request current track from host - not a client!");
    return false;
  }
  SActiveTrackTransfer* t = createTransfer();
  if (!t) {
    copyText(message, size, translateMessage("Too many transfers already in progress."));
    return false;
  }
  // Nothing is sent here. The record only enters the requesting state, and stepTransfer sends the
  // request at the next update.
  t->direction = kTransferReceive;
  t->state = kTransferRequesting;
  t->peer = connections[serverConnection].address;
  getConnectionName(serverConnection, t->peerName, sizeof t->peerName);
  // A placeholder: the request carries no file name, as it asks for whatever track the host has
  // selected.
  copyText(t->fileName, sizeof t->fileName, translateMessage("<current track>"));
  rebuildStatus(*t);
  return true;
}

// Takes the part after the last '/' and accepts it only as a plain file name. "tracks/canyon.pod"
// gives "canyon.pod", while "canyon.", ".pod" and "a..b.pod" are refused. The output is empty
// whenever the result is false.
bool transferFileNameOf(const char* address, char* name, size_t size) {
  copyText(name, size, "");
  if (!address) return false;
  const char* slash = std::strrchr(address, '/');
  const char* start = slash ? slash + 1 : address;
  const size_t length = std::strlen(start);
  if (length == 0 || length >= size_t(kTransferFileNameSize) || std::strstr(start, "..")) return false;
  for (const char* p = start; *p; ++p)
    if (!isNameCharAllowed(static_cast<unsigned char>(*p))) return false;
  const char* dot = std::strrchr(start, '.');
  if (!dot || dot == start || !dot[1]) return false;  // a name and an extension are needed
  copyText(name, size, start);
  return true;
}

bool CNetGame::downloadTrackFromUrl(const char* address, char* message, size_t size) {
  copyText(message, size, "");
  setPlayerReady(0, false);
  if (!address) address = "";
  // The address splits like a file path into a name and an extension.
  const char* name = address;
  // This first split also stops at a backslash and serves to choose the error text and the content
  // type. The name that is written to disk comes from the stricter transferFileNameOf below.
  for (const char* p = address; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  const char* extension = std::strrchr(name, '.');
  if (!extension || extension == name || !extension[1]) {
    formatText(message, size, translateFormat("Invalid URL: '%s'"), address);
    return false;
  }
  int content = 0;
  if (compareExtensions(extension, ".lte") == 0) content = 1;
  else if (compareExtensions(extension, ".pod") == 0) content = 2;
  if (content == 0) {
    formatText(message, size, translateFormat("Can't determine file type from filename extension '%s'"), extension);
    return false;
  }
  // Only a plain name is written into the folder.
  char fileName[kTransferFileNameSize];
  if (!transferFileNameOf(address, fileName, sizeof fileName)) {
    formatText(message, size, translateFormat("Invalid URL: '%s'"), address);
    return false;
  }
  // Two downloads of one name would write to the same target. A finished or failed transfer of
  // that name does not block a new one.
  for (int i = 0; i < gActiveCount; ++i) {
    const SActiveTrackTransfer& other = gTransfers[gActive[i]];
    if (other.state >= kTransferRequesting && other.state <= kTransferActive &&
        std::strcmp(other.fileName, fileName) == 0) {
      formatText(message, size, translateFormat("You are already transfering %s with %s."), fileName, other.peerName);
      return false;
    }
  }
  SActiveTrackTransfer* t = createTransfer();
  if (!t) {
    copyText(message, size, translateMessage("Too many transfers already in progress."));
    return false;
  }
  t->direction = kTransferWeb;
  t->state = kTransferActive;
  t->content = content;
  copyText(t->fileName, sizeof t->fileName, fileName);
  // The full address stands in as the peer's name until the first step replaces it with the host.
  copyText(t->peerName, sizeof t->peerName, address);
  // Needs the content and file name set above. On failure the text is copied out before
  // freeTransfer clears it.
  if (!openTransferTarget(*t)) {
    copyText(message, size, t->statusText);
    freeTransfer(*t);
    return false;
  }
  t->download.get(address, t->output);
  t->download.statusText(t->statusText, sizeof t->statusText);
  return true;
}

bool CNetGame::offerCurrentTrack(const IpAddrPort& peer, const char* peerName, char* message, size_t size) {
  copyText(message, size, "");
  const int track = netServices().currentTrack();
  if (track < 0) {
    copyText(message, size, translateMessage("No track selected"));
    return false;
  }
  if (!netServices().trackIsCustom(track)) {
    formatText(message, size, translateFormat("'%s' is not a custom track"), netServices().trackFileName(track));
    return false;
  }
  SActiveTrackTransfer* t = createTransfer();
  if (!t) {
    copyText(message, size, translateMessage("Too many transfers already in progress."));
    return false;
  }
  t->direction = kTransferSend;
  t->state = kTransferRequesting;
  t->peer = peer;
  copyText(t->peerName, sizeof t->peerName, peerName ? peerName : "");
  takeCurrentTrack(*t, track);
  // prepareUpload frees the record, so it must not be used after this call.
  return prepareUpload(*t, message, size);
}

// Refuses each upload: it sets the message, frees the record and returns false. Callers have to
// copy what they need from the record beforehand.
bool prepareUpload(SActiveTrackTransfer& transfer, char* message, size_t size) {
  copyText(message, size, translateMessage("Feature disabled"));
  freeTransfer(transfer);
  return false;
}

// Opens the file a download writes into. On failure the record is left in the error state with its
// text set, and freeing it is up to the caller.
bool openTransferTarget(SActiveTrackTransfer& t) {
  t.output = nullptr;
  if (t.content != 1 && t.content != 2) {
    formatText(t.statusText, sizeof t.statusText, translateFormat("Invalid track content type %d for %s"), t.content,
               t.fileName);
    t.state = kTransferError;
    return false;
  }
  formatText(t.localPath, sizeof t.localPath, "%s\\%s", kTransferFolder, t.fileName);
  // Written beside its name and renamed over it only when complete.
  if (!t.target.openInDir(kTransferFolder, t.fileName, "wb")) {
    formatText(t.statusText, sizeof t.statusText, translateFormat("Error creating %s"), t.localPath);
    t.state = kTransferError;
    return false;
  }
  t.output = &t.target;
  return true;
}

// ---------------------------------------------------------------- requests, answers, cancels

void receiveTrackTransferRequest(CNetGame& game, const SNetPacket& packet, const IpAddrPort& from) {
  if (!gTransfers) return;
  const int32_t peerId = packet.i32(8);
  // The name field gets a terminator of its own.
  char name[kTransferNameFieldSize];
  std::memcpy(name, packet.at(12, kTransferNameFieldSize), kTransferNameFieldSize);
  name[kTransferNameFieldSize - 1] = 0;
  netLog("rx track download request from %s, id %d", name, int(peerId));
  // Only a player of this game may ask.
  const int connection = game.findConnection(from);
  if (connection < 0 || connection == game.myConnection) {
    netLog("  not from a connection of this game - ignoring");
    return;
  }
  // Requests are repeated until the sender's transfer ends, so a late copy may arrive after this
  // side has dropped it. Without this check that copy would open a new transfer.
  if (findTrackTransferHistoryByPeer(peerId, from) >= 0) {
    netLog("  found history for this transfer - buzz off");
    return;
  }
  SActiveTrackTransfer* t = nullptr;
  const int existing = findTrackTransferByPeer(from, peerId);
  if (existing >= 0) {
    netLog("  request already in active list");
    t = &gTransfers[existing];
  } else {
    t = createTransfer();
    if (!t) {
      netLog("  too many transfers already - creating history record");
      // No record exists, hence the id 0. The entry makes the next copy of this request end at the
      // history check above.
      addHistory(kTransferSend, kTransferCanceled, from, 0, peerId);
      netLog("  buzz off");
      return;
    }
    netLog("  created new transfer %d OK", int(t->id));
    t->state = kTransferAwaiting;
  }
  t->resendInterval = kTransferFirstResend;
  // A repeated request counts as a sign of life and puts off the timeout.
  t->lastReceived = netNow();
  if (t->state == kTransferAwaiting) {
    // The peer and its id are filled in before the track is checked, because the cancel below
    // copies them into the history, where the next copy of the request is matched against them. A
    // repeated request runs through here again and picks up a track changed in the meantime.
    t->direction = kTransferSend;
    t->peer = from;
    t->peerId = peerId;
    copyText(t->peerName, sizeof t->peerName, name);
    const int track = netServices().currentTrack();
    if (track < 0 || !netServices().trackIsCustom(track)) {
      if (track < 0)
        netLog("  no track selected!!  canceling");
      else
        netLog("  track %s is not custom - canceling", netServices().trackFileName(track));
      cancelTrackTransfer(game, t->id);
      // The cancelled transfer is freed: only its status line is left to write.
      netLog("  transfer not yet active - normal status packet");
      return;
    }
    takeCurrentTrack(*t, track);
    const int32_t bytes = getFileSize(kTransferFolder, t->fileName);
    // A negative result leaves the size as it was, which is -1 in a new record.
    if (bytes >= 0) t->size = bytes;
  }
  rebuildStatus(*t);
  netLog(t->state == kTransferActive ? "  transfer already active - sending data packet"
                                     : "  transfer not yet active - normal status packet");
}

bool acceptTrackTransfer(CNetGame& game, int32_t id, char* message, size_t size) {
  copyText(message, size, "");
  netLog("acceptTrackTransfer(%d)", int(id));
  const int index = game.findTrackTransfer(id);
  if (index < 0) {
    copyText(message, size, translateMessage("Can't accept transfer - transfer already aborted"));
    netLog("  no such transfer");
    return false;
  }
  SActiveTrackTransfer& t = gTransfers[index];
  if (t.state != kTransferAwaiting) {
    netLog("  transfer was not pending acceptance");
    copyText(message, size, "BUG: transfer was not pending acceptance!");
    return false;
  }
  game.setPlayerReady(0, false);
  if (t.direction == kTransferSend) {
    // prepareUpload frees the record: the cancel finds nothing left to do.
    const int32_t transferId = t.id;
    // Copied out because prepareUpload clears the record without writing a history entry; that
    // entry is added from these values.
    const IpAddrPort peer = t.peer;
    const int32_t peerId = t.peerId;
    prepareUpload(t, message, size);
    netLog("  error preparing upload");
    addHistory(kTransferSend, kTransferCanceled, peer, transferId, peerId);
    cancelTrackTransfer(game, transferId);
    return false;
  }
  if (t.direction == kTransferReceive) {
    if (!openTransferTarget(t)) {
      netLog("  error opening output stream");
      // The text has to be taken before the cancel, which clears the record and leaves t
      // describing an empty one.
      copyText(message, size, t.statusText);
      cancelTrackTransfer(game, id);
      return false;
    }
    netLog("  opening output stream OK");
    t.state = kTransferActive;
  }
  rebuildStatus(t);
  t.resendInterval = kTransferFirstResend;
  netLog("  accepted OK: %s", t.statusText);
  return true;
}

// Ends a transfer in whatever state it is and removes it from the list; a finished or failed one
// is dismissed this way too.
void cancelTrackTransfer(CNetGame& game, int32_t id) {
  netLog("cancelTrackTransfer(%d)", int(id));
  const int index = game.findTrackTransfer(id);
  if (index < 0) {
    netLog("  no such transfer - ignoring");
    return;
  }
  SActiveTrackTransfer& t = gTransfers[index];
  // Only a transfer that has not ended becomes cancelled. An ended one keeps its state, so the
  // history shows how it ended.
  if (t.state < kTransferDone) {
    t.state = kTransferCanceled;
    rebuildStatus(t);
  }
  // Written before the record is freed, as freeing clears these fields.
  addHistory(t.direction, t.state, t.peer, t.id, t.peerId);
  freeTransfer(t);
}

// Takes the first entry each time, because each cancel shortens the list and moves the others
// down; the loop ends when it is empty.
void cancelAllTrackTransfers() {
  while (gTransfers && gActiveCount > 0) cancelTrackTransfer(gNetGame, gTransfers[gActive[0]].id);
}

void updateTrackTransfers() {
  // stepTransfer may fail a transfer but does not free it, so the list keeps its length and no
  // entry is skipped.
  for (int i = 0; gTransfers && i < gActiveCount; ++i) stepTransfer(gTransfers[gActive[i]]);
}
