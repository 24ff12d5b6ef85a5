// The controller settings file: the calibration of every element of every
// controller and the bindings of the axis roles, the hat and the 32 button
// functions, kept between runs in a text file of the program's folder
// ("control.txt" unless the setting controlSettingsFile names another).
#pragma once

class CIniFile;
class CInStream;
class COutStream;

namespace Joystick {
struct SElement;
}

// Writes the whole file; false when the controllers are not initialised or
// the file cannot be written.
bool writeControllerSettingsFile();
// Reads the file; false when it cannot be opened or holds no accepted version.
bool readControllerSettingsFile();

// The key controlSettingsFile of the ini's current section.
void readControllerSettings(CIniFile& ini);
void writeControllerSettings(CIniFile& ini);  // then writes the controller settings file

// One "  Interface:", "  Device:", "  Element:" triple (empty names for none).
bool writeBinding(COutStream* file, const Joystick::SElement* element);
// Reads one triple into the three names (each of the given size).
bool readBinding(CInStream* file, char* interfaceName, char* deviceName, char* elementName, int size);

