// The sound system. This is its least form: the entries that the start-up
// and shutdown sequences, the settings file and the UI frame call. No output
// device exists yet, so nothing is opened, played or polled.
#pragma once

class CSound {
 public:
  void openDevice();  // opens the configured output device
  void shutdown();    // closes devices, thread and buffers
  // The sound keys of the section, read or written with a CIniFile of its own.
  void loadSettings(const char* fileName, const char* section);
  void saveSettings(const char* fileName, const char* section);
  void resumeMenuBGM();  // restarts menu music that should be playing
  bool isRunning() const { return running; }

 private:
  bool running = false;
};

extern CSound gSound;  // the sound system

// One step of the sound thread, done on the main thread.
void soundThreadStep();
// Polls the streamed samples of all sample slots (1 from the UI frame).
void pollSoundStreams(int fromUiFrame);
