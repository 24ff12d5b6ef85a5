#include "sound/sound.h"

CSound gSound;

// No output device is configured: the system stays stopped.
void CSound::openDevice() { running = false; }

void CSound::shutdown() { running = false; }

// The sound keys belong to the sound system's own settings; none exist yet.
void CSound::loadSettings(const char*, const char*) {}

void CSound::saveSettings(const char*, const char*) {}

void CSound::resumeMenuBGM() {}

void soundThreadStep() {
  if (!gSound.isRunning()) return;
  pollSoundStreams(0);
}

// No sample slot streams data yet.
void pollSoundStreams(int) {}
