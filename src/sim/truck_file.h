// Truck definition files: the text file "truck\<name>.trk" that gives a
// truck's catalogue data, model and texture names, wheel geometry,
// suspension, drive line, engine, aerodynamics, scrape points, lights, stock
// parts and paint colours.
//
// The file is key lines and value lines: each value line follows a key line
// naming it, and the reader skips key lines without looking at them, so the
// order of the lines is the format. Files beginning with "version" carry a
// version 1..7 (the writer writes 7); older files begin with one header line
// (version 2 when it holds a "2", else 1). Each entry is present from its
// version on; the stock parts name parts of the catalogue by code.
#pragma once

#include <cstddef>

class CInStream;
class COutStream;
class CVehicle;

constexpr int kTruckFileVersion = 7;   // the newest version, the one written
constexpr int kTruckNameMax = 79;      // characters of a truck name
constexpr int kTruckColorNameMax = 31;

// Reads a truck file over the vehicle's defaults (CVehicle::setDefaults
// first). The vehicle's static name is the truck's file name. False with the
// reason when the file is refused (a version above 7, an over-long truck or
// colour name, more than 9 gears, 23 torque values, 14 lights, 20 stock parts
// or 16 colours, a stock part missing from the catalogue, a name that is no
// plain file name or does not fit its field).
bool tryReadTruckFile(CVehicle* vehicle, CInStream* stream, char* error, size_t errorSize);
// The same; a refused file is fatal with its reason.
void readTruckFile(CVehicle* vehicle, CInStream* stream);
// Writes the vehicle as a version-7 truck file, every entry with its key
// line. The engine's torque values are written as the file holds them (the
// reader multiplies them by 1.5), so a written file reads back the same
// truck. False when the stream fails.
bool writeTruckFile(const CVehicle& vehicle, COutStream* stream);
