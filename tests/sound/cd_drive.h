// A simulated CD drive for the CD player's tests: scripted tracks (audio or
// data) and media, devices it opens and closes, every command recorded, and
// the end of a notified play posted as kMsgMediaNotify to the window the
// play named. It plays nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SSimulatedCdDrive {
  struct STrack {
    uint32_t startMs;
    uint32_t lengthMs;
    bool audio;
  };
  std::vector<STrack> tracks;
  bool media = true;
  bool mixer = true;            // a mixer with a CD line and its volume control
  std::string failing;          // a command name that fails ("open", "play", ...)
  std::vector<std::string> commands;
  std::vector<uint32_t> openDevices;
  std::vector<uint32_t> volumeSets;  // values given to the CD line
  uint32_t nextDevice = 7;
  uint32_t notifyDevice = 0;    // the device of the outstanding notified play, 0 none
  void* notifyWindow = nullptr;

  // Ends the notified play with the code (1 successful, 2 superseded, 4 aborted, 8 failure).
  void finishPlay(int code = 1);
};

// Installs the drive for the object's lifetime.
class CScopedCdDrive {
 public:
  CScopedCdDrive();
  ~CScopedCdDrive();
  SSimulatedCdDrive drive;
};

// Passes the posted messages to the main window's procedure.
void deliverPostedMessages();
