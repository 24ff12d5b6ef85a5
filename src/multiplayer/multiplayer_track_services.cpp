// The track transfers and the web track search as the front end asks for
// them: each track entry of the multiplayer network services goes to the
// network game's transfer table and search.
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "net/net_game.h"
#include "net/track_query.h"
#include "net/track_transfer.h"

// Replaces just the track entries of s; whatever the caller put in its other entries stays as it
// was.
void addTrackServices(SMultiplayerNetServices& s) {
  s.getTrackTransferCount = [] { return gNetGame.getTrackTransferCount(); };
  s.getTrackTransferInfo = [](int index, SMultiTransferInfo& info) {
    STrackTransferInfo t;
    // The record is read into a local first, so info is left untouched when the index has no
    // transfer.
    if (!gNetGame.getTrackTransferInfo(index, t)) return false;
    // A fresh value clears what the caller's record held, so fields not copied below keep their
    // defaults.
    info = SMultiTransferInfo();
    info.id = t.id;
    info.state = t.state;
    info.sending = t.direction == kTransferSend ? 1 : 0;
    info.size = t.size;
    info.done = t.received;
    copyText(info.fileName, sizeof info.fileName, t.fileName);
    copyText(info.otherName, sizeof info.otherName, t.peerName);
    copyText(info.text, sizeof info.text, t.statusText);
    return true;
  };
  s.acceptTrackTransfer = [](int id, char* message, size_t size) {
    return acceptTrackTransfer(gNetGame, id, message, size);
  };
  s.cancelTrackTransfer = [](int id) { cancelTrackTransfer(gNetGame, id); };
  // The result is -1 when the peer has no transfer, and otherwise lies between 0 and 1: 512 bytes
  // of 2048 give 0.25.
  s.peerTransferFraction = [](const IpAddrPort& peer) {
    const int index = gNetGame.findTrackTransferByAddress(peer);
    const SActiveTrackTransfer* t = trackTransferAt(index);
    if (!t) return -1.0f;
    // A size of zero or less must stop here, before it becomes the divisor.
    if (t->size <= 0 || t->received <= 0) return 0.0f;
    const float fraction = float(t->received) / float(t->size);
    return fraction > 1.0f ? 1.0f : fraction;
  };
  s.downloadTrackFromUrl = [](const char* url, char* message, size_t size) {
    return gNetGame.downloadTrackFromUrl(url, message, size);
  };
  s.clearTrackQuery = [] { gNetGame.clearTrackQuery(); };
  s.addTrackQueryFilename = [](const char* name) { addTrackQueryFilename(name); };
}

void registerTrackServices() {
  // The table is copied, changed and set back as a whole, so entries registered earlier by others
  // survive.
  SMultiplayerNetServices s = multiplayerNet();
  addTrackServices(s);
  setMultiplayerNetServices(s);
}
