#include "sound/sound_device.h"

// The DirectSound family: no DirectSound exists here, so it lists and opens
// nothing and the wave-out devices are the only output devices.
int getDirectSoundDeviceInfo(int, SoundDeviceInfo*) { return 0; }

SoundDevice* createDirectSoundDevice(int) { return nullptr; }
