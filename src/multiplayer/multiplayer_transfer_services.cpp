// The track transfers and the web track search as the front end reaches
// them: each transfer entry of the multiplayer network services goes to the
// network game's transfer table, the query entries to its catalogue query.
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_text.h"
#include "net/net_game.h"
#include "net/track_query.h"
#include "net/track_transfer.h"

namespace {

// The two records name some fields differently: received becomes done and peerName becomes
// otherName. Each text copy is bounded by the size of its destination.
void copyTransfer(const STrackTransferInfo& from, SMultiTransferInfo& to) {
  to.id = from.id;
  to.state = from.state;
  to.direction = from.direction;
  to.size = from.size;
  to.done = from.received;
  to.elapsed = from.elapsed;
  to.secondsLeft = from.secondsLeft;
  copyText(to.fileName, sizeof to.fileName, from.fileName);
  copyText(to.otherName, sizeof to.otherName, from.peerName);
  copyText(to.text, sizeof to.text, from.statusText);
}

}  // namespace

// Sets only the transfer and query entries; the rest of s keeps what the caller had in it.
void addTransferServices(SMultiplayerNetServices& s) {
  s.initTrackTransfers = [] { gNetGame.initTrackTransfers(); };
  s.freeTrackTransfers = [] { gNetGame.freeTrackTransfers(); };
  s.getTrackTransferCount = [] { return gNetGame.getTrackTransferCount(); };
  s.getTrackTransferInfo = [](int index, SMultiTransferInfo& info) {
    // Filled locally and copied only on success, so a failed lookup leaves the caller's info
    // unchanged.
    STrackTransferInfo record{};
    if (!gNetGame.getTrackTransferInfo(index, record)) return false;
    copyTransfer(record, info);
    return true;
  };
  s.acceptTrackTransfer = [](int id, char* message, size_t size) {
    return acceptTrackTransfer(gNetGame, id, message, size);
  };
  s.cancelTrackTransfer = [](int id) { cancelTrackTransfer(gNetGame, id); };
  // A peer without a transfer gives -1, which keeps it apart from a transfer that has just started
  // at 0. The received count goes first and the full size second.
  s.peerTransferFraction = [](const IpAddrPort& peer) {
    const SActiveTrackTransfer* t = trackTransferAt(gNetGame.findTrackTransferByAddress(peer));
    return t ? getTransferFraction(t->received, t->size) : -1.0f;
  };
  s.downloadTrackFromUrl = [](const char* url, char* message, size_t size) {
    return gNetGame.downloadTrackFromUrl(url, message, size);
  };
  s.clearTrackQuery = [] { gNetGame.clearTrackQuery(); };
  s.addTrackQueryFilename = [](const char* name) { addTrackQueryFilename(name); };
}

// Works on a copy of the current table and then sets it whole. Entries registered by others are
// kept, but for an entry set twice the later registration wins.
void registerTransferServices() {
  SMultiplayerNetServices s = multiplayerNet();
  addTransferServices(s);
  setMultiplayerNetServices(s);
}
