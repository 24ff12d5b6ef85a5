/*
 * Provides a CD driver table whose functions work on one SSimulatedCdDrive instead of hardware.
 * CScopedCdDrive points gDrive at its own drive and installs the table; the functions then record
 * the commands they get, apply the scripted failure and answer from the scripted tracks. The end
 * of a play travels as a message: simNotify posts it to the window the play named, and
 * deliverPostedMessages passes it to windowProc. The functions use gDrive directly, so they work
 * only while a CScopedCdDrive is alive.
 */
#include "cd_drive.h"

#include <algorithm>
#include <cstdio>

#include "foundation/system/entry_point.h"
#include "platform/platform.h"
#include "sound/cd_player.h"

namespace {

SSimulatedCdDrive* gDrive = nullptr;
constexpr uint32_t kSimulatedFailure = 999;

// Records the command before judging it, so a failed one is in the list too. The scripted failure
// comes before the open check: with failing "pause", even an unopened device gives 999.
uint32_t simCommand(const char* name, uint32_t device, bool needsOpen = true) {
  char line[64];
  std::snprintf(line, sizeof line, "%s %u", name, device);
  gDrive->commands.push_back(line);
  if (gDrive->failing == name) return kSimulatedFailure;
  if (needsOpen && std::find(gDrive->openDevices.begin(), gDrive->openDevices.end(), device) ==
                       gDrive->openDevices.end())
    return plat::kMciInvalidDevice;
  return plat::kMciOk;
}

// Clearing notifyDevice limits a notified play to one message; later calls do nothing until
// another play asks for notice.
void simNotify(int code) {
  if (!gDrive->notifyDevice) return;
  plat::postMessage(gDrive->notifyWindow, plat::kMsgMediaNotify, uintptr_t(code), intptr_t(gDrive->notifyDevice));
  gDrive->notifyDevice = 0;
}

uint32_t simOpen(uint32_t* device) {
  if (uint32_t error = simCommand("open", 0, false)) return error;
  *device = gDrive->nextDevice++;
  gDrive->openDevices.push_back(*device);
  return plat::kMciOk;
}

// Ignores the scripted failure, so devices can be closed after any failed command, and drops an
// outstanding notice without posting it.
uint32_t simCloseAll() {
  gDrive->commands.push_back("close all");
  gDrive->openDevices.clear();
  gDrive->notifyDevice = 0;
  return plat::kMciOk;
}

uint32_t simClose(uint32_t device) {
  if (uint32_t error = simCommand("close", device)) return error;
  std::erase(gDrive->openDevices, device);
  return plat::kMciOk;
}

uint32_t simSetTimeFormat(uint32_t device, int format) {
  return simCommand(format == plat::kMciTimeMilliseconds ? "time ms" : "time tmsf", device);
}

uint32_t simStatus(uint32_t device, int item, int track, uint32_t* value) {
  *value = 0;
  if (uint32_t error = simCommand("status", device)) return error;
  const bool known = track >= 1 && size_t(track) <= gDrive->tracks.size();
  switch (item) {
    case plat::kMciStatusMediaPresent: *value = gDrive->media ? 1 : 0; return plat::kMciOk;
    case plat::kMciStatusLength:
      if (!known) return kSimulatedFailure;
      *value = gDrive->tracks[size_t(track) - 1].lengthMs;
      return plat::kMciOk;
    case plat::kMciStatusPosition:
      if (!known) return kSimulatedFailure;
      *value = gDrive->tracks[size_t(track) - 1].startMs;
      return plat::kMciOk;
    case plat::kMciCdaStatusTypeTrack:
      if (!known) return kSimulatedFailure;
      *value = gDrive->tracks[size_t(track) - 1].audio ? uint32_t(plat::kMciCdaTrackAudio) : 1089u;
      return plat::kMciOk;
    default: return kSimulatedFailure;
  }
}

// Positions precede the device in the record, as in "play 601500-798000 7", or "play 7" without
// them, so simCommand's checks are repeated here.
uint32_t simPlay(uint32_t device, const uint32_t* from, const uint32_t* to, bool notify, plat::WindowHandle window) {
  char name[64];
  if (from && to) std::snprintf(name, sizeof name, "play %u-%u", *from, *to);
  else if (from) std::snprintf(name, sizeof name, "play %u-", *from);
  else std::snprintf(name, sizeof name, "play");
  gDrive->commands.push_back(std::string(name) + " " + std::to_string(device));
  if (gDrive->failing == "play") return kSimulatedFailure;
  if (std::find(gDrive->openDevices.begin(), gDrive->openDevices.end(), device) == gDrive->openDevices.end())
    return plat::kMciInvalidDevice;
  // The earlier play's notice must go out as superseded before the new device is stored, or the
  // new play would lose its own.
  simNotify(2);
  if (notify) {
    gDrive->notifyDevice = device;
    gDrive->notifyWindow = window;
  }
  return plat::kMciOk;
}

uint32_t simPause(uint32_t device) {
  if (uint32_t error = simCommand("pause", device)) return error;
  simNotify(4);
  return plat::kMciOk;
}

uint32_t simStop(uint32_t device) {
  if (uint32_t error = simCommand("stop", device)) return error;
  simNotify(4);
  return plat::kMciOk;
}

void simErrorText(uint32_t error, char* out, size_t size) {
  if (error == kSimulatedFailure) std::snprintf(out, size, "simulated failure");
  else plat::mciErrorText(error, out, size);
}

int simLineVolume(uint32_t value) {
  if (!gDrive->mixer) return 2;
  gDrive->volumeSets.push_back(value);
  return 0;
}

// The entries are matched by position, so their order must follow the fields of SCdDriver.
const SCdDriver kSimulatedCdDriver = {simOpen,  simCloseAll, simClose, simSetTimeFormat, simStatus,
                                      simPlay,  simPause,    simStop,  simErrorText,     simLineVolume};

}  // namespace

void SSimulatedCdDrive::finishPlay(int code) { simNotify(code); }

CScopedCdDrive::CScopedCdDrive() {
  gDrive = &drive;
  setCdDriver(&kSimulatedCdDriver);
  // This global outlives a test; clearing it here and in the destructor keeps a leftover notice
  // out of the next one.
  MciNotification = SMciNotification{};
}

CScopedCdDrive::~CScopedCdDrive() {
  setCdDriver(nullptr);
  gDrive = nullptr;
  MciNotification = SMciNotification{};
}

void deliverPostedMessages() {
  plat::Message message;
  while (plat::peekMessage(message)) windowProc(message.window, message.message, message.first, message.second);
}
